#pragma once
// The timeline's filter files: "RAZEFilter", a 32-bit version (1) and four
// sections - tasks and interrupts, functions, extra information, labels -
// each an int32 count and {id, shown, colour} int32 records written from the
// last entry of the list to the first (little-endian, no padding). Entries
// are matched by id on import, so a list in another order takes the right
// states; entries the file does not mention keep theirs.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct McuFilterRecord {
    int32_t id = 0;
    int32_t shown = 0;
    int32_t colour = 0;
    bool operator==(const McuFilterRecord&) const = default;
};

// The four lists in dialog order, each in list order.
using McuFilterLists = std::array<std::vector<McuFilterRecord>, 4>;

inline constexpr char kMcuFilterMagic[] = "RAZEFilter";
inline constexpr int32_t kMcuFilterVersion = 1;

// The bytes of a filter file for the lists.
std::string McuFilterFileBytes(const McuFilterLists& lists);
// Writes the file under a temporary name and renames it over path, so a
// failed export leaves an older file as it was; false with the system error.
bool McuWriteFilterFile(const std::string& path, const McuFilterLists& lists, int& errorCode);

enum class McuFilterReadStatus {
    Ok,            // every section read (or the file ended inside one)
    CannotOpen,    // "Can't open file."
    NotAFilter,    // "Incorrect RAZE filter file."
    NewerVersion,  // "Please use the latest Lumbrix to import this file."
};

// What an import found: per section the records by id (a later record with
// the same id replaces an earlier one); sections the file does not reach are
// empty.
struct McuFilterImport {
    McuFilterReadStatus status = McuFilterReadStatus::Ok;
    std::array<std::map<int32_t, McuFilterRecord>, 4> sections;
    int sectionsRead = 0;
};

// A count is trusted only as far as the bytes left hold records: the import
// ends at the end of the file with the records read so far; a negative count
// makes the file not a filter file (the sections before it still count).
McuFilterImport McuReadFilterBytes(const std::string& bytes);
McuFilterImport McuReadFilterFile(const std::string& path);

// Sets shown and colour of every entry whose id the section holds.
void McuApplyFilterSection(std::vector<McuFilterRecord>& entries, const std::map<int32_t, McuFilterRecord>& section);

// The message of a status ("" for Ok).
const char* McuFilterReadMessage(McuFilterReadStatus status);
