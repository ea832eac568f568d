// Find by filter in the PS view of the program as it is built, over a live
// capture of the simulated target: "Find &next" selects a row that shows the
// condition's text, "&Find all" fills a result window with only such rows,
// and the criterion "(0&" shows "Syntax error.".
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CChildFrame.h"
#include "CFindByFilterDlg.h"
#include "CLumbrixApp.h"
#include "CMainFrame.h"
#include "CPSChildFrame.h"
#include "CTraceListView.h"
#include "ControlChooser.h"
#include "DialogTestSupport.h"
#include "FindByFilterPerson.h"
#include "LogDatabaseBlock.h"
#include "LumbrixDocViews.h"
#include "LumbrixTran.h"
#include "MessageSink.h"
#include "ProgramWindows.h"
#include "QtShell.h"
#include "QtTestEnvironment.h"
#include "SampleTargetConnect.h"
#include "SimTarget.h"
#include "TraceListCore.h"
#include "UiWait.h"
#include "TraceListModel.h"
#include "TraceViewAdapters.h"

namespace {

// A message the simulated target sends among its first primitives (the
// sample database's first message identifier).
constexpr const char* kLiveCondition = "MSG_ID_RRC_CONN_EST_REQ";

TEST(FindByFilterConnectedTest, FindNextFindAllAndASyntaxErrorOverALiveCapture) {
    LumbrixTran targetDb;
    std::unique_ptr<SimTarget> target;
    std::string slave;
    ASSERT_NO_FATAL_FAILURE(StartSampleTarget(targetDb, 400, target, slave));

    ConnectedProgram program;
    ASSERT_NO_FATAL_FAILURE(program.Start(slave));
    CLumbrixApp& app = program.app;
    QtShell& shell = program.shell;

    CChildFrame* frame = shell.RegisteredFrame("PS -1");
    ASSERT_NE(frame, nullptr);
    auto* adapter = dynamic_cast<TraceViewAdapter*>(frame->widget());
    ASSERT_NE(adapter, nullptr);
    auto* ps = dynamic_cast<CPSChildFrame*>(adapter->InnerView());
    ASSERT_NE(ps, nullptr);
    CTraceListView* list = adapter->List();
    ASSERT_NE(list, nullptr);
    frame->show();
    // The capture goes on: until the PS view holds a row that shows the
    // condition's text.
    const QString condition = QString::fromLatin1(kLiveCondition);
    ASSERT_TRUE(PumpMessagesUntil([&] {
        list->Refresh(false);
        const QAbstractItemModel* model = list->Model();
        for (int row = 0; row < model->rowCount(); ++row)
            if (RowShowsText(*model, row, condition))
                return true;
        return false;
    })) << "the PS view holds " << list->Core().Window().Total() << " rows";

    RecordedBoxes boxes;
    FindByFilterPerson person;
    SetControlChooser(&person);
    person.text = kLiveCondition;
    list->Table()->selectionModel()->clear();
    ps->OnFindByFilter();
    EXPECT_EQ(person.caption, "Find By Filter");
    EXPECT_EQ(person.shownCriterion, "0");
    ASSERT_TRUE(PumpMessagesUntil([&] { return !list->IsFindNextRunning(); }));
    EXPECT_EQ(list->Core().LastFindResult(), FindNextSearch::State::Found);
    const int64_t found = list->FirstSelectedRow();
    ASSERT_GE(found, 0);
    list->Refresh(false);
    EXPECT_TRUE(RowShowsText(*list->Model(), static_cast<int>(found), condition)) << "row " << found;

    // Find all by the same condition: a result window of matching rows only.
    person.text.clear();
    person.button = CFindByFilterDlg::IDC_FIND_ALL;
    ps->OnFindByFilter();
    EXPECT_EQ(person.shownCriterion, "0");
    ASSERT_TRUE(PumpMessagesUntil([&] { return !list->Core().IsFindAllRunning(); }));
    const int32_t key = list->Core().FindAllResultKey();
    DocViewWindow* result = shell.CurrentDocViews()->PSView(key);
    ASSERT_NE(result, nullptr);
    EXPECT_NE(LumbrixDocViews::FrameOf(result), nullptr);
    auto* resultAdapter = dynamic_cast<TraceViewAdapter*>(result);
    ASSERT_NE(resultAdapter, nullptr);
    CTraceListView* resultList = resultAdapter->List();
    ASSERT_NE(resultList, nullptr);
    resultList->Refresh(false);
    const QAbstractItemModel* rows = resultList->Model();
    ASSERT_GT(rows->rowCount(), 0);
    EXPECT_GT(result->RowCount(), 0);
    // The rows the result window shows first.
    for (int row = 0; row < std::min(rows->rowCount(), 20); ++row)
        EXPECT_TRUE(RowShowsText(*rows, row, condition)) << "result row " << row;

    // A broken criterion.
    boxes.texts.clear();
    person.typedCriterion = "(0&";
    person.button = 1;
    list->Table()->selectionModel()->clear(); // from the top: no question about wrapping
    ps->OnFindByFilter();
    EXPECT_EQ(person.shownCriterion, "(0&");
    ASSERT_TRUE(PumpMessagesUntil([&] { return !list->IsFindNextRunning(); }));
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{"Syntax error."}));
    SetControlChooser(nullptr);

    ASSERT_TRUE(app.Disconnect("", false, ""));
}

} // namespace
