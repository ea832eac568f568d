/*
 * Opens a saved log and serves its PS records by number, with their category, names and packet
 * fields. Open_Lmgcap reads the parts in file order (database, header, extension table, chain of
 * index maps), and each step starts where the one before left the file. FetchPsRecord is the way
 * to a decoded record and keeps the last one or the last stored frame, so the pointer it returns
 * holds only until the next fetch. Names come from the enumerations and filter set of the engine
 * that the log's database was read into.
 */
#include "LmgFile.h"

#include <algorithm>
#include <cstring>

#include "ByteStream.h"
#include "DatabaseStream.h"
#include "LogFileFormat.h"
#include "LumbrixTran.h"
#include "MappedFile.h"
#include "RecordIndexFormat.h"
#include "TargetCapability.h"
#include "TargetTypeDB.h"

namespace lmgcap {

// ------------------------------------------------------------ EnumNameIndex

void EnumNameIndex::Build(const EnumContent* content) {
    // Only the pointer is kept, so the content must outlive the index. LmgFile builds both of its
    // indexes again at the end of a successful open. A null content gives an index that finds
    // nothing.
    content_ = content;
    first_.clear();
    mask_ = 0;
    if (!content)
        return;
    // A mask of 0, left for other sizes, means that values are compared in full only.
    if (content->byteSize == 1)
        mask_ = 0xFFu;
    else if (content->byteSize == 2)
        mask_ = 0xFFFFu;
    first_.reserve(content->enumerators.size());
    for (uint32_t i = 0; i < content->enumerators.size(); ++i)
        first_.emplace(content->enumerators[i].value, i); // keeps the first of a value
}

// Looks the value up in full and, for one- and two-byte enumerations, cut to their width; if both
// hit, the enumerator declared first wins. On a miss the name is left as it was, which callers use
// to put in their own text.
bool EnumNameIndex::GetName(int32_t value, std::string& name) const {
    if (!content_)
        return false;
    uint32_t best = UINT32_MAX;
    if (auto it = first_.find(value); it != first_.end())
        best = it->second;
    if (mask_ != 0) {
        // For a one-byte enumeration, 0x110 misses in full and then finds the enumerator with
        // value 0x10.
        const auto masked = static_cast<int32_t>(static_cast<uint32_t>(value) & mask_);
        if (auto it = first_.find(masked); it != first_.end())
            best = std::min(best, it->second);
    }
    if (best == UINT32_MAX)
        return false;
    name = content_->enumerators[best].name;
    return true;
}

// ------------------------------------------------------------------ LmgFile

namespace {
// The newest version this reader takes.
constexpr int32_t kNewestMajor = kLogMajorVersion;
// Both numbers serve only the message in Open_Lmgcap; IsReadableLogVersion makes the decision.
constexpr int32_t kNewestMinor = kLogMinorVersion;
} // namespace

// The L1 and PS stores share one lock, and the PS store decodes with this object's engine.
LmgFile::LmgFile() : engine_(std::make_unique<LumbrixTran>()) {
    l1_.SetCriticalSection(&lock_);
    ps_.SetCriticalSection(&lock_);
    ps_.SetRedecoder(&engine_->decoder);
}

LmgFile::~LmgFile() {
    Close();
}

// May be called at any time and more than once, since it returns at once when nothing is open. The
// record indexes are not cleared here; Open_Lmgcap does that before it reads.
void LmgFile::Close() {
    if (!opened_)
        return;
    // The cache reads through file_, so it lets go before the stream is closed.
    cache_.Detach();
    if (file_)
        fclose(file_);
    file_ = nullptr;
    opened_ = false;
    l1_.SetFile(nullptr);
    ps_.SetFile(nullptr);
    ps_.SetFrameReader(nullptr);
    // Forgets the kept record and frame, or the next log would be answered with records of this
    // one.
    currentIndex_ = -1;
    frameRecords_.clear();
    frameRecordOk_.clear();
    frameFirst_ = -1;
}

// The exception carries the same code for every cause; the text in reason_ is what tells them
// apart.
void LmgFile::Fail(const char* reason) {
    reason_ = reason;
    throw LmgFileEx(kIncorrectFile);
}

// Reads the database through a mapping of the file, then opens the file again and places it at
// headerPosition, the first byte behind the database section.
void LmgFile::ReadDatabase(const std::string& path, int64_t& headerPosition) {
    file_ = fopen(path.c_str(), "rb");
    if (!file_)
        Fail("File to open file.");
    // Set as soon as the stream exists, so that Close will close it if a later step fails.
    opened_ = true;
    bool ok = false;
    {
        MappedFile mapped(fileno(file_)); // for the database block reader
        // A file that cannot be mapped leaves ok false and fails like an unreadable database.
        if (mapped.Data()) {
            ByteReader in(mapped.Data(), mapped.Size());
            ok = ReadDatabaseSection(in, *engine_);
            headerPosition = static_cast<int64_t>(in.Position());
        }
    }
    if (!ok) {
        Close();
        Fail("Failed to read database(LumbrixTran).");
    }
    // Global() is not part of this object, so the log opened last decides the capabilities.
    TargetCapability::Global().ReadFromDatabase(engine_->primaryDb);
    fclose(file_);
    file_ = fopen(path.c_str(), "rb");
    if (!file_) {
        // No stream is left at this point, so there is nothing for Close to do.
        opened_ = false;
        Fail("Failed to open file");
    }
    if (fseeko(file_, headerPosition, SEEK_SET) != 0)
        Fail("Failed to open file");
}

void LmgFile::ReadHeader() {
    LogFileHeader header;
    const LogHeaderStatus status = ReadLogFileHeader(file_, header);
    frameStored_ = header.frameStored;
    // A log without a header is accepted as well and goes on with the values that the call left in
    // header.
    if (status != LogHeaderStatus::Read && status != LogHeaderStatus::Headerless)
        Fail("Failed to read the header.");
    version_ = header.version;
    // The engine publishes the storage format process-wide as well.
    engine_->SetLogFileFlag(frameStored_);
    SetLogFormatVersion(version_.majorVersion, version_.minorVersion);
}

void LmgFile::ReadExtensionTable() {
    // The null argument stands for the entries, which are not wanted here; the call is made to
    // move past the table. A log without one is fine.
    const LogExtensionStatus status = ReadLogExtensionTable(file_, FileSizeOf(file_), nullptr);
    if (status != LogExtensionStatus::Read && status != LogExtensionStatus::Absent)
        Fail("Failed to read the extension table.");
}

bool LmgFile::ReadIndexMapHeader(int64_t (&slots)[4]) {
    return ReadIndexMapSlots(file_, version_, slots);
}

// Walks the saved segments from the first map on. An unreadable first map is a failure, but an
// unreadable later one just ends the chain, so the segments before it stay usable.
void LmgFile::ReadIndexChain() {
    // Taken before the slots are read, because slot addresses are counted from the start of the
    // map.
    int64_t map = ftello(file_);
    int64_t slots[4];
    if (!ReadIndexMapHeader(slots))
        Fail("Failed to read index map from file.");
    const int width = IndexMapSlotWidth(version_);
    // These three are needed to read the local-time section but are dropped on return; the L1 and
    // PS tables go straight into their stores.
    SegmentedArray<KeyValue64> sysTimes;
    SegmentedArray<KeyValue32> l1Frames;
    SegmentedArray<KeyValue32> l1TargetTimes;
    const int64_t fileSize = FileSizeOf(file_);
    // One empty slot marks a map without a saved segment. If that is the first map, the log opens
    // with no records.
    while (slots[kL1IndexSlot] != 0 && slots[kSysIndexSlot] != 0 && slots[kPsIndexSlot] != 0) {
        // A saved segment's index blocks lie behind its map and inside the file.
        if (FindIndexSlotOutsideFile(slots, map, version_, fileSize) >= 0)
            Fail("The index map points outside the file.");
        l1_.SetIndexSlot(map + kL1IndexSlot * width);
        ps_.SetIndexSlot(map + kPsIndexSlot * width);
        // The PS index is loaded second, because the information records read next begin where it
        // leaves the file.
        if (!l1_.LoadIndex(file_) || !ps_.LoadIndex(file_))
            Fail("Failed to read the record index.");
        if (frameStored_) {
            // The information records that follow the PS index block are
            // read over; the local-time tables after them are kept.
            if (!ReadInfoBlock(
                    file_, version_, [](InfoText&) { return true; }, nullptr, nullptr))
                Fail("Failed to read the information records.");
            MutableLocalTimeSection tables;
            tables.l1LocalTimes = &l1_.MutableLocalTimeMap();
            tables.sysLocalTimes = &sysTimes;
            tables.psLocalTimes = &ps_.MutableLocalTimeMap();
            tables.l1FrameByIndex = &l1Frames;
            tables.l1TargetTimeByIndex = &l1TargetTimes;
            if (!ReadLocalTimeSection(file_, tables))
                Fail("Failed to read the local-time tables.");
        }
        // A chain that does not move forward ends here.
        const int64_t next = slots[kNextIndexMapSlot];
        // The test on next also ends the walk on a slot of 0 and on a link back to an earlier map,
        // so it cannot go round in circles.
        if (next <= map || fseeko(file_, next, SEEK_SET) != 0 || !ReadIndexMapHeader(slots))
            break;
        // The next round needs the new start for its slot addresses and its range check.
        map = next;
    }
}

// Returns false only for a log of a newer version; other failures throw LmgFileEx. In both cases
// the file is closed again.
bool LmgFile::Open_Lmgcap(const std::string& path) {
    Close();
    l1_.Clear();
    ps_.Clear();
    reason_.clear();
    try {
        int64_t headerPosition = 0;
        ReadDatabase(path, headerPosition);
        ReadHeader();
        // Checked before the extension table and the maps, whose layout may depend on the version.
        if (!IsReadableLogVersion(version_)) {
            printf("Failed to parse file whose version is newer than LUML %d.%d\n"
                   "Please use the latest version of LumbrixLogDll!",
                   kNewestMajor, kNewestMinor);
            fflush(stdout);
            Close();
            return false;
        }
        ReadExtensionTable();
        ReadIndexChain();
        if (cache_.Attach(file_) != 0)
            Fail("Failed to read the file.");
    } catch (const LmgFileEx&) {
        Close();
        throw;
    } catch (...) {
        // Other exceptions, such as a failed allocation, reach the caller as LmgFileEx too, but
        // with an empty reason_.
        Close();
        throw LmgFileEx(kIncorrectFile);
    }
    // The stores get the file only after every part has been read.
    l1_.SetFile(file_);
    ps_.SetFile(file_);
    ps_.SetFrameReader(&cache_);
    moduleNames_.Build(engine_->primaryDb.GetModuleTypeEnum());
    messageNames_.Build(engine_->primaryDb.GetMsgTypeEnum());
    return true;
}

int64_t LmgFile::PsRecordCount() const {
    return ps_.GetCount();
}

int64_t LmgFile::L1RecordCount() const {
    return l1_.GetCount();
}

bool LmgFile::IsCachedPs(int64_t n, int32_t* kind) const {
    int32_t k = 0;
    if (!ps_.CachedKind(n, k))
        return false;
    if (kind)
        *kind = k;
    return true;
}

// Returns null for a closed log, a number out of range or a record that cannot be decoded, and
// lets no exception out. The result points into this object, so a caller that keeps a record has
// to copy it, as GetPsRecord does.
const PS_Trc_Prim* LmgFile::FetchPsRecord(int64_t n) {
    if (!opened_ || n < 0 || n >= ps_.GetCount())
        return nullptr;
    // The stored-record format keeps the record the category read took.
    if (!frameStored_ && n == currentIndex_)
        return &current_;
    // Cleared before current_ is overwritten, so that a read that fails halfway is not taken for a
    // valid record later.
    currentIndex_ = -1;
    try {
        if (frameStored_ && !InFrame(n)) {
            // Cleared for the same reason: the frame's records are about to be replaced.
            frameFirst_ = -1;
            if (ps_.ReadFrameRecords(n, frameRecords_, frameRecordOk_))
                frameFirst_ = n;
        }
        if (frameStored_ && InFrame(n)) {
            // With frameFirst_ at 40, record 42 is entry 2. An entry marked as bad gives null
            // without another attempt.
            const auto i = static_cast<size_t>(n - frameFirst_);
            return frameRecordOk_[i] ? &frameRecords_[i] : nullptr;
        }
        // Asked before GetRecord, since the read itself may put the record into the cache.
        const bool cached = frameStored_ && IsCachedPs(n, nullptr);
        if (!ps_.GetRecord(n, current_, false))
            return nullptr;
        if (frameStored_ && !cached && n > 0 && ps_.GetFilePosition(n - 1) == ps_.GetFilePosition(n)) {
            // A later record of a stored frame decoded now: the frame went
            // with the records cached, not with this copy.
            current_.rawFrame.reset();
            current_.rawLength = 0;
        }
    } catch (...) {
        return nullptr;
    }
    currentIndex_ = n;
    return &current_;
}

bool LmgFile::GetPsRecord(int64_t n, PS_Trc_Prim& out) {
    const PS_Trc_Prim* r = FetchPsRecord(n);
    if (!r)
        return false;
    try {
        // The copy can throw when memory runs out; that counts as a failed read.
        out = *r;
    } catch (...) {
        return false;
    }
    return true;
}

// Derives the kind from a stored frame's type byte alone, so a category needs no decoding.
// Unlisted types count as primitives.
int32_t LmgFile::KindOfFrameType(uint8_t t) {
    if (t == 10)
        return kPsStoredKind10;
    if (t < 10 || t > 167)
        return kPsPrimitive;
    switch (t) {
    case 97:
    case 98:
    case 113:
        return kPsTrace;
    case 102:
    case 122:
        return kPsRawData;
    case 103:
        return kPsEmPrimitive;
    case 104:
        return kPsSimData;
    case 105:
        return kPsException;
    case 112:
        return kPsStatistics;
    case 124:
    case 155:
        return kPsScreenImage;
    case 125:
        return kPsSleepMode;
    case 126:
        return kPsFileTransfer;
    case 127:
        return kPsStackStatistics;
    case 128:
        return kPsSoftTracer;
    case 137:
    case 149:
    case 151:
        return kPsInternalTrace;
    case 148:
    case 150:
        return kPsBriefTrace;
    default:
        return kPsPrimitive;
    }
}

// Kinds without a case of their own, unknown ones included, fall into category 1.
int LmgFile::CategoryOfKind(int32_t kind) {
    switch (kind) {
    case kPsTrace:
    case kPsInternalTrace:
    case kPsBriefTrace:
        return 0;
    case kPsStoredKind10:
        return 2;
    case kPsErrorText:
        return 3;
    case kPsEmpty:
        return 4;
    default:
        return 1;
    }
}

// Takes the cheapest source at hand: the frame in memory, the kind of a cached record, or one byte
// of the file. A stored frame that does not decode can therefore still have a category. The
// stored-record format has to fetch the record, which is kept for a following read.
bool LmgFile::GetPsRecordCategory(int64_t n, int& category) {
    if (!opened_ || n < 0 || n >= ps_.GetCount())
        return false; // "PS Message number is invalid."
    try {
        int32_t kind = 0;
        if (!frameStored_) {
            const PS_Trc_Prim* r = FetchPsRecord(n);
            if (!r)
                return false;
            kind = r->kind;
        } else if (InFrame(n) && frameRecordOk_[static_cast<size_t>(n - frameFirst_)]) {
            kind = frameRecords_[static_cast<size_t>(n - frameFirst_)].kind;
        } else if (!IsCachedPs(n, &kind)) {
            // The type is the first byte at the record's file position.
            uint8_t type = 0;
            if (cache_.SeekRead(ps_.GetFilePosition(n), SEEK_SET) != 0 || cache_.Read(&type, 1) != 1)
                return false;
            kind = KindOfFrameType(type);
        }
        category = CategoryOfKind(kind);
        return true;
    } catch (...) {
        return false;
    }
}

// The size comes from the log's own database, so it follows the target's layout. It is 0 for other
// frame types and when the database lacks the structure.
int LmgFile::GetTraceHeaderSize(uint8_t t) const {
    const char* name = nullptr;
    if (t == 0x61)
        name = "tst_index_trace_header_struct";
    else if (t == 0x94 || t == 0x95)
        name = "tst_brief_trace_header_struct";
    else if (t == 0x96 || t == 0x97)
        name = "tst_brief_trace_header_no_mod_struct";
    if (!name)
        return 0;
    const DataFormat* s = engine_->primaryDb.FindStruct(name, false);
    return s ? s->byteSize : 0;
}

// SAP names come from the filter set, not from an enumeration as module and message names do.
bool LmgFile::LookupSapName(uint32_t sapId, std::string& text) const {
    const PsSapMap& saps = engine_->filterSet.psSaps;
    const auto it = saps.find(static_cast<int32_t>(sapId));
    if (it == saps.end())
        return false;
    text = it->second.name;
    return true;
}

bool LmgFile::LookupModuleName(uint32_t moduleId, std::string& text) const {
    return moduleNames_.GetName(static_cast<int32_t>(moduleId), text);
}

bool LmgFile::LookupMessageName(uint32_t msgId, std::string& text) const {
    return messageNames_.GetName(static_cast<int32_t>(msgId), text);
}

// -1 means that the name, or the whole enumeration, is missing.
int32_t LmgFile::GetMessageId(std::string_view name) const {
    const EnumContent* messages = engine_->primaryDb.GetMsgTypeEnum();
    int32_t value = -1;
    if (!messages || !messages->GetValue(name, value))
        return -1;
    return value;
}

namespace {
void Clip(std::string& s, size_t most) {
    if (s.size() > most)
        s.resize(most);
}
} // namespace

// Each lookup leaves its text alone on a miss, so the "Invalid" texts are put in afterwards. The
// record pointer stays good throughout, as nothing here fetches another record.
bool LmgFile::FillPacketRecord(int64_t j, PacketRecord& p) {
    const PS_Trc_Prim* r = FetchPsRecord(j);
    if (!r)
        return false;
    FillPacketFields(*r, static_cast<int32_t>(j), version_.IsAtLeast(3, 3), p);
    if (!LookupModuleName(r->srcModId, p.srcModName))
        p.srcModName = "Invalid Module ID";
    Clip(p.srcModName, 31);
    if (!LookupModuleName(r->destModId, p.destModName))
        p.destModName = "Invalid Module ID";
    Clip(p.destModName, 31);
    if (!LookupSapName(r->sapId, p.sapName))
        p.sapName = "Invalid Sap ID";
    Clip(p.sapName, 31);
    if (!LookupMessageName(r->msgId, p.msgName))
        p.msgName = "Invalid MSG ID";
    // The caller may pass a packet used before, and only traces get a class name.
    p.className.clear();
    if (p.kindCode == 0) {
        const std::vector<std::string>& classes = TraceClassNames();
        if (r->traceClass < classes.size())
            p.className = classes[r->traceClass];
        else
            p.className = "Invalid Class ID";
        Clip(p.className, 63);
    } else if (r->kind == kPsRawData) {
        // The variable's text in the peer buffer names a memory record.
        const char* text = reinterpret_cast<const char*>(r->peerMsg.get());
        // The text need not end with a zero, so the search stops at the buffer's length. Without a
        // buffer the name becomes empty.
        const size_t length = r->peerMsg ? r->peerLen : 0;
        p.msgName.assign(text ? text : "", text ? strnlen(text, length) : 0);
    }
    // Clipped only here, because the branch above may have replaced the name.
    Clip(p.msgName, 63);
    p.traceHeaderSize = GetTraceHeaderSize(r->frameType);
    return true;
}

} // namespace lmgcap
