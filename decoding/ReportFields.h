#pragma once
// Steps shared by the report parsers (ReportDecoder.cpp, DeviceReports.cpp):
// the header lookup of a report in its work area's slot, and the bounded
// taking of bytes out of a payload. Internal to the decoding library.
#include <cstdint>
#include <string>

#include "DecodeChannel.h"
#include "PsHeaderReader.h"
#include "ResponseHandlers.h"
#include "TraceDecoder.h"

namespace report_fields {

// The work area's header-layout slot of each report structure.
enum Slot : int {
    kMemorySlot = 0,
    kVariableSlot,
    kRangeSlot,
    kSecondCoreRangeSlot,
    kUbdbSlot,
    kSimpleAckSlot,
    kFileSaveSlot,
    kQueryAckSlot,
    kKdwpSlot,
    kCtiSlot,
    kVirtualChannelSlot,
    kGdiSlot,
    kSleepModeSlot,
    kFileTransferSlot,
    kStackStatisticsSlot,
    kSoftTracerSlot,
    kRazeSlot,
    kBufMonitorSlot,
    kLoopbackSlot,
    kScreenCaptureSlot,
    kRaruSlot,
    kSlotCount
};
static_assert(kSlotCount <= DecodeChannel::kReportHeaderCount, "a report header without a slot");

inline constexpr const char* kTruncatedReportPrefix = "Report frame shorter than struct ";

// The record's buffers hold at most this many bytes (16-bit lengths).
inline constexpr int64_t kMaxRecordBytes = 65535;

// True when [offset, offset + length) lies inside the payload.
inline bool Fits(const PsFrame& frame, int64_t offset, int64_t length) {
    return offset >= 0 && length >= 0 && offset <= frame.length && length <= frame.length - offset;
}

// Bit masks of a field table's fields.
inline constexpr uint32_t kAllFields = ~0u;
constexpr uint32_t AllBut(int field) {
    return ~(1u << field);
}

// False after "Report frame shorter than struct <name>." when a field of
// `fields` (a mask over the field table) that the structure has does not lie
// wholly inside the payload: a cut-off header is refused instead of reading
// as zeros.
inline bool FieldsInside(PsHeaderReader& header, PsFrame& frame, const char* structName, int count,
                         uint32_t fields) {
    for (int i = 0; i < count && i < 32; ++i) {
        if (!(fields >> i & 1u) || !header.Has(i) || Fits(frame, header.Offset(i), header.ByteSize(i)))
            continue;
        header.Decoder().ReportFrameError(frame, std::string(kTruncatedReportPrefix) + structName + ".");
        return false;
    }
    return true;
}

// Opens the report's header structure in the frame's database through the
// work area's slot; false after the report of a missing structure or (with
// shortFrameText) of a payload shorter than the structure, and after
// FieldsInside(checked) fails. A field whose offset only marks where the
// report's bytes start is left out of `checked`.
template <int N>
bool OpenReport(PsHeaderReader& header, PsFrame& frame, const char* structName, const char* shortFrameText,
                const HeaderFieldSpec (&specs)[N], Slot slot, uint32_t checked = kAllFields) {
    static_assert(N <= 32, "a field mask has 32 bits");
    return header.Open(structName, shortFrameText, specs, N, frame.channel->reportHeaders[slot]) &&
           FieldsInside(header, frame, structName, N, checked);
}

// The part of [offset, offset + length) that lies inside the payload, as a
// count of bytes from offset (0 when offset is outside it or length <= 0).
inline int64_t BytesInside(const PsFrame& frame, int64_t offset, int64_t length) {
    if (offset < 0 || offset >= frame.length || length <= 0)
        return 0;
    const int64_t room = frame.length - offset;
    return length < room ? length : room;
}

// The record's local parameter: `length` bytes of the payload at offset,
// kept to the bytes present and to the record's 16-bit length.
inline void TakeLocalParam(PS_Trc_Prim& record, const PsFrame& frame, int64_t offset, int64_t length) {
    int64_t n = BytesInside(frame, offset, length);
    if (n > kMaxRecordBytes)
        n = kMaxRecordBytes;
    record.SetLocalParam(n > 0 ? frame.data + offset : nullptr, static_cast<uint16_t>(n));
}

// The payload bytes [offset, offset + length) that lie inside it, as a byte
// string.
inline void TakeBytes(ReportBytes& out, const PsFrame& frame, int64_t offset, int64_t length) {
    const int64_t n = BytesInside(frame, offset, length);
    out.assign(n > 0 ? reinterpret_cast<const char*>(frame.data + offset) : "", static_cast<size_t>(n));
}

// A required field whose offset only is used (where the report's bytes
// start): false after "There isn't field ..." when absent.
inline bool RequireOffsetField(PsHeaderReader& header, int field) {
    if (header.Has(field))
        return true;
    header.ReportMissing(field);
    return false;
}

// Live: the frame's record to the PS receiver, then the frame time base.
inline void DeliverStamped(TraceDecoder& decoder, const PsFrame& frame) {
    if (!frame.Live())
        return;
    const PS_Trc_Prim& record = frame.channel->ps;
    decoder.DeliverPs(frame);
    decoder.UpdateTimeBase(frame, record.frameNumber, record.timeStamp);
}

// Frame number (optional), time stamp (required) and SFN (optional) of a
// report record; false after the report of a missing time stamp.
inline bool ReadRecordStamp(PsHeaderReader& header, PS_Trc_Prim& record, int frameNumberField,
                            int timeStampField, int sfnField) {
    int64_t v = 0;
    if (frameNumberField >= 0 && header.Optional(frameNumberField, v))
        record.frameNumber = static_cast<uint32_t>(v);
    if (!header.Required(timeStampField, v))
        return false;
    record.timeStamp = static_cast<uint32_t>(v);
    if (sfnField >= 0 && header.Optional(sfnField, v)) {
        record.sfn = static_cast<uint16_t>(v);
        record.sfnLow = static_cast<int16_t>(v & 0xFF);
    }
    return true;
}

} // namespace report_fields
