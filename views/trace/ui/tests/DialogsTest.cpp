// The find, go-to, find-result and element-search dialogs offscreen: the
// go-to index check, the time mode with and without boot segments, the
// find dialog's history, options, range end and its "&Find all" button
// while a find all runs, and the find results chosen for the log.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "CChkListBox.h"
#include "CFindDlg.h"
#include "CFindMessageDlg.h"
#include "CFindResultDlg.h"
#include "CGotoDlg.h"
#include "CTraceListView.h"
#include "CommonHelpers.h"
#include "ControlChooser.h"
#include "FindAllFlags.h"
#include "FindResultMap.h"
#include "QtTestEnvironment.h"
#include "SyntheticTraceSource.h"
#include "TraceListCore.h"
#include "TraceListFakes.h"

namespace {

// Keeps the text of the boxes raised through SetCommonMessageBox while the object lives and drops
// the second argument. The installed function holds this object's address, so an instance has to
// stay where it was built, as the tests' local variables do.
struct DialogsBoxes {
    std::vector<std::string> texts;
    DialogsBoxes() {
        SetCommonMessageBox([this](std::string_view text, std::string_view) { texts.emplace_back(text); });
    }
    // Takes the function out again; a box raised later would otherwise write into a vector that is
    // gone.
    ~DialogsBoxes() { SetCommonMessageBox(nullptr); }
};

// Runs the next dialogs with a function instead of a person.
struct DialogsScript : ControlChooser {
    // Makes this object the program-wide chooser. The destructor sets the chooser to null instead
    // of restoring an earlier one, so two scripts must not be nested; the tests give each script
    // its own block.
    explicit DialogsScript(std::function<int(QDialog&)> a) : answer(std::move(a)) { SetControlChooser(this); }
    ~DialogsScript() override { SetControlChooser(nullptr); }
    // Shows the dialog and pumps events once so that what it does on opening has happened, then
    // calls the script directly. No modal loop is entered, so a script that clicks nothing still
    // returns and cannot hang the test.
    int RunDialog(QDialog& dialog) override {
        dialog.show();
        QCoreApplication::processEvents();
        const int result = answer(dialog);
        dialog.hide();
        return result;
    }
    // Its return value becomes the dialog code that the code under test gets back, so a script
    // that clicks a button returns the dialog's own result().
    std::function<int(QDialog&)> answer;
};

// Also used to open the same dialog again after a button has closed it, which is how the tests see
// what a dialog keeps between openings.
void Show(QDialog& d) {
    d.show();
    QCoreApplication::processEvents();
}

TEST(GotoDlg, AnIndexOutsideTheItemsKeepsTheDialogOpen) {
    DialogsBoxes boxes;
    CGotoDlg dlg;
    // A count of 100 makes 0 to 99 the valid indexes. With true as the second argument the time
    // mode is disabled, as checked below; the next test passes false and can choose it.
    dlg.SetRange(100, true);
    Show(dlg);
    auto* value = dlg.Control<QLineEdit>(CGotoDlg::IDC_VALUE);
    EXPECT_EQ(value->text(), "1");
    EXPECT_EQ(value->selectedText(), "1");
    EXPECT_FALSE(dlg.Control<QRadioButton>(CGotoDlg::IDC_MODE_TIME)->isEnabled());
    EXPECT_FALSE(dlg.Control<QLineEdit>(CGotoDlg::IDC_FROM)->isEnabled());
    struct Case {
        const char* text;
        bool accepted;
    };
    // 100 is the count itself and so the first index past the end, -1 lies just below the start,
    // and 99 is the last valid one. The accepted value comes last because result(), Value() and
    // Mode() are read after the loop.
    for (const Case c : {Case{"100", false}, Case{"-1", false}, Case{"99", true}}) {
        SCOPED_TRACE(c.text);
        Show(dlg);
        value->setText(c.text);
        dlg.Control<QPushButton>(1)->click();
        EXPECT_EQ(dlg.isVisible(), !c.accepted);
    }
    // Two equal texts, one for each refused value; the accepted 99 adds none.
    EXPECT_EQ(boxes.texts, (std::vector<std::string>(2, "Error: The index is between 0 ~ 99.")));
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.Value(), 99);
    EXPECT_EQ(dlg.Mode(), 0);
}

TEST(GotoDlg, TimeModeRangesAndBootSegments) {
    // The last field is padded to three digits and the others to two, so 4 becomes 004 while 1
    // becomes 01. With false as the first argument the numbers are ignored and the text is empty.
    EXPECT_EQ(CGotoDlg::BootSegmentText(true, 1, 2, 3, 4), "01:02:03:004");
    EXPECT_EQ(CGotoDlg::BootSegmentText(false, 1, 2, 3, 4), "");

    CGotoDlg dlg;
    dlg.SetRange(100, false);
    Show(dlg);
    auto* to = dlg.Control<QLineEdit>(CGotoDlg::IDC_TO);
    EXPECT_EQ(to->text(), "99"); // count - 1 the first time
    dlg.Control<QRadioButton>(CGotoDlg::IDC_MODE_TIME)->click();
    // No boot segments: "From local time:" and the list stay off.
    EXPECT_TRUE(dlg.NoBootSegments());
    EXPECT_TRUE(dlg.Control<QRadioButton>(CGotoDlg::IDC_RANGE_INDEX)->isEnabled());
    EXPECT_FALSE(dlg.Control<QRadioButton>(CGotoDlg::IDC_RANGE_LOCAL_TIME)->isEnabled());
    EXPECT_FALSE(dlg.Control<QComboBox>(CGotoDlg::IDC_BOOT_SEGMENT)->isEnabled());
    EXPECT_TRUE(to->isEnabled());
    EXPECT_TRUE(dlg.Control<QWidget>(CGotoDlg::IDC_NOTE)->isEnabled());
    // The typed 50 replaces the proposed 99. After SetRange(200, false) an untouched field would
    // be expected to propose 199, so finding 50 there shows that typed input wins.
    to->setText("50");
    dlg.Control<QLineEdit>(CGotoDlg::IDC_VALUE)->setText("123456"); // a frame number: no index check
    dlg.Control<QPushButton>(1)->click();
    ASSERT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.Mode(), 1);
    EXPECT_EQ(dlg.Value(), 123456);
    EXPECT_EQ(dlg.RangeTo(), 50);

    // The next opening keeps the typed range end and offers the boot segments.
    dlg.SetRange(200, false);
    dlg.SetBootSegments({"01:02:03:004", "05:06:07:008"});
    Show(dlg);
    EXPECT_EQ(to->text(), "50");
    auto* local = dlg.Control<QRadioButton>(CGotoDlg::IDC_RANGE_LOCAL_TIME);
    ASSERT_TRUE(local->isEnabled());
    // Choosing the local time swaps the inputs: the boot segment list comes on and the index range
    // end goes off.
    local->click();
    auto* boot = dlg.Control<QComboBox>(CGotoDlg::IDC_BOOT_SEGMENT);
    EXPECT_TRUE(boot->isEnabled());
    EXPECT_FALSE(to->isEnabled());
    ASSERT_EQ(boot->count(), 2);
    // BootSegment() returns the position in the list handed to SetBootSegments, so 1 stands for
    // "05:06:07:008".
    boot->setCurrentIndex(1);
    dlg.Control<QPushButton>(1)->click();
    EXPECT_EQ(dlg.RangeKind(), 1);
    EXPECT_EQ(dlg.BootSegment(), 1);
}

TEST(FindDlg, TheRangeEndFollowsTheLastIndexUntilTheUserTypesOne) {
    CFindDlg dlg;
    // Before any typing each call replaces the range end, first with 1000 and then with 500, even
    // though the dialog has not been shown yet.
    dlg.SetLastIndex(1000);
    EXPECT_EQ(dlg.RangeTo(), 1000);
    dlg.SetLastIndex(500);
    EXPECT_EQ(dlg.RangeTo(), 500);
    Show(dlg);
    auto* to = dlg.Control<QLineEdit>(CFindDlg::IDC_TO);
    EXPECT_EQ(to->text(), "500");
    to->setText("700");
    dlg.Control<QComboBox>(CFindDlg::IDC_FIND_TEXT)->setEditText("abc");
    dlg.Control<QPushButton>(CFindDlg::IDFINDALL)->click();
    // The button's own id is the result, which lets the caller tell a find all from a plain find
    // ending with IDOK.
    EXPECT_EQ(dlg.result(), CFindDlg::IDFINDALL);
    EXPECT_EQ(dlg.RangeTo(), 700);
    // 900 would replace an untouched range end; the typed 700 has to survive it.
    dlg.SetLastIndex(900);
    EXPECT_EQ(dlg.RangeTo(), 700);
}

TEST(FindDlg, HistoryOptionsAndSim) {
    // The dialog gets pointers to history, bits and sim and writes the choices back through them
    // on IDOK. They are declared before the dialog so that they outlive it.
    FindHistoryList history = {"abc", "def"};
    int32_t bits = 0;
    int32_t sim = 2;
    CFindDlg dlg;
    dlg.SetSearchContext(true, true, 0, "");
    dlg.SetHistory(&history);
    // The SIM number counts from 0 while the list counts from 1, so the value 2 with three SIMs
    // selects "SIM 3".
    dlg.SetSimContext(&bits, &sim, 3);
    Show(dlg);
    auto* find = dlg.Control<QComboBox>(CFindDlg::IDC_FIND_TEXT);
    EXPECT_EQ(find->count(), 2);
    EXPECT_EQ(find->currentText(), "abc"); // the most recent text
    EXPECT_TRUE(dlg.Control<QCheckBox>(CFindDlg::IDC_CASE)->isChecked());
    EXPECT_TRUE(dlg.Control<QRadioButton>(CFindDlg::IDC_UP)->isChecked());
    EXPECT_TRUE(dlg.Control<QRadioButton>(CFindDlg::IDC_3G)->isChecked()); // bit 0 clear
    EXPECT_TRUE(dlg.Control<QRadioButton>(CFindDlg::IDC_GROUP_OTHER)->isChecked());
    auto* sims = dlg.Control<QComboBox>(CFindDlg::IDC_SIM);
    ASSERT_EQ(sims->count(), 3);
    EXPECT_EQ(sims->currentText(), "SIM 3");
    EXPECT_FALSE(dlg.Control<QLineEdit>(CFindDlg::IDC_BEFORE)->isEnabled());
    dlg.Control<QRadioButton>(CFindDlg::IDC_RANGE_TIME)->click();
    EXPECT_TRUE(dlg.Control<QLineEdit>(CFindDlg::IDC_BEFORE)->isEnabled());
    EXPECT_FALSE(dlg.Control<QLineEdit>(CFindDlg::IDC_FROM)->isEnabled());

    // A text already in the history moves to the front once.
    find->setEditText("def");
    // Starting from 0, the 2G button sets bit 0 (clear means 3G) and the nearest button sets bit
    // 1, which gives the 3 expected in bits after OK.
    dlg.Control<QRadioButton>(CFindDlg::IDC_2G)->click();
    dlg.Control<QRadioButton>(CFindDlg::IDC_NEAREST)->click();
    sims->setCurrentIndex(1);
    dlg.Control<QPushButton>(CFindDlg::IDOK)->click();
    EXPECT_EQ(dlg.result(), CFindDlg::IDOK);
    // Still two entries: "def" has moved from second to first place instead of being inserted
    // again.
    EXPECT_EQ(history, (FindHistoryList{"def", "abc"}));
    EXPECT_EQ(bits, 3);
    EXPECT_EQ(sim, 1);
    EXPECT_EQ(dlg.Text(), "def");
    EXPECT_EQ(dlg.RangeKind(), 1);
    // A new one is added in front.
    Show(dlg);
    find->setEditText("xyz");
    dlg.Control<QPushButton>(CFindDlg::IDOK)->click();
    EXPECT_EQ(history, (FindHistoryList{"xyz", "def", "abc"}));

    // One SIM: only "SIM 1"; a chosen SIM out of range shows entry 0.
    CFindDlg one;
    // With one SIM the only valid index is 0, so 5 cannot be shown and the list falls back to its
    // first entry.
    sim = 5;
    one.SetSimContext(&bits, &sim, 1);
    Show(one);
    auto* oneSims = one.Control<QComboBox>(CFindDlg::IDC_SIM);
    ASSERT_EQ(oneSims->count(), 1);
    EXPECT_EQ(oneSims->currentText(), "SIM 1");
}

TEST(FindDlg, FindAllIsOffWhileAFindAllRunsAndAWrongRangeIsTold) {
    SyntheticTraceSource source(100000);
    Gate gate;
    // The hook blocks the search inside its first match until the gate opens, which holds the find
    // all in its running state for as long as the test needs.
    source.SetMatchHook([&](int64_t) { gate.Wait(); });
    FakeHost host;
    CTraceListView view(TraceViewKind::L1, 2, &source, &host);
    view.Core().SetCriteria(TextCriteria("abc"));
    ASSERT_TRUE(view.Core().StartFindAll(0, 10));
    // Waits until the search has really reached the hook; opening the dialog earlier would leave
    // it to chance whether the run is under way.
    ASSERT_TRUE(gate.WaitForWaiter());
    // Starts as true so that the check for false below also fails when the script was never
    // called.
    bool enabled = true;
    {
        DialogsScript script([&](QDialog& d) {
            enabled = d.findChild<QPushButton*>(QString::number(CFindDlg::IDFINDALL))->isEnabled();
            return int(QDialog::Rejected);
        });
        view.OnFind();
    }
    EXPECT_FALSE(enabled);
    // Has to come before the wait below, since the blocked search could not finish with the gate
    // closed.
    gate.Open();
    // qWaitFor handles Qt's events but not the program's own queue, so the condition pumps that
    // queue at each poll. The limit is 30 seconds.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            MessageQueue::Main().Pump();
            return !view.Core().IsFindAllRunning();
        },
        30000));

    // Idle again: the button is on, and a range from 10 to 5 starts nothing.
    {
        // The flag is still false from the first part, so the later check for true shows that this
        // second script ran as well.
        DialogsScript script([&](QDialog& d) {
            auto& find = dynamic_cast<CFindDlg&>(d);
            enabled = find.Control<QPushButton>(CFindDlg::IDFINDALL)->isEnabled();
            find.Control<QLineEdit>(CFindDlg::IDC_FROM)->setText("10");
            find.Control<QLineEdit>(CFindDlg::IDC_TO)->setText("5");
            find.Control<QPushButton>(CFindDlg::IDFINDALL)->click();
            return find.result();
        });
        view.OnFind();
    }
    EXPECT_TRUE(enabled);
    // The wrong range is told through the view's host, not through the common message box, and
    // exactly once.
    EXPECT_EQ(host.messages, (std::vector<std::string>{TraceListCore::kRangeWrongText}));
    EXPECT_FALSE(view.Core().IsFindAllRunning());
}

TEST(GotoDlg, CtrlGJumpsTheViewAndTheDialogKeepsItsRange) {
    // Three hundred million rows make a jump that walked the rows noticeable, and the target lies
    // 1000 rows before the end.
    SyntheticTraceSource source(300000000);
    FakeHost host;
    CTraceListView view(TraceViewKind::L1, 2, &source, &host);
    view.resize(600, 400);
    view.show();
    QCoreApplication::processEvents();
    QDialog* seen = nullptr;
    DialogsScript script([&](QDialog& d) {
        seen = &d;
        // A cast to a reference throws when another kind of dialog is opened, so a wrong key
        // binding fails here.
        auto& go = dynamic_cast<CGotoDlg&>(d);
        go.Control<QLineEdit>(CGotoDlg::IDC_VALUE)->setText("299999000");
        go.Control<QPushButton>(1)->click();
        return go.result();
    });
    QTest::keyClick(view.Table(), Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(view.FirstSelectedRow(), 299999000);
    QDialog* first = seen;
    QTest::keyClick(view.Table(), Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(seen, first); // the same dialog each time
    // The range end proposed is the row count minus one: 300000000 - 1.
    EXPECT_EQ(dynamic_cast<CGotoDlg*>(seen)->RangeTo(), 299999999);
}

TEST(FindResultDlg, CheckedResultsAreKeptWithTheirRecords) {
    CFindResultDlg dlg;
    // Longer than the 255 characters that are kept, so both the list text and the stored title
    // must be cut to 255.
    const std::string longTitle(300, 'p');
    // The list puts the positive keys first in rising order, 23 and 30, then the negative ones by
    // size, -100 and -101. Key 99 belongs to neither group and is dropped, so five inputs give
    // four rows.
    dlg.SetResults({{-100, "ps a"}, {23, "l1 a"}, {99, "not a result"}, {-101, longTitle}, {30, "l1 b"}});
    Show(dlg);
    auto* list = dlg.Control<CChkListBox>(CFindResultDlg::IDC_RESULTS);
    ASSERT_EQ(list->count(), 4);
    EXPECT_EQ(list->item(0)->text(), "l1 a");
    EXPECT_EQ(list->item(1)->text(), "l1 b");
    EXPECT_EQ(list->item(2)->text(), "ps a");
    EXPECT_EQ(list->item(3)->text().size(), 255);
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(list->GetCheck(row), 1);
    // Row 1 is "l1 b" with key 30. The second field, 0, takes its check mark away, so key 30 is
    // absent from the chosen results.
    list->SetRecord(1, ChkListRecord{30, 0, 0xFFFFFF});
    dlg.Control<QPushButton>(1)->click();
    ASSERT_TRUE(dlg.Pending());
    // A std::map sorts by key, so the order here is -101, -100, 23 and differs from the order of
    // the rows in the list.
    const std::map<int32_t, std::string> expected = {
        {-101, std::string(255, 'p')}, {-100, "ps a"}, {23, "l1 a"}};
    EXPECT_EQ(dlg.Chosen(), expected);

    FindResultMap map;
    // An entry from an earlier choice; it must be gone afterwards, because FillFindResults
    // replaces the content of the map instead of adding to it.
    ASSERT_TRUE(map.Set({-102, "old", {1}}));
    // Derives the records from the key so that each entry shows which key was asked for: -101
    // gives 101, while 23 wraps around as unsigned to 4294967273.
    FillFindResults(map, dlg.Chosen(), [](int32_t key) { return std::vector<uint32_t>{uint32_t(-key)}; });
    const std::vector<FindResultEntry> entries = {
        {-101, std::string(255, 'p'), {101}}, {-100, "ps a", {100}}, {23, "l1 a", {uint32_t(-23)}}};
    EXPECT_EQ(map.Entries(), entries);
}

TEST(FindMessageDlg, StartsEmptyWithValueZeroAndReturnsWhatWasTyped) {
    CFindMessageDlg dlg;
    Show(dlg);
    EXPECT_EQ(dlg.Control<QLineEdit>(CFindMessageDlg::IDC_ELEMENT_PATH)->text(), "");
    // The value is handled as text throughout: "0" is proposed and "7" comes back as a string, not
    // as a number.
    EXPECT_EQ(dlg.Control<QLineEdit>(CFindMessageDlg::IDC_VALUE)->text(), "0");
    EXPECT_TRUE(dlg.Control<QRadioButton>(CFindMessageDlg::IDC_LOCAL_PARAMETER)->isChecked());
    dlg.Control<QLineEdit>(CFindMessageDlg::IDC_ELEMENT_PATH)->setText("msg.cause");
    dlg.Control<QLineEdit>(CFindMessageDlg::IDC_VALUE)->setText("7");
    dlg.Control<QRadioButton>(CFindMessageDlg::IDC_PEER_BUFFER)->click();
    dlg.Control<QPushButton>(1)->click();
    EXPECT_EQ(dlg.ElementPath(), "msg.cause");
    EXPECT_EQ(dlg.Value(), "7");
    // The local parameter button is the one checked at the start; choosing the peer buffer gives
    // 1.
    EXPECT_EQ(dlg.Buffer(), 1);
}

} // namespace
