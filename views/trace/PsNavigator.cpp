/*
 * Finds rows of one view by probing records through the source and narrowing on record number,
 * local time or stamp. Probes go through Read, which keeps the last row's record and outcome,
 * though TimeAt can ask for the time alone. FloorRow serves the floor searches, while
 * RowOfFrameInRange and SyncByTimeRow add bounded walks because stamps can repeat or fall back.
 * RowsAroundRow combines the stamp window, the boot segment of the row's time and the range
 * search. The binary searches need keys that ascend over the rows they are given.
 */
#include "PsNavigator.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "PsRecordSource.h"

PsNavigator::PsNavigator(PsRecordSource& source, int32_t key) : source_(source), key_(key) {}

int64_t PsNavigator::Total() const {
    return source_.RowCount(key_);
}

bool PsNavigator::Read(int64_t row) {
    // A failed read is remembered as well, so asking again for the same unreadable row costs no
    // probe. Negative rows are excluded because readRow_ starts at -1, which would otherwise look
    // like a row already read.
    if (row == readRow_ && row >= 0)
        return readOk_;
    readRow_ = row;
    readOk_ = false;
    ++probes_;
    if (row < 0)
        return false;
    readNumber_ = source_.RowToRecord(key_, row);
    if (readNumber_ < 0)
        return false;
    // An exception from the source counts as an unreadable row, so one bad record does not abort a
    // whole search.
    try {
        readOk_ = source_.ReadRecord(readNumber_, record_);
    } catch (...) {
        readOk_ = false;
    }
    return readOk_;
}

bool PsNavigator::RecordAt(int64_t row, int64_t& record) {
    if (!Read(row))
        return false;
    record = readNumber_;
    return true;
}

bool PsNavigator::StampAt(int64_t row, uint32_t& stamp) {
    if (!Read(row))
        return false;
    stamp = record_.timeStamp;
    return true;
}

bool PsNavigator::TimeAt(int64_t row, uint64_t& time) {
    // A row that Read holds is answered from record_ without a new probe. The time-only path below
    // leaves that cache untouched, so a later StampAt on the same row still has to read the
    // record.
    if (row == readRow_ && row >= 0) {
        if (readOk_)
            time = record_.time;
        return readOk_;
    }
    // The time alone: the source may know it without reading the record.
    ++probes_;
    if (row < 0)
        return false;
    const int64_t number = source_.RowToRecord(key_, row);
    if (number < 0)
        return false;
    try {
        FileTime read = 0;
        if (!source_.ReadTime(number, read))
            return false;
        time = read;
        return true;
    } catch (...) {
        return false;
    }
}

uint32_t PsNavigator::ProbeStamp(int64_t row) {
    uint32_t stamp = 0;
    return StampAt(row, stamp) ? stamp : 0;
}

// The binary search shared by the floor searches: readKey(mid, key&) reads
// the key of row mid (false: unreadable); an unreadable mid steps back one
// row at a time (row 0 ends the stepping).
template <class Key, class ReadKey>
int64_t PsNavigator::FloorRow(Key key, int64_t lo, int64_t hi, ReadKey readKey) {
    for (;;) {
        // When the bounds cross, hi is the last row whose key was found below the one asked for.
        // For key 25 over 10, 20, 30, 40, the probes at rows 1 and 2 leave lo = 2 and hi = 1, so
        // row 1 is returned. For key 5, hi ends at -1 and row 0 is returned.
        if (hi < lo)
            return hi < 0 ? lo : hi;
        int64_t mid = lo + (hi - lo) / 2;
        Key found{};
        bool ok = readKey(mid, found);
        while (!ok && mid > 0) {
            --mid;
            ok = readKey(mid, found);
        }
        if (!ok || mid < 0)
            return -1;
        if (found == key)
            return mid;
        if (key < found)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
}

int64_t PsNavigator::RowOfRecord(int64_t record, int64_t lo, int64_t hi) {
    if (record < 0)
        return -1;
    return FloorRow(record, lo, hi, [this](int64_t row, int64_t& key) { return RecordAt(row, key); });
}

int64_t PsNavigator::RowOfTime(uint64_t time, int64_t lo, int64_t hi) {
    return FloorRow(time, lo, hi, [this](int64_t row, uint64_t& key) { return TimeAt(row, key); });
}

int64_t PsNavigator::RowOfFrame(uint32_t stamp, int64_t lo, int64_t hi) {
    return FloorRow(stamp, lo, hi, [this](int64_t row, uint32_t& key) {
        if (!StampAt(row, key))
            return false;
        // Rows without a stamp: the nearest earlier row that has one decides.
        for (int64_t back = row - 1; key == 0 && back >= 0; --back) {
            uint32_t earlier = 0;
            if (StampAt(back, earlier))
                key = earlier;
        }
        return true;
    });
}

int64_t PsNavigator::LowerRowOfFrame(uint32_t stamp, int64_t lo, int64_t hi) {
    if (lo >= hi)
        return lo;
    while (lo < hi) {
        const int64_t mid = lo + (hi - lo) / 2;
        uint32_t found = 0;
        if (!StampAt(mid, found))
            return -1;
        if (found == stamp)
            return mid;
        if (found < stamp)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    // The row where the bounds meet is returned without being probed, so its stamp may lie on
    // either side of the wanted one. Over 10, 20, 30, 40, stamp 25 ends at row 2 (30) but stamp 15
    // at row 0 (10). RowOfFrameInRange therefore reads the row again before using it.
    return lo;
}

int64_t PsNavigator::RowOfFrameInRange(uint32_t stamp, int64_t firstRecord, int64_t lastRecord) {
    const int64_t total = Total();
    if (total <= 0)
        return -1;
    int64_t lo = 0, hi = total - 1;
    if (key_ == PsRecordSource::kIntegratedKey) {
        // In this view the record number is the row, so clamping is enough and no search is
        // needed.
        lo = std::clamp<int64_t>(firstRecord, 0, total - 1);
        hi = std::clamp<int64_t>(lastRecord, 0, total - 1);
    } else {
        // Floor rows can lie just outside the record range, so lo is moved up when its record is
        // too small. For rows holding records 3, 7 and 12 and the range 5 to 10, the floor of 5 is
        // row 0 (record 3), which becomes row 1; the floor of 10 is row 1 (record 7) and stays.
        lo = RowOfRecord(firstRecord, 0, total - 1);
        int64_t shown = 0;
        if (lo >= 0 && RecordAt(lo, shown) && shown < firstRecord)
            lo = std::min(lo + 1, total - 1);
        hi = RowOfRecord(lastRecord, 0, total - 1);
        if (hi >= 0 && RecordAt(hi, shown) && lastRecord < shown)
            hi = std::max<int64_t>(hi - 1, 0);
        if (lo < 0 || hi < 0)
            return -1;
    }
    const int64_t row = LowerRowOfFrame(stamp, lo, hi);
    uint32_t found = 0;
    // This also passes on the -1 of a search that met an unreadable probe.
    if (!StampAt(row, found))
        return row;
    // Without an exact match the row before the wanted stamp is preferred: for stamp 25, a landing
    // on 30 gives the row before it.
    if (stamp < found && row > lo)
        return row - 1;
    if (found != stamp)
        return row;
    // Back to the first row of this stamp: in steps of ten rows, then
    // forward one row at a time.
    int64_t at = row;
    bool stopped = false;
    for (int step = 0; step < kMaxBackSteps; ++step) {
        const int64_t back = at - kBackStep;
        if (back <= lo)
            return lo;
        at = back;
        uint32_t v = 0;
        if (!StampAt(back, v) || v < stamp) {
            stopped = true;
            break;
        }
    }
    // The row that stopped the walk is not a hit, so the forward pass starts one after it. With
    // the stamp in rows 85 to 100, the landing at 100 and lo far below, the walk reads 90, stops
    // at 80, and rows 81 to 85 are tried until 85 matches.
    int64_t candidate = stopped ? at + 1 : at;
    for (int step = 0; step <= kMaxForwardSteps && candidate <= row; ++step, ++candidate) {
        uint32_t v = 0;
        if (StampAt(candidate, v) && v >= stamp)
            return candidate;
    }
    return row;
}

int64_t PsNavigator::SyncByTimeRow(uint64_t t, int64_t s) {
    const int64_t total = Total();
    const int64_t last = total - 1;
    int64_t row = RowOfTime(t, 0, last);
    // An empty view ends here: the search over 0 to -1 gives row 0, which is not below a total of
    // 0.
    if (row < 0 || row >= total)
        return -1;
    if (s < 0)
        return row;
    const uint32_t want = static_cast<uint32_t>(s);
    uint32_t v = 0;
    if (!StampAt(row, v) || v == want)
        return row;
    if (want < v) {
        if (row != last) {
            uint32_t next = 0;
            // Stamps can drop from one row to the next, and the row after the time hit may then be
            // nearer. With v = 5000, next = 120 and want = 100, the distance 20 beats 4900. The
            // signed difference also lets a next stamp below the wanted one win.
            if (StampAt(row + 1, next) && next < v &&
                static_cast<int32_t>(next - want) < static_cast<int32_t>(v - want)) {
                ++row;
                v = next;
            }
        }
        if (want < v) {
            int64_t p = std::max<int64_t>(row - kFirstProbeDistance, 0);
            int64_t stride = kFirstStride;
            int probes = 1;
            int64_t q = row;
            uint32_t prev = v;
            uint32_t w = ProbeStamp(p);
            // Probes go back in growing strides while the stamps keep falling towards the wanted
            // one. From row 50000 they fall on 49000, 47000, 44000 and 40000, until the stride
            // reaches its maximum.
            while (w < prev && w > want && p > 0) {
                q = p;
                prev = w;
                p = std::max<int64_t>(p - stride, 0);
                if (stride < kMaxStride)
                    stride += kStrideGrowth;
                if (++probes > kMaxProbes)
                    return p;
                w = ProbeStamp(p);
            }
            if (w == want || (w > want && p == 0))
                return p;
            // The stamp has dropped below the wanted one, so the target lies between p and q and a
            // binary search can finish. ProbeStamp gives 0 for an unreadable row, which counts as
            // such a drop.
            if (w < prev)
                return RowOfFrame(want, p, q);
            int64_t candidate = -1;
            // The stamps stopped falling on the way back, so the order is broken somewhere between
            // p and q and a binary search would mislead. The rows are read one by one from q and
            // the scan ends at the first stamp outside want to prev, returning the row after it.
            for (int64_t r = q; r >= p; --r) {
                const uint32_t x = ProbeStamp(r);
                if (x == want)
                    candidate = r;
                else if (x > prev || x < want)
                    return r + 1;
            }
            return candidate >= 0 ? candidate : row;
        }
        return row;
    }
    // The wanted stamp lies after: the mirror image.
    int64_t p = std::min<int64_t>(row + kFirstProbeDistance, last);
    int64_t stride = kFirstStride;
    int probes = 1;
    int64_t q = row;
    uint32_t prev = v;
    uint32_t w = ProbeStamp(p);
    // Here an unreadable probe, read as 0, is not above prev, so it ends the striding instead of
    // narrowing the range.
    while (w > prev && w < want && p < last) {
        q = p;
        prev = w;
        p = std::min<int64_t>(p + stride, last);
        if (stride < kMaxStride)
            stride += kStrideGrowth;
        if (++probes > kMaxProbes)
            return p;
        w = ProbeStamp(p);
    }
    if (w == want || (w < want && p == last))
        return p;
    if (w > prev)
        return RowOfFrame(want, q, p);
    int64_t candidate = -1;
    // Overwriting candidate keeps the last matching row in this direction, where the backward scan
    // keeps the earliest. The first stamp below prev or above the wanted one ends the scan at the
    // row before it.
    for (int64_t r = q; r <= p; ++r) {
        const uint32_t x = ProbeStamp(r);
        if (x == want)
            candidate = r;
        else if (x < prev || x > want)
            return r - 1;
    }
    return candidate >= 0 ? candidate : row;
}

void PsNavigator::BootSegmentRange(int n, int64_t& first, int64_t& last) {
    first = 0;
    last = source_.RecordCount() - 1;
    if (n < 0 || source_.TimeMapCount(1) <= 0)
        return;
    const std::vector<PsBootSegment> segments = source_.BootSegments();
    // An index past the last segment leaves the full record range set above, as does an empty
    // segment list. The last segment keeps the final record as its end, having no successor to
    // bound it.
    if (static_cast<size_t>(n) >= segments.size())
        return;
    first = segments[static_cast<size_t>(n)].firstRecord;
    if (static_cast<size_t>(n) + 1 < segments.size())
        last = segments[static_cast<size_t>(n) + 1].firstRecord - 1;
}

void PsNavigator::BootSegmentOfTime(uint64_t time, int64_t& first, int64_t& last) {
    const std::vector<PsBootSegment> segments = source_.BootSegments();
    // Starting at 1 puts a time before the first start into segment 0. With starts 100, 500 and
    // 900, time 600 stops at i = 2 and gives segment 1. The start times must ascend, since the
    // first later one ends the loop.
    size_t i = 1;
    while (i < segments.size() && segments[i].startTime <= time)
        ++i;
    // i: the first segment from 1 on that starts after the time (or the count).
    BootSegmentRange(static_cast<int>(i) - 1, first, last);
}

void PsNavigator::StampWindow(uint32_t s, int32_t msBefore, int32_t msAfter, int64_t& low, int64_t& high) {
    // For s = 1000 and 100 ms, 100 / 4.615 is 21.67, so low is 979. The limit at 0 matters because
    // RowsAroundRow narrows low to 32 unsigned bits, where a negative value would turn into a huge
    // stamp.
    low = static_cast<int64_t>(s) - static_cast<int64_t>(std::trunc(msBefore / kMsPerFrame));
    if (low < 0)
        low = 0;
    high = static_cast<int64_t>(s) + static_cast<int64_t>(std::trunc(msAfter / kMsPerFrame));
}

PsNavigator::Around PsNavigator::RowsAroundRow(int64_t row, int32_t msBefore, int32_t msAfter, int64_t& first,
                                               int64_t& last) {
    uint32_t s = 0;
    if (!StampAt(row, s))
        return Around::NoTime;
    uint64_t t = 0;
    // This is answered from the record StampAt has just read, so the stamp and the time belong to
    // the same record.
    if (!TimeAt(row, t))
        return Around::NoLocalTime;
    int64_t low = 0, high = 0;
    StampWindow(s, msBefore, msAfter, low, high);
    int64_t firstRecord = 0, lastRecord = 0;
    BootSegmentOfTime(t, firstRecord, lastRecord);
    first = RowOfFrameInRange(static_cast<uint32_t>(low), firstRecord, lastRecord);
    last = RowOfFrameInRange(static_cast<uint32_t>(high), firstRecord, lastRecord) - 1;
    // Ok says only that the row's own stamp and time were read. A search that failed leaves -1 in
    // first or -2 in last, which the caller must check.
    return Around::Ok;
}
