// The Qt list view over a synthetic store of 300 million records: it opens
// with a table that holds only the row window, scrolls to the end and back
// through its own scroll bar, follows a capture, selects, jumps with the
// keys and paints with about one page of decoding per paint; find next runs
// in slices that Escape ends; select all makes one range and copy takes a
// line; save to text asks for the file.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include <fstream>
#include <sstream>

#include "CTraceListView.h"
#include "ControlChooser.h"
#include "FindAllFlags.h"
#include "QtTestEnvironment.h"
#include "SyntheticTraceSource.h"
#include "TempDir.h"
#include "TraceListCore.h"
#include "TraceListFakes.h"
#include "TraceListModel.h"

namespace {

constexpr int64_t kRecords = 300000000;

// Runs the event loop until done() holds (at most 30 s).
bool ListWaitUntilQt(const std::function<bool()>& done) {
    return QTest::qWaitFor(done, 30000);
}

struct ListShown {
    explicit ListShown(int64_t records) : source(records), view(TraceViewKind::L1, 2, &source, &host) {
        view.resize(900, 600);
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
        QCoreApplication::processEvents();
        opening = source.RowsRead();
    }
    // The records decoded while the action runs and the table paints.
    int64_t Decoded(const std::function<void()>& action) {
        const int64_t before = source.RowsRead();
        action();
        QCoreApplication::processEvents();
        view.Table()->viewport()->repaint();
        return source.RowsRead() - before;
    }
    SyntheticTraceSource source;
    FakeHost host;
    CTraceListView view;
    int64_t opening = 0; // records decoded to open and paint the view
};

// Answers the next file dialog with a path.
struct FileAnswer : ControlChooser {
    explicit FileAnswer(std::string p) : path(std::move(p)) { SetControlChooser(this); }
    ~FileAnswer() override { SetControlChooser(nullptr); }
    int RunDialog(QDialog& dialog) override {
        ++runs;
        auto& files = dynamic_cast<QFileDialog&>(dialog);
        suffix = files.defaultSuffix();
        files.selectFile(QString::fromStdString(path));
        return QDialog::Accepted;
    }
    std::string path;
    QString suffix;
    int runs = 0;
};

TEST(TraceListView, OpensScrollsToTheEndAndBackAndPaintsAPageAtATime) {
    ListShown s(kRecords);
    CTraceListView& v = s.view;
    const int64_t page = v.VisibleRows();
    ASSERT_GT(page, 5);
    // The table holds a window of at most a million rows; the scroll bar covers all.
    EXPECT_EQ(v.Model()->rowCount(), CTraceListView::kMaxTableItems);
    EXPECT_EQ(v.RowScrollBar()->maximum(), kRecords - page);
    EXPECT_LT(int64_t{v.Model()->rowCount()} * v.RowHeight(), int64_t{1} << 31);

    EXPECT_GE(s.opening, page);
    EXPECT_LE(s.opening, page + 2);
    EXPECT_EQ(s.Decoded([] {}), 0); // the page is cached

    // To the end through the scroll bar.
    const int64_t atEnd = s.Decoded([&] { v.RowScrollBar()->setValue(v.RowScrollBar()->maximum()); });
    EXPECT_EQ(v.TopRow(), kRecords - page);
    EXPECT_EQ(v.Core().Window().Base() + v.Model()->rowCount(), kRecords);
    EXPECT_GE(atEnd, page - 1);
    EXPECT_LE(atEnd, page + 2);
    const QModelIndex last = v.Model()->index(v.Model()->rowCount() - 1, 0);
    EXPECT_EQ(last.data().toString(), QString::number(kRecords - 1));

    // And back to the top.
    EXPECT_LE(s.Decoded([&] { v.RowScrollBar()->setValue(0); }), page + 2);
    EXPECT_EQ(v.TopRow(), 0);
    EXPECT_EQ(v.Core().Window().Base(), 0);
    // A page down decodes the new page only.
    const int64_t pageDown =
        s.Decoded([&] { v.Table()->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd); });
    EXPECT_GE(pageDown, page - 2);
    EXPECT_LE(pageDown, page + 2);
    EXPECT_EQ(v.Model()->index(0, 0).data().toString(), "0");
    EXPECT_EQ(v.Core().MissedDecodes(), 0);
}

// Several roles of a cell asked at once answer as each asked alone, with
// and without row colours, and nothing for a cell outside the table.
TEST(TraceListView, RolesAskedTogetherAnswerAsEachAlone) {
    ListShown shown(5000);
    QAbstractItemModel* model = shown.view.Table()->model();
    ASSERT_NE(model, nullptr);
    const int roleList[] = {Qt::BackgroundRole, Qt::DisplayRole, Qt::ToolTipRole, Qt::UserRole, Qt::ForegroundRole};
    auto expectAlike = [&](const char* when) {
        SCOPED_TRACE(when);
        const QModelIndex outside;
        std::vector<QModelIndex> cells = {outside};
        for (int row : {0, 1, 17, model->rowCount() - 1})
            for (int column = 0; column < model->columnCount(); ++column)
                cells.push_back(model->index(row, column));
        for (const QModelIndex& cell : cells) {
            std::vector<QModelRoleData> together;
            for (int role : roleList)
                together.emplace_back(role);
            together[0].setData(QString("left over"));
            model->multiData(cell, QModelRoleDataSpan(together));
            for (size_t i = 0; i < together.size(); ++i)
                EXPECT_EQ(together[i].data(), cell.data(roleList[i]))
                    << "row " << cell.row() << " column " << cell.column() << " role " << roleList[i];
        }
    };
    expectAlike("no row colours");
    shown.view.SetColors([](int32_t type) { return QColor(type % 200, 20, 30); },
                         [](int32_t type) { return QColor(250, type % 250, 240); });
    expectAlike("row colours by type");
}

TEST(TraceListView, ScrollingPastTheWindowsEndMovesItAndKeepsTheTopRow) {
    ListShown s(kRecords);
    CTraceListView& v = s.view;
    const int rows = v.Model()->rowCount();
    // The table's own scrolling (wheel, keys) reaches the end margin.
    v.Table()->verticalScrollBar()->setValue(rows - 30000);
    const int64_t top = v.TopRow();
    EXPECT_EQ(top, rows - 30000);
    ASSERT_TRUE(ListWaitUntilQt([&] { return v.Core().Window().Base() > 0; }));
    EXPECT_EQ(v.TopRow(), top);
    EXPECT_EQ(v.RowScrollBar()->value(), top);
    EXPECT_GE(v.Core().Window().Base() + v.Model()->rowCount() - top, CTraceListView::kMaxTableItems / 20);
}

TEST(TraceListView, KeysJumpAndSelectAcrossTheWholeStore) {
    ListShown s(kRecords);
    CTraceListView& v = s.view;
    QTest::keyClick(v.Table(), Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(v.FirstSelectedRow(), kRecords - 1);
    EXPECT_EQ(v.SelectedRows(), (std::vector<int64_t>{kRecords - 1}));
    EXPECT_EQ(s.host.rowsSelected.back(), kRecords - 1);
    EXPECT_GE(kRecords - 1, v.TopRow());
    EXPECT_LT(kRecords - 1, v.TopRow() + v.VisibleRows());
    QTest::keyClick(v.Table(), Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(v.FirstSelectedRow(), 0);
    EXPECT_EQ(v.TopRow(), 0);

    // A row in the middle is centred; the selection stays with it when the window moves.
    ASSERT_TRUE(v.SelectRow(150000000));
    EXPECT_EQ(v.FirstSelectedRow(), 150000000);
    const int64_t top = v.TopRow();
    EXPECT_NEAR(static_cast<double>(150000000 - top), static_cast<double>(v.VisibleRows() / 2), 1.0);
    v.ReportPosition();
    ASSERT_EQ(s.host.positions.size(), 1u);
    EXPECT_EQ(s.host.positions[0].selectedRecord, 150000000);
    EXPECT_EQ(s.host.positions[0].middleRecord, top + v.VisibleRows() / 2);
    // Scrolling into the window's end margin moves it; the selected row is
    // still inside and stays selected.
    const int64_t base = v.Core().Window().Base();
    v.RowScrollBar()->setValue(static_cast<int>(top + 480000));
    QCoreApplication::processEvents();
    EXPECT_GT(v.Core().Window().Base(), base);
    EXPECT_EQ(v.FirstSelectedRow(), 150000000);
}

TEST(TraceListView, FollowsACapture) {
    ListShown s(0);
    CTraceListView& v = s.view;
    EXPECT_EQ(v.Model()->rowCount(), 0);
    for (int64_t total : {100, 5000, 999000, 1200000, 2500000}) {
        SCOPED_TRACE(total);
        s.source.SetRecordCount(total);
        v.Refresh(true);
        QCoreApplication::processEvents();
        EXPECT_EQ(v.TopRow(), std::max<int64_t>(0, total - v.VisibleRows()));
        EXPECT_EQ(v.RowScrollBar()->value(), v.RowScrollBar()->maximum());
        EXPECT_LE(s.Decoded([] {}), v.VisibleRows() + 2);
    }
    EXPECT_EQ(v.Core().Window().Base(), 1500000);
}

// The "Index" column grows with the largest index the list shows, so that a
// seven-digit index is not cut; a column the user made wider stays.
TEST(TraceListView, TheIndexColumnFitsTheLargestIndex) {
    ListShown s(0);
    CTraceListView& v = s.view;
    ASSERT_EQ(v.IndexColumn(), 0);
    QTableView* table = v.Table();
    table->setColumnWidth(0, 30);
    auto fits = [&](const char* digits) {
        return table->columnWidth(0) >= table->fontMetrics().horizontalAdvance(QString::fromLatin1(digits));
    };
    s.source.SetRecordCount(3250000);
    v.Refresh(false);
    EXPECT_TRUE(fits("3249999"));
    const int fitted = table->columnWidth(0);
    v.Refresh(false);
    EXPECT_EQ(table->columnWidth(0), fitted);
    table->setColumnWidth(0, fitted + 200);
    s.source.SetRecordCount(3250001);
    v.Refresh(false);
    EXPECT_EQ(table->columnWidth(0), fitted + 200);
    s.source.SetRecordCount(12000000);
    v.Refresh(false);
    EXPECT_TRUE(fits("11999999"));
}

TEST(TraceListView, FindNextRunsInSlicesThatEscapeEnds) {
    ListShown s(kRecords);
    CTraceListView& v = s.view;
    int64_t examined = 0;
    s.source.SetMatchHook([&](int64_t) { ++examined; });
    v.Core().SetCriteria(TextCriteria("nowhere"));
    QTest::keyClick(v.Table(), Qt::Key_F3);
    ASSERT_TRUE(v.IsFindNextRunning());
    // The event loop turns between slices: events are handled meanwhile.
    ASSERT_TRUE(ListWaitUntilQt([&] { return examined > 3 * CTraceListView::kFirstSliceRows; }));
    ASSERT_TRUE(v.IsFindNextRunning());
    QTest::keyClick(v.Table(), Qt::Key_Escape);
    ASSERT_TRUE(ListWaitUntilQt([&] { return !v.IsFindNextRunning(); }));
    EXPECT_EQ(v.Core().LastFindResult(), FindNextSearch::State::Aborted);
    EXPECT_TRUE(s.host.messages.empty());
    g_traceFindAllAbort = false;
    s.source.SetMatchHook(nullptr);

    // A hit past the end with the wrap question answered Yes.
    ASSERT_TRUE(v.SelectRow(kRecords - 1));
    s.host.answers = {true};
    v.Core().SetCriteria(TextCriteria("#42 frame"));
    QTest::keyClick(v.Table(), Qt::Key_F3);
    ASSERT_TRUE(ListWaitUntilQt([&] { return !v.IsFindNextRunning(); }));
    EXPECT_EQ(v.FirstSelectedRow(), 42);
    EXPECT_EQ(s.host.questions.size(), 1u);
    // Shift+F3 searches up: not found above row 42 without wrapping.
    s.host.answers = {false};
    QTest::keyClick(v.Table(), Qt::Key_F3, Qt::ShiftModifier);
    ASSERT_TRUE(ListWaitUntilQt([&] { return !v.IsFindNextRunning(); }));
    EXPECT_EQ(s.host.messages, (std::vector<std::string>{TraceListCore::kNotFoundText}));
    EXPECT_EQ(v.FirstSelectedRow(), 42);
}

TEST(TraceListView, SelectAllIsOneRangeAndCopyTakesTheFirstLine) {
    ListShown s(1000);
    CTraceListView& v = s.view;
    QTest::keyClick(v.Table(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(v.Table()->selectionModel()->selection().size(), 1);
    EXPECT_EQ(v.SelectedRows().size(), 1000u);
    QTest::keyClick(v.Table(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), s.source.RecordText(0));

    TempDir dir;
    const std::string path = dir.File("rows.txt");
    ASSERT_TRUE(v.SelectRowPair(3, 4));
    FileAnswer answer(path);
    v.OnSaveToText();
    EXPECT_EQ(answer.runs, 1);
    EXPECT_EQ(answer.suffix, "txt");
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), s.source.RecordText(4) + "\n");

    // Nothing selected: the message, no dialog.
    v.Table()->clearSelection();
    v.OnSaveToText();
    EXPECT_EQ(answer.runs, 1);
    EXPECT_EQ(s.host.messages, (std::vector<std::string>{TraceListCore::kNoSelectionText}));
}

TEST(TraceListView, AViewClosedDuringFindAllJoinsItsWorker) {
    SyntheticTraceSource source(2000000000);
    std::atomic<bool> started{false};
    source.SetMatchHook([&](int64_t) { started = true; });
    FakeHost host;
    auto view = std::make_unique<CTraceListView>(TraceViewKind::L1, 2, &source, &host);
    view->Core().SetCriteria(TextCriteria("nowhere"));
    ASSERT_TRUE(view->Core().StartFindAll(0, 1999999999));
    ASSERT_TRUE(PumpUntil([&] { return started.load(); }));
    view.reset();
    EXPECT_TRUE(g_traceL1FindAllIdle.load());
    MessageQueue::Main().Pump();
}

} // namespace
