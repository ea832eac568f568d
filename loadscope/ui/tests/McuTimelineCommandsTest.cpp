// The timeline's commands and its "&Mcu" menu, the pointer, keys, markers
// and tooltips, find and go to through their dialogs, and the filter dialog.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <cstdlib>
#include <map>
#include <set>

#include "CChkListBox.h"
#include "CMcuFilterDlg.h"
#include "CMcuFindDlg.h"
#include "CMcuView.h"
#include "DialogTestSupport.h"
#include "McuColors.h"
#include "McuViewTestFixture.h"
#include "RazeUiDoc.h"
#include "TempDir.h"

namespace {
// TSKA 0-200 (frame 1), IDLE 200-300 (frame 1), IRQ10 300-320 (frame 2),
// IRQ2 320-340, IDLE 340-600 (frame 3); function f called 50-150 in TSKA
// (interrupted by nothing), a label at 240. The frame of 1110 x 600 shows
// QBits 0-500 at zoom 1, canvasBottom 484 with a 16-pixel bar.
void CmdFill(McuJobList& list) {
    // Appends a job and counts it by name, so IDLE, which is added twice, ends with a count of 2.
    // The counter is a tenth of the start time.
    auto job = [&list](const char* name, uint64_t s, uint64_t e, uint32_t frame) {
        McuJob j(name, s, e);
        j.frameNo = frame;
        j.counter = static_cast<uint32_t>(s / 10);
        list.push_back(j);
        list.jobCount[name] += 1;
    };
    job("TSKA", 0, 200, 1);
    job("IDLE", 200, 300, 1);
    job("IRQ10", 300, 320, 2);
    job("IRQ2", 320, 340, 2);
    job("IDLE", 340, 600, 3);
    McuJob call("f", 50, 150);
    // One slice holds the whole call, so it carries the entry and the exit flag together; a call
    // that was interrupted would need several slices.
    call.flags = McuJob::CallEntry | McuJob::CallExit | McuJob::CallComplete;
    list.customJobs = {call};
    McuJob whole("f", 50, 150);
    whole.flags = McuJob::CallComplete;
    // The same call again, filed under its name, for the function search in context-switch mode.
    list.customJobsCS = {{"f", {whole}}};
    list.customJobTime = {{"f", 100}};
    list.customJobShown = {true};
    // A label is a job of no length: start and end are both 240.
    list.sourceMarks = {McuJob("here", 240, 240)};
    list.sourceMarkCount = {{"here", 1}};
    list.sourceMarkShown = {true};
    // Must match the end of the last job, since the clamping tests expect the cursor to stop
    // there.
    list.endTime = 600;
    // The two IDLE jobs: 100 + 260.
    list.idleTime = 360;
}

class McuTimelineCommandsTest : public McuViewTestFixture {
protected:
    void SetUp() override { ShowView(CmdFill); }
    // The ids with a check mark in the menu and its submenus.
    std::set<int> Checked(QMenu* menu) {
        std::set<int> ids;
        for (QAction* a : menu->actions()) {
            // An action that opens a submenu is not counted itself; its entries are collected
            // instead.
            if (a->menu()) {
                const std::set<int> inner = Checked(a->menu());
                ids.insert(inner.begin(), inner.end());
            } else if (a->isChecked()) {
                ids.insert(a->data().toInt());
            }
        }
        return ids;
    }
    // Searches depth first and gives null if the id is not there. The callers use the result at
    // once, so they may only ask for ids that are in the menu. An action without data reads as 0,
    // so 0 is no usable id.
    QAction* ActionOf(QMenu* menu, int id) {
        for (QAction* a : menu->actions()) {
            if (a->menu()) {
                if (QAction* inner = ActionOf(a->menu(), id))
                    return inner;
            } else if (a->data().toInt() == id) {
                return a;
            }
        }
        return nullptr;
    }
};

TEST_F(McuTimelineCommandsTest, MenuCheckMarksFollowEachCommand) {
    using V = CMcuView;
    struct Step {
        int command;
        std::set<int> checked;
    };
    const std::set<int> start{V::kCmdOutlookPure, V::kCmdOutlookContextSwitch, V::kCmdTimeunitCount,
                              V::kCmdDisableFrame, V::kCmdDisableDottedLine};
    // The steps build on each other: each set is the state after all commands so far, so the order
    // matters. The two outlooks replace each other, as do the three time units; context switch,
    // frame, dotted line and custom logging each toggle on their own.
    const Step steps[] = {
        {V::kCmdOutlookRelative, {V::kCmdOutlookRelative, V::kCmdOutlookContextSwitch, V::kCmdTimeunitCount,
                                  V::kCmdDisableFrame, V::kCmdDisableDottedLine}},
        {V::kCmdOutlookContextSwitch, {V::kCmdOutlookRelative, V::kCmdTimeunitCount, V::kCmdDisableFrame,
                                       V::kCmdDisableDottedLine}},
        {V::kCmdTimeunitClock, {V::kCmdOutlookRelative, V::kCmdTimeunitClock, V::kCmdDisableFrame,
                                V::kCmdDisableDottedLine}},
        {V::kCmdDisableFrame, {V::kCmdOutlookRelative, V::kCmdTimeunitClock, V::kCmdDisableDottedLine}},
        {V::kCmdDisableDottedLine, {V::kCmdOutlookRelative, V::kCmdTimeunitClock}},
        {V::kCmdDisableCustomLogging, {V::kCmdOutlookRelative, V::kCmdTimeunitClock, V::kCmdDisableCustomLogging}},
        {V::kCmdTimeunitTime, {V::kCmdOutlookRelative, V::kCmdTimeunitTime, V::kCmdDisableCustomLogging}},
        {V::kCmdOutlookPure, {V::kCmdOutlookPure, V::kCmdTimeunitTime, V::kCmdDisableCustomLogging}},
    };
    // Made without a parent, so the test owns the menu.
    std::unique_ptr<QMenu> menu(view->CreateMcuMenu(nullptr));
    EXPECT_EQ(menu->title(), "&Mcu");
    EXPECT_EQ(Checked(menu.get()), start);
    // The old clock names the counter "TQCNT".
    EXPECT_EQ(ActionOf(menu.get(), V::kCmdTimeunitCount)->text(), "TQCNT");
    for (const Step& step : steps) {
        ActionOf(menu.get(), step.command)->trigger();
        // The check marks are brought up to date when a menu is about to open. No menu opens here,
        // so the handler is called by hand, for the main menu and then for each submenu.
        view->OnInitMenuPopup(menu.get());
        for (QAction* a : menu->actions())
            if (a->menu())
                view->OnInitMenuPopup(a->menu());
        EXPECT_EQ(Checked(menu.get()), step.checked) << step.command;
    }
    // The label is read from a new menu, built after the clock kind has changed.
    list.oldClock = false;
    std::unique_ptr<QMenu> again(view->CreateMcuMenu(nullptr));
    EXPECT_EQ(ActionOf(again.get(), V::kCmdTimeunitCount)->text(), "USCNT");
}

// At the start zoom the window holds QBits 0-500 of a 600-QBit log: the
// first paint says where the rest is; once zoomed out it says nothing.
TEST_F(McuTimelineCommandsTest, TheStartSaysHowToSeeTheRestOfTheLog) {
    // Counts the dark grey pixels in the first text line, from the left margin to the middle of
    // the image. Only zero or more than zero matters, as the exact number depends on the font.
    const auto hintPixels = [&] {
        const QImage image = Paint();
        int grey = 0;
        for (int x = McuTimelineGeometry::kLeftMargin; x < image.width() / 2; ++x)
            for (int y = 2; y < 2 + view->fontMetrics().height(); ++y)
                grey += image.pixelColor(x, y) == QColor(Qt::darkGray);
        return grey;
    };
    EXPECT_EQ(view->StartHint(), "Showing QBits 0 - 500 of 600: zoom out or use Expand to see more of the log.");
    EXPECT_GT(hintPixels(), 0);
    view->RunCommand(CMcuView::kCmdZoomOut);
    // Once the window holds all 600 QBits there is no rest to point to, in the text or in the
    // paint.
    EXPECT_EQ(view->StartHint(), "");
    EXPECT_EQ(hintPixels(), 0);
}

TEST_F(McuTimelineCommandsTest, BaseTimeAndZoomLimitsEnableTheirCommands) {
    using V = CMcuView;
    EXPECT_FALSE(view->CommandEnabled(V::kCmdBasetimeUp)); // the counter axis
    view->RunCommand(V::kCmdTimeunitClock);
    // The clock base starts at its lowest, so only Up is possible; two steps of ten bring it to
    // 100.
    EXPECT_FALSE(view->CommandEnabled(V::kCmdBasetimeDown));
    view->RunCommand(V::kCmdBasetimeUp);
    view->RunCommand(V::kCmdBasetimeUp);
    EXPECT_EQ(view->clockBase, 100);
    view->RunCommand(V::kCmdTimeunitTime);
    // The time base runs the other way round: Down makes the number larger, here 10, and Up brings
    // it back to 1.
    view->RunCommand(V::kCmdBasetimeDown);
    EXPECT_EQ(view->timeBase, 10);
    view->RunCommand(V::kCmdBasetimeUp);
    view->RunCommand(V::kCmdBasetimeUp); // at 1: enabled, nothing changes
    EXPECT_TRUE(view->CommandEnabled(V::kCmdBasetimeUp));
    EXPECT_EQ(view->timeBase, 1);
    int ins = 0;
    // The limit of 100 ends the loop if the command never became disabled; the zoom check below
    // would then fail instead of the test hanging.
    while (view->CommandEnabled(V::kCmdZoomIn) && ins < 100) {
        view->RunCommand(V::kCmdZoomIn);
        ++ins;
    }
    EXPECT_EQ(view->geo.zoomLevel, 128.0f);
    // Two pixels a QBit at zoom 1, times 128. The same two pixels and a left edge at x 80 give the
    // mouse positions in the tests below.
    EXPECT_EQ(view->geo.pixelsPerQBit, 256.0f);
}

TEST_F(McuTimelineCommandsTest, ChoosingTheActiveOutlookOrUnitDoesNotRepaint) {
    const int before = view->Repaints();
    // The pure outlook and the counter unit are already active at the start, so neither may add a
    // repaint.
    view->RunCommand(CMcuView::kCmdOutlookPure);
    view->RunCommand(CMcuView::kCmdTimeunitCount);
    EXPECT_EQ(view->Repaints(), before);
    view->RunCommand(CMcuView::kCmdOutlookRelative);
    EXPECT_EQ(view->Repaints(), before + 1);
}

TEST_F(McuTimelineCommandsTest, SetMarkerClickDragDeleteAndStepping) {
    // Set directly, as the marker command takes its time from the cursor.
    view->geo.curTime = 100;
    view->RunCommand(CMcuView::kCmdSetMarker);
    view->geo.curTime = 400;
    view->RunCommand(CMcuView::kCmdSetMarker);
    ASSERT_EQ(doc.markers.markers, (std::map<int32_t, uint64_t>{{0, 100}, {1, 400}}));
    // A click on marker 0's label selects it and leaves the cursor.
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, QPoint(282, 15));
    // x 282 is QBit 101, one beside marker 0 at x 280, so the label can be hit without being
    // exact.
    EXPECT_EQ(view->geo.selectedMarker, 0);
    EXPECT_EQ(view->geo.curTime, 400u);
    // Dragging it past the end of the axis stops at the window's end, and
    // left of the axis at the offset.
    QTest::mousePress(view.get(), Qt::LeftButton, {}, QPoint(280, 15));
    QTest::mouseMove(view.get(), QPoint(1100, 200));
    // x 1100 would be QBit 510, but the window ends at 500.
    EXPECT_EQ(doc.markers.GetMarkerTime(0), 500u);
    QTest::mouseMove(view.get(), QPoint(20, 200));
    // x 20 lies left of the axis at x 80, so the marker gets the window's offset, which is 0 here,
    // and not a negative time.
    EXPECT_EQ(doc.markers.GetMarkerTime(0), 0u);
    QTest::mouseRelease(view.get(), Qt::LeftButton, {}, QPoint(20, 200));
    EXPECT_FALSE(view->draggingMarker);
    // F2 steps to the next marker in time, Shift+F2 wraps back.
    QTest::keyClick(view.get(), Qt::Key_F2);
    EXPECT_EQ(view->geo.selectedMarker, 1);
    EXPECT_EQ(view->geo.curTime, 400u);
    QTest::keyClick(view.get(), Qt::Key_F2);
    EXPECT_EQ(view->geo.selectedMarker, 0); // the last wraps to the first
    // Marker 0 is the earliest, so a step back goes round to the last one.
    QTest::keyClick(view.get(), Qt::Key_F2, Qt::ShiftModifier);
    EXPECT_EQ(view->geo.selectedMarker, 1);
    QTest::keyClick(view.get(), Qt::Key_Delete);
    // Delete removes the selected marker 1; marker 0 stays at 0, where the drag left it. Nothing
    // is selected afterwards.
    EXPECT_EQ(doc.markers.markers, (std::map<int32_t, uint64_t>{{0, 0}}));
    EXPECT_EQ(view->geo.selectedMarker, -1);
    // Dragging the cursor past the log's end stops at endTime.
    view->geo.timeOffset = 400;
    // The offset was written directly, so the range of visible jobs has to be recalculated by
    // hand.
    view->Cal_VisibleIndex();
    // Well below the marker labels, so this drag moves the cursor and not a marker.
    QTest::mousePress(view.get(), Qt::LeftButton, {}, QPoint(300, 250));
    QTest::mouseMove(view.get(), QPoint(1100, 250));
    QTest::mouseRelease(view.get(), Qt::LeftButton, {}, QPoint(1100, 250));
    // The window starting at 400 reaches beyond the log, so here the log's end is the limit and
    // not the window's.
    EXPECT_EQ(view->geo.curTime, 600u);
}

TEST_F(McuTimelineCommandsTest, ClicksShowToolTipsOnlyInThePureOutlook) {
    const int h = view->geo.canvasBottom;
    // With canvasBottom 484 the three heights are 358 for the job bar, 191 for the function row
    // and 109 for the label tick. x 150 is QBit (150 - 80) / 2 = 35.
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, QPoint(150, 3 * h / 4 - 5));
    EXPECT_TRUE(view->ToolTipText().startsWith("Job  = TSKA\r\nStart = 0 QBits")) << view->ToolTipText().toStdString();
    EXPECT_EQ(view->geo.curTime, 35u);
    // x 200 is QBit 60, inside the call from 50 to 150.
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, QPoint(200, 2 * h / 5 - 2));
    EXPECT_TRUE(view->ToolTipText().startsWith("Func  = f\r\nStart = 50 QBits")) << view->ToolTipText().toStdString();
    // x 560 is QBit 240, exactly the label's time.
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, QPoint(560, 7 * h / 30 - 3));
    EXPECT_TRUE(view->ToolTipText().startsWith("Mark  = here\r\nTime = 240 QBits"));
    // Moving off the mark hides the tip.
    QTest::mouseMove(view.get(), QPoint(900, 20));
    EXPECT_TRUE(view->ToolTipText().isEmpty());
    view->RunCommand(CMcuView::kCmdOutlookRelative);
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, QPoint(150, 3 * h / 4 - 5));
    EXPECT_TRUE(view->ToolTipText().isEmpty());
    // The click still moves the cursor back to 35 from where the label click had left it; only the
    // tip is missing.
    EXPECT_EQ(view->geo.curTime, 35u);
}

TEST_F(McuTimelineCommandsTest, FindAndGoToThroughTheirDialogs) {
    // F3 before any find does nothing.
    view->geo.curTime = 100;
    // There is no search text yet to repeat, so both keys leave the cursor alone.
    view->RunCommand(CMcuView::kCmdFindNext);
    view->RunCommand(CMcuView::kCmdFindPrevious);
    EXPECT_EQ(view->geo.curTime, 100u);
    std::function<int(QDialog&)> answer;
    // Holds answer by reference, so assigning a new answer below changes what the next dialog
    // gets.
    view->runDialog = [&answer](QDialog& d) {
        d.show(); // fills the controls
        return answer(d);
    };
    answer = [](QDialog& d) {
        auto& find = dynamic_cast<CMcuFindDlg&>(d);
        EXPECT_EQ(find.windowTitle(), "Find ...");
        // The controls are found by object names that are numbers. The lower-case text must match
        // the task IDLE.
        find.findChild<QLineEdit*>("1340")->setText("idle");
        find.findChild<QRadioButton*>("1020")->setChecked(true); // down
        find.findChild<QPushButton*>("1")->click();
        return find.result();
    };
    view->RunCommand(CMcuView::kCmdFind);
    // From 100 downwards the first IDLE starts at 200; the next one starts at 340.
    EXPECT_EQ(view->geo.curTime, 200u);
    EXPECT_EQ(view->findMode, CMcuView::kFindTask);
    view->RunCommand(CMcuView::kCmdFindNext);
    EXPECT_EQ(view->geo.curTime, 340u);
    view->RunCommand(CMcuView::kCmdFindPrevious);
    EXPECT_EQ(view->geo.curTime, 200u);
    // A function search in context-switch mode; F3 repeats it.
    view->geo.curTime = 10;
    answer = [](QDialog& d) {
        auto& find = dynamic_cast<CMcuFindDlg&>(d);
        EXPECT_EQ(find.findChild<QLineEdit*>("1340")->text(), "idle"); // remembered
        find.findChild<QLineEdit*>("1340")->setText("f");
        // The same name stands for different choices: in this dialog 1018 picks the function
        // search, in the go-to dialog the frame number.
        find.findChild<QRadioButton*>("1018")->setChecked(true);
        find.findChild<QPushButton*>("1")->click();
        return find.result();
    };
    view->RunCommand(CMcuView::kCmdFind);
    EXPECT_EQ(view->geo.curTime, 50u);
    // Put back before the call, so that reaching 50 again proves that F3 repeats the function
    // search and not the task search.
    view->geo.curTime = 10;
    view->RunCommand(CMcuView::kCmdFindNext);
    EXPECT_EQ(view->geo.curTime, 50u);
    // Go to: a QBit past the end, then a frame number; text that is no
    // number keeps the dialog open.
    RecordedBoxes boxes;
    answer = [](QDialog& d) {
        auto& go = dynamic_cast<CMcuGotoDlg&>(d);
        EXPECT_EQ(go.windowTitle(), "Go To ...");
        go.findChild<QLineEdit*>("1168")->setText("abc");
        go.findChild<QPushButton*>("1")->click();
        // The refused text leaves the dialog open, so the second click in the same run can still
        // succeed.
        EXPECT_TRUE(go.isVisible());
        go.findChild<QLineEdit*>("1168")->setText("99999");
        go.findChild<QPushButton*>("1")->click();
        return go.result();
    };
    view->RunCommand(CMcuView::kCmdGoto);
    // 99999 is beyond the log and is cut to its end.
    EXPECT_EQ(view->geo.curTime, 600u);
    // Only "abc" raised a box; the number that was too large was accepted without one.
    EXPECT_EQ(boxes.texts.size(), 1u);
    answer = [](QDialog& d) {
        auto& go = dynamic_cast<CMcuGotoDlg&>(d);
        EXPECT_EQ(go.findChild<QLineEdit*>("1168")->text(), "99999");
        go.findChild<QLineEdit*>("1168")->setText("2");
        go.findChild<QRadioButton*>("1018")->setChecked(true);
        go.findChild<QPushButton*>("1")->click();
        return go.result();
    };
    view->RunCommand(CMcuView::kCmdGoto);
    // Frame 2 covers IRQ10 and IRQ2, and the cursor goes to the start of the first.
    EXPECT_EQ(view->geo.curTime, 300u);
}

TEST_F(McuTimelineCommandsTest, FilterDialogOkOrderAndHiddenTasks) {
    std::vector<std::string> shownBefore = view->geo.relativeList;
    // The order before the dialog differs from the one that OK produces, where TSKA comes before
    // IDLE.
    ASSERT_EQ(shownBefore, (std::vector<std::string>{"IDLE", "TSKA", "IRQ2", "IRQ10"}));
    view->runDialog = [](QDialog& d) {
        auto& filter = dynamic_cast<CMcuFilterDlg&>(d);
        EXPECT_EQ(filter.windowTitle(), "Filter");
        CChkListBox* tasks = filter.List(0);
        // Interrupts by number first, then the tasks.
        EXPECT_EQ(tasks->count(), 4);
        // Sorted as text, IRQ10 would come before IRQ2.
        EXPECT_EQ(tasks->item(0)->text(), "IRQ2");
        EXPECT_EQ(tasks->item(3)->text(), "TSKA");
        // Works on a copy of the record, so the change counts only after SetRecord writes it back.
        auto record = *tasks->GetRecord(1); // IRQ10
        record.checked = 0;
        tasks->SetRecord(1, record);
        filter.findChild<QPushButton*>("10")->click(); // labels all off
        filter.findChild<QPushButton*>("1")->click();
        return filter.result();
    };
    view->RunCommand(CMcuView::kCmdFilter);
    // The shown names from the last list entry to the first.
    EXPECT_EQ(view->geo.relativeList, (std::vector<std::string>{"TSKA", "IDLE", "IRQ2"}));
    EXPECT_EQ(list.sourceMarkShown, std::vector<bool>{false});
    // The button for the labels must leave the functions as they were.
    EXPECT_EQ(list.customJobShown, std::vector<bool>{true});
    // Cancel changes nothing.
    view->runDialog = [](QDialog& d) {
        // Changes the dialog's own records and then rejects, so the view must not pick them up.
        dynamic_cast<CMcuFilterDlg&>(d).SetAllShown(0, false);
        return int(QDialog::Rejected);
    };
    view->RunCommand(CMcuView::kCmdFilter);
    EXPECT_EQ(view->geo.relativeList.size(), 3u);
}

TEST_F(McuTimelineCommandsTest, FilterDialogExportAndImportAndTheirMessages) {
    TempDir dir("lumbrix-mcu-filter");
    RecordedBoxes boxes;
    McuColorTable tasks;
    tasks.colors = {{McuColorTable::KeyOf("A"), 0x0000FF}, {McuColorTable::KeyOf("B"), 0x00FF00}};
    // Exports A as shown and B as hidden. The second dialog starts with the opposite for both, so
    // each has to change on import.
    CMcuFilterDlg first({"A", "B"}, {}, {"m"}, {"DMA"}, {"A"}, {true}, {}, {true}, &tasks, nullptr, nullptr, &doc,
                        {"cpu"});
    EXPECT_EQ(first.findChild<QListWidget*>("1030")->count(), 1);
    const std::string path = dir.File("f.txt");
    ASSERT_TRUE(first.ExportTo(path));
    // Imported into a list in another order: matched by the name's key.
    CMcuFilterDlg second({"C", "B", "A"}, {}, {"m"}, {}, {"B", "C"}, {false}, {}, {false}, &tasks, nullptr, nullptr,
                         &doc, {"cpu"});
    ASSERT_TRUE(second.ImportFrom(path));
    const McuFilterLists records = second.Records();
    EXPECT_EQ(records[0][0].shown, 1); // C: not in the file, kept
    // Shown before the import and hidden by the file; A goes the other way.
    EXPECT_EQ(records[0][1].shown, 0); // B
    EXPECT_EQ(records[0][2].shown, 1); // A
    EXPECT_EQ(records[0][2].colour, 0x0000FF);
    // These two started as hidden in the second dialog and are turned on by the file.
    EXPECT_EQ(records[2][0].shown, 1);
    EXPECT_EQ(records[3][0].shown, 1);
    EXPECT_TRUE(boxes.texts.empty());
    // Differs from the expected start of a filter file in its last letter.
    WriteWholeFile(dir.File("bad.txt"), "RAZEFilteX");
    EXPECT_FALSE(second.ImportFrom(dir.File("bad.txt")));
    EXPECT_FALSE(second.ImportFrom(dir.File("missing.txt")));
    EXPECT_FALSE(first.ExportTo(dir.File("no/folder/f.txt")));
    // One message per failed call, in the order of the calls: wrong content, missing file, missing
    // folder.
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{"Incorrect RAZE filter file.", "Can't open file.",
                                                     "Can't create file : " + dir.File("no/folder/f.txt") +
                                                         ". Error code: 2"}));
}

TEST_F(McuTimelineCommandsTest, PaintShowsTheFunctionRowMarksAndTimeAxis) {
    view->RunCommand(CMcuView::kCmdTimeunitClock);
    view->RunCommand(CMcuView::kCmdSetMarker); // at the cursor, QBit 100
    const QImage image = Paint();
    const int h = view->geo.canvasBottom;
    // Looked up in the document rather than written as a number, so the test follows the colour
    // table.
    const QColor f = McuQColor(doc.functionColors.ColorOf("f"));
    // The call 50-150 as one slice of TSKA: a bar from x 180 to 380.
    EXPECT_EQ(image.pixelColor(250, 2 * h / 5 - 2), f);
    // x 400 is QBit 160, past the call's end but still inside TSKA, so the function row must be
    // empty there.
    EXPECT_NE(image.pixelColor(400, 2 * h / 5 - 2), f);
    // The label tick at 240 (x 560) in the source-mark colour.
    EXPECT_EQ(image.pixelColor(560, 7 * h / 30 - 2), QColor(158, 0, 93));
    // The marker line at the cursor hides it.
    EXPECT_EQ(image.pixelColor(280, h - 10), QColor(122, 188, 255));
    // Saves the picture for looking at it only if the variable is set; the result of the test does
    // not depend on it.
    if (const char* out = std::getenv("LUMBRIX_MCU_PAINT_PNG"))
        image.save(out);
}
} // namespace
