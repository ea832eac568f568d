#pragma once
// Shared helpers of the PS decoder tests: a target database with the PS
// header structures, a decoder wired to recording receivers, recording trace
// and report parsers, and statistics of their own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DecodedRecords.h"
#include "PSStatistics.h"
#include "PsFrameBuilder.h"
#include "RecordTime.h"
#include "RecordingReceivers.h"
#include "StatisticsLog.h"
#include "TargetCapability.h"
#include "TestTargetDb.h"
#include "TraceDecoder.h"

// A statistics log whose PS category is on.
class EnabledStatisticsLog : public StatisticsLog {
public:
    bool HasStream(int) const override { return true; }
    void WriteText(int, std::string_view text) override { written.append(text); }
    void WriteTimeStamp(int) override {}
    void Flush(int) override {}
    bool ShowAverages() const override { return false; }
    std::string written;
};

// One call of a parser the dispatch made.
struct ParserCall {
    std::string what; // "index 0", "brief 17 no-module", "sys", "report", ...
    uint8_t type = 0;
    std::vector<uint8_t> payload;
    bool redecode = false;
    bool secondary = false;
    const TargetTypeDB* db = nullptr;
    PS_Trc_Prim ps; // the area's PS record when the parser was called
    SYS_Trace sys;  // the area's system trace when the parser was called
};

class RecordingParsers : public PsTraceParser, public PsReportParser {
public:
    std::vector<ParserCall> calls;

    void DecodeIndexTrace(TraceDecoder&, PsFrame& f, int kind) override {
        Note(f, "index " + std::to_string(kind));
    }
    void DecodeBriefTrace(TraceDecoder&, PsFrame& f, int kind, bool noModule) override {
        Note(f, "brief " + std::to_string(kind) + (noModule ? " no-module" : ""));
    }
    void DecodePromptTrace(TraceDecoder&, PsFrame& f) override { Note(f, "prompt"); }
    void DecodeWapTrace(TraceDecoder&, PsFrame& f) override { Note(f, "wap"); }
    void DecodeSysTrace(TraceDecoder&, PsFrame& f) override { Note(f, "sys"); }
    void DecodeRawDataTrace(TraceDecoder&, PsFrame& f) override { Note(f, "raw-data"); }
    void DecodeMiniLog(TraceDecoder&, PsFrame& f) override { Note(f, "mini-log"); }
    void DecodeReport(TraceDecoder&, PsFrame& f) override { Note(f, "report"); }

private:
    void Note(const PsFrame& f, std::string what) {
        ParserCall c;
        c.what = std::move(what);
        c.type = f.type;
        c.payload.assign(f.data, f.data + f.length);
        c.redecode = f.redecode;
        c.secondary = f.secondary;
        c.db = f.db;
        c.ps = f.channel->ps;
        c.sys = f.channel->sys;
        calls.push_back(std::move(c));
    }
};

// Module names of the engine, for the statistics.
class TestNameMaps : public PsNameMaps {
public:
    bool ModuleName(uint32_t id, std::string& name) const override {
        if (id != 0x10)
            return false;
        name = "MOD_L4C";
        return true;
    }
    bool SapName(uint32_t, std::string&) const override { return false; }
    bool TraceClassName(uint32_t, std::string&) const override { return false; }
    bool RawDataName(uint32_t, uint32_t, std::string&) const override { return false; }
};

inline void ResetDecoderGlobals() {
    RecordTimeOverride = 0;
    TheFrameTimeBase.handoverSeen = false;
    TheFrameTimeBase.tracking = false;
    TheFrameTimeBase.baseKnown = false;
    TheFrameTimeBase.firstPair.Store(-1, -1);
    TheFrameTimeBase.lastPair.Store(0, 0);
    TargetCapability::Global().Clear();
}

// A decoder over processor 0's and processor 1's databases (both with the
// PS header structures) delivering to recorders.
class PsDecoderTest : public testing::Test {
protected:
    static constexpr uint32_t kModL4c = 0x10;
    static constexpr uint32_t kModRrc = 0x11;
    static constexpr uint32_t kModMm = 0x12;
    static constexpr uint32_t kModBchs = 0x3E;
    static constexpr uint32_t kModTst = 0x3F;

    PsDecoderTest() {
        ResetDecoderGlobals();
        PsFrameBuilder::DeclareHeaders(decl_);
        PsFrameBuilder::DeclareHeaders(decl_.Secondary());
        EXPECT_TRUE(decl_.LoadInto(primary_, &secondary_));
        decoder_.SetPrimaryDb(&primary_);
        decoder_.SetSecondaryDb(&secondary_);
        decoder_.SetReceivers(out_.Receivers());
        decoder_.SetStatistics(&stats_);
        decoder_.SetTraceParser(&parsers_);
        decoder_.SetReportParser(&parsers_);
    }
    ~PsDecoderTest() override { ResetDecoderGlobals(); }

    // A primitive with every header field and both buffers set.
    static PS_Trc_Prim SamplePrimitive() {
        PS_Trc_Prim r;
        r.frameNumber = 0x01020304;
        r.frameNumber2 = 77;
        r.timeStamp = 123456;
        r.sfn = 0x1234;
        r.srcModId = kModL4c;
        r.destModId = kModRrc;
        r.sapId = 5;
        r.msgId = 0x101;
        r.localAddr = 0x80001000;
        r.peerAddr = 0x80002000;
        const std::vector<uint8_t> local = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
        const std::vector<uint8_t> peer = {0xA0, 0xA1, 0xA2};
        r.SetLocalParam(local.data(), static_cast<uint16_t>(local.size()));
        r.SetPeerMsg(peer.data(), static_cast<uint16_t>(peer.size()));
        return r;
    }

    void Live(uint8_t type, const Bytes& payload) {
        decoder_.DecodePSFrame(type, payload.data(), static_cast<int>(payload.size()), DecodeWorkArea::kLive,
                               false, true);
    }
    void Redecode(uint8_t type, const Bytes& payload, DecodeWorkArea area = DecodeWorkArea::kViewReadBack) {
        decoder_.ClearPending(area);
        decoder_.RedecodePSFrame(type, payload.data(), static_cast<int>(payload.size()), area);
    }
    void Secondary(uint8_t type, const Bytes& payload) {
        decoder_.DecodeSecondaryPSFrame(type, payload.data(), static_cast<int>(payload.size()),
                                        DecodeWorkArea::kLive, false);
    }
    PS_Trc_Prim& LiveRecord() { return decoder_.PsWorkRecord(DecodeWorkArea::kLive); }

    // The texts of the information lines delivered so far.
    std::vector<std::string> InfoTexts() const {
        std::vector<std::string> texts;
        for (const InfoText& t : out_.info.records)
            texts.push_back(t.text);
        return texts;
    }
    // One error delivered as the dispatch delivers it: an information line
    // and a kind-7 PS record with the text.
    testing::AssertionResult ReportedError(const std::string& text) const {
        if (out_.info.records.size() != 1 || out_.info.records[0].text != text)
            return testing::AssertionFailure()
                   << "information lines: " << testing::PrintToString(InfoTexts()) << ", expected " << text;
        if (out_.ps.records.size() != 1 || out_.ps.records[0].kind != kPsErrorText ||
            out_.ps.records[0].text != text)
            return testing::AssertionFailure() << "no kind-7 record with the text";
        if (out_.info2.count != 0)
            return testing::AssertionFailure() << "an error reached the second information receiver";
        return testing::AssertionSuccess();
    }

    TestTargetDb decl_;
    TargetTypeDB primary_;
    TargetTypeDB secondary_;
    PsFrameBuilder build_{primary_};
    EnabledStatisticsLog statsLog_;
    PSStatistics stats_{&statsLog_};
    RecordingPsDecoderReceivers out_;
    RecordingParsers parsers_;
    TraceDecoder decoder_;
};
