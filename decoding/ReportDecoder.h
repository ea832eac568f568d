#pragma once
// The report parser of the PS decoder: the frames the target sends in answer
// to commands (memory and variable reads, memory-range queries, UBDB
// commands, acknowledgements) and the reports of its devices and of the
// tools the PC runs against it (version, KDWP and CTI packets,
// virtual-channel packets, screen and GDI images, sleep mode, file transfer,
// stack statistics, software tracer, RAZE/RARU logging set-up).
//
// A report becomes values for the decoder's response handlers
// (ResponseHandlers.h, TraceDecoder::Handlers()), a PS record delivered to
// the decoder's receivers, or both. Report headers are read by field name
// from the frame's database (PsHeaderReader); every length and count read
// from a report is checked against the payload and against its destination.
// A report with an error reaches no handler and yields no record. Handlers
// are called only for live frames; a stored frame decoded again only fills
// the work area's record.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "PsFrameParsers.h"

// Texts of the report parser that tests and callers match.
namespace ReportTexts {
inline constexpr const char* kIncorrectMemoryFrame = "Incorrect Memory addr return frame.";
inline constexpr const char* kIncorrectGvFrame = "Incorrect GV return frame.";
inline constexpr const char* kIncorrectUbdbFrame = "Incorrect UBDB return frame.";
inline constexpr const char* kVersionSizeError = "Report size is error in tst_report_version_header_struct.";
inline constexpr const char* kIncorrectBufferLength = "Incorrect buffer length.";
inline constexpr const char* kIncorrectBufMonitorFrame = "Incorrect control buffer information return frame.";
inline constexpr const char* kRaruCountError = "RARU Config field count exceeds 52 or less than 0.";
} // namespace ReportTexts

// The most bytes DecodeMemoryRle produces (a larger output is refused).
inline constexpr int kMaxMemoryRleOutput = 16 << 20;

// The byte run-length form of memory read data. Items until `length` source
// bytes are consumed: a control byte C of 210 or less repeats the next byte
// C times; a control byte above 210 is followed by C - 210 literal bytes.
// The output (grown in steps of 1,024 bytes; its size is not shrunk) holds
// outputLength decoded bytes. A source that ends inside an item, or an
// output beyond kMaxMemoryRleOutput, gives false and outputLength -1.
bool DecodeMemoryRle(const uint8_t* source, int length, std::vector<uint8_t>& output, int& outputLength);


class ReportDecoder final : public PsReportParser {
public:
    // Frame types 99, 102, 114, 116, 118-120, 123-128, 130, 131, 136,
    // 144-147, 152, 155-157; any other type is ignored.
    void DecodeReport(TraceDecoder& decoder, PsFrame& frame) override;

    // Command responses (ReportDecoder.cpp).
    static void DecodeMemoryReport(TraceDecoder& decoder, PsFrame& frame, bool secondForm); // 114, 156
    static void DecodeVariableReport(TraceDecoder& decoder, PsFrame& frame);                // 99, 102
    static void DecodeMemoryRange(TraceDecoder& decoder, PsFrame& frame);                   // 116
    static void DecodeSecondCoreMemoryRange(TraceDecoder& decoder, PsFrame& frame);         // 145
    static void DecodeUbdbResponse(TraceDecoder& decoder, PsFrame& frame);                  // 123
    static void DecodeSimpleAck(TraceDecoder& decoder, PsFrame& frame);                     // 130
    static void DecodeFileSaveReport(TraceDecoder& decoder, PsFrame& frame);                // 136
    static void DecodeQueryAck(TraceDecoder& decoder, PsFrame& frame);                      // 144

    // Device and tool reports (DeviceReports.cpp).
    static void DecodeVersionReport(TraceDecoder& decoder, PsFrame& frame);        // 120
    static void DecodeKdwpPacket(TraceDecoder& decoder, PsFrame& frame);           // 118
    static void DecodeCtiResponse(TraceDecoder& decoder, PsFrame& frame);          // 119
    static void DecodeVirtualChannelPacket(TraceDecoder& decoder, PsFrame& frame); // 131
    static void DecodeGdiSnapshot(TraceDecoder& decoder, PsFrame& frame);          // 124
    static void DecodeSleepModeReport(TraceDecoder& decoder, PsFrame& frame);      // 125
    static void DecodeFileTransferReport(TraceDecoder& decoder, PsFrame& frame);   // 126
    static void DecodeStackStatistics(TraceDecoder& decoder, PsFrame& frame);      // 127
    static void DecodeSoftTracerReport(TraceDecoder& decoder, PsFrame& frame);     // 128
    static void DecodeRazeHeaderReport(TraceDecoder& decoder, PsFrame& frame);     // 146
    static void DecodeBufferMonitorReport(TraceDecoder& decoder, PsFrame& frame);  // 147
    static void DecodeLoopbackReport(TraceDecoder& decoder, PsFrame& frame);       // 152
    static void DecodeScreenCapture(TraceDecoder& decoder, PsFrame& frame);        // 155
    static void DecodeRaruConfig(TraceDecoder& decoder, PsFrame& frame);           // 157
};

// The built-in report parser every TraceDecoder starts with (stateless; one
// object for the program).
PsReportParser& DefaultReportParser();
