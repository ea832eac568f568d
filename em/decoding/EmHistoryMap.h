#pragma once
// The value history of one engineering-mode decoder: samples filed by series
// number (an EM graph item id) and label (one curve of the item), each at an
// x position on a continuous time axis counted in layer-1 frames. The axis
// follows the target's frame numbers while they run steadily and falls back
// on the records' PC time (100 ns units since 1601) when they jump ahead by
// more than 10000 frames or run backwards; each such stretch is a segment.
//
// Not locked: the owning decoder holds its lock around every call.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <map>
#include <string>
#include <vector>

struct EmHistorySample {
    int32_t x = 0;
    int32_t value = 0;
    bool operator==(const EmHistorySample&) const = default;
};

struct EmHistorySegment {
    int32_t xFirst = 0;
    int32_t xLast = 0;
    uint64_t tickFirst = 0;
    uint64_t tickLast = 0;
    int32_t frameOffset = 0; // frame number minus x within the segment
    bool operator==(const EmHistorySegment&) const = default;
};

class EmHistoryMap {
public:
    EmHistoryMap();
    // A copy starts a history of its own (see EmHistoryCopy); a move carries
    // the history on.
    EmHistoryMap(const EmHistoryMap& other);
    EmHistoryMap& operator=(const EmHistoryMap& other);
    EmHistoryMap(EmHistoryMap&& other) noexcept;
    EmHistoryMap& operator=(EmHistoryMap&& other) noexcept;
    ~EmHistoryMap() = default;

    // Label -> samples in the order of appending (labels ordered byte-wise).
    using ItemHistory = std::map<std::string, std::vector<EmHistorySample>, std::less<>>;

    // 100 ns units per layer-1 frame (4.615 ms).
    static constexpr uint64_t kTicksPerFrame = 46150;
    // Frames ahead of the expected one that still continue a segment.
    static constexpr int32_t kMaxFrameJump = 10000;

    // Files one sample; a sample whose time lies before the latest one seen
    // is dropped (its series entry is made all the same).
    void Append(int32_t frame, uint64_t time, int32_t value, int32_t series, const std::string& label);
    // The x of that moment; -1 (nothing changed) when the time lies before
    // the latest one seen.
    int32_t ConvertTick(int32_t frame, uint64_t time);
    void Clear();

    // 0 without segments.
    int32_t FirstX() const;
    int32_t LastX() const;
    // The frame number at x; -1 when x lies in no segment.
    int32_t FrameNumberAt(int32_t x) const;
    // The PC time at x; all bits set without segments.
    uint64_t TimeAt(int32_t x) const;
    // Writes the clock time of x as "hh:mm:ss" into text (at least 9
    // characters) and returns 0; -1, nothing written, when it cannot be
    // converted.
    int FormatTimeAt(int32_t x, char* text) const;

    const std::map<int32_t, ItemHistory>& Items() const { return items_; }
    const std::vector<EmHistorySegment>& Segments() const { return segments_; }
    // Samples held in all series.
    size_t SampleCount() const;

    // Samples are only ever appended, until Clear: the number of this run of
    // appending, unique in the process (a copy, a cleared map and a map moved
    // from start a new one).
    uint64_t Epoch() const { return epoch_; }

private:
    friend class EmHistoryCopy;
    static uint64_t NewEpoch();

    std::map<int32_t, ItemHistory> items_;
    std::vector<EmHistorySegment> segments_;
    uint64_t epoch_;
};

// A private copy of some series of a history that another thread appends to,
// kept up to date by copying only what the history gained since the last
// Sync: the owner of the history holds its lock for Sync alone and reads the
// copy without it.
//
//   bool done = false;
//   while (!done) {
//       copy.MakeRoom();                        // without the lock
//       decoder.WithHistory([&](const EmHistoryMap& h) { done = copy.Sync(h, {5, 2}); });
//   }
//   Draw(copy.Map());
class EmHistoryCopy {
public:
    // Room for what a history gains between two paintings (a quarter of what
    // each label holds, at least 1024 samples), so that Sync seldom moves a
    // label's samples while the lock is held.
    void MakeRoom();
    // Samples one Sync copies at the most (1 MiB): a long history is copied
    // over several holds of its lock.
    static constexpr size_t kSyncBudget = size_t{1} << 17;

    // The samples of the series (item ids) that source gained since the last
    // Sync, up to budget of them, and all its segments; the other series go.
    // A source cleared, replaced or another one than last time is copied
    // anew. True once the copy holds all of the series' samples.
    bool Sync(const EmHistoryMap& source, const std::vector<int32_t>& series, size_t budget = kSyncBudget);
    const EmHistoryMap& Map() const { return map_; }

private:
    EmHistoryMap map_;
    uint64_t sourceEpoch_ = 0;
};
