#pragma once
// The record lists of the layer-2 coprocessor log without their windows:
// the raw text of a payload, the row cache of a list, the searches (find
// next a step at a time, find all over a worker thread) and the row a
// synchronisation lands on (by record number, by local time refined by the
// target time, by target time). Rows are reached through accessors, so the
// same code serves the file view (row n shows record n) and result views
// (row n shows the n-th record found).
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AThread.h"
#include "L2CoproLogReader.h"

// Every byte as two lower-case hexadecimal digits and a space, "- " after
// the 8th byte of a line, a line feed after the 16th; a last partial line
// has no line feed.
std::string L2CoproRawText(const uint8_t* bytes, size_t size);

// The record number a row shows; -1 when it shows none.
using L2CoproRowToRecord = std::function<int64_t(int64_t row)>;

// A search of the record list as the find dialog describes it.
struct L2CoproQuery {
    std::string text;
    bool rawData = false;
    bool caseSensitive = false;
    bool notExist = false;
    bool columns[L2CoproLogReader::kColumnCount] = {true, true, true, true};
};

enum class L2CoproMatch { No, Yes, SyntaxError };
// The record against the query: a raw-data pattern against its payload, or
// the text in the chosen columns.
L2CoproMatch MatchL2CoproRecord(const L2CoproLogReader& reader, const L2CoproQuery& query, int64_t record);

// ------------------------------------------------------------ the row cache

// The records of the rows a list shows: 2048 slots, filled by the list's
// cache hints; a hint that would leave fewer free slots out of 1000 than it
// names clears the cache first. A hint longer than the slots is cut to them
// (the rows past them are read when drawn).
class L2CoproRowCache {
public:
    static constexpr int kSlots = 2048;
    static constexpr int kHintRoom = 1000;

    L2CoproRowCache();
    void Clear();
    // Rows from..to (inclusive); rows that show no record are skipped, rows
    // whose record cannot be read are kept as empty records.
    void Hint(int64_t from, int64_t to, const L2CoproRowToRecord& rowToRecord, const L2CoproLogReader& reader);
    const L2CoproRecord* Find(int64_t row) const;
    int Used() const { return used_; }

private:
    std::map<int64_t, int> rows_;
    std::unique_ptr<L2CoproRecord[]> slots_;
    int used_ = 0;
};

// ------------------------------------------------------------ find next

// One find next over a list's rows, from the row after (or before) the
// start row, run in slices so the user interface can turn between them.
class L2CoproFindNext {
public:
    enum class State { Running, Found, NotFound, SyntaxError };
    struct Hooks {
        L2CoproRowToRecord rowToRecord;
        // Yes (true) continues from the other end; atEnd: the step down
        // wrapped from the last row, else the step up from row 0.
        std::function<bool(bool atEnd)> askWrap;
        std::function<L2CoproMatch(int64_t record)> match;
    };

    L2CoproFindNext(int64_t startRow, int64_t rowCount, bool down);
    // Runs up to steps rows; Running when it has not ended yet.
    State Run(int64_t steps, const Hooks& hooks);
    // Escape: the search ends without a row.
    void Stop();
    State Current() const { return state_; }
    // The row found (Found), else -1.
    int64_t Row() const { return state_ == State::Found ? row_ : -1; }

private:
    int64_t start_;
    int64_t row_;
    int64_t count_;
    bool down_;
    State state_ = State::Running;
};

// ------------------------------------------------------------ find all

// Walks rows 0..rowCount-1 while stop is clear and appends the records that
// match to found; true when a syntax error ended the walk.
bool L2CoproFindAllRows(const L2CoproLogReader& reader, const L2CoproQuery& query, int64_t rowCount,
                        const L2CoproRowToRecord& rowToRecord, const std::atomic<bool>& stop,
                        std::vector<uint32_t>& found);

// The worker thread of one find all. Owned by the frame that started it:
// Stop and Join (the destructor does both) come before the frame, its row
// list or the reader go. done runs on the worker when the walk ends.
class L2CoproFindAllWorker : public AThread {
public:
    struct Job {
        const L2CoproLogReader* reader = nullptr;
        L2CoproQuery query;
        int64_t rowCount = 0;
        // The rows the searched list shows: empty for the file view (row n
        // shows record n).
        std::vector<uint32_t> rows;
        bool fileView = true;
        std::function<void()> done;
    };

    // escape: the flag Escape sets in the window that started this find
    // all, cleared here (an Escape before does not end it); Stop ends the
    // walk whenever it comes.
    L2CoproFindAllWorker(Job job, std::atomic<bool>& escape);
    ~L2CoproFindAllWorker() override;

    void Stop() override { stop_.store(true); }
    int Run() override;

    // Read after done (the worker wrote them before).
    const std::vector<uint32_t>& Found() const { return found_; }
    bool SyntaxError() const { return syntaxError_; }

private:
    Job job_;
    std::atomic<bool>& escape_;
    std::atomic<bool> stop_{false};
    std::vector<uint32_t> found_;
    bool syntaxError_ = false;
};

// ------------------------------------------------------------ synchronisation

// Reads a row's time; false when the row's record cannot be read.
using L2CoproRowTime32 = std::function<bool(int64_t row, uint32_t& time)>;
using L2CoproRowTime64 = std::function<bool(int64_t row, uint64_t& time)>;

// The row showing the record, by binary search of the rows (a row showing no
// record moves down to the nearest row that shows one; none down to row 0
// gives -1). An equal record gives its row; else the search's upper bound,
// or its lower bound when the upper one is negative.
int64_t L2CoproRowOfRecord(int64_t rowCount, const L2CoproRowToRecord& rowToRecord, int64_t record);
// Binary searches by local time (unsigned 64-bit) and by target time
// (unsigned 32-bit) over rows from..to, ending as above. A row whose record
// cannot be read moves down to the nearest readable one (at most 1000 rows).
int64_t L2CoproRowOfLocalTime(int64_t rowCount, const L2CoproRowTime64& timeOf, uint64_t localTime);
int64_t L2CoproRowOfTargetTime(int64_t from, int64_t to, const L2CoproRowTime32& timeOf, uint32_t targetTime);

// The row found by local time moved to the wanted target time: probes of
// 1000 rows, then steps from 2000 growing by 1000 up to 10,000, at most 500
// probes, then a binary search or a scan between the last two bounds.
int64_t L2CoproRefineByTargetTime(int64_t rowCount, int64_t row, uint32_t targetTime, const L2CoproRowTime32& timeOf);

// What a synchronisation token carries for these lists.
struct L2CoproSyncRequest {
    bool hasRecord = false;     // the token's coprocessor record number
    bool hasLocalTime = false;  // its local time
    bool hasTargetTime = false; // its target time
    int64_t record = 0;
    uint64_t localTime = 0;
    uint32_t targetTime = 0;
};
struct L2CoproRowTimes {
    L2CoproRowToRecord rowToRecord;
    L2CoproRowTime64 localTimeOf;
    L2CoproRowTime32 targetTimeOf;
};
// The row a token selects: by record number when it has one, else by local
// time (refined by the target time when it has one), else by target time;
// -1 for none.
int64_t L2CoproSyncRow(const L2CoproSyncRequest& request, int64_t rowCount, const L2CoproRowTimes& rows);

// How far a time search looks down for a readable row.
constexpr int64_t kL2CoproReadableRowReach = 1000;
