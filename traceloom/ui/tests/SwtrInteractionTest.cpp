// The software-trace timeline's pointer, keys, dialogs, chart windows and
// synchronisation, offscreen: the dialogs answered by the test, the charts
// painted into images, the tokens sent to a recording sender.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QMdiArea>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <fstream>
#include <sstream>

#include "../../tests/SwtrJobFixture.h"
#include "CChkListBox.h"
#include "CMcuTableDlg.h"
#include "CSWTRAreaView.h"
#include "CSWTRChildFrame.h"
#include "CSWTRDialogs.h"
#include "CSWTRPieView.h"
#include "CSWTRView.h"
#include "CommonHelpers.h"
#include "ControlSupport.h"
#include "MCUMarkerPairDialog.h"
#include "QtTestEnvironment.h"
#include "QtTestInput.h"
#include "RaruFrameNumbers.h"
#include "SWTRUIDoc.h"
#include "TempDir.h"
#include "TraceloomSharedData.h"
#include "TraceloomWindows.h"

namespace {
// Every token the timeline sends; while sending, the token comes back to
// the timeline as the main frame's distribution would hand it over.
class SwtrRecordingSender : public TraceSyncSender {
public:
    void SendSyncToken(const TraceSyncToken& token) override {
        sent.push_back(token);
        if (echoTo) {
            TraceSyncToken back;
            back.Insert(SyncToken_Struct::kSwTraceUnits, 7);
            echoTo->OnSyncToken(back);
            if (afterEcho)
                afterEcho();
        }
    }
    std::vector<TraceSyncToken> sent;
    SyncTokenReceiver* echoTo = nullptr;
    std::function<void()> afterEcho;
};

// The messages the dialogs show.
struct SwtrMessages {
    SwtrMessages() {
        SetCommonMessageBox([this](std::string_view text, std::string_view) { shown.emplace_back(text); });
    }
    ~SwtrMessages() { SetCommonMessageBox(nullptr); }
    std::vector<std::string> shown;
};

// 0-10 A/fa, 10-15 IDLE, 15-35 B/fb, 35-40 A/fb, 40-50 B, 50-400 A/fa.
void SwtrUiFixture(RARUJobList& list) {
    SwtrFillList(list, {{"A", "fa", 10}, {"IDLE", "", 5}, {"B", "fb", 20}, {"A", "fb", 5}, {"B", "", 10},
                        {"A", "fa", 350}});
    list.samplingPeriod = 100;
    list.startTime1 = 2715645;
}

// The timeline opened in an MDI area as the program opens it.
struct SwtrOpenTimeline {
    SwtrOpenTimeline() : windows([this] { return &area; }) {
        area.resize(1200, 800);
        area.show();
        traceloom_shared_data.jobList.Clear();
        SwtrUiFixture(traceloom_shared_data.jobList);
        EXPECT_EQ(windows.OpenMainFrame("Software Tracer"), TraceloomWindows::OpenResult::Opened);
        windows.InitRARUColor();
        view = windows.MainFrame()->TimelineView();
        windows.MainFrame()->resize(900, 520);
        view->Reload();
        traceloom_shared_data.registerRARUSyncSwitch(&sender);
    }
    ~SwtrOpenTimeline() {
        traceloom_shared_data.registerRARUSyncSwitch(nullptr);
        windows.CloseAllFrames();
    }
    RARUJobList& list() { return traceloom_shared_data.jobList; }
    QMdiArea area;
    TraceloomWindows windows;
    CSWTRView* view = nullptr;
    SwtrRecordingSender sender;
};

CSWTRAreaView* SwtrAreaView() {
    auto* frame = dynamic_cast<CSWTRChildFrame*>(traceloom_shared_data.areaFrame);
    return frame ? dynamic_cast<CSWTRAreaView*>(frame->widget()) : nullptr;
}

CSWTRPieView* SwtrPieView() {
    auto* frame = dynamic_cast<CSWTRChildFrame*>(traceloom_shared_data.pieFrame);
    return frame ? dynamic_cast<CSWTRPieView*>(frame->widget()) : nullptr;
}

QImage SwtrPaint(QWidget& widget, const std::function<void(QPainter&)>& draw) {
    QImage image(widget.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setFont(widget.font());
    draw(p);
    return image;
}
} // namespace

// ------------------------------------------------------------------ dialogs

TEST(SwtrDialogs, DurationRoundsToWholeSlicesAndRefusesZero) {
    SwtrMessages messages;
    RARUJobList list;
    SwtrUiFixture(list); // 400 units
    McuMarkerList markers;
    markers.markers = {{0, 300}, {1, 100}};
    struct Case {
        int start, end; // combo rows: 0 "Start"/"End", then the markers
        QString duration;
        bool accepted;
        int from, to;
    } cases[] = {
        {0, 0, "150", true, 0, 450},   // the whole trace in three slices
        {1, 2, "150", true, 100, 400}, // marker 0 after marker 1: swapped
        {2, 2, "70", true, 100, 450},  // the same marker twice: the old range, new slices
        {0, 0, "0", false, 100, 450},  // refused, nothing changes
        {0, 0, "x", false, 100, 450},
    };
    for (const Case& c : cases) {
        CSWTRDurationDlg dialog(markers, list);
        dialog.findChild<QComboBox*>("1207")->setCurrentIndex(c.start);
        dialog.findChild<QComboBox*>("1208")->setCurrentIndex(c.end);
        dialog.findChild<QLineEdit*>("1209")->setText(c.duration);
        dialog.findChild<QRadioButton*>("1018")->click();
        dialog.OnOK();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted) << c.duration.toStdString();
        EXPECT_EQ(list.areaStartUnit, c.from) << c.duration.toStdString();
        EXPECT_EQ(list.areaEndUnit, c.to) << c.duration.toStdString();
    }
    EXPECT_EQ(list.areaByFunction, 1);
    EXPECT_EQ(list.areaPeriod, 70);
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[0], kSwtrBadPeriodText);
    // Reopened: the last choices are shown.
    CSWTRDurationDlg again(markers, list);
    EXPECT_EQ(again.findChild<QComboBox*>("1207")->currentText(), "Marker 1");
    EXPECT_EQ(again.findChild<QLineEdit*>("1209")->text(), "70");
    EXPECT_TRUE(again.findChild<QRadioButton*>("1018")->isChecked());
}

TEST(SwtrDialogs, FilterStoresRowsAndColours) {
    RARUJobList list;
    SwtrUiFixture(list);
    SWTRUIDoc doc;
    doc.InitRARUColor(list);
    std::vector<std::string> tasks{"B"};
    std::vector<std::pair<std::string, std::string>> functions{{"a", "FA"}};
    CSWTRFilterDlg dialog(&list.taskNames, &tasks, &doc.taskColor, &list.taskFunctions, &functions,
                          &doc.functionColor);
    CChkListBox* taskList = dialog.TaskList();
    CChkListBox* functionList = dialog.FunctionList();
    ASSERT_EQ(taskList->count(), 3); // A, B, IDLE
    EXPECT_EQ(taskList->GetCheck(1), 1);
    EXPECT_EQ(taskList->GetCheck(0), 0);
    EXPECT_EQ(functionList->item(0)->text(), "[A] fa");
    EXPECT_EQ(functionList->GetCheck(0), 1); // compared without case
    auto record = functionList->GetRecord(1);
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->color, doc.functionColor.at(functionList->item(1)->text().toStdString()));
    record->checked = 1;
    record->color = 0x123456;
    functionList->SetRecord(1, *record);
    dialog.SetAll(taskList, false);
    dialog.OnOK();
    EXPECT_TRUE(tasks.empty());
    // Bottom-up: the last checked row first; "[A] fb" back into (A, fb).
    ASSERT_EQ(functions.size(), 2u);
    EXPECT_EQ(functions[0], std::make_pair(std::string("A"), std::string("fb")));
    EXPECT_EQ(functions[1], std::make_pair(std::string("A"), std::string("fa")));
    EXPECT_EQ(doc.functionColor.at("[A] fb"), 0x123456u);
    // No colour table: the default swatch.
    CSWTRFilterDlg bare(&list.taskNames, &tasks, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(bare.TaskList()->GetRecord(0)->color, CSWTRFilterDlg::kNoColor);
    EXPECT_EQ(bare.FunctionList()->count(), 0);
}

TEST(SwtrDialogs, FindKeepsTheLastChoiceAndGotoTakesUnits) {
    RARUJobList list;
    SwtrUiFixture(list);
    CSWTRFindDlg find;
    find.taskNames = &list.taskNames;
    find.taskFunctions = &list.taskFunctions;
    find.OnInitDialog();
    EXPECT_EQ(find.TaskCombo()->count(), 4); // the empty entry, A, B, IDLE
    EXPECT_EQ(find.TaskCombo()->currentIndex(), 1);
    EXPECT_FALSE(find.FunctionCombo()->isEnabled());
    // The user picks "Function", a function in its list, and OK.
    find.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&find));
    auto* ok = find.findChild<QPushButton*>("1");
    ASSERT_NE(ok, nullptr);
    // On the radio's indicator (a click right of its text misses it).
    auto* function = find.findChild<QRadioButton*>(QString::number(CSWTRFindDlg::kFunctionRadio));
    ASSERT_NE(function, nullptr);
    QTest::mouseClick(function, Qt::LeftButton, {}, QPoint(function->height() / 2, function->height() / 2));
    EXPECT_TRUE(find.FunctionCombo()->isEnabled());
    const QString third = find.FunctionCombo()->itemText(3);
    ASSERT_TRUE(ChooseComboEntry(find.FunctionCombo(), third));
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(find.result, third.toStdString());
    find.OnInitDialog();
    EXPECT_EQ(find.FunctionCombo()->currentIndex(), 3);
    EXPECT_TRUE(find.FunctionCombo()->isEnabled());
    find.show();
    ASSERT_TRUE(ChooseComboEntry(find.FunctionCombo(), QString()));
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(find.result, "");
    // An empty trace: only the empty entry.
    RARUJobList empty;
    CSWTRFindDlg none;
    none.taskNames = &empty.taskNames;
    none.OnInitDialog();
    EXPECT_EQ(none.TaskCombo()->count(), 1);
    none.OnOK();
    EXPECT_EQ(none.result, "");

    CSWTRGotoDlg go;
    go.OnInitDialog();
    EXPECT_EQ(go.Edit()->text(), "0");
    go.Edit()->setText("123");
    go.findChild<QRadioButton*>("1018")->click();
    go.OnOK();
    EXPECT_EQ(go.value, 123u);
    EXPECT_EQ(go.kind, 1);
}

// ------------------------------------------------------------------ timeline

TEST(SwtrTimelineInteraction, PointerMarkersAndKeys) {
    SwtrOpenTimeline open;
    CSWTRView& view = *open.view;
    const int yAxis = view.geo.AxisY();
    // A click on a job shows its tooltip and leaves the cursor.
    view.OnLButtonDown(QPoint(165, yAxis - 5));
    EXPECT_TRUE(view.ToolTipText().startsWith("[A]\r\nfa\r\nStart = 0"));
    EXPECT_EQ(view.geo.curUnit, 100);
    view.OnMouseMove(QPoint(165, yAxis - 5));
    EXPECT_TRUE(view.tipVisible);
    view.OnMouseMove(QPoint(185, yAxis - 5)); // the idle job
    EXPECT_FALSE(view.tipVisible);
    // Below the plot: the cursor follows the pointer.
    view.OnLButtonDown(QPoint(200, yAxis + 20));
    EXPECT_EQ(view.geo.curUnit, 20);
    view.OnMouseMove(QPoint(220, yAxis + 20));
    EXPECT_EQ(view.geo.curUnit, 30);
    view.OnLButtonUp();
    view.RunCommand(CSWTRView::kCmdSetMarker); // marker 0 at 30
    view.geo.curUnit = 5;
    view.OnEditSetMarker(); // marker 1 at 5
    ASSERT_EQ(view.markers.markers.size(), 2u);
    // A click on marker 0's box, over a job, selects it; dragging moves it.
    const int boxY = 15;
    view.OnLButtonDown(QPoint(221, boxY));
    EXPECT_EQ(view.geo.selectedMarker, 0);
    EXPECT_FALSE(view.tipVisible);
    view.OnMouseMove(QPoint(240, boxY));
    view.OnLButtonUp();
    EXPECT_EQ(view.markers.GetMarkerTime(0), 40u);
    // F2 from marker 0 (40) wraps to marker 1 (5); Shift+F2 back.
    view.OnKeyDown(0x71, false);
    EXPECT_EQ(view.geo.selectedMarker, 1);
    EXPECT_EQ(view.geo.curUnit, 5);
    view.OnKeyDown(0x71, true);
    EXPECT_EQ(view.geo.selectedMarker, 0);
    EXPECT_EQ(view.geo.curUnit, 40);
    view.OnKeyDown(0x2E, false);
    EXPECT_EQ(view.geo.selectedMarker, -1);
    EXPECT_EQ(view.markers.markers.size(), 1u);
}

TEST(SwtrTimelineInteraction, GoToFindAndExpandThroughTheirDialogs) {
    SwtrOpenTimeline open;
    CSWTRView& view = *open.view;
    std::function<void(QDialog&)> answer;
    view.runDialog = [&answer](QDialog& dialog) {
        answer(dialog);
        return dialog.result();
    };
    answer = [](QDialog& dialog) {
        auto& go = dynamic_cast<CSWTRGotoDlg&>(dialog);
        go.Edit()->setText("1000");
        go.OnOK();
    };
    view.RunCommand(CSWTRView::kCmdGoto);
    EXPECT_EQ(view.geo.curUnit, 400); // beyond the end: the end
    answer = [](QDialog& dialog) {
        auto& go = dynamic_cast<CSWTRGotoDlg&>(dialog);
        go.kind = 1;
        go.Edit()->setText("3"); // after the wrap at 2715647
        go.OnOK();
    };
    view.RunCommand(CSWTRView::kCmdGoto);
    EXPECT_EQ(view.geo.curUnit, UnitOfFrame(open.list(), 3));
    EXPECT_EQ(FrameOfUnit(open.list(), view.geo.curUnit), 3);
    view.GoTo(12);
    answer = [](QDialog& dialog) {
        auto& find = dynamic_cast<CSWTRFindDlg&>(dialog);
        find.OnInitDialog();
        find.TaskCombo()->setCurrentIndex(2); // B
        find.OnOK();
    };
    view.RunCommand(CSWTRView::kCmdFind);
    EXPECT_EQ(view.geo.curUnit, 15);
    view.RunCommand(CSWTRView::kCmdFindNext);
    EXPECT_EQ(view.geo.curUnit, 40);
    view.RunCommand(CSWTRView::kCmdFindNext);
    EXPECT_EQ(view.geo.curUnit, 15);
    view.RunCommand(CSWTRView::kCmdFindPrevious);
    EXPECT_EQ(view.geo.curUnit, 40);
    // Expand between two markers.
    view.markers.markers = {{0, 100}, {1, 200}};
    answer = [](QDialog& dialog) {
        auto& pair = dynamic_cast<MCUMarkerPairDialog&>(dialog);
        pair.StartCombo()->setCurrentIndex(2);
        pair.EndCombo()->setCurrentIndex(1);
        pair.accept();
    };
    view.RunCommand(CSWTRView::kCmdExpand);
    EXPECT_EQ(view.geo.rangeStartMarker, 1);
    EXPECT_EQ(view.geo.rangeEndMarker, 0);
    EXPECT_EQ(view.geo.firstUnit, 100);
    EXPECT_NEAR(view.geo.visibleUnits, 100, 1); // the float zoom may leave one unit short
    // Filter: every task off.
    answer = [](QDialog& dialog) {
        auto& filter = dynamic_cast<CSWTRFilterDlg&>(dialog);
        filter.SetAll(filter.TaskList(), false);
        filter.OnOK();
    };
    view.RunCommand(CSWTRView::kCmdFilter);
    EXPECT_TRUE(view.geo.visibleTasks.empty());
    EXPECT_EQ(view.geo.RowCount(), 0);
}

TEST(SwtrTimelineInteraction, SyncSendsFollowsAndIgnoresItsOwnToken) {
    SwtrOpenTimeline open;
    CSWTRView& view = *open.view;
    open.sender.echoTo = &view;
    int cursorAtEcho = -1;
    open.sender.afterEcho = [&] { cursorAtEcho = view.geo.curUnit; };
    view.GoTo(60);
    view.OnKeyDown(0x4A, false);
    EXPECT_EQ(cursorAtEcho, 60); // a token reaching the view while it sends is ignored
    open.sender.echoTo = nullptr;
    ASSERT_EQ(open.sender.sent.size(), 1u);
    const TraceSyncToken& token = open.sender.sent[0];
    EXPECT_EQ(token.Value(SyncToken_Struct::kSwTraceUnits), 60u);
    EXPECT_EQ(token.Value(SyncToken_Struct::kTargetTime), static_cast<uint32_t>(FrameOfUnit(open.list(), 60)));
    EXPECT_EQ(view.geo.curUnit, 60); // its own token, handed back while sending, moved nothing
    // A token of another window with item 10 moves the cursor; without it nothing.
    TraceSyncToken other;
    other.Insert(SyncToken_Struct::kSwTraceUnits, 250);
    view.OnSyncToken(other);
    EXPECT_EQ(view.geo.curUnit, 250);
    TraceSyncToken noUnits;
    noUnits.Insert(SyncToken_Struct::kTargetTime, 5);
    view.OnSyncToken(noUnits);
    EXPECT_EQ(view.geo.curUnit, 250);
    // Without a switch nothing is sent or followed.
    traceloom_shared_data.registerRARUSyncSwitch(nullptr);
    view.OnKeyDown(0x4A, false);
    view.OnSyncToken(other);
    EXPECT_EQ(open.sender.sent.size(), 1u);
    traceloom_shared_data.registerRARUSyncSwitch(&open.sender);

    // The percentage chart follows the timeline; 'J' on a column moves the timeline.
    view.runDialog = [](QDialog& dialog) {
        auto& duration = dynamic_cast<CSWTRDurationDlg&>(dialog);
        duration.findChild<QLineEdit*>("1209")->setText("50");
        duration.OnOK();
        return dialog.result();
    };
    view.RunCommand(CSWTRView::kCmdPercentageChart);
    CSWTRAreaView* area = SwtrAreaView();
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->Columns().columnCount, 8);
    area->resize(800, 600);
    area->Layout(true);
    view.GoTo(130);
    view.SendSyncToken(130);
    EXPECT_EQ(area->layout.curSample, 2);
    area->OnLButtonDown(QPoint(static_cast<int>(area->layout.XOf(5)) + 1, 100));
    area->OnLButtonUp();
    EXPECT_EQ(area->layout.curSample, 5);
    area->OnKeyDown(0x4A);
    EXPECT_EQ(view.geo.curUnit, 299); // the last unit of column 5
    EXPECT_EQ(open.sender.sent.back().Value(SyncToken_Struct::kSwTraceUnits), 299u);
}

// ------------------------------------------------------------------ charts

TEST(SwtrCharts, PieAndPercentageChartsPaintAndCloseApart) {
    SwtrOpenTimeline open;
    CSWTRView& view = *open.view;
    view.runDialog = [](QDialog& dialog) {
        if (auto* table = dynamic_cast<CMcuTableDlg*>(&dialog)) {
            EXPECT_TRUE(table->RatioRadio(0)->isHidden());
            table->IdleCheck()->setChecked(false);
            table->accept();
        } else if (auto* duration = dynamic_cast<CSWTRDurationDlg*>(&dialog)) {
            duration->findChild<QLineEdit*>("1209")->setText("100");
            duration->OnOK();
        }
        return dialog.result();
    };
    view.RunCommand(CSWTRView::kCmdPieChart);
    view.RunCommand(CSWTRView::kCmdPercentageChart);
    CSWTRPieView* pie = SwtrPieView();
    CSWTRAreaView* area = SwtrAreaView();
    ASSERT_TRUE(pie && area);
    EXPECT_EQ(dynamic_cast<CSWTRChildFrame*>(traceloom_shared_data.pieFrame)->windowTitle(), "Software Tracer Pie Chart");
    // Without idle: A 365 of 395 units, B 30.
    EXPECT_EQ(open.list().pieIncludeIdle, 0);
    EXPECT_EQ(pie->Shares().total, 395);
    ASSERT_EQ(pie->Slices().size(), 2u);
    EXPECT_EQ(pie->Slices()[0].name, "A");
    EXPECT_EQ(CSWTRPieView::LegendPercent(pie->Slices()[0]), " (92.41%)");
    SWTRUIDoc* doc = open.windows.Document();
    pie->resize(700, 400);
    const QImage pieImage = SwtrPaint(*pie, [pie](QPainter& p) { pie->OnDraw(p); });
    // A's slice covers the left of the pie, B's a sliver right of the top;
    // the legend squares at x 420.
    EXPECT_EQ(pieImage.pixelColor(120, 180), ToQColor(doc->taskColor.at("A")));
    EXPECT_EQ(pieImage.pixelColor(427, 37), ToQColor(doc->taskColor.at("A")));
    EXPECT_EQ(pieImage.pixelColor(427, 37 + QFontMetrics(pie->font()).height() + 5),
              ToQColor(doc->taskColor.at("B")));

    area->resize(800, 600);
    area->Layout(true);
    const QImage areaImage = SwtrPaint(*area, [area](QPainter& p) { area->OnDraw(p); });
    // Columns 2 and 3 (units 200-400) are all A: the area between them in A's colour.
    const int x = static_cast<int>(area->layout.XOf(2) + area->layout.columnWidth / 2);
    const int y = static_cast<int>(area->layout.chartHeight + 10 - area->layout.chartHeight / 2);
    EXPECT_EQ(areaImage.pixelColor(x, y), ToQColor(doc->taskColor.at("A")));
    EXPECT_EQ(area->BaseText(), "Base(100 Units)");
    EXPECT_EQ(area->CurSampleText(), "CurSample: 100");

    // The pie's shares saved as text; a folder that does not exist is refused.
    TempDir dir;
    ASSERT_TRUE(pie->SaveToText(dir.File("shares.txt")));
    std::ifstream in(dir.File("shares.txt"));
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "A\t92.41%\nB\t7.59%\n");
    SwtrMessages messages;
    EXPECT_FALSE(pie->SaveToText(dir.File("missing/shares.txt")));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].rfind("Can't create file : ", 0), 0u);

    // The command again reloads the open window.
    open.list().pieIncludeIdle = 1;
    view.runDialog = [](QDialog& dialog) {
        dynamic_cast<CMcuTableDlg&>(dialog).accept();
        return dialog.result();
    };
    view.RunCommand(CSWTRView::kCmdPieChart);
    EXPECT_EQ(SwtrPieView(), pie);
    EXPECT_EQ(pie->Shares().total, 400);

    // Closing one chart leaves the others registered.
    dynamic_cast<CSWTRChildFrame*>(traceloom_shared_data.pieFrame)->close();
    EXPECT_EQ(traceloom_shared_data.pieFrame, nullptr);
    EXPECT_NE(traceloom_shared_data.areaFrame, nullptr);
    EXPECT_NE(traceloom_shared_data.timelineFrame, nullptr);
    dynamic_cast<CSWTRChildFrame*>(traceloom_shared_data.areaFrame)->close();
    EXPECT_EQ(traceloom_shared_data.areaFrame, nullptr);
    EXPECT_NE(traceloom_shared_data.timelineFrame, nullptr);
}
