/*
 * Turns a record number, a local time, a frame number or a sync token into a row of the layer-1
 * list, and works out row ranges for a find all. Many records carry no time or frame, so the
 * searches probe a row and take the value of a nearby row through NearestFrameTime or
 * NearestFrameNumber, both limited by kSearchLimit. The binary searches count on records, times
 * and frames rising with the row. Boot segments narrow a search to a range of records, which
 * RecordsToRows converts to rows before the frames are searched.
 */
#include "L1Navigator.h"

#include <algorithm>
#include <cstdlib>

#include "DecodedRecords.h"

namespace {

// A 3G frame number with this value counts as no frame.
constexpr uint32_t kNoFrame3G = 0xFFFFFFFFu;
// SyncByTime's backward and forward probes.
constexpr int64_t kFirstStride = 2000;
constexpr int64_t kStrideGrowth = 1000;
constexpr int64_t kMaxStride = 10000;
constexpr int kMaxProbeSteps = 500;

bool IsFrameType(int32_t type) {
    return L1_Trace::IsTimed(type);
}

// Widened to 64 bits before subtracting, since unsigned 3 - 5 would wrap instead of giving a
// distance of 2.
int64_t Distance(uint32_t a, uint32_t b) {
    return std::llabs(static_cast<int64_t>(a) - static_cast<int64_t>(b));
}

} // namespace

int64_t L1Navigator::RecordOfRow(int64_t row) const {
    if (row < 0 || row >= rows_.RowCount())
        return -1;
    return rows_.RowToRecord(row);
}

bool L1Navigator::TimeOfRecord(int64_t record, FileTime& time) {
    L1FrameInfo info;
    if (record < 0 || !rows_.ReadFrameInfo(record, info) || !IsFrameType(info.type))
        return false;
    time = info.time;
    return true;
}

// Looks back from start, itself included, and only then forward, so an earlier time wins even when
// a later one is closer. The flag chooses whether start and found are record numbers or rows.
bool L1Navigator::NearestFrameTime(int64_t start, bool byRecord, FileTime& time, int64_t& found) {
    const int64_t count = byRecord ? rows_.RecordCount() : rows_.RowCount();
    if (start < 0 || start >= count)
        return false;
    auto at = [&](int64_t i) { return TimeOfRecord(byRecord ? i : rows_.RowToRecord(i), time); };
    for (int64_t i = start; i >= 0 && start - i < kSearchLimit; --i) {
        if (at(i)) {
            found = i;
            return true;
        }
    }
    for (int64_t i = start + 1; i < count && i - start <= kSearchLimit; ++i) {
        if (at(i)) {
            found = i;
            return true;
        }
    }
    return false;
}

// Group 1 records give their 2G frame. Group 2 records give their 3G frame only while
// ul1Timestamp_ is set, so that setting changes which rows count as frame rows in all the frame
// searches.
bool L1Navigator::FrameOfRow(int64_t row, uint32_t& frame) {
    const int64_t record = RecordOfRow(row);
    L1FrameInfo info;
    if (record < 0 || !rows_.ReadFrameInfo(record, info))
        return false;
    if (L1_Trace::IsGroup1(info.type)) {
        frame = info.frame2G;
        return true;
    }
    if (ul1Timestamp_ && L1_Trace::IsGroup2(info.type) && info.frame3G != kNoFrame3G) {
        frame = info.frame3G;
        return true;
    }
    return false;
}

// Backward has priority over forward, as with times. The row itself is tried in either direction,
// and just once when both are asked for.
bool L1Navigator::NearestFrameNumber(int64_t row, bool backward, bool forward, uint32_t& frame,
                                     int64_t& foundRow) {
    const int64_t count = rows_.RowCount();
    if (row < 0 || row >= count)
        return false;
    if (backward) {
        for (int64_t i = row; i >= 0 && row - i < kSearchLimit; --i) {
            if (FrameOfRow(i, frame)) {
                foundRow = i;
                return true;
            }
        }
    }
    if (forward) {
        for (int64_t i = backward ? row + 1 : row; i < count && i - row <= kSearchLimit; ++i) {
            if (FrameOfRow(i, frame)) {
                foundRow = i;
                return true;
            }
        }
    }
    return false;
}

// A record that is not listed gives the last row before it, or row 0 when it precedes them all.
// With rows holding records 10, 20 and 30, record 25 gives row 1 and record 5 gives row 0. An
// empty list also gives 0, so callers must check the row count.
int64_t L1Navigator::RowOfRecord(int64_t record) {
    int64_t lo = 0, hi = rows_.RowCount() - 1;
    while (lo <= hi) {
        const int64_t mid = lo + (hi - lo) / 2;
        const int64_t at = rows_.RowToRecord(mid);
        if (at == record)
            return mid;
        if (at < record)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return hi >= 0 ? hi : lo;
}

// Returns the timed row on an exact hit, else the row where the search closed, which can be one
// past hi when the time is later than all in the range.
int64_t L1Navigator::RowOfTime(FileTime time, int64_t lo, int64_t hi) {
    lo = std::max<int64_t>(lo, 0);
    hi = std::min(hi, rows_.RowCount() - 1);
    if (lo > hi)
        return -1;
    while (lo <= hi) {
        const int64_t mid = lo + (hi - lo) / 2;
        FileTime t = 0;
        int64_t frameRow = -1;
        if (!NearestFrameTime(mid, false, t, frameRow))
            return -1;
        if (t == time)
            return frameRow;
        // The timed row may lie on either side of mid. The rows between the two hold no other time
        // to test, so the search skips past both.
        if (t < time)
            lo = std::max(mid, frameRow) + 1;
        else
            hi = std::min(mid, frameRow) - 1;
    }
    return lo;
}

// Each row stands for the nearest frame at or before it, so an exact hit may be a row that follows
// the frame row; callers step back to it. Without a hit the result is the first row with a higher
// frame, limited to the range's last row. With frames 100, 110 and 120 at rows 0, 5 and 9, frame
// 115 gives row 9 and so does 130.
int64_t L1Navigator::RowOfFrame(uint32_t frame, int64_t lo, int64_t hi) {
    lo = std::max<int64_t>(lo, 0);
    hi = std::min(hi, rows_.RowCount() - 1);
    if (lo > hi)
        return -1;
    const int64_t top = hi;
    while (lo <= hi) {
        const int64_t mid = lo + (hi - lo) / 2;
        uint32_t d = 0;
        int64_t frameRow = -1;
        // A row with no frame within reach behind it is treated as lying below the wanted frame.
        if (!NearestFrameNumber(mid, true, false, d, frameRow) || d < frame) {
            lo = mid + 1;
        } else if (d == frame) {
            return mid;
        } else {
            hi = mid - 1;
        }
    }
    return std::min(lo, top);
}

// Gives the record's row or the nearest one before it, row 0 when the record precedes the list,
// and -1 when the list is empty.
int64_t L1Navigator::SyncByIndex(int64_t record) {
    int64_t row = RowOfRecord(record);
    const int64_t total = rows_.RowCount();
    if (row > 0) {
        if (row >= total)
            --row;
        if (row > 0 && rows_.RowToRecord(row) > record)
            --row;
    }
    return row < total ? row : -1;
}

// The time picks the starting row and the frame, when given, corrects it. A negative frame means
// none was given. When no frame is found near that row, the time alone decides.
int64_t L1Navigator::SyncByTime(FileTime time, int64_t frame) {
    const int64_t total = rows_.RowCount();
    int64_t row = RowOfTime(time, 0, total - 1);
    if (row < 0 || row >= total)
        return -1;
    if (frame < 0)
        return row;
    const uint32_t c = static_cast<uint32_t>(frame);
    uint32_t d = 0;
    int64_t at = -1;
    if (!NearestFrameNumber(row, true, true, d, at) || d == c)
        return row;
    if (c < d) {
        // The next frame may be the nearer one.
        uint32_t next = 0;
        int64_t nextRow = -1;
        // With c below d, the next frame can be closer only where the numbers drop from one frame
        // row to the next.
        if (at + 1 < total && NearestFrameNumber(at + 1, false, true, next, nextRow) &&
            Distance(next, c) < Distance(d, c)) {
            row = nextRow;
            d = next;
        }
    }
    if (d == c)
        return row;
    // Decided after d may have been replaced, so the direction follows the frame that was adopted.
    const bool back = c < d;
    // Probe in growing strides until a frame on the other side of c.
    int64_t probe = back ? std::max<int64_t>(0, row - kSearchLimit) : std::min(total - 1, row + kSearchLimit);
    // The strides are 2000, 3000 and so on up to 10000 rows. Reaching the end of the list also
    // stops the probing, and the walk below then starts from that end.
    int64_t stride = kFirstStride;
    for (int steps = 0;; ++steps) {
        if (steps >= kMaxProbeSteps)
            return probe;
        uint32_t f = 0;
        int64_t fr = -1;
        if (NearestFrameNumber(probe, true, true, f, fr) && (back ? f <= c : f >= c))
            break;
        if (back ? probe == 0 : probe == total - 1)
            break;
        probe = back ? std::max<int64_t>(0, probe - stride) : std::min(total - 1, probe + stride);
        stride = std::min(stride + kStrideGrowth, kMaxStride);
    }
    // Then row by row towards c: the row of c, else the last frame row
    // before the frames pass c.
    int64_t best = probe;
    // Walking back from the probe towards the starting row, with c = 50 and frames 40, 48 and 55
    // on the way, the row of 48 is returned.
    for (int64_t r = probe; back ? r <= row : r >= row; r += back ? 1 : -1) {
        uint32_t f = 0;
        if (!FrameOfRow(r, f))
            continue;
        if (f == c)
            return r;
        if (back ? f > c : f < c)
            break;
        best = r;
    }
    return best;
}

int64_t L1Navigator::SyncByFrame(uint32_t frame) {
    const int64_t row = RowOfFrame(frame, 0, rows_.RowCount() - 1);
    if (row < 0)
        return -1;
    uint32_t d = 0;
    int64_t frameRow = -1;
    // Moves from a row that merely follows the frame to the frame row itself; with none within
    // reach the row stands.
    if (NearestFrameNumber(row, true, false, d, frameRow))
        return frameRow;
    return row;
}

// The record number is the most exact and is used alone when present. Next comes the local time,
// refined by the target time if there is one, and the target time by itself comes last.
int64_t L1Navigator::RowOfToken(const TraceSyncToken& token) {
    if (token.Has(TraceSyncToken::kL1Record))
        return SyncByIndex(static_cast<uint32_t>(token.Value(TraceSyncToken::kL1Record)));
    if (token.Has(TraceSyncToken::kLocalTime)) {
        // Converted through 32 unsigned bits first, so a large frame number stays positive and
        // cannot be taken for the -1 that means no frame.
        const int64_t frame =
            token.Has(TraceSyncToken::kTargetTime)
                ? static_cast<int64_t>(static_cast<uint32_t>(token.Value(TraceSyncToken::kTargetTime)))
                : -1;
        return SyncByTime(token.Value(TraceSyncToken::kLocalTime), frame);
    }
    if (token.Has(TraceSyncToken::kTargetTime))
        return SyncByFrame(static_cast<uint32_t>(token.Value(TraceSyncToken::kTargetTime)));
    return -1;
}

// The frame may come from a neighbouring row, while the record number and the time are the row's
// own.
std::optional<TraceSyncToken> L1Navigator::TokenOfRow(int64_t row, bool withFrame) {
    const int64_t record = RecordOfRow(row);
    L1FrameInfo info;
    if (record < 0 || !rows_.ReadFrameInfo(record, info))
        return std::nullopt;
    TraceSyncToken token;
    token.Insert(TraceSyncToken::kL1Record, static_cast<uint32_t>(record));
    token.Insert(TraceSyncToken::kLocalTime, info.time);
    uint32_t frame = 0;
    int64_t frameRow = -1;
    if (withFrame && NearestFrameNumber(row, true, true, frame, frameRow))
        token.Insert(TraceSyncToken::kTargetTime, frame);
    return token;
}

// A segment ends one record before the next one starts: with starts at records 0, 500 and 900,
// segment 1 covers 500 to 899. A start that cannot be looked up leaves that side open, to record 0
// or to the last record.
void L1Navigator::BootSegmentRange(const L1BootSegments& segments, int64_t s, int64_t& first, int64_t& last) {
    const int64_t n = static_cast<int64_t>(segments.starts.size());
    auto recordAt = [&](FileTime t) { return segments.recordAtTime ? segments.recordAtTime(t) : -1; };
    first = s >= 0 && s < n ? std::max<int64_t>(0, recordAt(segments.starts[static_cast<size_t>(s)])) : 0;
    last = rows_.RecordCount() - 1;
    if (s >= 0 && s + 1 < n) {
        const int64_t next = recordAt(segments.starts[static_cast<size_t>(s + 1)]);
        if (next >= 0)
            last = next - 1;
    }
}

// Needs the starts in ascending order, as it stops at the first one later than time. A time before
// the first start gives -1.
int64_t L1Navigator::BootSegmentOfTime(const L1BootSegments& segments, FileTime time) {
    int64_t found = -1;
    for (size_t i = 0; i < segments.starts.size(); ++i) {
        if (segments.starts[i] > time)
            break;
        found = static_cast<int64_t>(i);
    }
    return found;
}

// Keeps only rows whose records lie inside the range. With rows holding records 10, 20 and 30,
// records 15 to 25 give row 1 alone, while 11 to 19 give first 1 and last 0, an empty range that
// RowOfFrame answers with -1.
void L1Navigator::RecordsToRows(int64_t firstRecord, int64_t lastRecord, int64_t& firstRow,
                                int64_t& lastRow) {
    if (rows_.RowsAreRecords()) {
        firstRow = firstRecord;
        lastRow = std::min(lastRecord, rows_.RowCount() - 1);
        return;
    }
    firstRow = RowOfRecord(firstRecord);
    // RowOfRecord rounds down, which would let in a row before the range.
    if (firstRow >= 0 && firstRow < rows_.RowCount() && rows_.RowToRecord(firstRow) < firstRecord)
        ++firstRow;
    lastRow = std::min(RowOfRecord(lastRecord), rows_.RowCount() - 1);
    if (lastRow >= 0 && rows_.RowToRecord(lastRow) > lastRecord)
        --lastRow;
}

int64_t L1Navigator::RowOfFrameInRange(uint32_t frame, int64_t firstRecord, int64_t lastRecord) {
    int64_t firstRow = 0, lastRow = -1;
    RecordsToRows(firstRecord, lastRecord, firstRow, lastRow);
    const int64_t row = RowOfFrame(frame, firstRow, lastRow);
    if (row < 0)
        return -1;
    uint32_t d = 0;
    int64_t frameRow = -1;
    // The search stopped on a higher frame, so the frame row before it is preferred if it lies in
    // the range. With frames 100 at row 3 and 110 at row 6, frame 105 gives row 3.
    if (NearestFrameNumber(row, true, false, d, frameRow) && d > frame && row > firstRow) {
        uint32_t previous = 0;
        int64_t previousRow = -1;
        if (frameRow - 1 >= firstRow &&
            NearestFrameNumber(frameRow - 1, true, false, previous, previousRow) && previousRow >= firstRow)
            return previousRow;
    }
    return row;
}

int64_t L1Navigator::GotoFrame(uint32_t frame, int64_t firstRecord, int64_t lastRecord) {
    const int64_t row = RowOfFrameInRange(frame, firstRecord, lastRecord);
    if (row < 0)
        return row;
    // The frame row of the row found, inside the range.
    int64_t firstRow = 0, lastRow = -1;
    RecordsToRows(firstRecord, lastRecord, firstRow, lastRow);
    uint32_t d = 0;
    int64_t frameRow = -1;
    // The backward look does not know the range, so a frame row before its start is refused here.
    if (NearestFrameNumber(row, true, false, d, frameRow) && frameRow >= firstRow)
        return frameRow;
    return row;
}

// Looks for the nearest timed record among all records, listed or not, and only then maps it to a
// row.
int64_t L1Navigator::GotoIndex(int64_t record) {
    FileTime time = 0;
    int64_t frameRecord = -1;
    if (!NearestFrameTime(record, true, time, frameRecord))
        return -1;
    return SyncByIndex(frameRecord);
}

// Takes the frame and the time from the nearest rows that have them, turns the milliseconds into a
// frame window and keeps it inside the boot segment of that time. Failing to find either one sets
// the error and leaves the rows unset.
L1Navigator::Range L1Navigator::FindAllRange(int64_t row, int64_t msBefore, int64_t msAfter,
                                             const L1BootSegments& segments) {
    Range range;
    uint32_t frame = 0;
    int64_t frameRow = -1;
    if (!NearestFrameNumber(row, true, true, frame, frameRow)) {
        range.error = kNoFrameText;
        return range;
    }
    FileTime time = 0;
    int64_t timeRow = -1;
    if (!NearestFrameTime(row, false, time, timeRow)) {
        range.error = kNoLocalTimeText;
        return range;
    }
    // The cast drops part of a frame, and the window cannot start below frame 0.
    const int64_t low = std::max<int64_t>(
        0, static_cast<int64_t>(frame) - static_cast<int64_t>(static_cast<double>(msBefore) / kFrameMs));
    const int64_t high =
        static_cast<int64_t>(frame) + static_cast<int64_t>(static_cast<double>(msAfter) / kFrameMs);
    int64_t firstRecord = 0, lastRecord = rows_.RecordCount() - 1;
    const int64_t segment = BootSegmentOfTime(segments, time);
    if (segment >= 0)
        BootSegmentRange(segments, segment, firstRecord, lastRecord);
    int64_t firstRow = 0, lastRow = -1;
    RecordsToRows(firstRecord, lastRecord, firstRow, lastRow);

    int64_t from = RowOfFrameInRange(static_cast<uint32_t>(low), firstRecord, lastRecord);
    if (from < 0)
        from = firstRow;
    // Back to each earlier frame row still at or above the low frame.
    for (;;) {
        uint32_t f = 0;
        int64_t r = -1;
        if (from - 1 < firstRow || !NearestFrameNumber(from - 1, true, false, f, r) || r < firstRow ||
            static_cast<int64_t>(f) < low)
            break;
        from = r;
    }
    // Limited to 32 bits because a larger sum would wrap to a small frame number in the cast.
    int64_t to = RowOfFrameInRange(static_cast<uint32_t>(std::min<int64_t>(high, 0xFFFFFFFFll)), firstRecord,
                                   lastRecord);
    if (to < 0)
        to = lastRow;
    // Up to the row before the first later frame row past the high frame.
    int64_t at = to;
    int64_t end = lastRow;
    for (;;) {
        uint32_t f = 0;
        int64_t r = -1;
        if (at + 1 > lastRow || !NearestFrameNumber(at + 1, false, true, f, r) || r > lastRow)
            break;
        // Rows without a frame after the last one in the window are kept: with high 110 and frames
        // 110 at row 6 and 120 at row 9, the range ends at row 8.
        if (static_cast<int64_t>(f) > high) {
            end = r - 1;
            break;
        }
        at = r;
    }
    range.from = from;
    range.to = end;
    return range;
}
