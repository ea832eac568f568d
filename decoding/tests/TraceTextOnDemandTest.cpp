// Trace texts left for later: in a raw-frame capture the decoder may deliver
// an index or brief trace with its text still to be composed (to a receiver
// that takes such records). Every case decodes the same frame twice, once to
// a receiver that takes deferred texts and once to one that does not; the
// records must be equal once the deferred texts are composed, and so must
// the error lines. The table also says which traces may not wait (several
// lines, a failing composition, a line the WiFi decoder reads live, a line
// that could reach its capacity, the lost-message trace). The second test
// stores such records in either form of the log and reads them back.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "BlockCacheFile.h"
#include "LoggingDB.h"
#include "LogFileFlag.h"
#include "PsDecoderTestSupport.h"
#include "RecordTime.h"
#include "TempDir.h"
#include "TraceParsing.h"

namespace {

// A recorder that takes deferred texts.
struct DeferringPsReceiver final : RecordingPsReceiver {
    // The one switch between the two kinds of recorder: with false the decoder has to hand over
    // finished texts, with true it may hand over records whose text is still empty.
    bool TakesDeferredText() const override { return true; }
};

// Fixture that declares a small target database of traces and a decoder in raw-frame capture mode.
// The tests build frames byte by byte with the helpers, run them through the decoder and compare
// what the receivers got.
class TraceTextOnDemandTest : public testing::Test {
protected:
    static constexpr uint32_t kModL4c = 0x10;

    TraceTextOnDemandTest() {
        // Decoder state that lives outside the fixture is reset here and again in the destructor,
        // so that no test depends on what ran before it.
        ResetDecoderGlobals();
        PsFrameBuilder::DeclareHeaders(decl_);
        PsFrameBuilder::DeclareTraceHeaders(decl_);
        decl_.Enum("rrc_state", "RRC_IDLE = 0, RRC_CONNECTED = 1");
        // Each % takes the next argument class after the module: d reads four bytes, -4d pads to
        // four columns on the right, e1 reads one byte and looks its name up in rrc_state, and 08x
        // prints eight hex digits.
        decl_.PsTrace("TRC_TYPICAL", "[RRC] cell % rssi % state % flags 0x%", "id=20 module=MOD_L4C d -4d e1:rrc_state 08x");
        decl_.PsTrace("TRC_TEXT", "[MM] name % arfcn %\tbits %", "id=21 module=MOD_L4C s hu 0b");
        decl_.PsTrace("TRC_CHAR", "[X] c=%|%", "id=22 module=MOD_L4C c +5d");
        decl_.PsTrace("TRC_LINES", "A %\nB %", "id=23 module=MOD_L4C d s");
        decl_.PsTrace("TRC_BAD", "[B] %", "id=24 module=MOD_L4C t7");
        decl_.PsTrace("TRC_WIFI", "[WIFI] RSSI_SQ: %, %", "id=25 module=MOD_L4C d d");
        // The fixed lead stops inside a tag, so the string argument decides what the line is:
        // "RTP] DL" makes it "[VoRTP] DL x".
        decl_.PsTrace("TRC_VO", "[Vo% x", "id=26 module=MOD_L4C s");
        decl_.PsTrace("TRC_ARG_FIRST", "% dB", "id=27 module=MOD_L4C s");
        decl_.PsTrace("TRC_WIDE", "[W] %", "id=28 module=MOD_L4C 1020d");
        decl_.PsTrace("TRC_TAB", "\tx %", "id=29 module=MOD_L4C ho");
        decl_.PsTrace("TRC_EMPTY", "", "id=30 module=MOD_L4C");
        // The id 31 must agree with the last argument of SetSpecialTraceIds below, which is what
        // makes this the lost-message trace.
        decl_.PsTrace("TST_MSG2", "[L] lost %", "id=31 module=MOD_TST d");
        decl_.PsTrace("TRC_HEX", "[H] %|%|%", "id=32 module=MOD_L4C #x #o 08X");
        EXPECT_TRUE(decl_.LoadInto(primary_));
        EXPECT_TRUE(decl_.LoadTraceMessagesInto(decoder_.TraceMessages()));
        decoder_.SetPrimaryDb(&primary_);
        decoder_.SetStatistics(&stats_);
        decoder_.SetTraceParser(&parser_);
        decoder_.SetSpecialTraceIds(-1, -1, 31);
        decoder_.SetRawFrameLog(true);
        // Live, the splitter publishes the receive time of the frame's bytes.
        SetFrameReceiveTime(133000000000000000ull);
    }
    ~TraceTextOnDemandTest() override {
        // The receive time is shared state as well; leaving the constructor's value would stamp it
        // on frames decoded by later tests.
        SetFrameReceiveTime(0);
        ResetDecoderGlobals();
        TraceTextParser::ClearRedumpFlags();
    }

    // Four bytes, lowest first, whatever the byte order of the host: 0xBEEF gives EF BE 00 00.
    static Bytes Word(uint32_t v) {
        return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                static_cast<uint8_t>(v >> 24)};
    }
    static Bytes Join(std::initializer_list<Bytes> parts) {
        Bytes out;
        for (const Bytes& p : parts)
            out.insert(out.end(), p.begin(), p.end());
        return out;
    }
    // Appends the NUL that ends a string argument, so that the next argument starts right behind
    // it.
    static Bytes Str(const std::string& s) {
        Bytes b(s.begin(), s.end());
        b.push_back(0);
        return b;
    }
    // A full index frame: the header struct laid out from the declarations, then the arguments
    // packed without gaps. The header values are arbitrary but not zero, so that a field lost on
    // the deferred path shows up in ExpectSameRecord.
    Bytes Index(uint32_t id, const Bytes& args) {
        Bytes b = build_.Struct("tst_index_trace_header_struct", {{"time_stamp", 1000},
                                                                  {"msg_index", id},
                                                                  {"trace_class", 3},
                                                                  {"sfn", 0x1234},
                                                                  {"frame_number", 77},
                                                                  {"frame_number_2", 78},
                                                                  {"module_id", kModL4c}});
        b.insert(b.end(), args.begin(), args.end());
        return b;
    }
    // A brief trace has a single word before its arguments, with the id in the low bits: id 20
    // gives 0x00020014, stored as 14 00 02 00.
    Bytes Brief(uint32_t id, const Bytes& args) { return Join({Word(0x00020000u | id), args}); }

    // Decodes the frame live into out.
    void Decode(RecordingPsDecoderReceivers& out, uint8_t type, const Bytes& payload) {
        decoder_.SetReceivers(out.Receivers());
        // DecodePSFrame gets a writable copy, so the payload of a case is still unchanged when the
        // same frame is decoded a second time.
        std::vector<uint8_t> heap(payload);
        decoder_.DecodePSFrame(type, heap.data(), static_cast<int>(heap.size()), DecodeWorkArea::kLive, false,
                               true);
        decoder_.ClearReceivers();
    }

    // The order of these members matters: build_ refers to primary_ and stats_ to statsLog_, so
    // those come first. The decoder comes last and is destroyed first, while the database,
    // statistics and parser it points to still exist.
    TestTargetDb decl_;
    TargetTypeDB primary_;
    PsFrameBuilder build_{primary_};
    EnabledStatisticsLog statsLog_;
    PSStatistics stats_{&statsLog_};
    TraceTextParser parser_;
    TraceDecoder decoder_;
};

// Reduces the info records to their texts, which can then be compared as a whole, order included.
std::vector<std::string> OnDemandInfoTexts(const RecordingInfoReceiver& info) {
    std::vector<std::string> t;
    for (const InfoText& r : info.records)
        t.push_back(r.text);
    return t;
}

// Compares the records field by field. The raw frames are compared by content, because two
// decodings hold separate buffers.
void ExpectSameRecord(const PS_Trc_Prim& a, const PS_Trc_Prim& b, const std::string& what) {
    EXPECT_EQ(a.text, b.text) << what;
    EXPECT_EQ(a.kind, b.kind) << what;
    EXPECT_EQ(a.traceId, b.traceId) << what;
    EXPECT_EQ(a.traceClass, b.traceClass) << what;
    EXPECT_EQ(a.srcModId, b.srcModId) << what;
    EXPECT_EQ(a.timeStamp, b.timeStamp) << what;
    EXPECT_EQ(a.frameNumber, b.frameNumber) << what;
    EXPECT_EQ(a.frameNumber2, b.frameNumber2) << what;
    EXPECT_EQ(a.sfn, b.sfn) << what;
    EXPECT_EQ(a.sfnLow, b.sfnLow) << what;
    EXPECT_EQ(a.time, b.time) << what;
    EXPECT_EQ(a.frameType, b.frameType) << what;
    ASSERT_EQ(a.rawLength, b.rawLength) << what;
    // ASSERT leaves the function when just one of the two has a raw frame; otherwise the
    // comparison below would build a byte range from a null pointer.
    ASSERT_EQ(a.rawFrame == nullptr, b.rawFrame == nullptr) << what;
    if (a.rawFrame)
        EXPECT_EQ(Bytes(a.rawFrame.get(), a.rawFrame.get() + a.rawLength),
                  Bytes(b.rawFrame.get(), b.rawFrame.get() + b.rawLength))
            << what;
}

TEST_F(TraceTextOnDemandTest, TextsComposedLaterEqualTheTextsComposedAtOnce) {
    struct Case {
        const char* what;
        uint8_t type;
        Bytes payload;
        bool deferred; // the record waits for its text
    };
    // The first rows may wait, the later ones may not. In the first, 0xFFFFFFB5 is -75 as a signed
    // number and the byte 1 names RRC_CONNECTED, which gives "cell 12345 rssi -75  state
    // RRC_CONNECTED". In "arguments cut short" two bytes stand where the first d needs four.
    const std::vector<Case> cases = {
        {"integers and a named enumerator", 97,
         Index(20, Join({Word(12345), Word(0xFFFFFFB5u), {1}, Word(0xBEEF)})), true},
        {"an enumerator without a name", 97, Index(20, Join({Word(1), Word(2), {9}, Word(3)})), true},
        {"string, short and bits", 97, Index(21, Join({Str("PLMN 460-00 cell search"), {0x0A, 0x00}, {0x05}})),
         true},
        {"a NUL character", 97, Index(22, Join({{0}, Word(7)})), true},
        {"alternate forms", 97, Index(32, Join({Word(0xAB), Word(8), Word(0xC0FFEE)})), true},
        {"a tab first", 97, Index(29, Join({{0x10, 0x00}})), true},
        {"no text at all", 97, Index(30, {}), true},
        {"the internal index form", 137, Index(20, Join({Word(1), Word(2), {0}, Word(3)})), true},
        {"a brief trace", 151, Brief(20, Join({Word(5), Word(6), {1}, Word(7)})), true},
        {"two lines", 97, Index(23, Join({Word(1), Str("x")})), false},
        {"arguments cut short", 97, Index(20, {1, 2}), false},
        {"an argument class of no conversion", 97, Index(24, Word(1)), false},
        {"a line of the WiFi decoder", 97, Index(25, Join({Word(60), Word(40)})), false},
        {"a lead that may grow into a voice line", 97, Index(26, Str("RTP] DL")), false},
        {"an argument first: a WiFi line", 97, Index(27, Str("[WIFI] x")), false},
        {"an argument first: any line", 97, Index(27, Str("-60")), false},
        {"a width near the line's capacity", 97, Index(28, Word(5)), false},
        {"a string too long for a line", 97, Index(21, Join({Str(std::string(1100, 'n')), {1, 0}, {1}})), false},
        {"the lost-message trace", 150, Brief(31, Word(12)), false},
    };
    for (const Case& c : cases) {
        RecordingPsDecoderReceivers now;
        Decode(now, c.type, c.payload);
        RecordingPsDecoderReceivers later;
        DeferringPsReceiver deferring;
        PsDecoderReceivers receivers = later.Receivers();
        // Only the trace receiver is exchanged; info and the other outputs still go to later, so
        // that error lines can be compared between the two runs.
        receivers.ps = &deferring;
        decoder_.SetReceivers(receivers);
        std::vector<uint8_t> heap(c.payload);
        decoder_.DecodePSFrame(c.type, heap.data(), static_cast<int>(heap.size()), DecodeWorkArea::kLive, false,
                               true);
        decoder_.ClearReceivers();

        // A frame that yields neither a record nor an info line would make the comparisons below
        // pass on empty lists.
        EXPECT_FALSE(now.ps.records.empty() && OnDemandInfoTexts(now.info).empty()) << c.what;
        // Must be an ASSERT, since the loop uses one index for both lists. A frame may yield
        // several records, as the two-line trace does.
        ASSERT_EQ(deferring.records.size(), now.ps.records.size()) << c.what;
        EXPECT_EQ(OnDemandInfoTexts(later.info), OnDemandInfoTexts(now.info)) << c.what;
        EXPECT_EQ(later.info2.records.size(), now.info2.records.size()) << c.what;
        for (size_t i = 0; i < now.ps.records.size(); ++i) {
            const std::string what = std::string(c.what) + ", record " + std::to_string(i);
            EXPECT_FALSE(now.ps.records[i].HasDeferredText()) << what;
            PS_Trc_Prim& r = deferring.records[i];
            // The flag of the case holds for every record of its frame, so both lines of a
            // two-line trace must arrive composed.
            EXPECT_EQ(r.HasDeferredText(), c.deferred) << what;
            if (r.HasDeferredText()) {
                EXPECT_TRUE(r.text.empty()) << what;
            }
            // Called for finished records too: composing must then succeed and leave the text as
            // it was, which the comparison after it checks.
            EXPECT_TRUE(decoder_.ComposeDeferredText(r)) << what;
            EXPECT_FALSE(r.HasDeferredText()) << what;
            ExpectSameRecord(r, now.ps.records[i], what);
        }
    }
}

// Outside a raw-frame capture and for a receiver that does not take them,
// no text waits.
TEST_F(TraceTextOnDemandTest, OnlyARawFrameCaptureToAWillingReceiverDefers) {
    const Bytes frame = Index(20, Join({Word(1), Word(2), {1}, Word(3)}));
    struct Case {
        const char* what;
        bool rawFrameLog;
        bool willing;
        bool deferred;
    };
    // The first row meets both conditions; each of the others takes away one of them, which shows
    // that neither is enough alone.
    const Case cases[] = {
        {"raw-frame capture, willing receiver", true, true, true},
        {"record-form capture", false, true, false},
        {"receiver that wants texts", true, false, false},
    };
    for (const Case& c : cases) {
        decoder_.SetRawFrameLog(c.rawFrameLog);
        RecordingPsDecoderReceivers out;
        DeferringPsReceiver deferring;
        PsDecoderReceivers receivers = out.Receivers();
        // Otherwise the plain recorder in out stays in place and receives the finished text.
        if (c.willing)
            receivers.ps = &deferring;
        decoder_.SetReceivers(receivers);
        std::vector<uint8_t> heap(frame);
        decoder_.DecodePSFrame(97, heap.data(), static_cast<int>(heap.size()), DecodeWorkArea::kLive, false, true);
        const PS_Trc_Prim& r = c.willing ? deferring.records.at(0) : out.ps.records.at(0);
        EXPECT_EQ(r.HasDeferredText(), c.deferred) << c.what;
        // Left-justified in four columns, the 2 is followed by three blanks of padding and the
        // blank of the format, hence the four blanks before "state".
        EXPECT_EQ(r.text, c.deferred ? "" : "[RRC] cell 1 rssi 2    state RRC_CONNECTED flags 0x00000003") << c.what;
        // Re-decoding for a reader always composes.
        decoder_.ClearPending(DecodeWorkArea::kViewReadBack);
        // The receiver set above is still in place, so in the first row the text is composed
        // although a willing receiver is there. The result is taken from the work record of the
        // read-back area.
        decoder_.RedecodePSFrame(97, heap.data(), static_cast<int>(heap.size()), DecodeWorkArea::kViewReadBack);
        EXPECT_FALSE(decoder_.PsWorkRecord(DecodeWorkArea::kViewReadBack).HasDeferredText()) << c.what;
        EXPECT_EQ(decoder_.PsWorkRecord(DecodeWorkArea::kViewReadBack).text,
                  "[RRC] cell 1 rssi 2    state RRC_CONNECTED flags 0x00000003")
            << c.what;
    }
}

// Records stored with their texts left for later read back with the texts
// composed at once: a raw-frame store re-decodes its frames, a record-form
// store composes the text before it writes the stored form.
TEST_F(TraceTextOnDemandTest, StoredRecordsReadBackWithTheTextsComposedAtOnce) {
    const std::vector<std::pair<uint8_t, Bytes>> frames = {
        {97, Index(20, Join({Word(12345), Word(7), {1}, Word(0xBEEF)}))},
        {97, Index(21, Join({Str("cell search"), {0x0A, 0x00}, {0x05}}))},
        {97, Index(23, Join({Word(1), Str("x")}))}, // two lines, composed at once
        {151, Brief(20, Join({Word(5), Word(6), {0}, Word(7)}))},
        {97, Index(32, Join({Word(0xAB), Word(8), Word(0xC0FFEE)}))},
    };
    RecordingPsDecoderReceivers expected;
    for (const auto& [type, payload] : frames)
        Decode(expected, type, payload);
    // Five frames give six records, because the two-line trace is split into two.
    ASSERT_EQ(expected.ps.records.size(), frames.size() + 1);

    for (const bool rawFrames : {true, false}) {
        SCOPED_TRACE(rawFrames ? "raw-frame form" : "record form");
        const bool rawBefore = RawFrameLogFlag();
        // This flag is global and selects the form of the store. The decoder has its own setting,
        // which the fixture leaves on, so texts are deferred in both rounds, also when the store
        // keeps records. The old value is put back at the end of the round.
        SetRawFrameLogFlag(rawFrames);
        TempDir dir("lumbrix-text-on-demand");
        FILE* f = std::fopen(dir.File("log.lmg").c_str(), "wb+");
        ASSERT_NE(f, nullptr);
        BlockCacheFile cache;
        cache.Attach(f);
        ACriticalSection lock;
        {
            // The inner block ends the life of hub before the cache is detached and the file
            // closed, both of which it works with.
            LoggingDB hub;
            hub.SetLog(f, &cache, &lock);
            // A raw-frame store keeps frames and not texts, so it needs a decoder to read records
            // back.
            hub.GetPsDB().SetRedecoder(&decoder_);
            // Stands between decoder and store as a live receiver would: it accepts deferred
            // texts, counts them and passes the records on uncomposed.
            struct ToHub final : PsRecordReceiver {
                explicit ToHub(LoggingDB& hub) : hub(hub) {}
                void OnPsRecord(const PS_Trc_Prim& record) override {
                    deferred += record.HasDeferredText();
                    PS_Trc_Prim copy(record);
                    hub.AddPsRecord(copy);
                }
                bool TakesDeferredText() const override { return true; }
                LoggingDB& hub;
                int deferred = 0;
            } toHub(hub);
            RecordingPsDecoderReceivers rest;
            PsDecoderReceivers receivers = rest.Receivers();
            receivers.ps = &toHub;
            decoder_.SetReceivers(receivers);
            for (const auto& [type, payload] : frames) {
                // This buffer is gone after each frame, long before the records are read back, so
                // the store cannot lean on the bytes handed to the decoder.
                std::vector<uint8_t> heap(payload);
                decoder_.DecodePSFrame(type, heap.data(), static_cast<int>(heap.size()), DecodeWorkArea::kLive,
                                       false, true);
            }
            // toHub and rest end with this block, so the decoder must let go of them first.
            decoder_.ClearReceivers();
            // All frames but the two-line one, whose two records come with their texts. The count
            // proves that the round really stored deferred records.
            EXPECT_EQ(toHub.deferred, 4);
            ASSERT_EQ(hub.GetPsDB().GetCount(), static_cast<int64_t>(expected.ps.records.size()));
            for (size_t i = 0; i < expected.ps.records.size(); ++i) {
                // A fresh record for each read, so that no text of the previous one can pass for
                // the result.
                PS_Trc_Prim back;
                ASSERT_TRUE(hub.GetPsDB().GetRecord(static_cast<int64_t>(i), back, false)) << i;
                EXPECT_FALSE(back.HasDeferredText()) << i;
                EXPECT_EQ(back.text, expected.ps.records[i].text) << i;
                EXPECT_EQ(back.traceId, expected.ps.records[i].traceId) << i;
            }
            // Releases file, cache and lock while all three still exist.
            hub.SetLog(nullptr, nullptr, nullptr);
        }
        cache.Detach();
        std::fclose(f);
        SetRawFrameLogFlag(rawBefore);
    }
}

} // namespace
