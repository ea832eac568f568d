/*
 * Matches records against a search, one by one or in runs, and looks for text in decoded cells.
 * Both run methods put each record through MatchRecord, so a record that throws counts as no match
 * and does not end the search, while a syntax error stops the run. CellsContain prepares one
 * CellTextSearch and puts it to the chosen cells.
 */
#include "TraceRecordSource.h"

#include <algorithm>

FindMatch MatchRecord(TraceRecordSource& source, int64_t record, const FindCriteria& criteria) {
    try {
        // A lost-record note matches before the criterion is looked at, even one that would not
        // parse.
        if (criteria.mode == FindMode::Filter && criteria.includeLost && source.IsLostRecordNote(record))
            return FindMatch::Yes;
        return source.Match(record, criteria);
    } catch (...) {
        // A record that cannot be read is passed over.
        return FindMatch::No;
    }
}

void TraceRecordSource::RowsToRecords(int32_t key, int64_t first, int64_t count, int step,
                                      std::vector<int64_t>& records) const {
    // A negative count gives an empty list. With first 10, count 3 and step -1 the rows read are
    // 10, 9 and 8.
    records.resize(static_cast<size_t>(std::max<int64_t>(count, 0)));
    for (size_t i = 0; i < records.size(); ++i)
        records[i] = RowToRecord(key, first + step * static_cast<int64_t>(i));
}

size_t TraceRecordSource::MatchRun(const int64_t* records, size_t count, const FindCriteria& criteria,
                                   FindMatch* answers) {
    for (size_t i = 0; i < count; ++i) {
        answers[i] = MatchRecord(*this, records[i], criteria);
        // The error counts as answered: at index 2 the result is 3, and later answers stay
        // unwritten.
        if (answers[i] == FindMatch::SyntaxError)
            return i + 1;
    }
    return count;
}

FindMatch TraceRecordSource::MatchFirst(const int64_t* records, size_t count, const FindCriteria& criteria,
                                        size_t& at) {
    for (at = 0; at < count; ++at) {
        const FindMatch match = MatchRecord(*this, records[at], criteria);
        if (match != FindMatch::No)
            return match;
    }
    return FindMatch::No;
}

namespace {
char FoldAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
} // namespace

CellTextSearch::CellTextSearch(std::string_view text, bool caseSensitive)
    : needle_(text), caseSensitive_(caseSensitive) {
    if (!caseSensitive_) {
        for (char& c : needle_)
            c = FoldAscii(c);
    }
}

bool CellTextSearch::In(std::string_view cell) const {
    const size_t m = needle_.size();
    // Also keeps the unsigned cell.size() - m below from wrapping round.
    if (m == 0 || cell.size() < m)
        return false;
    if (caseSensitive_)
        return cell.find(needle_) != std::string_view::npos;
    const char first = needle_[0];
    for (size_t i = 0, last = cell.size() - m; i <= last; ++i) {
        if (FoldAscii(cell[i]) != first)
            continue;
        size_t k = 1;
        while (k < m && FoldAscii(cell[i + k]) == needle_[k])
            ++k;
        if (k == m)
            return true;
    }
    return false;
}

bool CellsContain(const std::vector<std::string>& cells, std::string_view text, bool caseSensitive,
                  uint64_t columns) {
    if (text.empty())
        return false;
    const CellTextSearch search(text, caseSensitive);
    // The mask has 64 bits, and a shift by 64 or more is undefined, so later cells are not
    // searched.
    for (size_t i = 0; i < cells.size() && i < 64; ++i) {
        if (((columns >> i) & 1) && search.In(cells[i]))
            return true;
    }
    return false;
}
