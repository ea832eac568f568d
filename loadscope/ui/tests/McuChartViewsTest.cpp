// The usage and ratio charts: their settings dialogs run through the chart
// factory, each view painted into an image, and the synchronisation of the
// usage charts with a recording sender.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>

#include "CEditListCtrl.h"
#include "CMcuBMDlg.h"
#include "CMcuExtraInfoView.h"
#include "CMcuUsageDlg.h"
#include "CMcuUsageView.h"
#include "CMcuView.h"
#include "DialogTestSupport.h"
#include "LoadscopeSharedData.h"
#include "LoadscopeWindows.h"
#include "McuChartFactoryKept.h"
#include "McuChartSync.h"
#include "McuChartWindows.h"
#include "QtTestEnvironment.h"
#include "RazeUiDoc.h"
#include "TraceSyncToken.h"

namespace {

struct RecordingSender : TraceSyncSender {
    std::vector<SyncToken_Struct> tokens;
    void SendSyncToken(const TraceSyncToken& token) override { tokens.push_back(token); }
};

// IDLE 0-100, A 100-250, B 250-300, IDLE 300-400 (frames 1-4) with two
// extra informations sampled at each job start.
void ChartFill(McuJobList& list) {
    const struct {
        const char* name;
        uint64_t start, end;
        int emi, bus;
    } jobs[] = {{"IDLE", 0, 100, 10, 1}, {"A", 100, 250, 50, 2}, {"B", 250, 300, 30, 3}, {"IDLE", 300, 400, 0, 4}};
    uint32_t frame = 1;
    for (const auto& j : jobs) {
        McuJob job(j.name, j.start, j.end);
        job.frameNo = frame++;
        list.push_back(job);
        ++list.jobCount[j.name];
        list.extraInfos.push_back(ExtraInfo{j.start, {j.emi, j.bus}, j.name});
    }
    list.endTime = 400;
    list.extraInfoCount = 2;
    list.extraInfoNames = {"emi", "bus"};
    list.extraInfoMin = {0, 1};
    list.extraInfoMax = {50, 4};
}

class McuChartViewsTest : public testing::Test {
protected:
    void SetUp() override {
        saved_ = std::move(loadscope_shared_data.jobList);
        loadscope_shared_data.jobList = std::make_unique<McuJobList>();
        ChartFill(List());
        doc_ = std::make_unique<RAZEUIDoc>();
        doc_->InitRAZEColor(List());
        savedSwitch_ = loadscope_shared_data.syncSwitch;
        loadscope_shared_data.syncSwitch = &sender_;
        InstallMcuChartWindows();
    }
    void TearDown() override {
        loadscope_shared_data.syncSwitch = savedSwitch_;
        doc_.reset();
        loadscope_shared_data.jobList = std::move(saved_);
    }
    McuJobList& List() { return *loadscope_shared_data.jobList; }
    RAZEUIDoc& Doc() { return *doc_; }
    static QImage Paint(QWidget& view, const QSize& client) {
        QImage image(client, QImage::Format_RGB32);
        QPainter painter(&image);
        if (auto* usage = dynamic_cast<CMcuUsageView*>(&view))
            usage->Render(painter, client);
        else
            dynamic_cast<McuRatioBarView&>(view).Render(painter, QRect(QPoint(0, 0), client));
        return image;
    }
    static QColor Rgb(ColorRef c) { return McuQColor(c); }
    // A history over 4 periods of 100 QBits, all tasks.
    void HistorySettings() {
        List().usageHistory.period = 100;
        List().usageHistory.rangeEnd = 400;
        List().usageHistory.type = 1;
    }

    RecordingSender sender_;
    ScriptedChooser chooser_;
    RecordedBoxes boxes_;

private:
    // The factory SetUp installs goes when the test ends.
    McuChartFactoryKept factory_;
    std::unique_ptr<McuJobList> saved_;
    std::unique_ptr<RAZEUIDoc> doc_;
    TraceSyncSender* savedSwitch_ = nullptr;
};

template <class T> T* Ctl(QDialog& d, int id) {
    T* control = d.findChild<T*>(QString::number(id));
    EXPECT_NE(control, nullptr) << id;
    return control;
}

void Click(QDialog& d, int id) {
    QPushButton* button = Ctl<QPushButton>(d, id);
    if (button)
        button->click();
}

} // namespace

// ---------------------------------------------------------------- dialogs

TEST_F(McuChartViewsTest, UsageDialogStoresHistorySettings) {
    Doc().markers.AddMarker(350); // 0
    Doc().markers.AddMarker(50);  // 1
    Doc().usageHistory.durationValue = 7;
    Doc().usageHistory.durationUnit = 1;
    bool refusedStayedOpen = false;
    chooser_.Then([&](QDialog& d) {
        d.show();
        EXPECT_EQ(d.windowTitle(), "Load Analysis Usage History Settings");
        EXPECT_TRUE(Ctl<QLabel>(d, CMcuUsageDlg::IDC_INFO_LABEL)->isHidden());
        EXPECT_EQ(Ctl<QLineEdit>(d, CMcuUsageDlg::IDC_DURATION)->text(), "7");
        EXPECT_EQ(Ctl<QLabel>(d, CMcuUsageDlg::IDC_QBITS)->text(), "(= 7581 QBit )");
        EXPECT_FALSE(Ctl<QComboBox>(d, CMcuUsageDlg::IDC_TASK)->isEnabled()); // "Idle task"
        QComboBox* start = Ctl<QComboBox>(d, CMcuUsageDlg::IDC_START);
        EXPECT_EQ(start->itemText(0), "Start");
        EXPECT_EQ(start->itemText(2), "Marker 1");
        start->setCurrentIndex(1); // Marker 0 (350)
        Ctl<QComboBox>(d, CMcuUsageDlg::IDC_END)->setCurrentIndex(2);
        Ctl<QComboBox>(d, CMcuUsageDlg::IDC_UNIT)->setCurrentIndex(2);
        Ctl<QRadioButton>(d, CMcuUsageDlg::IDC_USER_TASKS)->click();
        QComboBox* task = Ctl<QComboBox>(d, CMcuUsageDlg::IDC_TASK);
        EXPECT_EQ(task->count(), 3);
        task->setCurrentIndex(1); // B
        Click(d, CMcuUsageDlg::IDC_ADD);
        Click(d, CMcuUsageDlg::IDC_ADD);
        auto* list = Ctl<CEditListCtrl>(d, CMcuUsageDlg::IDC_TASKS);
        EXPECT_EQ(ListRows(list), (std::vector<std::string>{"B", "B"}));
        list->selectRow(1);
        QTest::keyClick(list, Qt::Key_Delete); // handed to the dialog
        EXPECT_EQ(ListRows(list), (std::vector<std::string>{"B"}));
        // 0 is refused by the validation and the dialog stays open.
        QLineEdit* duration = Ctl<QLineEdit>(d, CMcuUsageDlg::IDC_DURATION);
        duration->setText("0");
        Click(d, 1);
        refusedStayedOpen = d.isVisible() && d.result() != QDialog::Accepted;
        duration->setText("100");
        EXPECT_EQ(Ctl<QLabel>(d, CMcuUsageDlg::IDC_QBITS)->text(), "(= 100 QBit )");
        Click(d, 1);
        return d.result();
    });
    ASSERT_TRUE(GetMcuChartFactory()->RunSettingsDialog(McuChartKind::UsageHistory, Doc(), nullptr));
    EXPECT_TRUE(refusedStayedOpen);
    EXPECT_EQ(boxes_.texts, (std::vector<std::string>{"Please enter an integer between 1 and 2147483647."}));
    const UsageHistorySettings& s = List().usageHistory;
    EXPECT_EQ(s.period, 100u);
    EXPECT_EQ(s.rangeStart, 50u);
    EXPECT_EQ(s.rangeEnd, 350u); // 300 QBits: 3 whole periods
    EXPECT_EQ(s.startMarker, 0);
    EXPECT_EQ(s.endMarker, 1);
    EXPECT_EQ(s.type, 2);
    EXPECT_EQ(s.tasks, (std::vector<std::string>{"B"}));
    EXPECT_EQ(s.unit, 2);
    EXPECT_EQ(Doc().usageHistory.type, 2);
    EXPECT_EQ(Doc().usageHistory.durationValue, 100);
    EXPECT_EQ(Doc().usageHistory.tasks, s.tasks);
}

TEST_F(McuChartViewsTest, UsageDialogDistributionModeChoosesTheOverlay) {
    List().usageDistribution.extraInfoIndex = 0;
    chooser_.Then([&](QDialog& d) {
        d.show();
        QComboBox* info = Ctl<QComboBox>(d, CMcuUsageDlg::IDC_INFO);
        EXPECT_FALSE(info->isHidden());
        EXPECT_EQ(info->count(), 3);
        EXPECT_EQ(info->currentText(), "Info[0]");
        info->setCurrentIndex(2);
        Ctl<QRadioButton>(d, CMcuUsageDlg::IDC_ALL_TASKS)->click();
        Ctl<QComboBox>(d, CMcuUsageDlg::IDC_UNIT)->setCurrentIndex(2);
        Ctl<QLineEdit>(d, CMcuUsageDlg::IDC_DURATION)->setText("300");
        Click(d, 1);
        return d.result();
    });
    ASSERT_TRUE(GetMcuChartFactory()->RunSettingsDialog(McuChartKind::UsageDistribution, Doc(), nullptr));
    const UsageDistributionSettings& s = List().usageDistribution;
    EXPECT_EQ(s.extraInfoIndex, 1);
    EXPECT_EQ(s.type, 1);
    EXPECT_EQ(s.period, 300u);
    EXPECT_EQ(s.rangeEnd, 600u); // 400 QBits rounded up to 2 periods
    EXPECT_EQ(Doc().usageDistribution.type, 1);
    EXPECT_EQ(Doc().usageHistory.type, 0);
}

TEST_F(McuChartViewsTest, RatioDialogModes) {
    List().taskEmiRatio.granularity = 1;
    List().taskEmiRatio.functionTime = 1;
    chooser_.Then([&](QDialog& d) {
        d.show();
        EXPECT_EQ(d.windowTitle(), "IPC Usage Ratio");
        EXPECT_FALSE(Ctl<QRadioButton>(d, CMcuBMDlg::IDC_TASK)->isHidden());
        EXPECT_TRUE(Ctl<QRadioButton>(d, CMcuBMDlg::IDC_FUNCTION)->isChecked());
        EXPECT_EQ(Ctl<QLabel>(d, CMcuBMDlg::IDC_NOTE)->text().toStdString(), CMcuBMDlg::kWholeCallNote);
        EXPECT_FALSE(Ctl<QComboBox>(d, CMcuBMDlg::IDC_INFO)->isEnabled()); // "All extra info"
        Ctl<QRadioButton>(d, CMcuBMDlg::IDC_USER_INFO)->click();
        Click(d, CMcuBMDlg::IDC_ADD);
        Click(d, CMcuBMDlg::IDC_ADD); // the same one again adds nothing
        EXPECT_EQ(ListRows(Ctl<CEditListCtrl>(d, CMcuBMDlg::IDC_INFOS)), (std::vector<std::string>{"emi"}));
        Ctl<QRadioButton>(d, CMcuBMDlg::IDC_CONSIDER_TASK)->click();
        EXPECT_EQ(Ctl<QLabel>(d, CMcuBMDlg::IDC_NOTE)->text().toStdString(), CMcuBMDlg::kOwnTaskNote);
        Ctl<QRadioButton>(d, CMcuBMDlg::IDC_TASK)->click();
        EXPECT_TRUE(Ctl<QLabel>(d, CMcuBMDlg::IDC_NOTE)->isHidden());
        Click(d, 1);
        return d.result();
    });
    ASSERT_TRUE(GetMcuChartFactory()->RunSettingsDialog(McuChartKind::Ipc, Doc(), nullptr));
    const TaskEmiRatioSettings& t = List().taskEmiRatio;
    EXPECT_EQ(t.index, 1);
    EXPECT_EQ(t.names, (std::vector<std::string>{"emi"}));
    EXPECT_EQ(t.granularity, 0);
    EXPECT_EQ(t.functionTime, 0);
    EXPECT_EQ(t.rangeStart, 0u);
    EXPECT_EQ(t.rangeEnd, 400u);

    // Mode 0 hides the task controls; a log without extra information has
    // nothing to add.
    List().extraInfoNames.clear();
    chooser_.Then([&](QDialog& d) {
        d.show();
        EXPECT_EQ(d.windowTitle(), "EMI Usage Ratio Settings");
        EXPECT_TRUE(Ctl<QRadioButton>(d, CMcuBMDlg::IDC_TASK)->isHidden());
        EXPECT_TRUE(Ctl<QLabel>(d, CMcuBMDlg::IDC_NOTE)->isHidden());
        Ctl<QRadioButton>(d, CMcuBMDlg::IDC_USER_INFO)->click();
        Click(d, CMcuBMDlg::IDC_ADD);
        Click(d, 1);
        return d.result();
    });
    ASSERT_TRUE(GetMcuChartFactory()->RunSettingsDialog(McuChartKind::AverageEmi, Doc(), nullptr));
    EXPECT_EQ(boxes_.texts, (std::vector<std::string>{"No item can be added!"}));
    EXPECT_EQ(List().averageEmiRatio.index, 1);
    EXPECT_TRUE(List().averageEmiRatio.names.empty());
    // Cancel stores nothing.
    chooser_.ThenCancel();
    EXPECT_FALSE(GetMcuChartFactory()->RunSettingsDialog(McuChartKind::TaskEmi, Doc(), nullptr));
}

// ---------------------------------------------------------------- views

TEST_F(McuChartViewsTest, HistoryPaintsEachTaskLineAndTheCursor) {
    HistorySettings();
    std::unique_ptr<QWidget> widget(GetMcuChartFactory()->CreateView(McuChartKind::UsageHistory, Doc(), nullptr));
    auto& view = dynamic_cast<CMcuUsageView&>(*widget);
    ASSERT_EQ(view.table.sampleCount, 4);
    view.UpdateScrollSizes(630, 500, false, false);
    EXPECT_EQ(view.rowHeight, 160);
    view.SelectAt(210); // sample 2
    EXPECT_EQ(view.selectedSample, 2);
    const QImage image = Paint(view, QSize(630, 500));
    if (const char* dump = std::getenv("MCU_CHART_DUMP"))
        image.save(QString(dump) + "/history.png");
    // Row A (baseline 130, 1 pixel per percent): 0 -> 100 % -> 50 % -> 0.
    const QColor a = Rgb(Doc().taskColors.ColorOf("A"));
    EXPECT_EQ(image.pixelColor(175, 55), a);
    EXPECT_EQ(image.pixelColor(225, 105), a);
    // The selected period's red line over the whole row.
    EXPECT_EQ(image.pixelColor(200, 100), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(200, 170), QColor(255, 0, 0));
    // Row IDLE (third, baseline 450): 100 % in the first period.
    EXPECT_EQ(image.pixelColor(125, 400), Rgb(kMcuIdleColor));
    // Scrolled down to the last row in a low client, IDLE is still drawn
    // (the rows above, out of sight, are left out).
    view.UpdateScrollSizes(630, 200, false, false);
    ASSERT_EQ(view.verticalMax, 3 * 160 - 200 + 20);
    view.VerticalBar()->setValue(view.verticalMax);
    EXPECT_EQ(view.verticalPos, 300);
    const QImage scrolled = Paint(view, QSize(630, 200));
    EXPECT_EQ(scrolled.pixelColor(125, 400 - 300), Rgb(kMcuIdleColor));
    // Zoom keeps the step between 2 and 50.
    view.ZoomIn();
    EXPECT_EQ(view.sampleStep, 50);
    for (int i = 0; i < 6; ++i)
        view.ZoomOut();
    EXPECT_EQ(view.sampleStep, 2);
}

TEST_F(McuChartViewsTest, DistributionStacksBandsWithTheirColours) {
    UsageDistributionSettings& s = List().usageDistribution;
    s.period = 100;
    s.rangeEnd = 400;
    s.type = 1;
    s.extraInfoIndex = 0;
    std::unique_ptr<QWidget> widget(
        GetMcuChartFactory()->CreateView(McuChartKind::UsageDistribution, Doc(), nullptr));
    auto& view = dynamic_cast<CMcuAreaView&>(*widget);
    ASSERT_EQ(view.table.ratios.count(kMcuRemainderBand), 1u);
    // A job starting at a period's end already sets that period's value.
    EXPECT_EQ(view.table.extraInfo, (std::vector<int32_t>{50, 50, 0, 0}));
    view.UpdateScrollSizes(730 + view.legendWidth, 560, true, false);
    EXPECT_EQ(view.plotWidth, 600);
    EXPECT_EQ(view.sampleStep, 200);
    view.SelectAt(310); // sample 1
    const QImage image = Paint(view, QSize(730 + view.legendWidth, 560));
    if (const char* dump = std::getenv("MCU_CHART_DUMP"))
        image.save(QString(dump) + "/area.png");
    // A fills the top between samples 0 and 1, IDLE the triangle below.
    EXPECT_EQ(image.pixelColor(250, 100), Rgb(Doc().taskColors.ColorOf("A")));
    EXPECT_EQ(image.pixelColor(250, 470), Rgb(kMcuIdleColor));
    // B between samples 1 and 2 (50 % at sample 2).
    EXPECT_EQ(image.pixelColor(480, 480), Rgb(Doc().taskColors.ColorOf("B")));
    EXPECT_EQ(image.pixelColor(300, 200), QColor(255, 0, 0));
    // The emi curve (0..50 over the plot's height) falls from 50 at sample 1
    // to 0 at sample 2, in the first extra-information colour.
    EXPECT_EQ(image.pixelColor(400, 260), Rgb(kMcuExtraInfoPalette[0]));
    // The legend's square of A.
    EXPECT_EQ(image.pixelColor(700 + 37, 17), Rgb(Doc().taskColors.ColorOf("A")));
    // A recomputation does not add the remainder band again.
    view.Recalculate();
    EXPECT_EQ(view.table.ratios.count(kMcuRemainderBand), 0u);
}

TEST_F(McuChartViewsTest, DistributionShowsItsWholePlotInASmallFrame) {
    // "Idle task" in periods of 200: IDLE runs half of each period, the
    // remainder band (white) fills the upper half.
    UsageDistributionSettings& s = List().usageDistribution;
    s.period = 200;
    s.rangeEnd = 400;
    s.type = 0;
    std::unique_ptr<QWidget> widget(
        GetMcuChartFactory()->CreateView(McuChartKind::UsageDistribution, Doc(), nullptr));
    auto& view = dynamic_cast<CMcuAreaView&>(*widget);
    view.resize(500 + view.legendWidth, 320);
    view.show();
    QApplication::processEvents();
    // A small frame shows the whole plot, IDLE's band below the 50 % level
    // and the white remainder above it, without scrolling.
    const QSize client = view.ClientSize();
    const int h = client.height() - 60;
    EXPECT_EQ(view.rowHeight, h);
    EXPECT_EQ(view.verticalMax, 0);
    EXPECT_EQ(view.verticalPos, 0);
    const QImage image = Paint(view, client);
    EXPECT_EQ(image.pixelColor(150, 10 + h / 4), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(150, 10 + h * 3 / 4), Rgb(kMcuIdleColor));
}

TEST_F(McuChartViewsTest, AverageBarsAndTaskBars) {
    List().averageEmiRatio.rangeEnd = 400;
    std::unique_ptr<QWidget> average(GetMcuChartFactory()->CreateView(McuChartKind::AverageEmi, Doc(), nullptr));
    auto& bars = dynamic_cast<CMcuExtraInfoView&>(*average);
    bars.UpdateScrollSizes(400, 300);
    const McuBarLayout l = McuBarLayoutOf(400, QFontMetrics(bars.font()).horizontalAdvance("100.00%"));
    EXPECT_EQ(bars.barWidth, l.barWidth);
    EXPECT_EQ(bars.chartBottom, 90);
    QImage image = Paint(bars, QSize(400, 300));
    // emi averages 25 (10000 over 400 QBits), second from the bottom.
    const int emi = McuBarLength(25, l.scale);
    EXPECT_EQ(image.pixelColor(80 + emi - 1, 50), Rgb(kMcuExtraInfoPalette[0]));
    EXPECT_EQ(image.pixelColor(80 + emi + 2, 50), QColor(Qt::white));
    // Two bars in a client 100 high scroll by 40 pixels; a reload scrolls back.
    bars.UpdateScrollSizes(400, 100);
    bars.VerticalBar()->setValue(100);
    EXPECT_EQ(bars.vScrollPos, 40);
    GetMcuChartFactory()->Reload(&bars);
    EXPECT_EQ(bars.vScrollPos, 0);

    List().taskEmiRatio.rangeStart = 100;
    List().taskEmiRatio.rangeEnd = 300;
    std::unique_ptr<QWidget> ipc(GetMcuChartFactory()->CreateView(McuChartKind::Ipc, Doc(), nullptr));
    auto& tasks = dynamic_cast<CMcuExtraInfoTaskView&>(*ipc);
    EXPECT_TRUE(tasks.ipcMode);
    ASSERT_EQ(tasks.blocks.size(), 2u);
    tasks.UpdateScrollSizes(400, 300);
    image = Paint(tasks, QSize(400, 300));
    if (const char* dump = std::getenv("MCU_CHART_DUMP")) {
        image.save(QString(dump) + "/tasks.png");
        Paint(bars, QSize(400, 300)).save(QString(dump) + "/average.png");
    }
    // Block emi: A (baseline 115), B (90), IDLE (65) never ran: 2 pixels.
    EXPECT_EQ(image.pixelColor(81, 50), Rgb(kMcuIdleColor));
    EXPECT_EQ(image.pixelColor(82, 50), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(81, 100), Rgb(Doc().taskColors.ColorOf("A")));
    // A's IPC ratio is its own average (50 %).
    const int a = McuBarLength(50, tasks.scale);
    EXPECT_EQ(image.pixelColor(80 + a - 1, 100), Rgb(Doc().taskColors.ColorOf("A")));
    EXPECT_EQ(image.pixelColor(80 + a + 1, 100), QColor(Qt::white));
    // An empty range: blocks without bars.
    List().taskEmiRatio.rangeEnd = 100;
    GetMcuChartFactory()->Reload(&tasks);
    EXPECT_TRUE(tasks.blocks[0].entries.empty());
}

TEST_F(McuChartViewsTest, EveryChartOverAnEmptyJobListDrawsNoData) {
    // A log without jobs or extra information, settings asking for "Idle
    // task" over 4 periods with an overlay index the log does not have.
    *loadscope_shared_data.jobList = McuJobList{};
    List().usageHistory.period = List().usageDistribution.period = 100;
    List().usageHistory.rangeEnd = List().usageDistribution.rangeEnd = 400;
    List().usageDistribution.extraInfoIndex = 3;
    List().averageEmiRatio.rangeEnd = 400;
    List().taskEmiRatio.rangeEnd = 400;
    for (McuChartKind kind : {McuChartKind::UsageHistory, McuChartKind::UsageDistribution, McuChartKind::AverageEmi,
                              McuChartKind::TaskEmi, McuChartKind::Ipc}) {
        std::unique_ptr<QWidget> widget(GetMcuChartFactory()->CreateView(kind, Doc(), nullptr));
        ASSERT_NE(widget, nullptr);
        widget->resize(800, 600);
        if (auto* usage = dynamic_cast<CMcuUsageView*>(widget.get())) {
            // One row of zeros (and the remainder band in the distribution).
            EXPECT_EQ(usage->table.sampleCount, 4) << static_cast<int>(kind);
            ASSERT_EQ(usage->table.ratios.count(kMcuIdleTask), 1u);
            EXPECT_EQ(usage->table.ratios.at(kMcuIdleTask), std::vector<float>(4, 0.0f));
            EXPECT_TRUE(usage->table.extraInfo.empty());
        }
        const QImage image = Paint(*widget, QSize(800, 600));
        // Inside every plot: no bar, band or line.
        EXPECT_EQ(image.pixelColor(400, 150), QColor(Qt::white)) << static_cast<int>(kind);
    }
}

// ---------------------------------------------------------------- sync

TEST_F(McuChartViewsTest, ClickAndJumpSendTheTimelineThere) {
    HistorySettings();
    std::unique_ptr<QWidget> widget(GetMcuChartFactory()->CreateView(McuChartKind::UsageHistory, Doc(), nullptr));
    auto& view = dynamic_cast<CMcuUsageView&>(*widget);
    view.resize(760, 600);
    view.show();
    QApplication::processEvents();
    // Period 1 begins in job A (frame 2, start 100).
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, QPoint(160, 100));
    EXPECT_EQ(view.selectedSample, 1);
    ASSERT_EQ(sender_.tokens.size(), 1u);
    EXPECT_EQ(sender_.tokens[0].Value(SyncToken_Struct::kQbitTime), 100u);
    EXPECT_EQ(sender_.tokens[0].Value(SyncToken_Struct::kTargetTime), 2u);
    // J: the job at the last QBit of period 2 (B).
    view.SelectAt(210);
    QTest::keyClick(&view, Qt::Key_J);
    ASSERT_EQ(sender_.tokens.size(), 2u);
    EXPECT_EQ(sender_.tokens[1].Value(SyncToken_Struct::kQbitTime), 250u);
    // The last period of a range held at the last QBit: J goes to the job
    // running at its end, not round to the start of the log.
    McuJob top("A", UINT64_MAX - 20, UINT64_MAX - 2);
    top.frameNo = 9;
    List().push_back(top);
    List().endTime = UINT64_MAX;
    List().usageHistory.rangeStart = UINT64_MAX - 15;
    List().usageHistory.rangeEnd = UINT64_MAX;
    List().usageHistory.period = 10;
    view.Recalculate();
    ASSERT_EQ(view.table.sampleCount, 2);
    view.selectedSample = 1;
    QTest::keyClick(&view, Qt::Key_J);
    ASSERT_EQ(sender_.tokens.size(), 3u);
    EXPECT_EQ(sender_.tokens[2].Value(SyncToken_Struct::kTargetTime), 9u);
    // Without a switch nothing is sent and the user is told.
    loadscope_shared_data.syncSwitch = nullptr;
    EXPECT_FALSE(McuChartSendSyncToken(120));
    EXPECT_EQ(boxes_.texts, (std::vector<std::string>{kMcuSyncNotEnabled}));
    loadscope_shared_data.syncSwitch = &sender_;
}

TEST_F(McuChartViewsTest, TokensMoveTheSelection) {
    HistorySettings();
    std::unique_ptr<QWidget> widget(GetMcuChartFactory()->CreateView(McuChartKind::UsageHistory, Doc(), nullptr));
    auto& view = dynamic_cast<CMcuUsageView&>(*widget);
    view.UpdateScrollSizes(630, 500, false, false);
    SyncToken_Struct token;
    token.Insert(SyncToken_Struct::kQbitTime, 350);
    GetMcuChartFactory()->SyncToToken(&view, token);
    EXPECT_EQ(view.selectedSample, 3);
    SyncToken_Struct late;
    late.Insert(SyncToken_Struct::kQbitTime, 9999);
    view.selectedSample = 0;
    view.SyncToToken(late);
    EXPECT_EQ(view.selectedSample, 3); // after the range: the last period
    // A token without a load-analysis time.
    view.SyncToToken(SyncToken_Struct{});
    EXPECT_EQ(boxes_.texts, (std::vector<std::string>{kMcuSyncNotEnabled}));
    // Period 0: no samples, the token changes nothing.
    List().usageHistory.period = 0;
    view.Recalculate();
    EXPECT_EQ(view.table.sampleCount, 0);
    view.SyncToToken(token);
    EXPECT_EQ(view.selectedSample, 0);
    const QImage image = Paint(view, QSize(630, 500));
    EXPECT_EQ(image.pixelColor(300, 200), QColor(Qt::white));
}

TEST_F(McuChartViewsTest, LoadscopeWindowsInstallTheFactoryAndReloadsStartAtTheOrigin) {
    SetMcuChartFactory(nullptr);
    { LoadscopeWindows windows(nullptr); }
    ASSERT_NE(GetMcuChartFactory(), nullptr);
    // A reload scrolls back to the first period and selects it.
    List().endTime = 40000;
    List().usageHistory.period = 100;
    List().usageHistory.rangeEnd = 40000;
    std::unique_ptr<QWidget> widget(GetMcuChartFactory()->CreateView(McuChartKind::UsageHistory, Doc(), nullptr));
    auto& view = dynamic_cast<CMcuUsageView&>(*widget);
    view.UpdateScrollSizes(630, 500, false, false);
    ASSERT_EQ(view.horizontalMax, 400 - 10);
    view.HorizontalBar()->setValue(200);
    EXPECT_EQ(view.firstVisible, 200);
    view.SelectAt(300);
    GetMcuChartFactory()->Reload(&view);
    EXPECT_EQ(view.firstVisible, 0);
    EXPECT_EQ(view.selectedSample, 0);
}
