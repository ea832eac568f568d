// The WiFi engineering and voice-driver dialogs in the main window over a
// log with the target's "[WIFI]" and "[VoRTP]" lines: Advanced's two
// commands open each dialog once (a second command raises it), the interval
// edit stores through the application into the document's WiFi database and
// both dialogs show it, closing posts the close message; and a screenshot.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTest>

#include "CGraph.h"
#include "CLumbrixApp.h"
#include "CMainFrame.h"
#include "CWiFiEngineerDlg.h"
#include "CWiFiPages.h"
#include "EmDecodingAdapters.h"
#include "EmFrames.h"
#include "EmPageAdapters.h"
#include "FakeShellServices.h"
#include "LogBuilder.h"
#include "LumbrixDoc.h"
#include "LumbrixTran.h"
#include "MainCommandIds.h"
#include "MainMenus.h"
#include "MainFrameMessages.h"
#include "MessageSink.h"
#include "QtShell.h"
#include "SampleTargetDatabase.h"
#include "TempDir.h"
#include "ToolCommands.h"
#include "WiFiEngineerDB.h"
#include "WiFiRecords.h"

namespace {

std::vector<CWiFiEngineerDlg*> WiFiEmDialogs() {
    std::vector<CWiFiEngineerDlg*> found;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = dynamic_cast<CWiFiEngineerDlg*>(w); d && d->isVisible())
            found.push_back(d);
    return found;
}

class WiFiDialogsProgramTest : public testing::Test {
protected:
    void SetUp() override {
        LumbrixTran engine;
        ASSERT_TRUE(FillSampleTargetDatabase(engine));
        log = temp.File("wifi.lmg");
        TestLogSegment segment;
        for (int s = 0; s < 240; ++s)
            for (const std::string& line : WiFiSecondOfLines(s))
                segment.ps.push_back(WiFiTraceRecord(line, static_cast<uint32_t>(s * 1000)));
        std::vector<TestLogSegment> segments;
        segments.push_back(std::move(segment));
        std::string error;
        ASSERT_TRUE(WriteTestLog(engine, log, segments, {}, {}, &error)) << error;
        shell.SetUnattended(true);
        app.SetWindows(&shell);
        fakes.services.emPages = &pages;
        fakes.services.emDecoding = &decoding;
        app.SetServices(&fakes.services);
        ASSERT_TRUE(shell.CreateMainFrame());
        // Advanced's commands, as the program installs them.
        InstallToolCommands(*shell.MainFrame(), app, shell);
        shell.MainFrame()->SetServices(&fakes.services); // the close messages' receiver
        pages.Bind([this] { return shell.EmWindows()->CurrentEmMap(); },
                   [this]() -> QWidget* { return shell.MainFrame(); });
        pages.BindWiFi([this](int value) { shell.EmWindows()->Control().SetWiFiEmValue(value); });
        shell.MainFrame()->resize(1300, 900);
        shell.MainFrame()->show();
        app.InitInstance({"lumbrix", log});
        doc = app.CurrentDocument();
        ASSERT_NE(doc, nullptr);
        // Opening a log does not decode its lines again (the capture hands
        // each record to the WiFi decoder as it comes): the decoder gets the
        // log's lines here as the capture would have.
        WiFiEngineerDB& wifi = doc->WiFiDecoder();
        if (wifi.rssiCount == 0)
            for (int s = 0; s < 240; ++s)
                for (const std::string& line : WiFiSecondOfLines(s))
                    wifi.HandleRecord(WiFiTraceRecord(line, static_cast<uint32_t>(s * 1000)));
    }
    void TearDown() override {
        pages.CloseDialog(EmDialog::WiFiEngineer);
        pages.CloseDialog(EmDialog::WiFiVoiceDriver);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void Trigger(int id) {
        QAction* action = shell.MainFrame()->Menus().Action(id);
        ASSERT_NE(action, nullptr) << id;
        // Enabled in the live modes; an opened log is none.
        action->setEnabled(true);
        action->trigger();
    }

    TempDir temp;
    std::string log;
    EmPageAdapters pages;
    EmDecodingAdapter decoding;
    FakeShellServices fakes;
    CLumbrixApp app;
    QtShell shell{app};
    CLumbrixDoc* doc = nullptr;
};

TEST_F(WiFiDialogsProgramTest, EachDialogOpensOnceAndTheIntervalReachesBoth) {
    ASSERT_GT(doc->WiFiDecoder().rssiCount, 200);
    Trigger(kCmdWiFiEmViews);
    Trigger(kCmdWiFiEmViews);
    EXPECT_EQ(WiFiEmDialogs().size(), 1u);
    Trigger(kCmdWiFiVoiceDriver);
    Trigger(kCmdWiFiVoiceDriver);
    EXPECT_TRUE(pages.IsDialogOpen(EmDialog::WiFiEngineer));
    EXPECT_TRUE(pages.IsDialogVisible(EmDialog::WiFiVoiceDriver));
    CWiFiEngineerDlg* em = WiFiEmDialogs().front();
    auto* bss = dynamic_cast<CWiFi_BSSInfoPage*>(em->Sheet()->Page(0));
    ASSERT_NE(bss, nullptr);
    bss->IntervalEdit()->setText("250");
    QTest::keyClick(bss->IntervalEdit(), Qt::Key_Return);
    EXPECT_EQ(doc->WiFiDecoder().sampleInterval, 250);
    EXPECT_EQ(bss->IntervalEdit()->text(), "250");
    // Closing tells the main window, which destroys the dialog.
    em->close();
    MessageQueue::Main().Pump();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(pages.IsDialogOpen(EmDialog::WiFiEngineer));
    EXPECT_TRUE(WiFiEmDialogs().empty());
    Trigger(kCmdWiFiEmViews);
    ASSERT_EQ(WiFiEmDialogs().size(), 1u);
    EXPECT_EQ(WiFiEmDialogs().front()->Sheet()->currentIndex(), 0) << "a new dialog starts on the first tab";
}

// A document that goes takes its WiFi dialogs with it, holds released, while
// its database still stands.
TEST_F(WiFiDialogsProgramTest, TheDocumentsDialogsCloseWithIt) {
    Trigger(kCmdWiFiEmViews);
    Trigger(kCmdWiFiVoiceDriver);
    ASSERT_EQ(WiFiEmDialogs().size(), 1u);
    CWiFiEngineerSheet* sheet = WiFiEmDialogs().front()->Sheet();
    auto* rssi = dynamic_cast<CWiFi_RSSIPage*>(sheet->Page(5));
    ASSERT_NE(rssi, nullptr);
    ASSERT_TRUE(rssi->Model().PressIndex(WiFiRssiModel::kSq, 10));
    EXPECT_EQ(doc->WiFiDecoder().rssiHold, 1);
    pages.ForgetDocument(*doc);
    EXPECT_EQ(doc->WiFiDecoder().rssiHold, 0);
    EXPECT_FALSE(pages.IsDialogOpen(EmDialog::WiFiEngineer));
    EXPECT_FALSE(pages.IsDialogOpen(EmDialog::WiFiVoiceDriver));
    EXPECT_FALSE(sheet->Clock().isActive());
}

TEST_F(WiFiDialogsProgramTest, Screenshot) {
    Trigger(kCmdWiFiEmViews);
    ASSERT_EQ(WiFiEmDialogs().size(), 1u);
    CWiFiEngineerDlg* em = WiFiEmDialogs().front();
    em->Sheet()->setCurrentIndex(5);
    QApplication::processEvents();
    em->Sheet()->OnTimer();
    QApplication::processEvents();
    auto* rssi = dynamic_cast<CWiFi_RSSIPage*>(em->Sheet()->Page(5));
    ASSERT_NE(rssi, nullptr);
    EXPECT_EQ(rssi->Model().Chart(WiFiRssiModel::kRssi).Series(0)->GetDataCount(), 200);
    const QString path = QDir::current().absoluteFilePath("wifi_em_dialog.png");
    ASSERT_TRUE(em->grab().save(path, "PNG")) << path.toStdString();
    em->Sheet()->setCurrentIndex(3);
    QApplication::processEvents();
    ASSERT_TRUE(em->grab().save(QDir::current().absoluteFilePath("wifi_em_states.png"), "PNG"));
}

} // namespace
