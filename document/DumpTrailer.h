#pragma once
// The trailer the document appends to a raw dump file when the connection
// that wrote it ends, and reads back when a dump file is opened. It carries
// the target's database block, the message codec library copy and the notes
// of the second information store. Little-endian:
//
//   "EXTS", section count (4; 3 written)
//   sections: kind (4), body length (4), body
//     kind 0  the engine's database block ("LUMD" record)
//     kind 1  the codec library copy (empty without one)
//     kind 2  information texts: count (4), count x {FILETIME (8),
//             text length (4, no terminating zero), text}
//   "DMPV", version (4; 1), position of "EXTS" (8)   -- the last 16 bytes
//
// The section table has the layout of the log file's extension table
// (kExtensionTableTag, read with ReadLogExtensionEntry) and the codec library
// is copied in blocks of kCodecCopyBlockSize, as in a log.
//
// An older form ends in "BASC" and the 8-byte position of an information-text
// list (12 bytes); it is read, never written.
//
// The dump is outside data: every count, length and position is checked
// against the file before use, a damaged trailer ends the reading (the texts
// read so far stay) and nothing is ever written while reading.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "LogFileFormat.h"

class ByteWriter;
class LoggingDB;
class LumbrixTran;

inline constexpr char kDumpVersionTag[] = "DMPV";
inline constexpr char kOldDumpTrailerTag[] = "BASC";
inline constexpr uint32_t kDumpTrailerVersion = 1;
inline constexpr uint32_t kDumpSectionCount = 3;
inline constexpr int kDumpVersionTrailerSize = 16;
inline constexpr int kOldDumpTrailerSize = 12;
// Longest restored text; the rest of a longer one is stepped over.
inline constexpr size_t kMaxRestoredInfoText = 1023;

enum DumpSectionKind : uint32_t {
    kDumpDatabaseBlock = 0,
    kDumpCodecLibrary = 1,
    kDumpInfoTexts = 2,
};

inline constexpr char kDumpVersionTooNew[] =
    "The version of dmp file is newer than Lumbrix.\nPlease use the latest version of Lumbrix.";
inline constexpr char kRestoredTextsNote[] =
    "[LumInfo] === Note that the previous messages are not ordered by local time! ===";

enum class DumpTrailerStatus {
    kNoFile,   // the file cannot be opened
    kNone,     // no trailer: nothing restored, no message
    kTooNew,   // a trailer version this program does not know (message shown)
    kRestored, // the trailer was read
    kDamaged,  // the trailer ends early or points outside the file (texts read so far kept)
};

class DumpTrailer {
public:
    // engine: its database block goes into section 0; hub: its second
    // information store into section 2, and restored texts into both.
    DumpTrailer(LumbrixTran& engine, LoggingDB& hub);

    // The working copy of the message codec library (empty: none).
    std::string codecCopyPath;
    // The message box (may be empty).
    std::function<void(const std::string&)> showMessage;

    // Appends the trailer at the end of the dump. False when the file cannot
    // be opened for update or the write fails.
    bool Append(const std::string& dumpPath);
    // Reads the trailer of a dump and restores its information texts.
    DumpTrailerStatus Read(const std::string& dumpPath);

    // The chunks, appended to out: a section (kind, patched length, body),
    // the codec library copy and the information-text list.
    void WriteSection(ByteWriter& out, uint32_t kind);
    void WriteCodecLibrary(ByteWriter& out);
    void WriteInfoTextList(ByteWriter& out);
    // The chunks read at f's position; fileEnd bounds every read. False when
    // the chunk does not fit before fileEnd or a read comes up short.
    bool ReadSection(FILE* f, int64_t fileEnd);
    // restored receives the number of texts added (the note not counted).
    bool ReadInfoTextList(FILE* f, int64_t fileEnd, int64_t* restored = nullptr);

private:
    void Show(const std::string& text);

    LumbrixTran& engine_;
    LoggingDB& hub_;
};
