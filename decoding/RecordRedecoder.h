#pragma once
// What the record stores need of the decoders to turn a stored raw frame back
// into records, and the names they need to build record texts.
//
// Work areas. A decoder owns three: the first for live frames on the
// frame-splitter threads, the second for records that the views read back on
// the user-interface thread, the third for the log replay thread. A store
// re-decodes in the second area, or in the third when its caller passes
// alternateWorkArea = true (GetRecord), so the replay thread never shares an
// area with the user-interface thread. The store holds the document lock for
// the whole use of an area, so the second and third areas need no lock of
// their own; the live area is never touched by a store.
#include <cstddef>
#include <cstdint>
#include <string>

class PS_Trc_Prim;
class SYS_Trace;

enum class DecodeWorkArea : int {
    kLive = 0,
    kViewReadBack = 1,
    kReplay = 2,
};

constexpr DecodeWorkArea RedecodeWorkArea(bool alternateWorkArea) {
    return alternateWorkArea ? DecodeWorkArea::kReplay : DecodeWorkArea::kViewReadBack;
}

// PS frame types that carry a system trace (the others yield PS records).
constexpr bool IsSystemTraceFrameType(uint8_t frameType) {
    return frameType == 101 || (frameType >= 184 && frameType <= 191);
}

// The PS decoder (TraceDecoder) as the system-trace and PS stores use it to
// re-decode a stored frame. The stores call, for one frame, under the
// document lock:
//   1. ClearPending(area);
//   2. for brief-trace frames (types 0x94..0x97) of logs that store their
//      extra header: PsWorkRecord(area) gets timeStamp and, unless the target
//      declares the PS-no-frame-number feature, frameNumber, frameNumber2,
//      sfnLow and sfn from the stored header (the decoder keeps these fields
//      when it resets the work record for a new frame, so a brief trace,
//      whose payload lacks them, takes them from here);
//   3. RedecodePSFrame(type, data, length, area): decodes the frame exactly as
//      DecodePSFrame(type, data, length, channel of area, redecode = true,
//      compose = true) does: the parsers fill the area's work records and
//      queue further records, deliver nothing, count nothing and change no
//      shared state. It may throw; the store then reports the read as failed;
//   4. reads the result: a system-trace frame's record is SysWorkRecord(area);
//      a PS frame that yielded several records queued them in order
//      (PendingCount/PendingAt), else its one record is PsWorkRecord(area);
//   5. ClearPending(area).
// The stores copy what they keep; they never hold a reference across calls.
class PsFrameRedecoder {
public:
    virtual PS_Trc_Prim& PsWorkRecord(DecodeWorkArea area) = 0;
    virtual SYS_Trace& SysWorkRecord(DecodeWorkArea area) = 0;
    virtual void RedecodePSFrame(uint8_t frameType, const uint8_t* data, int length, DecodeWorkArea area) = 0;
    virtual size_t PendingCount(DecodeWorkArea area) const = 0;
    // The store may change a queued record (it sets its time) before it copies it.
    virtual PS_Trc_Prim& PendingAt(DecodeWorkArea area, size_t i) = 0;
    virtual void ClearPending(DecodeWorkArea area) = 0;
    // Composes the text a live record left for later from its raw frame
    // (PS_Trc_Prim::HasDeferredText; nothing for another record); true when
    // the record's text is complete. No work area: any decoding thread.
    virtual bool ComposeDeferredText(PS_Trc_Prim& record) const {
        (void)record;
        return false;
    }

protected:
    ~PsFrameRedecoder() = default;
};

// The engine's name maps as the PS store uses them for record texts. Each
// lookup gives true and the name, or false when the id has no name.
class PsNameMaps {
public:
    virtual bool ModuleName(uint32_t moduleId, std::string& name) const = 0;
    virtual bool SapName(uint32_t sapId, std::string& name) const = 0;
    virtual bool TraceClassName(uint32_t traceClass, std::string& name) const = 0;
    // The name of raw-data entry `index` of a module (kind-9 records).
    virtual bool RawDataName(uint32_t moduleId, uint32_t index, std::string& name) const = 0;

protected:
    ~PsNameMaps() = default;
};

// The message database as the PS store uses it for primitive texts.
class PsMessageNames {
public:
    virtual bool MessageName(uint32_t msgId, std::string& name) const = 0;

protected:
    ~PsMessageNames() = default;
};

class L1_Trace;
class ASMTrace;

// The layer-1 decoder (L1TraceDecoder) as the layer-1 store uses it to decode a
// stored message again. The store calls, for one stored message, under the
// document lock:
//   1. ClearL1Pending(area);
//   2. RedecodeL1Message(bytes, length, area): decodes exactly as
//      DecodeL1Message(message, remaining, state of area, replay = true): every
//      record the message yields is appended, in order, to the area's queue;
//      nothing is delivered, counted or reported, and neither the live work
//      area nor the time base changes. Replay leaves the slots' frame numbers
//      and times as earlier replays left them: the store restores them. May
//      throw; the store then reports the read as failed;
//   3. reads the queue (L1PendingCount/L1PendingAt) and may change the queued
//      records before it copies them;
//   4. ClearL1Pending(area).
class L1FrameRedecoder {
public:
    // The number of bytes consumed (callers ignore it).
    virtual int RedecodeL1Message(const uint8_t* message, int length, DecodeWorkArea area) = 0;
    virtual size_t L1PendingCount(DecodeWorkArea area) const = 0;
    virtual L1_Trace& L1PendingAt(DecodeWorkArea area, size_t i) = 0;
    virtual void ClearL1Pending(DecodeWorkArea area) = 0;

protected:
    ~L1FrameRedecoder() = default;
};

// The bus-monitor decoding (DecodeBMFrame) as the bus-monitor store uses it on
// every read: fills type, id, field and text of record from its 11 stored
// bytes; false for a record type it does not know (record then unchanged).
// Uses no shared state: callable from any thread.
class BusMonitorRedecoder {
public:
    virtual bool DecodeBMFrame(const uint8_t* bytes, ASMTrace& record) const = 0;

protected:
    ~BusMonitorRedecoder() = default;
};
