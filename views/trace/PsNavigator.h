#pragma once
// The searches over the rows of one PS log view: by record number, by local
// time and by target time stamp (binary searches that step over unreadable
// rows), the first row of a stamp inside a record range, the move to a local
// time refined by a time stamp (a bounded probe), the boot-segment ranges
// and the time window around a row that limits a find all.
//
// Every PS record carries its own stamp and local time, so the searches
// probe rows directly. A row whose record cannot be read is "unreadable".
// Probes() counts the rows read, for measurements.
#include <cstdint>

#include "DecodedRecords.h"

class PsRecordSource;

class PsNavigator {
public:
    // Milliseconds per target frame (one time-stamp unit).
    static constexpr double kMsPerFrame = 4.615;
    // The bounds of the time-stamp refinement of SyncByTimeRow.
    static constexpr int64_t kFirstProbeDistance = 1000;
    static constexpr int64_t kFirstStride = 2000;
    static constexpr int64_t kStrideGrowth = 1000;
    static constexpr int64_t kMaxStride = 10000;
    static constexpr int kMaxProbes = 500;
    // The walk back to the first row of a stamp.
    static constexpr int64_t kBackStep = 10;
    static constexpr int kMaxBackSteps = 1000;
    static constexpr int kMaxForwardSteps = 10;

    PsNavigator(PsRecordSource& source, int32_t key);

    int64_t Total() const;
    // The record number, time stamp and local time of a row; false when
    // the row is unreadable.
    bool RecordAt(int64_t row, int64_t& record);
    bool StampAt(int64_t row, uint32_t& stamp);
    bool TimeAt(int64_t row, uint64_t& time);

    // Floor rows (the row of the largest key not above the one asked for;
    // row 0 when every key is above it; -1 when the probe at row 0 is
    // unreadable).
    int64_t RowOfRecord(int64_t record, int64_t lo, int64_t hi);
    int64_t RowOfTime(uint64_t time, int64_t lo, int64_t hi);
    // As RowOfRecord by stamp; rows with stamp 0 are looked through to the
    // nearest earlier row with a stamp.
    int64_t RowOfFrame(uint32_t stamp, int64_t lo, int64_t hi);
    // Iterative: a row of the stamp, else where it would be; -1 at an
    // unreadable probe.
    int64_t LowerRowOfFrame(uint32_t stamp, int64_t lo, int64_t hi);
    // The first row of the stamp inside the rows of records first..last
    // (the key -1 view: rows first..last).
    int64_t RowOfFrameInRange(uint32_t stamp, int64_t firstRecord, int64_t lastRecord);

    // The row a move to local time t selects, refined by stamp s (-1: none);
    // -1 when nothing is selected.
    int64_t SyncByTimeRow(uint64_t t, int64_t s);

    // Records of a boot segment (n < 0 or no time maps: every record) and of
    // the boot segment that holds a local time.
    void BootSegmentRange(int n, int64_t& first, int64_t& last);
    void BootSegmentOfTime(uint64_t time, int64_t& first, int64_t& last);

    // The time-stamp window of ms before and after stamp s (4.615 ms per
    // stamp unit, truncated; the low end not below 0).
    static void StampWindow(uint32_t s, int32_t msBefore, int32_t msAfter, int64_t& low, int64_t& high);
    enum class Around { Ok, NoTime, NoLocalTime };
    // The rows of the window around row inside its boot segment: the first
    // row of the low stamp up to the row before the first row of the high
    // stamp.
    Around RowsAroundRow(int64_t row, int32_t msBefore, int32_t msAfter, int64_t& first, int64_t& last);

    int64_t Probes() const { return probes_; }
    void ResetProbes() { probes_ = 0; }

private:
    bool Read(int64_t row);
    // A stamp read for the probes of SyncByTimeRow (0 when unreadable).
    uint32_t ProbeStamp(int64_t row);
    template <class Key, class ReadKey> int64_t FloorRow(Key key, int64_t lo, int64_t hi, ReadKey readKey);

    PsRecordSource& source_;
    const int32_t key_;
    PS_Trc_Prim record_;
    int64_t readRow_ = -1;    // the row record_ holds
    int64_t readNumber_ = -1; // its record number
    bool readOk_ = false;
    int64_t probes_ = 0;
};
