/*
 * Creates, extends and reads back log files made of a database block, a header, an extension
 * table, a chain of segments and an optional info block. CreateLogFile writes the parts up to the
 * first index map; SaveSegmentSections then closes a segment and BeginNextSegment starts another.
 * OpenExistingLog reads through a stream of its own, each reader starting where the one before
 * stopped. version_ and frameStored_ decide slot widths and sections, so they must be right before
 * a map or segment is touched. Records go through frameFile_, which is detached from logFile_
 * while maps, sections or the info block are written with stdio.
 */
#include "LogFileContainer.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "ByteStream.h"
#include "DatabaseStream.h"
#include "EngineConfig.h"
#include "LogDatabaseBlock.h"
#include "LoggingDB.h"
#include "LumbrixTran.h"
#include "RecordIndexFormat.h"
#include "TargetCapability.h"
#include "TraceFilterSet.h"

namespace {

constexpr const char* kOpenDatabaseFailed =
    "Failed to open database.\n\nPlease check if there is any non-English character in the log path.";
constexpr const char* kMinVersionEnum = "lumbrix_min_version";

// Every number is passed as long long, so the format must use %lld. Arguments the format does not
// name are ignored, and text past 511 characters is cut.
std::string Format(const char* format, long long a, long long b, long long c = 0) {
    char text[512];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

// A format with %d conversions filled from ints.
std::string FormatInts(const char* format, int a, int b, int c = 0) {
    char text[512];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

bool ReadBytesAt(FILE* f, int64_t position, void* to, size_t n) {
    return fseeko(f, position, SEEK_SET) == 0 && std::fread(to, 1, n, f) == n;
}

bool WriteBytes(FILE* f, const void* from, size_t n) {
    return std::fwrite(from, 1, n, f) == n;
}

// Up to three decimal numbers, each after its literal prefix: "v%d_%d_%d"
// or "%d.%d.%d". Numbers not found stay 0; values are clamped to int.
void ParseVersion(const std::string& text, char first, char separator, int out[3]) {
    out[0] = out[1] = out[2] = 0;
    const char* p = text.c_str();
    // A first of 0 means that the text has no prefix letter. With 'v' and '_', "v2_10" gives 2,
    // 10, 0, because parsing stops at the missing separator and keeps what it has.
    if (first) {
        if (*p != first)
            return;
        ++p;
    }
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            if (*p != separator)
                return;
            ++p;
        }
        while (*p == ' ' || *p == '\t')
            ++p;
        char* end = nullptr;
        errno = 0;
        const long v = std::strtol(p, &end, 10);
        if (end == p)
            return;
        // strtol itself stops at the limits of long on overflow, so an endless row of digits also
        // ends up as INT_MAX.
        out[i] = v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
        p = end;
    }
}

} // namespace

LogFileContainer::LogFileContainer(LumbrixTran& engine, LoggingDB& hub, ACriticalSection* recordLock)
    : engine_(engine), hub_(hub), recordLock_(recordLock) {}

LogFileContainer::~LogFileContainer() {
    CloseLogFile();
}

bool LogFileContainer::Fail(const std::string& text, bool show) {
    // Callers may pass lastError_ itself to show a text that was recorded quietly before. The
    // constant false lets them write return Fail(...).
    lastError_ = text;
    if (show && host.showMessage)
        host.showMessage(text);
    return false;
}

int LogFileContainer::SlotWidth() const {
    return IndexMapSlotWidth(version_);
}

void LogFileContainer::PublishFormat() {
    SetLogFormatVersion(version_.majorVersion, version_.minorVersion);
    // The engine publishes the flag process-wide for the record stores.
    engine_.SetLogFileFlag(frameStored_);
}

// ------------------------------------------------------------------ the file

bool LogFileContainer::OpenLogFile(int mode, const std::string& path, int64_t indexMapPosition) {
    // Any mode but 0 starts a new file, emptying one that stands at path, and ignores
    // indexMapPosition.
    if (mode != 0)
        return CreateLogFile(mode, path);
    return OpenSavedLogFile(mode, path, indexMapPosition);
}

bool LogFileContainer::CreateLogFile(int mode, const std::string& path) {
    CloseLogFile();
    lastError_.clear();
    FILE* out = path.empty() ? nullptr : std::fopen(path.c_str(), "wb");
    // The block goes out through a stream of its own, flushed and closed before the log is opened
    // for updating, so a full disk is noticed before anything is built on the file.
    bool ok = out != nullptr && WriteDatabaseBlock(out, engine_);
    if (out) {
        // ok stands last in both conditions so that the flush and the close also run after a
        // failed write.
        ok = std::fflush(out) == 0 && std::ferror(out) == 0 && ok;
        ok = std::fclose(out) == 0 && ok;
    }
    if (!ok) {
        Fail(kSaveDatabaseFailed, true);
        frameFile_.Detach();
        if (!path.empty()) {
            // Only a regular file goes: a device the path names (a full disk
            // tried through /dev/full) is left as it is.
            struct stat st {};
            if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
                std::remove(path.c_str());
            if (host.discardCaptureFiles)
                host.discardCaptureFiles(path);
        }
        return false;
    }
    logFile_ = std::fopen(path.c_str(), "rb+");
    if (!logFile_)
        return Fail(kOpenFailed);
    // Records are appended through this buffer: a larger one means fewer
    // write calls per record stored.
    std::setvbuf(logFile_, nullptr, _IOFBF, kLogFileBufferSize);
    readOnly_ = false;
    logPath_ = path;
    if (fseeko(logFile_, 0, SEEK_END) != 0)
        return Fail(kSaveDatabaseFailed, true);
    databaseEnd_ = ftello(logFile_);
    // Replay keeps the replayed log's format (ReadLogHeader took it).
    if (mode != kReplayLoggingMode)
        frameStored_ = host.frameStoredLogs;
    // A new log takes the current version whatever was open before. This must come before
    // WriteIndexMap, which takes the size of the map from version_.
    version_ = LogVersion{kLogMajorVersion, kLogMinorVersion};
    PublishFormat();
    // WriteExtensionTable sets filterSettingsBody_ again. codecCopyLengthField_ is filled only
    // when a table is read, so it stays 0 in a log created here.
    filterSettingsBody_ = 0;
    codecCopyLengthField_ = 0;
    if (!WriteLogHeader(logFile_, frameStored_) || !WriteExtensionTable(logFile_))
        return Fail("Failed to write the log header and extension table.", true);
    firstIndexMap_ = currentIndexMap_ = ftello(logFile_);
    if (currentIndexMap_ < 0 || !WriteIndexMap(logFile_))
        return Fail("Failed to write the first index map of the log.", true);
    // The empty log ends right behind its first map, where WriteIndexMap put infoPosition_.
    fileEnd_ = infoPosition_;
    if (host.logCreated)
        host.logCreated(path);
    EngineConfig::Global().Log().Open();
    // The frame file gets the stream only after the map has been written and flushed with stdio;
    // SetIndexSlots then hands both to the hub.
    frameFile_.Attach(logFile_);
    SetIndexSlots(firstIndexMap_);
    return true;
}

bool LogFileContainer::OpenSavedLogFile(int /*loggingMode*/, const std::string& path,
                                        int64_t indexMapPosition) {
    CloseLogFile();
    lastError_.clear();
    logFile_ = std::fopen(path.c_str(), "rb+");
    readOnly_ = false;
    // A log opened for reading may be read-only; a log that logging goes on
    // into must be writable.
    if (!logFile_ && indexMapPosition != 0) {
        logFile_ = std::fopen(path.c_str(), "rb");
        // With this set, SaveSegmentSections, BeginNextSegment, RewriteFilterSettings and
        // WriteInfoBlock refuse to work.
        readOnly_ = logFile_ != nullptr;
    }
    if (!logFile_)
        return Fail(kOpenFailed);
    logPath_ = path;
    // No map can lie at offset 0, where the database block stands, so 0 is free to mean that a new
    // segment is to be appended. The new map is sized by version_, which this method does not read
    // from the file: the caller must have set it.
    if (indexMapPosition == 0) {
        if (fseeko(logFile_, 0, SEEK_END) != 0)
            return Fail(kOpenFailed);
        currentIndexMap_ = ftello(logFile_);
        if (currentIndexMap_ < 0 || !WriteIndexMap(logFile_))
            return Fail("Failed to write a new index map into the log.", true);
    } else {
        currentIndexMap_ = indexMapPosition;
    }
    frameFile_.Attach(logFile_);
    SetIndexSlots(currentIndexMap_);
    return true;
}

bool LogFileContainer::CloseLogFile() {
    if (!logFile_)
        return true;
    bool ok = frameFile_.Detach();
    // The stream is closed even when the detach failed; either failure makes the result false.
    ok = std::fclose(logFile_) == 0 && ok;
    logFile_ = nullptr;
    readOnly_ = false;
    // The hub must drop its pointers to the closed stream and to the frame file; only the record
    // lock stays with it.
    hub_.SetLog(nullptr, nullptr, recordLock_);
    return ok;
}

// ------------------------------------------------------ container operations

bool LogFileContainer::WriteLogHeader(FILE* f, bool frameStored) {
    if (!f)
        return false;
    uint8_t header[kLogHeaderSize];
    // The magic is the only place where the header tells the storage kind; ReadLogHeader gets
    // frameStored_ back from it. The major version follows at byte 4 and the minor at byte 8.
    std::memcpy(header, frameStored ? kFrameLogMagic : kRecordLogMagic, 4);
    StoreLe32(header + 4, static_cast<uint32_t>(kLogMajorVersion));
    StoreLe32(header + 8, static_cast<uint32_t>(kLogMinorVersion));
    return WriteBytes(f, header, sizeof header);
}

bool LogFileContainer::ReadLogHeader(FILE* f, int loggingMode) {
    if (loggingMode != 0 && loggingMode != kReplayLoggingMode) {
        // A bare target database file: no header follows the block.
        version_ = LogVersion{kLogMajorVersion, kLogMinorVersion};
        SetLogFormatVersion(version_.majorVersion, version_.minorVersion);
        return true;
    }
    if (!f)
        return Fail("No log file to read the header from.");
    LogFileHeader header;
    const LogHeaderStatus status = ReadLogFileHeader(f, header);
    // A headerless log stores records; replay keeps the format found here.
    frameStored_ = header.frameStored;
    if (status == LogHeaderStatus::CutShort) {
        version_ = kHeaderlessLogVersion;
        return Fail("The log header is cut short: the file ends inside its version.");
    }
    version_ = header.version;
    SetLogFormatVersion(version_.majorVersion, version_.minorVersion);
    if (status == LogHeaderStatus::Unpositioned)
        return Fail("The log cannot be positioned after its database block.");
    return true;
}

bool LogFileContainer::WriteExtensionTable(FILE* f) {
    if (!f)
        return false;
    uint8_t head[8];
    std::memcpy(head, kExtensionTableTag, 4);
    // The count has to match the number of WriteExtensionEntry calls below, since readers rely on
    // it to find the end of the table.
    StoreLe32(head + 4, kWrittenExtensionCount);
    return WriteBytes(f, head, sizeof head) && WriteExtensionEntry(f, kExtensionFilterSettings) &&
           WriteExtensionEntry(f, kExtensionCodecCopy);
}

bool LogFileContainer::WriteExtensionEntry(FILE* f, uint32_t type) {
    // The length is unknown until the body is written, so a zero holds its place.
    if (!f || !WriteLe32(f, type) || !WriteLe32(f, 0))
        return false;
    const int64_t body = ftello(f);
    if (body < 0)
        return false;
    bool ok = true;
    if (type == kExtensionFilterSettings) {
        // Kept so that RewriteFilterSettings can later overwrite the body where it lies.
        filterSettingsBody_ = body;
        ok = engine_.WriteFilterSettings(f);
    } else if (type == kExtensionCodecCopy) {
        ok = WriteCodecCopy(f);
    }
    const int64_t end = ftello(f);
    // The length field has 32 bits, so a longer body is refused. A failed ftello gives -1, which
    // is below body and ends here too.
    if (!ok || end < body || end - body > static_cast<int64_t>(UINT32_MAX))
        return false;
    // A body from 1000 to 1300 puts 300 into the field at 996; the position then returns to 1300
    // for the next entry.
    return fseeko(f, body - 4, SEEK_SET) == 0 && WriteLe32(f, static_cast<uint32_t>(end - body)) &&
           fseeko(f, end, SEEK_SET) == 0;
}

bool LogFileContainer::WriteCodecCopy(FILE* f) {
    if (!f)
        return false;
    // Without a copy to carry the entry is still written, with length 0, so the table's count
    // stays right.
    if (!host.saveCodecCopy || host.codecCopyPath.empty())
        return true;
    FILE* in = std::fopen(host.codecCopyPath.c_str(), "rb");
    if (!in)
        return true; // no working copy to carry: the body stays empty
    std::vector<uint8_t> block(kCodecCopyBlockSize);
    bool ok = true;
    for (;;) {
        const size_t n = std::fread(block.data(), 1, block.size(), in);
        if (n > 0 && !WriteBytes(f, block.data(), n)) {
            ok = false;
            break;
        }
        if (n < block.size())
            break;
    }
    std::fclose(in);
    return ok;
}

bool LogFileContainer::ReadExtensionTable(FILE* f) {
    if (!f)
        return Fail("No log file to read the extension table from.");
    uint32_t count = 0;
    LogExtensionEntry entry;
    // The walk checks each entry and gives its body to ReadExtensionBody; count and entry come
    // back so that ExtensionFailure can put numbers into its text.
    const LogExtensionStatus status = ReadLogExtensionTable(
        f, FileSizeOf(f), [this](FILE* in, const LogExtensionEntry& e) { return ReadExtensionBody(in, e); },
        &count, &entry);
    return ExtensionFailure(status, entry, count);
}

bool LogFileContainer::ReadExtensionEntry(FILE* f) {
    LogExtensionEntry entry;
    const LogExtensionStatus status = ReadLogExtensionEntry(
        f, FileSizeOf(f), [this](FILE* in, const LogExtensionEntry& e) { return ReadExtensionBody(in, e); },
        entry);
    return ExtensionFailure(status, entry, 0);
}

bool LogFileContainer::ExtensionFailure(LogExtensionStatus status, const LogExtensionEntry& entry,
                                        uint32_t count) {
    switch (status) {
    case LogExtensionStatus::Read:
    // A log without an extension table is valid, so an absent table counts as success.
    case LogExtensionStatus::Absent:
        return true;
    case LogExtensionStatus::Unpositioned:
        return Fail("The log cannot be positioned after its header.");
    case LogExtensionStatus::CountCutShort:
        return Fail("The extension table of the log is cut short: the file ends inside its count.");
    case LogExtensionStatus::TooManyEntries:
        return Fail(Format("The extension table of the log counts %lld entries, more than the file holds.",
                           count, 0));
    case LogExtensionStatus::EntryCutShort:
        return Fail("The extension table of the log is cut short: the file ends inside an entry.");
    case LogExtensionStatus::EntryPastEnd:
        return Fail(
            Format("Extension entry of type %lld of the log runs past the end of the file (%lld bytes).",
                   entry.type, entry.length));
    case LogExtensionStatus::EntryRefused:
        return false; // the body's reader named the fault
    case LogExtensionStatus::EntryUnpositioned:
        break;
    }
    return Fail("The log cannot be positioned after an extension entry.");
}

bool LogFileContainer::ReadExtensionBody(FILE* f, const LogExtensionEntry& entry) {
    if (entry.type == kExtensionFilterSettings) {
        // The body is read into a copy of the filter model, which replaces
        // the engine's only when the body reads cleanly: damaged saved
        // settings leave the database's own in force.
        std::vector<uint8_t> bytes(entry.length);
        if (entry.length && std::fread(bytes.data(), 1, entry.length, f) != entry.length)
            return Fail("The filter settings of the log cannot be read.");
        // The copy starts from the engine's current filter set, so the saved settings are laid
        // over what the database brought.
        TraceFilterSet parsed = engine_.filterSet;
        ByteReader in(bytes);
        ReadFilterSetParts(in, parsed);
        if (in.Ok())
            engine_.filterSet = std::move(parsed);
    } else if (entry.type == kExtensionCodecCopy) {
        // Only the place of the length field is kept; ReadCodecCopy fetches the bytes when they
        // are asked for.
        codecCopyLengthField_ = entry.body - 4;
    }
    // Entries of other types are passed over, and settings that do not parse are no error either.
    // Only a body that cannot be read in full refuses the log.
    return true;
}

bool LogFileContainer::WriteIndexMap(FILE* f) {
    if (!f)
        return false;
    // The 32 bytes are enough for four 8-byte slots; a version with 4-byte slots writes fewer.
    // Zeros in the three index slots are what ReadIndexMap reports as Unsaved.
    const uint8_t zeros[4 * 8] = {};
    const size_t size = static_cast<size_t>(IndexMapSize(version_));
    if (!WriteBytes(f, zeros, size))
        return false;
    // The place right behind the newest empty map is where an info block will go.
    infoPosition_ = ftello(f);
    return std::fflush(f) == 0 && infoPosition_ >= 0;
}

void LogFileContainer::SetIndexSlots(int64_t mapPosition) {
    hub_.SetLog(logFile_, &frameFile_, recordLock_);
    hub_.SetIndexMap(mapPosition);
}

IndexMapState LogFileContainer::ReadIndexMap(FILE* f) {
    const int64_t position = f ? ftello(f) : -1;
    if (position < 0)
        return IndexMapState::Short;
    // Once the chain has been read, this stays at the last map reached.
    currentIndexMap_ = position;
    int64_t slots[kIndexMapSlotCount];
    if (!ReadIndexMapSlots(f, version_, slots))
        return IndexMapState::Short;
    // The hub has to know the map before ReadSegmentSections asks it to load the indexes.
    SetIndexSlots(position);
    // The next-map slot takes no part in this test.
    if (slots[kL1IndexSlot] == 0 && slots[kSysIndexSlot] == 0 && slots[kPsIndexSlot] == 0)
        return IndexMapState::Unsaved;
    // ReadSavedSegments compares these with the segment's end, which is not known yet.
    for (int slot = kL1IndexSlot; slot <= kPsIndexSlot; ++slot)
        segmentSlots_[slot] = slots[slot];
    // A saved segment's index blocks lie behind its map and inside the file
    // (a zero slot is left to the store, which names it).
    const int outside = FindIndexSlotOutsideFile(slots, position, version_, FileSizeOf(f));
    if (outside >= 0) {
        Fail(Format("The index map at offset %lld of the log points outside the file (slot %lld).", position,
                    static_cast<long long>(outside)));
        return IndexMapState::Damaged;
    }
    return IndexMapState::Saved;
}

bool LogFileContainer::ReadNextIndexMap(FILE* f) {
    return ReadIndexMap(f) == IndexMapState::Saved;
}

bool LogFileContainer::WriteInfoBlock(const InfoBlockWriters& writers) {
    if (!logFile_ || readOnly_ || infoPosition_ < 0)
        return false;
    FILE* f = logFile_;
    const bool attached = frameFile_.IsAttached();
    // Records logged later go behind the trailer: the frame cache takes the
    // new end when it is attached again.
    if (attached && !frameFile_.Detach())
        return Fail("Failed to write the info block of the log.");
    const bool ok = WriteInfoBlockAt(f, infoPosition_, writers);
    // The data begins right behind the leading copy of the trailer, so with the block at 1000 it
    // is at 1016.
    if (ok)
        infoDataPosition_ = infoPosition_ + kInfoTrailerSize;
    // Attached again after a failure as well, so that records can go on being logged.
    if (attached)
        frameFile_.Attach(f);
    return ok ? true : Fail("Failed to write the info block of the log.");
}

bool LogFileContainer::WriteInfoBlockAt(FILE* f, int64_t position, const InfoBlockWriters& writers) {
    if (!f || position < 0)
        return false;
    // The same 16 bytes, tag and data offset, are written before the data and again at the end of
    // the file, so the block can be found from either side.
    const int64_t data = position + kInfoTrailerSize;
    uint8_t tail[kInfoTrailerSize];
    std::memcpy(tail, kInfoBlockTag, kInfoTagSize);
    StoreLe64(tail + kInfoTagSize, static_cast<uint64_t>(data));
    bool ok = fseeko(f, position, SEEK_SET) == 0 && WriteBytes(f, tail, sizeof tail);
    // Without a writer an empty comment list is written, so a list always stands at the data
    // offset.
    if (ok)
        ok = writers.comments ? writers.comments(f) : WriteCommentList(f, {});
    if (ok && writers.findResults)
        ok = writers.findResults(f);
    const int64_t after = ok ? ftello(f) : -1;
    const int64_t end = ok ? FileSizeOf(f) : -1;
    ok = ok && after >= 0 && end >= 0;
    // A shorter block than the last one: the trailer stays the last 16 bytes.
    if (ok && after + kInfoTrailerSize < end)
        ok = fseeko(f, end - kInfoTrailerSize, SEEK_SET) == 0;
    return ok && WriteBytes(f, tail, sizeof tail) && std::fflush(f) == 0;
}

bool LogFileContainer::FindInfoBlock(FILE* f, int64_t* dataPosition) {
    *dataPosition = -1;
    // A known end is preferred; -1 means unknown, and the file is asked.
    const int64_t end = fileEnd_ >= 0 ? fileEnd_ : FileSizeOf(f);
    if (!f || infoPosition_ < 0 || end < 0 || end - infoPosition_ < kInfoTrailerSize)
        return false;
    char tag[kInfoTagSize];
    int64_t tagAt = infoPosition_;
    // The place behind the last map is tried first, then the last 16 bytes of the file, which
    // still find the block when infoPosition_ does not point at it.
    if (!ReadBytesAt(f, tagAt, tag, sizeof tag) || std::memcmp(tag, kInfoBlockTag, kInfoTagSize) != 0) {
        tagAt = end - kInfoTrailerSize;
        if (!ReadBytesAt(f, tagAt, tag, sizeof tag) || std::memcmp(tag, kInfoBlockTag, kInfoTagSize) != 0)
            return false;
    }
    int64_t data;
    // The stream stands right behind the tag that matched. Logs from version 4.0 on hold the
    // offset in 8 bytes, earlier ones in 4.
    if (!ReadPosition(f, version_.IsAtLeast(4, 0) ? 8 : 4, &data))
        return false;
    // The comment list's count must lie inside the file.
    if (data < 0 || data > end - 4) {
        // A wrong offset costs the comments, not the log: it is recorded as a warning and the
        // caller goes on without the block.
        warnings_.push_back(
            Format("The info block of the log points outside the file (offset %lld).", data, 0));
        return false;
    }
    *dataPosition = data;
    infoDataPosition_ = data;
    return true;
}

bool LogFileContainer::CheckMinimumVersion(int loggingMode) {
    if (loggingMode == 0)
        return true;
    const EnumContent* e = engine_.primaryDb.FindEnum(kMinVersionEnum);
    std::string name;
    // The required version is the name of the enum's entry for value 0, such as "v2_5_0". A
    // database without it accepts every program version.
    if (!e || !e->GetName(0, name))
        return true;
    int required[3], own[3];
    ParseVersion(name, 'v', '_', required);
    ParseVersion(host.programVersion, 0, '.', own);
    // The first part that differs decides. Against a required 2.5.0, 3.0.0 passes on its first
    // number and 2.4.9 fails on its second; equal versions pass.
    for (int i = 0; i < 3; ++i) {
        if (own[i] > required[i])
            return true;
        if (own[i] < required[i])
            return Fail(FormatInts(kProgramTooOldFormat, required[0], required[1], required[2]), true);
    }
    return true;
}

bool LogFileContainer::IsLogVersionKnown() const {
    return IsReadableLogVersion(version_);
}

bool LogFileContainer::LogHasTimeInfo() const {
    return version_.IsAtLeast(kTimeInfoLogVersion.majorVersion, kTimeInfoLogVersion.minorVersion);
}

bool LogFileContainer::LogHasInfoBlock() const {
    return version_.IsAtLeast(kInfoBlockLogVersion.majorVersion, kInfoBlockLogVersion.minorVersion);
}

// ------------------------------------------------------------------ segments

bool LogFileContainer::WriteZeros(FILE* f, int words) {
    // Room for two words, the most that the sections below ask for.
    const uint8_t zeros[8] = {};
    return fseeko(f, 0, SEEK_END) == 0 && WriteBytes(f, zeros, static_cast<size_t>(words) * 4);
}

bool LogFileContainer::PatchNextMapSlot(int64_t nextMap) {
    const int width = SlotWidth();
    // A 4-byte slot can name offsets up to 2147483647; past that the segment cannot be linked, and
    // saving fails instead of storing a cut-off position.
    if (width == 4 && nextMap > INT32_MAX)
        return false;
    uint8_t bytes[8];
    // The low bytes come first, so the first four alone are the right value for a 4-byte slot.
    StoreLe64(bytes, static_cast<uint64_t>(nextMap));
    // The slot keeps the log's own width: an 8-byte value in a 4-byte slot
    // would overwrite what follows the map.
    return fseeko(logFile_, IndexMapSlotPosition(currentIndexMap_, kNextIndexMapSlot, version_), SEEK_SET) ==
               0 &&
           WriteBytes(logFile_, bytes, static_cast<size_t>(width)) &&
           fseeko(logFile_, nextMap, SEEK_SET) == 0;
}

// Appends the sections in the order in which ReadSegmentSections takes them; the two must change
// together. The next-map slot is filled in last, when the end of the segment is known. The frame
// file stays detached on return, so BeginNextSegment has to follow before records are stored
// again.
bool LogFileContainer::SaveSegmentSections(const SegmentSectionWriters& writers, int settingsLoggingMode,
                                           uint8_t mode) {
    if (!logFile_ || readOnly_)
        return Fail("No log file open for writing.");
    FILE* f = logFile_;
    // The records went through the frame cache; the sections go with stdio.
    if (!frameFile_.Detach())
        return Fail(kSaveIndexesFailed, true);
    if (!(writers.indexBlocks ? writers.indexBlocks(f) : hub_.SaveIndexes(f)))
        return Fail(kSaveIndexesFailed, true);
    if (frameStored_ && (fseeko(f, 0, SEEK_END) != 0 || !hub_.SaveLocalTimeMap(f)))
        return Fail(kSaveLocalTimeFailed, true);
    // The condition comes from the target database, not from the log, so the reader must have
    // loaded the same capabilities to expect this section.
    if (TargetCapability::Global().IsSupported(TargetCapability::kPsNoFn) && !hub_.GetL1DB().SaveTimeMaps(f))
        return Fail(kSaveTimeMapsFailed, true);
    // Each section is present even when there is nothing to save: with mode 0 or without a writer
    // its zero words stand in, so that a reader finds the next section in its place.
    auto section = [&](const std::function<bool(FILE*)>& writer, int emptyWords) {
        if (fseeko(f, 0, SEEK_END) != 0)
            return false;
        return settingsLoggingMode != 0 && writer ? writer(f) : WriteZeros(f, emptyWords);
    };
    if (!section(writers.psModuleTable, 1))
        return Fail(kSavePsModulesFailed, true);
    if (!section(writers.recordIndexTable, 1))
        return Fail(kSaveFrameInfoFailed, true);
    if (!section(writers.mscViewIndex, 2))
        return Fail(kSaveMscInfoFailed, true);
    if (fseeko(f, 0, SEEK_END) != 0 || !WriteBytes(f, &mode, 1))
        return Fail(kSaveModeFailed, true);
    // The next map begins right behind the mode byte.
    const int64_t next = ftello(f);
    if (next < 0 || !PatchNextMapSlot(next) || std::fflush(f) != 0)
        return Fail("Failed to write the next index map position of the log.", true);
    fileEnd_ = next;
    return true;
}

bool LogFileContainer::BeginNextSegment() {
    if (!logFile_ || readOnly_)
        return Fail("No log file open for writing.");
    frameFile_.Detach();
    if (fseeko(logFile_, 0, SEEK_END) != 0)
        return Fail("Failed to write a new index map into the log.");
    currentIndexMap_ = ftello(logFile_);
    // The map lands where SaveSegmentSections pointed the previous one, provided nothing was
    // appended in between.
    if (currentIndexMap_ < 0 || !WriteIndexMap(logFile_))
        return Fail("Failed to write a new index map into the log.");
    frameFile_.Attach(logFile_);
    SetIndexSlots(currentIndexMap_);
    return true;
}

bool LogFileContainer::RewriteFilterSettings() {
    // Zero means that no filter settings entry was written by this object, as after opening an
    // existing log; there is nothing to rewrite and that is no failure.
    if (filterSettingsBody_ == 0)
        return true;
    if (!logFile_ || readOnly_)
        return false;
    // The body is overwritten in place and the position put back afterwards. The entry's length is
    // not patched, so the new settings must fit the length already recorded.
    const int64_t here = ftello(logFile_);
    return here >= 0 && fseeko(logFile_, filterSettingsBody_, SEEK_SET) == 0 &&
           engine_.WriteFilterSettings(logFile_) && fseeko(logFile_, here, SEEK_SET) == 0;
}

bool LogFileContainer::ReadSegmentSections(FILE* f, const SegmentSectionReaders& readers, uint8_t* mode) {
    if (mode)
        *mode = 0;
    // Damaged index blocks are reported by an exception, whose text is put before the general one;
    // the later sections report by their result.
    try {
        if (!hub_.LoadIndexes(f))
            return Fail(kReadIndexesFailed, true);
    } catch (const CorruptedLogException& e) {
        return Fail(std::string(e.what()) + "\n" + kReadIndexesFailed, true);
    }
    const int64_t size = FileSizeOf(f);
    if (frameStored_ && !hub_.LoadLocalTimeMap(f))
        return Fail(kReadLocalTimeFailed, true);
    if (TargetCapability::Global().IsSupported(TargetCapability::kPsNoFn) && !hub_.GetL1DB().LoadTimeMaps(f))
        return Fail(kReadTimeMapsFailed, true);
    // A section nobody wants is skipped, not left unread, because the next one is found only by
    // the stream's position.
    if (!(readers.psModuleTable ? readers.psModuleTable(f) : SkipPsModuleTableSection(f, size)))
        return Fail(kReadPsModulesFailed, true);
    if (!(readers.recordIndexTable ? readers.recordIndexTable(f) : SkipRecordIndexTableSection(f, size)))
        return Fail(kReadFrameInfoFailed, true);
    if (!(readers.mscViewIndex ? readers.mscViewIndex(f) : SkipMscViewIndexSection(f, size)))
        return Fail(kReadMscInfoFailed, true);
    uint8_t byte;
    if (std::fread(&byte, 1, 1, f) != 1)
        return Fail(kReadModeFailed, true);
    if (mode)
        *mode = byte;
    return true;
}

bool LogFileContainer::ReadSavedSegments(FILE* f, const SegmentSectionReaders& readers, uint8_t* lastMode) {
    if (lastMode)
        *lastMode = 0;
    if (!f || fseeko(f, currentIndexMap_, SEEK_SET) != 0)
        return Fail(kReadIndexesFailed, true);
    IndexMapState state = ReadIndexMap(f);
    if (state == IndexMapState::Short)
        return Fail(std::string("The log ends inside its first index map.\n") + kReadIndexesFailed, true);
    bool first = true;
    // An unsaved map ends the chain normally, except when it is the first: that one still goes
    // into the body, so a log without any saved segment is reported and does not open as empty.
    while (state != IndexMapState::Unsaved || first) {
        if (state == IndexMapState::Damaged || state == IndexMapState::Short) {
            if (state == IndexMapState::Damaged)
                return Fail(lastError_ + "\n" + kReadIndexesFailed, true);
            break; // a cut-off map ends the chain
        }
        const int64_t mapPosition = currentIndexMap_;
        // An unsaved first segment ends in the stores' "Corrupted LMG" text.
        uint8_t mode = 0;
        if (!ReadSegmentSections(f, readers, &mode))
            return false;
        if (lastMode)
            *lastMode = mode;
        // lastMode receives the byte as it was stored; the host hears only of modes within the
        // logging range.
        if (mode >= kFirstLoggingMode && mode <= kLastLoggingMode && host.segmentMode)
            host.segmentMode(mode);
        // The next map follows the mode byte; every block of this segment
        // lies before it (so no block is ever taken twice).
        const int64_t next = ftello(f);
        if (state == IndexMapState::Saved) {
            for (int slot = kL1IndexSlot; slot <= kPsIndexSlot; ++slot) {
                // With the mode byte ending at 5000, a slot of 5200 lies inside the file, and so
                // passes ReadIndexMap, but belongs to no part of this segment.
                if (segmentSlots_[slot] >= next)
                    return Fail(
                        Format("The index blocks of the segment at offset %lld lie outside the segment.",
                               mapPosition, 0) +
                            "\n" + kReadIndexesFailed,
                        true);
            }
        }
        first = false;
        // The next map is read where the stream stands; the next-map slot is not followed.
        state = ReadIndexMap(f);
    }
    // After an unsaved map the stream is right behind it, where an info block would begin.
    infoPosition_ = ftello(f);
    return true;
}

// ------------------------------------------------------------------ opening

bool LogFileContainer::OpenExistingLog(const std::string& path, const SegmentSectionReaders& readers,
                                       std::vector<LogCommentEntry>* comments, uint8_t* lastMode) {
    CloseLogFile();
    lastError_.clear();
    warnings_.clear();
    // -1 stands for unknown, so nothing of a log opened before can steer the search for the info
    // block.
    databaseEnd_ = fileEnd_ = infoPosition_ = -1;
    infoDataPosition_ = -1;
    filterSettingsBody_ = codecCopyLengthField_ = 0;
    FILE* in = std::fopen(path.c_str(), "rb");
    if (!in)
        return Fail(kOpenDatabaseFailed, true);
    // Closes the reading stream on every return below; logFile_ is a second, separate stream on
    // the same path.
    struct Closer {
        FILE* f;
        ~Closer() { std::fclose(f); }
    } closer{in};
    std::string why;
    if (!ReadDatabaseBlock(in, engine_, &why))
        return Fail(std::string(kReadDatabaseFailed) + "\n" + why, true);
    // Must come before the segments are read, since the presence of their time maps depends on it.
    TargetCapability::Global().ReadFromDatabase(engine_.primaryDb);
    databaseEnd_ = ftello(in);
    frameStored_ = false;
    if (!ReadLogHeader(in, 0))
        return Fail(lastError_, true);
    // Checked before the extension table, because the layout behind the header of an unknown
    // version cannot be relied on.
    if (!IsLogVersionKnown())
        return Fail(FormatInts(kVersionTooNewFormat, kLogMajorVersion, kLogMinorVersion), true);
    if (!ReadExtensionTable(in))
        return Fail(lastError_, true);
    firstIndexMap_ = currentIndexMap_ = ftello(in);
    // The position is never 0 here, as the database block lies before it, so OpenSavedLogFile
    // takes over the existing map and appends none.
    if (firstIndexMap_ < 0 || !OpenLogFile(0, path, firstIndexMap_))
        return Fail("Failed to open input file or open temp file.", true);
    PublishFormat();
    if (!ReadSavedSegments(in, readers, lastMode))
        return false;
    fileEnd_ = FileSizeOf(in);
    int64_t data;
    // FindInfoBlock runs even when no comments are wanted, so infoDataPosition_ is set and its
    // warning is recorded either way.
    if (LogHasInfoBlock() && FindInfoBlock(in, &data) && comments) {
        std::vector<LogCommentEntry> entries;
        const bool ok = fseeko(in, data, SEEK_SET) == 0 && ReadCommentList(in, version_, fileEnd_, entries);
        // Damage in the list does not stop the opening; the entries read up to it are still handed
        // over.
        if (!ok)
            warnings_.push_back(
                "The comment list of the log is damaged; the comments before the damage are kept.");
        for (LogCommentEntry& e : entries) {
            // Entries of a kind outside the known range are dropped without a warning.
            if (e.kind >= 0 && e.kind <= kLastCommentKind)
                comments->push_back(std::move(e));
        }
    }
    return true;
}

bool LogFileContainer::ReadCodecCopy(std::vector<uint8_t>& bytes) {
    bytes.clear();
    if (!logFile_ || codecCopyLengthField_ <= 0)
        return false;
    uint32_t length;
    const int64_t size = FileSizeOf(logFile_);
    // The length is compared with the bytes left behind its own 4-byte field before memory is
    // taken for it. The position of logFile_ is moved and not put back.
    if (fseeko(logFile_, codecCopyLengthField_, SEEK_SET) != 0 || !ReadLe32(logFile_, &length) ||
        static_cast<int64_t>(length) > size - codecCopyLengthField_ - 4)
        return false;
    bytes.resize(length);
    // An entry with an empty body succeeds with no bytes, which differs from false for a log
    // without the entry.
    return length == 0 || std::fread(bytes.data(), 1, length, logFile_) == length;
}
