/*
 * Reads the parts of a log container that surround its records, writes the comment list and steps
 * over saved sections. The readers start wherever f stands, so a caller works through the file in
 * layout order and passes on the version found in the header, which sets the width of index map
 * slots and comment times. Text lengths, body lengths and entry counts are held against the bytes
 * before fileEnd before memory is sized or the stream moved by them. ReadLogFileHeader also
 * depends on the versions of the database block read last.
 */
#include "LogFileFormat.h"

#include <cstring>

#include "DatabaseStream.h"
#include "DecodedRecords.h"
#include "RecordIndexFormat.h"

namespace {

bool WriteText(FILE* f, const std::string& text) {
    return WriteLe32(f, static_cast<uint32_t>(text.size())) &&
           (text.empty() || std::fwrite(text.data(), 1, text.size(), f) == text.size());
}

// A text of n bytes at f's position, n checked against the bytes left.
bool ReadText(FILE* f, int64_t fileEnd, std::string& text) {
    uint32_t n;
    if (!ReadLe32(f, &n))
        return false;
    const int64_t here = ftello(f);
    // The test comes before resize, so a damaged length near 4 GB fails here instead of claiming
    // that much memory. With 10 bytes left, n = 10 passes and n = 11 fails.
    if (here < 0 || static_cast<int64_t>(n) > fileEnd - here)
        return false;
    text.resize(n);
    return n == 0 || std::fread(text.data(), 1, n, f) == n;
}

// Steps over count entries of entrySize bytes, when the file holds them.
bool SkipEntries(FILE* f, int64_t fileEnd, uint32_t count, int64_t entrySize) {
    const int64_t here = ftello(f);
    // The division gives the whole entries that fit: 20 bytes hold two entries of 8, so a count of
    // 3 is refused. Without the test a cut section would pass, because fseeko can move beyond the
    // end of a file without an error.
    if (here < 0 || static_cast<int64_t>(count) > (fileEnd - here) / entrySize)
        return false;
    return fseeko(f, here + static_cast<int64_t>(count) * entrySize, SEEK_SET) == 0;
}

} // namespace

LogHeaderStatus ReadLogFileHeader(FILE* f, LogFileHeader& header) {
    header = LogFileHeader{};
    const DatabaseBlockVersions block = CurrentDatabaseBlockVersions();
    // This provisional version is replaced only once both version words are read, so a CutShort
    // result still carries it.
    if (block.version == 3 && block.subVersion == 2)
        header.version = kHeaderless32LogVersion;
    const int64_t start = f ? ftello(f) : -1;
    if (start < 0)
        return LogHeaderStatus::Unpositioned;
    char magic[4];
    const bool read = std::fread(magic, 1, sizeof magic, f) == sizeof magic;
    header.present =
        read && (std::memcmp(magic, kRecordLogMagic, 4) == 0 || std::memcmp(magic, kFrameLogMagic, 4) == 0);
    // A file with fewer than four bytes left counts as headerless too, since the short read leaves
    // present false.
    if (!header.present) {
        // The extension table or the first index map follows the database
        // block directly.
        return fseeko(f, start, SEEK_SET) == 0 ? LogHeaderStatus::Headerless : LogHeaderStatus::Unpositioned;
    }
    header.frameStored = std::memcmp(magic, kFrameLogMagic, 4) == 0;
    uint32_t major, minor;
    if (!ReadLe32(f, &major) || !ReadLe32(f, &minor))
        return LogHeaderStatus::CutShort;
    header.version = LogVersion{static_cast<int32_t>(major), static_cast<int32_t>(minor)};
    return LogHeaderStatus::Read;
}

LogExtensionStatus ReadLogExtensionEntry(FILE* f, int64_t fileEnd, const LogExtensionHandler& handler,
                                         LogExtensionEntry& entry) {
    entry = LogExtensionEntry{};
    if (!f || !ReadLe32(f, &entry.type) || !ReadLe32(f, &entry.length))
        return LogExtensionStatus::EntryCutShort;
    entry.body = ftello(f);
    if (entry.body < 0 || fileEnd < 0 || static_cast<int64_t>(entry.length) > fileEnd - entry.body)
        return LogExtensionStatus::EntryPastEnd;
    if (handler && !handler(f, entry))
        return LogExtensionStatus::EntryRefused;
    // The target is reckoned from the body's start, not from where the handler stopped, so a
    // handler may read all, part or none of the body.
    if (fseeko(f, entry.body + entry.length, SEEK_SET) != 0)
        return LogExtensionStatus::EntryUnpositioned;
    return LogExtensionStatus::Read;
}

LogExtensionStatus ReadLogExtensionTable(FILE* f, int64_t fileEnd, const LogExtensionHandler& handler,
                                         uint32_t* count, LogExtensionEntry* last) {
    if (count)
        *count = 0;
    if (last)
        *last = LogExtensionEntry{};
    const int64_t start = f ? ftello(f) : -1;
    char tag[4];
    if (start < 0 || std::fread(tag, 1, sizeof tag, f) != sizeof tag ||
        std::memcmp(tag, kExtensionTableTag, 4) != 0) {
        // An older log without the table.
        if (start < 0 || fseeko(f, start, SEEK_SET) != 0)
            return LogExtensionStatus::Unpositioned;
        return LogExtensionStatus::Absent;
    }
    uint32_t n;
    if (!ReadLe32(f, &n))
        return LogExtensionStatus::CountCutShort;
    if (count)
        *count = n;
    // Every entry takes at least its 8-byte head.
    const int64_t here = ftello(f);
    // The count is handed out before this test, so a caller can report the refused number. The
    // bodies are not covered here; ReadLogExtensionEntry checks each one.
    if (fileEnd < 0 || here < 0 || static_cast<int64_t>(n) > (fileEnd - here) / 8)
        return LogExtensionStatus::TooManyEntries;
    LogExtensionEntry entry;
    for (uint32_t i = 0; i < n; ++i) {
        const LogExtensionStatus status = ReadLogExtensionEntry(f, fileEnd, handler, entry);
        // Copied before the status is looked at, so last also describes an entry that failed.
        if (last)
            *last = entry;
        if (status != LogExtensionStatus::Read)
            return status;
    }
    return LogExtensionStatus::Read;
}

bool ReadIndexMapSlots(FILE* f, LogVersion version, int64_t slots[4]) {
    const int width = IndexMapSlotWidth(version);
    for (int i = 0; i < kIndexMapSlotCount; ++i) {
        if (!ReadPosition(f, width, &slots[i]))
            return false;
    }
    return true;
}

int FindIndexSlotOutsideFile(const int64_t slots[4], int64_t mapPosition, LogVersion version,
                             int64_t fileSize) {
    const int64_t mapEnd = mapPosition + IndexMapSize(version);
    for (int slot = kL1IndexSlot; slot <= kPsIndexSlot; ++slot) {
        // A block can start at the map's end at the earliest. For a map ending at 132 in a file of
        // 500 bytes, 132 and 499 pass, while 131 and 500 are reported.
        if (slots[slot] != 0 && (slots[slot] < mapEnd || slots[slot] >= fileSize))
            return slot;
    }
    return -1;
}

bool WriteCommentList(FILE* f, const std::vector<LogCommentEntry>& entries) {
    if (!f || !WriteLe32(f, static_cast<uint32_t>(entries.size())))
        return false;
    for (const LogCommentEntry& e : entries) {
        if (!WriteLe32(f, static_cast<uint32_t>(e.kind)) || !WriteLe64(f, e.time) ||
            !WriteLe32(f, static_cast<uint32_t>(e.recordIndex)) || !WriteText(f, e.text) ||
            !WriteText(f, e.text2))
            return false;
    }
    return true;
}

bool ReadCommentList(FILE* f, LogVersion version, int64_t fileEnd, std::vector<LogCommentEntry>& entries) {
    uint32_t count;
    if (!f || !ReadLe32(f, &count))
        return false;
    const bool wideTime =
        version.IsAtLeast(kCommentTime64LogVersion.majorVersion, kCommentTime64LogVersion.minorVersion);
    // The smallest entry: kind, time, record index and two empty texts.
    const int64_t smallest = (wideTime ? 8 : 4) + 16;
    const int64_t here = ftello(f);
    // An entry takes at least 24 bytes with 8-byte times and 20 with 4-byte ones, so 60 bytes left
    // admit two or three entries. Longer texts are checked by ReadText as they come.
    if (here < 0 || static_cast<int64_t>(count) > (fileEnd - here) / smallest)
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        LogCommentEntry e;
        uint32_t kind, index;
        if (!ReadLe32(f, &kind))
            return false;
        if (wideTime) {
            uint64_t t;
            if (!ReadLe64(f, &t))
                return false;
            e.time = t;
        } else {
            uint32_t seconds;
            if (!ReadLe32(f, &seconds))
                return false;
            e.time = LegacyTimeToFileTime(seconds);
        }
        if (!ReadLe32(f, &index) || !ReadText(f, fileEnd, e.text) || !ReadText(f, fileEnd, e.text2))
            return false;
        e.kind = static_cast<int32_t>(kind);
        e.recordIndex = static_cast<int32_t>(index);
        entries.push_back(std::move(e));
    }
    return true;
}

bool SkipPsModuleTableSection(FILE* f, int64_t fileEnd) {
    uint32_t count;
    if (!f || !ReadLe32(f, &count))
        return false;
    // The count is judged as a signed number: 0 and values from 0x80000000 up mean an empty table,
    // and f stays right behind the count.
    if (static_cast<int32_t>(count) < 1)
        return true;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t key, n;
        // Each key has a list length of its own, so the table can only be crossed entry by entry.
        // A count too large for the file ends at the first head that cannot be read.
        if (!ReadLe32(f, &key) || !ReadLe32(f, &n) || !SkipEntries(f, fileEnd, n, 4))
            return false;
    }
    return true;
}

bool SkipRecordIndexTableSection(FILE* f, int64_t fileEnd) {
    uint32_t count;
    return f && ReadLe32(f, &count) && SkipEntries(f, fileEnd, count, 8);
}

bool SkipMscViewIndexSection(FILE* f, int64_t fileEnd) {
    uint32_t rows, modules;
    // The second count lies behind the row data and can be read only after the rows are stepped
    // over; the && chain keeps that order.
    return f && ReadLe32(f, &rows) && SkipEntries(f, fileEnd, rows, 4) && ReadLe32(f, &modules) &&
           SkipEntries(f, fileEnd, modules, 4);
}
