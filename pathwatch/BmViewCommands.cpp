/*
 * Checks Go To input and writes list rows to a text file. Both save commands reject an empty
 * request first, then hand BmWriteRowsToText a visitor that feeds it positions one at a time. Each
 * position is mapped to a record index through the view map, fetched into one reused record and
 * written as an export line.
 */
#include "BmViewCommands.h"

#include <cstdio>

#include "BmRowText.h"

int BmGotoBound(int module, int rows, int logRecords) {
    return module == BMViewMap::kAllRecords ? rows : logRecords;
}

bool BmGotoCheck(int value, int bound, std::string& message) {
    // The bound itself is refused: with 10 records, 9 passes and 10 gives the message "0 ~ 9".
    if (value >= 0 && value < bound)
        return true;
    char text[96];
    std::snprintf(text, sizeof text, "Error: The index is between 0 ~ %d.", bound - 1);
    message = text;
    return false;
}

namespace {
// Writes the lines of the positions each visits (each(write) calls write(p)
// per position, in order) to path.
template <class EachPosition>
bool BmWriteRowsToText(const BM_DLL_Shared_Data_T& shared, int module, const std::string& path,
                       std::string& message, EachPosition&& each) {
    // Opening with "w" empties an existing file at once, which is why the callers test for an
    // empty selection before coming here.
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) {
        message = kBmCannotCreateText;
        return false;
    }
    BmRecord record(shared);
    bool ok = true;
    each([&](int64_t p) {
        // Checked before the cast, since the view map takes an int and a larger position would
        // turn into a different row.
        if (p < 0 || p > INT32_MAX)
            return;
        const int index = shared.m_ViewMap.GetOrder(module, static_cast<int>(p));
        if (index < 0 || !record.Fetch(index))
            return;
        const std::string line = BmExportLine(index, record.Get());
        // After one failed write nothing more is written, though the remaining positions are still
        // visited.
        ok = ok && std::fwrite(line.data(), 1, line.size(), f) == line.size();
    });
    // fclose stands first so that the file is closed even after a failed write. It also flushes
    // buffered data, so a full disk may show up only here.
    ok = std::fclose(f) == 0 && ok;
    if (!ok)
        message = kBmCannotCreateText;
    return ok;
}
} // namespace

bool BmSaveRowsToText(const BM_DLL_Shared_Data_T& shared, int module, const std::vector<int64_t>& positions,
                      const std::string& path, std::string& message) {
    if (positions.empty()) {
        message = kBmNoSelectionText;
        return false;
    }
    return BmWriteRowsToText(shared, module, path, message, [&](const auto& write) {
        for (int64_t p : positions)
            write(p);
    });
}

bool BmSaveAllRowsToText(const BM_DLL_Shared_Data_T& shared, int module, int64_t rows, const std::string& path,
                         std::string& message) {
    if (rows <= 0) {
        message = kBmNoSelectionText;
        return false;
    }
    return BmWriteRowsToText(shared, module, path, message, [&](const auto& write) {
        for (int64_t p = 0; p < rows; ++p)
            write(p);
    });
}
