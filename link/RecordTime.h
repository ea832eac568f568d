#pragma once
// Process-wide time state shared by the dump replay, the decoders and the
// record stores.
//
// RecordTimeOverride: while a dump or relay stream supplies capture times,
// decoded records are stamped with it instead of the local clock; 0 means no
// override, and the all-ones value asks the layer-1 record store to derive
// times from frame numbers (DumpStartTime plus one frame time per frame).
#include <atomic>
#include <cstdint>

#include "Time.h"

constexpr FileTime kRecordTimeFromFrames = ~0ull;
// Units of 100 ns per layer-1 frame.
constexpr uint64_t kFrameTime100ns = 46150;

extern std::atomic<FileTime> RecordTimeOverride;
extern std::atomic<FileTime> DumpStartTime;

// State of the derivation of record times from target frame stamps (the
// record stores, under kRecordTimeFromFrames): the first stamp seen (0 = none
// yet) and the last time derived (0 = none). The end of a dump replay clears
// both together with RecordTimeOverride.
extern std::atomic<uint32_t> FirstFrameStamp;
extern std::atomic<FileTime> LastDerivedTime;

// Pairing of layer-1 frame numbers with local times.
struct FrameTimeBase {
    // Set while an integrated (several-segment) dump replays: the first
    // frame/time pair of a segment becomes the base.
    std::atomic<bool> useFirstPair{false};
};
extern FrameTimeBase TheFrameTimeBase;
