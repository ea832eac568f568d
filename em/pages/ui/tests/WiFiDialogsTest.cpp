// The WiFi engineering and voice-driver dialogs offscreen over a database fed
// with the target's own lines: the tabs, the clock that refreshes only the
// visible page, cursors and hold flags under the mouse, the session combos
// and the interval edits; and a writer thread appending while pages refresh.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QTableWidget>
#include <QTest>
#include <atomic>
#include <thread>

#include "CGraph.h"
#include "CWiFiEngineerDlg.h"
#include "CWiFiPages.h"
#include "CWiFiVoicePages.h"
#include "WiFiEngineerDB.h"
#include "WiFiRecords.h"

namespace {

// The range is half-open: from 0 to 260 feeds seconds 0 to 259, so a later call starting at 260
// continues without a gap or a repeat. Each second expands to several trace lines that all carry
// that second as the record's second argument.
void WiFiFeedSeconds(WiFiEngineerDB& db, int from, int to) {
    for (int s = from; s < to; ++s)
        for (const std::string& line : WiFiSecondOfLines(s))
            db.HandleRecord(WiFiTraceRecord(line, static_cast<uint32_t>(s)));
}

class WiFiDialogsTest : public testing::Test {
protected:
    // 260 seconds is more than the 200 points the charts are expected to hold, so every test
    // starts with full charts, and feeding further seconds must scroll them rather than fill them
    // up.
    void SetUp() override {
        db = std::make_unique<WiFiEngineerDB>();
        WiFiFeedSeconds(*db, 0, 260);
    }
    // The dialogs and pages get only a raw pointer to this database. They are locals of the test
    // bodies, so they are gone before the fixture releases it.
    std::unique_ptr<WiFiEngineerDB> db;
};

TEST_F(WiFiDialogsTest, EngineerSheetTabsAndOnlyTheVisiblePageRefreshes) {
    CWiFiEngineerDlg dlg;
    dlg.SetSource(db.get());
    dlg.OnInitDialog();
    dlg.show();
    CWiFiEngineerSheet* sheet = dlg.Sheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(dlg.windowTitle(), "WiFi Engineer Mode");
    ASSERT_EQ(sheet->count(), 8);
    // In a Qt tab text a doubled ampersand stands for one literal ampersand; a single one would
    // mark a keyboard shortcut.
    EXPECT_EQ(sheet->tabText(5), "RSSI&&SQ/Message Queue Size");
    EXPECT_EQ(sheet->tabText(7), "TX ExQueueSize");
    EXPECT_EQ(sheet->Clock().interval(), 500);
    sheet->setCurrentIndex(5);
    // The baseline is read after the tab switch, so only the two ticks below can change it. No
    // events are processed in between, which keeps the sheet's own 500 ms clock from adding ticks.
    const int before = sheet->Page(3)->RefreshCount();
    sheet->OnTimer();
    sheet->OnTimer();
    EXPECT_EQ(sheet->Page(3)->RefreshCount(), before);
    // At least two rather than exactly two, because making the page current may refresh it as
    // well.
    EXPECT_GE(sheet->Page(5)->RefreshCount(), 2);
    auto* rssi = dynamic_cast<CWiFi_RSSIPage*>(sheet->Page(5));
    ASSERT_NE(rssi, nullptr);
    const int first = rssi->Model().Chart(WiFiRssiModel::kRssi).XMinimum();
    EXPECT_EQ(rssi->Model().Chart(WiFiRssiModel::kRssi).Series(0)->GetDataCount(), 200);
    // The chart moves with the next lines.
    WiFiFeedSeconds(*db, 260, 270);
    sheet->OnTimer();
    EXPECT_GT(rssi->Model().Chart(WiFiRssiModel::kRssi).XMinimum(), first);
    // The label follows the scrolled chart: the signal cursor keeps its place 100 points from the
    // left edge, so its position text changes whenever the minimum does.
    EXPECT_EQ(rssi->TextOf(WiFiRssiModel::kSignalPos).toStdString(),
              WiFiPosText(rssi->Model().Chart(WiFiRssiModel::kRssi).XMinimum() + 100));
}

TEST_F(WiFiDialogsTest, BssAndStatisticsPages) {
    WiFiBssInfo entry;
    entry.ssid = "lab";
    {
        // These members are written directly instead of through HandleRecord, so the test takes
        // the database's lock itself. The inner block releases it before the pages below read the
        // database.
        ALockGuard guard(db->lock);
        db->bssList.assign(3, entry);
        db->associationType = 1;
    }
    CWiFi_BSSInfoPage bss(db.get());
    bss.resize(600, 500);
    bss.show();
    // Pending show and resize events run here, so that the viewport has its real width before the
    // columns are sized from it.
    QApplication::processEvents();
    bss.Refresh();
    // Column 0 holds the row labels and entry k sits in column k + 1. Three entries therefore give
    // four columns, and the last one, column 3, is headed "[2]".
    EXPECT_EQ(bss.Grid()->columnCount(), 4);
    EXPECT_EQ(bss.Grid()->item(0, 3)->text(), "[2]");
    EXPECT_EQ(bss.Grid()->item(4, 1)->text(), "lab");
    // The expected width is worked out from the live viewport width and the entry count, so the
    // check does not depend on the platform's frame or scroll bar sizes.
    EXPECT_EQ(bss.Grid()->columnWidth(1), WiFiBssColumnWidth(bss.Grid()->viewport()->width(), 3));
    EXPECT_EQ(bss.IntervalEdit()->text(), "1000");
    CWiFi_StatisticSUPCPage supc(db.get());
    // The database already holds 1 at this point, so the 0 shows that building the page does not
    // read it. The first refresh then turns the 1 into its text.
    EXPECT_EQ(supc.Field("associationType")->text(), "0") << "0 until the first refresh";
    supc.Refresh();
    EXPECT_EQ(supc.Field("associationType")->text(), "Associate");
    CWiFi_StatisticRxPage rx(db.get());
    rx.Refresh();
    EXPECT_EQ(rx.Grid(0)->item(3, 0)->text(), "5.5M");
    EXPECT_EQ(rx.Grid(0)->item(0, 1)->text(), "OkNum");
}

TEST_F(WiFiDialogsTest, IntervalEditStoresOnEnterOnlyAndComplainsOnce) {
    CWiFi_BSSInfoPage bss(db.get());
    std::vector<int> stored;
    int messages = 0;
    // Both callbacks are replaced by recorders, so the test sees exactly what the edit hands on
    // and how often.
    bss.IntervalEdit()->store = [&](int v) { stored.push_back(v); };
    bss.IntervalEdit()->message = [&](const std::string& text) {
        ++messages;
        EXPECT_EQ(text, kWiFiIntervalMessage);
    };
    bss.IntervalEdit()->setText("12a");
    for (int i = 0; i < 5; ++i)
        bss.Refresh();
    EXPECT_EQ(messages, 0) << "the refresh never reads the edit";
    EXPECT_EQ(bss.IntervalEdit()->text(), "12a");
    QTest::keyClick(bss.IntervalEdit(), Qt::Key_Return);
    EXPECT_EQ(messages, 1);
    // Rejected text reaches the message callback only. The comparison with a single 250 further
    // down relies on nothing having been stored here.
    EXPECT_TRUE(stored.empty());
    bss.IntervalEdit()->setText("250");
    QTest::keyClick(bss.IntervalEdit(), Qt::Key_Return);
    EXPECT_EQ(stored, std::vector<int>{250});
    // The replaced store callback only records the value, so the test puts the interval into the
    // database itself.
    db->sampleInterval = 250;
    bss.RefreshTimerInterval();
    EXPECT_EQ(bss.IntervalEdit()->text(), "250");
}

TEST_F(WiFiDialogsTest, QueueCursorClickMovesAllFourAndHoldsWhilePressed) {
    CWiFi_TxQueuePage page(db.get());
    page.resize(900, 700);
    page.show();
    QApplication::processEvents();
    page.Refresh();
    page.repaint(); // the charts' layout for the mouse
    // The charts are widgets of their own and ChartRect depends on their layout, so each one is
    // painted at once instead of waiting for the event loop.
    for (int q = 0; q < 4; ++q)
        page.QueueChart(q)->repaint();
    CWiFi_TxQueueStatic* chart = page.QueueChart(2);
    const QRect r = chart->ChartRect(0);
    // The press has to land away from the initial cursor position, otherwise a cursor that moved
    // could not be told from one that stayed.
    QTest::mousePress(chart, Qt::LeftButton, {}, QPoint(r.left() + r.width() / 3, r.center().y()));
    // The hold is a flag in the database, not in the page, and it lasts only from press to
    // release.
    EXPECT_EQ(db->txQueueHold, 1);
    const int cursor = page.Model().Cursor(0);
    EXPECT_NE(cursor, WiFiChartModel::kInitialCursor);
    // The press went to chart 2 alone, yet all four charts and their position labels must agree on
    // the one cursor.
    for (int q = 0; q < 4; ++q) {
        EXPECT_EQ(page.Model().Chart(q).CursorPosition(), cursor) << q;
        EXPECT_EQ(page.TextOf(WiFiTxQueueModel::PosText(q)).toStdString(), WiFiPosText(cursor)) << q;
    }
    QTest::mouseRelease(chart, Qt::LeftButton, {}, QPoint(r.left() + r.width() / 3, r.center().y()));
    EXPECT_EQ(db->txQueueHold, 0);
}

TEST_F(WiFiDialogsTest, OverrunPressFreezesOverrunOnlyAndClosingClearsEveryFlag) {
    CWiFiVoiceDriverDlg dlg;
    dlg.SetSource(db.get());
    dlg.OnInitDialog();
    dlg.show();
    CWiFiVoiceDriverSheet* sheet = dlg.Sheet();
    ASSERT_EQ(sheet->count(), 5);
    // The title is read before SetSession, while it still names session 0.
    EXPECT_EQ(sheet->tabText(1), "VoRTP Session 0 Uplink Traffic");
    sheet->SetSession(1);
    sheet->setCurrentIndex(4);
    QApplication::processEvents();
    auto* page = dynamic_cast<CWiFi_VoiceDriver_Jitter1Page*>(sheet->Page(4));
    ASSERT_NE(page, nullptr);
    page->Refresh();
    WiFiChartArea* overrun = page->Areas().at(1);
    overrun->repaint();
    const QRect r = overrun->ChartRect(0);
    QTest::mousePress(overrun, Qt::LeftButton, {}, r.center());
    // The page's two charts have separate hold flags: a press on the second area must leave the
    // depth chart running.
    EXPECT_EQ(db->overrunHold, 1);
    EXPECT_EQ(db->jitterHold, 0);
    // Both minima are taken with the button down. After 20 more seconds the held chart must show
    // the same minimum and the other a larger one.
    const int overrunFirst = page->Model().Chart(WiFiJitterDepthModel::kOverrun).XMinimum();
    const int depthFirst = page->Model().Chart(WiFiJitterDepthModel::kDepth).XMinimum();
    WiFiFeedSeconds(*db, 260, 280);
    page->Refresh();
    EXPECT_EQ(page->Model().Chart(WiFiJitterDepthModel::kOverrun).XMinimum(), overrunFirst);
    EXPECT_GT(page->Model().Chart(WiFiJitterDepthModel::kDepth).XMinimum(), depthFirst);
    // Closed with the button still down: nothing stays held.
    dlg.close();
    // No release event was sent, so closing itself has to clear the flags. They live in the
    // database, which outlives the dialog, and a flag left set would outlast the press that caused
    // it.
    EXPECT_EQ(db->overrunHold, 0);
    EXPECT_EQ(db->jitterHold, 0);
}

TEST_F(WiFiDialogsTest, SessionCombosOrderRetitleAndStayWhileOpen) {
    // A database of its own keeps the sessions of the fixture's lines out of the combos, so the
    // entry counts below are exact.
    WiFiEngineerDB voice;
    // The two Start lines become the two rows of the activity page, and the Born line becomes the
    // single row of the uplink page for session 12.
    for (const char* line : {"[VoRTP] Enter UL::Start; sid=12, ts=0", "[VoRTP] Enter DL::Start; sid=3",
                             "[VoRTP] UL-Born; sid=12, ts=160, type=0, payload_sz=160, m=0"})
        voice.HandleRecord(WiFiTraceRecord(line));
    CWiFiVoiceDriverDlg dlg;
    dlg.SetSource(&voice);
    dlg.OnInitDialog();
    CWiFiVoiceDriverSheet* sheet = dlg.Sheet();
    auto* events = dynamic_cast<WiFiVoiceListPage*>(sheet->Page(0));
    auto* uplink = dynamic_cast<WiFiVoiceListPage*>(sheet->Page(1));
    ASSERT_TRUE(events && uplink);
    dlg.show();
    sheet->setCurrentIndex(1);
    events->Refresh();
    uplink->Refresh();
    ASSERT_EQ(events->SessionCombo()->count(), 2);
    // Both pages know sessions 12 and 3 but order them differently: the activity page puts 3 first
    // although 12 arrived first, while the uplink page starts with 12.
    EXPECT_EQ(events->SessionCombo()->itemText(0), "3");
    EXPECT_EQ(uplink->SessionCombo()->itemText(0), "12");
    EXPECT_EQ(events->List()->Model().rowCount(), 2);
    // Choosing 12 on the uplink page through its list: while the list is
    // open a refresh leaves the entries alone.
    WiFiSessionCombo* combo = uplink->SessionCombo();
    QTest::mouseClick(combo, Qt::LeftButton);
    QAbstractItemView* popup = combo->view();
    // The list is a window of its own and must be on screen before keys are sent to it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup->window()));
    EXPECT_TRUE(uplink->ComboOpen());
    voice.HandleRecord(WiFiTraceRecord("[VoRTP] Enter UL::Start; sid=40, ts=0"));
    uplink->Refresh();
    EXPECT_EQ(combo->count(), 2) << "left alone while open";
    // The entry count bounds the search, so a missing 12 fails the assertion below instead of
    // looping forever.
    for (int k = 0; k < combo->count() && popup->currentIndex().data().toString() != "12"; ++k)
        QTest::keyClick(popup, Qt::Key_Down);
    ASSERT_EQ(popup->currentIndex().data().toString(), "12");
    QTest::keyClick(popup, Qt::Key_Return);
    EXPECT_FALSE(popup->window()->isVisible());
    EXPECT_FALSE(uplink->ComboOpen());
    // The choice lands in a static member of the sheet, not in the page. Tabs 1 to 4 carry the
    // session number and are retitled; tab 0 covers all sessions and keeps its title.
    EXPECT_EQ(CWiFiVoiceDriverSheet::s_nCurrentSession, 12);
    EXPECT_EQ(sheet->tabText(1), "VoRTP Session 12 Uplink Traffic");
    EXPECT_EQ(sheet->tabText(2), "VoRTP Session 12 Downlink Traffic");
    EXPECT_EQ(sheet->tabText(3), "Session 12 Jitter Time");
    EXPECT_EQ(sheet->tabText(4), "Session 12 Jitter Depth / Others");
    EXPECT_EQ(sheet->tabText(0), "VoRTP Session Activity");
    uplink->Refresh();
    // Session 40, held back while the list was open, is added by the first refresh after it
    // closes: 12, 3 and 40.
    EXPECT_EQ(uplink->SessionCombo()->count(), 3);
    EXPECT_EQ(uplink->SessionCombo()->currentText(), "12") << "the refresh keeps the chosen session";
    EXPECT_EQ(uplink->List()->Model().rowCount(), 1);
    const QModelIndex cell = uplink->List()->Model().index(0, 1);
    EXPECT_EQ(cell.data().toString(), "Born");
    EXPECT_EQ(cell.data(Qt::BackgroundRole).value<QColor>(), QColor(180, 205, 236)) << "as \"DL start\"";
    // On the downlink page: a list closed with Escape leaves the session as
    // it was; a row clicked in it becomes the session.
    auto* downlink = dynamic_cast<WiFiVoiceListPage*>(sheet->Page(2));
    ASSERT_NE(downlink, nullptr);
    sheet->setCurrentIndex(2);
    downlink->Refresh();
    WiFiSessionCombo* dl = downlink->SessionCombo();
    QTest::keyClick(dl, Qt::Key_F4);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dl->view()->window()));
    EXPECT_TRUE(downlink->ComboOpen());
    // Down comes before Escape to show that moving through the list without confirming does not
    // change the session.
    QTest::keyClick(dl->view(), Qt::Key_Down);
    QTest::keyClick(dl->view(), Qt::Key_Escape);
    EXPECT_FALSE(downlink->ComboOpen());
    EXPECT_EQ(CWiFiVoiceDriverSheet::s_nCurrentSession, 12);
    QTest::keyClick(dl, Qt::Key_F4);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dl->view()->window()));
    // The row is looked up by its text because the order differs between pages. visualRect gives
    // viewport coordinates, so the click goes to the viewport and not to the view.
    const QRect three = dl->view()->visualRect(dl->model()->index(dl->findText("3"), 0));
    QTest::mouseClick(dl->view()->viewport(), Qt::LeftButton, {}, three.center());
    EXPECT_FALSE(downlink->ComboOpen());
    EXPECT_EQ(CWiFiVoiceDriverSheet::s_nCurrentSession, 3);
    EXPECT_EQ(sheet->tabText(2), "VoRTP Session 3 Downlink Traffic");
    EXPECT_EQ(sheet->tabText(4), "Session 3 Jitter Depth / Others");
    // A database reset drops the rows at the next refresh.
    voice.Reset();
    uplink->Refresh();
    EXPECT_EQ(uplink->List()->Model().rowCount(), 0);
}

// The decoding thread appends while the visible pages refresh (run under
// ThreadSanitizer too).
TEST_F(WiFiDialogsTest, WriterThreadAppendsWhilePagesRefresh) {
    CWiFiEngineerDlg em;
    em.SetSource(db.get());
    em.OnInitDialog();
    CWiFiVoiceDriverDlg voice;
    voice.SetSource(db.get());
    voice.OnInitDialog();
    voice.Sheet()->SetSession(1);
    // Atomic because the main thread sets it while the writer reads it; a plain bool would itself
    // be a data race.
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        // The writer starts at 300, past the seconds already fed, so its times keep rising.
        for (int s = 300; !stop.load(); ++s) {
            for (const std::string& line : WiFiSecondOfLines(s))
                db->HandleRecord(WiFiTraceRecord(line, static_cast<uint32_t>(s)));
            db->OnStateTimer();
        }
    });
    for (int round = 0; round < 3; ++round) {
        // OnTimer is called on every page directly, so the test does not wait for the sheets'
        // clocks.
        for (int t = 0; t < em.Sheet()->count(); ++t)
            em.Sheet()->Page(t)->OnTimer();
        for (int t = 0; t < voice.Sheet()->count(); ++t)
            voice.Sheet()->Page(t)->OnTimer();
    }
    // The flag must be set before the join, or the writer would never end. The assertion comes
    // only after the join, because leaving the test with a running std::thread would terminate the
    // process.
    stop = true;
    writer.join();
    auto* rate = dynamic_cast<CWiFi_RatePage*>(em.Sheet()->Page(4));
    ASSERT_NE(rate, nullptr);
    // The chart was already full from the fixture's 260 seconds, so 200 points are expected
    // however many seconds the writer managed to add.
    EXPECT_EQ(rate->Model().Chart(WiFiRateModel::kRate).Series(0)->GetDataCount(), 200);
}

} // namespace
