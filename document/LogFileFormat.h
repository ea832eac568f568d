#pragma once
// Byte layout of the log file container (.lmg), little-endian throughout:
//
//   database block      offset 0 (LogDatabaseBlock.h)
//   header (12)         magic "LUML" (stored records) or "LDXP" (stored
//                       frames), major version (4), minor version (4);
//                       absent in logs of versions 1.1 and 3.2
//   extension table     "EXTS", count (4), count x {type (4), body length (4),
//                       body}; type 0 filter settings, 1 codec library copy;
//                       absent in older logs
//   segment 1 .. n      index map (4 slots of 8 bytes; 4 bytes before 4.0):
//                       L1, SYS and PS index block positions, next index map;
//                       the records; at a save the saved sections:
//                         index blocks and information records
//                         local-time map (frame-stored logs only)
//                         L1 time maps (targets without PS frame numbers)
//                         PS module table, or a 4-byte 0
//                         record-index table ("info of Frame"), or a 4-byte 0
//                         MSC view index ("info of Msc view"), or two 4-byte 0s
//                         logging mode (1 byte)
//                       and the position after the mode byte in slot 3
//   info block          at the info position (right after the last index
//                       map): "LUMGINFO", data position (8; 4 before 4.0),
//                       comment list, find results ("FdRt", optional)
//   trailer (16)        "LUMGINFO" and the data position again, the last 16
//                       bytes of the file
//
// Record index blocks, information records and the local-time map are laid
// out in decoding/RecordIndexFormat.h.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "LogFormatVersion.h"
#include "Time.h"

inline constexpr char kRecordLogMagic[] = "LUML";
inline constexpr char kFrameLogMagic[] = "LDXP";
inline constexpr char kExtensionTableTag[] = "EXTS";
inline constexpr char kInfoBlockTag[] = "LUMGINFO";

inline constexpr int32_t kLogMajorVersion = 4;
inline constexpr int32_t kLogMinorVersion = 0;
inline constexpr int kLogHeaderSize = 12;
inline constexpr int kInfoTagSize = 8;
inline constexpr int kInfoTrailerSize = 16;

enum LogExtensionType : uint32_t {
    kExtensionFilterSettings = 0,
    kExtensionCodecCopy = 1,
};
inline constexpr uint32_t kWrittenExtensionCount = 2;
inline constexpr size_t kCodecCopyBlockSize = 10240;

// The logging modes a segment's mode byte may carry; others are ignored.
inline constexpr int kFirstLoggingMode = 1;
inline constexpr int kLastLoggingMode = 7;
// The logging mode of replay, which keeps the replayed log's storage format.
inline constexpr int kReplayLoggingMode = 6;

// Versions that mark what a log holds.
inline constexpr LogVersion kHeaderlessLogVersion{1, 1};
inline constexpr LogVersion kHeaderless32LogVersion{3, 2};
inline constexpr LogVersion kTimeInfoLogVersion{3, 3};
inline constexpr LogVersion kInfoBlockLogVersion{3, 4};
inline constexpr LogVersion kCommentTime64LogVersion{3, 5};

// True for a log version this system reads: up to the one it writes.
constexpr bool IsReadableLogVersion(LogVersion v) {
    return !v.IsAtLeast(kLogMajorVersion, kLogMinorVersion + 1);
}

// ------------------------------------------------------------ the header
// What a log's header says. Logs without one (1.1 and 3.2) store records.
struct LogFileHeader {
    LogVersion version = kHeaderlessLogVersion;
    bool frameStored = false; // "LDXP"
    bool present = false;     // a magic was found
};

enum class LogHeaderStatus {
    Read,         // a header: f is after it
    Headerless,   // no magic: f is back where it was
    CutShort,     // a magic, but the file ends inside the version
    Unpositioned, // f's position cannot be had or restored
};

// Reads the header at f's position, right after the database block. A log
// without a magic is 1.1, or 3.2 when the database block read last has
// version 3.2 (header.version until a version is read). Reads nothing else
// and publishes nothing; header keeps what was found when the status is a
// failure.
LogHeaderStatus ReadLogFileHeader(FILE* f, LogFileHeader& header);

// ---------------------------------------------------- the extension table
struct LogExtensionEntry {
    uint32_t type = 0;
    uint32_t length = 0; // of the body
    int64_t body = -1;   // file position of the body; its length field is the 4 bytes before
};

enum class LogExtensionStatus {
    Read,              // the table (or entry) was read; f is after it
    Absent,            // no "EXTS" tag (older logs): f is back where it was
    Unpositioned,      // f cannot be put back after looking for the tag
    CountCutShort,     // the file ends inside the entry count
    TooManyEntries,    // the count is more than the rest of the file holds
    EntryCutShort,     // the file ends inside an entry's type or length
    EntryPastEnd,      // an entry's body runs past the end of the file
    EntryRefused,      // the entry handler answered false
    EntryUnpositioned, // f cannot be moved past an entry's body
};

// Called with f at an entry's body, which lies inside the file; it may read
// the body (the walk moves past it afterwards). False stops the walk. An
// empty handler steps over every body.
using LogExtensionHandler = std::function<bool(FILE*, const LogExtensionEntry&)>;

// One entry at f's position: type, length, the body checked against fileEnd
// and handed to the handler, and f moved past it. entry receives the head.
LogExtensionStatus ReadLogExtensionEntry(FILE* f, int64_t fileEnd, const LogExtensionHandler& handler,
                                         LogExtensionEntry& entry);
// The table at f's position, when there is one: tag, count (checked against
// the 8-byte heads the rest of the file could hold) and every entry. count
// receives the count read, last the entry read last (the failed one).
LogExtensionStatus ReadLogExtensionTable(FILE* f, int64_t fileEnd, const LogExtensionHandler& handler,
                                         uint32_t* count = nullptr, LogExtensionEntry* last = nullptr);

// ------------------------------------------------------------ index maps
// The four positions of the index map at f's position (L1, SYS and PS index
// blocks, next map), each in the width of that log version. False when the
// file ends inside the map.
bool ReadIndexMapSlots(FILE* f, LogVersion version, int64_t slots[4]);
// The first of the three index block slots of a saved map (at mapPosition)
// that points before the map's end or past the file's end; -1 when all lie
// behind the map and inside the file. A zero slot is not judged here.
int FindIndexSlotOutsideFile(const int64_t slots[4], int64_t mapPosition, LogVersion version,
                             int64_t fileSize);

// One entry of the comment list of the info block: kind, time (8 bytes from
// 3.5; 4-byte seconds since 1970 before), record index, the comment text and
// a second text (each a 32-bit length and bytes, no terminating zero).
struct LogCommentEntry {
    int32_t kind = 0;
    FileTime time = 0;
    int32_t recordIndex = 0;
    std::string text;
    std::string text2;
    bool operator==(const LogCommentEntry&) const = default;
};
// Kinds the comment store keeps; readers drop the others.
inline constexpr int32_t kLastCommentKind = 3;

// Writes the comment list (count, entries) in the current layout at f's
// position. False when a write comes up short.
bool WriteCommentList(FILE* f, const std::vector<LogCommentEntry>& entries);
// Reads a comment list of a log of that version at f's position; every entry
// is returned, whatever its kind. False (entries read so far kept) when the
// list runs past fileEnd or a read comes up short.
bool ReadCommentList(FILE* f, LogVersion version, int64_t fileEnd, std::vector<LogCommentEntry>& entries);

// Readers that step over a saved section whose owner is not at hand, checking
// every count against the bytes before fileEnd. False when the section is
// cut short or its counts cannot be right.
//   PS module table: count, count x {key, n, n x 4 bytes}
bool SkipPsModuleTableSection(FILE* f, int64_t fileEnd);
//   record-index table: N, N x 8 bytes
bool SkipRecordIndexTableSection(FILE* f, int64_t fileEnd);
//   MSC view index: R, R x 4 bytes, M, M x 4 bytes
bool SkipMscViewIndexSection(FILE* f, int64_t fileEnd);
