#pragma once
// The layer-1 trace decoder: every verified layer-1 frame payload arrives at
// OnL1Bytes and is walked message by message. A message is a control message
// (first byte 0xF9..0xFF: frame-number and time marks, handover, loss
// reports, virtual-channel data) or an ordinary trace message whose 1..3
// header bytes select a group and a definition of the layer-1 trace group
// table, which gives its length, parameters and format text.
//
// Two modes, chosen by the raw-storage flag:
//   - decode mode: each message becomes one L1_Trace per line of its format
//     text, fully formatted, delivered at once;
//   - raw-storage mode: each message becomes L1_Trace records carrying the
//     message's bytes and no text; the layer-1 store decodes them later
//     through the L1FrameRedecoder interface (replay into a work area queue).
//
// The decoder also keeps the process-wide layer-1 time base (FrameTimeBase),
// counts into L1Statistics, reports losses and database mismatches as
// information texts and routes virtual-channel data to its channel table.
//
// Threads: OnL1Bytes, StoreL1Message, live DecodeL1Message and ReportWarning
// run on the layer-1 splitter thread; replay runs on the reading threads, each
// in its own work area. Set-up calls (receivers, table, database, channels,
// mode) are made while no frame is decoded.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DecodedRecordReceivers.h"
#include "DecodedRecords.h"
#include "RecordRedecoder.h"
#include "VirtualChannelEndpoint.h"

class L1TraceGroup;
class L1TraceGroupTable;
class L1Statistics;
class TargetCapability;
class TargetTypeDB;
struct L1TraceArg;
struct L1TraceDef;
struct FrameTimeBase;

// The warning receiver with context: every warning (database mismatches,
// splitter errors) also goes here with its context value.
using L1WarningFn = void (*)(const InfoText& text, void* context);

// The receivers of the layer-1 decoder. Any may be null; decoding runs only
// while `l1` is set.
struct L1DecoderReceivers {
    L1RecordReceiver* l1 = nullptr;
    InfoTextReceiver* info = nullptr;
    L1WarningFn warning = nullptr;
    void* warningContext = nullptr;
    InfoTextReceiver* info2 = nullptr;
};

// One virtual channel as the decoder sees it (VirtualChannelEndpoint.h):
// the decoder copies the data into a buffer of the channel's size before
// each call.
using L1VirtualChannelEndpoint = VirtualChannelEndpoint;

class L1TraceDecoder : public L1FrameRedecoder {
public:
    // Bytes of a channel's data buffer, and the most data one message may carry.
    static constexpr int kVirtualChannelBufferSize = 8192;
    static constexpr int kMaxVirtualChannelData = 8188;
    // Room of a formatted line (a line keeps its first kMaxLineLength characters).
    static constexpr int kMaxLineLength = 255;
    // Frames of one hyperframe, and the backward step below which a smaller
    // frame number is taken as jitter rather than a wrap.
    static constexpr uint32_t kHyperframe = 2715648;
    static constexpr uint32_t kWrapThreshold = 2710000;

    // One work area: the slots persist between messages.
    struct ReceiveState {
        L1_Trace main;               // ordinary, L1Time, handover, loss and warning records
        L1_Trace sim;                // L1Time of further SIMs
        L1_Trace ul1;                // UL1Time records (ul1TimeStamp -1 at construction)
        std::vector<L1_Trace> queue; // replay only
    };

    L1TraceDecoder();
    ~L1TraceDecoder();
    L1TraceDecoder(const L1TraceDecoder&) = delete;
    L1TraceDecoder& operator=(const L1TraceDecoder&) = delete;

    // --- set-up ---
    // The group table of the main processor's database (not owned; null: no
    // message is known). Replaced whenever a database is read.
    void SetGroupTable(const L1TraceGroupTable* table) { groups_ = table; }
    // The database used for enumeration names (not owned); always true.
    bool SetDatabase(const TargetTypeDB* db);
    void SetReceivers(const L1DecoderReceivers& receivers) { receivers_ = receivers; }
    const L1DecoderReceivers& Receivers() const { return receivers_; }
    void SetRawFrameLog(bool raw) { rawFrameLog_ = raw; }
    bool RawFrameLog() const { return rawFrameLog_; }
    // A copy of the connection's channel table (made at connect).
    void SetVirtualChannels(const std::vector<L1VirtualChannelEndpoint>& channels);
    // Defaults: TargetCapability::Global(), L1Statistics::Global(), TheFrameTimeBase.
    void SetCapability(const TargetCapability* capability);
    void SetStatistics(L1Statistics* statistics);
    void SetTimeBase(FrameTimeBase* base);

    // Connect and dump-file decoding, before the receivers are set: zeroes the
    // frame numbers and times of the live slots and resets the time base.
    void Reset();

    // --- live decoding ---
    // One frame payload; the result of the last message decoder.
    int OnL1Bytes(const uint8_t* bytes, int length);
    int DecodeL1Message(const uint8_t* message, int remaining, ReceiveState& state, bool replay);
    int StoreL1Message(const uint8_t* message, int remaining, ReceiveState& state);

    // Information text to both information receivers, stamped with the record time.
    void ReportInfo(const std::string& text);
    // A warning: information receiver, warning receiver and a type-2 layer-1
    // record (in raw-storage mode carrying the text as a 0xFC 0xFF message).
    void ReportWarning(const std::string& text);

    // Renders one parameter into out (at most 255 characters and a NUL): the
    // message bytes it took, or -1 for an unknown parameter type. The caller
    // guarantees the parameter's bytes (L1TraceArg::ByteCount) are present.
    int FormatParameter(const uint8_t* data, const L1TraceArg& arg, int module, char* out,
                        bool littleEndian) const;

    // Read and cleared by the engine's throughput poll; cleared at connect.
    bool TakeL1Activity() { return l1Activity_.exchange(false, std::memory_order_relaxed); }
    void ClearL1Activity() { l1Activity_.store(false, std::memory_order_relaxed); }

    ReceiveState& State(DecodeWorkArea area) { return states_[AreaIndex(area)]; }

    // --- L1FrameRedecoder ---
    int RedecodeL1Message(const uint8_t* message, int length, DecodeWorkArea area) override;
    size_t L1PendingCount(DecodeWorkArea area) const override;
    L1_Trace& L1PendingAt(DecodeWorkArea area, size_t i) override;
    void ClearL1Pending(DecodeWorkArea area) override;

private:
    struct Header {
        int module = 0;
        uint32_t message = 0;
        int length = 0;
    };
    static size_t AreaIndex(DecodeWorkArea area);
    // Reads an ordinary message's header; false when the bytes run out.
    bool ReadHeader(const uint8_t* message, int remaining, Header& h) const;
    // Lookup and length check; null after reporting (when `report`).
    const L1TraceDef* Lookup(const Header& h, int remaining, bool report, bool rawMode,
                             const L1TraceGroup** group);
    int DecodeOrdinary(const uint8_t* message, int remaining, ReceiveState& state, bool replay);
    int StoreOrdinary(const uint8_t* message, int remaining, ReceiveState& state);
    int DecodeControl(const uint8_t* message, int remaining, ReceiveState& state, bool replay);
    int StoreControl(const uint8_t* message, int remaining, ReceiveState& state);
    // Live: to the receiver, then counted; replay: a copy to the queue.
    void Deliver(L1_Trace& slot, ReceiveState& state, bool replay, uint8_t type, int length);
    // The time of an L1Time message without time stamp (updates the time base).
    uint32_t DeriveTime(uint32_t frame, const L1_Trace& main) const;
    void ReportTooShort(int remaining, const Header& h, const L1TraceGroup& group, const L1TraceDef& def);
    bool Supports(uint32_t feature) const;
    // FormatParameter, also telling the length of the text in out.
    int RenderParameter(const uint8_t* data, const L1TraceArg& arg, int module, char* out, bool littleEndian,
                        int& outLength) const;
    static std::string StatisticsName(void* context, int module, int message);
    // An ordinary message counted: within OnL1Bytes into the frame's tally
    // (told to the statistics once, at the frame's end), else at once.
    void CountOrdinary(const Header& h, int records, int bytes);
    void FlushTally();

    // The message totals of the frame OnL1Bytes is decoding, and whether the
    // statistics keep their per-message items (asked once a frame).
    struct MessageTally {
        bool open = false;
        bool items = false;
        int64_t records = 0;
        int64_t bytes = 0;
    };

    const L1TraceGroupTable* groups_ = nullptr;
    L1DecoderReceivers receivers_;
    bool rawFrameLog_ = false;
    std::array<ReceiveState, 3> states_;
    std::vector<L1VirtualChannelEndpoint> channels_;
    std::vector<std::unique_ptr<uint8_t[]>> channelBuffers_;
    std::atomic<bool> l1Activity_{false};
    const TargetTypeDB* db_ = nullptr;
    const TargetCapability* capability_;
    L1Statistics* statistics_;
    MessageTally tally_;
    FrameTimeBase* timeBase_;
};

// Plain entry functions for the frame splitter (L1FrameCallback and
// L1ErrorCallback): nothing when a pointer is null or the length zero.
void L1TraceDecoderOnFrame(const uint8_t* payload, int length, void* decoder);
void L1TraceDecoderOnError(const std::string& text, void* decoder);
