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

#include "AtomicInt32Pair.h"
#include "Time.h"

constexpr FileTime kRecordTimeFromFrames = ~0ull;
// Units of 100 ns per layer-1 frame.
constexpr uint64_t kFrameTime100ns = 46150;

extern std::atomic<FileTime> RecordTimeOverride;
extern std::atomic<FileTime> DumpStartTime;

// The local time now, cut to the millisecond: the receive time a transport
// gives the bytes it reads (the time a dump's index stores for them). The
// zone offset is looked up once a second per thread.
FileTime LocalTimeNowMs();

// The receive time of the frame the frame splitter of this thread is handing
// on right now: the time of the frame's last byte, as its transport (or the
// dump replayed) gave it; 0 outside a hand-over or when the source knows no
// receive times. The decoders stamp records with it (TraceDecoder::GetRecordTime).
FileTime FrameReceiveTime();
void SetFrameReceiveTime(FileTime time);

// State of the derivation of record times from target frame stamps (the
// record stores, under kRecordTimeFromFrames): the first stamp seen (0 = none
// yet) and the last time derived (0 = none). The end of a dump replay clears
// both together with RecordTimeOverride.
extern std::atomic<uint32_t> FirstFrameStamp;
extern std::atomic<FileTime> LastDerivedTime;

// Pairing of layer-1 frame numbers with target time stamps, shared by the
// layer-1 decoder, the PS decoder and the dump replay. Written only by live
// decoding, without a lock; each pair is read and written as one word.
struct FrameTimeBase {
    // Set while an integrated (several-segment) dump replays: the first
    // frame/time pair of a segment becomes the base.
    std::atomic<bool> useFirstPair{false};
    // Set by a handover message (layer-1 decoder); the PS decoder then
    // records no more pairs.
    std::atomic<bool> handoverSeen{false};
    // Set while layer-1 times are derived from a pair; cleared by the PS
    // decoder when a new pair has another frame-to-time offset.
    std::atomic<bool> tracking{false};
    // Set by the PS decoder when it records a pair.
    std::atomic<bool> baseKnown{false};
    // (frame number, time stamp): the first pair the PS decoder saw,
    // (-1, -1) while unset, and the last pair it recorded.
    AtomicInt32Pair firstPair{-1, -1};
    AtomicInt32Pair lastPair{0, 0};
};
extern FrameTimeBase TheFrameTimeBase;
