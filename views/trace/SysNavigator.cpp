/*
 * Turns records, local times and sync tokens into rows of one list, and a row back into a token.
 * RowOfToken picks the item to follow and calls RowOfRecord or RowOfTime; both run Search, which
 * needs keys that ascend with the row. SysFindNextRow works apart from the class, walking the rows
 * of a record source one by one and wrapping at the end.
 */
#include "SysNavigator.h"

#include <algorithm>

#include "CommonHelpers.h"
#include "FindNextSearch.h"
#include "TraceListCore.h"
#include "TraceRecordSource.h"

// Gives the row with the wanted key, else the last row below it. With keys 10, 20, 30, wanted 25
// ends at row 1; wanted 5 drives high to -1 and gives row 0. An empty range returns low, so
// callers must check the result against the row count.
int64_t SysNavigator::Search(int64_t low, int64_t high, uint64_t wanted,
                             const std::function<bool(int64_t, uint64_t&)>& keyOf) {
    while (low <= high) {
        const int64_t probe = low + (high - low) / 2;
        // An unreadable row: the nearest readable one below stands for it.
        int64_t mid = probe;
        uint64_t key = 0;
        while (!keyOf(mid, key)) {
            // Nothing readable from the probe down to row 0 ends the search.
            if (mid == 0)
                return -1;
            --mid;
        }
        if (key == wanted)
            return mid;
        if (wanted < key)
            high = mid - 1;
        else
            low = probe + 1; // the unreadable rows up to the probe hold nothing
    }
    return high >= 0 ? high : low;
}

int64_t SysNavigator::RowOfRecord(int64_t record) {
    const int64_t total = rows_.RowCount();
    const int64_t row = Search(0, total - 1, static_cast<uint64_t>(record), [&](int64_t r, uint64_t& key) {
        const int64_t at = rows_.RowToRecord(r);
        SysRecordTimes times;
        if (at < 0 || !rows_.ReadTimes(at, times))
            return false;
        key = static_cast<uint64_t>(at);
        return true;
    });
    // Search may settle on a neighbour, so the row counts only if it shows this very record.
    if (row < 0 || row >= total || rows_.RowToRecord(row) != record)
        return -1;
    return row;
}

int64_t SysNavigator::RowOfTime(FileTime localTime, int64_t time) {
    const int64_t total = rows_.RowCount();
    auto timesOf = [&](int64_t r, SysRecordTimes& times) {
        const int64_t at = rows_.RowToRecord(r);
        return at >= 0 && rows_.ReadTimes(at, times);
    };
    int64_t row = Search(0, total - 1, localTime, [&](int64_t r, uint64_t& key) {
        SysRecordTimes times;
        if (!timesOf(r, times))
            return false;
        key = times.localTime;
        return true;
    });
    if (row < 0 || row >= total)
        return -1;
    SysRecordTimes found;
    // Without a target time, or when the row found cannot be read, the local time alone decides.
    if (time < 0 || !timesOf(row, found) || found.time == static_cast<uint32_t>(time))
        return row;
    // Among the records of the same local time, the one of that target time.
    const uint32_t wanted = static_cast<uint32_t>(time);
    // Takes target times to ascend within one local time. If the row found has 50 and 47 is
    // wanted, the walk goes up the list until it meets 47 or another local time.
    const int64_t step = wanted < found.time ? -1 : 1;
    for (int64_t r = row + step; r >= 0 && r < total; r += step) {
        SysRecordTimes t;
        // An unreadable row does not end the run of equal local times.
        if (!timesOf(r, t))
            continue;
        if (t.localTime != found.localTime)
            break;
        if (t.time == wanted)
            return r;
    }
    return row;
}

// A record item decides alone: if the list does not show that record the answer is -1, with no
// second try by local time.
int64_t SysNavigator::RowOfToken(const TraceSyncToken& token) {
    if (token.Has(TraceSyncToken::kSysRecord))
        return RowOfRecord(static_cast<uint32_t>(token.Value(TraceSyncToken::kSysRecord)));
    if (token.Has(TraceSyncToken::kLocalTime)) {
        // Going through uint32_t keeps a real target time from looking like the -1 for "none":
        // 0xFFFFFFFF becomes 4294967295.
        const int64_t time =
            token.Has(TraceSyncToken::kTargetTime)
                ? static_cast<int64_t>(static_cast<uint32_t>(token.Value(TraceSyncToken::kTargetTime)))
                : -1;
        return RowOfTime(token.Value(TraceSyncToken::kLocalTime), time);
    }
    return -1;
}

std::optional<TraceSyncToken> SysNavigator::TokenOfRow(int64_t row, bool withTime) {
    if (row < 0 || row >= rows_.RowCount())
        return std::nullopt;
    const int64_t record = rows_.RowToRecord(row);
    SysRecordTimes times;
    if (record < 0 || !rows_.ReadTimes(record, times))
        return std::nullopt;
    TraceSyncToken token;
    token.Insert(TraceSyncToken::kSysRecord, static_cast<uint32_t>(record));
    token.Insert(TraceSyncToken::kLocalTime, times.localTime);
    if (withTime)
        token.Insert(TraceSyncToken::kTargetTime, times.time);
    return token;
}

int64_t SysFindNextRow(TraceRecordSource& source, int32_t key, const FindCriteria& criteria, int64_t start,
                       bool prompt, const std::function<bool(const std::string&)>& ask,
                       const std::function<void(const std::string&)>& show) {
    const int64_t total = source.RowCount(key);
    if (total <= 0)
        return -1;
    // 0: no match, 1: match, -1: the search ends.
    auto examine = [&](int64_t row) {
        // A row without a record ends the whole search, just as a syntax error does.
        const int64_t record = source.RowToRecord(key, row);
        if (record < 0)
            return -1;
        switch (MatchRecord(source, record, criteria)) {
        case FindMatch::Yes:
            return 1;
        case FindMatch::SyntaxError:
            if (prompt && show)
                show(TraceListCore::kSyntaxErrorText);
            return -1;
        case FindMatch::No:
            break;
        }
        return 0;
    };
    if (start < 0 || start >= total) {
        // Nothing selected: every row once from the top (bottom going up).
        for (int64_t i = 0; i < total; ++i) {
            const int64_t row = criteria.down ? i : total - 1 - i;
            const int answer = examine(row);
            if (answer != 0)
                return answer > 0 ? row : -1;
        }
        return -1;
    }
    // CycleIndex works on int, so the last row index is capped to that range.
    const int maximum = static_cast<int>(std::min<int64_t>(total - 1, 0x7FFFFFFF));
    int current = static_cast<int>(start);
    for (;;) {
        const int previous = current;
        CycleIndex(criteria.down, maximum, current);
        // A step down normally raises the index, so 9 to 0 in a list of ten is a wrap. Equality
        // covers a list of one row, where the step stays put.
        const bool wrapped = criteria.down ? current <= previous : current >= previous;
        if (wrapped) {
            if (!prompt)
                return -1;
            const std::string question =
                criteria.down ? FindNextSearch::kWrapDownQuestion : FindNextSearch::kWrapUpQuestion;
            // A missing ask callback counts as the answer No.
            if (!ask || !ask(question))
                return -1;
        }
        // A full circle ends here, after the question, and the start row itself is not examined.
        if (current == start)
            return -1;
        const int answer = examine(current);
        if (answer != 0)
            return answer > 0 ? current : -1;
    }
}
