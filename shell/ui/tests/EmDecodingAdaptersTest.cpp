// The engineering-mode decoding service over an opened log's decoders: the
// main frame's engineering-mode commands reset, activate and repeat the
// document's own EMInfoDecoders, and the TBF page follows the first one's
// layout.
#include <gtest/gtest.h>

#include "CLumbrixApp.h"
#include "EmDecodingAdapters.h"
#include "EmReportBuilder.h"
#include "FakeShellServices.h"
#include "LumbrixDoc.h"
#include "WiFiEngineerDB.h"
#include "QtShell.h"
#include "QtTestEnvironment.h"
#include "SampleLogOpen.h"
#include "TempDir.h"
#include "WiFiRecords.h"

namespace {
class EmDecodingAdaptersTest : public testing::Test {
protected:
    void SetUp() override {
        fakes.services.emDecoding = &adapter;
        shell.SetUnattended(true);
        app.SetWindows(&shell);
        app.SetServices(&fakes.services);
        ASSERT_TRUE(shell.CreateMainFrame());
        OpenSampleLog(app, temp.File("em.lmg"));
        doc = app.CurrentDocument();
    }
    TempDir temp;
    FakeShellServices fakes;
    EmDecodingAdapter adapter;
    CLumbrixApp app;
    QtShell shell{app};
    CLumbrixDoc* doc = nullptr;
};
} // namespace

TEST_F(EmDecodingAdaptersTest, DrivesTheDocumentsDecoders) {
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(adapter.DecoderCount(*doc), static_cast<int>(doc->EmDecoders().Count()));
    ASSERT_GE(adapter.DecoderCount(*doc), 1);
    EMInfoDecoder& first = doc->EmDecoders().At(0);

    // A report of SIM 1 reaches the decoder through the document's hub.
    std::vector<int32_t> modules = first.AcceptedKeys();
    ASSERT_FALSE(modules.empty());
    EmReportBuilder report(doc->Engine().primaryDb);
    report.Start("rr_em_control_msg_info_struct").Set("msg_type", 7);
    PS_Trc_Prim record = report.Record("RR_EM_CONTROL_MSG_INFO", static_cast<uint32_t>(modules.front()));
    doc->Hub().AddPsRecord(record);
    EXPECT_EQ(first.CopyGroups().rrControlMsg.msg_type, 7);

    adapter.Reset(*doc, 0, 3, 2);
    EXPECT_EQ(first.CopyGroups().rrControlMsg.msg_type, 255);
    EXPECT_EQ(first.CopyFlcPoolStatus().size(), 3u);
    EXPECT_EQ(first.CopyPdpContexts().size(), 2u);
    adapter.Reset(*doc, 99, 5, 5); // no such decoder
    adapter.Reset(*doc, -1, 5, 5);
    EXPECT_EQ(first.CopyFlcPoolStatus().size(), 3u);

    adapter.SetActive(*doc, 0, true);
    EXPECT_TRUE(first.IsEmActive());
    adapter.SetActive(*doc, 0, false);
    EXPECT_FALSE(first.IsEmActive());

    adapter.RepeatLastMeasurement(*doc, 0);
    EXPECT_EQ(first.MeasurementRingState().count, 1);

    // The sample build has the block report: the newer TBF page.
    EXPECT_FALSE(adapter.IsOldTbfFormat(*doc));
}

TEST_F(EmDecodingAdaptersTest, DrivesTheDocumentsWiFiDecoder) {
    ASSERT_NE(doc, nullptr);
    WiFiEngineerDB& wifi = doc->WiFiDecoder();
    // Bound with the log's database: the sample build names the indications.
    EXPECT_EQ(wifi.database, &doc->Engine().primaryDb);
    EXPECT_NE(wifi.statisticIndicationId.load(), -1);

    PS_Trc_Prim line = WiFiTraceRecord("[WIFI] RSSI_SQ: -55, 70");
    doc->Hub().AddPsRecord(line);
    EXPECT_EQ(wifi.rssiCount, 1);
    adapter.OnStateTimer(*doc);
    EXPECT_EQ(wifi.rssiCount, 2);
    EXPECT_EQ(wifi.rateCount, 2);
    PS_Trc_Prim voice = WiFiTraceRecord("[VoRTP] Enter DL::Start; sid=2");
    doc->Hub().AddPsRecord(voice);
    PS_Trc_Prim jitter = WiFiTraceRecord("[VoRTP] DL-Jitter; sid=2, overrun=4");
    doc->Hub().AddPsRecord(jitter);
    adapter.OnVoiceTimer(*doc);
    EXPECT_EQ(wifi.sessionMap.at(2).overrunCount, 2);
    adapter.OnQueueTimer(*doc);
    EXPECT_EQ(wifi.messageSizeCount, 1);

    EXPECT_EQ(adapter.SampleInterval(*doc), 1000);
    adapter.SetSampleInterval(*doc, 400);
    EXPECT_EQ(adapter.SampleInterval(*doc), 400);
    adapter.SetTimersStopped(*doc, true);
    EXPECT_EQ(wifi.timersStopped, 1);
    adapter.SetTimersStopped(*doc, false);
    EXPECT_EQ(wifi.timersStopped, 0);

    // A new capture empties the tables with the record stores.
    doc->Hub().Reset();
    EXPECT_EQ(wifi.rssiCount, 0);
    EXPECT_TRUE(wifi.sessionMap.empty());
    EXPECT_EQ(adapter.SampleInterval(*doc), 400);
}
