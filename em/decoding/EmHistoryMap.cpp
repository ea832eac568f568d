/*
 * Files samples by series and label, each at an x derived from its frame number and time.
 * ConvertTick is where the axis grows: it stretches the last segment or opens another, and the
 * lookups by x read those segments. The epoch changes when the samples stop continuing what they
 * were, which tells EmHistoryCopy::Sync whether to fetch the new tail of each label or start over.
 */
#include "EmHistoryMap.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "Time.h"

uint64_t EmHistoryMap::NewEpoch() {
    // Counting starts at 1 so that the 0 of a fresh EmHistoryCopy matches no map. Relaxed order is
    // enough, as the number has to be unique but publishes no other data.
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

EmHistoryMap::EmHistoryMap() : epoch_(NewEpoch()) {}

EmHistoryMap::EmHistoryMap(const EmHistoryMap& other)
    : items_(other.items_), segments_(other.segments_), epoch_(NewEpoch()) {}

EmHistoryMap& EmHistoryMap::operator=(const EmHistoryMap& other) {
    if (this != &other) {
        items_ = other.items_;
        segments_ = other.segments_;
        epoch_ = NewEpoch();
    }
    return *this;
}

EmHistoryMap::EmHistoryMap(EmHistoryMap&& other) noexcept
    : items_(std::move(other.items_)), segments_(std::move(other.segments_)), epoch_(other.epoch_) {
    // The standard leaves a moved-from container in an unspecified state, hence the explicit
    // clearing. The epoch has gone with the samples; keeping it here too would make two different
    // histories look like one.
    other.items_.clear();
    other.segments_.clear();
    other.epoch_ = NewEpoch();
}

EmHistoryMap& EmHistoryMap::operator=(EmHistoryMap&& other) noexcept {
    // Without this test a self-move would end up clearing its own samples.
    if (this != &other) {
        items_ = std::move(other.items_);
        segments_ = std::move(other.segments_);
        epoch_ = other.epoch_;
        other.items_.clear();
        other.segments_.clear();
        other.epoch_ = NewEpoch();
    }
    return *this;
}

int32_t EmHistoryMap::ConvertTick(int32_t frame, uint64_t time) {
    if (segments_.empty()) {
        segments_.push_back({0, 0, time, time, frame});
        return 0;
    }
    EmHistorySegment& last = segments_.back();
    if (time < last.tickLast)
        return -1;
    // The frame number expected for the latest sample; the sums wrap as the
    // target's 32-bit counters do.
    const int32_t expected = static_cast<int32_t>(static_cast<uint32_t>(last.xLast) +
                                                  static_cast<uint32_t>(last.frameOffset));
    // With 5000 expected, frame 15000 gives 5000 and continues the segment, while 15001 gives 5001
    // and opens a new one.
    const int32_t ahead = static_cast<int32_t>(static_cast<uint32_t>(frame) - static_cast<uint32_t>(kMaxFrameJump));
    if (ahead > expected || frame < expected) {
        // Elapsed time bridges the jump: from x 100, 461500 units later, the new segment starts at
        // 110 and its offset is frame - 110. Less than one frame of time leaves x unchanged.
        const int32_t x = static_cast<int32_t>(static_cast<uint32_t>(last.xLast) +
                                               static_cast<uint32_t>((time - last.tickLast) / kTicksPerFrame));
        segments_.push_back(
            {x, x, time, time, static_cast<int32_t>(static_cast<uint32_t>(frame) - static_cast<uint32_t>(x))});
        return x;
    }
    const int32_t x = static_cast<int32_t>(static_cast<uint32_t>(frame) - static_cast<uint32_t>(last.frameOffset));
    last.xLast = x;
    last.tickLast = time;
    return x;
}

void EmHistoryMap::Append(int32_t frame, uint64_t time, int32_t value, int32_t series, const std::string& label) {
    ItemHistory& item = items_[series];
    const int32_t x = ConvertTick(frame, time);
    if (x < 0)
        return;
    auto it = item.find(label);
    if (it == item.end())
        it = item.emplace(label, std::vector<EmHistorySample>{}).first;
    it->second.push_back({x, value});
}

void EmHistoryMap::Clear() {
    items_.clear();
    segments_.clear();
    epoch_ = NewEpoch();
}

int32_t EmHistoryMap::FirstX() const {
    return segments_.empty() ? 0 : segments_.front().xFirst;
}

int32_t EmHistoryMap::LastX() const {
    return segments_.empty() ? 0 : segments_.back().xLast;
}

int32_t EmHistoryMap::FrameNumberAt(int32_t x) const {
    for (const EmHistorySegment& s : segments_) {
        // Adjacent segments can share an x; the earlier one then wins.
        if (s.xFirst <= x && x <= s.xLast)
            return static_cast<int32_t>(static_cast<uint32_t>(x) + static_cast<uint32_t>(s.frameOffset));
    }
    return -1;
}

uint64_t EmHistoryMap::TimeAt(int32_t x) const {
    if (segments_.empty())
        return ~uint64_t{0};
    const EmHistorySegment& s = segments_.front();
    // Treats the axis as one even scale from the first segment's start: x 20 lies 923000 units
    // after x 0. Signed arithmetic lets an x before the start yield an earlier time.
    const int64_t frames = static_cast<int64_t>(x) - static_cast<int64_t>(s.xFirst);
    return s.tickFirst + static_cast<uint64_t>(frames * static_cast<int64_t>(kTicksPerFrame));
}

int EmHistoryMap::FormatTimeAt(int32_t x, char* text) const {
    SystemTime st;
    if (!text || !FileTimeToSystemTime(TimeAt(x), &st))
        return -1;
    std::snprintf(text, 9, "%02hu:%02hu:%02hu", st.hour, st.minute, st.second);
    return 0;
}

size_t EmHistoryMap::SampleCount() const {
    size_t n = 0;
    for (const auto& [series, item] : items_)
        for (const auto& [label, samples] : item)
            n += samples.size();
    return n;
}

bool EmHistoryCopy::Sync(const EmHistoryMap& source, const std::vector<int32_t>& series, size_t budget) {
    if (source.epoch_ != sourceEpoch_) {
        map_.items_.clear();
        sourceEpoch_ = source.epoch_;
    }
    // Replaced whole, since the last segment changes in place. Until Sync returns true, the
    // segments can reach further than the copied samples.
    map_.segments_ = source.segments_;
    for (auto it = map_.items_.begin(); it != map_.items_.end();) {
        if (std::find(series.begin(), series.end(), it->first) == series.end())
            it = map_.items_.erase(it);
        else
            ++it;
    }
    bool complete = true;
    for (int32_t id : series) {
        const auto from = source.items_.find(id);
        if (from == source.items_.end()) {
            map_.items_.erase(id);
            continue;
        }
        EmHistoryMap::ItemHistory& to = map_.items_[id];
        for (const auto& [label, samples] : from->second) {
            auto at = to.find(label);
            if (at == to.end())
                at = to.emplace(label, std::vector<EmHistorySample>{}).first;
            std::vector<EmHistorySample>& kept = at->second;
            // Within one epoch the source only grows: the copy is a prefix.
            if (kept.size() > samples.size())
                kept.clear();
            // The budget is shared by all labels: with 100 left and labels lacking 80 and 50, it
            // copies 80 and 20 and leaves 30 for the next call. The clearing above keeps the
            // subtraction from wrapping.
            const size_t take = std::min(samples.size() - kept.size(), budget);
            const auto start = samples.begin() + static_cast<std::ptrdiff_t>(kept.size());
            kept.insert(kept.end(), start, start + static_cast<std::ptrdiff_t>(take));
            budget -= take;
            complete = complete && kept.size() == samples.size();
        }
    }
    return complete;
}

void EmHistoryCopy::MakeRoom() {
    constexpr size_t kLeast = 1024;
    for (auto& [id, item] : map_.items_) {
        for (auto& [label, samples] : item) {
            // 8000 samples need 2000 spare places; with fewer, capacity grows to at least 12000.
            // Reserving twice the need spares the next calls a reallocation.
            const size_t room = std::max(kLeast, samples.size() / 4);
            if (samples.capacity() - samples.size() < room)
                samples.reserve(samples.size() + 2 * room);
        }
    }
}
