// The comment frame offscreen: the token a selected comment sends, the
// comment a token selects, deleting the last row, a typed group reaching
// both combo boxes, time differences, and the comment file through the view.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include "CCommentChildFrame.h"
#include "CCommentDlg.h"
#include "CCommentViewGroupDlg.h"
#include "CommentTable.h"
#include "CommonDialog.h"
#include "CommonHelpers.h"
#include "ControlChooser.h"
#include "PsTestSource.h"
#include "QtTestEnvironment.h"
#include "RegData.h"
#include "TraceViewFactories.h"

namespace {

// Stands in for the receiver of the frame's sync tokens and keeps them in the order sent. Tests
// clear the vector just before an action, so that its size counts the tokens of that action alone.
struct RecordedTokens : TraceSyncSender {
    std::vector<TraceSyncToken> tokens;
    void SendSyncToken(const TraceSyncToken& token) override { tokens.push_back(token); }
};

// Answers dialogs in place of a user for as long as it lives. The destructor sets the chooser to
// null and not back to an earlier one, so scripts follow each other in separate blocks and are not
// nested.
struct DialogScript : ControlChooser {
    explicit DialogScript(std::function<int(QDialog&)> a) : answer(std::move(a)) { SetControlChooser(this); }
    ~DialogScript() override { SetControlChooser(nullptr); }
    // Shows the dialog without blocking and lets pending events run before the script touches its
    // controls. The caller gets the script's own return value, not dialog.result(), so a script
    // that accepts the dialog must also return Accepted.
    int RunDialog(QDialog& dialog) override {
        dialog.show();
        QCoreApplication::processEvents();
        const int result = answer(dialog);
        dialog.hide();
        return result;
    }
    std::function<int(QDialog&)> answer;
};

// The frame gets pointers to table and sync and callbacks that count in modified and repaints.
// These are declared before or beside it and belong to the fixture, so they are there whenever a
// test drives the frame.
struct CommentFrameTest : testing::Test {
    CommentTable table;
    RecordedTokens sync;
    std::unique_ptr<CCommentChildFrame> frame;
    int modified = 0;
    int repaints = 0;
    std::function<uint32_t(const CommentItem&)> psRowColor;

    // Called by each test once its first comments are in the table. psRowColor is copied into the
    // context here, so a test that needs it must set it first. Comments added to the table
    // afterwards are followed by UpdateCommentList(-1) before the test uses their rows.
    void Make() {
        CommentFrameContext context;
        context.table = &table;
        context.sync = &sync;
        context.setModified = [this] { ++modified; };
        context.repaintMarkingViews = [this] { ++repaints; };
        context.psRowColor = psRowColor;
        frame = std::make_unique<CCommentChildFrame>(std::move(context));
        frame->resize(800, 400);
        frame->show();
        QCoreApplication::processEvents();
    }
    // visualRect answers in viewport coordinates, so the click goes to the viewport and not to the
    // view. Selecting through a real click takes the same path as a user, including the token that
    // is sent.
    void Click(int row) {
        CCommentView* view = frame->View();
        const QRect r = view->visualRect(view->model()->index(row, 1));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
    }
};

TEST_F(CommentFrameTest, ASelectedCommentSendsTheTokenOfItsKind) {
    table.AddComment(0, 100, 7, "", "l1", 0, "");
    table.AddComment(1, 200, 8, "", "sys", 0, "");
    table.AddComment(2, 300, 9, "", "ps", 0, "");
    table.AddComment(3, 400, 10, "", "info", 0, "");
    Make();
    // Indexed by comment kind. The comments above were added with kinds 0 to 3 in that order, so
    // the row number serves as the kind too.
    const int32_t items[] = {TraceSyncToken::kL1Record, TraceSyncToken::kSysRecord, TraceSyncToken::kPsRecord,
                             TraceSyncToken::kInfoRecord};
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(row);
        sync.tokens.clear();
        Click(row);
        ASSERT_EQ(sync.tokens.size(), 1u);
        TraceSyncToken expected;
        // Record and time follow from the row: row 2 holds record 7 + 2 = 9 at time 100 * 3 = 300,
        // so its token must carry the PS record 9 and the local time 300, and nothing else.
        expected.Insert(items[row], static_cast<uint64_t>(7 + row));
        expected.Insert(TraceSyncToken::kLocalTime, static_cast<uint64_t>(100 * (row + 1)));
        EXPECT_EQ(sync.tokens[0], expected);
        EXPECT_EQ(frame->EditView()->toPlainText().toStdString(), table.At(static_cast<size_t>(row)).text);
    }
    EXPECT_EQ(frame->View()->CellText(3, 0), "Error");
    EXPECT_EQ(frame->View()->RowColor(0), CCommentView::kL1RowColor);
    EXPECT_EQ(frame->View()->RowColor(1), 0xFFFFFFu);
}

TEST_F(CommentFrameTest, ATokenSelectsItsRecordsCommentOrTheLastOneNotLater) {
    table.AddComment(1, 100, 1, "", "a", 0, "");
    table.AddComment(1, 200, 2, "", "b", 0, "");
    table.AddComment(1, 300, 3, "", "c", 0, "");
    Make();
    struct Case {
        std::vector<std::pair<int32_t, uint64_t>> items;
        int32_t row;
    };
    // The record is looked up first: sys record 2 is row 1. Record 5 has no comment, so the time
    // decides: 250 lies between 200 and 300 and gives row 1, 50 lies before the first comment and
    // gives row 0, 999 lies after the last and selects nothing. L1 record 2 finds nothing, since
    // the same number under another kind is another record.
    const Case cases[] = {
        {{{TraceSyncToken::kSysRecord, 2}}, 1},
        {{{TraceSyncToken::kSysRecord, 5}, {TraceSyncToken::kLocalTime, 250}}, 1},
        {{{TraceSyncToken::kSysRecord, 5}, {TraceSyncToken::kLocalTime, 50}}, 0},
        {{{TraceSyncToken::kSysRecord, 5}, {TraceSyncToken::kLocalTime, 999}}, -1}, // no later row: nothing
        {{{TraceSyncToken::kL1Record, 2}}, -1},
    };
    for (const Case& c : cases) {
        // Drops the selection left by the case before. Without it an expected -1 could not be told
        // from a token that was ignored while an old row stayed selected.
        frame->UpdateCommentList(-1);
        TraceSyncToken token;
        for (auto [type, value] : c.items)
            token.Insert(type, value);
        sync.tokens.clear();
        frame->View()->SyncFromToken(token);
        EXPECT_EQ(frame->View()->FirstSelectedRow(), c.row);
        EXPECT_TRUE(sync.tokens.empty()) << "an incoming token is not sent back";
    }
}

TEST_F(CommentFrameTest, DeletingTheLastRowClearsTheEditPane) {
    table.AddComment(1, 100, 1, "", "a", 0, "");
    table.AddComment(1, 200, 2, "", "b", 0, "G");
    Make();
    Click(1);
    EXPECT_EQ(frame->EditPosition(), 1);
    // Row 1 is the last row and the only comment in group "G". Its deletion must therefore leave
    // no row to move on to, and must take the group out of the table's groups as well.
    QTest::keyClick(frame->View(), Qt::Key_Delete);
    EXPECT_EQ(repaints, 1) << "the views that mark comments are repainted";
    EXPECT_EQ(table.Count(), 1u);
    EXPECT_EQ(table.Groups().count("G"), 0u);
    EXPECT_EQ(frame->EditPosition(), -1);
    EXPECT_TRUE(frame->EditView()->toPlainText().isEmpty());
    EXPECT_GT(modified, 0);
    // Deleting a row with one after it shows the next.
    table.AddComment(1, 300, 3, "", "c", 0, "");
    // The comment was added straight to the table, so the view has to be told. The list is now "a"
    // in row 0 and "c" in row 1.
    frame->UpdateCommentList(-1);
    Click(0);
    // Forgets the token that the click on row 0 sent, so that the one counted below comes from the
    // deletion: "c" moves up to row 0, is shown in the edit pane and is announced with its record
    // 3.
    sync.tokens.clear();
    frame->View()->RunCommand(CCommentView::kCmdDelete);
    EXPECT_EQ(frame->EditPosition(), 0);
    EXPECT_EQ(frame->EditView()->toPlainText().toStdString(), "c");
    ASSERT_EQ(sync.tokens.size(), 1u);
    EXPECT_EQ(sync.tokens[0].Value(TraceSyncToken::kSysRecord), 3u);
    // The edit pane edits the shown comment.
    frame->EditView()->setPlainText(QStringLiteral("edited"));
    // The new text is in the table at once; no save, focus change or other command comes between.
    EXPECT_EQ(table.At(0).text, "edited");
}

TEST_F(CommentFrameTest, ATypedGroupIsListedInBothComboBoxes) {
    table.AddComment(1, 100, 1, "", "a", 0, "");
    Make();
    {
        // Types a group that no comment has yet. setEditText enters it as free text, whereas
        // picking a list entry would need the name to be there already.
        DialogScript script([](QDialog& d) {
            auto& dlg = static_cast<CCommentDlg&>(d);
            dlg.Control<QPlainTextEdit>(CCommentDlg::IDC_COMMENT)->setPlainText(QStringLiteral("new text"));
            dlg.Control<QComboBox>(CCommentDlg::IDC_GROUP)->setEditText(QStringLiteral("Night shift"));
            dlg.accept();
            return QDialog::Accepted;
        });
        std::string text;
        ASSERT_TRUE(CCommentDlg::Run(&table, "record", text, nullptr));
        EXPECT_EQ(text, "new text");
    }
    EXPECT_EQ(table.CurrentGroup(), "Night shift");
    // Files a second comment under the group the dialog left as current. This gives "Night shift"
    // one comment, "b", which is what the group filter at the end has to find.
    table.AddComment(1, 200, 2, "", "b", 0, table.CurrentGroup());
    frame->UpdateCommentList(-1);

    QStringList commentGroups, viewGroups;
    {
        // Only reads the combo box and then rejects, so this run changes nothing. It also shows
        // that the group typed last is offered again as the current text and that a rejected
        // dialog makes Run return false.
        DialogScript script([&](QDialog& d) {
            QComboBox* combo = d.findChild<QComboBox*>(QString::number(CCommentDlg::IDC_GROUP));
            for (int i = 0; i < combo->count(); ++i)
                commentGroups << combo->itemText(i);
            EXPECT_EQ(combo->currentText(), QStringLiteral("Night shift"));
            return QDialog::Rejected;
        });
        std::string text;
        EXPECT_FALSE(CCommentDlg::Run(&table, "", text, nullptr));
    }
    {
        DialogScript script([&](QDialog& d) {
            QComboBox* combo = d.findChild<QComboBox*>(QString::number(CCommentViewGroupDlg::IDC_GROUP));
            for (int i = 0; i < combo->count(); ++i)
                viewGroups << combo->itemText(i);
            // Chooses the entry by its text, not by a fixed index, so the choice does not depend
            // on where the list puts the group.
            combo->setCurrentIndex(combo->findText(QStringLiteral("Night shift")));
            static_cast<CCommentViewGroupDlg&>(d).accept();
            return QDialog::Accepted;
        });
        frame->View()->RunCommand(CCommentView::kCmdOnlyShowGroup);
    }
    EXPECT_EQ(commentGroups, (QStringList{"Default", "Night shift"}));
    EXPECT_EQ(viewGroups, (QStringList{"Default", "Night shift", "(All)"}));
    // Of the two comments only "b" belongs to the chosen group. The view's list has "(All)" as an
    // extra entry, which the comment dialog does not offer.
    EXPECT_EQ(frame->View()->model()->rowCount(), 1);
    EXPECT_EQ(frame->View()->CellText(0, 5), "b");
}

TEST_F(CommentFrameTest, TimeDifferencesFromTheSelectedComment) {
    table.AddComment(0, 100, 1, "", "a", 998, "");
    table.AddComment(0, 200, 2, "", "b", 1000, "");
    Make();
    Click(1);
    frame->View()->RunCommand(CCommentView::kCmdTimeDifference);
    // Row 1 was clicked and is the base. The sixth arguments of AddComment, 998 and 1000, differ
    // by 2, and 92300 is 2 * 46150; the plain difference of the two times would be 100.
    EXPECT_EQ(table.At(0).timeDifference, 92300u);
    std::string expected;
    // The expected text is made with the same helper from the number 92300, so the test pins the
    // value that is shown and leaves the time format to the helper.
    FileTimeToText(92300, expected, false);
    EXPECT_EQ(frame->View()->CellText(0, 7), expected);
    EXPECT_NE(frame->View()->CellText(1, 7).find(" (base)"), std::string::npos);
    EXPECT_EQ(frame->View()->FirstSelectedRow(), -1) << "the list is refreshed with -1";
}

TEST_F(CommentFrameTest, PsCommentsTakeTheRowColourOfThePsLog) {
    PsTestSource source;
    RegData settings;
    settings.sapColors.colors[5] = 0x00AA00;
    PS_Trc_Prim primitive;
    primitive.kind = 1;
    primitive.sapId = 5;
    source.Add(primitive);
    PS_Trc_Prim error;
    error.kind = 7;
    source.Add(error);
    primitive.sapId = 6; // no colour set
    source.Add(primitive);
    // The index is entered before the record is added: the next Add makes record 3, after the
    // coloured record 0, the error record 1 and record 2, whose SAP has no colour.
    source.unreadable.insert(3);
    source.Add(primitive);
    psRowColor = [&](const CommentItem& item) { return PsCommentRowColor(source, settings, item); };
    // The comment's kind decides before the record does. Index 0 is used under all four kinds:
    // only kind 2 takes the SAP colour 0x00AA00 of record 0, kind 0 has the fixed L1 colour, and
    // kinds 1 and 3 stay white.
    struct Case {
        int32_t kind;
        int32_t index;
        uint32_t colour;
    } cases[] = {
        {2, 0, 0x00AA00}, {2, 1, 0x0000FF}, {2, 2, 0xFFFFFF}, {2, 3, 0xFFFFFF}, {0, 0, CCommentView::kL1RowColor},
        {1, 0, 0xFFFFFF}, {3, 0, 0xFFFFFF},
    };
    // Each case becomes one comment with a later time than the one before, so row i in the view
    // stands for cases[i] in the loop below.
    for (size_t i = 0; i < std::size(cases); ++i)
        table.AddComment(cases[i].kind, 100 * (i + 1), cases[i].index, "", "c", 0, "");
    Make();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(frame->View()->RowColor(static_cast<int32_t>(i)), cases[i].colour);
    }
}

} // namespace
