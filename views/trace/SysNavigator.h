#pragma once
// Navigation of a system trace view over the rows of its list: the row of a
// record and of a local time (binary searches that step past unreadable
// records), the rows the sync token items select, the token of a row, and
// find next without a message pump (FindNextRow) for the callers that search
// a view from a script.
//
// Runs on the user-interface thread.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "Time.h"
#include "TraceSyncToken.h"
#include "TraceViewTypes.h"

class TraceRecordSource;

// What the searches read of a system trace record.
struct SysRecordTimes {
    FileTime localTime = 0;
    uint32_t time = 0; // target time
};

// The rows of one system trace view.
class SysRowAccess {
public:
    virtual ~SysRowAccess() = default;
    virtual int64_t RowCount() const = 0;
    virtual int64_t RowToRecord(int64_t row) const = 0;
    // False when the record cannot be read.
    virtual bool ReadTimes(int64_t record, SysRecordTimes& out) = 0;
};

class SysNavigator {
public:
    explicit SysNavigator(SysRowAccess& rows) : rows_(rows) {}

    // The row showing record; -1 when the list does not show it.
    int64_t RowOfRecord(int64_t record);
    // The row of a local time (unsigned compare); with time (not -1) a row
    // of the same local time whose target time equals it is preferred. -1
    // when the search ends outside the list.
    int64_t RowOfTime(FileTime localTime, int64_t time);
    // Item 3, else item 5 (with item 6 or -1); -1 when nothing moves.
    int64_t RowOfToken(const TraceSyncToken& token);
    // Item 3 the record, item 5 its local time, item 6 its target time with
    // withTime; nothing when the record cannot be read.
    std::optional<TraceSyncToken> TokenOfRow(int64_t row, bool withTime);

private:
    // The shared binary search over [low, high] with the key of a row's
    // record (false: unreadable, the probe steps down).
    int64_t Search(int64_t low, int64_t high, uint64_t wanted,
                   const std::function<bool(int64_t row, uint64_t& key)>& keyOf);

    SysRowAccess& rows_;
};

// Find next of the system trace view without a message pump: from start
// (a row; -1 from the top) in the criteria's direction, wrapping with the
// question when prompt is set (ask answers it; no prompt: a wrap ends the
// search). The row found, or -1: not found, No answered, or a criterion
// that does not parse ("Syntax error." shown when prompt is set).
int64_t SysFindNextRow(TraceRecordSource& source, int32_t key, const FindCriteria& criteria, int64_t start,
                       bool prompt, const std::function<bool(const std::string& question)>& ask,
                       const std::function<void(const std::string& text)>& show);
