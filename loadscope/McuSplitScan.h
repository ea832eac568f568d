#pragma once
// The split of a large RAZE file into units the user reads one at a time:
// the unit size from its text, the scan that lists the units as frame-number
// intervals (frame numbers in the records, or derived from the counters in
// chunks of at most 50 MiB), the walk back from the checkpoint that gives the
// frame number at the start of the raw data, and the range the dialog's OK
// returns.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "McuJobList.h"

inline constexpr const char* kSplitInvalidUnitSizeText = "Invalid unit size";
// The largest stretch of the file held at once.
inline constexpr int64_t kSplitChunkBytes = 52428800;

struct SplitUnitInfo {
    int64_t start = 0;
    int64_t end = 0;
    uint32_t firstFrameNo = 0;
    uint32_t lastFrameNo = 0;
    uint32_t counter = 0;
    bool operator==(const SplitUnitInfo&) const = default;
};

// The bytes of a unit for a unit-size text in KB (read as atoi); 0 with
// kSplitInvalidUnitSizeText for a size of 0 or no number.
int64_t McuSplitUnitBytes(const std::string& unitSizeText, std::string& error);
// Whole records per unit, at least two; 0 for a record size of 0.
int64_t McuSplitRecordsPerUnit(int64_t unitBytes, uint32_t jobSize);

// The units of [dataStart, dataEnd) of unitBytes each: Tarsk jobs until a
// unit passes its size (frame numbers from the jobs' timestamps), records
// with frame numbers (two fields read per unit), or records whose frame
// numbers are derived from the counters (read in chunks). The last unit may
// be shorter. A Tarsk packet error ends the scan with its message in error,
// the units found so far kept; a record size of 0, and with derived frame
// numbers one too short to hold its counter (8 bytes), is refused
// ("Invalid unit size"). The file position is left at dataStart.
std::vector<SplitUnitInfo> McuSplitScan(FILE* file, const HeaderInfo& info, int64_t dataStart, int64_t dataEnd,
                                        int64_t unitBytes, std::string& error,
                                        int64_t chunkBytes = kSplitChunkBytes);

// The list entry of a unit: "first ~ last".
std::string McuSplitUnitText(const SplitUnitInfo& unit);

// The frame number and counter at the start of the raw data, walked back
// from the header's over up to checkpoint - 512 bytes of records from the
// current position (nothing for a checkpoint within the first 512 bytes, a
// timestamp ratio of 0 or records too short to hold their counter).
void McuSplitWalkBack(FILE* file, HeaderInfo& info, int64_t checkpoint, int64_t chunkBytes = kSplitChunkBytes);

// The dialog's OK: the whole data unless the unit mode is chosen and a unit
// selected; a chosen unit also sets the header's first frame number and
// counter.
void McuSplitChoose(bool wholeFile, int selected, const std::vector<SplitUnitInfo>& units, HeaderInfo& info,
                    int64_t& start, int64_t& end);
