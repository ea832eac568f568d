/*
 * Builds trace log files in memory, byte by byte, for several log versions, together with the
 * small database they refer to. FillFixtureDatabase must run first, because the database block
 * that opens a log is written from the engine's state. LogFixture then appends to one growing
 * buffer: optional extensions, one BeginSegment, records, and an EndSegment that writes the
 * indexes and already opens the next segment. Records go in either as finished lines, through the
 * StoredForm overloads, or as raw target frames, through the message builders. LineFormLog and
 * FrameStoredLog each run the whole sequence.
 */
#include "ConverterLogFixture.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "ByteStream.h"
#include "LumbrixTran.h"
#include "PsFrameBuilder.h"
#include "RecordIndexFormat.h"
#include "TargetCapability.h"
#include "TempDir.h"
#include "TestTargetDb.h"

void FillFixtureDatabase(LumbrixTran& engine, std::initializer_list<int> features) {
    TestTargetDb db;
    PsFrameBuilder::DeclareHeaderTypes(db);
    PsFrameBuilder::DeclareTraceHeaders(db);
    db.Declare({
        {TestDecl::L1Group, "L1_SRCH", ""},
        {TestDecl::L1Trace, "L1_SRCH.START", "u2 u2 class=0x01 kind=1", "Search start band % arfcn %"},
        {TestDecl::L1Trace, "L1_SRCH.TWO_LINES", "u1 u1 class=0x02 kind=1", "First line %\nSecond line %"},
        {TestDecl::L1Group, "L1_SRCH_2", ""},
        {TestDecl::L1Trace, "L1_SRCH_2.START", "u2 class=0x01 kind=1", "SIM2 search arfcn %"},
        {TestDecl::L1Group, "L1_MEAS", ""},
        {TestDecl::L1Trace, "L1_MEAS.REPORT", "u1 class=0x04 kind=37", "Meas rssi %"},
    });
    // Builds the enumerator list as "NAME = number" items joined by commas. A feature number
    // outside the name table makes at() throw. With no features the enum is not declared at all,
    // rather than declared empty.
    std::string enumerators;
    const std::vector<std::string> names = TargetCapability::FeatureNames();
    for (int f : features) {
        if (!enumerators.empty())
            enumerators += ", ";
        enumerators += names.at(static_cast<size_t>(f)) + " = " + std::to_string(f);
    }
    if (!enumerators.empty())
        db.Enum("Lumbrix_Version_Info_Enum", enumerators);
    engine.ClearDatabase();
    if (!db.LoadInto(engine.primaryDb, &engine.secondaryDb, &engine.globalVariables) ||
        !db.LoadL1Into(engine.l1Groups) || !db.LoadTraceMessagesInto(engine.decoder.TraceMessages()))
        throw std::runtime_error("fixture database");
    engine.primaryDb.BuildIdentifierReverseTables();
    engine.filterSet = TraceFilterSet();
    // Module ids count up from 0 in the order of the loaded groups, and each module is switched
    // on.
    uint32_t id = 0;
    for (const L1TraceGroup& group : engine.l1Groups.groups) {
        L1ModuleEntry entry;
        entry.id = id++;
        entry.name = group.name;
        entry.on = 1;
        engine.filterSet.l1Modules.push_back(entry);
    }
    engine.InvalidateDatabaseBlock();
}

Bytes FixtureDatabaseBlock(LumbrixTran& engine) {
    Bytes out;
    ByteWriter w(&out);
    if (!engine.WriteDatabaseBlock(w))
        throw std::runtime_error("database block");
    return out;
}

Bytes FixtureDatabaseBlock(LumbrixTran& engine, int32_t version, int32_t subVersion) {
    Bytes content;
    ByteWriter w(&content);
    if (!engine.WriteDatabase(w))
        throw std::runtime_error("database content");
    if (version < 4) {
        // Before block version 4 the layer-1 parts stand alone, without their
        // "LLEN" tags and byte counts.
        const std::string tag = "LLEN";
        // Each match drops 8 bytes, the four-letter tag and its 32-bit count, and keeps the part
        // that follows. erase returns the position after the gap, so the search goes on from
        // there. The match is by bytes alone, so no other text in the database may contain the
        // tag.
        for (auto at = std::search(content.begin(), content.end(), tag.begin(), tag.end());
             at != content.end(); at = std::search(at, content.end(), tag.begin(), tag.end()))
            at = content.erase(at, at + 8);
    }
    return TestTargetDb::BlockFromContent(content, version, subVersion);
}

namespace {
// Appends the low n bytes of v, highest first, unlike ByteWriter's little-endian numbers: 1000 in
// 3 bytes becomes 00 03 E8. n may be at most 4.
void Be(Bytes& b, uint32_t v, int n) {
    for (int i = n - 1; i >= 0; --i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// The stored length counts the closing NUL: "abc" is written as 4, the three letters and a zero,
// and an empty text as 1 and a zero.
void PutText(ByteWriter& w, const std::string& text) {
    w.U32(static_cast<uint32_t>(text.size() + 1));
    w.Bytes(text);
    w.U8(0);
}
// Versions 3.3 and 3.4 store a 32-bit time. From 3.5 on the StoredForm functions write 64 bits
// instead, and before 3.3 they write no time.
bool LegacyTime(LogVersion v) {
    return v.IsAtLeast(3, 3) && !v.IsAtLeast(3, 5);
}
} // namespace

Bytes L1Message(uint8_t module, uint8_t message, const Bytes& parameters) {
    Bytes b(1 + parameters.size());
    // The module takes the top three bits and the message the low five, so module 1 with message 0
    // gives 0x20. Modules above 7 lose their high bits in the cast. Module 7 shares its range with
    // the lead bytes of the time messages below: 0xFF is module 7, message 31.
    b[0] = static_cast<uint8_t>((module << 5) | (message & 0x1F));
    std::copy(parameters.begin(), parameters.end(), b.begin() + 1);
    return b;
}

namespace {
// The frame number, the quarter bit count and, with the stamp, the target time.
Bytes TimeMessage(Bytes head, uint32_t frame, uint16_t qbit, uint32_t targetTime, bool withStamp) {
    // Only the low 24 bits of the frame are kept. Frame 1000 with quarter bit 7 adds 00 03 E8 00
    // 07 to the head.
    Be(head, frame, 3);
    Be(head, qbit, 2);
    if (withStamp)
        Be(head, targetTime, 4);
    return head;
}
} // namespace

Bytes L1TimeMessage(uint32_t frame, uint16_t qbit, uint32_t targetTime, bool withStamp) {
    return TimeMessage({0xFF}, frame, qbit, targetTime, withStamp);
}

Bytes L1SimTimeMessage(int sim, uint32_t frame, uint16_t qbit, uint32_t targetTime, bool withStamp) {
    // The second byte counts down as sim goes up: 255 for sim 2, 254 for sim 3. A sim below 2
    // would pass 255 and wrap in the cast.
    return TimeMessage({0xF9, static_cast<uint8_t>(261 - (4 + sim))}, frame, qbit, targetTime, withStamp);
}

// The 32-bit c stands between the two 16-bit values, which makes 9 bytes, or 13 with the stamp. A
// negative stamp keeps its two's complement bits, so -2 ends as FF FF FF FE.
Bytes Ul1TimeMessage(uint16_t a, uint32_t c, uint16_t b16, int32_t stamp, bool withStamp) {
    Bytes b{0xFB};
    Be(b, a, 2);
    Be(b, c, 4);
    Be(b, b16, 2);
    if (withStamp)
        Be(b, static_cast<uint32_t>(stamp), 4);
    return b;
}

// The header struct is laid out from the engine's primary database, so FillFixtureDatabase has to
// come first. The text follows directly and is closed by a NUL, with no length of its own.
Bytes SysTracePayload(LumbrixTran& engine, uint32_t frame, uint32_t frame2, uint32_t timeStamp, uint16_t sfn,
                      const std::string& text) {
    PsFrameBuilder build(engine.primaryDb);
    Bytes b = build.Struct(
        "tst_sys_trace_header_struct",
        {{"frame_number", frame}, {"frame_number_2", frame2}, {"time_stamp", timeStamp}, {"sfn", sfn}});
    b.insert(b.end(), text.begin(), text.end());
    b.push_back(0);
    return b;
}

// The StoredForm overloads write a record the way the given log version holds it. Fields carry no
// tags, so their order and the version checks alone fix the layout, and the version passed here
// must be the one the LogFixture was made with.
Bytes StoredForm(const L1_Trace& r, LogVersion v) {
    Bytes out;
    ByteWriter w(&out);
    w.U32(r.frame);
    w.U32(r.targetTime);
    w.I32(r.recordType);
    w.U32(r.moduleId);
    w.U32(r.messageClass);
    // Untimed record types get no time field in any version, not even a zero one.
    if (L1_Trace::IsTimed(r.recordType)) {
        if (v.IsAtLeast(3, 5))
            w.U64(r.time);
        else if (LegacyTime(v))
            w.U32(r.legacyTime);
    }
    PutText(w, r.text);
    if (v.IsAtLeast(3, 7))
        w.U32(r.messageId);
    // From 4.0 on the group 2 types carry the stamp. From 3.8 up to 4.0 only type 5 does, and
    // before 3.8 none.
    const bool stamp =
        v.IsAtLeast(4, 0) ? L1_Trace::IsGroup2(r.recordType) : (r.recordType == 5 && v.IsAtLeast(3, 8));
    if (stamp)
        w.I32(r.ul1TimeStamp);
    return out;
}

Bytes StoredForm(const SYS_Trace& r, LogVersion v) {
    Bytes out;
    ByteWriter w(&out);
    w.U32(r.frameNumber);
    w.U32(r.timeStamp);
    if (v.IsAtLeast(3, 5)) {
        w.U64(r.time);
        w.I16(r.sfnLow);
        w.U16(r.sfn);
    } else if (LegacyTime(v)) {
        w.U32(r.legacyTime);
    }
    PutText(w, r.text);
    if (v.IsAtLeast(3, 7))
        w.U32(r.frameNumber2);
    return out;
}

Bytes StoredForm(const PS_Trc_Prim& r, LogVersion v) {
    Bytes out;
    ByteWriter w(&out);
    for (uint32_t x : {r.frameNumber, r.timeStamp, static_cast<uint32_t>(r.kind), r.srcModId, r.destModId,
                       r.msgId, r.sapId})
        w.U32(x);
    if (v.IsAtLeast(3, 5)) {
        w.U64(r.time);
        w.I16(r.sfnLow);
        w.U16(r.sfn);
    } else if (v == LogVersion{3, 2}) {
        // Version 3.2 alone has this second text, placed where later versions keep the time.
        PutText(w, r.legacyText);
    } else if (LegacyTime(v)) {
        w.U32(r.legacyTime);
    }
    PutText(w, r.text);
    w.U8(r.traceClass);
    // A null pointer is stored as length 0 with no bytes, whatever localLen says. The peer message
    // is handled the same way.
    w.U16(r.localParam ? r.localLen : 0);
    if (r.localParam)
        w.Bytes(r.localParam.get(), r.localLen);
    w.U16(r.peerMsg ? r.peerLen : 0);
    if (r.peerMsg)
        w.Bytes(r.peerMsg.get(), r.peerLen);
    if (v.IsAtLeast(3, 6)) {
        w.U32(r.localAddr);
        w.U32(r.peerAddr);
    }
    if (v.IsAtLeast(3, 7)) {
        w.U32(r.traceId);
        w.U32(r.frameNumber2);
    }
    return out;
}

Bytes StoredForm(const InfoText& r, LogVersion v) {
    Bytes out;
    ByteWriter w(&out);
    if (v.IsAtLeast(3, 5))
        w.U64(r.time);
    else if (LegacyTime(v))
        w.U32(r.legacyTime);
    PutText(w, r.text);
    return out;
}

LogFixture::LogFixture(Bytes databaseBlock, LogVersion version, const std::string& magic)
    : bytes_(std::move(databaseBlock)), version_(version) {
    // Remembers where the magic would begin, so that EndSegment can look at it later. With an
    // empty magic the version numbers are left out too, and version_ still steers the layout.
    header_ = static_cast<int64_t>(bytes_.size());
    if (!magic.empty()) {
        ByteWriter w(&bytes_);
        w.Bytes(magic);
        w.I32(version.majorVersion);
        w.I32(version.minorVersion);
    }
}

// To stand between the file header and the first index map, this must be called before
// BeginSegment. The count covers the entries, and each body has its own byte count, which may be
// 0.
void LogFixture::Extensions(const std::vector<std::pair<uint32_t, Bytes>>& entries) {
    ByteWriter w(&bytes_);
    w.Bytes("EXTS");
    w.U32(static_cast<uint32_t>(entries.size()));
    for (const auto& [type, body] : entries) {
        w.U32(type);
        w.U32(static_cast<uint32_t>(body.size()));
        w.Bytes(body.data(), body.size());
    }
}

// Reserves a zeroed index map whose slots are patched once the positions are known. Callers need
// this once, before the first record, since EndSegment calls it for the following segment.
void LogFixture::BeginSegment() {
    map_ = static_cast<int64_t>(bytes_.size());
    bytes_.resize(bytes_.size() + static_cast<size_t>(IndexMapSize(version_)), 0);
}

void LogFixture::Add(int kind, const Bytes& entry, int records) {
    const int64_t position = static_cast<int64_t>(bytes_.size());
    bytes_.insert(bytes_.end(), entry.begin(), entry.end());
    // One entry can yield several records, as with a two-line trace. Each of them gets the same
    // position, which keeps the record numbers in step with the index.
    for (int i = 0; i < records; ++i)
        positions_[kind].push_back(position);
}

void LogFixture::AddL1Frame(const Bytes& message, int records) {
    uint8_t head[3];
    // The length prefix varies in size, so only the n bytes that were filled in go into the entry.
    const int n = EncodeL1RawLength(static_cast<uint32_t>(message.size()), head);
    Bytes entry(head, head + n);
    entry.insert(entry.end(), message.begin(), message.end());
    Add(0, entry, records);
}

void LogFixture::AddPsFrame(int kind, uint8_t type, const Bytes& payload) {
    Bytes entry(3 + payload.size());
    entry[0] = type;
    // The length is 16 bits, low byte first: 300 is stored as 2C 01. The payload may therefore
    // hold at most 65535 bytes.
    entry[1] = static_cast<uint8_t>(payload.size());
    entry[2] = static_cast<uint8_t>(payload.size() >> 8);
    std::copy(payload.begin(), payload.end(), entry.begin() + 3);
    Add(kind, entry);
}

// Overwrites a slot in place, with the width the version uses, so the slot must already lie inside
// the buffer.
void LogFixture::PatchPosition(int64_t at, int64_t value) {
    if (IndexMapSlotWidth(version_) == 8)
        StoreLe64(bytes_.data() + at, static_cast<uint64_t>(value));
    else
        StoreLe32(bytes_.data() + at, static_cast<uint32_t>(value));
}

// Writes the positions added since the last call for this kind; saved_ marks how many earlier
// segments have already covered.
void LogFixture::WriteIndexBlock(int kind) {
    const int slot = kind == 0 ? kL1IndexSlot : kind == 1 ? kSysIndexSlot : kPsIndexSlot;
    // The slot has to be patched before anything is appended, while the buffer's size is still the
    // start of this block.
    PatchPosition(IndexMapSlotPosition(map_, slot, version_), static_cast<int64_t>(bytes_.size()));
    ByteWriter w(&bytes_);
    const std::vector<int64_t>& all = positions_[kind];
    const size_t from = saved_[kind];
    const size_t n = all.size() - from;
    saved_[kind] = all.size();
    // A kind without new records gets the marker value instead of a count of 0.
    if (n == 0) {
        w.U32(kEmptyIndexBlock);
        return;
    }
    w.U32(static_cast<uint32_t>(n));
    if (!version_.IsAtLeast(4, 0)) {
        for (size_t i = from; i < all.size(); ++i)
            w.U32(static_cast<uint32_t>(all[i]));
        return;
    }
    // From 4.0 on each record stores the low 16 bits of its position, and a pair of record number
    // and high part is added where the high part changes. Positions 0xFFF0, 0x10010 and 0x10020
    // for records 0 to 2 give FFF0, 0010, 0020 and the pairs (0, 0) and (1, 1). Record numbers run
    // on across segments.
    std::vector<std::pair<int32_t, uint32_t>> pairs;
    // Starting from the previous segment's last record means that an unchanged high part is not
    // written again. The -1 matches no real position, so record 0 always gets a pair.
    int64_t lastHigh = from > 0 ? all[from - 1] >> 16 : -1;
    for (size_t i = from; i < all.size(); ++i) {
        w.U16(static_cast<uint16_t>(all[i] & 0xFFFF));
        const int64_t high = all[i] >> 16;
        if (high != lastHigh || (i == from && from == 0))
            pairs.emplace_back(static_cast<int32_t>(i), static_cast<uint32_t>(high));
        lastHigh = high;
    }
    w.U32(static_cast<uint32_t>(pairs.size()));
    for (const auto& [first, high] : pairs) {
        w.I32(first);
        w.U32(high);
    }
}

void LogFixture::EndSegment(const std::vector<Bytes>& infoRecords, const FixtureTimes& times) {
    WriteIndexBlock(0);
    WriteIndexBlock(1);
    WriteIndexBlock(2);
    ByteWriter w(&bytes_);
    if (infoRecords.empty()) {
        w.U32(kEmptyIndexBlock);
    } else {
        w.U32(static_cast<uint32_t>(infoRecords.size()));
        for (const Bytes& r : infoRecords)
            w.Bytes(r.data(), r.size());
    }
    // Only logs with this magic carry the five time tables; for others the times argument is
    // ignored. The size check keeps the comparison inside the buffer.
    if (header_ + 4 <= static_cast<int64_t>(bytes_.size()) &&
        std::string(bytes_.begin() + header_, bytes_.begin() + header_ + 4) == "LDXP") {
        auto table64 = [&](const std::vector<KeyValue64>& t) {
            w.U32(static_cast<uint32_t>(t.size()));
            for (const KeyValue64& e : t) {
                w.I32(e.key);
                // The zero word brings each entry to 16 bytes, with the value at offset 8. Entries
                // of the 32-bit tables have no such filler and take 8.
                w.U32(0);
                w.U64(e.value);
            }
        };
        auto table32 = [&](const std::vector<KeyValue32>& t) {
            w.U32(static_cast<uint32_t>(t.size()));
            for (const KeyValue32& e : t) {
                w.I32(e.key);
                w.U32(e.value);
            }
        };
        table64(times.l1);
        table64(times.sys);
        table64(times.ps);
        table32(times.l1FirstWord);
        table32(times.l1SecondWord);
    }
    // The PS module table, the record-index table, the MSC view index, the mode.
    w.U32(0);
    w.U32(0);
    w.U32(0);
    w.U32(0);
    w.U8(1);
    const int64_t next = static_cast<int64_t>(bytes_.size());
    // The link goes into the current map, so it must be patched before BeginSegment moves map_ to
    // the new one. A finished log thus ends in an empty map.
    PatchPosition(IndexMapSlotPosition(map_, kNextIndexMapSlot, version_), next);
    BeginSegment();
}

bool LogFixture::Save(const std::string& path) const {
    return WriteWholeFile(path, std::string(bytes_.begin(), bytes_.end()));
}

FileTime FixtureTime(int ms) {
    SystemTime st;
    st.year = 2026;
    st.month = 3;
    st.day = 4;
    st.hour = 5;
    st.minute = 6;
    st.second = 7;
    st.milliseconds = 89;
    FileTime t = 0;
    SystemTimeToFileTime(st, &t);
    // A FileTime counts units of 100 ns, so a millisecond is 10000 of them: FixtureTime(50) lies
    // 500000 units after FixtureTime(0).
    return t + static_cast<FileTime>(ms) * 10000;
}

namespace {
L1_Trace L1Record(int32_t type, uint32_t module, const std::string& text, uint32_t target, int32_t ul1,
                  int ms) {
    L1_Trace r;
    r.recordType = type;
    r.moduleId = module;
    r.text = text;
    // Deriving the frame from ms gives each record of the set its own frame number, 100 to 113.
    r.frame = 100 + static_cast<uint32_t>(ms);
    r.targetTime = target;
    r.ul1TimeStamp = ul1;
    r.time = FixtureTime(ms);
    // Whole seconds only: 0 to 13 ms all give the same legacy time.
    r.legacyTime = 1772600767 + static_cast<uint32_t>(ms / 1000);
    return r;
}
} // namespace

LineFormRecords MakeLineFormRecords() {
    LineFormRecords r;
    r.l1 = {L1Record(3, 0, "L1Time 1000(64) : 7", 4660, -1, 0),
            L1Record(1, 0, "Search start band 5 arfcn 16", 4660, -1, 1),
            L1Record(7, 0, "L1Time_4 2000(24) : 3", 4661, -1, 2),
            L1Record(1, 1, "SIM2 search arfcn 258", 4661, -1, 3),
            L1Record(5, 0, "UL1Time 11(13) : 12", 11, 777, 4),
            L1Record(22, 1, "UL1Time_2 21(23) : 22", 21, 778, 5),
            L1Record(36, 1, "UL1Time_16 31(33) : 32", 31, -2, 6),
            L1Record(20, 1, "L1Time_16 3000(88) : 9", 4662, -1, 7),
            L1Record(4, 0, "Type four", 0, -1, 8),
            L1Record(21, 1, "Type twenty-one", 0, -1, 9),
            L1Record(37, 1, "Meas rssi 9", 0, -1, 10),
            L1Record(2, 0, "UART buffer full, L1 trace lost!", 0, -1, 11),
            L1Record(0, 0, "Handover : frame:5 <--> time:6", 6, -1, 12)};
    r.l1Second = {L1Record(1, 2, "Second segment", 0, -1, 13)};
    SYS_Trace s;
    s.frameNumber = 31;
    s.frameNumber2 = 32;
    s.timeStamp = 33;
    s.text = "system without cfn";
    s.time = FixtureTime(100);
    s.legacyTime = 1772600767;
    r.sys.push_back(s);
    // s is reused, so frameNumber2 and legacyTime keep the values of the first record.
    s.frameNumber = 0xFFFFFFFEu;
    s.timeStamp = 35;
    s.sfnLow = 5;
    s.sfn = 0x0105;
    s.text = "system with cfn";
    s.time = FixtureTime(1100);
    r.sys.push_back(s);
    r.info.time = FixtureTime(200);
    r.info.legacyTime = 1772600767;
    r.info.text = "Target connected";
    r.infoSecond = r.info;
    r.infoSecond.time = FixtureTime(61200);
    // The two information records are 61200 - 200 = 61000 ms apart, hence 61 in whole seconds.
    r.infoSecond.legacyTime += 61;
    r.infoSecond.text = "Database WARNING: build differs";
    return r;
}

Bytes LineFormLog(LumbrixTran& engine, LogVersion version, std::initializer_list<int> features) {
    FillFixtureDatabase(engine, features);
    // Before 3.3 there is no magic and no version in the file, so the first index map follows the
    // database block directly.
    const bool headerless = !version.IsAtLeast(3, 3);
    const bool v32 = version == LogVersion{3, 2};
    LogFixture log(v32 ? FixtureDatabaseBlock(engine, 3, 2) : FixtureDatabaseBlock(engine), version,
                   headerless ? "" : "LUML");
    if (version.IsAtLeast(4, 0))
        log.Extensions({{0, Bytes(4, 0)}, {1, {}}});
    const LineFormRecords records = MakeLineFormRecords();
    log.BeginSegment();
    for (const L1_Trace& r : records.l1)
        log.AddL1(r);
    for (const SYS_Trace& r : records.sys)
        log.AddSys(r);
    log.EndSegment({StoredForm(records.info, version)});
    // A second segment: the records and information records add up.
    for (const L1_Trace& r : records.l1Second)
        log.AddL1(r);
    // No BeginSegment is needed before this segment's records, because the first EndSegment has
    // already laid down its map.
    log.EndSegment({StoredForm(records.infoSecond, version)});
    return log.Data();
}

Bytes FrameStoredLog(LumbrixTran& engine, std::initializer_list<int> features) {
    FillFixtureDatabase(engine, features);
    // This magic makes EndSegment write the time tables, which the finished lines of LineFormLog
    // do without.
    LogFixture log(FixtureDatabaseBlock(engine), {4, 0}, "LDXP");
    log.Extensions({{0, Bytes(4, 0)}, {1, {}}});
    log.BeginSegment();
    log.AddL1Frame(L1TimeMessage(1000, 7, 0, false));          // 0: type 3
    // The parameters hold the values spelled out in MakeLineFormRecords, high byte first: 00 05 00
    // 10 is 5 and 16, and 01 02 further down is 258.
    log.AddL1Frame(L1Message(0, 0, {0x00, 0x05, 0x00, 0x10})); // 1: ordinary
    // The 2 enters the position twice, so the next frame is record 4. Without it the later numbers
    // would all be one too low.
    log.AddL1Frame(L1Message(0, 1, {0x2A, 0x07}), 2);          // 2, 3: two lines
    log.AddL1Frame(L1SimTimeMessage(2, 2000, 3, 0, false));    // 4: type 6
    log.AddL1Frame(L1Message(1, 0, {0x01, 0x02}));             // 5: SIM2 module
    log.AddL1Frame(Ul1TimeMessage(11, 12, 13, 0, false));      // 6: type 5
    log.AddL1Frame(L1Message(2, 0, {0x09}));                   // 7: kind 37
    log.AddPsFrame(1, 101, SysTracePayload(engine, 31, 32, 33, 0x0102, "system text"));
    log.AddPsFrame(1, 99, Bytes(4, 0)); // not a system-trace frame
    FixtureTimes times;
    // The tables are sparse and are written exactly as given; nothing is filled in for the keys
    // between 0 and 5.
    times.l1 = {{0, 0, FixtureTime(0)}, {5, 0, FixtureTime(50)}};
    times.sys = {{0, 0, FixtureTime(70)}};
    times.l1FirstWord = {{0, 500}, {7, 0xFFFFFFFFu}};
    times.l1SecondWord = {{0, 600}, {5, 650}};
    InfoText info;
    info.time = FixtureTime(80);
    info.text = "framed info";
    log.EndSegment({StoredForm(info, {4, 0})}, times);
    return log.Data();
}
