#pragma once
// The PS decoder's response-handler table: one entry per report that answers
// a command or reports a device or tool of the target. Each entry is a plain
// function and its context; the report decoder (ReportDecoder.h) calls the
// entry on the frame-splitter thread of the channel that received the report.
// An entry without a function makes its report a no-op (no record, no error)
// unless the report decoder says otherwise; the KDWP, CTI, RAZE header and
// RARU configuration entries also need a context.
//
// The engine installs its entries (its own object as context) when a
// connection or a dump-file decoding starts and removes them when it ends;
// the document installs the KDWP and CTI entries with its own context. The
// table is written while no frame is decoded and read without a lock.
//
// Handlers copy what they keep: data passed as (length, pointer) points into
// a buffer valid for the call only; byte strings (ReportBytes, may hold NULs)
// are owned by the decoder. The decoder keeps no reference after the call.
//
// Also here: the decoder's fixed packet buffers and its virtual-channel table.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "VirtualChannelEndpoint.h"

// An owned growable byte string handed to a handler.
using ReportBytes = std::string;

// One entry of the table.
template <class Fn> struct ResponseHandlerEntry {
    Fn fn = nullptr;
    void* context = nullptr;

    bool Installed() const { return fn != nullptr; }
    // Entries that need their context too (KDWP, CTI, RAZE, RARU).
    bool InstalledWithContext() const { return fn != nullptr && context != nullptr; }
    void Clear() { *this = {}; }
};

struct ResponseHandlers {
    // Memory read (114, 156), global-variable return (99, 102), the memory
    // report to file (156, dump-file decoding), file transfer (126):
    // (token, data length, data bytes, context).
    using DataFn = void (*)(int32_t token, int32_t length, const uint8_t* data, void* context);
    // Sleep mode (125): (token, status, context).
    using SleepModeFn = void (*)(int32_t token, int32_t status, void* context);
    // KDWP packet (118), CTI response (119), RAZE header (146), RARU
    // configuration (157): (length, bytes, context).
    using PacketFn = void (*)(int32_t length, const uint8_t* bytes, void* context);
    // Memory range (116, 145).
    using MemoryRangeFn = void (*)(void* context, uint32_t internalRamAddress, uint32_t internalRamLength,
                                   uint32_t externalRamAddress, uint32_t externalRamLength,
                                   const ReportBytes& systemElements, const ReportBytes& softLa,
                                   const ReportBytes& mcuElements, const ReportBytes& wholeReport,
                                   int32_t token, int32_t last);
    // UBDB response (123) and data loop-back (152): (context, token, data).
    using TokenDataFn = void (*)(void* context, int32_t token, const ReportBytes& data);
    // Software tracer (128): the seven report values in report order.
    using SoftTracerFn = void (*)(void* context, uint32_t startTime1, uint32_t startTime2,
                                  uint32_t bufferStartAddr, uint32_t bufferEndAddr,
                                  uint32_t bufferCurrentIndexAddr, uint32_t timeScaleForOneSec,
                                  bool bufferWrapAround);
    // Simple acknowledgement (130): the 16-bit token.
    using SimpleAckFn = void (*)(void* context, uint16_t token);
    // File save (136): (context, token, action, fill data length).
    using FileSaveFn = void (*)(void* context, int32_t token, int32_t action, int32_t fillDataLength);
    // Quick screen capture (155): (context, result code).
    using ScreenCaptureFn = void (*)(void* context, int32_t result);
    // General query acknowledgement (144).
    using QueryAckFn = void (*)(void* context, int32_t token, int32_t ackCommandType, int32_t returnCode);
    // Buffer monitor (147): the path as text (at most 511 bytes).
    using BufMonitorFn = void (*)(void* context, int32_t token, int32_t ackType, const std::string& path);

    ResponseHandlerEntry<DataFn> memoryReadHandler;
    ResponseHandlerEntry<DataFn> sdDumpReadHandler; // dump-file decoding only
    ResponseHandlerEntry<DataFn> fileTransferHandler;
    ResponseHandlerEntry<SleepModeFn> sleepModeHandler;
    ResponseHandlerEntry<PacketFn> kdwpHandler; // the document's context
    ResponseHandlerEntry<PacketFn> ctiHandler;  // the document's context
    ResponseHandlerEntry<MemoryRangeFn> memoryRangeHandler;
    ResponseHandlerEntry<TokenDataFn> ubdbHandler;
    ResponseHandlerEntry<SoftTracerFn> softTracerHandler;
    ResponseHandlerEntry<SimpleAckFn> simpleAckHandler;
    ResponseHandlerEntry<PacketFn> razeHeaderHandler;
    ResponseHandlerEntry<PacketFn> raruConfigHandler;
    ResponseHandlerEntry<FileSaveFn> fileSaveHandler;
    ResponseHandlerEntry<TokenDataFn> loopbackHandler;
    ResponseHandlerEntry<ScreenCaptureFn> screenCaptureHandler;
    ResponseHandlerEntry<QueryAckFn> queryAckHandler;
    ResponseHandlerEntry<BufMonitorFn> bufMonitorHandler;

    // Every entry but the KDWP and CTI ones (the engine's own, at the end of
    // a connection or dump-file decoding).
    void ClearEngineEntries() {
        const auto kdwp = kdwpHandler;
        const auto cti = ctiHandler;
        *this = {};
        kdwpHandler = kdwp;
        ctiHandler = cti;
    }
};

// The decoder's packet buffers, overwritten by each report.
struct ReportBuffers {
    static constexpr int kKdwpPacketSize = 1024;
    static constexpr int kCtiPacketSize = 1024;
    // The three 32-bit length fields and up to 1,024 descriptor bytes.
    static constexpr int kRazeHeaderSize = 1036;
    // The most data one virtual-channel packet may carry.
    static constexpr int kVirtualChannelPacketSize = 1024;

    uint8_t kdwp[kKdwpPacketSize] = {};
    uint8_t cti[kCtiPacketSize] = {};
    uint8_t razeHeader[kRazeHeaderSize] = {};
};

// The decoder's virtual-channel table: one entry per channel id (the index),
// each with the connection's endpoint and a receive buffer of the decoder.
struct PsVirtualChannel {
    VirtualChannelEndpoint endpoint;
    std::unique_ptr<uint8_t[]> buffer; // ReportBuffers::kVirtualChannelPacketSize bytes
};
using PsVirtualChannelTable = std::vector<PsVirtualChannel>;
