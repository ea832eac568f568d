/*
 * Builds the trailer in memory section by section and writes it at the end of a dump in one go,
 * then finds it again from the file's last bytes. Append notes the dump's old length, which
 * becomes both the stored table position and the length to return to if writing fails. Read tries
 * the older form first, then the current one, and follows the stored position back to the
 * sections. Of the sections, only the information texts are restored, into both stores; the other
 * kinds are stepped over. The read helpers share the file's position, so each call goes on where
 * the last one stopped.
 */
#include "DumpTrailer.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "ByteStream.h"
#include "DecodedRecords.h"
#include "LoggingDB.h"
#include "LumbrixTran.h"
#include "RecordIndexFormat.h"
#include "StdioFile.h"

namespace {

using FilePtr = StdioFile;

bool ReadExact(FILE* f, void* out, size_t n) {
    return std::fread(out, 1, n, f) == n;
}

// On success the file stands just behind the tag, and callers read the next field from there
// without a seek. On failure the position is unspecified, which does no harm to a further ReadTag
// because the seek is absolute.
bool ReadTag(FILE* f, int64_t position, const char* tag) {
    char bytes[4];
    // The sign test comes first because callers pass differences and converted positions.
    if (position < 0 || fseeko(f, position, SEEK_SET) != 0 || !ReadExact(f, bytes, 4))
        return false;
    return std::memcmp(bytes, tag, 4) == 0;
}

int64_t Position(FILE* f) {
    return static_cast<int64_t>(ftello(f));
}

} // namespace

DumpTrailer::DumpTrailer(LumbrixTran& engine, LoggingDB& hub) : engine_(engine), hub_(hub) {}

void DumpTrailer::Show(const std::string& text) {
    if (showMessage)
        showMessage(text);
}

// ---------------------------------------------------------------------------
// Writing

void DumpTrailer::WriteCodecLibrary(ByteWriter& out) {
    if (codecCopyPath.empty())
        return;
    FilePtr library(std::fopen(codecCopyPath.c_str(), "rb"));
    if (!library)
        return;
    std::vector<uint8_t> block(kCodecCopyBlockSize);
    // A block that comes back short ends the copy, at the end of the file or on a read error. A
    // library of exactly two blocks needs a third read, which gets 0 bytes and adds nothing.
    for (;;) {
        const size_t got = std::fread(block.data(), 1, block.size(), library.get());
        out.Bytes(block.data(), got);
        if (got < block.size())
            break;
    }
}

void DumpTrailer::WriteInfoTextList(ByteWriter& out) {
    InfoTextDB& store = hub_.GetSecondInfoDB();
    const int64_t count = store.GetCount();
    const size_t countField = out.Size();
    // Holds the place of the count; the final value is patched in below. With 5 records of which
    // one cannot be fetched, 5 is written here and 4 replaces it.
    out.U32(static_cast<uint32_t>(count));
    uint32_t written = 0;
    InfoText record;
    for (int64_t i = 0; i < count; ++i) {
        if (!store.GetRecord(i, record))
            continue;
        out.U64(static_cast<uint64_t>(record.time));
        out.U32(static_cast<uint32_t>(record.text.size()));
        out.Bytes(record.text);
        ++written;
    }
    // The count names the records that follow, so that a reader never takes
    // the next section's bytes for a record.
    out.PatchU32(countField, written);
}

void DumpTrailer::WriteSection(ByteWriter& out, uint32_t kind) {
    out.U32(kind);
    // The field is remembered as an offset, since the buffer may move while the body grows. The
    // length leaves out kind and length themselves: a body of 20 bytes gives 20, although the
    // section takes 28.
    const size_t lengthField = out.Size();
    out.U32(0);
    const size_t bodyStart = out.Size();
    switch (kind) {
    case kDumpDatabaseBlock:
        // Without a database the body stays empty.
        if (!engine_.WriteDatabaseBlock(out))
            out.Buffer().resize(bodyStart);
        break;
    case kDumpCodecLibrary:
        WriteCodecLibrary(out);
        break;
    case kDumpInfoTexts:
        WriteInfoTextList(out);
        break;
    // An unknown kind still gives a well-formed section with length 0.
    default:
        break;
    }
    out.PatchU32(lengthField, static_cast<uint32_t>(out.Size() - bodyStart));
}

bool DumpTrailer::Append(const std::string& dumpPath) {
    // This mode opens an existing file for update without emptying it and does not create a
    // missing one.
    FilePtr file(std::fopen(dumpPath.c_str(), "r+b"));
    if (!file)
        return false;
    // Must come before any other operation on the stream, or the buffering mode may not change.
    std::setvbuf(file.get(), nullptr, _IONBF, 0);
    if (fseeko(file.get(), 0, SEEK_END) != 0)
        return false;
    // With a dump of 1000 bytes and three sections without content, the table starts at 1000 and
    // takes 8 + 8 + 8 + 12 = 36 bytes (the text list still has its count). The version part starts
    // at 1036 and the file ends at 1052.
    const int64_t start = Position(file.get());
    if (start < 0)
        return false;
    std::vector<uint8_t> bytes;
    bytes.reserve(256);
    ByteWriter out(&bytes);
    out.Bytes(kExtensionTableTag, 4);
    out.U32(kDumpSectionCount);
    WriteSection(out, kDumpDatabaseBlock);
    WriteSection(out, kDumpCodecLibrary);
    WriteSection(out, kDumpInfoTexts);
    out.Bytes(kDumpVersionTag, 4);
    out.U32(kDumpTrailerVersion);
    out.U64(static_cast<uint64_t>(start));
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
    if (written && std::fflush(file.get()) == 0)
        return true;
    // A trailer cut short would make the dump's end unreadable: the file
    // gets its old length back (unbuffered, so nothing is written after).
    const int truncated = ftruncate(fileno(file.get()), static_cast<off_t>(start));
    (void)truncated;
    return false;
}

// ---------------------------------------------------------------------------
// Reading

bool DumpTrailer::ReadInfoTextList(FILE* f, int64_t fileEnd, int64_t* restored) {
    if (restored)
        *restored = 0;
    uint32_t count = 0;
    if (!ReadLe32(f, &count))
        return false;
    // Restored texts go into both stores, while writing takes them from the second one alone.
    InfoTextDB& first = hub_.GetInfoDB();
    InfoTextDB& second = hub_.GetSecondInfoDB();
    FileTime lastTime = 0;
    int64_t added = 0;
    bool whole = true;
    for (uint32_t i = 0; i < count; ++i) {
        uint64_t time = 0;
        uint32_t length = 0;
        if (!ReadLe64(f, &time) || !ReadLe32(f, &length)) {
            whole = false;
            break;
        }
        // Taking the position off the end avoids an overflow that adding the length could cause.
        // If the record's header already ran past fileEnd the difference is negative, so even a
        // length of 0 is refused.
        const int64_t here = Position(f);
        if (here < 0 || static_cast<int64_t>(length) > fileEnd - here) {
            whole = false;
            break;
        }
        InfoText record;
        record.time = static_cast<FileTime>(time);
        // Memory is bounded by the limit, not by the length in the file. A text of 1500 bytes
        // keeps 1023 and the seek below passes the other 477, so the next record is read from its
        // true start.
        const size_t kept = std::min<size_t>(length, kMaxRestoredInfoText);
        record.text.resize(kept);
        if (kept && !ReadExact(f, record.text.data(), kept)) {
            whole = false;
            break;
        }
        if (kept < length && fseeko(f, static_cast<off_t>(length - kept), SEEK_CUR) != 0) {
            whole = false;
            break;
        }
        lastTime = record.time;
        // The copy for the first store has to come before the move, which may leave the record
        // without its text.
        first.Add(record);
        second.Add(std::move(record));
        ++added;
    }
    // The note follows even when the list broke off, provided at least one text was added. It
    // carries the time of the last restored text.
    if (added > 0) {
        InfoText note;
        note.time = lastTime;
        note.text = kRestoredTextsNote;
        first.Add(note);
        second.Add(std::move(note));
    }
    if (restored)
        *restored = added;
    return whole;
}

bool DumpTrailer::ReadSection(FILE* f, int64_t fileEnd) {
    // The shared extension-entry walk checks the body against fileEnd (a
    // length past it, however large, is refused) and steps past the body.
    LogExtensionEntry entry;
    // Kinds other than the texts are accepted without looking at their bodies, so an unknown kind
    // does not make the trailer damaged.
    return ReadLogExtensionEntry(
               f, fileEnd,
               [this](FILE* in, const LogExtensionEntry& e) {
                   // The list may not run past its section.
                   return e.type != kDumpInfoTexts ||
                          ReadInfoTextList(in, e.body + static_cast<int64_t>(e.length));
               },
               entry) == LogExtensionStatus::Read;
}

DumpTrailerStatus DumpTrailer::Read(const std::string& dumpPath) {
    FilePtr file(std::fopen(dumpPath.c_str(), "rb"));
    if (!file)
        return DumpTrailerStatus::kNoFile;
    FILE* f = file.get();
    if (fseeko(f, 0, SEEK_END) != 0)
        return DumpTrailerStatus::kNone;
    // A failed position gives -1, which is below both trailer sizes and so ends as kNone.
    const int64_t fileEnd = Position(f);

    // The older form: "BASC" and the position of an information-text list.
    if (fileEnd >= kOldDumpTrailerSize && ReadTag(f, fileEnd - kOldDumpTrailerSize, kOldDumpTrailerTag)) {
        uint64_t listPosition = 0;
        // The list must end before the 12-byte tail. In a file of 500 bytes the tag is at 488, so
        // no record may reach past 488.
        const int64_t listEnd = fileEnd - kOldDumpTrailerSize;
        // The unsigned comparison also refuses huge positions that would turn negative once
        // converted for the seek.
        if (!ReadLe64(f, &listPosition) || listPosition > static_cast<uint64_t>(listEnd) ||
            fseeko(f, static_cast<off_t>(listPosition), SEEK_SET) != 0)
            return DumpTrailerStatus::kDamaged;
        return ReadInfoTextList(f, listEnd) ? DumpTrailerStatus::kRestored : DumpTrailerStatus::kDamaged;
    }

    if (fileEnd < kDumpVersionTrailerSize || !ReadTag(f, fileEnd - kDumpVersionTrailerSize, kDumpVersionTag))
        return DumpTrailerStatus::kNone;
    uint32_t version = 0;
    if (!ReadLe32(f, &version))
        return DumpTrailerStatus::kNone;
    // The version is judged before the start position is read, so a newer trailer is reported
    // without interpreting its sections.
    if (version >= 2) {
        Show(kDumpVersionTooNew);
        return DumpTrailerStatus::kTooNew;
    }
    uint64_t start = 0;
    const int64_t sectionsEnd = fileEnd - kDumpVersionTrailerSize;
    if (!ReadLe64(f, &start) || start > static_cast<uint64_t>(sectionsEnd) ||
        !ReadTag(f, static_cast<int64_t>(start), kExtensionTableTag))
        return DumpTrailerStatus::kDamaged;
    uint32_t count = 0;
    if (!ReadLe32(f, &count))
        return DumpTrailerStatus::kDamaged;
    // Every section takes at least 8 bytes, so a count the file cannot hold
    // ends at the first section that does not fit.
    for (uint32_t i = 0; i < count; ++i)
        if (!ReadSection(f, sectionsEnd))
            return DumpTrailerStatus::kDamaged;
    return DumpTrailerStatus::kRestored;
}
