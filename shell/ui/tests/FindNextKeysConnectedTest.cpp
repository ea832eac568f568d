// Find next through the keys of the program's trace views over a capture of
// the simulated target, as a person uses it: Ctrl+F and the find dialog (the
// layer-1 and system views) or F3 (the PS view) with two rows selected
// keeps only the first of them while the view searches, selects the hit
// alone and brings it to the middle of the view; a text no row shows ends,
// after the real wrap question is answered No, with "Search string not
// found." and the first row still the only one selected; with no row
// selected the search starts at the top with row 0 selected.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QTableView>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CChildFrame.h"
#include "CLumbrixApp.h"
#include "CPSChildFrame.h"
#include "CTraceListView.h"
#include "DialogTestSupport.h"
#include "FindNextSearch.h"
#include "LumbrixDocViews.h"
#include "MessageSink.h"
#include "PsTraceSource.h"
#include "QtShell.h"
#include "QtTestEnvironment.h"
#include "SampleTargetConnect.h"
#include "TraceListCore.h"
#include "UiWait.h"
#include "TraceListModel.h"
#include "TraceViewAdapters.h"

namespace {

std::vector<int> SelectedItems(QTableView& table) {
    std::vector<int> rows;
    for (const QModelIndex& index : table.selectionModel()->selectedRows())
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

// The find dialog answered as a person does: the text typed into its find
// box, then its "Find next" button clicked.
int TypeAndFindNext(QDialog& dialog, const QString& text) {
    dialog.show();
    // The find box: the editable combo box of the text (with its history),
    // else the dialog's one line edit.
    QLineEdit* edit = nullptr;
    for (QComboBox* combo : dialog.findChildren<QComboBox*>())
        if (combo->isEditable() && !edit)
            edit = combo->lineEdit();
    if (!edit)
        edit = dialog.findChild<QLineEdit*>();
    EXPECT_NE(edit, nullptr) << "no find box";
    if (!edit)
        return 0;
    edit->selectAll();
    QTest::keyClicks(edit, text);
    for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
        if (button->text().remove('&').compare("Find next", Qt::CaseInsensitive) == 0) {
            QTest::mouseClick(button, Qt::LeftButton);
            return dialog.result();
        }
    }
    ADD_FAILURE() << "no Find next button";
    return 0;
}

// Answers the view's wrap question with No, by a click on the box's button.
bool AnswerWrapNo(QWidget& owner, std::vector<std::string>& questions) {
    QMessageBox* box = nullptr;
    if (!PumpMessagesUntil([&] {
            for (QMessageBox* b : owner.window()->findChildren<QMessageBox*>())
                if (b->isVisible())
                    box = b;
            return box != nullptr;
        }))
        return false;
    questions.push_back(box->text().toStdString());
    QTest::mouseClick(box->button(QMessageBox::No), Qt::LeftButton);
    return true;
}

TEST(FindNextKeysConnectedTest, TheTraceViewsFindThroughTheListSearch) {
    LumbrixTran targetDb;
    std::unique_ptr<SimTarget> target;
    std::string slave;
    SimTargetOptions options = SampleTargetOptions(1500);
    options.sysEvery = 3; // system traces among the PS frames
    ASSERT_NO_FATAL_FAILURE(StartSampleTarget(targetDb, options, target, slave));
    ConnectedProgram program;
    ASSERT_NO_FATAL_FAILURE(program.Start(slave));
    QtShell& shell = program.shell;

    struct View {
        const char* frame;
        bool dialog; // Ctrl+F and the find dialog, else F3 after the PS frame's text
    };
    const View views[] = {{"L1 2", true}, {"SYS 0", true}, {"PS -1", false}};
    std::vector<TraceViewAdapter*> adapters;
    std::vector<CTraceListView*> lists;
    for (const View& v : views) {
        CChildFrame* frame = shell.RegisteredFrame(v.frame);
        ASSERT_NE(frame, nullptr) << v.frame;
        auto* adapter = dynamic_cast<TraceViewAdapter*>(frame->widget());
        ASSERT_NE(adapter, nullptr) << v.frame;
        ASSERT_NE(adapter->List(), nullptr) << v.frame;
        adapters.push_back(adapter);
        lists.push_back(adapter->List());
    }
    // Enough rows in each view that the last ones lie far below the first.
    ASSERT_TRUE(PumpMessagesUntil([&] {
        for (CTraceListView* list : lists) {
            list->Refresh(false);
            if (list->Core().Window().Total() < 300)
                return false;
        }
        return true;
    })) << lists[0]->Core().Window().Total() << " " << lists[1]->Core().Window().Total() << " "
        << lists[2]->Core().Window().Total();
    ASSERT_TRUE(program.app.Disconnect("", false, ""));

    for (size_t i = 0; i < std::size(views); ++i) {
        const View& v = views[i];
        SCOPED_TRACE(v.frame);
        CTraceListView* list = lists[i];
        QMdiSubWindow* frame = LumbrixDocViews::FrameOf(adapters[i]);
        ASSERT_NE(frame, nullptr);
        frame->showMaximized();
        list->Refresh(false);
        QTableView& table = *list->Table();
        const QAbstractItemModel& model = *list->Model();
        ASSERT_LT(model.rowCount(), 1000000); // rows are items: the window starts at 0
        ASSERT_TRUE(PumpMessagesUntil([&] { return table.viewport()->height() > 5 * list->RowHeight(); }));
        // A cell text of rows near the end (a page before it, so that the
        // hit can stand in the middle) that no row near the top shows: the
        // hit lies below the rows in view.
        const int last = model.rowCount() - 1;
        const int shown = table.viewport()->height() / list->RowHeight() + 2;
        QString text;
        int expected = -1; // the first row after row 1 that shows the text
        for (int candidate = last - shown; candidate > last - shown - 100 && candidate > shown && expected < 0; --candidate) {
            for (int c = 0; c < model.columnCount() && expected < 0; ++c) {
                text = model.data(model.index(candidate, c)).toString().trimmed();
                if (text.size() < 4)
                    continue;
                int first = -1;
                for (int row = 2; row <= candidate && first < 0; ++row)
                    if (RowShowsText(model, row, text))
                        first = row;
                if (first > shown)
                    expected = first;
            }
        }
        ASSERT_GT(expected, 0);

        RecordedBoxes boxes;
        ScriptedChooser chooser;
        std::vector<std::string> questions;
        auto search = [&](const QString& what) {
            table.setFocus();
            if (v.dialog) {
                chooser.Then([what](QDialog& d) { return TypeAndFindNext(d, what); });
                QTest::keyClick(&table, Qt::Key_F, Qt::ControlModifier);
            } else {
                auto* ps = dynamic_cast<CPSChildFrame*>(adapters[i]->InnerView());
                ASSERT_NE(ps, nullptr);
                ps->SetTextSearch(what.toStdString(), false, 1, PsTraceSource::kAllFindOptions);
                QTest::keyClick(&table, Qt::Key_F3);
            }
        };
        auto clickRow = [&](int row, Qt::KeyboardModifiers modifiers) {
            const QRect cell = table.visualRect(model.index(row, 0));
            QTest::mouseClick(table.viewport(), Qt::LeftButton, modifiers, cell.center());
        };

        // Rows 1 and 3 selected: the search runs from row 1 alone to the hit.
        table.scrollToTop();
        clickRow(1, Qt::NoModifier);
        clickRow(3, Qt::ControlModifier);
        ASSERT_EQ(SelectedItems(table), (std::vector<int>{1, 3}));
        const QRect before = table.visualRect(model.index(expected, 0));
        ASSERT_FALSE(table.viewport()->rect().contains(before)) << "the hit is already shown";
        search(text);
        ASSERT_TRUE(PumpMessagesUntil([&] { return list->Core().IsFindThreadDone() && !list->IsFindNextRunning(); }));
        EXPECT_EQ(list->Core().LastFindResult(), FindNextSearch::State::Found);
        EXPECT_EQ(SelectedItems(table), (std::vector<int>{expected})) << text.toStdString();
        EXPECT_EQ(table.currentIndex().row(), expected);
        const QRect hit = table.visualRect(model.index(expected, 0));
        // In the middle, give or take the table's scrolling by whole rows.
        EXPECT_LE(std::abs(hit.center().y() - table.viewport()->height() / 2), 2 * hit.height());
        EXPECT_TRUE(boxes.texts.empty());

        // A text no row shows, from rows 1 and 3: down to the end, the wrap
        // question answered No, "Search string not found." and row 1 alone.
        table.scrollToTop();
        clickRow(1, Qt::NoModifier);
        clickRow(3, Qt::ControlModifier);
        search("no row shows this text");
        ASSERT_TRUE(AnswerWrapNo(table, questions));
        ASSERT_TRUE(PumpMessagesUntil([&] { return list->Core().IsFindThreadDone() && !list->IsFindNextRunning(); }));
        EXPECT_EQ(questions, (std::vector<std::string>{FindNextSearch::kWrapDownQuestion}));
        EXPECT_EQ(boxes.texts, (std::vector<std::string>{"Search string not found."}));
        EXPECT_EQ(SelectedItems(table), (std::vector<int>{1}));

        // Nothing selected: from the top with row 0 selected, every row once
        // without a question.
        table.selectionModel()->clear();
        boxes.texts.clear();
        search("no row shows this text");
        ASSERT_TRUE(PumpMessagesUntil([&] { return list->Core().IsFindThreadDone() && !list->IsFindNextRunning(); }));
        EXPECT_EQ(questions.size(), 1u);
        EXPECT_EQ(boxes.texts, (std::vector<std::string>{"Search string not found."}));
        EXPECT_EQ(SelectedItems(table), (std::vector<int>{0}));
        frame->showNormal();
    }
}

} // namespace
