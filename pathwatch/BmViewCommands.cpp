#include "BmViewCommands.h"

#include <cstdio>

#include "BmRowText.h"

int BmGotoBound(int module, int rows, int logRecords) {
    return module == BMViewMap::kAllRecords ? rows : logRecords;
}

bool BmGotoCheck(int value, int bound, std::string& message) {
    if (value >= 0 && value < bound)
        return true;
    char text[96];
    std::snprintf(text, sizeof text, "Error: The index is between 0 ~ %d.", bound - 1);
    message = text;
    return false;
}

bool BmSaveRowsToText(const BM_DLL_Shared_Data_T& shared, int module, const std::vector<int64_t>& positions,
                      const std::string& path, std::string& message) {
    if (positions.empty()) {
        message = kBmNoSelectionText;
        return false;
    }
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) {
        message = kBmCannotCreateText;
        return false;
    }
    BmRecord record(shared);
    bool ok = true;
    for (int64_t p : positions) {
        if (p < 0 || p > INT32_MAX)
            continue;
        const int index = shared.m_ViewMap.GetOrder(module, static_cast<int>(p));
        if (index < 0 || !record.Fetch(index))
            continue;
        const std::string line = BmExportLine(index, record.Get());
        ok = ok && std::fwrite(line.data(), 1, line.size(), f) == line.size();
    }
    ok = std::fclose(f) == 0 && ok;
    if (!ok)
        message = kBmCannotCreateText;
    return ok;
}

std::vector<int64_t> BmAllPositions(int rows) {
    std::vector<int64_t> out;
    out.reserve(static_cast<size_t>(rows > 0 ? rows : 0));
    for (int p = 0; p < rows; ++p)
        out.push_back(p);
    return out;
}
