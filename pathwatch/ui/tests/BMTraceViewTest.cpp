// The bus-monitor list window offscreen: the rows and colours it shows, the
// view of all records following the document's count, result frames made,
// reused and closed, Go To in a result view and a token selecting a row.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <functional>

#include "BmFakeStore.h"
#include "BmWindows.h"
#include "CBMChildFrame.h"
#include "CBMTraceView.h"
#include "CFindBMDlg.h"
#include "CGotoBMDlg.h"
#include "CommonHelpers.h"
#include "ControlChooser.h"
#include "MessageSink.h"
#include "QtTestEnvironment.h"
#include "TraceListCore.h"

namespace {

struct BmWindowRig {
    BmWindowRig() {
        std::vector<ASMTrace> records;
        for (int i = 0; i < 50; ++i)
            records.push_back(BmFakeStore::Write("*0x1000" + std::to_string(i) + " = 0x1", 100u + i,
                                                 10000ull * static_cast<uint64_t>(i)));
        records[3] = BmFakeStore::Stamp(777, 30000);
        BmFakeStore::records = records;
        BmFakeStore::Install(bm_dll_shared_data);
        bm_dll_shared_data.Reset();
        BmWindows().area = &area;
        BmWindows().showMessage = [this](const std::string& m) { messages.push_back(m); };
        BmWindows().logRecordCount = [] { return 1000; };
    }
    ~BmWindowRig() {
        area.closeAllSubWindows();
        for (QMdiSubWindow* w : area.subWindowList())
            delete w;
        bm_dll_shared_data.Reset();
        BmWindows() = BmWindowContext{};
    }
    QMdiArea area;
    std::vector<std::string> messages;
};

QString Cell(CBMTraceView& view, int row, int column) {
    return view.Table()->model()->index(row, column).data().toString();
}

TEST(BMTraceView, AllRecordsFollowTheCountWithTextsAndColours) {
    BmWindowRig rig;
    bm_dll_shared_data.m_ViewMap.Insert(-1, nullptr, 5);
    CBMTraceView view(bm_dll_shared_data, -1);
    bm_dll_shared_data.m_ViewMap.Insert(-1, &view, 5);
    EXPECT_EQ(view.Core().Window().Total(), 0);
    bm_dll_shared_data.SetDefaultViewItemCountEx(40);
    for (int i = 0; i < 10; ++i)
        bm_dll_shared_data.m_ViewMap.InsertOrder(-1, 40 + i);
    view.FollowCount();
    EXPECT_EQ(view.Core().Window().Total(), 50);
    EXPECT_EQ(Cell(view, 2, 0), "2");
    EXPECT_EQ(Cell(view, 2, 1), "FRC: 102");
    EXPECT_EQ(Cell(view, 2, 2), "00:00:00:002");
    EXPECT_EQ(Cell(view, 2, 3), "*0x10002 = 0x1");
    EXPECT_EQ(Cell(view, 3, 1), "Time: 777");
    const QModelIndex stamp = view.Table()->model()->index(3, 1);
    EXPECT_EQ(stamp.data(Qt::BackgroundRole).value<QColor>(), QColor(238, 238, 238));
    EXPECT_EQ(stamp.data(Qt::ForegroundRole).value<QColor>(), QColor(0, 0, 255));
    // A plug-in's text shows in the last column once the view repaints.
    bm_dll_shared_data.AppendPostProcessText(2, "note");
    view.OnBMPostProcess(CBMTraceView::kFirstPostProcessCommand);
    EXPECT_EQ(Cell(view, 2, 4), "note");
    bm_dll_shared_data.ClearPostProcessTexts();
    // A token with a record index selects its row.
    SyncToken_Struct token;
    token.Insert(SyncToken_Struct::kBusMonitorRecord, 17);
    view.SyncBySyncToken(token);
    EXPECT_EQ(view.CurrentRow(), 17);
}

TEST(BMTraceView, ResultFramesAndGoToByRecordIndex) {
    BmWindowRig rig;
    bm_dll_shared_data.m_ViewMap.Insert(0, nullptr, 0);
    for (int i : {5, 7})
        bm_dll_shared_data.m_ViewMap.InsertOrder(0, i);
    CBMTraceView* view = ShowFindBMTraceView(0, "Bus Monitor Trace : Find All : x (Finished, total:2)");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(bm_dll_shared_data.m_ViewMap.GetView(0), view);
    EXPECT_EQ(view->Core().Window().Total(), 2);
    auto* frame = dynamic_cast<CBMChildFrame*>(view->parentWidget());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->windowTitle(), "Bus Monitor Trace : Find All : x (Finished, total:2)");
    // The same module again: the same view, retitled.
    EXPECT_EQ(ShowFindBMTraceView(0, "again"), view);
    EXPECT_EQ(frame->windowTitle(), "again");
    // Go To takes record indices up to the log's count.
    std::string message;
    EXPECT_TRUE(view->GotoIndex(6, message));
    EXPECT_EQ(view->CurrentRow(), 0);
    EXPECT_TRUE(view->GotoIndex(999, message));
    EXPECT_EQ(view->CurrentRow(), 1);
    EXPECT_FALSE(view->GotoIndex(1000, message));
    EXPECT_EQ(message, "Error: The index is between 0 ~ 999.");
    // Closing a result frame removes its module.
    frame->close();
    EXPECT_FALSE(bm_dll_shared_data.m_ViewMap.Has(0));
}

// A new document empties the map but leaves the result frames open; the
// next find all takes the same module number. Closing the frame left from
// before must not take the new result's rows away.
TEST(BMTraceView, ClosingAFrameLeftFromBeforeAResetKeepsTheNewResult) {
    BmWindowRig rig;
    bm_dll_shared_data.m_ViewMap.Insert(0, nullptr, 0);
    bm_dll_shared_data.m_ViewMap.InsertOrder(0, 5);
    CBMTraceView* old = ShowFindBMTraceView(0, "old");
    ASSERT_NE(old, nullptr);
    bm_dll_shared_data.Reset();
    bm_dll_shared_data.m_ViewMap.Insert(0, nullptr, 0);
    for (int i : {7, 9})
        bm_dll_shared_data.m_ViewMap.InsertOrder(0, i);
    CBMTraceView* fresh = ShowFindBMTraceView(0, "new");
    ASSERT_NE(fresh, nullptr);
    ASSERT_NE(fresh, old);
    old->parentWidget()->close(); // deleted on close
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(bm_dll_shared_data.m_ViewMap.GetView(0), fresh);
    EXPECT_EQ(bm_dll_shared_data.m_ViewMap.GetOrderSize(0), 2);
    // The new frame's own close still removes its module.
    fresh->parentWidget()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(bm_dll_shared_data.m_ViewMap.Has(0));
}

TEST(BMTraceView, ClosingTheFrameOfAllRecordsHidesIt) {
    BmWindowRig rig;
    auto* frame = new CBMChildFrame(bm_dll_shared_data, -1);
    auto* view = new CBMTraceView(bm_dll_shared_data, -1);
    frame->setWidget(view);
    rig.area.addSubWindow(frame);
    bm_dll_shared_data.m_ViewMap.Insert(-1, view, 5);
    frame->show();
    frame->close();
    int show = 5;
    EXPECT_EQ(bm_dll_shared_data.m_ViewMap.GetShow(-1, show), 1);
    EXPECT_EQ(show, 0);
    EXPECT_EQ(bm_dll_shared_data.m_ViewMap.GetView(-1), view);
    EXPECT_FALSE(frame->isVisible());
}

// Runs the view's dialogs with a function instead of a person.
struct BmDialogScript : ControlChooser {
    explicit BmDialogScript(std::function<int(QDialog&)> a) : answer(std::move(a)) {
        SetControlChooser(this);
        SetCommonMessageBox([this](std::string_view text, std::string_view) { boxes.emplace_back(text); });
    }
    ~BmDialogScript() override {
        SetCommonMessageBox(nullptr);
        SetControlChooser(nullptr);
    }
    int RunDialog(QDialog& dialog) override {
        dialog.show();
        QCoreApplication::processEvents();
        const int result = answer(dialog);
        dialog.hide();
        return result;
    }
    std::function<int(QDialog&)> answer;
    std::vector<std::string> boxes;
};

// A view of all the rig's records in the rig's area.
CBMTraceView* ShowAllRecords(BmWindowRig& rig) {
    bm_dll_shared_data.m_ViewMap.Insert(-1, nullptr, 5);
    bm_dll_shared_data.SetDefaultViewItemCountEx(50);
    auto* frame = new CBMChildFrame(bm_dll_shared_data, -1);
    auto* view = new CBMTraceView(bm_dll_shared_data, -1);
    frame->setWidget(view);
    rig.area.addSubWindow(frame);
    bm_dll_shared_data.m_ViewMap.Insert(-1, view, 5);
    frame->show();
    view->FollowCount();
    return view;
}

// The controls of the trace views' dialogs that mean nothing for bus-monitor
// rows: radio technology, grouping, SIM, time ranges, go-to modes.
constexpr int kForeignControls[] = {1428, 1429, 1432, 1881, 1884, 1945, 1947, 1561, 1562,
                                    1943, 1944, 1946, 1948, 1105, 1107, 1949};

void ExpectOnly(QDialog& dialog, std::initializer_list<int> ids) {
    for (int id : ids)
        EXPECT_NE(dialog.findChild<QWidget*>(QString::number(id)), nullptr) << id;
    for (int id : kForeignControls)
        EXPECT_EQ(dialog.findChild<QWidget*>(QString::number(id)), nullptr) << id;
}

// Ctrl+F opens the bus-monitor find dialog; an empty text found through
// "&Find all" lists every row, the result titled with the (empty) text.
TEST(BMTraceView, FindDialogWithAnEmptyTextFindsEveryRow) {
    BmWindowRig rig;
    CBMTraceView* view = ShowAllRecords(rig);
    ASSERT_EQ(view->Core().Window().Total(), 50);
    BmDialogScript script([](QDialog& dialog) {
        EXPECT_NE(dynamic_cast<CFindBMDlg*>(&dialog), nullptr);
        EXPECT_EQ(dialog.windowTitle(), "Find");
        ExpectOnly(dialog, {1015, 1016, 1017, 1018, 1559, 1560, 1, 3, 2});
        auto* text = dialog.findChild<QComboBox*>(QStringLiteral("1015"));
        text->lineEdit()->selectAll();
        QTest::keyClick(text->lineEdit(), Qt::Key_Delete);
        EXPECT_EQ(dialog.findChild<QLineEdit*>(QStringLiteral("1560"))->text(), "49");
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("3")), Qt::LeftButton);
        return dialog.result();
    });
    QTest::keyClick(view->Table(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([] { return bm_dll_shared_data.m_ViewMap.GetView(0) != nullptr; }));
    CBMTraceView* result = bm_dll_shared_data.m_ViewMap.GetView(0);
    // The worker's end arrives through the views' message queue.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            MessageQueue::Main().Pump();
            return result->parentWidget()->windowTitle().contains(QStringLiteral("Finished"));
        },
        30000));
    EXPECT_EQ(result->parentWidget()->windowTitle(), "Bus Monitor Trace : Find All :  (Finished, total:50)");
    EXPECT_EQ(bm_dll_shared_data.m_ViewMap.GetOrderSize(0), 50);
    // Find next with the empty text from row 7 goes to row 8.
    script.answer = [](QDialog& dialog) {
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
        return dialog.result();
    };
    view->SelectRow(7);
    QTest::keyClick(view->Table(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->IsFindNextRunning(); }));
    EXPECT_EQ(view->CurrentRow(), 8);
    EXPECT_TRUE(script.boxes.empty());
}

// Ctrl+G opens the bus-monitor go-to dialog: one index, refused outside
// the rows with the dialog kept open, kept between openings.
TEST(BMTraceView, GoToDialogTakesOneIndex) {
    BmWindowRig rig;
    CBMTraceView* view = ShowAllRecords(rig);
    bool refusedKeptOpen = false;
    BmDialogScript script([&](QDialog& dialog) {
        EXPECT_NE(dynamic_cast<CGotoBMDlg*>(&dialog), nullptr);
        EXPECT_EQ(dialog.windowTitle(), "Go To ");
        ExpectOnly(dialog, {3000, 1, 2});
        auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("3000"));
        EXPECT_EQ(edit->text(), "1");
        EXPECT_EQ(edit->selectedText(), "1");
        QTest::keyClicks(edit, QStringLiteral("50"));
        QTest::keyClick(edit, Qt::Key_Return);
        refusedKeptOpen = dialog.isVisible() && dialog.result() == 0;
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("12"));
        QTest::keyClick(edit, Qt::Key_Return);
        return dialog.result();
    });
    QTest::keyClick(view->Table(), Qt::Key_G, Qt::ControlModifier);
    EXPECT_TRUE(refusedKeptOpen);
    EXPECT_EQ(script.boxes, (std::vector<std::string>{"Error: The index is between 0 ~ 49."}));
    EXPECT_EQ(view->CurrentRow(), 12);
    script.answer = [](QDialog& dialog) {
        EXPECT_EQ(dialog.findChild<QLineEdit*>(QStringLiteral("3000"))->text(), "12");
        return 0;
    };
    QTest::keyClick(view->Table(), Qt::Key_G, Qt::ControlModifier);
}

} // namespace
