#include "TraceRecordSource.h"

#include <algorithm>

FindMatch MatchRecord(TraceRecordSource& source, int64_t record, const FindCriteria& criteria) {
    try {
        if (criteria.mode == FindMode::Filter && criteria.includeLost && source.IsLostRecordNote(record))
            return FindMatch::Yes;
        return source.Match(record, criteria);
    } catch (...) {
        // A record that cannot be read is passed over.
        return FindMatch::No;
    }
}

namespace {
char FoldAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
} // namespace

bool CellsContain(const std::vector<std::string>& cells, std::string_view text, bool caseSensitive,
                  uint64_t columns) {
    if (text.empty())
        return false;
    for (size_t i = 0; i < cells.size() && i < 64; ++i) {
        if (!((columns >> i) & 1) || cells[i].size() < text.size())
            continue;
        const std::string& cell = cells[i];
        const bool found =
            caseSensitive
                ? cell.find(text) != std::string::npos
                : std::search(cell.begin(), cell.end(), text.begin(), text.end(),
                              [](char a, char b) { return FoldAscii(a) == FoldAscii(b); }) != cell.end();
        if (found)
            return true;
    }
    return false;
}
