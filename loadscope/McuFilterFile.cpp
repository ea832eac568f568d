/*
 * Writes the four filter lists to a byte string and reads them back into maps by id, which are
 * then applied to existing entries. Building and parsing work on memory only; the two file
 * functions just wrap them. Reading stops quietly at a short end but refuses a wrong start, a
 * newer version or a negative count.
 */
#include "McuFilterFile.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <sstream>

#include "ByteStream.h"
#include "IniFile.h" // WriteFileAtomically

namespace {
// The array's closing zero isn't part of the file, so the magic is 10 bytes.
constexpr size_t kMcuFilterMagicSize = sizeof kMcuFilterMagic - 1;
constexpr size_t kMcuFilterRecordSize = 12;
} // namespace

// Four empty lists give 10 + 4 + 4 * 4 = 30 bytes, and each record adds 12.
std::string McuFilterFileBytes(const McuFilterLists& lists) {
    ByteWriter out;
    out.Bytes(kMcuFilterMagic, kMcuFilterMagicSize);
    out.I32(kMcuFilterVersion);
    for (const auto& list : lists) {
        out.I32(static_cast<int32_t>(list.size()));
        for (auto it = list.rbegin(); it != list.rend(); ++it) {
            out.I32(it->id);
            out.I32(it->shown);
            out.I32(it->colour);
        }
    }
    const std::vector<uint8_t>& bytes = out.Buffer();
    return std::string(bytes.begin(), bytes.end());
}

bool McuWriteFilterFile(const std::string& path, const McuFilterLists& lists, int& errorCode) {
    // Cleared first so that an older error isn't reported; a failure that sets no errno is
    // reported as EIO.
    errno = 0;
    if (WriteFileAtomically(path, McuFilterFileBytes(lists))) {
        errorCode = 0;
        return true;
    }
    errorCode = errno != 0 ? errno : EIO;
    return false;
}

McuFilterImport McuReadFilterBytes(const std::string& bytes) {
    McuFilterImport result;
    ByteReader in(bytes);
    const std::string_view magic = in.View(kMcuFilterMagicSize);
    if (in.Failed() || magic != std::string_view(kMcuFilterMagic, kMcuFilterMagicSize)) {
        result.status = McuFilterReadStatus::NotAFilter;
        return result;
    }
    const int32_t version = in.I32();
    if (in.Failed()) {
        result.status = McuFilterReadStatus::NotAFilter;
        return result;
    }
    // Only a higher number is refused; lower ones are read with the same layout.
    if (version > kMcuFilterVersion) {
        result.status = McuFilterReadStatus::NewerVersion;
        return result;
    }
    for (auto& section : result.sections) {
        const int32_t count = in.I32();
        if (in.Failed())
            break;
        // Must come before the cast to size_t, which would turn -1 into a huge count.
        if (count < 0) {
            result.status = McuFilterReadStatus::NotAFilter;
            return result;
        }
        // No more records than the bytes left hold.
        const size_t present = in.Remaining() / kMcuFilterRecordSize;
        // A count of 5 with 30 bytes left reads 2 records; the section still counts as read, and
        // the loop then stops so that the last 6 bytes aren't taken for the next count.
        const size_t n = std::min<size_t>(static_cast<size_t>(count), present);
        for (size_t i = 0; i < n; ++i) {
            McuFilterRecord record;
            record.id = in.I32();
            record.shown = in.I32();
            record.colour = in.I32();
            // As lists are written back to front, of two entries with one id the one nearer the
            // front is read last and wins.
            section[record.id] = record;
        }
        ++result.sectionsRead;
        if (n < static_cast<size_t>(count))
            break;
    }
    return result;
}

McuFilterImport McuReadFilterFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        McuFilterImport result;
        result.status = McuFilterReadStatus::CannotOpen;
        return result;
    }
    std::ostringstream bytes;
    // An empty file gives an empty string, which fails the magic check and ends as NotAFilter.
    bytes << file.rdbuf();
    return McuReadFilterBytes(bytes.str());
}

// Ids found only in the section are ignored, and an empty section changes nothing.
void McuApplyFilterSection(std::vector<McuFilterRecord>& entries, const std::map<int32_t, McuFilterRecord>& section) {
    for (McuFilterRecord& entry : entries) {
        const auto it = section.find(entry.id);
        if (it == section.end())
            continue;
        entry.shown = it->second.shown;
        entry.colour = it->second.colour;
    }
}

const char* McuFilterReadMessage(McuFilterReadStatus status) {
    switch (status) {
    case McuFilterReadStatus::Ok:
        return "";
    case McuFilterReadStatus::CannotOpen:
        return "Can't open file.";
    case McuFilterReadStatus::NotAFilter:
        return "Incorrect RAZE filter file.";
    case McuFilterReadStatus::NewerVersion:
        return "Please use the latest Lumbrix to import this file.";
    }
    return "";
}
