/*
 * Opens a log and hands out its L1, PS and SYS records by number. Opening goes front to back
 * through the database, the header, the extension table and a chain of index maps whose blocks
 * fill three record stores; an open last segment is continued from checkpoint blocks. Records are
 * read on request, parsed from the mapping or, in a frame-stored log, decoded again from the
 * stored message. Failures up to the first index map throw, while damage found further on ends the
 * chain and keeps what was loaded. Most opening steps start at the file position the previous one
 * left, so their order matters.
 */
#include "LmgFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <exception>

#include "ByteStream.h"
#include "CaptureRecovery.h"
#include "DatabaseStream.h"
#include "LogFileFormat.h"
#include "LumbrixTran.h"
#include "MappedFile.h"
#include "RecordIndexFormat.h"
#include "TargetCapability.h"

namespace {

// Opening failures: the reason is kept, the caller sees "Incorrect File.".
[[noreturn]] void Fail(const char* reason) {
    throw LmgFile::LmgFileEx(LmgFile::kIncorrectFile, reason);
}

} // namespace

// The log is mapped read-only while it is read: the database block is parsed
// from the mapping (a block below version 5 has no length of its own and ends
// where its content ends), and the stored records of a stored-record log are
// read from it without a seek per record.

LmgFile::LmgFile(const std::string& path, LumbrixTran& engine, bool keepInformation)
    : keepInformation_(keepInformation) {
    // The three stores share one lock.
    for (TraceDB* db :
         {static_cast<TraceDB*>(&l1_), static_cast<TraceDB*>(&ps_), static_cast<TraceDB*>(&sys_)})
        db->SetCriticalSection(&lock_);
    // The stores receive addresses inside the engine, so the engine has to stay alive while
    // records are read. PS and SYS share one decoder and L1 has its own.
    l1_.SetRedecoder(&engine.l1Decoder);
    ps_.SetRedecoder(&engine.decoder);
    sys_.SetRedecoder(&engine.decoder);
    // The destructor does not run when a constructor throws, so each handler detaches the frame
    // reader itself. Callers see a single exception type: other standard exceptions are wrapped
    // with their text as the reason.
    try {
        Open(path, engine);
    } catch (const LmgFileEx&) {
        frames_.Detach();
        throw;
    } catch (const std::exception& e) {
        frames_.Detach();
        throw LmgFileEx(kIncorrectFile, e.what());
    } catch (...) {
        frames_.Detach();
        throw LmgFileEx(kIncorrectFile);
    }
}

LmgFile::~LmgFile() {
    if (opened_)
        frames_.Detach();
}

// Parses record n straight from the mapping. The reader is limited to the bytes from the record's
// position to the end of the log: in a log of 500 bytes, a record at 480 gets at most 20. A
// position outside the mapping gives false.
template <class Record> bool LmgFile::ReadStoredRecord(const TraceDB& db, int64_t n, Record& out) {
    const int64_t position = db.GetFilePosition(n);
    if (!mapping_ || position < 0 || position >= static_cast<int64_t>(mapping_->Size()))
        return false;
    ByteReader in(mapping_->Data() + position, mapping_->Size() - static_cast<size_t>(position));
    return out.Read(in, version_);
}

void LmgFile::Open(const std::string& path, LumbrixTran& engine) {
    file_.reset(std::fopen(path.c_str(), "rb"));
    if (!file_)
        Fail("File to open file.");
    opened_ = true;
    FILE* f = file_.get();
    struct stat st;
    // The size is used for the mapping and for the bounds checks on index positions, so anything
    // but a regular file, a pipe for example, is refused.
    if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode))
        Fail("File to open file.");
    fileSize_ = st.st_size;

    ReadDatabaseBlock(engine);
    TargetCapability::Global().ReadFromDatabase(engine.primaryDb);
    // A log of an unreadable version is not an exception. The object is built with a notice, and
    // the stores stay without an index and without a file.
    if (!ReadHeader(engine))
        return;
    ReadExtensionTable();
    const int64_t firstMap = ftello(f);
    if (firstMap < 0)
        Fail("Failed to read index map from file.");
    ReadIndexChain(firstMap);
    if (frames_.Attach(f) != 0)
        Fail("Failed to open file");
    for (TraceDB* db :
         {static_cast<TraceDB*>(&l1_), static_cast<TraceDB*>(&ps_), static_cast<TraceDB*>(&sys_)}) {
        db->SetFile(f);
        db->SetFrameReader(&frames_);
    }
}

void LmgFile::ReadDatabaseBlock(LumbrixTran& engine) {
    constexpr const char* kReason = "Failed to read database(LumbrixTran).";
    // A mapping of length zero cannot be made, so an empty file is refused here.
    if (fileSize_ <= 0)
        Fail(kReason);
    mapping_ = std::make_unique<MappedFile>(fileno(file_.get()), static_cast<size_t>(fileSize_));
    if (!mapping_->Data())
        Fail(kReason);
    ByteReader in(mapping_->Data(), mapping_->Size());
    if (!ReadDatabaseSection(in, engine))
        Fail(kReason);
    // The database was parsed from the mapping, which does not move the FILE position. The header
    // is read through the FILE, so it is moved to where the parser stopped.
    if (fseeko(file_.get(), static_cast<off_t>(in.Position()), SEEK_SET) != 0)
        Fail("Failed to open file");
}

bool LmgFile::ReadHeader(LumbrixTran& engine) {
    LogFileHeader header;
    const LogHeaderStatus status = ReadLogFileHeader(file_.get(), header);
    // A log without a header is accepted too and goes on with the values the header structure then
    // holds.
    if (status != LogHeaderStatus::Read && status != LogHeaderStatus::Headerless)
        Fail("Failed to read the log header.");
    version_ = header.version;
    frameStored_ = header.frameStored;
    // The engine publishes the storage format process-wide as well.
    engine.SetLogFileFlag(frameStored_);
    SetLogFormatVersion(version_.majorVersion, version_.minorVersion);
    if (!IsReadableLogVersion(version_)) {
        char text[160];
        std::snprintf(
            text, sizeof text,
            "Failed to parse file whose version is newer than LUML %d.%d\nPlease use the latest version "
            "of Lmg2Txt!",
            kNewestVersion.majorVersion, kNewestVersion.minorVersion);
        notice_ = text;
        return false;
    }
    return true;
}

void LmgFile::ReadExtensionTable() {
    const LogExtensionStatus status =
        ReadLogExtensionTable(file_.get(), fileSize_, [this](FILE*, const LogExtensionEntry& entry) {
            // If several entries have this type, the last one visited determines the position.
            if (entry.type == kExtensionCodecCopy)
                codecCopyPosition_ = entry.body - 4;
            return true;
        });
    if (status != LogExtensionStatus::Read && status != LogExtensionStatus::Absent)
        Fail("Failed to read the extension table.");
}

bool LmgFile::ReadIndexMapHeader(int64_t positions[4]) {
    return ReadIndexMapSlots(file_.get(), version_, positions);
}

// Each caller stops reading right after this, so a log carries at most one damage note, the one
// for the first damage met.
void LmgFile::SetDamage(const char* what, int64_t position) {
    char text[200];
    std::snprintf(text, sizeof text, "Damaged log: %s at position %lld; the records after it are left out.",
                  what, static_cast<long long>(position));
    damage_ = text;
}

// Expects the file position at firstMap. A map with a zero in one of its L1, SYS or PS slots is
// the open segment and goes to recovery. A complete map leads to the next one, and the chain ends
// without recovery when there is no usable next map: a next position of 0, for instance, is not
// above the current map. The upper bound requires that a whole map still fits into the file.
void LmgFile::ReadIndexChain(int64_t firstMap) {
    FILE* f = file_.get();
    int64_t positions[kIndexMapSlotCount];
    if (!ReadIndexMapHeader(positions))
        Fail("Failed to read index map from file.");
    int64_t map = firstMap;
    // A map whose save was cut short still names a checkpoint in its fourth
    // slot: it is the open segment.
    bool interrupted = false;
    while (positions[kL1IndexSlot] != 0 && positions[kSysIndexSlot] != 0 && positions[kPsIndexSlot] != 0 &&
           !(interrupted = CaptureRecovery::SaveInterrupted(f, version_, map, fileSize_))) {
        const int64_t next = positions[kNextIndexMapSlot];
        if (!ReadSegment(map, positions, next))
            return;
        ++segments_;
        // Maps follow one another through the file: a map at or before the
        // one just read would lead the reading in circles.
        if (next <= map || next > fileSize_ - IndexMapSize(version_) || fseeko(f, next, SEEK_SET) != 0 ||
            !ReadIndexMapHeader(positions))
            return;
        map = next;
    }
    RecoverOpenSegment(map, firstMap, interrupted);
}

void LmgFile::RecoverOpenSegment(int64_t map, int64_t firstMap, bool interrupted) {
    FILE* f = file_.get();
    // A log closed normally ends with its open map, or with the map, the info
    // block and the trailer.
    const int64_t mapEnd = map + IndexMapSize(version_);
    if (!interrupted && (fileSize_ <= mapEnd || LogEndsWithInfoTrailer(f, fileSize_)))
        return;
    CaptureRecovery chain(f, version_, map, fileSize_, firstMap);
    TraceDB* const stores[3] = {&l1_, &sys_, &ps_};
    int64_t shift = 0;
    CheckpointBlock block;
    // A block is applied only while it continues the record counts held so far; the first one that
    // does not ends the recovery, and the records already added stay.
    while (chain.Next(block) && BlockContinues(block, CountsOf(stores, l1_, infoCount_))) {
        // What is held already takes the local-time shifts applied after it
        // was written.
        if (block.timeShift != shift) {
            for (TraceDB* db : stores)
                db->AdjustLocalTimes(block.timeShift - shift);
            for (InfoText& t : infos_)
                t.time += static_cast<FileTime>(block.timeShift - shift);
            shift = block.timeShift;
        }
        recoveredRecords_ += ApplyStoreParts(block, stores, l1_);
        // infoCount_ advances even when the texts are not kept, because the continuity check and
        // FirstNewInfo compare against it. The size of infos_ could not serve, as it stays 0
        // without the Basic output.
        for (size_t i = FirstNewInfo(block, infoCount_); i < block.infos.size(); ++i) {
            ++infoCount_;
            if (keepInformation_) {
                InfoText& record = block.infos[i];
                if (record.text.size() > kMaxInfoTextBytes)
                    record.text.resize(kMaxInfoTextBytes);
                infos_.push_back(std::move(record));
            }
        }
    }
    char text[300];
    // Only records added to the three stores count here; a recovery that yields nothing but
    // information texts gives the plain note.
    if (recoveredRecords_ > 0)
        std::snprintf(text, sizeof text, kRecoveredNoteFormat, static_cast<long long>(recoveredRecords_));
    else
        std::snprintf(text, sizeof text, "%s", kNotClosedNote);
    recovery_ = text;
}

// Loads one segment into the stores. False means the caller must stop, but records loaded from the
// segment's earlier tables are not taken back here.
bool LmgFile::ReadSegment(int64_t map, const int64_t positions[4], int64_t nextMap) {
    // A segment's index blocks are appended behind its map, and before the
    // next map when there is one.
    const int64_t mapEnd = map + IndexMapSize(version_);
    // If maps took 32 bytes, a map at 1000 with the next at 5000 would need its blocks to start
    // from 1032 up to 4999. Without a later map the end of the file is the limit.
    const int64_t limit = nextMap > map ? std::min(nextMap, fileSize_) : fileSize_;
    for (int slot = kL1IndexSlot; slot <= kPsIndexSlot; ++slot) {
        if (positions[slot] < mapEnd || positions[slot] >= limit) {
            SetDamage("an index block outside its segment", map);
            return false;
        }
    }
    FILE* f = file_.get();
    struct Table {
        TraceDB& db;
        int slot;
    };
    // L1, SYS and PS; the information records follow the PS block.
    const Table tables[] = {{l1_, kL1IndexSlot}, {sys_, kSysIndexSlot}, {ps_, kPsIndexSlot}};
    // PS has to come last: the information records are read from wherever loading its index leaves
    // the file position.
    for (const Table& t : tables) {
        t.db.SetIndexSlot(IndexMapSlotPosition(map, t.slot, version_));
        bool ok = false;
        // An exception from a damaged index is turned into a damage note, so that it does not
        // reach the constructor and discard the segments already loaded.
        try {
            ok = t.db.LoadIndex(f);
        } catch (const std::exception&) {
            ok = false;
        }
        if (!ok) {
            SetDamage("an unreadable index block", positions[t.slot]);
            return false;
        }
    }
    if (!ReadInformationRecords()) {
        SetDamage("unreadable information records", positions[kPsIndexSlot]);
        return false;
    }
    // Only frame-stored logs carry this section. It is read from the position right after the
    // information records, so it cannot move ahead of them.
    if (frameStored_) {
        const MutableLocalTimeSection section{&l1_.MutableLocalTimeMap(), &sys_.MutableLocalTimeMap(),
                                              &ps_.MutableLocalTimeMap(), &l1_.MutableFrameByIndex(),
                                              &l1_.MutableTargetTimeByIndex()};
        if (!ReadLocalTimeSection(f, section)) {
            SetDamage("an unreadable local-time map", positions[kPsIndexSlot]);
            return false;
        }
    }
    return true;
}

bool LmgFile::ReadInformationRecords() {
    FILE* f = file_.get();
    const int64_t start = ftello(f);
    uint32_t count;
    if (start < 0 || !ReadLe32(f, &count))
        return false;
    // A count below 1 (the empty-section marker among them) holds nothing.
    if (static_cast<int32_t>(count) < 1)
        return true;
    // The count was only peeked at; the block reader starts again from it.
    if (fseeko(f, start, SEEK_SET) != 0)
        return false;
    return ReadInfoBlock(
        f, version_,
        [this](InfoText& record) {
            ++infoCount_;
            if (keepInformation_) {
                if (record.text.size() > kMaxInfoTextBytes)
                    record.text.resize(kMaxInfoTextBytes);
                infos_.push_back(record);
            }
            return true;
        },
        nullptr, nullptr);
}

bool LmgFile::GetL1Record(int64_t n, L1_Trace& out, LumbrixTran& engine) {
    if (n < 0 || n >= l1_.GetCount())
        return false;
    if (!frameStored_)
        return ReadStoredRecord(l1_, n, out);
    try {
        return ReadFramedL1Record(n, out, engine);
    } catch (...) {
        // An exception can leave half a message in the read-back work area, so it is emptied
        // before the failure is reported.
        engine.l1Decoder.ClearL1Pending(DecodeWorkArea::kViewReadBack);
        return false;
    }
}

bool LmgFile::ReadFramedL1Record(int64_t n, L1_Trace& out, LumbrixTran& engine) {
    // Decoding one message also caches its sibling records, so reading records in sequence need
    // not decode the message again for each.
    if (l1Cache_.Get(n, out))
        return true;
    // The records of one stored message share its position: the wanted
    // record is the k-th the message yields.
    const int64_t position = l1_.GetFilePosition(n);
    // Counts the records before n that share its position. With positions 100, 250, 250, 250 and n
    // = 3, k becomes 2 and the message's first record is number 1. The limit keeps a damaged index
    // with endless equal positions from causing a long walk.
    int64_t k = 0;
    while (n - k - 1 >= 0 && l1_.GetFilePosition(n - k - 1) == position) {
        if (++k >= TraceDB::kMaxRecordsPerFrame)
            return false;
    }
    if (frames_.SeekRead(position, 0) != 0)
        return false;
    uint8_t head[3];
    uint32_t length = 0;
    const int headSize = DecodeL1RawLength(head, frames_.Read(head, sizeof head), &length);
    // The length comes from the log and the buffer has a fixed size, so it is checked before
    // anything is read into the buffer.
    if (headSize == 0 || length > kMaxL1FrameLength || frames_.SeekRead(position + headSize, 0) != 0)
        return false;
    // Allocated at the first use and kept for later records. It is not zeroed, so only the bytes
    // just read may be used.
    if (!l1Frame_)
        l1Frame_ = std::make_unique_for_overwrite<uint8_t[]>(kMaxL1FrameLength);
    if (frames_.Read(l1Frame_.get(), length) != length)
        return false;

    constexpr DecodeWorkArea kArea = DecodeWorkArea::kViewReadBack;
    L1FrameRedecoder& decoder = engine.l1Decoder;
    // Records left over in the work area would be counted as part of this message and shift the
    // k-th one.
    decoder.ClearL1Pending(kArea);
    decoder.RedecodeL1Message(l1Frame_.get(), static_cast<int>(length), kArea);
    const size_t produced = decoder.L1PendingCount(kArea);
    if (produced == 0)
        return false;

    // The frame words the message had when it was stored, chosen by the type
    // of its first record.
    const int32_t key = static_cast<int32_t>(n);
    const FileTime time = l1_.MutableLocalTimeMap().GetFloorValue(key);
    const uint32_t firstWord = l1_.MutableFrameByIndex().GetFloorValue(key);
    const uint32_t secondWord = l1_.MutableTargetTimeByIndex().GetFloorValue(key);
    const L1_Trace& firstRecord = decoder.L1PendingAt(kArea, 0);
    // Type and frame are copied because the loop below overwrites the frame of this same record.
    const int32_t firstType = firstRecord.recordType;
    const uint32_t firstFrame = firstRecord.frame;
    bool setFirst = false;
    bool setSecond = false;
    // A first word of 0xFFFFFFFF leaves the decoded values alone. Otherwise a first type of 3, 21
    // or 40 replaces both words in all records of the message. Type 8 replaces only the target
    // time, and only when the target lacks the L1 timestamp capability, with every record taking
    // the first one's frame. Types 5 and 22 to 36 change nothing.
    if (firstWord != 0xFFFFFFFFu) {
        if ((firstType >= 0 && firstType <= 4) || firstType == 21 || firstType >= 37) {
            setFirst = setSecond = true;
        } else if (firstType >= 6 && firstType <= 20 &&
                   !TargetCapability::Global().IsSupported(TargetCapability::kL1Timestamp)) {
            setSecond = true;
        }
    }

    const int64_t first = n - k;
    const int64_t count = l1_.GetCount();
    bool found = false;
    for (size_t i = 0; i < produced; ++i) {
        L1_Trace& record = decoder.L1PendingAt(kArea, i);
        record.time = time;
        if (setFirst) {
            record.frame = firstWord;
            record.targetTime = secondWord;
        } else if (setSecond) {
            record.frame = firstFrame;
            record.targetTime = secondWord;
        }
        const int64_t at = first + static_cast<int64_t>(i);
        // Decoding may yield more records than the index holds for this message. Only numbers
        // whose stored position matches are cached, otherwise a surplus record would be returned
        // later under the number of another message's record.
        if (at < count && !l1Cache_.Find(at) && l1_.GetFilePosition(at) == position)
            l1Cache_.Put(at, record);
        if (static_cast<int64_t>(i) == k) {
            out = record;
            found = true;
        }
    }
    decoder.ClearL1Pending(kArea);
    // False when the message yielded k records or fewer, so that the wanted one is not among them.
    return found;
}

// Shared by PS and SYS, which differ only in store and record type. A number outside the store
// gives false before any file access.
template <class Record, class Store>
bool LmgFile::GetDecodedRecord(Store& store, int64_t n, Record& out, LumbrixTran& engine) {
    if (n < 0 || n >= store.GetCount())
        return false;
    if (!frameStored_)
        return ReadStoredRecord(store, n, out);
    // A frame is decoded again by the engine's PS decoder.
    store.SetRedecoder(&engine.decoder);
    return store.GetRecord(n, out, false);
}

bool LmgFile::GetPsRecord(int64_t n, PS_Trc_Prim& out, LumbrixTran& engine) {
    return GetDecodedRecord(ps_, n, out, engine);
}

bool LmgFile::GetSysRecord(int64_t n, SYS_Trace& out, LumbrixTran& engine) {
    return GetDecodedRecord(sys_, n, out, engine);
}
