#pragma once
// The trace parsers of the PS decoder: index and brief traces (texts
// composed from the trace definitions of the database), prompt, WAP and
// system traces (texts carried in the frame), raw-data traces and mini-log
// records (bytes carried in the frame).
//
// Format texts and argument descriptions come from the database, which
// arrives inside logs: they are interpreted here, never handed to the C
// library's printf as a format, and no width, string or argument reads past
// the frame or grows a line beyond 1,023 characters.
#include <cstdint>
#include <string>
#include <vector>

#include "PsFrameParsers.h"
#include "TraceMessageDef.h"

class TargetTypeDB;

// Widths and byte order of the basic types the arguments are read with
// (processor 0's database), and the database whose enumerations name values.
struct TraceArgContext {
    int charSize = 1;
    int shortSize = 2;
    int intSize = 4;
    int32_t byteOrder = 0; // 0 little-endian
    const TargetTypeDB* enumDb = nullptr;

    // From a database (its basic-type sizes; sizes other than 1, 2, 4 or 8
    // keep the defaults) and processor 0's published byte order.
    static TraceArgContext From(const TargetTypeDB* db);
};

// Texts of the trace parsers.
namespace TraceTexts {
inline constexpr const char* kWrongDatabase =
    "Database WARNING!\r\nYou may be using a wrong Database!\r\nPlease Stop "
    "logging and check Database Version Right Now!\r\n";
inline constexpr int kLineCapacity = 1023;
} // namespace TraceTexts

// Formats the next argument at cursor (remaining bytes left) and appends it
// to text; advances the cursor. False for an unknown conversion class, an
// argument that does not fit in the remaining bytes, or a string of 1,023 or
// more characters.
bool FormatTraceArgument(std::string& text, const TraceArgDef& arg, const uint8_t*& cursor, int& remaining,
                         const TraceArgContext& context);

// Walks a definition's format text over the argument bytes into `line`
// (emptied first): each completed line (at a line feed) goes to
// emit(ctx, line), after which line starts empty; the last line stays in
// `line`. False when the composition fails (lines emitted before stay).
using TraceLineEmitter = void (*)(void* ctx, std::string& line);
bool ComposeTraceText(const TraceMessageDef& def, const uint8_t* data, int length,
                      const TraceArgContext& context, std::string& line, TraceLineEmitter emit, void* ctx);
// True when the text of that trace may be composed later with the same
// outcome as now: one line (no line end in the format), composed without
// fail (every argument readable, and the line too short to reach its
// capacity, where composition stops), and not a line the WiFi decoder reads
// live (decided by the format's leading text). False when in doubt.
bool CanComposeTraceLater(const TraceMessageDef& def, const uint8_t* data, int length,
                          const TraceArgContext& context);
// The same, collecting every line (the last one included) in `lines`.
bool ComposeTraceLines(const TraceMessageDef& def, const uint8_t* data, int length,
                       const TraceArgContext& context, std::vector<std::string>& lines);

class TraceTextParser final : public PsTraceParser {
public:
    void DecodeIndexTrace(TraceDecoder& decoder, PsFrame& frame, int kind) override;
    void DecodeBriefTrace(TraceDecoder& decoder, PsFrame& frame, int kind, bool noModule) override;
    void DecodePromptTrace(TraceDecoder& decoder, PsFrame& frame) override;
    void DecodeWapTrace(TraceDecoder& decoder, PsFrame& frame) override;
    void DecodeSysTrace(TraceDecoder& decoder, PsFrame& frame) override;
    void DecodeRawDataTrace(TraceDecoder& decoder, PsFrame& frame) override;
    void DecodeMiniLog(TraceDecoder& decoder, PsFrame& frame) override;

    // Builds and delivers (live) or queues (re-decoding) the lines of one
    // trace into the frame's PS record; false when it fails. With mayDefer,
    // a live record whose receiver takes deferred texts may be delivered
    // with its text left for later (TraceDecoder::ComposeDeferredText).
    static bool ComposeTrace(TraceDecoder& decoder, PsFrame& frame, const TraceMessageDef& def,
                             const uint8_t* data, int length, bool mayDefer);

    // Program-wide re-dump notices: the started flag and the two ended flags
    // (set together). Read and cleared by the document; cleared by the engine.
    static bool TakeRedumpStarted();
    static bool TakeRedumpEnded(int which); // which: 0 or 1
    static void ClearRedumpFlags();
    // The decoder saw "TR_REDUMP_WARN" (started) or "TR_REDUMP_END_WARN"
    // (both ended flags).
    static void NoteRedumpStarted();
    static void NoteRedumpEnded();
};

// The built-in trace parser every TraceDecoder starts with (stateless; one
// object for the program).
PsTraceParser& DefaultTraceParser();
