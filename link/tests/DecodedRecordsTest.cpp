/*
 * Pins down the stored byte layout of the decoded trace records and the way older log versions are
 * read. Expected bytes are put together by hand in a small builder and compared with what a record
 * writes to memory and to a real file; the same bytes are then read back through both readers.
 * Stored records carry no outer length, so a reader must take exactly the bytes its version and
 * record type call for, or the next record is misread. Time zone and log version are process-wide
 * state, so tests that depend on them set them first. Copying, buffer reuse, truncated input and
 * failing files are covered as well.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "ByteStream.h"
#include "DecodedRecords.h"
#include "TempDir.h"

using Bytes = std::vector<uint8_t>;

namespace {


constexpr LogVersion V(int major, int minor) {
    return LogVersion{major, minor};
}

// Hand-made stored forms: fields appended in the widths of the layout.
struct Fixture {
    Bytes b;
    Fixture& u8(uint8_t v) {
        b.push_back(v);
        return *this;
    }
    // Low byte first, whatever the host's byte order: 0x3456 becomes 56 34. The wider fields are
    // built from this one, so kTime is stored as 08 07 06 05 04 03 D2 01.
    Fixture& u16(uint16_t v) { return u8(v & 0xFF).u8(v >> 8); }
    Fixture& u32(uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    Fixture& u64(uint64_t v) { return u32(static_cast<uint32_t>(v)).u32(static_cast<uint32_t>(v >> 32)); }
    // The 32-bit count includes the closing NUL, so "ab" becomes 3, 'a', 'b', 0, seven bytes in
    // all.
    Fixture& text(const std::string& s) {
        u32(static_cast<uint32_t>(s.size() + 1));
        b.insert(b.end(), s.begin(), s.end());
        return u8(0);
    }
    // Appends bytes without a count; the caller puts the length field in front, or a wrong one on
    // purpose.
    Fixture& raw(const Bytes& v) {
        b.insert(b.end(), v.begin(), v.end());
        return *this;
    }
};

template <class R> Bytes Stored(const R& rec) {
    Bytes out;
    ByteWriter w(&out);
    rec.Write(w);
    return out;
}

// Reads one stored form through a real FILE, as the record stores do.
template <class R> bool ReadViaFile(R& rec, const Bytes& bytes, LogVersion v, long* consumed = nullptr) {
    FILE* f = std::tmpfile();
    // An empty vector may have a null data pointer, so nothing is passed to fwrite then; the file
    // simply stays empty.
    if (!bytes.empty())
        std::fwrite(bytes.data(), 1, bytes.size(), f);
    // Moves back to the first byte, and a positioning call is also required between writing and
    // reading the same stream.
    std::rewind(f);
    bool ok;
    // PS_Trc_Prim names its file reader differently. With if constexpr the branch not taken is not
    // instantiated, so a record type needs only the reader it has.
    if constexpr (std::is_same_v<R, PS_Trc_Prim>)
        ok = rec.ReadFromFile(f, v);
    else
        ok = rec.Read(f, v);
    // The file position is the number of bytes taken, as reading began at 0. It has to be asked
    // for before the file is closed.
    if (consumed)
        *consumed = std::ftell(f);
    std::fclose(f);
    return ok;
}

template <class R> Bytes WrittenViaFile(const R& rec) {
    FILE* f = std::tmpfile();
    EXPECT_TRUE(rec.Write(f));
    // Writing began at 0, so the position is the size of the stored form. It must be read before
    // rewind resets it.
    const long n = std::ftell(f);
    std::rewind(f);
    Bytes out(static_cast<size_t>(n));
    EXPECT_EQ(std::fread(out.data(), 1, out.size(), f), out.size());
    std::fclose(f);
    return out;
}

// All eight bytes differ, so a wrong byte order or a shifted field cannot pass by chance.
constexpr FileTime kTime = 0x01D2030405060708ull;

} // namespace

// ------------------------------------------------------------------ L1_Trace

TEST(L1Trace, GroupPredicates) {
    // The range runs past both ends of the groups and through the gaps: 4, 21 and 37 belong to
    // neither, while 5 lies between members of group 1 but counts as group 2.
    for (int32_t t = -1; t <= 40; ++t) {
        const bool g1 = t == 3 || (t >= 6 && t <= 20);
        const bool g2 = t == 5 || (t >= 22 && t <= 36);
        EXPECT_EQ(L1_Trace::IsGroup1(t), g1) << t;
        EXPECT_EQ(L1_Trace::IsGroup2(t), g2) << t;
        EXPECT_EQ(L1_Trace::IsTimed(t), g1 || g2) << t;
    }
}

TEST(L1Trace, StoredFormByteForByte) {
    L1_Trace r;
    r.frame = 0x010203;
    r.targetTime = 0x11;
    r.moduleId = 4;
    r.messageClass = 6;
    r.messageId = 0x0A0B;
    r.time = kTime;
    r.ul1TimeStamp = 0x7F000001;
    r.text = "ab";
    struct Case {
        int32_t type;
        bool hasTime;
        bool hasStamp;
    };
    // Group 1 types store a time, group 2 types store a time and a closing stamp, other types
    // store neither. The record keeps both values set throughout, so a field is left out because
    // of its type and not because it is empty.
    const Case cases[] = {
        {3, true, false}, {2, false, false}, {22, true, true}, {5, true, true}, {21, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        r.recordType = c.type;
        Fixture f;
        // The time goes between the five head fields and the text, the stamp after the message id.
        // The count 3 is "ab" with its NUL.
        f.u32(0x010203).u32(0x11).u32(static_cast<uint32_t>(c.type)).u32(4).u32(6);
        if (c.hasTime)
            f.u64(kTime);
        f.u32(3).u8('a').u8('b').u8(0).u32(0x0A0B);
        if (c.hasStamp)
            f.u32(0x7F000001);
        EXPECT_EQ(Stored(r), f.b);
        EXPECT_EQ(WrittenViaFile(r), f.b);
    }
}

TEST(L1Trace, ReadsEveryLogVersion) {
    // setenv before the first local-time conversion of this process.
    setenv("TZ", "XST-2", 1); // two hours east of UTC
    // Makes the C library take up the zone just set, which the legacy conversion below depends on.
    tzset();
    // Whole-second times are turned into local time: 1000000000 seconds plus 7200 for the two
    // hours, counted from the Unix epoch in FileTime ticks.
    const FileTime legacyLocal = kFileTimeUnixEpoch + (1000000000ull + 7200) * kFileTimeTicksPerSecond;
    struct Case {
        const char* name;
        LogVersion v;
        int32_t type;
        Bytes bytes;
        FileTime time;
        uint32_t legacyTime;
        uint32_t messageId;
        int32_t stamp;
    };
    // The five 32-bit fields that start the form in each of these versions, 20 bytes. The values
    // match the checks in the loop below.
    auto head = [](int32_t type) {
        Fixture f;
        f.u32(77).u32(88).u32(static_cast<uint32_t>(type)).u32(2).u32(9);
        return f;
    };
    // A timed record has no time in 3.2, four bytes of it in 3.3 and eight in 3.5. The message id
    // is there in 3.7, the stamp for type 5 in 3.8 and for type 22 only in 4.0. A missing stamp
    // reads as -1, which is why the 4.0 row stores -2.
    const Case cases[] = {
        {"3.2 timed: no time, no id", V(3, 2), 3, head(3).text("t").b, 0, 0, 0, -1},
        {"3.3 timed: time_t", V(3, 3), 3, head(3).u32(1000000000).text("t").b, legacyLocal, 1000000000, 0,
         -1},
        {"3.4 untimed: no time", V(3, 4), 2, head(2).text("t").b, 0, 0, 0, -1},
        {"3.5 timed", V(3, 5), 6, head(6).u64(kTime).text("t").b, kTime, 0, 0, -1},
        {"3.7 with id", V(3, 7), 2, head(2).text("t").u32(5).b, 0, 0, 5, -1},
        {"3.8 type 5 stamp", V(3, 8), 5, head(5).u64(kTime).text("t").u32(5).u32(0x1234).b, kTime, 0, 5,
         0x1234},
        {"3.9 type 22: no stamp", V(3, 9), 22, head(22).u64(kTime).text("t").u32(5).b, kTime, 0, 5, -1},
        {"4.0 type 22 stamp", V(4, 0), 22, head(22).u64(kTime).text("t").u32(5).u32(0xFFFFFFFE).b, kTime, 0,
         5, -2},
        {"4.0 type 37: untimed", V(4, 0), 37, head(37).text("t").u32(5).b, 0, 0, 5, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        L1_Trace r;
        r.messageId = 999; // a reused record: fields the log lacks go back to defaults
        r.time = 1;
        long consumed = 0;
        ASSERT_TRUE(ReadViaFile(r, c.bytes, c.v, &consumed));
        EXPECT_EQ(consumed, static_cast<long>(c.bytes.size())) << "every stored byte taken, no more";
        EXPECT_EQ(r.frame, 77u);
        EXPECT_EQ(r.targetTime, 88u);
        EXPECT_EQ(r.recordType, c.type);
        EXPECT_EQ(r.moduleId, 2u);
        EXPECT_EQ(r.messageClass, 9u);
        EXPECT_EQ(r.time, c.time);
        EXPECT_EQ(r.legacyTime, c.legacyTime);
        EXPECT_EQ(r.text, "t");
        EXPECT_EQ(r.messageId, c.messageId);
        EXPECT_EQ(r.ul1TimeStamp, c.stamp);
        ByteReader br(c.bytes);
        L1_Trace m;
        EXPECT_TRUE(m.Read(br, c.v));
        EXPECT_TRUE(br.AtEnd());
        EXPECT_EQ(Stored(m), Stored(r)) << "memory and file readers agree";
        // The stamp is compared separately because the stored form leaves it out for types outside
        // group 2, so equal bytes say nothing about it there.
        EXPECT_EQ(m.ul1TimeStamp, r.ul1TimeStamp);
    }
}

TEST(L1Trace, RoundTripOfEveryTypeInOneFile) {
    // Records written one after another read back in sequence: every form is
    // exactly as long as its reader expects.
    FILE* f = std::tmpfile();
    std::vector<L1_Trace> written;
    // The length changes with type and text: type 2 takes 31 bytes, type 22 takes 63. A reader
    // that is off by a single byte spoils the records after it.
    for (int32_t t = 0; t <= 40; ++t) {
        L1_Trace r;
        r.frame = static_cast<uint32_t>(t * 3);
        r.targetTime = static_cast<uint32_t>(t * 5);
        r.recordType = t;
        r.moduleId = 1;
        r.messageClass = 2;
        r.messageId = static_cast<uint32_t>(t);
        // Types that store no time or stamp get the values a reader falls back to, 0 and -1, so
        // that written and read records can be compared in full.
        r.time = L1_Trace::IsTimed(t) ? kTime + static_cast<FileTime>(t) : 0;
        r.ul1TimeStamp = L1_Trace::IsGroup2(t) ? t * 1000 : -1;
        r.text = std::string(static_cast<size_t>(t), 'x');
        ASSERT_TRUE(r.Write(f));
        written.push_back(r);
    }
    std::rewind(f);
    for (const auto& w : written) {
        L1_Trace r;
        ASSERT_TRUE(r.Read(f, kCurrentStoredFormVersion)) << w.recordType;
        EXPECT_EQ(Stored(r), Stored(w)) << w.recordType;
        EXPECT_EQ(r.ul1TimeStamp, w.ul1TimeStamp) << w.recordType;
    }
    std::fclose(f);
}

TEST(L1Trace, CopyRules) {
    L1_Trace a;
    a.text = "line";
    a.recordType = 3;
    const uint8_t raw[3] = {0xF1, 2, 3};
    // Setting the raw bytes also records the first of them in firstByte, and a copy carries it
    // along.
    a.SetRawBytes(raw, 3);
    EXPECT_EQ(a.firstByte, 0xF1);
    L1_Trace b(a);
    ASSERT_TRUE(b.rawBytes);
    EXPECT_NE(b.rawBytes.get(), a.rawBytes.get()) << "a copy owns its own bytes";
    EXPECT_EQ(b.rawLength, 3u);
    EXPECT_EQ(b.firstByte, 0xF1);
    EXPECT_EQ(b.rawBytes[2], 3);
    EXPECT_EQ(b.text, "line");

    // A length without a buffer (or a buffer without a length) is not copied.
    L1_Trace c;
    c.rawLength = 7;
    c.firstByte = 5;
    // b still owns three bytes here. The assignment has to drop them and also clear length and
    // first byte, although c has 7 and 5 in those fields.
    b = c;
    EXPECT_FALSE(b.rawBytes);
    EXPECT_EQ(b.rawLength, 0u);
    EXPECT_EQ(b.firstByte, 0);
    b = b; // self-assignment keeps the record
    EXPECT_EQ(b.rawLength, 0u);
}

// ------------------------------------------------------------------ SYS_Trace

TEST(SysTrace, StoredFormByteForByte) {
    SYS_Trace r;
    r.frameNumber = 1;
    r.frameNumber2 = 2;
    r.timeStamp = 3;
    r.sfnLow = -1;
    r.sfn = 0x0405;
    r.time = kTime;
    r.text = "sys";
    r.SetRawFrame(0x21, "zz", 2); // not stored
    // frameNumber2 comes last, after the text, and not next to frameNumber. An sfnLow of -1 is
    // stored as FFFF.
    const Bytes expect = Fixture().u32(1).u32(3).u64(kTime).u16(0xFFFF).u16(0x0405).text("sys").u32(2).b;
    EXPECT_EQ(Stored(r), expect);
    EXPECT_EQ(WrittenViaFile(r), expect);
}

TEST(SysTrace, ReadsEveryLogVersion) {
    // Zone UTC adds no offset, so the 86400 seconds of the 3.4 row come out as exactly one day
    // after the epoch. Another test sets a different zone, so this one cannot rely on what it
    // finds.
    setenv("TZ", "UTC0", 1);
    tzset();
    struct Case {
        const char* name;
        LogVersion v;
        Bytes bytes;
        FileTime time;
        int16_t sfnLow;
        uint16_t sfn;
        uint32_t frameNumber2;
    };
    // The forms grow with the version: four bytes of time in 3.4, eight bytes and the two SFN
    // fields in 3.6, the second frame number after the text in 3.7. What a version lacks must read
    // as 0, or -1 for sfnLow.
    const Case cases[] = {
        {"3.2: no time, no second frame number", V(3, 2), Fixture().u32(10).u32(20).text("s").b, 0, -1, 0, 0},
        {"3.4: whole seconds", V(3, 4), Fixture().u32(10).u32(20).u32(86400).text("s").b,
         kFileTimeUnixEpoch + 86400 * kFileTimeTicksPerSecond, -1, 0, 0},
        {"3.6", V(3, 6), Fixture().u32(10).u32(20).u64(kTime).u16(7).u16(8).text("s").b, kTime, 7, 8, 0},
        {"3.7", V(3, 7), Fixture().u32(10).u32(20).u64(kTime).u16(7).u16(8).text("s").u32(30).b, kTime, 7, 8,
         30},
        {"4.0", V(4, 0), Fixture().u32(10).u32(20).u64(kTime).u16(0xFFFF).u16(8).text("s").u32(30).b, kTime,
         -1, 8, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SYS_Trace r;
        // Left over from an earlier use of the record; the older forms must reset these values and
        // not keep them.
        r.frameNumber2 = 55;
        r.sfn = 9;
        long consumed = 0;
        ASSERT_TRUE(ReadViaFile(r, c.bytes, c.v, &consumed));
        EXPECT_EQ(consumed, static_cast<long>(c.bytes.size()));
        EXPECT_EQ(r.frameNumber, 10u);
        EXPECT_EQ(r.timeStamp, 20u);
        EXPECT_EQ(r.time, c.time);
        EXPECT_EQ(r.sfnLow, c.sfnLow);
        EXPECT_EQ(r.sfn, c.sfn);
        EXPECT_EQ(r.text, "s");
        EXPECT_EQ(r.frameNumber2, c.frameNumber2);
    }
}

TEST(SysTrace, ReadsInTheProcessWideLogVersionByDefault) {
    const Bytes old = Fixture().u32(10).u32(20).text("s").b; // a 3.2 form
    // Read without a version argument uses this process-wide setting. It outlasts the test, so the
    // last call below decides what later code finds.
    SetLogFormatVersion(3, 2);
    SYS_Trace r;
    ByteReader br(old);
    EXPECT_TRUE(r.Read(br));
    EXPECT_TRUE(br.AtEnd());
    EXPECT_EQ(r.text, "s");
    SetLogFormatVersion(4, 0);
    // The old form is 14 bytes. After the two numbers 6 are left, too few for the 8-byte time a
    // 4.0 form has next.
    ByteReader again(old);
    EXPECT_FALSE(r.Read(again)) << "the same bytes are too short for a 4.0 form";
}

TEST(SysTrace, CopyRulesAndRoundTrip) {
    SYS_Trace a;
    a.SetRawFrame(0x33, "abcd", 4);
    a.text = "x";
    SYS_Trace b = a;
    EXPECT_EQ(b.frameType, 0x33);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b.rawFrame.get()), b.rawLength), "abcd");
    SYS_Trace none;
    none.frameType = 0x44; // a type without a frame is not copied
    // b owned "abcd" until now. A source without a frame empties the target, and its frame type is
    // dropped too.
    b = none;
    EXPECT_EQ(b.frameType, 0);
    EXPECT_FALSE(b.rawFrame);

    a.frameNumber2 = 6;
    a.sfnLow = 3;
    SYS_Trace back;
    const Bytes stored = Stored(a);
    ByteReader r(stored);
    ASSERT_TRUE(back.Read(r, kCurrentStoredFormVersion));
    EXPECT_EQ(Stored(back), Stored(a));
    EXPECT_FALSE(back.rawFrame) << "the raw frame is not part of the stored form";
}

// ------------------------------------------------------------------ PS_Trc_Prim

namespace {

// Fills the fields that the current stored form carries. The legacy text and the raw frame are not
// among them, so tests that need those set them themselves.
PS_Trc_Prim SamplePs() {
    PS_Trc_Prim p;
    p.frameNumber = 1;
    p.timeStamp = 2;
    p.kind = kPsPrimitive;
    p.srcModId = 3;
    p.destModId = 4;
    p.msgId = 5;
    p.sapId = 6;
    p.time = kTime;
    p.sfnLow = 0x12;
    p.sfn = 0x3456;
    p.text = "prim";
    p.traceClass = 7;
    p.SetLocalParam("LP", 2);
    p.SetPeerMsg("PEER", 4);
    p.localAddr = 0x1000;
    p.peerAddr = 0x2000;
    p.traceId = 8;
    p.frameNumber2 = 9;
    return p;
}

Fixture PsHead() {
    // The chained calls return a reference to the temporary; std::move takes its bytes over into
    // the result instead of copying them. The 28 bytes agree with the first seven fields of
    // SamplePs.
    return std::move(Fixture().u32(1).u32(2).u32(1).u32(3).u32(4).u32(5).u32(6));
}

} // namespace

TEST(PsTrcPrim, DefaultsAndClear) {
    PS_Trc_Prim p;
    EXPECT_EQ(p.kind, kPsEmpty);
    EXPECT_EQ(p.sfnLow, -1);
    p = SamplePs();
    p.legacyText = "old";
    p.SetRawFrame("rrr", 3);
    p.frameType = 0x94;
    p.Clear();
    EXPECT_EQ(p.time, kTime) << "Clear keeps the time";
    PS_Trc_Prim fresh;
    // Clear leaves the time alone, so the fresh record needs the same one before the stored forms
    // can be equal. Legacy text, raw frame and frame type are not stored and are checked one by
    // one below.
    fresh.time = kTime;
    EXPECT_EQ(Stored(p), Stored(fresh));
    EXPECT_EQ(p.kind, kPsEmpty);
    EXPECT_EQ(p.sfnLow, -1);
    EXPECT_TRUE(p.text.empty() && p.legacyText.empty());
    EXPECT_FALSE(p.localParam || p.peerMsg || p.rawFrame);
    EXPECT_EQ(p.localLen + p.peerLen + p.rawLength + p.frameType + p.traceId + p.frameNumber2, 0u);
}

TEST(PsTrcPrim, CopyRules) {
    PS_Trc_Prim a = SamplePs();
    a.SetRawFrame("raw!", 4);
    a.frameType = 0x95;
    PS_Trc_Prim b(a);
    EXPECT_NE(b.localParam.get(), a.localParam.get());
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b.peerMsg.get()), b.peerLen), "PEER");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b.rawFrame.get()), b.rawLength), "raw!");
    EXPECT_EQ(b.frameType, 0x95);

    // localLen 5 without a buffer: the copy keeps the length and has no buffer.
    PS_Trc_Prim c;
    c.localLen = 5;
    // Unlike L1_Trace and SYS_Trace, which reset a length that has no buffer, this type copies
    // localLen as it is. Code that wants bytes should therefore take the length from the accessor,
    // which answers 0 when there is no buffer.
    b = c;
    EXPECT_EQ(b.localLen, 5);
    EXPECT_FALSE(b.localParam);
    EXPECT_FALSE(b.peerMsg) << "assignment frees the old buffers";
    EXPECT_EQ(b.GdiBufferLength(), 0) << "accessors never promise bytes that are not there";
}

// A record reused for one record after another (a decoder's work record, a
// pooled copy) writes into the allocation it has while it is large enough;
// a larger frame, a buffer put in place by other code or a cleared record
// gets a new one, and a copy never shares its source's bytes.
TEST(PsTrcPrim, ReusedRecordsKeepTheirBufferWhileItIsLargeEnough) {
    const std::string big(100, 'b');
    PS_Trc_Prim work;
    work.SetRawFrame(big.data(), 100);
    // Only the address is kept, to see later whether the same allocation is still in use.
    const uint8_t* buffer = work.rawFrame.get();
    work.SetRawFrame("four", 4);
    EXPECT_EQ(work.rawFrame.get(), buffer);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(work.rawFrame.get()), work.rawLength), "four");

    work.SetRawFrame(big.data(), 100);
    PS_Trc_Prim copy;
    copy = work;
    const uint8_t* copied = copy.rawFrame.get();
    EXPECT_NE(copied, buffer);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(copy.rawFrame.get()), copy.rawLength), big);
    work.SetRawFrame("four", 4);
    // The target already holds room for 100 bytes, so the four new ones go into it and the address
    // stays the same.
    copy = work;
    EXPECT_EQ(copy.rawFrame.get(), copied) << "a copy into a reused record keeps its allocation";
    EXPECT_EQ(std::string(reinterpret_cast<char*>(copy.rawFrame.get()), copy.rawLength), "four");

    const std::string bigger(300, 'c');
    copy.SetRawFrame(bigger.data(), 300);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(copy.rawFrame.get()), copy.rawLength), bigger);

    // A buffer of its own put in place by other code: never written past.
    work.rawFrame = std::make_unique<uint8_t[]>(2);
    // The noted capacity belongs to the previous buffer. Once it is cleared, the next SetRawFrame
    // allocates anew; with the old value, 100 bytes would be written into an allocation of two.
    work.rawCapacity = {};
    work.rawLength = 2;
    work.SetRawFrame(big.data(), 100);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(work.rawFrame.get()), work.rawLength), big);

    work.SetLocalParam(big.data(), 100);
    work.Clear();
    EXPECT_FALSE(work.localParam);
    // Clear must forget the capacity together with the buffer, or the next set would count on
    // memory that has been freed.
    EXPECT_EQ(work.localCapacity.buffer, nullptr);
    work.SetLocalParam("ab", 2);
    EXPECT_EQ(work.localLen, 2);
}

TEST(PsTrcPrim, StoredFormByteForByte) {
    // The whole form is 76 bytes. The text has a 32-bit count that includes its NUL, while the
    // local and peer parts have 16-bit counts of their bare bytes; addresses, trace id and second
    // frame number close the record.
    const Bytes expect = PsHead()
                             .u64(kTime)
                             .u16(0x12)
                             .u16(0x3456)
                             .text("prim")
                             .u8(7)
                             .u16(2)
                             .raw({'L', 'P'})
                             .u16(4)
                             .raw({'P', 'E', 'E', 'R'})
                             .u32(0x1000)
                             .u32(0x2000)
                             .u32(8)
                             .u32(9)
                             .b;
    EXPECT_EQ(Stored(SamplePs()), expect);
    EXPECT_EQ(WrittenViaFile(SamplePs()), expect);

    // A length whose buffer is missing is stored as no bytes.
    PS_Trc_Prim p = SamplePs();
    // localLen is still 2 after this. The writer has to store 0 instead, because a count of 2 with
    // no bytes behind it would make a reader take the peer length as data.
    p.localParam.reset();
    const Bytes stored = Stored(p);
    ByteReader r(stored);
    PS_Trc_Prim back;
    ASSERT_TRUE(back.Read(r, kCurrentStoredFormVersion));
    EXPECT_TRUE(r.AtEnd());
    EXPECT_EQ(back.localLen, 0);
    EXPECT_EQ(back.peerLen, 4);
}

TEST(PsTrcPrim, ReadsEveryLogVersion) {
    setenv("TZ", "UTC0", 1);
    tzset();
    // Appends what follows the version-dependent middle part: text, trace class, a two-byte local
    // part and an empty peer part. Fields of later versions are added behind it by the rows.
    auto tail = [](Fixture f) { return std::move(f.text("prim").u8(7).u16(2).raw({'L', 'P'}).u16(0)); };
    struct Case {
        const char* name;
        LogVersion v;
        Bytes bytes;
        std::string legacyText;
        FileTime time;
        int16_t sfnLow;
        uint32_t localAddr;
        uint32_t traceId;
        uint32_t frameNumber2;
    };
    // Legacy text appears in 3.2 and is gone in 3.3, where a four-byte time takes its place. 3.5
    // has eight bytes of time plus the two SFN fields, 3.6 adds the addresses at the end, and 4.0
    // the trace id and second frame number.
    const Case cases[] = {
        {"3.1: nothing between", V(3, 1), tail(PsHead()).b, "", 0, -1, 0, 0, 0},
        {"3.2: legacy text", V(3, 2), tail(PsHead().text("legacy")).b, "legacy", 0, -1, 0, 0, 0},
        {"3.3: time_t", V(3, 3), tail(PsHead().u32(60)).b, "",
         kFileTimeUnixEpoch + 60 * kFileTimeTicksPerSecond, -1, 0, 0, 0},
        {"3.5: FILETIME and SFN", V(3, 5), tail(PsHead().u64(kTime).u16(0x12).u16(1)).b, "", kTime, 0x12, 0,
         0, 0},
        {"3.6: addresses", V(3, 6), tail(PsHead().u64(kTime).u16(0x12).u16(1)).u32(0x1000).u32(0x2000).b, "",
         kTime, 0x12, 0x1000, 0, 0},
        {"4.0: everything", V(4, 0),
         tail(PsHead().u64(kTime).u16(0x12).u16(1)).u32(0x1000).u32(0x2000).u32(8).u32(9).b, "", kTime, 0x12,
         0x1000, 8, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The sample has values in fields the old forms lack. Reading the 3.5 row must set
        // localAddr from 0x1000 back to 0, and the empty peer part must release the old "PEER"
        // buffer.
        PS_Trc_Prim r = SamplePs(); // a reused record
        long consumed = 0;
        ASSERT_TRUE(ReadViaFile(r, c.bytes, c.v, &consumed));
        EXPECT_EQ(consumed, static_cast<long>(c.bytes.size()));
        EXPECT_EQ(r.kind, kPsPrimitive);
        EXPECT_EQ(r.sapId, 6u);
        EXPECT_EQ(r.legacyText, c.legacyText);
        EXPECT_EQ(r.time, c.time);
        EXPECT_EQ(r.sfnLow, c.sfnLow);
        EXPECT_EQ(r.text, "prim");
        EXPECT_EQ(r.traceClass, 7);
        ASSERT_EQ(r.localLen, 2);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(r.localParam.get()), 2), "LP");
        EXPECT_EQ(r.peerLen, 0);
        EXPECT_FALSE(r.peerMsg) << "none when the length is 0";
        EXPECT_EQ(r.localAddr, c.localAddr);
        EXPECT_EQ(r.traceId, c.traceId);
        EXPECT_EQ(r.frameNumber2, c.frameNumber2);
    }
}

TEST(PsTrcPrim, TextForms) {
    struct Case {
        const char* name;
        Bytes textBytes;
        std::string text;
    };
    // The count decides how many bytes are taken, the first NUL how many become text. Count 5 over
    // a, 0, b, c, 0 moves on by five bytes but gives "a"; without a NUL all counted bytes are
    // text.
    const Case cases[] = {
        {"n = 1: empty", Fixture().u32(1).u8(0).b, ""},
        {"n = 0: empty, no bytes", Fixture().u32(0).b, ""},
        {"bytes after the first NUL ignored", Fixture().u32(5).raw({'a', 0, 'b', 'c', 0}).b, "a"},
        {"no NUL: all n bytes", Fixture().u32(2).raw({'x', 'y'}).b, "xy"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes bytes = Fixture()
                                .raw(PsHead().b)
                                .u64(kTime)
                                .u16(0)
                                .u16(0)
                                .raw(c.textBytes)
                                .u8(0)
                                .u16(0)
                                .u16(0)
                                .u32(0)
                                .u32(0)
                                .u32(0)
                                .u32(0)
                                .b;
        PS_Trc_Prim r;
        ByteReader br(bytes);
        ASSERT_TRUE(r.Read(br, kCurrentStoredFormVersion));
        // Shows that the reader moved on by the count and did not stop at the NUL; otherwise the
        // fields behind the text would be read from the wrong place.
        EXPECT_TRUE(br.AtEnd());
        EXPECT_EQ(r.text, c.text);
    }
}

TEST(PsTrcPrim, HostileLengthsNeverReachPastTheBytes) {
    struct Case {
        const char* name;
        Bytes bytes;
    };
    // Each row is sound up to one length that promises more than follows, such as 65535 with three
    // bytes or 500 with one. The zero u32 after the time stands for the two 16-bit SFN fields.
    const Case cases[] = {
        {"text count beyond the bytes", Fixture().raw(PsHead().b).u64(0).u32(0).u32(0x00100000).raw({'a'}).b},
        {"text count above the limit", Fixture().raw(PsHead().b).u64(0).u32(0).u32(0xFFFFFFFF).b},
        {"local length beyond the bytes",
         Fixture().raw(PsHead().b).u64(0).u32(0).text("t").u8(0).u16(0xFFFF).raw({1, 2, 3}).b},
        {"peer length beyond the bytes",
         Fixture().raw(PsHead().b).u64(0).u32(0).text("t").u8(0).u16(1).u8(9).u16(500).raw({1}).b},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PS_Trc_Prim m;
        ByteReader br(c.bytes);
        EXPECT_FALSE(m.Read(br, kCurrentStoredFormVersion));
        // The memory reader also remembers the failure, so it can be asked for after the record's
        // Read has returned.
        EXPECT_TRUE(br.Failed());
        PS_Trc_Prim f;
        EXPECT_FALSE(ReadViaFile(f, c.bytes, kCurrentStoredFormVersion));
        for (const PS_Trc_Prim* r : {&m, &f}) {
            // A field whose bytes are missing is left empty, never half-filled.
            EXPECT_EQ(r->peerLen, r->peerMsg ? r->peerLen : 0);
            // Without a buffer the length must be 0, so that nobody relies on a count with nothing
            // behind it.
            EXPECT_EQ(r->localLen, r->localParam ? r->localLen : 0);
            EXPECT_EQ(r->sapId, 6u) << "fields read before the failure stay";
        }
    }
}

namespace {

// The stored form of a record cut at every length: both readers answer false
// and never read past the end (ASan watches the memory reader).
template <class R> void ExpectEveryCutFails(const R& record) {
    const Bytes form = Stored(record);
    // Stops one short of the full form, which would be read successfully. For SamplePs the cuts
    // run from 0 to 75 bytes.
    for (size_t n = 0; n < form.size(); ++n) {
        const Bytes cut(form.begin(), form.begin() + static_cast<long>(n));
        // The reader is given the exact size of the cut, so the bytes that were removed lie
        // outside its bounds.
        ByteReader r(cut.data(), cut.size());
        R fromMemory;
        EXPECT_FALSE(fromMemory.Read(r, kCurrentStoredFormVersion)) << "cut at " << n;
        R fromFile;
        EXPECT_FALSE(ReadViaFile(fromFile, cut, kCurrentStoredFormVersion)) << "cut at " << n;
    }
}

} // namespace

TEST(PsTrcPrim, EveryTruncationFailsCleanly) {
    ExpectEveryCutFails(SamplePs());
    L1_Trace l1;
    // Type 22 has both optional fields, the time and the stamp, so the cuts also fall inside
    // these.
    l1.recordType = 22;
    l1.text = "abc";
    ExpectEveryCutFails(l1);
    SYS_Trace sys;
    sys.text = "def";
    ExpectEveryCutFails(sys);
    InfoText info;
    info.text = "ghi";
    ExpectEveryCutFails(info);
}

TEST(PsTrcPrim, RoundTripOfEveryKind) {
    FILE* f = std::tmpfile();
    std::vector<PS_Trc_Prim> written;
    for (int32_t kind = 0; kind <= 18; ++kind) {
        PS_Trc_Prim p = SamplePs();
        p.kind = kind;
        // Lengths run from 0 to 1800, so each record has a different size. Kind 0 covers the empty
        // text and the empty local part, and 1800 still fits the 16-bit length.
        p.text = std::string(static_cast<size_t>(kind) * 100, 'k');
        p.SetLocalParam(p.text.data(), static_cast<uint16_t>(p.text.size()));
        // A null pointer with length 0 removes the "PEER" bytes that came with the sample.
        p.SetPeerMsg(nullptr, 0);
        ASSERT_TRUE(p.Write(f));
        written.push_back(p);
    }
    std::rewind(f);
    for (const auto& w : written) {
        PS_Trc_Prim r;
        ASSERT_TRUE(r.ReadFromFile(f, kCurrentStoredFormVersion)) << w.kind;
        EXPECT_EQ(Stored(r), Stored(w)) << w.kind;
    }
    std::fclose(f);
}

TEST(PsTrcPrim, GdiAndFileTransferAccessors) {
    PS_Trc_Prim g;
    // These accessors only give other names to the shared fields, and which names apply depends on
    // the kind. Moving or reusing such a field changes the screen image and file transfer records
    // too.
    g.kind = kPsScreenImage;
    g.msgId = 1;     // status
    g.destModId = 2; // layer count
    g.sapId = 3;     // drive index
    g.srcModId = 4;  // clip index
    g.traceId = 5;   // token
    g.SetLocalParam("img", 3);
    EXPECT_EQ(g.GdiStatus(), 1u);
    EXPECT_EQ(g.GdiLayerCount(), 2u);
    EXPECT_EQ(g.GdiDriveIndex(), 3u);
    EXPECT_EQ(g.GdiClipIndex(), 4u);
    EXPECT_EQ(g.GdiToken(), 5u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(g.GdiBuffer()), g.GdiBufferLength()), "img");

    PS_Trc_Prim t;
    t.kind = kPsFileTransfer;
    t.msgId = 0x4000;
    // The path contains NULs, so its length is passed explicitly and counts bytes: index 2 is 'a',
    // and all 4 are kept.
    t.SetLocalParam("p\0a\0", 4);
    t.SetPeerMsg("DATA", 4);
    EXPECT_EQ(t.FileTransferStartAddress(), 0x4000u);
    EXPECT_EQ(t.FileTransferPathLength(), 4);
    EXPECT_EQ(t.FileTransferPath()[2], 'a');
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(t.FileTransferData()), t.FileTransferDataLength()),
              "DATA");
}

// ------------------------------------------------------------------ InfoText

TEST(InfoTextRecord, StoredFormAndSize) {
    InfoText t;
    t.time = kTime;
    t.text = "abc";
    // 8 bytes of time, 4 of count, 3 of text and the NUL make 16. The size is worked out without
    // writing, so it must follow each change of the form.
    EXPECT_EQ(t.StoredSize(), 16);
    const Bytes expect = Fixture().u64(kTime).text("abc").b;
    EXPECT_EQ(Stored(t), expect);
    EXPECT_EQ(WrittenViaFile(t), expect);
    EXPECT_EQ(static_cast<int64_t>(expect.size()), t.StoredSize());
}

TEST(InfoTextRecord, ReadsEveryLogVersion) {
    setenv("TZ", "UTC0", 1);
    tzset();
    struct Case {
        LogVersion v;
        Bytes bytes;
        FileTime time;
    };
    // No time in 3.2, four bytes of whole seconds in 3.4, eight bytes of FILETIME in 3.5 and
    // later. The 3.4 row stores 1 and so reads as one second after the epoch.
    const Case cases[] = {
        {V(3, 2), Fixture().text("[LumInfo] x").b, 0},
        {V(3, 4), Fixture().u32(1).text("[LumInfo] x").b, kFileTimeUnixEpoch + kFileTimeTicksPerSecond},
        {V(3, 5), Fixture().u64(kTime).text("[LumInfo] x").b, kTime},
        {V(4, 0), Fixture().u64(kTime).text("[LumInfo] x").b, kTime},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.v.majorVersion << "." << c.v.minorVersion);
        InfoText r;
        long consumed = 0;
        ASSERT_TRUE(ReadViaFile(r, c.bytes, c.v, &consumed));
        EXPECT_EQ(consumed, static_cast<long>(c.bytes.size()));
        EXPECT_EQ(r.time, c.time);
        EXPECT_EQ(r.text, "[LumInfo] x");
    }
}

TEST(InfoTextRecord, SequentialBlockRoundTrip) {
    // An information block: records one after another, read back in order.
    FILE* f = std::tmpfile();
    std::vector<InfoText> written;
    for (int i = 0; i < 50; ++i) {
        InfoText t;
        t.time = kTime + static_cast<FileTime>(i);
        t.text = "[Lost] PS: " + std::to_string(i);
        ASSERT_TRUE(t.Write(f));
        written.push_back(t);
    }
    std::rewind(f);
    for (const auto& w : written) {
        InfoText r;
        ASSERT_TRUE(r.Read(f, kCurrentStoredFormVersion));
        EXPECT_EQ(r.time, w.time);
        EXPECT_EQ(r.text, w.text);
    }
    InfoText end;
    // At the end of the file not even the time can be read, so Read answers false; a loop over a
    // block can use that as its end.
    EXPECT_FALSE(end.Read(f, kCurrentStoredFormVersion)) << "nothing more";
    std::fclose(f);
}

TEST(InfoTextRecord, WritesReportFailure) {
    InfoText t;
    // A null FILE is answered with false by writers and readers alike, so a caller may pass on the
    // result of a failed open.
    EXPECT_FALSE(t.Write(nullptr));
    EXPECT_FALSE(t.Read(nullptr, kCurrentStoredFormVersion));
    PS_Trc_Prim p;
    EXPECT_FALSE(p.Write(nullptr));
    EXPECT_FALSE(p.ReadFromFile(nullptr, kCurrentStoredFormVersion));
    TempDir dir;
    const std::string path = dir.File("ro.bin");
    // The file must exist before it can be opened with "rb", and that mode is what makes the
    // writes below fail. Default-made records are enough, as the first bytes already cannot be
    // written.
    ASSERT_TRUE(WriteWholeFile(path, ""));
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(t.Write(f)) << "a FILE that cannot be written";
    EXPECT_FALSE(L1_Trace().Write(f));
    EXPECT_FALSE(SYS_Trace().Write(f));
    std::fclose(f);
}

TEST(AsmTraceRecord, CopiesFieldByField) {
    ASMTrace a;
    a.type = 1;
    a.id = 0xABC;
    a.field = 5;
    a.time = kTime;
    a.text = "bus";
    for (int i = 0; i < ASMTrace::kRawSize; ++i)
        a.raw[i] = static_cast<uint8_t>(i + 1);
    ASMTrace b = a;
    // The source is changed after the copy was made. If the two shared any bytes, the change would
    // show in b, whose raw[10] must still be 10 + 1 = 11.
    a.raw[10] = 0;
    a.text = "changed";
    EXPECT_EQ(b.raw[10], 11);
    EXPECT_EQ(b.text, "bus");
    EXPECT_EQ(b.id, 0xABCu);
    EXPECT_EQ(sizeof(b.raw), 11u);
}
