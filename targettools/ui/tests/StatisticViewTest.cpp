// The system statistics window offscreen over the real engine and a
// loopback target, its confirmations delivered as the hub does (a posted
// message owning the record): a read fills the tree, time-outs free the
// buttons, a late confirmation is unsolicited, a target without the dynamic
// read keeps its button off, and the tree is saved as text.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "CNvramView.h"
#include "CStatisticView.h"
#include "CTreeListCtrl.h"
#include "NvramTestDb.h"
#include "TargetCapability.h"
#include "TempDir.h"
#include "TstBuilderTestDb.h"

namespace {
using namespace nvram_test;

// The record the target keeps: stack_statistics_t {max_stack_used, assert_count}.
const std::vector<uint8_t> kStatisticsBytes = {0x34, 0x12, 0, 0, 3, 0, 0, 0};

// Make() builds the database, the engine's view of it and the frame. Requests go to the loopback
// target, which does not answer by itself here; each test makes the confirmation it wants and
// hands it over with Deliver().
class StatisticViewTest : public ::testing::Test {
protected:
    // The capabilities are global to the process, so whatever an earlier test left is cleared
    // before the frame is built.
    void SetUp() override { TargetCapability::Global().Clear(); }

    // Called by each test and not by SetUp(), because a test may first change loggingState or
    // loggingMode, or name declarations to leave out of the database.
    void Make(const std::set<std::string>& without = {}) {
        TestTargetDb db;
        DeclareNvramBuild(db, without);
        DeclareBuilderReports(db);
        ASSERT_TRUE(db.LoadInto(rig.engine.primaryDb));
        StatisticViewContext context;
        context.engine = &rig.engine;
        context.queue = &queue;
        // The view's calls are only recorded in members. The lambdas capture the fixture, so it
        // must outlive the frame.
        context.registerWindow = [this](ReceiverRef window) { registered = std::move(window); };
        context.loggingState = [this] { return loggingState; };
        context.loggingMode = [this] { return loggingMode; };
        context.postToMainFrame = [this](unsigned id) { posted.push_back(id); };
        context.showMessage = [this](const std::string& text) { boxes.push_back(text); };
        context.closeFrame = [this] { ++closed; };
        frame = std::make_unique<CStatisticChildFrame>(std::move(context));
        frame->show();
    }
    // Valid only after Make() and until the frame is reset.
    CStatisticView& View() { return *frame->View(); }
    // The hub's delivery.
    void Deliver(uint32_t id, std::unique_ptr<PS_Trc_Prim> record) {
        // Posts to the registered window, or straight to the view when none is registered. The
        // payload takes over the record through release(), and pumping at once means that the view
        // has handled it when this returns.
        ASSERT_TRUE(PostMessageTo(registered ? registered : View().Ref(), id, 0, 0,
                                  OwnedPayload::Own(record.release())));
        queue.Pump();
    }
    // Lists the top-level nodes in tree order; a record that is shown adds one of them, named
    // after its structure.
    std::vector<std::string> Roots() {
        std::vector<std::string> texts;
        const MessageTree& tree = frame->Pane()->Tree()->Tree();
        for (TreeNode n : tree.Children(kNoNode))
            texts.push_back(tree.Text(n));
        return texts;
    }
    bool Enabled(int id) { return View().Button(id)->isEnabled(); }

    // The frame is declared last and so destroyed first. On its way out it registers an empty
    // reference through the context, which needs the members above it to be still alive.
    BuilderEngine rig{BuilderEngine::Prepared{}};
    MessageQueue queue;
    ReceiverRef registered;
    // With state 3 and mode 0 the read and reset buttons are available; the tests that need them
    // disabled change these before Make().
    int loggingState = 3;
    int loggingMode = 0;
    std::vector<unsigned> posted;
    std::vector<std::string> boxes;
    int closed = 0;
    std::unique_ptr<CStatisticChildFrame> frame;
};

// Follows one read from the click to the shown record: while it is pending the buttons are off and
// the timer runs, and the confirmation undoes both.
TEST_F(StatisticViewTest, ReadShowsTheConfirmedRecord) {
    Make();
    ASSERT_TRUE(View().Initialised());
    ASSERT_NE(registered, nullptr) << "registered as the hub's statistics window";
    QTest::mouseClick(View().Button(CStatisticView::IDC_READ), Qt::LeftButton);
    ASSERT_EQ(rig.target->ReceivedCount(), 1u);
    // Starts at a value that is not an expected action, so a field left unwritten cannot pass for
    // a match.
    int64_t act = -1;
    ASSERT_TRUE(rig.target->Field(rig.target->Received()[0], "act", act));
    EXPECT_EQ(act, kActRead);
    EXPECT_EQ(View().PendingRequest(), CStatisticView::kRead);
    EXPECT_EQ(View().StatusText(), "Status: Reading...");
    EXPECT_TRUE(View().TimerRunning());
    EXPECT_FALSE(Enabled(CStatisticView::IDC_READ));
    EXPECT_FALSE(Enabled(CStatisticView::IDC_RESET));
    // Cancelling the automatic read stays possible while a request is pending.
    EXPECT_TRUE(Enabled(CStatisticView::IDC_CANCEL_AUTO_READ));

    Deliver(CStatisticView::UM_NVRAM_CNF, NvramReadCnf(kSysLid, 1, kOk, kStatisticsBytes));
    EXPECT_EQ(View().StatusText(), "Status: Read successfully.");
    EXPECT_EQ(Roots(), std::vector<std::string>{"stack_statistics_t"});
    EXPECT_EQ(View().KeptRecords(), 1u);
    // The main frame is told once, when the answer to the read has been taken.
    EXPECT_EQ(posted, std::vector<unsigned>{CStatisticView::UM_STATISTICS_AUTO_SAVE});
    EXPECT_FALSE(View().TimerRunning());
    EXPECT_TRUE(Enabled(CStatisticView::IDC_READ));
    EXPECT_TRUE(Enabled(CStatisticView::IDC_READ_DYNAMIC));

    // "Read (NVRAM)" again starts from an empty pane; the automatic read does not.
    ASSERT_TRUE(View().RequestNvramRead());
    Deliver(CStatisticView::UM_NVRAM_CNF, NvramReadCnf(kSysLid, 1, kOk, kStatisticsBytes));
    // RequestNvramRead() leaves the pane alone, so the second record is added beside the first.
    EXPECT_EQ(Roots().size(), 2u);
    QTest::mouseClick(View().Button(CStatisticView::IDC_READ), Qt::LeftButton);
    // No confirmation is delivered after this click, so it is the click itself that empties the
    // pane and drops the kept records.
    EXPECT_TRUE(Roots().empty());
    EXPECT_EQ(View().KeptRecords(), 0u);
}

// Each case is an answer that must be refused with its own status text, keeping no record and
// adding nothing to the tree. The structure has two four-byte fields, so the three bytes of the
// last case give "3 < 8".
TEST_F(StatisticViewTest, ConfirmationProblemsShowOnTheStatusLine) {
    Make();
    struct Case {
        const char* what;
        std::unique_ptr<PS_Trc_Prim> record;
        const char* status;
    } cases[] = {
        {"failed", NvramReadCnf(kSysLid, 2, kFail, kStatisticsBytes),
         "Status: Received a failed CNF message (file id = 7, record id = 2)."},
        {"unknown logical id", NvramReadCnf(kFlcLid, 1, kOk, kStatisticsBytes),
         "Status: Received a incorrect data CNF message."},
        {"short record", NvramReadCnf(kSysLid, 1, kOk, {1, 2, 3}),
         "Status: Received a CNF message which length is smaller than defined(3 < 8)."},
    };
    // Taken by reference because the record is moved out of the case.
    for (Case& c : cases) {
        // Each case has a request of its own, so the enabled Read button afterwards shows that a
        // refused answer ends the request just as a good one does.
        ASSERT_TRUE(View().SendRead(true));
        Deliver(CStatisticView::UM_NVRAM_CNF, std::move(c.record));
        EXPECT_EQ(View().StatusText(), c.status) << c.what;
        EXPECT_EQ(View().KeptRecords(), 0u) << c.what;
        EXPECT_TRUE(Enabled(CStatisticView::IDC_READ)) << c.what;
    }
    EXPECT_TRUE(Roots().empty());
}

TEST_F(StatisticViewTest, ResetTimeOutFreesTheButtonsAndALateConfirmationIsUnsolicited) {
    Make();
    QTest::mouseClick(View().Button(CStatisticView::IDC_RESET), Qt::LeftButton);
    EXPECT_EQ(View().PendingRequest(), CStatisticView::kReset);
    EXPECT_FALSE(Enabled(CStatisticView::IDC_CLEAR_FLAG));
    // The timer handler is called directly, so the test does not wait for the real interval.
    View().OnTimer(CStatisticView::kTimerId);
    EXPECT_EQ(View().StatusText(), "Status: Reset Timeout.");
    EXPECT_EQ(View().PendingRequest(), CStatisticView::kNone);
    EXPECT_TRUE(Enabled(CStatisticView::IDC_RESET));
    EXPECT_TRUE(Enabled(CStatisticView::IDC_CLEAR_FLAG));
    // The reset confirmation comes late: taken as a read and refused by its id.
    Deliver(CStatisticView::UM_NVRAM_CNF, NvramRecord(0, kResetCnf, {kOk, 0}, {}));
    // After the time-out no request is pending, so nothing links this message to the reset any
    // more and only its id is reported.
    EXPECT_EQ(View().StatusText(), "Status: Received an unmatched CNF message (msg id = 45).");
    // A read confirmation nobody asked for is shown as if requested.
    Deliver(CStatisticView::UM_NVRAM_CNF, NvramReadCnf(kSysLid, 1, kOk, kStatisticsBytes));
    EXPECT_EQ(View().StatusText(), "Status: Read successfully.");
    EXPECT_EQ(Roots().size(), 1u);
    EXPECT_TRUE(posted.empty()) << "only an answer to a read is reported to the main frame";
}

// Runs a read, a reset and two clear-flag requests in turn. The first clear-flag is answered with
// a failure and the second is left to time out.
TEST_F(StatisticViewTest, ResetAndClearFlagConfirmations) {
    Make();
    ASSERT_TRUE(View().SendRead(true));
    Deliver(CStatisticView::UM_NVRAM_CNF, NvramReadCnf(kSysLid, 1, kOk, kStatisticsBytes));
    ASSERT_EQ(Roots().size(), 1u);
    View().OnReset();
    Deliver(CStatisticView::UM_NVRAM_CNF, NvramRecord(0, kResetCnf, {kOk, 0}, {}));
    EXPECT_EQ(View().StatusText(), "Status: Reset successfully.");
    EXPECT_TRUE(Roots().empty());
    EXPECT_EQ(View().KeptRecords(), 0u) << "the records the pane showed go with it";
    View().OnClearFlag();
    // This answer carries kFail as its result, so the flag request ends with the failure text.
    Deliver(CStatisticView::UM_NVRAM_CNF, NvramRecord(0, kWriteCnf, {kSysLid, 0, 1, 0, kFail, 0}, {}));
    EXPECT_EQ(View().StatusText(), "Status: Received a failed CNF message.");
    View().OnClearFlag();
    View().OnTimer(CStatisticView::kTimerId);
    EXPECT_EQ(View().StatusText(), "Status: Clear Flag Timeout.");
    const auto received = rig.target->Received();
    // The four commands are read, reset, clear flag and clear flag, so index 1 holds the reset and
    // index 2 the first clear flag.
    ASSERT_EQ(received.size(), 4u);
    int64_t act = -1;
    ASSERT_TRUE(rig.target->Field(received[1], "act", act));
    EXPECT_EQ(act, kActReset);
    ASSERT_TRUE(rig.target->Field(received[2], "act", act));
    EXPECT_EQ(act, kActResetFlag);
}

// The database lacks the dynamic read action. The view must still initialise, with only that
// button off.
TEST_F(StatisticViewTest, DynamicReadStaysOffOnATargetWithoutIt) {
    Make({"NVRAM_READ_DYNAMIC"});
    ASSERT_TRUE(View().Initialised());
    EXPECT_FALSE(Enabled(CStatisticView::IDC_READ_DYNAMIC));
    // Buttons go off and on around each request; the round trip must not switch on a function the
    // target does not have.
    View().EnableButtons(false);
    View().EnableButtons(true);
    EXPECT_FALSE(Enabled(CStatisticView::IDC_READ_DYNAMIC));
    EXPECT_TRUE(Enabled(CStatisticView::IDC_READ));
    EXPECT_FALSE(View().RequestDynamicRead());
    // The handler is called directly, as a disabled button takes no click. It shows the failure
    // text, whereas RequestDynamicRead() above only returned false.
    View().OnReadDynamic();
    EXPECT_EQ(boxes, std::vector<std::string>{CStatisticView::kReadFailedText});
    EXPECT_EQ(rig.target->ReceivedCount(), 0u);
}

// The dynamic answer comes under the same window message as an ordinary confirmation but with its
// own record kind, and its bytes are the statistics structure itself.
TEST_F(StatisticViewTest, DynamicRecordIsShownWhole) {
    Make();
    QTest::mouseClick(View().Button(CStatisticView::IDC_READ_DYNAMIC), Qt::LeftButton);
    int64_t act = -1;
    ASSERT_EQ(rig.target->ReceivedCount(), 1u);
    ASSERT_TRUE(rig.target->Field(rig.target->Received()[0], "act", act));
    EXPECT_EQ(act, kActReadDynamic);
    Deliver(CStatisticView::UM_NVRAM_CNF, NvramRecord(NvramAccess::kDynamicStatisticsKind, 0, kStatisticsBytes, {}));
    EXPECT_EQ(View().StatusText(), "Status: Read successfully.");
    EXPECT_EQ(Roots().size(), 1u);
}

// Records sent for display belong to no request, so their errors become nodes in the tree and the
// status line stays empty. Only the good record is kept.
TEST_F(StatisticViewTest, ChosenRecordsAndTheirFailuresGoToThePane) {
    Make();
    Deliver(CStatisticView::UM_NVRAM_SHOW_RECORD, NvramReadCnf(kSysLid, 1, kOk, kStatisticsBytes));
    Deliver(CStatisticView::UM_NVRAM_SHOW_RECORD, NvramReadCnf(kSysLid, 1, kOk, {1}));
    Deliver(CStatisticView::UM_NVRAM_SHOW_RECORD, NvramRecord(0, 99, {0, 0, 0, 0, 0, 0}, {}));
    EXPECT_EQ(Roots(), (std::vector<std::string>{"stack_statistics_t", "Received a incorrect data CNF message.",
                                                 "Received an unmatched CNF message (msg id = 99)."}));
    EXPECT_EQ(View().KeptRecords(), 1u);
    EXPECT_EQ(View().StatusText(), "Status: ");
}

// The bytes 34 12 00 00 are little-endian and must be saved as 0x00001234, and 03 00 00 00 as
// 0x00000003.
TEST_F(StatisticViewTest, SaveWritesTheTreeAsText) {
    Make();
    TempDir dir;
    // An empty tree is refused without a message, which is why one box is expected at the end,
    // from the folder that does not exist.
    EXPECT_FALSE(View().SaveRecordsToFile(dir.File("empty.txt"))) << "nothing to save";
    ASSERT_TRUE(View().SendRead(true));
    Deliver(CStatisticView::UM_NVRAM_CNF, NvramReadCnf(kSysLid, 1, kOk, kStatisticsBytes));
    ASSERT_TRUE(View().SaveRecordsToFile(dir.File("s.txt")));
    std::ifstream in(dir.File("s.txt"));
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("stack_statistics_t"), std::string::npos) << text;
    EXPECT_NE(text.find("max_stack_used = 0x00001234"), std::string::npos) << text;
    EXPECT_NE(text.find("assert_count = 0x00000003"), std::string::npos) << text;
    EXPECT_FALSE(View().SaveRecordsToFile(dir.File("no/such/folder.txt")));
    ASSERT_EQ(boxes.size(), 1u);
    // rfind with position 0 tests for a prefix; the error code after it is left unchecked.
    EXPECT_EQ(boxes[0].rfind("Can't create file : " + dir.File("no/such/folder.txt") + ". Error code: ", 0), 0u);
}

TEST_F(StatisticViewTest, OpenedLogAndLoggingModeTakeTheButtonsAway) {
    // Set before Make(), because the checks look at the buttons as the new frame leaves them.
    loggingState = 2;
    Make();
    for (int id : {CStatisticView::IDC_READ, CStatisticView::IDC_READ_DYNAMIC, CStatisticView::IDC_RESET,
                   CStatisticView::IDC_CLEAR_FLAG, CStatisticView::IDC_CANCEL_AUTO_READ})
        EXPECT_FALSE(Enabled(id)) << id;
    // The old frame has to go before the next Make(). Assigning over it would build and register
    // the new frame first, and the old one would then clear that registration as it was destroyed.
    frame.reset();
    loggingState = 3;
    loggingMode = 2;
    Make();
    // Mode 2 takes away the read but leaves the reset, unlike state 2 above, which takes away all
    // five buttons.
    EXPECT_FALSE(Enabled(CStatisticView::IDC_READ));
    EXPECT_TRUE(Enabled(CStatisticView::IDC_RESET));
    QTest::mouseClick(View().Button(CStatisticView::IDC_CANCEL_AUTO_READ), Qt::LeftButton);
    EXPECT_EQ(posted, std::vector<unsigned>{CStatisticView::UM_STATISTICS_DONE});
}

// The view reports the missing name and asks for the frame to be closed while it is being built.
// The frame object still exists afterwards, so the test can show that a read is refused and sends
// nothing.
TEST_F(StatisticViewTest, MissingDefinitionIsShownAndClosesTheFrame) {
    Make({"nvram_actions"});
    EXPECT_FALSE(View().Initialised());
    EXPECT_EQ(boxes, std::vector<std::string>{"Failed to find nvram_actions in database."});
    EXPECT_EQ(closed, 1);
    View().OnRead();
    EXPECT_EQ(boxes.back(), CStatisticView::kReadFailedText);
    EXPECT_EQ(rig.target->ReceivedCount(), 0u);
}

TEST_F(StatisticViewTest, FrameGoesWithItsRegistrationAndQueuedRecords) {
    Make();
    // A copy is kept because the frame's destruction empties the registered reference; posting
    // through the copy must fail and leave nothing in the queue.
    ReceiverRef window = registered;
    frame.reset();
    EXPECT_EQ(registered, nullptr);
    // A record still on its way is freed by the queue.
    EXPECT_FALSE(PostMessageTo(window, CStatisticView::UM_NVRAM_CNF, 0, 0,
                               OwnedPayload::Own(NvramReadCnf(kSysLid, 1, kOk, kStatisticsBytes).release())));
    EXPECT_EQ(queue.Pump(), 0u);
}

} // namespace
