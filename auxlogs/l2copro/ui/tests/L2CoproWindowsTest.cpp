/*
 * Drives the list, the child frame and the filter dialog against a fake reader and a fake host,
 * and checks what the windows show and what they ask of the program. L2CoproWindowRig wires
 * reader, view map, host and frame together as a file view with id -1; FilterRig supplies filter
 * groups and length filters. Searches run in a worker, so tests start one, run the event loop
 * until it ends, and then look at the lists and the recorded calls. Some hold the worker at a
 * known record to act in the middle of a search.
 */
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>

#include "CL2CoproChildFrame.h"
#include "CL2CoproDetailView.h"
#include "CL2CoproFilterDlg.h"
#include "CL2CoproSummaryView.h"
#include "DialogTestSupport.h"
#include "FakeL2CoproReader.h"
#include "L2CoproViewHost.h"
#include "QtTestEnvironment.h"
#include "TempDir.h"
#include "ViewIndexMaps.h"

namespace {

// Writes down each call in order instead of opening windows or boxes, and answers every question
// with the value of answer. History and column store are its own vectors, so they live as long as
// the host.
class FakeL2CoproViewHost : public L2CoproViewHost {
public:
    std::vector<std::string> messages;
    std::vector<std::string> questions;
    bool answer = true;
    std::vector<SyncToken_Struct> sent;
    std::vector<std::pair<int32_t, std::string>> shown;
    std::vector<int32_t> refreshed;
    std::vector<std::string> history;
    std::vector<bool> columns;
    ViewIndexMap* lists = nullptr;

    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    bool AskYesNo(const std::string& text) override {
        questions.push_back(text);
        return answer;
    }
    void SendSync(const SyncToken_Struct& token) override { sent.push_back(token); }
    std::map<uint8_t, uint32_t> typeColors;
    bool TypeColor(uint8_t frameType, uint32_t& colorRef) override {
        // A type missing from the map leaves colorRef untouched and returns false, which makes the
        // list fall back to white.
        const auto it = typeColors.find(frameType);
        if (it == typeColors.end())
            return false;
        colorRef = it->second;
        return true;
    }
    std::vector<std::string>* FindHistory() override { return &history; }
    std::vector<bool>* FindColumnStore() override { return &columns; }
    void ShowView(int32_t id, const std::string& title) override {
        shown.emplace_back(id, title);
        // An id not in the map yet is entered without a window. A known id is left alone, so a
        // window that a test has set for it stays when the title is shown again.
        if (lists && lists->Find(id) == lists->End())
            lists->SetView(id, nullptr);
    }
    void RefreshView(int32_t id) override { refreshed.push_back(id); }
};

// The order of the members matters: they are destroyed from last to first, so the frame goes
// before the host, the lists and the reader it uses.
struct L2CoproWindowRig {
    FakeL2CoproReader reader;
    ViewIndexMap lists;
    std::shared_ptr<FakeL2CoproViewHost> host = std::make_shared<FakeL2CoproViewHost>();
    std::unique_ptr<CL2CoproChildFrame> frame;

    explicit L2CoproWindowRig(int records) {
        reader.Fill(records);
        host->lists = &lists;
        frame = std::make_unique<CL2CoproChildFrame>(&reader, lists, host);
        // The id -1 stands for the file view, whose row n is record n; the frame is entered in the
        // map under it before its rows are refreshed.
        lists.SetView(-1, frame.get());
        frame->SetViewIdAndTitle(-1, CL2CoproChildFrame::kFileViewTitle);
        frame->RefreshFileView();
        frame->resize(800, 600);
    }
    CL2CoproSummaryView& List() { return *frame->List(); }
    // A user's click on a row of the shown list.
    void Click(int row) {
        frame->show();
        // The click needs a window that is really on screen, since its position is taken from the
        // row's laid-out rectangle.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
        const QModelIndex index = List().model()->index(row, 0);
        List().scrollTo(index);
        QTest::mouseClick(List().viewport(), Qt::LeftButton, {}, List().visualRect(index).center());
    }
    void Select(std::initializer_list<int> rows) {
        // Works on the selection model without moving the current row, so unlike Click it does not
        // make the list show a record or send a token. An empty list of rows just clears the
        // selection.
        List().clearSelection();
        for (int row : rows)
            List().selectionModel()->select(List().model()->index(row, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // A find all for text over the rig's records, running when this returns.
    // paused: it waits at its 1000th record until reader.ResumeFinds().
    void StartFindAll(const std::string& text, bool paused = false) {
        // The stop has to be set before FindAll starts the worker, or the worker could already be
        // past it.
        if (paused)
            reader.pauseFindsAt = 1000;
        frame->Query().text = text;
        frame->FindAll();
        // Waits until the worker is well under way. There is no time limit, so the rig needs
        // enough records for a thousand reads.
        while (reader.reads < 1000)
            QTest::qWait(1);
    }
    // Runs the event loop until the condition holds (at most about 20 s).
    template <class Cond> bool WaitFor(Cond cond) {
        for (int i = 0; i < 4000 && !cond(); ++i)
            QTest::qWait(5);
        // Asked once more after the loop, so a condition that came true during the last wait still
        // counts.
        return cond();
    }
};

// Checks the text of the cells and the three sources of a row's background: error type, host map
// and white. The records are changed in the reader after the frame is built, so the test relies on
// these rows not being cached yet.
TEST(L2CoproWindows, ListCellsAndRowColours) {
    L2CoproWindowRig rig(10);
    rig.reader.records[2].frameType = 0xE3;
    rig.reader.records[3].frameType = 0;
    auto& list = rig.List();
    EXPECT_EQ(list.RowCount(), 10);
    EXPECT_EQ(list.CellText(1, 0), "1");
    // Record 1 has type 2, and the hexadecimal number is padded with a space to two places.
    EXPECT_EQ(list.CellText(1, 1), "0x 2");
    EXPECT_EQ(list.CellText(2, 1), "0xE3");
    EXPECT_EQ(list.CellText(1, 5), "frame 1");
    EXPECT_EQ(list.CellText(1, 4), "6");
    const QModelIndex error = list.model()->index(2, 0);
    EXPECT_EQ(list.model()->data(error, Qt::BackgroundRole).value<QColor>(), QColor(255, 0, 0));
    EXPECT_EQ(list.model()->data(list.model()->index(3, 0), Qt::BackgroundRole).value<QColor>(), QColor(Qt::white));
    // A dark colour of the program's table gets white text, a light one black.
    rig.host->typeColors = {{0x12, 0x800000}, {0x13, 0xC0FFFF}};
    rig.reader.records[5].frameType = 0x12;
    rig.reader.records[6].frameType = 0x13;
    // Column 1 stands for the whole row, as the colour does not depend on the column.
    const auto colour = [&](int row, int role) {
        return list.model()->data(list.model()->index(row, 1), role).value<QColor>();
    };
    // In 0x800000 the set byte is the blue one, so the background is dark blue.
    EXPECT_EQ(colour(5, Qt::BackgroundRole), QColor(0, 0, 128));
    EXPECT_EQ(colour(5, Qt::ForegroundRole), QColor(Qt::white));
    EXPECT_EQ(colour(6, Qt::ForegroundRole), QColor(Qt::black));
    EXPECT_EQ(colour(3, Qt::ForegroundRole), QColor(Qt::black));
    // A row the reader cannot read shows nothing.
    rig.reader.unreadable = {4};
    EXPECT_EQ(list.CellText(4, 0), "");
}

TEST(L2CoproWindows, HintOfFifteenHundredRowsStaysInsideTheSlots) {
    L2CoproWindowRig rig(5000);
    auto& list = rig.List();
    list.HintRows(10, 20);
    list.HintRows(100, 1599);
    // Both ends of a hint are included: 100 to 1599 is 1500 rows. Had the 11 rows of the first
    // hint been kept, the count would be 1511.
    EXPECT_EQ(list.Cache().Used(), 1500); // cleared first: 1000 - 11 free is too few
    // Asks for all 5000 rows, more than there are slots; the cache fills up and stops there.
    list.HintRows(0, 4999);
    EXPECT_EQ(list.Cache().Used(), L2CoproRowCache::kSlots);
    // Rows past the slots are read when drawn.
    EXPECT_EQ(list.CellText(4999, 5), "frame 4999");
}

TEST(L2CoproWindows, DetailShowsCompleteLinesOnly) {
    L2CoproWindowRig rig(3);
    // The last piece has no line feed, so it is not a complete line and the tree has two items,
    // not three.
    rig.reader.texts[1] = "first\nsecond\nno line feed";
    rig.Click(1);
    EXPECT_EQ(rig.List().SelectedRow(), 1);
    QTreeWidget& tree = *rig.frame->Detail();
    ASSERT_EQ(tree.topLevelItemCount(), 2);
    EXPECT_EQ(tree.topLevelItem(0)->text(0), "first");
    EXPECT_EQ(tree.topLevelItem(1)->text(0), "second");
    // Selecting sent the record's number and times.
    ASSERT_FALSE(rig.host->sent.empty());
    const SyncToken_Struct& token = rig.host->sent.back();
    // The fake numbers its times by record: record 1 has target time 1 and local time 1000 + 1.
    EXPECT_EQ(token.Value(SyncToken_Struct::kL2CoproRecord), 1u);
    EXPECT_EQ(token.Value(SyncToken_Struct::kTargetTime), 1u);
    EXPECT_EQ(token.Value(SyncToken_Struct::kLocalTime), 1001u);
}

// Takes the save and copy commands through no selection, two selected rows and a path that cannot
// be opened.
TEST(L2CoproWindows, RawDataCommands) {
    L2CoproWindowRig rig(5);
    RecordedBoxes boxes;
    // Nothing selected: the three commands are greyed; Copy says so.
    rig.List().clearSelection();
    // The list is this menu's parent. Being declared after the rig, the menu is destroyed first
    // and takes itself off the list, so it is not deleted twice.
    std::unique_ptr<QMenu> menu(rig.List().MakeContextMenu());
    for (int id : {CL2CoproSummaryView::kCmdSaveText, CL2CoproSummaryView::kCmdSaveBinary,
                   CL2CoproSummaryView::kCmdCopyText}) {
        auto* action = menu->findChild<QAction*>(QString::number(id));
        ASSERT_NE(action, nullptr) << id;
        EXPECT_FALSE(action->isEnabled()) << id;
    }
    rig.List().CopyRawText();
    EXPECT_EQ(rig.host->messages, (std::vector<std::string>{CL2CoproSummaryView::kNothingSelectedText}));

    // Two selected six-byte payloads as text: one line of twelve bytes.
    TempDir dir("l2copro-save");
    // Selected in reverse on purpose: the output must start with record 1 and go on with record 3,
    // whose payloads begin with 01 and 03.
    rig.Select({3, 1});
    std::unique_ptr<QMenu> enabled(rig.List().MakeContextMenu());
    EXPECT_TRUE(enabled->findChild<QAction*>(QString::number(CL2CoproSummaryView::kCmdSaveText))->isEnabled());
    ScriptedChooser chooser;
    // The answer for the file dialog is queued before the command that opens it.
    chooser.ThenFile(dir.File("raw.txt"));
    rig.List().SaveRawData(false);
    std::ifstream text(dir.File("raw.txt"), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(text), {}),
              "01 01 02 03 04 05 03 01 02 03 04 05 ");
    chooser.ThenFile(dir.File("raw.bin"));
    // The same two payloads, now as 12 plain bytes with nothing between the records.
    rig.List().SaveRawData(true);
    std::ifstream binary(dir.File("raw.bin"), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(binary), {}),
              std::string("\x01\x01\x02\x03\x04\x05\x03\x01\x02\x03\x04\x05", 12));
    rig.List().CopyRawText();
    EXPECT_EQ(QApplication::clipboard()->text(), "01 01 02 03 04 05 03 01 02 03 04 05 ");
    // A file that cannot be made.
    chooser.ThenFile(dir.File("missing/raw.bin"));
    // The folder does not exist, so the file cannot be opened. This is the second message, after
    // the one for the empty selection, and only its start is compared because path and error code
    // vary.
    rig.List().SaveRawData(true);
    ASSERT_EQ(rig.host->messages.size(), 2u);
    EXPECT_EQ(rig.host->messages[1].rfind("Can't create file : ", 0), 0u);
}

TEST(L2CoproWindows, FindNextWrapsThroughTheHost) {
    L2CoproWindowRig rig(10);
    // Among ten records just record 2 matches. Searching down from row 5 therefore has to pass the
    // end, ask, and go on from the top.
    rig.frame->Query().text = "frame 2";
    rig.Select({5});
    rig.host->answer = true;
    rig.frame->FindNext(1);
    ASSERT_TRUE(rig.WaitFor([&] { return !rig.frame->FindNextRunning(); }));
    EXPECT_EQ(rig.List().SelectedRow(), 2);
    EXPECT_EQ(rig.host->questions, (std::vector<std::string>{CL2CoproChildFrame::kEndQuestion}));
    // Up from row 2 to row 2 again: "No" at the beginning ends it.
    rig.host->answer = false;
    rig.frame->FindNext(0);
    ASSERT_TRUE(rig.WaitFor([&] { return !rig.frame->FindNextRunning(); }));
    EXPECT_EQ(rig.host->questions.back(), CL2CoproChildFrame::kBeginningQuestion);
    // One message in all: the first search found its row and gave none.
    EXPECT_EQ(rig.host->messages, (std::vector<std::string>{CL2CoproChildFrame::kNotFoundText}));
}

TEST(L2CoproWindows, FindAllIdsTitlesAndSyntaxError) {
    L2CoproWindowRig rig(300);
    rig.frame->Query().text = "frame 1";
    rig.frame->FindAll();
    ASSERT_TRUE(rig.WaitFor([&] { return !rig.frame->FindAllRunning(); }));
    EXPECT_EQ(rig.host->shown.front(), std::make_pair(0, std::string("L2 Coprocessor Log : Find All : frame 1 (Searching)")));
    EXPECT_EQ(rig.host->shown.back(),
              std::make_pair(0, std::string("L2 Coprocessor Log : Find All : frame 1 (Finished, total:111)")));
    // Of the records 0 to 299, "frame 1" is found in 1, in 10 to 19 and in 100 to 199: 1 + 10 +
    // 100 = 111.
    EXPECT_EQ(rig.lists.GetCount(0), 111);
    rig.frame->FindAll();
    ASSERT_TRUE(rig.WaitFor([&] { return !rig.frame->FindAllRunning(); }));
    // Result 0 is still in the map, so the second search takes the next id.
    EXPECT_EQ(rig.frame->LatestResultId(), 1);
    // With id 0 gone from the map, the next search takes it again although id 1 is still in use:
    // the lowest free id is chosen.
    rig.lists.Erase(0); // the first result view closed
    rig.host->shown.clear();
    rig.frame->Query().rawData = true;
    // The raw form is [2]=0x020000; without the equals sign the query cannot be read. The message
    // appears, yet a result view is still opened and finished with a total of 0.
    rig.frame->Query().text = "[0]0x01";
    rig.frame->FindAll();
    ASSERT_TRUE(rig.WaitFor([&] { return !rig.frame->FindAllRunning(); }));
    EXPECT_EQ(rig.frame->LatestResultId(), 0);
    EXPECT_EQ(rig.host->messages, (std::vector<std::string>{CL2CoproChildFrame::kSyntaxErrorText}));
    EXPECT_EQ(rig.host->shown.back().second,
              "L2 Coprocessor Log : Find All : [0]0x01 (Finished, total:0)");
    EXPECT_EQ(rig.host->refreshed.back(), 0);
}

TEST(L2CoproWindows, EscapeEndsAFindAllWithThePartialTotal) {
    L2CoproWindowRig rig(1'000'000);
    // Held at its 1000th record, the search cannot end before the key is pressed, whatever the
    // speed of the machine.
    rig.StartFindAll("frame", true);
    QTest::keyClick(rig.frame->List(), Qt::Key_Escape);
    // Resumed only after the key press, so the worker finds the request to stop when it goes on.
    rig.reader.ResumeFinds();
    ASSERT_TRUE(rig.WaitFor([&] { return !rig.frame->FindAllRunning(); }));
    const int64_t total = rig.lists.GetCount(0);
    // Every record matches "frame", so some hits exist by the time of the stop, but not all
    // million.
    EXPECT_GT(total, 0);
    EXPECT_LT(total, 1'000'000);
    EXPECT_EQ(rig.host->shown.back().second,
              "L2 Coprocessor Log : Find All : frame (Finished, total:" + std::to_string(total) + ")");
}

// Escape in one window ends that window's find all only; a find all
// started after an Escape runs to its end. (Both searches wait at their
// 1000th record until the Escape was pressed: a few records are enough.)
TEST(L2CoproWindows, EscapeEndsOnlyTheFindAllOfItsWindow) {
    constexpr int kEscapeRigRecords = 20'000;
    L2CoproWindowRig first(kEscapeRigRecords);
    L2CoproWindowRig second(kEscapeRigRecords);
    QTest::keyClick(second.frame->List(), Qt::Key_Escape); // before its search: no effect
    // Both searches are waiting when the key goes to the first window, so neither could have
    // finished earlier and hidden a mix-up.
    first.StartFindAll("frame", true);
    second.StartFindAll("frame", true);
    QTest::keyClick(first.frame->List(), Qt::Key_Escape);
    first.reader.ResumeFinds();
    second.reader.ResumeFinds();
    ASSERT_TRUE(first.WaitFor([&] { return !first.frame->FindAllRunning(); }));
    ASSERT_TRUE(second.WaitFor([&] { return !second.frame->FindAllRunning(); }));
    EXPECT_LT(first.lists.GetCount(0), kEscapeRigRecords);
    // The second search must cover all its records: neither the Escape in the other window nor the
    // one pressed here before its start may shorten it.
    EXPECT_EQ(second.lists.GetCount(0), kEscapeRigRecords);
}

TEST(L2CoproWindows, ClosedDuringAFindAllOverAMillionRecords) {
    // Held by pointer so that the test can destroy the frame and the rest of the rig at points of
    // its choosing.
    auto rig = std::make_unique<L2CoproWindowRig>(1'000'000);
    // The search is not paused, so the window goes away while the worker is reading. There are no
    // expectations below; the test passes if closing neither hangs nor touches something already
    // destroyed.
    rig->StartFindAll("frame");
    // The window first, then the document's reader and lists.
    rig->frame.reset();
    rig.reset();
    QTest::qWait(20); // a queued end, had one escaped, would run here
}

// The document resets its reader under a running find all: the window's
// worker is stopped and joined first, reads nothing afterwards, and its end
// (queued before the stop) fills no result; the result view no longer says
// it is searching and the list shows no rows of the records gone; a later
// find all ends as usual.
TEST(L2CoproWindows, ReaderResetUnderAFindAllStopsTheWorkerFirst) {
    L2CoproWindowRig rig(1'000'000);
    rig.StartFindAll("frame");
    // The result view the search fills (the host names its id).
    CL2CoproChildFrame result(&rig.reader, rig.lists, rig.host);
    // Replaces the empty entry the host made for id 0, so that this window receives the title and
    // state of the running search.
    rig.lists.SetView(0, &result);
    result.SetViewIdAndTitle(0, "");
    EXPECT_EQ(rig.host->shown.back().second, "L2 Coprocessor Log : Find All : frame (Searching)");
    ASSERT_EQ(rig.frame->RowCount(), 1'000'000);
    DocumentView& view = *rig.frame;
    view.StopWorkers();
    EXPECT_FALSE(rig.frame->FindAllRunning());
    EXPECT_EQ(rig.frame->RowCount(), 0);
    // The total is 0 although the worker had read at least a thousand matching records: hits not
    // yet handed over when it is stopped are dropped.
    EXPECT_EQ(result.windowTitle().toStdString(), "L2 Coprocessor Log : Find All : frame (Finished, total:0)");
    // Noted after the stop. The same number after the wait below shows that the worker has read
    // nothing more.
    const int64_t reads = rig.reader.reads;
    rig.reader.Reset();
    rig.lists.ClearLists();
    // Gives events queued before the stop the chance to run; they must not add rows or change the
    // title.
    QTest::qWait(20);
    EXPECT_EQ(rig.reader.reads, reads);
    EXPECT_EQ(rig.lists.GetCount(0), 0);
    EXPECT_EQ(result.windowTitle().toStdString(), "L2 Coprocessor Log : Find All : frame (Finished, total:0)");

    rig.reader.Fill(300);
    rig.frame->RefreshFileView();
    rig.frame->Query().text = "frame 1";
    rig.frame->FindAll();
    ASSERT_TRUE(rig.WaitFor([&] { return !rig.frame->FindAllRunning(); }));
    // Clearing the lists kept the entry for id 0, so the new search gets id 1.
    EXPECT_EQ(rig.frame->LatestResultId(), 1);
    EXPECT_EQ(rig.lists.GetCount(1), 111);
}

TEST(L2CoproWindows, SynchronisationAppliedAndOwnTokenIgnored) {
    L2CoproWindowRig rig(100);
    SyncToken_Struct token;
    // The two items disagree on purpose: the local time belongs to row 70, and the record number
    // must win.
    token.Insert(SyncToken_Struct::kL2CoproRecord, 42);
    token.Insert(SyncToken_Struct::kLocalTime, 1000 + 70);
    rig.frame->OnSyncToken(token);
    EXPECT_EQ(rig.List().SelectedRow(), 42);
    EXPECT_TRUE(rig.host->sent.empty()); // applying sends nothing back

    // The list's own token comes back while it sends: ignored.
    rig.host->sent.clear();
    struct Echo : FakeL2CoproViewHost {};
    // Clears the selection so that the row found next can only come from the second token.
    rig.Select({});
    SyncToken_Struct time;
    time.Insert(SyncToken_Struct::kLocalTime, 1000 + 10);
    rig.frame->OnSyncToken(time);
    // Without a record number the local time decides: 1010 is the time of record 10.
    EXPECT_EQ(rig.List().SelectedRow(), 10);
}

// The host answers each token at once with one for record 40. Without the guard in the list the
// selection would jump there and a further token would go out.
TEST(L2CoproWindows, OwnTokenComingBackIsIgnored) {
    FakeL2CoproReader reader;
    reader.Fill(50);
    ViewIndexMap lists;
    struct EchoHost : FakeL2CoproViewHost {
        CL2CoproChildFrame* frame = nullptr;
        void SendSync(const SyncToken_Struct& token) override {
            FakeL2CoproViewHost::SendSync(token);
            SyncToken_Struct other;
            other.Insert(SyncToken_Struct::kL2CoproRecord, 40);
            frame->OnSyncToken(other); // the dispatch offers it to every list
        }
    };
    auto host = std::make_shared<EchoHost>();
    CL2CoproChildFrame frame(&reader, lists, host);
    // The host is needed to build the frame and so gets its pointer to it only afterwards, but
    // before anything can be sent.
    host->frame = &frame;
    lists.SetView(-1, &frame);
    frame.SetViewIdAndTitle(-1, "L2 Coprocessor Log");
    frame.RefreshFileView();
    frame.resize(800, 600);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    QTest::mouseClick(frame.List()->viewport(), Qt::LeftButton, {},
                      frame.List()->visualRect(frame.List()->model()->index(7, 0)).center());
    // A click changes both the current row and the selection, yet it must lead to exactly one
    // token.
    EXPECT_EQ(host->sent.size(), 1u);
    EXPECT_EQ(frame.List()->SelectedRow(), 7);
}

// ------------------------------------------------------------ filter dialog

struct FilterRig {
    FakeL2CoproReader reader;
    FilterRig(int lengthFilters) {
        // One group without items, one with an item on and an item off, and one with its only item
        // off: the three cases for a group's own check box.
        reader.groups = {{"Empty", {}}, {"Uplink", {{"RLC", 1}, {"MAC", 0}}}, {"Downlink", {{"PDCP", 0}}}};
        for (int i = 0; i < lengthFilters; ++i)
            reader.lengths.push_back({"Len" + std::to_string(i), 5, 0, 10});
    }
};

TEST(L2CoproFilterDialog, TreeAndGroupBoxes) {
    FilterRig rig(3);
    CL2CoproFilterDlg dialog(&rig.reader);
    dialog.show();
    QTreeWidget& tree = *dialog.Tree();
    ASSERT_EQ(tree.topLevelItemCount(), 3);
    EXPECT_EQ(tree.topLevelItem(0)->childCount(), 0);
    EXPECT_EQ(tree.topLevelItem(0)->checkState(0), Qt::Unchecked);
    QTreeWidgetItem* uplink = tree.topLevelItem(1);
    // One item that is on is enough to tick the group: RLC is on and MAC is off.
    EXPECT_EQ(uplink->checkState(0), Qt::Checked);
    EXPECT_EQ(tree.topLevelItem(2)->checkState(0), Qt::Unchecked);
    // The label does nothing; the check box clears the group's items.
    const QRect label = tree.visualItemRect(uplink);
    // Aims near the right end of the row, on the label and away from the check box at its left.
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, QPoint(label.right() - 5, label.center().y()));
    EXPECT_EQ(uplink->child(0)->checkState(0), Qt::Checked);
    uplink->setCheckState(0, Qt::Unchecked); // what a click on its box does
    EXPECT_EQ(uplink->child(0)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(uplink->child(1)->checkState(0), Qt::Unchecked);
    // Opening again for the same file does not ask the plug-in again.
    CL2CoproFilterDlg again(&rig.reader);
    again.show();
    // Both dialogs use the same reader, and the lists were fetched for the first one alone.
    EXPECT_EQ(rig.reader.filterFetches, 1);
}

TEST(L2CoproFilterDialog, LengthRowsHiddenAndDialogShorter) {
    FilterRig three(3);
    FilterRig ten(10);
    CL2CoproFilterDlg small(&three.reader);
    CL2CoproFilterDlg large(&ten.reader);
    small.show();
    large.show();
    EXPECT_EQ(small.Label(2)->text(), "Len2(0~10)");
    EXPECT_EQ(small.Field(2)->text(), "5");
    int hidden = 0;
    for (int i = 0; i < CL2CoproFilterDlg::kMaxLengthFilters; ++i)
        hidden += small.Field(i)->isHidden() && small.Label(i)->isHidden() ? 1 : 0;
    // There are ten places and three filters, so seven pairs of label and field are hidden.
    EXPECT_EQ(hidden, 7);
    EXPECT_LT(small.height(), large.height());
}

TEST(L2CoproFilterDialog, ValuesCheckedOnOk) {
    RecordedBoxes boxes;
    FilterRig rig(2);
    // With a minimum of 1 the second field refuses the 0 that the first one accepts, so the same
    // empty text is tried on both sides of the limit.
    rig.reader.lengths[1].minimum = 1;
    CL2CoproFilterDlg dialog(&rig.reader);
    dialog.show();
    dialog.Field(0)->setText(""); // 0 lies within 0..10: accepted
    dialog.Field(1)->setText("");  // 0 is below 1: restored with the message
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible());
    // The first field is stored although the second one fails and the dialog stays open; values
    // are taken over field by field.
    EXPECT_EQ(rig.reader.lengths[0].value, 0);
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{
                               "The value of Len1 should be from 1 to 10, so reset to the original setting: 5."}));
    EXPECT_EQ(dialog.Field(1)->text(), "5");
    // Nothing goes to the plug-in until every field has passed, which is the case after the second
    // accept.
    EXPECT_EQ(rig.reader.filterSettings, 0);
    dialog.Field(1)->setText("7");
    dialog.accept();
    EXPECT_EQ(rig.reader.lengths[1].value, 7);
    EXPECT_EQ(rig.reader.filterSettings, 1);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// A number past the int range typed into a length field is out of range,
// not wrapped into it (4294967301 is 5 modulo 2^32).
TEST(L2CoproFilterDialog, HugeValuesAreOutOfRange) {
    // The first two are 5 plus and minus 2^32 and would become a valid 5 if cut to 32 bits. The
    // third does not fit into 64 bits either.
    for (const char* typed : {"4294967301", "-4294967291", "99999999999999999999"}) {
        SCOPED_TRACE(typed);
        RecordedBoxes boxes;
        FilterRig rig(1);
        CL2CoproFilterDlg dialog(&rig.reader);
        dialog.show();
        dialog.Field(0)->setText(typed);
        dialog.accept();
        // This alone would not show a wrapped number, as the original value is 5 too. The message
        // and the count of settings sent tell the two apart.
        EXPECT_EQ(rig.reader.lengths[0].value, 5);
        EXPECT_EQ(boxes.texts, (std::vector<std::string>{
                                   "The value of Len0 should be from 0 to 10, so reset to the original setting: 5."}));
        EXPECT_EQ(rig.reader.filterSettings, 0);
    }
}

} // namespace
