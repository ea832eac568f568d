#pragma once
// One work area of the PS decoder (TraceDecoder owns one per DecodeWorkArea,
// plus one for the stream of processor 1): the records a frame is decoded
// into, the records a re-decoded frame yields beyond the first, the errors
// found while re-decoding, and the parsers' reusable buffers. An area is
// used by one thread at a time (RecordRedecoder.h).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DecodedRecords.h"
#include "PsHeaderReader.h"

struct DecodeChannel {
    // Bytes of the run-length work buffer: the decoder's capacity of 65,535
    // bytes rounded up to whole words.
    static constexpr int kRleCapacity = 65535;
    static constexpr size_t kRleBufferSize = 65536;

    SYS_Trace sys;  // the system trace being filled
    PS_Trc_Prim ps; // the PS record being filled
    // Copies of the records a re-decoded frame yields when it yields several
    // (trace lines), in order.
    std::vector<PS_Trc_Prim> pending;
    // Errors found while a stored frame was re-decoded in this area: they stay
    // here for the reader and never reach the live receivers. Emptied with
    // `pending`.
    std::vector<std::string> errors;

    // The header lookups of the parsers, per structure (they follow the
    // database the area decodes against). Trace decoding keeps its header
    // caches here too.
    HeaderLayout primitiveHeader;
    HeaderLayout compressedHeader;
    HeaderLayout containerHeader;
    // Trace headers (TraceParsing.cpp): index, brief with and without a
    // module field, prompt, WAP and raw-data traces.
    HeaderLayout traceHeaders[6];
    // Report headers (ReportDecoder.cpp, DeviceReports.cpp), one per report
    // structure, and the run-length output of a memory read report.
    static constexpr int kReportHeaderCount = 24;
    HeaderLayout reportHeaders[kReportHeaderCount];
    std::vector<uint8_t> reportData;

    // Primitive decoding: the run-length output of one chunk (made on first
    // use) and the local parameter a container frame assembles.
    uint8_t* RleBuffer() {
        if (!rle_)
            rle_ = std::make_unique_for_overwrite<uint8_t[]>(kRleBufferSize);
        return rle_.get();
    }
    std::vector<uint8_t> assembly;

private:
    std::unique_ptr<uint8_t[]> rle_;
};
