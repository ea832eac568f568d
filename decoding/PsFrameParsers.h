#pragma once
// The parsers the PS frame dispatch (TraceDecoder) hands frames to besides
// its own (primitives, losses, SIB errors, stored errors and payloads):
// the trace parsers and the report parsers, each installed on the decoder as
// one object. They decode against the frame's database into the frame's work
// area and use the decoder's shared steps (TraceDecoder's "services for
// parsers": errors, information lines, statistics, the module drop, the
// decode filter, delivery, the frame time base).
#include <cstdint>

class TargetTypeDB;
class TraceDecoder;
struct DecodeChannel;

// One frame being decoded.
struct PsFrame {
    uint8_t type = 0; // frame type (the inner type of a tunnelled frame)
    const uint8_t* data = nullptr;
    int length = 0; // bytes at data, >= 0
    DecodeChannel* channel = nullptr;
    // The database of the frame's processor (processor 0's, or processor 1's
    // for the second stream); null while the engine has set none.
    const TargetTypeDB* db = nullptr;
    // A stored frame decoded again for a reader: fill the work area, deliver
    // nothing, count nothing, change no shared state.
    bool redecode = false;
    bool compose = true;    // trace parsers build the trace texts
    bool secondary = false; // processor 1's stream
    // The frame fills the area's SYS_Trace (set by the dispatch before it
    // calls DecodeSysTrace): an error while re-decoding becomes its text.
    bool systemTrace = false;
    // True while the live receivers, statistics and shared state apply.
    bool Live() const { return !redecode; }
};

// Trace frames: index, brief, prompt, WAP, system, raw-data traces and
// mini-log records. Record kinds are the caller's where it passes one.
class PsTraceParser {
public:
    // Types 97 (kind 0) and 137 (kind 16).
    virtual void DecodeIndexTrace(TraceDecoder& decoder, PsFrame& frame, int kind) = 0;
    // Types 148 (kind 17), 149 (kind 16) with a module field; 150 (kind 17),
    // 151 (kind 16) without.
    virtual void DecodeBriefTrace(TraceDecoder& decoder, PsFrame& frame, int kind, bool noModule) = 0;
    virtual void DecodePromptTrace(TraceDecoder& decoder, PsFrame& frame) = 0; // 98
    virtual void DecodeWapTrace(TraceDecoder& decoder, PsFrame& frame) = 0;    // 113
    // 101, 184-191 and tunnelled system traces: into the area's SYS_Trace,
    // already stamped with its raw frame, time and sfnLow -1.
    virtual void DecodeSysTrace(TraceDecoder& decoder, PsFrame& frame) = 0;
    virtual void DecodeRawDataTrace(TraceDecoder& decoder, PsFrame& frame) = 0; // 122
    virtual void DecodeMiniLog(TraceDecoder& decoder, PsFrame& frame) = 0;      // 154

protected:
    ~PsTraceParser() = default;
};

// Report frames (command responses and device/tool reports), told apart by
// frame.type: 99, 102 (also from processor 1), 114, 116, 118, 119, 120, 123,
// 124, 125, 126, 127, 128, 130, 131, 136, 144, 145, 146, 147, 152, 155, 156,
// 157. The response handlers it calls are the decoder's table
// (ResponseHandlers.h, TraceDecoder::Handlers()).
class PsReportParser {
public:
    virtual void DecodeReport(TraceDecoder& decoder, PsFrame& frame) = 0;

protected:
    ~PsReportParser() = default;
};
