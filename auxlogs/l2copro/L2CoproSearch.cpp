/*
 * Matches log records against a query, walks rows to find the next match or all of them, caches
 * the records of rows, and picks the row that answers a synchronisation. Find next advances a
 * limited number of rows per call and remembers where it stands; find all walks the rows in one go
 * until a flag stops it. Rows reach their records and times through callbacks that can fail for a
 * row. The synchronising searches halve a range of ascending values, and target times that jump
 * back are handled by probing outwards from a starting row.
 */
#include "L2CoproSearch.h"

#include <algorithm>

std::string L2CoproRawText(const uint8_t* bytes, size_t size) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    // Enough for any size: 16 bytes reserve 48 + 4 + 1 = 53 characters and use 51, as the
    // separator comes once per line.
    out.reserve(size * 3 + size / 8 * 2 + size / 16);
    for (size_t i = 0; i < size; ++i) {
        out += kHex[bytes[i] >> 4];
        out += kHex[bytes[i] & 15];
        out += ' ';
        const size_t inLine = i % 16 + 1;
        if (inLine == 8)
            out += "- ";
        else if (inLine == 16)
            out += '\n';
    }
    return out;
}

namespace {
// Source: the reader, or a scan of it (the same two questions).
template <class Source> L2CoproMatch L2CoproMatchIn(Source& source, const L2CoproQuery& query, int64_t record) {
    const int number = static_cast<int>(record);
    if (query.rawData) {
        bool syntaxError = false;
        const bool match = source.MatchRawData(query.text, number, query.notExist, syntaxError);
        if (syntaxError)
            return L2CoproMatch::SyntaxError;
        return match ? L2CoproMatch::Yes : L2CoproMatch::No;
    }
    return source.FindText(query.text, number, query.caseSensitive, query.notExist, query.columns) != -1
               ? L2CoproMatch::Yes
               : L2CoproMatch::No;
}
} // namespace

L2CoproMatch MatchL2CoproRecord(const L2CoproLogReader& reader, const L2CoproQuery& query, int64_t record) {
    return L2CoproMatchIn(reader, query, record);
}

// ------------------------------------------------------------ the row cache

L2CoproRowCache::L2CoproRowCache() : slots_(new L2CoproRecord[kSlots]) {}

// The slots keep their contents until Hint fills them again, so a pointer from Find can later show
// another row's record.
void L2CoproRowCache::Clear() {
    rows_.clear();
    used_ = 0;
}

void L2CoproRowCache::Hint(int64_t from, int64_t to, const L2CoproRowToRecord& rowToRecord,
                           const L2CoproLogReader& reader) {
    if (from < 0 || to < from)
        return;
    if (kHintRoom - used_ < to - from + 1)
        Clear();
    for (int64_t row = from; row <= to && used_ < kSlots; ++row) {
        if (rows_.count(row))
            continue;
        const int64_t record = rowToRecord(row);
        // A row without a record gets no entry and Find answers null for it, whereas a failed read
        // is held as a blank record and not tried again until the cache is cleared.
        if (record < 0)
            continue;
        L2CoproRecord& slot = slots_[static_cast<size_t>(used_)];
        if (!reader.ReadRecord(static_cast<int>(record), slot))
            slot = L2CoproRecord{};
        rows_.emplace(row, used_++);
    }
}

const L2CoproRecord* L2CoproRowCache::Find(int64_t row) const {
    const auto it = rows_.find(row);
    return it == rows_.end() ? nullptr : &slots_[static_cast<size_t>(it->second)];
}

// ------------------------------------------------------------ find next

L2CoproFindNext::L2CoproFindNext(int64_t startRow, int64_t rowCount, bool down)
    : start_(startRow), row_(startRow), count_(rowCount), down_(down) {}

void L2CoproFindNext::Stop() {
    if (state_ == State::Running)
        state_ = State::NotFound;
}

// Returns Running when the steps are used up, and the next call goes on from row_, so a long
// search can be split into short turns.
L2CoproFindNext::State L2CoproFindNext::Run(int64_t steps, const Hooks& hooks) {
    for (int64_t i = 0; i < steps && state_ == State::Running; ++i) {
        if (count_ <= 0) {
            state_ = State::NotFound;
            break;
        }
        const int64_t next = down_ ? (row_ + 1 >= count_ ? 0 : row_ + 1) : (row_ - 1 < 0 ? count_ - 1 : row_ - 1);
        // With 5 rows, going down from 4 gives 0 and going up from 0 gives 4. The equal case is a
        // list of one row, where the next row is the same row.
        const bool wrapped = down_ ? next <= row_ : next >= row_;
        if (wrapped) {
            // Started before the first row: every row has been looked at.
            if (start_ < 0 || !hooks.askWrap(down_)) {
                state_ = State::NotFound;
                break;
            }
        }
        row_ = next;
        // The start row is not matched itself: from row 2 of 5 downwards the rows are 3, 4, 0, 1,
        // and then 2 ends the search.
        if (row_ == start_) {
            state_ = State::NotFound;
            break;
        }
        const int64_t record = hooks.rowToRecord(row_);
        if (record < 0) {
            state_ = State::NotFound;
            break;
        }
        switch (hooks.match(record)) {
        case L2CoproMatch::Yes:
            state_ = State::Found;
            break;
        case L2CoproMatch::SyntaxError:
            state_ = State::SyntaxError;
            break;
        case L2CoproMatch::No:
            break;
        }
    }
    return state_;
}

// ------------------------------------------------------------ find all

namespace {
// True stands for a syntax error alone; a walk that was stopped returns false and leaves the
// matches made so far in found.
bool L2CoproWalkRows(const L2CoproLogReader& reader, const L2CoproQuery& query, int64_t rowCount,
                     const L2CoproRowToRecord& rowToRecord, const std::atomic<bool>& stop,
                     const std::atomic<bool>* ownStop, std::vector<uint32_t>& found) {
    // The rows list records in ascending order: the scan reads the file
    // in blocks rather than a read per record.
    const std::unique_ptr<L2CoproRecordScan> scan = reader.NewScan();
    for (int64_t row = 0; row < rowCount; ++row) {
        if (stop.load(std::memory_order_relaxed) || (ownStop && ownStop->load(std::memory_order_relaxed)))
            break;
        const int64_t record = rowToRecord(row);
        if (record < 0)
            continue;
        switch (L2CoproMatchIn(*scan, query, record)) {
        case L2CoproMatch::Yes:
            found.push_back(static_cast<uint32_t>(record));
            break;
        case L2CoproMatch::SyntaxError:
            return true;
        case L2CoproMatch::No:
            break;
        }
    }
    return false;
}
} // namespace

bool L2CoproFindAllRows(const L2CoproLogReader& reader, const L2CoproQuery& query, int64_t rowCount,
                        const L2CoproRowToRecord& rowToRecord, const std::atomic<bool>& stop,
                        std::vector<uint32_t>& found) {
    return L2CoproWalkRows(reader, query, rowCount, rowToRecord, stop, nullptr, found);
}

L2CoproFindAllWorker::L2CoproFindAllWorker(Job job, std::atomic<bool>& escape)
    : job_(std::move(job)), escape_(escape) {
    // The flag belongs to the caller and may still be set from an earlier run, which would end
    // this one at its first row.
    escape_.store(false);
}

L2CoproFindAllWorker::~L2CoproFindAllWorker() {
    // The thread uses members of this class, so it has to end before they are destroyed; asking it
    // to stop first keeps Join from waiting for the whole walk.
    Stop();
    Join();
}

int L2CoproFindAllWorker::Run() {
    const std::vector<uint32_t>& rows = job_.rows;
    const bool fileView = job_.fileView;
    // Listed rows come first; past them a file view takes the row number as the record. With rows
    // {4, 9}, row 2 gives record 2 in a file view and otherwise -1, which the walk skips.
    const L2CoproRowToRecord rowToRecord = [&rows, fileView](int64_t row) -> int64_t {
        if (row < static_cast<int64_t>(rows.size()))
            return rows[static_cast<size_t>(row)];
        return fileView ? row : -1;
    };
    if (job_.reader)
        syntaxError_ = L2CoproWalkRows(*job_.reader, job_.query, job_.rowCount, rowToRecord, escape_, &stop_, found_);
    // Called after a stopped walk and without a reader too, once found_ and syntaxError_ have
    // their final values.
    if (job_.done)
        job_.done();
    return 0;
}

// ------------------------------------------------------------ synchronisation

namespace {
// The row itself or the nearest readable row below it, no lower than floor
// and at most reach rows down.
template <class T, class Get>
bool L2CoproReadableAtOrBelow(int64_t& row, int64_t floor, const Get& timeOf, T& value,
                              int64_t reach = kL2CoproReadableRowReach) {
    const int64_t lowest = row - floor > reach ? row - reach : floor;
    for (int64_t at = row; at >= lowest; --at) {
        if (timeOf(at, value)) {
            row = at;
            return true;
        }
    }
    return false;
}

// Ends, when the range empties, on its upper bound, else its lower bound.
// A probe row that cannot be read moves down to a readable one: in a time
// search at most 1000 rows and not below the range (none: the upper bound
// stays); in a record search down to row 0 (none: -1).
enum class L2CoproUnreadable { KeepUpperBound, GiveUp };
// Expects values that ascend over the readable rows. For 10, 20, 30 and the key 25 the range
// closes on row 1, the last value not above the key; for 5, hi becomes -1 and lo, row 0, is
// returned. Among equal values the first one probed wins.
template <class T, class Get>
int64_t L2CoproSearchRows(int64_t lo, int64_t hi, const Get& valueOf, T key,
                          L2CoproUnreadable unreadable = L2CoproUnreadable::KeepUpperBound) {
    while (lo <= hi) {
        const int64_t mid = lo + (hi - lo) / 2;
        int64_t probe = mid;
        T value{};
        const bool giveUp = unreadable == L2CoproUnreadable::GiveUp;
        if (!L2CoproReadableAtOrBelow(probe, giveUp ? 0 : lo, valueOf, value,
                                      giveUp ? INT64_MAX : kL2CoproReadableRowReach)) {
            if (giveUp)
                return -1;
            lo = mid + 1;
            continue;
        }
        if (value == key)
            return probe;
        // The rows from just above the probe up to mid could not be read, so going up starts above
        // mid and going down starts below the probe.
        if (value < key)
            lo = mid + 1;
        else
            hi = probe - 1;
    }
    return hi >= 0 ? hi : lo;
}
} // namespace

int64_t L2CoproRowOfRecord(int64_t rowCount, const L2CoproRowToRecord& rowToRecord, int64_t record) {
    const auto recordOf = [&rowToRecord](int64_t row, int64_t& value) {
        value = rowToRecord(row);
        return value >= 0;
    };
    return L2CoproSearchRows<int64_t>(0, rowCount - 1, recordOf, record, L2CoproUnreadable::GiveUp);
}

int64_t L2CoproRowOfLocalTime(int64_t rowCount, const L2CoproRowTime64& timeOf, uint64_t localTime) {
    return L2CoproSearchRows<uint64_t>(0, rowCount - 1, timeOf, localTime);
}

int64_t L2CoproRowOfTargetTime(int64_t from, int64_t to, const L2CoproRowTime32& timeOf, uint32_t targetTime) {
    return L2CoproSearchRows<uint32_t>(from, to, timeOf, targetTime);
}

namespace {
// Steps are 1000, 2000 and so on up to 10000 rows. Over readable rows, 500 probes cover 55,000 in
// the first ten and 10,000 in each further one, 4,955,000 in all.
constexpr int64_t kL2CoproFirstProbe = 1000;
constexpr int64_t kL2CoproStepGrowth = 1000;
constexpr int64_t kL2CoproLongestStep = 10000;
constexpr int kL2CoproMostProbes = 500;

int64_t L2CoproNextStep(int64_t step) {
    return std::min(step + kL2CoproStepGrowth, kL2CoproLongestStep);
}

// Called with wanted below time. Steps back in growing strides until the time is no longer above
// wanted, row 0 is reached or the time stops falling, which shows a jump in the times between the
// two rows.
int64_t L2CoproRefineBackwards(int64_t row, uint32_t time, uint32_t wanted, const L2CoproRowTime32& timeOf) {
    int64_t bound = row;
    uint32_t boundTime = time;
    int64_t probe = row;
    uint32_t probeTime = time;
    int64_t step = kL2CoproFirstProbe;
    for (int probes = 1;; ++probes) {
        int64_t at = std::max<int64_t>(bound - step, 0);
        uint32_t value = 0;
        if (!L2CoproReadableAtOrBelow(at, 0, timeOf, value))
            return bound;
        probe = at;
        probeTime = value;
        if (probeTime <= wanted || probe == 0 || probeTime >= boundTime)
            break;
        if (probes >= kL2CoproMostProbes)
            return probe;
        bound = probe;
        boundTime = probeTime;
        step = L2CoproNextStep(step);
    }
    if (probeTime == wanted || (probeTime > wanted && probe == 0))
        return probe;
    if (probeTime < boundTime)
        return L2CoproRowOfTargetTime(probe, bound, timeOf, wanted);
    int64_t equal = -1;
    // Walks down to the jump. For 900, 10, 20, 30 with bound at 30 and 5 wanted, 900 is above the
    // bound's time and the row of 10 is returned.
    for (int64_t at = bound; at >= probe; --at) {
        uint32_t value = 0;
        if (!timeOf(at, value))
            continue;
        if (value > boundTime || value < wanted)
            return at + 1;
        if (value == wanted)
            equal = at;
    }
    return equal >= 0 ? equal : probe;
}

int64_t L2CoproRefineForwards(int64_t rowCount, int64_t row, uint32_t time, uint32_t wanted,
                              const L2CoproRowTime32& timeOf) {
    const int64_t last = rowCount - 1;
    int64_t bound = row;
    uint32_t boundTime = time;
    int64_t probe = row;
    uint32_t probeTime = time;
    bool atEnd = false;
    int64_t step = kL2CoproFirstProbe;
    for (int probes = 1;; ++probes) {
        const int64_t next = std::min(bound + step, last);
        atEnd = next == last;
        int64_t at = next;
        uint32_t value = 0;
        // Staying above bound makes each probe a step forward; when bound is the last row there is
        // none left and bound is returned.
        if (!L2CoproReadableAtOrBelow(at, bound + 1, timeOf, value))
            return bound;
        probe = at;
        probeTime = value;
        if (atEnd || probeTime >= wanted || probeTime <= boundTime)
            break;
        if (probes >= kL2CoproMostProbes)
            return probe;
        bound = probe;
        boundTime = probeTime;
        step = L2CoproNextStep(step);
    }
    if (probeTime == wanted || (atEnd && probeTime < wanted))
        return probe;
    if (probeTime > boundTime)
        return L2CoproRowOfTargetTime(bound, probe, timeOf, wanted);
    int64_t equal = -1;
    // Walks up to the jump: for 100, 110, 120, 3 with 130 wanted, the drop to 3 returns the row of
    // 120.
    for (int64_t at = bound; at <= probe; ++at) {
        uint32_t value = 0;
        if (!timeOf(at, value))
            continue;
        if (value < boundTime || value > wanted)
            return at - 1;
        if (value == wanted && equal < 0)
            equal = at;
    }
    return equal >= 0 ? equal : probe;
}
} // namespace

int64_t L2CoproRefineByTargetTime(int64_t rowCount, int64_t row, uint32_t targetTime, const L2CoproRowTime32& timeOf) {
    if (row < 0 || row >= rowCount)
        return row;
    uint32_t time = 0;
    if (!L2CoproReadableAtOrBelow(row, 0, timeOf, time))
        return row;
    // A wanted time below this row's may belong to the run that starts with the next row. For 5000
    // followed by 10, wanted 50 moves on to the 10 and then searches forwards instead of back.
    if (targetTime < time) {
        uint32_t next = 0;
        if (row + 1 < rowCount && timeOf(row + 1, next) && next < time) {
            ++row;
            time = next;
        }
    }
    if (targetTime < time)
        return L2CoproRefineBackwards(row, time, targetTime, timeOf);
    if (targetTime > time)
        return L2CoproRefineForwards(rowCount, row, time, targetTime, timeOf);
    return row;
}

int64_t L2CoproSyncRow(const L2CoproSyncRequest& request, int64_t rowCount, const L2CoproRowTimes& rows) {
    // An empty range would otherwise come back from the time search as row 0.
    if (rowCount <= 0)
        return -1;
    if (request.hasRecord)
        return L2CoproRowOfRecord(rowCount, rows.rowToRecord, request.record);
    // Target times can fall back and repeat, so the local time picks the neighbourhood and the
    // target time the row within it.
    if (request.hasLocalTime) {
        const int64_t row = L2CoproRowOfLocalTime(rowCount, rows.localTimeOf, request.localTime);
        if (!request.hasTargetTime)
            return row;
        return L2CoproRefineByTargetTime(rowCount, row, request.targetTime, rows.targetTimeOf);
    }
    if (request.hasTargetTime)
        return L2CoproRowOfTargetTime(0, rowCount - 1, rows.targetTimeOf, request.targetTime);
    return -1;
}
