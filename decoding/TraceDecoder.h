#pragma once
// The PS decoder: every protocol-stack frame the frame splitter accepts
// arrives here as (type byte, payload, length). DecodePSFrame stamps the
// record the frame becomes with its raw frame and time, counts the frame and
// hands the payload to the parser of its type: primitives (plain, compressed,
// container), the loss indicator, the SIB error frames, tunnelled frames and
// stored errors and payloads are decoded here; trace frames go to the
// installed PsTraceParser and report frames to the installed PsReportParser
// (PsFrameParsers.h). Records go to the receivers the connection installed
// (DecodedRecordReceivers.h); decoding errors become "InfoText" lines and
// kind-7 PS records.
//
// Work areas: live frames of processor 0 decode in the live area, those of
// processor 1 in an area of their own (so the two splitter threads of a
// two-processor connection never share a record); the record stores decode
// stored frames again in the view and replay areas (PsFrameRedecoder).
// Re-decoding delivers nothing, counts nothing and changes no shared state:
// errors it finds stay in the area (RedecodeErrors) and turn the area's PS
// record into a kind-7 record with the text.
//
// Set-up: the engine hands the decoder its databases, trace definitions,
// receivers, ids and filters while no frame is being decoded (connect,
// dump-file decoding, log open); the splitter threads read them without a
// lock.
#include <atomic>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ACriticalSection.h"
#include "DecodeChannel.h"
#include "DecodedRecordReceivers.h"
#include "PsFrameParsers.h"
#include "RecordRedecoder.h"
#include "ResponseHandlers.h"
#include "Time.h"
#include "TraceMessageDef.h"

class PSStatistics;
class TargetCapability;
class TargetTypeDB;

class TraceDecoder final : public PsFrameRedecoder {
public:
    // bchsModuleId when the database has no "MOD_BCHS".
    static constexpr int32_t kNoBchsModule = -99;

    // Texts of the dispatch.
    static constexpr const char* kIncorrectFrameType = "Incorrect Rs232Frame type.";
    static constexpr const char* kSibCrcError = "[SIB] Trace CRC Error.";
    static constexpr const char* kInfoPrefix = "[LumInfo] ";
    static constexpr const char* kLostPrefix = "[Lost] PS: ";

    TraceDecoder();
    ~TraceDecoder();
    TraceDecoder(const TraceDecoder&) = delete;
    TraceDecoder& operator=(const TraceDecoder&) = delete;

    // --- set-up (engine) ---
    // The databases of processor 0 and processor 1 (not owned); true.
    bool SetPrimaryDb(const TargetTypeDB* db);
    bool SetSecondaryDb(const TargetTypeDB* db);
    const TargetTypeDB* PrimaryDb() const { return primaryDb_; }
    const TargetTypeDB* SecondaryDb() const { return secondaryDb_; }
    // Trace id -> definition, read with the database block.
    TraceMessageDefMap& TraceMessages() { return traceMessages_; }
    const TraceMessageDefMap& TraceMessages() const { return traceMessages_; }
    // The open log stores raw frames (the engine's log-format flag).
    void SetRawFrameLog(bool on) { rawFrameLog_.store(on, std::memory_order_relaxed); }
    bool RawFrameLog() const { return rawFrameLog_.load(std::memory_order_relaxed); }
    // Receivers of a connection or dump decoding; ClearReceivers (disconnect,
    // end of dump decoding) drops all five.
    // With a PS receiver that takes deferred texts (TakesDeferredText), the
    // index and brief traces of a raw-frame capture are delivered with their
    // text left to ComposeDeferredText wherever the record's lines, its errors
    // and the WiFi decoder's lines come out the same without it.
    void SetReceivers(const PsDecoderReceivers& receivers) {
        receivers_ = receivers;
        deferTexts_ = receivers.ps && receivers.ps->TakesDeferredText();
    }
    void ClearReceivers() {
        receivers_ = {};
        deferTexts_ = false;
    }
    const PsDecoderReceivers& Receivers() const { return receivers_; }
    void SetDumpFileDecoding(bool on) { dumpFileDecoding_ = on; }
    bool DumpFileDecoding() const { return dumpFileDecoding_; }
    // Ids of "TR_REDUMP_WARN", "TR_REDUMP_END_WARN" and "TST_MSG2" (-1: absent).
    void SetSpecialTraceIds(int32_t redumpWarnId, int32_t redumpEndWarnId, int32_t lostMessageId);
    int32_t RedumpWarnId() const { return redumpWarnId_; }
    int32_t RedumpEndWarnId() const { return redumpEndWarnId_; }
    int32_t LostMessageId() const { return lostMessageId_; }
    // The id of the last definition, in id order, whose name equals name
    // without regard to case; -1 when none.
    static int32_t LastTraceIdNamed(const TraceMessageDefMap& map, std::string_view name);
    // The module id of "MOD_BCHS" (kNoBchsModule: none).
    void SetBchsModuleId(int32_t id) { bchsModuleId_ = id; }
    int32_t BchsModuleId() const { return bchsModuleId_; }
    // The connection records raw dump files: live frames use the raw-dump
    // dispatch column and the decode filters.
    void SetRawDumpMode(bool on) { rawDumpMode_.store(on, std::memory_order_relaxed); }
    bool RawDumpMode() const { return rawDumpMode_.load(std::memory_order_relaxed); }
    // Module id -> 16-bit trace-class mask, and the SAP ids (copied). The
    // user interface sets them while the decoding threads read them: every
    // access holds the filter lock.
    void SetDecodeFilters(std::map<uint32_t, uint16_t> modules, std::set<uint32_t> saps);
    std::map<uint32_t, uint16_t> DecodeModuleFilter() const;
    std::set<uint32_t> DecodeSapFilter() const;
    // The module's trace-class mask in the filter; false when it has none.
    bool ModuleFilterMask(uint32_t moduleId, uint16_t* mask) const;
    // The engine's module names, for the statistics (not owned; may be null).
    void SetNameMaps(const PsNameMaps* names) { names_ = names; }
    const PsNameMaps* NameMaps() const { return names_; }
    // Defaults: the process-wide objects.
    void SetStatistics(PSStatistics* statistics);
    void SetCapability(const TargetCapability* capability);
    const TargetCapability& Capability() const { return *capability_; }
    // The trace and report parsers (not owned; null: their frames produce
    // nothing). They default to the built-in ones (DefaultTraceParser,
    // TraceParsing.h; DefaultReportParser, ReportDecoder.h).
    void SetTraceParser(PsTraceParser* parser) { traceParser_ = parser; }
    void SetReportParser(PsReportParser* parser) { reportParser_ = parser; }

    // --- reports (ReportDecoder.h) ---
    // The response-handler table (ResponseHandlers.h), written while no
    // frame is decoded.
    ResponseHandlers& Handlers() { return handlers_; }
    const ResponseHandlers& Handlers() const { return handlers_; }
    // The label of the reply to the read command about to be sent: the
    // start address as "0x%x" (memory read) or the variable's name
    // (global-variable read). Any thread.
    void SetPendingReadLabel(std::string_view label);
    std::string PendingReadLabel() const;
    // A copy of the connection's virtual-channel table (an entry per channel
    // id), each entry with a receive buffer of the decoder. Set while no
    // frame is decoded.
    void SetVirtualChannels(const std::vector<VirtualChannelEndpoint>& channels);
    PsVirtualChannelTable& VirtualChannels() { return virtualChannels_; }
    // The KDWP, CTI and RAZE header buffers (reports of processor 0 only).
    ReportBuffers& Buffers() { return reportBuffers_; }

    // --- decoding ---
    // One frame of processor 0. `redecode`: a stored frame decoded again in
    // a reader's area (never kLive from a reader). `compose` goes to the
    // trace parsers.
    void DecodePSFrame(uint8_t type, const uint8_t* data, int length, DecodeWorkArea area, bool redecode,
                       bool compose);
    // One frame of processor 1, against the secondary database, live in the
    // decoder's area for processor 1 (or in the given reader's area).
    void DecodeSecondaryPSFrame(uint8_t type, const uint8_t* data, int length, DecodeWorkArea area,
                                bool redecode);
    // A decoding error outside any frame (the splitter's error texts): an
    // InfoText to the information receiver and a kind-7 PS record to the PS
    // receiver (with the text as its type-7 raw frame in a raw-frame log).
    void ReportError(const std::string& text);
    // An information line to both information receivers ("[LumInfo] " first
    // when prefixed). Nothing without the first receiver.
    void ReportInfo(const std::string& text, bool prefixed);
    // The record time of a frame: all ones while RecordTimeOverride asks
    // for times derived from frame stamps, else the receive time of the
    // frame's bytes the splitter handed on (FrameReceiveTime), else
    // RecordTimeOverride when non-zero, else the local time now to the
    // millisecond. Used by every decoder.
    static FileTime GetRecordTime();
    // Records a (frame number, time stamp) pair on the process-wide
    // FrameTimeBase.
    static void UpdateFrameTimeBase(uint32_t frameNumber, uint32_t timeStamp);

    // --- primitives (frame types 96, 103-105, 112, 176-183; 133; 132) ---
    void DecodePrimitive(int kind, PsFrame& frame);
    void DecodeCompressedPrimitive(PsFrame& frame);
    void DecodeContainer(PsFrame& frame);
    // Container slots: 10, 9 or 5 by the target's container features.
    int ContainerSlotCount() const;

    // --- services for parsers ---
    // A decoding error of the frame: live, as ReportError but with the
    // frame's record; re-decoding, kept in the frame's area.
    void ReportFrameError(PsFrame& frame, std::string_view text);
    // An information line of a live frame (nothing while re-decoding).
    void ReportFrameInfo(const PsFrame& frame, const std::string& text, bool prefixed);
    // Live: counts a message of the module under the current frame type.
    void CountMessage(const PsFrame& frame, uint32_t moduleId);
    bool IsBchsModule(uint32_t moduleId) const { return static_cast<int32_t>(moduleId) == bchsModuleId_; }
    // True while the decode filters apply to the frame (live, raw-dump mode).
    bool DecodeFilterActive(const PsFrame& frame) const { return frame.Live() && RawDumpMode(); }
    bool ModuleInFilter(uint32_t moduleId) const;
    // A primitive passes when its source, destination or SAP is listed (one
    // look under the filter lock).
    bool PrimitiveInFilter(uint32_t srcModId, uint32_t destModId, uint32_t sapId) const;
    // Live: the area's PS record to the PS receiver (or the second one);
    // the system trace to the SYS receiver. Nothing while re-decoding.
    void DeliverPs(const PsFrame& frame, bool secondReceiver = false);
    void DeliverSys(const PsFrame& frame);
    // Re-decoding: appends a copy of the area's PS record to its pending
    // queue (a frame that yields several records).
    void QueuePending(const PsFrame& frame);
    // Live, unless a handover was seen: UpdateFrameTimeBase.
    void UpdateTimeBase(const PsFrame& frame, uint32_t frameNumber, uint32_t timeStamp);

    // --- work areas ---
    DecodeChannel& Channel(DecodeWorkArea area) { return channels_[AreaIndex(area)]; }
    DecodeChannel& SecondaryChannel() { return channels_[kSecondaryIndex]; }
    // The errors the last re-decoding in that area found (until ClearPending).
    const std::vector<std::string>& RedecodeErrors(DecodeWorkArea area) const {
        return channels_[AreaIndex(area)].errors;
    }
    // The end of a splitter run: clears the live record of processor 0 / 1.
    void ClearLiveRecord() { channels_[0].ps.Clear(); }
    void ClearSecondaryRecord() { channels_[kSecondaryIndex].ps.Clear(); }

    // --- PsFrameRedecoder (the record stores) ---
    PS_Trc_Prim& PsWorkRecord(DecodeWorkArea area) override { return Channel(area).ps; }
    SYS_Trace& SysWorkRecord(DecodeWorkArea area) override { return Channel(area).sys; }
    void RedecodePSFrame(uint8_t frameType, const uint8_t* data, int length, DecodeWorkArea area) override;
    size_t PendingCount(DecodeWorkArea area) const override {
        return channels_[AreaIndex(area)].pending.size();
    }
    PS_Trc_Prim& PendingAt(DecodeWorkArea area, size_t i) override { return Channel(area).pending.at(i); }
    void ClearPending(DecodeWorkArea area) override;
    // The deferred text of a live trace record, composed from its raw frame
    // against the trace definitions and database in force; the record's
    // text is then as the decoder would have delivered it. True when the
    // record's text is complete (also for one that had none deferred).
    bool ComposeDeferredText(PS_Trc_Prim& record) const override;
    // A live trace frame of processor 0 may leave its text for later.
    bool MayDeferText(const PsFrame& frame) const {
        return deferTexts_ && frame.Live() && !frame.secondary && RawFrameLog();
    }

private:
    static constexpr size_t kAreaCount = 3;
    static constexpr size_t kSecondaryIndex = kAreaCount;
    static size_t AreaIndex(DecodeWorkArea area);

    void StampPsRecord(PsFrame& frame, bool attachRawFrame);
    void StampSysRecord(DecodeChannel& channel, uint8_t type, const uint8_t* data, int length);
    void Dispatch(PsFrame& frame, bool rawDumpColumn);
    void DispatchSecondary(PsFrame& frame);
    // One dispatch-table entry: what to do with the frame, and the kind.
    void RunRoute(PsFrame& frame, uint8_t route, uint8_t kind);
    void RunTraceRoute(PsFrame& frame, uint8_t route, uint8_t kind);
    void DecodeStoredError(PsFrame& frame);
    void DecodeStoredPayload(PsFrame& frame);
    void DecodeTunnel(PsFrame& frame);
    void DecodeLossIndicator(PsFrame& frame);
    void DecodeSibError(PsFrame& frame);
    // Delivers an error with the given record as its carrier.
    void DeliverError(PS_Trc_Prim& record, const std::string& text);
    // Primitive steps (PrimitiveDecoding.cpp).
    bool ReadPrimitiveHeader(PsHeaderReader& header, PsFrame& frame, const char* structName,
                             HeaderLayout& layout, bool statisticsPass, int64_t& localLength,
                             int64_t& peerLength);
    void FailPrimitive(PsFrame& frame, std::string_view text);
    bool CheckBuffers(PsFrame& frame, int headerSize, int64_t localLength, int64_t tailLength);
    bool Decompress(PsFrame& frame, const uint8_t* source, int64_t length, int& produced,
                    const char* failureText);
    bool TakeCompressedPart(PsFrame& frame, const uint8_t* source, int64_t length, uint32_t offset,
                            uint32_t origLength, bool localPart);
    bool CheckContainerSlot(PsFrame& frame, int slot, uint32_t offset, uint32_t length, int produced);
    void FinishPrimitive(PsFrame& frame, bool secondReceiver);

    const TargetTypeDB* primaryDb_ = nullptr;
    const TargetTypeDB* secondaryDb_ = nullptr;
    TraceMessageDefMap traceMessages_;
    std::atomic<bool> rawFrameLog_{false};
    DecodeChannel channels_[kAreaCount + 1];
    PsDecoderReceivers receivers_;
    bool deferTexts_ = false; // receivers_.ps takes deferred texts
    bool dumpFileDecoding_ = false;
    int32_t redumpWarnId_ = -1;
    int32_t redumpEndWarnId_ = -1;
    int32_t lostMessageId_ = -1;
    int32_t bchsModuleId_ = kNoBchsModule;
    std::atomic<bool> rawDumpMode_{false};
    mutable ACriticalSection filterLock_;
    std::map<uint32_t, uint16_t> moduleFilter_;
    std::set<uint32_t> sapFilter_;
    const PsNameMaps* names_ = nullptr;
    PSStatistics* statistics_;
    const TargetCapability* capability_;
    PsTraceParser* traceParser_ = nullptr;
    PsReportParser* reportParser_ = nullptr;
    ResponseHandlers handlers_;
    PsVirtualChannelTable virtualChannels_;
    ReportBuffers reportBuffers_;
    mutable ACriticalSection labelLock_;
    std::string pendingReadLabel_;
};

// Entry functions for the frame splitter (commFrame), the decoder as context.
// A PS frame of processor 0 (with data and decoder) / of processor 1 (with
// data, a length and decoder), live.
void OnPSFrame(const uint8_t* typeByte, const uint8_t* data, int length, void* decoder);
void OnSecondaryPSFrame(const uint8_t* typeByte, const uint8_t* data, int length, void* decoder);
// The splitter's error texts: ReportError.
void OnPSErrorText(const std::string& text, void* decoder);
// The end of a run of the splitter that feeds processor 0's / 1's frames.
void OnPSRunEnd(void* decoder);
void OnSecondaryPSRunEnd(void* decoder);
