#pragma once
// Navigation of a layer-1 trace view over the rows of its list: the nearest
// frame record of a row or record (its local time, its frame number), the
// row of a record, of a local time and of a frame number, the rows that the
// sync token items select, the rows of a go-to and the find-all range of a
// time window around a row. Frame records (types 3, 5..20, 22..36) carry the
// frame numbers and local times; the trace lines between them carry neither.
// Every local search walks at most kSearchLimit rows (or records) in one
// direction.
//
// Runs on the user-interface thread; the row access serialises what needs it.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Time.h"
#include "TraceSyncToken.h"

// What the frame searches read of a layer-1 record.
struct L1FrameInfo {
    int32_t type = 0;
    uint32_t frame2G = 0; // targetTime
    uint32_t frame3G = 0; // ul1TimeStamp; 0xFFFFFFFF when absent
    FileTime time = 0;    // local time
};

// The rows of one layer-1 view and the records of the layer-1 store.
class L1RowAccess {
public:
    virtual ~L1RowAccess() = default;
    virtual int64_t RowCount() const = 0;
    // The record of a row; -1 for none.
    virtual int64_t RowToRecord(int64_t row) const = 0;
    // Records of the layer-1 store.
    virtual int64_t RecordCount() const = 0;
    // False when the record cannot be read.
    virtual bool ReadFrameInfo(int64_t record, L1FrameInfo& out) = 0;
    // Whether the view shows every record of the store at its own row
    // (the complete trace, key 2).
    virtual bool RowsAreRecords() const = 0;
};

// The log's boot segments: the local start time of each (ascending) and
// the record at a local time (the floor in the layer-1 store's time table;
// -1 when none).
struct L1BootSegments {
    std::vector<FileTime> starts;
    std::function<int64_t(FileTime)> recordAtTime;
};

class L1Navigator {
public:
    static constexpr int64_t kSearchLimit = 1000;
    static constexpr const char* kNoFrameText = "Failed to get msg time.";
    static constexpr const char* kNoLocalTimeText = "Failed to get msg local time.";
    // Milliseconds per layer-1 frame.
    static constexpr double kFrameMs = 4.615;

    // ul1Timestamp: 3G frame records give their 3G number (LUMBRIX_UL1_TIMESTAMP).
    L1Navigator(L1RowAccess& rows, bool ul1Timestamp) : rows_(rows), ul1Timestamp_(ul1Timestamp) {}

    // From start (a record with byRecord, else a row) backwards, then
    // forwards, to the first frame record: its local time and the record
    // (or row) found.
    bool NearestFrameTime(int64_t start, bool byRecord, FileTime& time, int64_t& found);
    // From row backwards (when asked), then forwards (when asked), to the
    // first frame record that gives a frame number: the number and its row.
    bool NearestFrameNumber(int64_t row, bool backward, bool forward, uint32_t& frame, int64_t& foundRow);

    // Binary search over every row by record: the row of record, else the
    // nearest bound (hi, or lo when hi < 0).
    int64_t RowOfRecord(int64_t record);
    // Binary search over [lo, hi] by the local time of each probe's nearest
    // frame record; -1 when no frame record can be found; lo when the rows cross.
    int64_t RowOfTime(FileTime time, int64_t lo, int64_t hi);
    // Binary search over [lo, hi] by the frame number found backwards from
    // each probe; the probe of an equal frame, else lo (at most hi); -1 for
    // an empty range.
    int64_t RowOfFrame(uint32_t frame, int64_t lo, int64_t hi);

    // The rows to select for the sync token items (-1: nothing moves).
    int64_t SyncByIndex(int64_t record);
    int64_t SyncByTime(FileTime time, int64_t frame);
    int64_t SyncByFrame(uint32_t frame);
    // Item 2, else item 5 (with item 6 or -1), else item 6.
    int64_t RowOfToken(const TraceSyncToken& token);
    // The token of a row: item 2 the record, item 5 its local time, item 6
    // its nearest frame number with withFrame; nothing when the record
    // cannot be read.
    std::optional<TraceSyncToken> TokenOfRow(int64_t row, bool withFrame);

    // Boot segment s: its first and last record.
    void BootSegmentRange(const L1BootSegments& segments, int64_t s, int64_t& first, int64_t& last);
    // The last boot segment whose start is not after time (-1 when none).
    int64_t BootSegmentOfTime(const L1BootSegments& segments, FileTime time);
    // The row of frame between two records (rows of them for a list that is
    // not the complete trace): a row whose frame is above the frame moves
    // to the previous frame row while it stays above the first bound.
    int64_t RowOfFrameInRange(uint32_t frame, int64_t firstRecord, int64_t lastRecord);

    // Go to: time mode, the frame row of a frame number within [first, last]
    // records; index mode, the frame row of a record. -1: nothing moves.
    int64_t GotoFrame(uint32_t frame, int64_t firstRecord, int64_t lastRecord);
    int64_t GotoIndex(int64_t record);

    // The find-all rows of a time window: before and after milliseconds
    // around the frame of row, inside its boot segment. An error text
    // ("Failed to get msg time.", "Failed to get msg local time.") when the
    // row has no frame or local time within reach.
    struct Range {
        int64_t from = -1;
        int64_t to = -1;
        std::string error;
    };
    Range FindAllRange(int64_t row, int64_t msBefore, int64_t msAfter, const L1BootSegments& segments);

private:
    // The frame number a row's own record gives (a frame record with a number).
    bool FrameOfRow(int64_t row, uint32_t& frame);
    bool TimeOfRecord(int64_t record, FileTime& time);
    int64_t RecordOfRow(int64_t row) const;
    // Records a..b as rows of the list.
    void RecordsToRows(int64_t firstRecord, int64_t lastRecord, int64_t& firstRow, int64_t& lastRow);

    L1RowAccess& rows_;
    const bool ul1Timestamp_;
};
