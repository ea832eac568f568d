// L1TraceDecoder: message headers, control messages, the layer-1 time base,
// parameter rendering, format texts, warnings, raw storage and the replay of
// stored messages through the layer-1 store.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "L1RecordingReceivers.h"
#include "L1Statistics.h"
#include "L1TraceDecoder.h"
#include "L1TraceGroupTable.h"
#include "L1_TraceDB.h"
#include "RecordTime.h"
#include "StoreTestSupport.h"
#include "TargetCapability.h"
#include "TargetTypeDB.h"
#include "TestTargetDb.h"

using Bytes = std::vector<uint8_t>;

namespace {

// Fixed clock value put into RecordTimeOverride, so that record times can be compared exactly.
constexpr FileTime kL1T0 = 130000000000000000ull;

// Types 1 to 4 are numbers of that many bytes, 0 is a character, 5 an index into the group's
// string list, and 6, 7 and 8 are enumerations of 4, 1 and 2 bytes. Alignment 0 pads on the left,
// 1 on the right.
L1TraceArg Arg(uint32_t type, int32_t display = L1TraceArg::kUnsignedDecimal, uint8_t width = 0,
               uint8_t alignment = 0) {
    L1TraceArg a;
    a.type = type;
    a.displayKind = display;
    a.width = width;
    a.alignment = alignment;
    return a;
}

// The defaults matter to the expectations: kind 1 comes back as the record type, and of the class
// word 0x1234 the low byte 0x34 comes back as the message class.
L1TraceDef Def(const std::string& name, const std::string& format, std::vector<L1TraceArg> params = {},
               int16_t length = 0, int32_t kind = 1, uint32_t classWord = 0x1234) {
    L1TraceDef d;
    d.name = name;
    d.format = format;
    d.params = std::move(params);
    d.length = length;
    d.kind = kind;
    d.classWord = classWord;
    return d;
}

// `groups` groups "G0".."Gn", each with `messages` definitions "M0".. of
// format "G<g>M<m>" without parameters.
L1TraceGroupTable PlainTable(int groups, int messages) {
    L1TraceGroupTable t;
    for (int g = 0; g < groups; ++g) {
        L1TraceGroup group;
        group.name = "G" + std::to_string(g);
        group.id = g;
        for (int m = 0; m < messages; ++m)
            group.definitions.push_back(Def("M" + std::to_string(m), group.name + "M" + std::to_string(m)));
        t.groups.push_back(group);
    }
    return t;
}

// Joins the decoder to a group table, statistics, a time base and recording receivers, all owned
// by the fixture. The decoder gets pointers, so a test may assign a new table_ after SetUp and the
// decoder sees it. decoder_ is declared last and is therefore destroyed before the objects it
// points to.
class L1Decoder : public testing::Test {
protected:
    void SetUp() override {
        ResetStoreGlobals();
        RecordTimeOverride = kL1T0;
        decoder_.SetStatistics(&stats_);
        decoder_.SetTimeBase(&base_);
        decoder_.SetReceivers(rx_.Receivers());
        decoder_.SetGroupTable(&table_);
        // Reset also writes into the time base, so it comes after SetTimeBase.
        decoder_.Reset();
    }
    void TearDown() override { ResetStoreGlobals(); }

    // Decodes one payload live; the records delivered.
    const std::vector<L1_Trace>& Feed(const Bytes& payload) {
        decoder_.OnL1Bytes(payload.data(), static_cast<int>(payload.size()));
        // This is the recorder's own list, not a copy. It grows with each call until rx_.Clear(),
        // so a test that needs the records after a clear must copy them first.
        return rx_.l1.records;
    }

    L1TraceGroupTable table_;
    L1Statistics stats_;
    FrameTimeBase base_;
    RecordingL1DecoderReceivers rx_;
    L1TraceDecoder decoder_;
};

// ------------------------------------------------------------- headers

struct HeaderCase {
    Bytes bytes;
    // Selects a target with the kL1Vornak capability, where module and message number take one
    // whole byte each.
    bool vornak;
    uint32_t module;
    uint32_t message;
    // Expected return value of DecodeL1Message: the number of bytes the message took, header
    // included.
    int consumed;
};

// In a one-byte header the upper three bits are the module and the lower five the message: 0x25 is
// 1 * 32 + 5, module 1 message 5, and 0xDF is 6 * 32 + 31. First bytes from 0xE0 up lead to the
// two- and three-byte forms. The table needs 30 groups of 200 messages so that module 24 with
// message 129 can be found.
TEST_F(L1Decoder, OrdinaryMessageHeaders) {
    table_ = PlainTable(30, 200);
    table_.groups[3].definitions[7].length = 4; // consumed on vornak targets: 4 + 2
    const HeaderCase cases[] = {
        {{0x25}, false, 1, 5, 1},
        {{0x00}, false, 0, 0, 1},
        {{0xDF}, false, 6, 31, 1},
        {{0xE0, 0x10}, false, 7, 0x10, 2},
        {{0xE8, 0x45}, false, 12, 5, 2},
        {{0xF8, 0xC1, 0x0A}, false, 24, 129, 3},
        // Not a control message in decode mode: an ordinary 3-byte header.
        {{0xF9, 0xD3, 0x08, 0, 0, 0, 0}, false, 24, 0x13, 3},
        {{0x03, 0x07, 0, 0, 0, 0}, true, 3, 7, 6},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        TargetCapability caps;
        if (c.vornak)
            caps.Set(TargetCapability::kL1Vornak);
        decoder_.SetCapability(&caps);
        rx_.Clear();
        L1TraceDecoder::ReceiveState& live = decoder_.State(DecodeWorkArea::kLive);
        EXPECT_EQ(decoder_.DecodeL1Message(c.bytes.data(), static_cast<int>(c.bytes.size()), live, false),
                  c.consumed);
        // The plain definitions hold one line of text without parameters, so one message gives
        // exactly one record.
        ASSERT_EQ(rx_.l1.records.size(), 1u);
        const L1_Trace& r = rx_.l1.records[0];
        EXPECT_EQ(r.moduleId, c.module);
        EXPECT_EQ(r.messageId, c.message);
        EXPECT_EQ(r.messageClass, 0x34u);
        EXPECT_EQ(r.recordType, 1);
        EXPECT_EQ(r.text, "G" + std::to_string(c.module) + "M" + std::to_string(c.message));
        // The capability object lives for one pass of the loop, so the decoder must let go of it
        // before it is destroyed.
        decoder_.SetCapability(nullptr);
    }
    // Reading the activity flag also clears it, hence true once and then false, although several
    // messages were decoded.
    EXPECT_TRUE(decoder_.TakeL1Activity());
    EXPECT_FALSE(decoder_.TakeL1Activity());
}

// With the raw log on, 0xF9 0xD0 plus n is data for virtual channel n: 0xD3 goes to channel 3, and
// the callback gets what follows the first four bytes. With the log off, the same opening bytes
// are an ordinary header, as in the test above.
TEST_F(L1Decoder, RawStorageTakesF9D0AsVirtualChannelData) {
    // The endpoint is a plain function pointer with a context pointer, so the callback is static
    // and finds its object through the context. It copies the buffer because the payload passed to
    // Feed is a temporary.
    struct Sink {
        int channel = -1;
        Bytes data;
        static void Data(int channel, int length, const uint8_t* buffer, void* context) {
            auto* s = static_cast<Sink*>(context);
            s->channel = channel;
            s->data.assign(buffer, buffer + length);
        }
    } sink;
    std::vector<L1VirtualChannelEndpoint> channels(4);
    channels[3] = {&Sink::Data, &sink};
    decoder_.SetVirtualChannels(channels);
    decoder_.SetRawFrameLog(true);
    Feed({0xF9, 0xD3, 0x08, 0x00, 'a', 'b', 'c'});
    EXPECT_EQ(sink.channel, 3);
    EXPECT_EQ(sink.data, (Bytes{'a', 'b', 'c'}));
    EXPECT_TRUE(rx_.l1.records.empty());
    // A missing channel drops the rest of the payload silently.
    sink.channel = -1;
    // The closing 0x25 would otherwise be a message header for module 1. The table is empty here,
    // so decoding it would bring a warning; that none arrives shows the byte was dropped with the
    // channel data.
    Feed({0xF9, 0xD1, 0, 0, 'x', 0x25});
    EXPECT_EQ(sink.channel, -1);
    EXPECT_TRUE(rx_.l1.records.empty());
    EXPECT_TRUE(rx_.warnings.empty());
}

// ------------------------------------------------------ control messages

struct ControlCase {
    const char* name;
    Bytes bytes;
    // Capabilities switched on for the case. They decide whether a time message carries a
    // four-byte stamp at its end, and so how many bytes it takes.
    std::vector<uint32_t> features;
    // With 0 here the type, frame, time and text of the row are not compared, just the number of
    // bytes consumed.
    int records;
    int32_t type;
    uint32_t frame;
    uint32_t targetTime;
    const char* text;
    int consumed;
};

// Numbers in these messages are big-endian. 0xFF holds a three-byte frame and a two-byte count,
// then the stamp if the target sends one; without a stamp, and with nothing else known, the target
// time equals the frame. The bracketed number is the frame modulo 104: 1000 = 9 * 104 + 64, and
// 16777215 leaves 39. A message cut short gives no record and uses up the rest of the buffer.
TEST_F(L1Decoder, ControlMessagesInDecodeMode) {
    // After 0xF9 the low half n of the second byte picks the variant. At both ends tested the name
    // ends in 17 - n, and the record type is 21 - n for 0xF0 to 0xFF and 37 - n for 0xE0 to 0xEF:
    // 0xFF gives L1Time_2 with type 6. In a loss report the low bits mark the groups, lowest
    // first: 0xC5 has bits 0 and 2 set and prints 1 0 1 0.
    const ControlCase cases[] = {
        {"L1Time", {0xFF, 0x00, 0x03, 0xE8, 0x00, 0x07}, {}, 1, 3, 1000, 1000, "L1Time 1000(64) : 7", 6},
        {"L1Time, largest frame and count",
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x05},
         {TargetCapability::kL1Timestamp},
         1,
         3,
         16777215,
         5,
         "L1Time 16777215(39) : 65535",
         10},
        {"L1Time, frame and count 0",
         {0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
         {TargetCapability::kL1Timestamp},
         1,
         3,
         0,
         0,
         "L1Time 0(0) : 0",
         10},
        {"L1Time stamped",
         {0xFF, 0x00, 0x00, 0x10, 0x00, 0x01, 0x00, 0x00, 0x12, 0x34},
         {TargetCapability::kL1Timestamp},
         1,
         3,
         16,
         0x1234,
         "L1Time 16(16) : 1",
         10},
        {"L1Time stamped SIM1",
         {0xFF, 0x00, 0x00, 0x10, 0x00, 0x01, 0x00, 0x00, 0x12, 0x34},
         {TargetCapability::kL1TimestampSim1},
         1,
         3,
         16,
         0x1234,
         "L1Time 16(16) : 1",
         10},
        {"handover",
         {0xFE, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00, 0x99},
         {},
         1,
         0,
         32,
         153,
         "Handover : frame:32 <--> time:153",
         8},
        {"data lost",
         {0xFD},
         {},
         1,
         2,
         0,
         0,
         "Some data are lost, and not sent to pc. (UART buffer full!)",
         1},
        {"messages lost 0",
         {0xFC, 0x00},
         {},
         1,
         2,
         0,
         0,
         "Some data are lost, and not sent to pc. (UART buffer full!)",
         2},
        {"messages lost 5",
         {0xFC, 0x05},
         {},
         1,
         2,
         0,
         0,
         "5 msg lost in this frame. (L1 trace buffer full!)",
         2},
        {"stored warning skipped live", {0xFC, 0xFF, 'x', 0}, {}, 0, 0, 0, 0, "", 2},
        {"UL1Time",
         {0xFB, 0x00, 0x01, 0x00, 0x00, 0x00, 0x03, 0x00, 0x02},
         {},
         1,
         5,
         2,
         1,
         "UL1Time 1(2) : 3",
         9},
        {"UL1Time stamped",
         {0xFB, 0x00, 0x01, 0x00, 0x00, 0x00, 0x03, 0x00, 0x02, 0x00, 0x00, 0x00, 0x50},
         {TargetCapability::kUl1Timestamp},
         1,
         5,
         2,
         1,
         "UL1Time 1(2) : 3",
         13},
        {"filler", {0xFA}, {}, 0, 0, 0, 0, "", 1},
        {"SIM L1Time F0",
         {0xF9, 0xF0, 0x00, 0x00, 0x64, 0x00, 0x02},
         {},
         1,
         21,
         100,
         0,
         "L1Time_17 100(100) : 2",
         7},
        {"SIM L1Time FF stamped",
         {0xF9, 0xFF, 0x00, 0x00, 0x64, 0x00, 0x02, 0x00, 0x00, 0x00, 0x09},
         {TargetCapability::kL1Timestamp},
         1,
         6,
         100,
         9,
         "L1Time_2 100(100) : 2",
         11},
        {"UL1Time E0",
         {0xF9, 0xE0, 0x00, 0x01, 0x00, 0x00, 0x00, 0x03, 0x00, 0x02},
         {},
         1,
         37,
         2,
         1,
         "UL1Time_17 1(2) : 3",
         10},
        {"UL1Time EF stamped",
         {0xF9, 0xEF, 0x00, 0x01, 0x00, 0x00, 0x00, 0x03, 0x00, 0x02, 0, 0, 0, 7},
         {TargetCapability::kUl1Timestamp},
         1,
         22,
         2,
         1,
         "UL1Time_2 1(2) : 3",
         14},
        {"loss report",
         {0xF9, 0xC5, 0x00, 0x00, 0x03, 0x00, 0x05, 0x00, 0x02, 0x00, 0x00, 0x00},
         {},
         1,
         2,
         0,
         0,
         "3 msg lost in this frame. Total 8 bytes. Group 0~3: 1 0 1 0 . (L1 trace buffer full!)",
         12},
        {"truncated L1Time", {0xFF, 0x00, 0x01}, {}, 0, 0, 0, 0, "", 3},
        {"truncated stamped L1Time",
         {0xFF, 0x00, 0x01, 0, 0, 0, 0},
         {TargetCapability::kL1Timestamp},
         0,
         0,
         0,
         0,
         "",
         7},
        {"truncated handover", {0xFE, 0, 0, 1, 0, 0, 0}, {}, 0, 0, 0, 0, "", 7},
        {"truncated 0xFC", {0xFC}, {}, 0, 0, 0, 0, "", 1},
        {"truncated UL1Time", {0xFB, 0, 1, 0, 0, 0, 3, 0}, {}, 0, 0, 0, 0, "", 8},
        {"0xF9 below 7 bytes", {0xF9, 0xF0, 0, 0, 0x64, 0}, {}, 0, 0, 0, 0, "", 6},
        {"truncated loss report", {0xF9, 0xC0, 0, 0, 0, 0, 0, 0}, {}, 0, 0, 0, 0, "", 8},
    };
    for (const ControlCase& c : cases) {
        SCOPED_TRACE(c.name);
        TargetCapability caps;
        for (uint32_t f : c.features)
            caps.Set(f);
        decoder_.SetCapability(&caps);
        // Without this a handover or stamp from an earlier row would take part in deriving the
        // target time of a later one.
        decoder_.Reset();
        rx_.Clear();
        L1TraceDecoder::ReceiveState& live = decoder_.State(DecodeWorkArea::kLive);
        EXPECT_EQ(decoder_.DecodeL1Message(c.bytes.data(), static_cast<int>(c.bytes.size()), live, false),
                  c.consumed);
        ASSERT_EQ(static_cast<int>(rx_.l1.records.size()), c.records);
        if (c.records) {
            const L1_Trace& r = rx_.l1.records[0];
            EXPECT_EQ(r.recordType, c.type);
            EXPECT_EQ(r.frame, c.frame);
            EXPECT_EQ(r.targetTime, c.targetTime);
            EXPECT_EQ(r.text, c.text);
            // The record time comes from the overridden clock, not from any stamp in the message.
            EXPECT_EQ(r.time, kL1T0);
        }
        decoder_.SetCapability(nullptr);
    }
}

// Each loss message goes to both information receivers besides giving a layer-1 record. Only the
// count in 0xFC 0x07 adds to the overflow total; the zero count and 0xFD report a loss of unknown
// size and add nothing. One call of Feed is one frame, here of 2 + 2 + 1 = 5 bytes.
TEST_F(L1Decoder, LossMessagesReportInformationTexts) {
    Feed({0xFC, 0x00, 0xFC, 0x07, 0xFD});
    ASSERT_EQ(rx_.info.records.size(), 3u);
    EXPECT_EQ(rx_.info.records[0].text,
              "[Lost] L1: Some data are lost, and not sent to pc. (UART buffer full!)");
    EXPECT_EQ(rx_.info.records[1].text, "[Lost] L1: 7 msg lost in this frame. (L1 trace buffer full!)");
    EXPECT_EQ(rx_.info.records[0].time, kL1T0);
    EXPECT_EQ(rx_.info2.records.size(), 3u);
    EXPECT_EQ(stats_.OverflowMessages(), 7);
    EXPECT_EQ(stats_.Frames(), 1);
    EXPECT_EQ(stats_.Bytes(), 5);
}

// The capability covers UL1 stamps only, so 0xFF is six bytes long and 0xFB thirteen. The last
// byte, 0x00, is an ordinary message: it takes frame 10 from the L1Time, not the 2 of the UL1Time,
// while its target time is the newer UL1 stamp.
TEST_F(L1Decoder, UL1StampBecomesTheTimeOfLaterOrdinaryMessages) {
    table_ = PlainTable(1, 1);
    TargetCapability caps;
    caps.Set(TargetCapability::kUl1Timestamp);
    decoder_.SetCapability(&caps);
    const auto& r =
        Feed({0xFF, 0x00, 0x00, 0x0A, 0, 0, 0xFB, 0, 1, 0, 0, 0, 3, 0, 2, 0, 0, 0x12, 0x34, 0x00});
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[1].ul1TimeStamp, 0x1234);
    EXPECT_EQ(r[2].frame, 10u);
    EXPECT_EQ(r[2].targetTime, 0x1234u);
}

TEST_F(L1Decoder, RawStorageReadsControlFieldsAsLiveDecodingDoes) {
    TargetCapability caps;
    caps.Set(TargetCapability::kUl1Timestamp);
    decoder_.SetCapability(&caps);
    // Three messages in one payload, of 13, 14 and 12 bytes. A wrong length for any of them would
    // shift the start of the next one.
    const Bytes payload = {0xFB, 0x00, 0x01, 0x00, 0x00, 0x00, 0x03, 0x00, 0x02, 0x00, 0x00, 0x12, 0x34,
                           0xF9, 0xEF, 0x00, 0x05, 0x00, 0x00, 0x00, 0x03, 0x00, 0x06, 0x00, 0x00, 0x56,
                           0x78, 0xF9, 0xC5, 0x00, 0x00, 0x03, 0x00, 0x05, 0x00, 0x02, 0x00, 0x00, 0x00};
    // (record type, frame, target time, UL1 stamp) of each record.
    using Fields = std::tuple<int, uint32_t, uint32_t, int32_t>;
    auto fields = [](const std::vector<L1_Trace>& records) {
        std::vector<Fields> out;
        for (const L1_Trace& r : records)
            out.emplace_back(r.recordType, r.frame, r.targetTime, r.ul1TimeStamp);
        return out;
    };
    // The fields are copied out here because Feed returns the list that rx_.Clear() empties below.
    const std::vector<Fields> live = fields(Feed(payload));
    ASSERT_EQ(rx_.info.records.size(), 1u);
    const std::string liveLoss = rx_.info.records[0].text;
    rx_.Clear();
    decoder_.Reset();
    // Raw storage must extract the same numbers although it leaves the text out, since stored
    // records are still found by frame and time.
    decoder_.SetRawFrameLog(true);
    const auto& stored = Feed(payload);
    ASSERT_EQ(live.size(), 3u);
    EXPECT_EQ(fields(stored), live);
    for (const L1_Trace& r : stored)
        EXPECT_TRUE(r.text.empty());
    // For UL1Time the last field is the frame and the first the target time, so 00 01 ... 00 02
    // gives frame 2 and time 1. The stamp is kept apart in ul1TimeStamp.
    EXPECT_EQ(std::get<1>(live[0]), 2u);
    EXPECT_EQ(std::get<2>(live[0]), 1u);
    EXPECT_EQ(std::get<3>(live[0]), 0x1234);
    EXPECT_EQ(std::get<1>(live[1]), 6u);
    EXPECT_EQ(std::get<2>(live[1]), 5u);
    EXPECT_EQ(std::get<3>(live[1]), 0x5678);
    // The live state keeps the latest stamp, which following ordinary messages take as their
    // target time.
    EXPECT_EQ(decoder_.State(DecodeWorkArea::kLive).main.targetTime, 0x5678u);
    EXPECT_EQ(liveLoss, "[Lost] L1: 3 msg lost in this frame. Total 8 bytes. Group 0~3: 1 0 1 0 . (L1 trace "
                        "buffer full!)");
    // The record has no text in raw mode, but the information receiver still gets the full loss
    // text.
    ASSERT_EQ(rx_.info.records.size(), 1u);
    EXPECT_EQ(rx_.info.records[0].text, liveLoss);
    decoder_.SetCapability(nullptr);
}

// ------------------------------------------------------------- time base

Bytes L1Time(uint32_t frame) {
    // An L1Time without a stamp and with count 0. The frame has three bytes, so bits above the
    // 24th are dropped.
    return {0xFF,
            static_cast<uint8_t>(frame >> 16),
            static_cast<uint8_t>(frame >> 8),
            static_cast<uint8_t>(frame),
            0,
            0};
}
// A handover ties a three-byte frame to a four-byte target time, both with the highest byte first.
Bytes Handover(uint32_t frame, uint32_t time) {
    return {0xFE,
            static_cast<uint8_t>(frame >> 16),
            static_cast<uint8_t>(frame >> 8),
            static_cast<uint8_t>(frame),
            static_cast<uint8_t>(time >> 24),
            static_cast<uint8_t>(time >> 16),
            static_cast<uint8_t>(time >> 8),
            static_cast<uint8_t>(time)};
}

struct TimeCase {
    const char* name;
    std::vector<Bytes> payloads; // the last one is an L1Time
    // This flag and the next are set in the time base before the payloads are fed; they choose
    // whether a stored frame/time pair is used, and which of the two.
    bool baseKnown;
    bool useFirstPair;
    uint32_t expectedTime;
    bool trackingAfter;
};

// After a handover the time moves on with the frames: 500 + (1010 - 1000) = 510, while a small
// step back, to 995, gives 501. A large step back is a wrap of the 2715648-frame hyperframe: 100 +
// 2715648 - 2715000 = 748 frames, plus 10 is 758. The pairs work the same way: (100, 5000) gives
// 5050 for frame 150 and (10, 20) gives 160.
TEST_F(L1Decoder, TimeDerivationOfL1TimeWithoutStamp) {
    const TimeCase cases[] = {
        {"nothing known", {L1Time(1000)}, false, false, 1000, false},
        {"handover, forward", {Handover(1000, 500), L1Time(1010)}, false, false, 510, false},
        {"handover, 5 back", {Handover(1000, 500), L1Time(995)}, false, false, 501, false},
        {"handover, hyperframe wrap", {Handover(2715000, 10), L1Time(100)}, false, false, 758, false},
        {"last pair", {L1Time(150)}, true, false, 5050, true},
        {"first pair", {L1Time(150)}, true, true, 160, true},
        {"tracking after a pair", {L1Time(150), L1Time(160)}, true, false, 5060, true},
    };
    for (const TimeCase& c : cases) {
        SCOPED_TRACE(c.name);
        decoder_.Reset();
        rx_.Clear();
        // The flags and pairs are set after Reset because Reset clears them.
        base_.baseKnown = c.baseKnown;
        base_.useFirstPair = c.useFirstPair;
        base_.lastPair.Store(100, 5000);
        base_.firstPair.Store(10, 20);
        for (const Bytes& p : c.payloads)
            Feed(p);
        ASSERT_FALSE(rx_.l1.records.empty());
        // Only the last record is compared; the payloads before it just prepare the state.
        EXPECT_EQ(rx_.l1.records.back().targetTime, c.expectedTime);
        EXPECT_EQ(base_.tracking.load(), c.trackingAfter);
    }
    EXPECT_TRUE(base_.handoverSeen.load() == false); // the last case had no handover after Reset
}

// An ordinary message has no frame or time of its own. It takes both from the live state that the
// L1Time before it left behind, so the order within the payload matters.
TEST_F(L1Decoder, OrdinaryMessageCarriesFrameAndTimeOfTheL1TimeBeforeIt) {
    table_ = PlainTable(1, 1);
    Bytes payload = L1Time(1000);
    payload.push_back(0x00);
    const auto& r = Feed(payload);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].targetTime, 1000u);
    EXPECT_EQ(r[1].frame, 1000u);
    EXPECT_EQ(r[1].targetTime, 1000u);
    EXPECT_EQ(r[1].recordType, 1);
}

// Everything is first set to values that differ from the reset state, so a member that Reset
// forgets shows up.
TEST_F(L1Decoder, ResetRestoresTheTimeBase) {
    base_.handoverSeen = base_.tracking = base_.baseKnown = base_.useFirstPair = true;
    base_.firstPair.Store(1, 2);
    base_.lastPair.Store(3, 4);
    decoder_.State(DecodeWorkArea::kLive).main.frame = 77;
    decoder_.Reset();
    EXPECT_FALSE(base_.handoverSeen || base_.tracking || base_.baseKnown || base_.useFirstPair);
    // The two pairs have different empty values: -1 for the first pair, 0 for the last one.
    EXPECT_EQ(base_.firstPair.Load(), std::make_pair(-1, -1));
    EXPECT_EQ(base_.lastPair.Load(), std::make_pair(0, 0));
    EXPECT_EQ(decoder_.State(DecodeWorkArea::kLive).main.frame, 0u);
}

// ---------------------------------------------------- parameter rendering

struct ParamCase {
    L1TraceArg arg;
    Bytes data;
    bool littleEndian;
    const char* text;
    // The number of bytes taken from the data, or -1 for an unknown type.
    int result;
};

// The width counts the whole text, sign and 0x prefix included, so -1 at width 4 gets two spaces
// and 0xFF gets none. Values are sign-extended from their own size: 80 00 00 is -8388608. An
// unknown display kind prints Wrong_Type but still takes its bytes. A list index out of range
// gives a fixed text without padding, and an enumeration value without a name is shown as a signed
// number in brackets.
TEST_F(L1Decoder, FormatParameter) {
    TestTargetDb decl;
    decl.Declare({{TestDecl::Enum, "timer_state", "T_IDLE, T_RUN"}});
    TargetTypeDB db;
    ASSERT_TRUE(decl.LoadInto(db));
    decoder_.SetDatabase(&db);
    table_ = PlainTable(1, 1);
    table_.groups[0].stringList = {"IDLE", "NOT IDLE"};
    // Sets a width on purpose: T_RUN must come out without padding.
    auto enumArg = [](uint32_t type, const char* name) {
        L1TraceArg a = Arg(type);
        a.enumName = name;
        a.width = 9; // ignored by enumerations
        return a;
    };
    const ParamCase cases[] = {
        {Arg(1, L1TraceArg::kSignedDecimal, 4), {0xFF}, false, "  -1", 1},
        {Arg(1, L1TraceArg::kHexadecimal, 4), {0xFF}, false, "0xFF", 1},
        {Arg(1, L1TraceArg::kSignedDecimal, 4, 1), {0xFF}, false, "-1  ", 1},
        {Arg(2, L1TraceArg::kUnsignedDecimal), {0x01, 0x02}, false, "258", 2},
        {Arg(2, L1TraceArg::kUnsignedDecimal), {0x01, 0x02}, true, "513", 2},
        {Arg(3, L1TraceArg::kSignedDecimal), {0x80, 0x00, 0x00}, false, "-8388608", 3},
        {Arg(4, L1TraceArg::kSignedDecimal), {0xFF, 0xFF, 0xFF, 0xFE}, false, "-2", 4},
        {Arg(4, L1TraceArg::kUnsignedDecimal), {0xFF, 0xFF, 0xFF, 0xFE}, false, "4294967294", 4},
        {Arg(4, L1TraceArg::kHexadecimal), {0, 0, 0, 0}, false, "0x0", 4},
        {Arg(2, 7, 12, 1), {0, 1}, false, "Wrong_Type  ", 2},
        {Arg(0, 0, 3, 1), {'A'}, false, "A  ", 1},
        {Arg(0, 0, 3), {'A'}, false, "  A", 1},
        {Arg(5, 0, 10), {1}, false, "  NOT IDLE", 1},
        {Arg(5, 0, 40), {2}, false, "Incorrect index of stringList", 1},
        {enumArg(7, "timer_state"), {1}, false, "T_RUN", 1},
        {enumArg(8, "timer_state"), {0x00, 0x01}, false, "T_RUN", 2},
        {enumArg(8, "timer_state"), {0x01, 0x00}, true, "T_RUN", 2},
        {enumArg(6, "timer_state"), {0, 0, 0, 9}, false, "  (9)", 4},
        {enumArg(6, "timer_state"), {0xFF, 0xFF, 0xFF, 0xFF}, false, "  (-1)", 4},
        {enumArg(6, "timer_state"), {0x80, 0, 0, 0}, false, "  (-2147483648)", 4},
        {enumArg(7, "no_such_enum"), {1}, false, "  (1)", 1},
        {Arg(9), {1, 2, 3, 4}, false, "", -1},
    };
    for (const ParamCase& c : cases) {
        SCOPED_TRACE(c.text);
        char out[256];
        EXPECT_EQ(decoder_.FormatParameter(c.data.data(), c.arg, 0, out, c.littleEndian), c.result);
        EXPECT_STREQ(out, c.text);
    }
}

// The numbers are written without the printf family: the same text as
// "%d", "%u" and "0x%X" of the value, padded to the width on either side, for
// every size, both byte orders and the edges of each size.
TEST_F(L1Decoder, FormatParameterNumbersMatchPrintf) {
    std::vector<uint32_t> values = {0u, 1u, 9u, 10u, 0x7Fu, 0x80u, 0xFFu, 0x100u, 0x7FFFu, 0x8000u,
                                    0xFFFFu, 0x7FFFFFu, 0x800000u, 0xFFFFFFu, 0x7FFFFFFFu, 0x80000000u,
                                    0xFFFFFFFEu, 0xFFFFFFFFu, 1000000000u, 999999999u};
    // A fixed start value gives the same 200 numbers on every run. The arithmetic is unsigned, so
    // its overflow is defined and simply wraps.
    uint32_t x = 12345u;
    for (int i = 0; i < 200; ++i) {
        x = x * 1103515245u + 12345u;
        values.push_back(x);
    }
    for (uint32_t type = 1; type <= 4; ++type) {
        for (int32_t display : {L1TraceArg::kSignedDecimal, L1TraceArg::kUnsignedDecimal,
                                L1TraceArg::kHexadecimal}) {
            for (uint8_t width : {0, 1, 7, 12, 255}) {
                for (uint8_t alignment : {0, 1}) {
                    for (bool littleEndian : {false, true}) {
                        for (uint32_t v : values) {
                            const int n = static_cast<int>(type);
                            // Cuts the value to n bytes. Four bytes are handled apart because
                            // shifting a 32-bit number by 32 is undefined.
                            const uint32_t value = n == 4 ? v : v & ((1u << (8 * n)) - 1);
                            Bytes data(static_cast<size_t>(n));
                            // k counts from the lowest byte. For 0x0102 in two bytes,
                            // little-endian stores 02 01 and big-endian 01 02.
                            for (int k = 0; k < n; ++k)
                                data[static_cast<size_t>(littleEndian ? k : n - 1 - k)] =
                                    static_cast<uint8_t>(value >> (8 * k));
                            char text[64];
                            if (display == L1TraceArg::kSignedDecimal) {
                                // Moves the sign bit of an n-byte value to bit 31 and back again:
                                // with n = 3, 0x800000 shifted up by 8 is 0x80000000, and the
                                // signed shift down gives -8388608.
                                const int shift = 32 - 8 * n;
                                std::snprintf(text, sizeof text, "%d",
                                              static_cast<int32_t>(value << shift) >> shift);
                            } else if (display == L1TraceArg::kUnsignedDecimal) {
                                std::snprintf(text, sizeof text, "%u", value);
                            } else {
                                std::snprintf(text, sizeof text, "0x%X", value);
                            }
                            const std::string body = text;
                            // The comparison comes before the subtraction because both sides are
                            // unsigned: a text longer than the width would otherwise wrap to a
                            // huge padding. The total stays within 255 characters, which with the
                            // closing NUL fills out exactly.
                            const size_t pad = std::min<size_t>(width > body.size() ? width - body.size() : 0,
                                                                255 - body.size());
                            const std::string expected = alignment == 1 ? body + std::string(pad, ' ')
                                                                        : std::string(pad, ' ') + body;
                            char out[256];
                            // An ASSERT and not an EXPECT, so the first mismatch ends the test.
                            // The loops make 240 combinations of 220 values, 52800 checks.
                            ASSERT_EQ(decoder_.FormatParameter(data.data(), Arg(type, display, width, alignment),
                                                               0, out, littleEndian),
                                      n);
                            ASSERT_EQ(std::string(out), expected)
                                << "type " << type << " display " << display << " width " << int{width}
                                << " value " << value;
                        }
                    }
                }
            }
        }
    }
}

// A character parameter of 0 is an empty text (padding only); a string-list
// entry keeps its first 255 characters.
TEST_F(L1Decoder, FormatParameterNulCharacterAndLongListEntry) {
    table_ = PlainTable(1, 1);
    table_.groups[0].stringList = {std::string(300, 's')};
    char out[256];
    const uint8_t zero = 0;
    // The one zero byte serves twice: here as the NUL character, and below as index 0 into the
    // string list.
    EXPECT_EQ(decoder_.FormatParameter(&zero, Arg(0, 0, 3), 0, out, false), 1);
    EXPECT_STREQ(out, "   ");
    EXPECT_EQ(decoder_.FormatParameter(&zero, Arg(5, 0, 0), 0, out, false), 1);
    EXPECT_EQ(std::string(out), std::string(255, 's'));
    // The width is a minimum: a text already longer than 10 gets no padding and is not shortened
    // to it.
    EXPECT_EQ(decoder_.FormatParameter(&zero, Arg(5, 0, 10, 1), 0, out, false), 1);
    EXPECT_EQ(std::string(out), std::string(255, 's'));
}

// ---------------------------------------------------------- format texts

struct FormatCase {
    const char* name;
    L1TraceDef def;
    Bytes message;
    // One entry for each expected record, since every line shown becomes a record of its own.
    std::vector<std::string> lines;
    // Includes the one-byte header. It can be less than the message length when the format uses
    // fewer arguments than are defined.
    int consumed;
};

// Each percent sign takes the next argument, and once the arguments are used up it is printed as
// it stands. Output ends with the line of the last argument. In "v % w" one of two arguments is
// used, so 2 of the 3 bytes are consumed. Lines stop at 255 characters: a 7 leaves room for 254 of
// the 300 z. A parameter that no longer fits still takes its bytes, giving 1 + 4 + 1 = 6, or the
// next argument would be read from the wrong place.
TEST_F(L1Decoder, FormatTexts) {
    const std::string longText(300, 'z');
    const FormatCase cases[] = {
        {"two lines, two arguments", Def("M", "a %\nb %", {Arg(1), Arg(1)}), {0x00, 7, 9}, {"a 7", "b 9"}, 3},
        {"more percent signs than arguments", Def("M", "x % %%", {Arg(1)}), {0x00, 5}, {"x 5 %%"}, 2},
        {"fewer: ends at the end of the text",
         Def("M", "v % w", {Arg(1), Arg(1)}),
         {0x00, 5, 6},
         {"v 5 w"},
         2},
        {"lines after the last argument are not shown",
         Def("M", "a %\nb\nc", {Arg(1)}),
         {0x00, 5},
         {"a 5"},
         2},
        {"no arguments: one line", Def("M", "one\ntwo"), {0x00}, {"one"}, 1},
        {"tab", Def("M", "\t%", {Arg(1)}), {0x00, 1}, {"    1"}, 2},
        {"line cut at 255", Def("M", longText), {0x00}, {std::string(255, 'z')}, 1},
        {"line cut at 255 after a parameter, the next line whole",
         Def("M", "%" + longText + "\n%%", {Arg(1), Arg(1)}),
         {0x00, 7, 8},
         {"7" + std::string(254, 'z'), "8%"},
         3},
        {"a padded parameter reaching past the line's end is cut there",
         Def("M", std::string(250, 'z') + "%", {Arg(1, L1TraceArg::kUnsignedDecimal, 12)}),
         {0x00, 7},
         {std::string(250, 'z') + std::string(5, ' ')},
         2},
        {"a parameter behind a full line adds nothing, its bytes are still taken",
         Def("M", longText + "%\n%", {Arg(4, L1TraceArg::kUnsignedDecimal, 255, 1), Arg(1)}),
         {0x00, 1, 2, 3, 4, 9},
         {std::string(255, 'z'), "9"},
         6},
        {"a NUL in the text ends it", Def("M", std::string("ab\0c%", 5), {Arg(1)}), {0x00, 1}, {"ab"}, 1},
        {"tabs and percent signs beyond the arguments",
         Def("M", "%\t%x\t%", {Arg(1)}),
         {0x00, 3},
         {"3    %x    %"},
         2},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The group starts without definitions, so the one added next is message 0 and header 0x00
        // selects it.
        table_ = PlainTable(1, 0);
        table_.groups[0].definitions.push_back(c.def);
        rx_.Clear();
        L1TraceDecoder::ReceiveState& live = decoder_.State(DecodeWorkArea::kLive);
        EXPECT_EQ(decoder_.DecodeL1Message(c.message.data(), static_cast<int>(c.message.size()), live, false),
                  c.consumed);
        std::vector<std::string> texts;
        for (const L1_Trace& r : rx_.l1.records)
            texts.push_back(r.text);
        EXPECT_EQ(texts, c.lines);
        EXPECT_TRUE(rx_.warnings.empty());
    }
    EXPECT_GT(stats_.Messages(), 0);
}

// The message totals of a frame are told to the statistics at its end, the
// per-message items (statistics category on) as each message is decoded;
// a receiver that throws part way still leaves the messages before counted.
TEST_F(L1Decoder, StatisticsCountEachFrameOnceAndEveryMessageItem) {
    // Totals count lines, not messages: A, B and A give 1 + 2 + 1 = 4, and the single B has an
    // item count of 2. Bytes are counted once per message, 2 + 4 + 2 = 8.
    struct Log : StatisticsLog {
        // Answering true switches the statistics category on; the per-message items read below
        // depend on it.
        bool HasStream(int) const override { return true; }
        void WriteText(int, std::string_view) override {}
        void WriteTimeStamp(int) override {}
        void Flush(int) override {}
        bool ShowAverages() const override { return false; }
    } log;
    L1Statistics stats(&log);
    decoder_.SetStatistics(&stats);
    table_ = PlainTable(1, 0);
    table_.groups[0].definitions = {Def("A", "a %", {Arg(1)}), Def("B", "b %\nc %", {Arg(2), Arg(1)})};
    // A (2 bytes), B (4 bytes, two records), A again.
    Feed({0x00, 5, 0x01, 1, 2, 3, 0x00, 6});
    EXPECT_EQ(rx_.l1.records.size(), 4u);
    EXPECT_EQ(stats.Messages(), 4);
    EXPECT_EQ(stats.MessageBytes(), 8);
    StatisticsItem item;
    ASSERT_TRUE(stats.GetMessageItem(0, 0, item));
    EXPECT_EQ(item.count, 2);
    EXPECT_EQ(item.bytes, 4);
    ASSERT_TRUE(stats.GetMessageItem(0, 1, item));
    EXPECT_EQ(item.count, 2);
    EXPECT_EQ(item.bytes, 4);
    // A message decoded outside a frame is counted at once.
    L1TraceDecoder::ReceiveState& live = decoder_.State(DecodeWorkArea::kLive);
    const Bytes one = {0x00, 7};
    decoder_.DecodeL1Message(one.data(), 2, live, false);
    EXPECT_EQ(stats.Messages(), 5);

    struct Throwing : L1RecordReceiver {
        // Two records pass and the third one throws.
        int left = 2;
        void OnL1Record(const L1_Trace&) override {
            if (--left < 0)
                throw std::runtime_error("full");
        }
    } throwing;
    // The other receivers stay as they were; just the layer-1 one is replaced.
    L1DecoderReceivers receivers = rx_.Receivers();
    receivers.l1 = &throwing;
    decoder_.SetReceivers(receivers);
    const Bytes frame = {0x00, 5, 0x00, 6, 0x00, 7};
    EXPECT_THROW(decoder_.OnL1Bytes(frame.data(), static_cast<int>(frame.size())), std::runtime_error);
    // The two messages delivered before the exception bring 5 to 7, and the bytes from 8 + 2 to
    // 14. The one that threw is not counted.
    EXPECT_EQ(stats.Messages(), 7);
    EXPECT_EQ(stats.MessageBytes(), 14);
    // The next frame starts a tally of its own.
    throwing.left = 10;
    decoder_.OnL1Bytes(one.data(), 2);
    // One more than before: the counts of the interrupted frame are not added a second time.
    EXPECT_EQ(stats.Messages(), 8);
}

// --------------------------------------------------------------- warnings

struct WarningCase {
    const char* name;
    // Raw storage and decode mode word some warnings differently, so several failures appear once
    // for each mode.
    bool raw;
    bool vornak;
    Bytes payload;
    const char* warning;
};

// A failed lookup gives one warning, one information record and one type 2 record, all with the
// same text. The size in the text is the whole payload including the byte added in the loop:
// {0x01} is reported as 2. The number after DB is the length from the definition.
TEST_F(L1Decoder, LookupFailuresAreWarnedAndEndThePayload) {
    const WarningCase cases[] = {
        {"module", false, false, {0xE0 | (1 << 3), 0x00}, "L1: Incorrect module ID: 8, msg ID: 0"},
        {"message", false, false, {0x05, 0x00}, "L1: Incorrect msg ID: 5 in module ID: 0 (G0)"},
        {"message raw", true, false, {0x05, 0x00}, "L1: Incorrect msg ID: 5 in module: 0 (G0)"},
        {"short", false, false, {0x01}, "L1: Buffer size 2 incorrect (DB: 3). module: 0 (G0), msg: 1 (M1)"},
        {"unknown type",
         false,
         false,
         {0x02, 0x00, 0x00},
         "Database WARNING! Incorrect parameter : G0.M2 - %"},
        {"unknown type raw", true, false, {0x02, 0x00, 0x00}, "L1: Incorrect parameter : G0.M2 - %"},
        {"argument past the message",
         false,
         false,
         {0x03, 0x00},
         "L1: Buffer size 3 incorrect (DB: 1). module: 0 (G0), msg: 3 (M3)"},
        {"argument past the message raw",
         true,
         false,
         {0x03, 0x00},
         "L1: Buffer size 3 incorrect (DB: 1). module: 0 (G0), msg: 3 (M3)"},
        {"negative length",
         false,
         true,
         {0x00, 0x04, 0x00},
         "L1: Buffer size 4 incorrect (DB: -5). module: 0 (G0), msg: 4 (M4)"},
        {"negative length raw",
         true,
         true,
         {0x00, 0x04, 0x00},
         "L1: Buffer size 4 incorrect (DB: -5). module: 0 (G0), msg: 4 (M4)"},
        {"vornak offset past the message",
         false,
         true,
         {0x00, 0x03, 0x00, 0x00},
         "L1: Buffer size 5 incorrect (DB: 1). module: 0 (G0), msg: 3 (M3)"},
    };
    table_ = PlainTable(1, 0);
    // M0 is well formed. M1 claims three bytes, more than its message has, M2 has an unknown
    // parameter type, M3 a four-byte argument in a length of 1, and M4 a negative length, which
    // the vornak rows reach.
    table_.groups[0].definitions = {
        Def("M0", "x"),
        Def("M1", "%", {Arg(1)}, 3),
        Def("M2", "%", {Arg(9)}, 1),
        Def("M3", "%", {Arg(4)}, 1),
        Def("M4", "x", {}, -5),
    };
    // Even from offset 0 the argument needs four bytes, and in the vornak row just three follow
    // the two-byte header.
    table_.groups[0].definitions[3].params[0].offset = 0;
    for (const WarningCase& c : cases) {
        SCOPED_TRACE(c.name);
        TargetCapability caps;
        if (c.vornak)
            caps.Set(TargetCapability::kL1Vornak);
        decoder_.SetCapability(&caps);
        decoder_.SetRawFrameLog(c.raw);
        rx_.Clear();
        Bytes payload = c.payload;
        payload.push_back(0xFD); // never reached: the payload ends at the failure (counted in the size)
        Feed(payload);
        ASSERT_EQ(rx_.warnings.size(), 1u);
        EXPECT_EQ(rx_.warnings[0], c.warning);
        ASSERT_EQ(rx_.info.records.size(), 1u);
        EXPECT_EQ(rx_.info.records[0].text, c.warning);
        // Had decoding gone on, the added 0xFD would have brought a second record.
        ASSERT_EQ(rx_.l1.records.size(), 1u);
        const L1_Trace& r = rx_.l1.records[0];
        EXPECT_EQ(r.recordType, 2);
        EXPECT_EQ(r.text, c.warning);
        if (c.raw) {
            EXPECT_EQ(r.firstByte, 7);
            // A stored warning is 0xFC 0xFF, the text and a closing NUL, so three bytes more than
            // the text.
            EXPECT_EQ(r.rawLength, std::string(c.warning).size() + 3);
        }
        decoder_.SetCapability(nullptr);
    }
}

// ---------------------------------------------------------- raw storage

TEST_F(L1Decoder, RawStorageKeepsMessageBytesAndNoText) {
    // The message has two lines and thus gives two records, but its bytes are stored once, with
    // the first. The second has length 0 and no buffer.
    table_ = PlainTable(1, 0);
    table_.groups[0].definitions = {Def("M0", "a %\nb %", {Arg(2), Arg(1)})};
    decoder_.SetRawFrameLog(true);
    // In stored bytes 0xFC 0xFF marks a warning text. The same pair sent by the target is
    // therefore changed to 0xFC 0x00, or replay would take it for such a text.
    const auto& r = Feed({0x00, 0x01, 0x02, 0x03, 0xFC, 0xFF, 0xFF, 0x00, 0x03, 0xE8, 0x00, 0x07});
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(Bytes(r[0].rawBytes.get(), r[0].rawBytes.get() + r[0].rawLength), (Bytes{0x00, 1, 2, 3}));
    EXPECT_TRUE(r[0].text.empty());
    EXPECT_EQ(r[1].rawLength, 0u);
    EXPECT_FALSE(r[1].rawBytes);
    // The target's 0xFC 0xFF is kept as a loss of 0 messages.
    EXPECT_EQ(Bytes(r[2].rawBytes.get(), r[2].rawBytes.get() + r[2].rawLength), (Bytes{0xFC, 0x00}));
    EXPECT_EQ(r[3].recordType, 3);
    EXPECT_EQ(r[3].targetTime, 1000u);
    EXPECT_EQ(r[3].rawLength, 6u);
    // Both lines of the ordinary message count, but its four bytes count once. The control
    // messages are in neither total.
    EXPECT_EQ(stats_.Messages(), 2);
    EXPECT_EQ(stats_.MessageBytes(), 4);
}

TEST_F(L1Decoder, StoredWarningReplaysAsTypeTwoRecordWithItsText) {
    decoder_.SetRawFrameLog(true);
    decoder_.ReportWarning("boom");
    ASSERT_EQ(rx_.l1.records.size(), 1u);
    const L1_Trace& stored = rx_.l1.records[0];
    ASSERT_EQ(stored.rawLength, 7u);
    // A copy of the stored form, which is then replayed as if it had been read from the store.
    const Bytes bytes(stored.rawBytes.get(), stored.rawBytes.get() + stored.rawLength);
    EXPECT_EQ(bytes, (Bytes{0xFC, 0xFF, 'b', 'o', 'o', 'm', 0}));
    // The warning's bytes belong to the delivered record alone. Left in the live state, they could
    // end up on a later record.
    EXPECT_FALSE(decoder_.State(DecodeWorkArea::kLive).main.rawBytes);
    // Replay puts its records into the pending list of the chosen work area. Clearing it first
    // makes entry 0 the result of this call.
    decoder_.ClearL1Pending(DecodeWorkArea::kViewReadBack);
    EXPECT_EQ(decoder_.RedecodeL1Message(bytes.data(), static_cast<int>(bytes.size()),
                                         DecodeWorkArea::kViewReadBack),
              7);
    ASSERT_EQ(decoder_.L1PendingCount(DecodeWorkArea::kViewReadBack), 1u);
    EXPECT_EQ(decoder_.L1PendingAt(DecodeWorkArea::kViewReadBack, 0).recordType, 2);
    EXPECT_EQ(decoder_.L1PendingAt(DecodeWorkArea::kViewReadBack, 0).text, "boom");
    // Without its NUL the text runs to the end of the stored bytes.
    decoder_.ClearL1Pending(DecodeWorkArea::kReplay);
    // Five bytes are the two marker bytes and "boo", with no NUL to end the text.
    EXPECT_EQ(decoder_.RedecodeL1Message(bytes.data(), 5, DecodeWorkArea::kReplay), 5);
    EXPECT_EQ(decoder_.L1PendingAt(DecodeWorkArea::kReplay, 0).text, "boo");
}

TEST_F(L1Decoder, ReplayDeliversNothingAndLeavesLiveStateAlone) {
    table_ = PlainTable(1, 1);
    // A handover followed by two more bytes. A redecode call takes a single message, so one record
    // is pending and the rest is left alone.
    const Bytes bytes = {0xFE, 0, 0, 5, 0, 0, 0, 6, 0x00, 0x05};
    decoder_.RedecodeL1Message(bytes.data(), static_cast<int>(bytes.size()), DecodeWorkArea::kReplay);
    EXPECT_EQ(decoder_.L1PendingCount(DecodeWorkArea::kReplay), 1u);
    EXPECT_EQ(decoder_.L1PendingCount(DecodeWorkArea::kViewReadBack), 0u);
    EXPECT_TRUE(rx_.l1.records.empty());
    EXPECT_TRUE(rx_.info.records.empty());
    // The live decoder would have set this on a handover. Replay must not, or reading old records
    // would change the times derived for new ones.
    EXPECT_FALSE(base_.handoverSeen.load());
    EXPECT_EQ(decoder_.State(DecodeWorkArea::kLive).main.frame, 0u);
    EXPECT_EQ(stats_.Messages(), 0);
    // A failing message in replay is not reported either.
    const Bytes bad = {0x05};
    decoder_.RedecodeL1Message(bad.data(), 1, DecodeWorkArea::kReplay);
    EXPECT_TRUE(rx_.warnings.empty());
}

// Live decode mode and raw storage read back through the layer-1 store give
// the same records.
TEST_F(L1Decoder, StoredRawMessagesReadBackAsLiveDecoding) {
    table_ = PlainTable(2, 0);
    // Kind 4 of M0 becomes its record type, so both types of ordinary message, 1 and 4, pass
    // through the store.
    table_.groups[0].definitions = {
        Def("M0", "a %\nb %", {Arg(2, L1TraceArg::kHexadecimal), Arg(1)}, 0, 4, 0x77),
        Def("M1", "single % end", {Arg(1, L1TraceArg::kSignedDecimal, 5)})};
    table_.groups[0].stringList = {"x"};
    table_.groups[1].definitions = {Def("N0", "s=%", {Arg(5)})};
    // Mixes ordinary messages of one and two lines with time, loss and handover messages and an
    // unknown module. The five payloads give 4, 4, 3, 3 and 3 records.
    const std::vector<Bytes> payloads = {
        {0xFF, 0x00, 0x03, 0xE8, 0x00, 0x07, 0x00, 0xAB, 0xCD, 0x02, 0x01, 0xFE},
        {0xFF, 0x00, 0x04, 0x05, 0x00, 0x01, 0xFC, 0x03, 0xFD, 0x01, 0x80},
        {0xFB, 0x00, 0x01, 0x00, 0x00, 0x00, 0x03, 0x00, 0x02, 0xF9, 0xF1, 0, 0, 9, 0, 1, 0x20, 0x00},
        {0xF9, 0xC1, 0,    0,    1,    0, 0x0F, 0, 4,    0,
         0,    0,    0xFF, 0x00, 0x05, 0, 0,    0, 0xE8, 0x00}, // then an unknown module
        // Last: raw storage does not mark handovers, so times derived after
        // one differ between the modes.
        {0xFE, 0x00, 0x04, 0x00, 0x00, 0x00, 0x10, 0x00, 0x20, 0x00, 0x01},
    };
    // Live decode mode.
    for (const Bytes& p : payloads)
        Feed(p);
    const std::vector<L1_Trace> live = rx_.l1.records;
    // Guards against an empty comparison: with few or no live records the loop at the end would
    // prove little.
    ASSERT_GE(live.size(), 12u);

    // Raw storage into the layer-1 store, then read back.
    SetRawFrameLogFlag(true);
    TestLog log;
    L1_TraceDB db;
    BindStore(db, log, kL1IndexSlot);
    // Raw records are stored without their text, so the store needs a decoder to produce it again
    // when a record is read.
    db.SetRedecoder(&decoder_);
    struct Into : L1RecordReceiver {
        L1_TraceDB* db;
        void OnL1Record(const L1_Trace& r) override {
            // AddRecord is given a copy that it may change, because the receiver's record is
            // const.
            L1_Trace copy = r;
            ASSERT_TRUE(db->AddRecord(copy));
        }
    } into;
    into.db = &db;
    RecordingL1DecoderReceivers rawRx;
    L1DecoderReceivers receivers = rawRx.Receivers();
    receivers.l1 = &into;
    decoder_.SetReceivers(receivers);
    decoder_.SetRawFrameLog(true);
    // The live pass ended with a handover. Without a reset its time base would carry over, and the
    // second pass would derive other target times than the first.
    decoder_.Reset();
    for (const Bytes& p : payloads)
        decoder_.OnL1Bytes(p.data(), static_cast<int>(p.size()));
    // A two-line message must take up two entries in the store as well, or the indexes of the two
    // passes would drift apart.
    ASSERT_EQ(db.GetCount(), static_cast<int64_t>(live.size()));
    for (size_t i = 0; i < live.size(); ++i) {
        SCOPED_TRACE(i);
        L1_Trace back;
        // The last argument alternates with the index, so both settings are held to the same
        // expectations.
        ASSERT_TRUE(db.GetRecord(static_cast<int64_t>(i), back, (i & 1) != 0));
        EXPECT_EQ(back.text, live[i].text);
        EXPECT_EQ(back.recordType, live[i].recordType);
        EXPECT_EQ(back.frame, live[i].frame);
        EXPECT_EQ(back.targetTime, live[i].targetTime);
        // Control records are left out here because their module and message fields are not part
        // of the comparison.
        if (live[i].recordType == 1 || live[i].recordType == 4) { // ordinary messages
            EXPECT_EQ(back.moduleId, live[i].moduleId);
            EXPECT_EQ(back.messageId, live[i].messageId);
            EXPECT_EQ(back.messageClass, live[i].messageClass);
        }
        // Equal because the overridden clock gives both passes the same time.
        EXPECT_EQ(back.time, live[i].time);
    }
}

} // namespace
