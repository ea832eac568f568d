// The exception record viewer offscreen on fake target tools and a fake
// timer: a Read over several CNFs, the time-out, the exception types of the
// two tables, a CNF while idle, Reset, and a decoder thread that delivers a
// record while the user-interface thread waits for it.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QSplitter>

#include <thread>

#include "CErrorChildFrame.h"
#include "DecodedRecords.h"
#include "FakeTargetToolServices.h"
#include "FakeTimerService.h"
#include "LumbrixTran.h"
#include "QtTestEnvironment.h"
#include "TestTargetDb.h"

namespace {

// The fake's ShowRecord names the structure shown.
struct NvramTools : FakeTargetToolServices {
    // Structure names in the order shown, over the life of the fixture; it is not emptied when a
    // frame is replaced.
    std::vector<std::string> shown;
    void ShowRecord(NvramViewHandle* view, const DataFormat& recordType, const uint8_t* data,
                    size_t length) override {
        // The base call stays in so that the fake still does its own part for a shown record; the
        // name is added on top.
        FakeTargetToolServices::ShowRecord(view, recordType, data, length);
        shown.push_back(recordType.name);
    }
};

// Builds the start of an exception record: nvram in bytes 0 to 3 and type in bytes 4 to 7, lowest
// byte first, the rest zero. At least 8 bytes are required, since the loop writes up to index 7.
// Cnf(0, 6) has a 6 in byte 4 and zeros elsewhere.
std::vector<uint8_t> Cnf(int32_t nvram, int32_t type, size_t bytes = 16) {
    std::vector<uint8_t> data(bytes, 0);
    for (int i = 0; i < 4; ++i) {
        // The value is made unsigned before the shift, so -1 gives 0xFF in all four bytes.
        data[static_cast<size_t>(i)] = static_cast<uint8_t>(static_cast<uint32_t>(nvram) >> (8 * i));
        data[static_cast<size_t>(4 + i)] = static_cast<uint8_t>(static_cast<uint32_t>(type) >> (8 * i));
    }
    return data;
}

// The frame is declared after the tools, timers, queue and engine that its context points to, and
// after the receiver reference that its destruction writes to, so it is destroyed before them.
struct ErrorViewTest : testing::Test {
    TestTypeDb db;
    NvramTools tools;
    FakeTimerService timers;
    MessageQueue queue;
    LumbrixTran engine;
    ReceiverRef registered;
    std::vector<std::string> boxes;
    std::unique_ptr<CErrorChildFrame> frame;
    int loggingState = 0;

    ErrorViewTest() {
        // The header has two ints, 8 bytes, and each record type adds a third, 12 bytes. The
        // length checks in the tests rest on these sizes; the default 16 bytes of Cnf satisfy
        // both.
        db.Struct("ex_exception_record_header_t", "int ex_nvram; int ex_type");
        for (const char* name : kExceptionRecordTypes)
            db.Struct(name, "int ex_nvram; int ex_type; int detail");
    }
    // Builds and shows a new frame on the shared fakes. A test that calls it again resets the old
    // frame first.
    void Make() {
        ErrorViewContext context;
        context.tools = &tools;
        context.timers = &timers;
        context.engine = &engine;
        context.database = &db.Db();
        context.queue = &queue;
        // Called with the view's reference when the view registers and with null when it goes, so
        // this member follows the registration.
        context.registerWindow = [this](ReceiverRef window) { registered = std::move(window); };
        context.loggingState = [this] { return loggingState; };
        context.showMessage = [this](const std::string& text) { boxes.push_back(text); };
        frame = std::make_unique<CErrorChildFrame>(std::move(context), nullptr);
        frame->show();
    }
    CErrorView& View() { return *frame->View(); }
    // The hub's delivery: a copy of the record owned by the message.
    void Deliver(uint32_t id, const std::vector<uint8_t>& data) {
        // The posted PS_Trc_Prim carries no test data; the bytes that the view reads come from the
        // fake tools, so they must be set before the message is handled.
        tools.cnfData = data;
        // Goes to the registered window as the hub would, or directly to the view when none is
        // registered.
        ASSERT_TRUE(PostMessageTo(registered ? registered : View().Ref(), id, 0, 0,
                                  OwnedPayload::Own(new PS_Trc_Prim)));
        // Messages are handled here on the test's thread, so the view's state can be checked as
        // soon as Deliver returns.
        queue.Pump();
    }
    // True when both buttons are on; a check for false therefore passes as soon as one of them is
    // off.
    bool ButtonsEnabled() { return View().ReadButton()->isEnabled() && View().ResetButton()->isEnabled(); }
};

TEST_F(ErrorViewTest, ReadShowsEachRecordUntilTheEndMark) {
    Make();
    ASSERT_TRUE(View().Initialised());
    EXPECT_TRUE(tools.log.Called("Init nvram1 & 1"));
    ASSERT_NE(registered, nullptr) << "registered as the hub's exception window";
    View().OnRead();
    EXPECT_EQ(View().GetState(), CErrorView::kReading);
    EXPECT_FALSE(ButtonsEnabled());
    // 111 is the id of the timer that guards a request; it has to be gone once the Read has ended.
    EXPECT_TRUE(timers.IsTimerSet(111));
    for (int i = 0; i < 3; ++i)
        Deliver(CErrorView::UM_EXCEPTION_CNF, Cnf(i, 1 + i % 2));
    EXPECT_EQ(tools.shown.size(), 3u);
    EXPECT_EQ(View().KeptRecords(), 3u);
    EXPECT_FALSE(ButtonsEnabled()) << "the next record is awaited";
    // An nvram number of -1 marks the end. It finishes the Read and is neither shown nor counted,
    // so the status says 3 after four messages.
    Deliver(CErrorView::UM_EXCEPTION_CNF, Cnf(-1, 0));
    EXPECT_EQ(View().StatusText(), "Status: Record Num = 3.");
    EXPECT_EQ(View().GetState(), CErrorView::kIdle);
    EXPECT_TRUE(ButtonsEnabled());
    EXPECT_FALSE(timers.IsTimerSet(111));
    EXPECT_EQ(View().KeptRecords(), 3u);
    // The next Read clears the pane and frees the kept records.
    View().OnRead();
    EXPECT_EQ(View().KeptRecords(), 0u);
    // One clearing for each of the two Reads.
    EXPECT_EQ(tools.log.CountNamed("ClearRecords"), 2u);
}

TEST_F(ErrorViewTest, AReadWithoutAnswerEndsAtTheTimeOut) {
    Make();
    View().OnRead();
    // The limit is 5000 ms: at 4999 the Read still waits, and one more millisecond ends it with
    // the count of records so far, here 0.
    EXPECT_TRUE(timers.AdvanceBy(4999));
    EXPECT_EQ(View().GetState(), CErrorView::kReading);
    EXPECT_TRUE(timers.AdvanceBy(1));
    EXPECT_EQ(View().StatusText(), "Status: Record Num = 0.");
    EXPECT_EQ(View().GetState(), CErrorView::kIdle);
    EXPECT_TRUE(ButtonsEnabled());
    EXPECT_FALSE(timers.IsTimerSet(111));
}

TEST_F(ErrorViewTest, ExceptionTypesMapToRecordStructures) {
    // The message decides which table maps the type. Type 3 gives the abort record for a CNF but
    // the general record for one from the PS log. Type 12 is unknown to the CNF table, which falls
    // back to the general record and says so in the status.
    struct Case {
        uint32_t message;
        int32_t exType;
        const char* shown;
        const char* status;
    } cases[] = {
        {CErrorView::UM_EXCEPTION_CNF, 3, "ex_stackfatalerr_abort_record_t", "Status: "},
        {CErrorView::UM_NVRAM_SHOW_RECORD, 3, "ex_exception_record_t", "Status: "},
        {CErrorView::UM_EXCEPTION_CNF, 12, "ex_exception_record_t",
         "Status: Received a unknown excpetion type CNF message."},
        {CErrorView::UM_EXCEPTION_CNF, 5, "ex_assertfail_record_t", "Status: "},
        {CErrorView::UM_EXCEPTION_CNF, 9, "ex_assertdumpextended_record_t", "Status: "},
        {CErrorView::UM_NVRAM_SHOW_RECORD, 7, "ex_stackfatalerr_ctrlbuf_record_t", "Status: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exType);
        Make();
        // The tools outlive the frames, so the names from the previous case have to go before
        // exactly one is expected.
        tools.shown.clear();
        // A CNF is accepted while a Read is under way; a record from the PS log needs no request.
        if (c.message == CErrorView::UM_EXCEPTION_CNF)
            View().OnRead();
        Deliver(c.message, Cnf(0, c.exType));
        ASSERT_EQ(tools.shown.size(), 1u);
        EXPECT_EQ(tools.shown[0], c.shown);
        EXPECT_EQ(View().StatusText(), c.status);
        EXPECT_EQ(View().KeptRecords(), 1u);
        if (c.message == CErrorView::UM_NVRAM_SHOW_RECORD) {
            EXPECT_EQ(View().GetState(), CErrorView::kIdle) << "a record from the PS log starts nothing";
            EXPECT_FALSE(timers.IsTimerSet(111));
        }
        // Needed before the next Make: assigning over a live frame would build the new one first
        // and destroy the old one afterwards, and the old view's unregistering would then clear
        // the new registration.
        frame.reset();
    }
}

TEST_F(ErrorViewTest, RefusedAndUnexpectedConfirmsAreNotShown) {
    Make();
    // Idle: unexpected, freed.
    Deliver(CErrorView::UM_EXCEPTION_CNF, Cnf(0, 1));
    // Without a request the CNF leaves a status text but neither a shown nor a kept record.
    EXPECT_EQ(View().StatusText(), "Status: Received an unexpected CNF message.");
    EXPECT_TRUE(tools.shown.empty());
    EXPECT_EQ(View().KeptRecords(), 0u);
    // Shorter than the header; shorter than the record; refused by the access.
    View().OnRead();
    // 6 bytes do not hold the 8-byte header, so not even the type can be read. The Read ends and
    // the buttons come back.
    Deliver(CErrorView::UM_EXCEPTION_CNF, std::vector<uint8_t>(6, 0));
    EXPECT_EQ(View().StatusText(), "Status: Received a incorrect data CNF message.");
    EXPECT_TRUE(ButtonsEnabled());
    View().OnRead();
    // 8 bytes hold the header but not the 12 bytes of the record structure for type 1, so the
    // second length check refuses it.
    Deliver(CErrorView::UM_EXCEPTION_CNF, Cnf(0, 1, 8));
    EXPECT_EQ(View().StatusText(), "Status: Received a incorrect data CNF message.");
    View().OnRead();
    // The error stays set in the fake, so it also applies to the PS log record delivered after
    // this one.
    tools.cnfError = "The CNF result is not OK.";
    Deliver(CErrorView::UM_EXCEPTION_CNF, Cnf(0, 1));
    EXPECT_EQ(View().StatusText(), "Status: The CNF result is not OK.");
    // From the PS log a refused record goes to the pane as text.
    Deliver(CErrorView::UM_NVRAM_SHOW_RECORD, Cnf(0, 1));
    EXPECT_TRUE(tools.log.Called("ShowText nvramview1 The CNF result is not OK."));
    EXPECT_TRUE(tools.shown.empty());
    EXPECT_EQ(View().KeptRecords(), 0u);
}

TEST_F(ErrorViewTest, ResetAnswersAndTimesOut) {
    Make();
    View().OnReset();
    EXPECT_EQ(View().GetState(), CErrorView::kResetting);
    // While resetting, a CNF is the answer to the reset and not a record, so nothing has to be
    // shown for it.
    Deliver(CErrorView::UM_EXCEPTION_CNF, Cnf(0, 0));
    EXPECT_EQ(View().StatusText(), "Status: Reset successfully.");
    EXPECT_TRUE(ButtonsEnabled());
    View().OnReset();
    // The reset has the same limit of 5000 ms as the Read but reports a text of its own.
    EXPECT_TRUE(timers.AdvanceBy(5000));
    EXPECT_EQ(View().StatusText(), "Status: Reset Timeout.");
    // The fake now refuses to send. That is told in a message box, since no request is out whose
    // answer could set the status.
    tools.nvramResetSent = false;
    View().OnReset();
    EXPECT_EQ(boxes, (std::vector<std::string>{"Failed to send RESET REQ."}));
    tools.nvramReadSent = false;
    View().OnRead();
    EXPECT_EQ(boxes.back(), "Failed to send READ REQ. Please see [View] -> [Lumbrix information]");
}

TEST_F(ErrorViewTest, AnOpenedLogKeepsTheButtonsOffAndAFailedInitClosesTheFrame) {
    // Set before Make so that the view finds a log open from the start.
    loggingState = 2;
    Make();
    EXPECT_FALSE(View().ReadButton()->isEnabled());
    // The record is shown although Read is off, and handling it must not switch the button on
    // again.
    Deliver(CErrorView::UM_NVRAM_SHOW_RECORD, Cnf(0, 6));
    EXPECT_EQ(tools.shown, (std::vector<std::string>{"ex_stackfatalerr_task_record_t"}));
    EXPECT_FALSE(View().ReadButton()->isEnabled());
    frame.reset();
    EXPECT_EQ(registered, nullptr) << "unregistered when the view goes";

    loggingState = 0;
    tools.nvramInitialises = false;
    int closes = 0;
    // Built by hand because Make sets no closeFrame; the window registration, logging state and
    // message callbacks are left empty here.
    ErrorViewContext context;
    context.tools = &tools;
    context.timers = &timers;
    context.engine = &engine;
    context.database = &db.Db();
    context.queue = &queue;
    context.closeFrame = [&] { ++closes; };
    CErrorChildFrame failed(std::move(context), nullptr);
    EXPECT_FALSE(failed.View()->Initialised());
    // Already 1 when the constructor has returned, so closeFrame is called during construction. A
    // callback that deleted the frame at once would do so before it is complete.
    EXPECT_EQ(closes, 1);
}

TEST_F(ErrorViewTest, ADecoderThreadDeliversWhileTheUiThreadJoinsIt) {
    Make();
    View().OnRead();
    // Set before the thread starts; the thread itself does nothing but post, so the fake is used
    // by this thread alone.
    tools.cnfData = Cnf(0, 1);
    // The decoder posts (as the hub does) and never waits for this thread,
    // which joins it without pumping.
    std::thread decoder([ref = registered] {
        for (int i = 0; i < 3; ++i)
            PostMessageTo(ref, CErrorView::UM_EXCEPTION_CNF, 0, 0, OwnedPayload::Own(new PS_Trc_Prim));
    });
    // A post that waited for its receiver would hang here, because this thread does not pump until
    // the join is over.
    decoder.join();
    // All three records wait in the queue; none was handled on the decoder's thread.
    EXPECT_EQ(queue.Pending(), 3u);
    queue.Pump();
    EXPECT_EQ(View().KeptRecords(), 3u);
    // Records still queued when the viewer goes are freed with their messages.
    PostMessageTo(registered, CErrorView::UM_EXCEPTION_CNF, 0, 0, OwnedPayload::Own(new PS_Trc_Prim));
    // A copy is needed, since destroying the frame sets the registered reference to null.
    ReceiverRef ref = registered;
    frame.reset();
    // The queued message went away with its receiver, so there is nothing left to handle, and a
    // post to the old reference is refused.
    EXPECT_EQ(queue.Pump(), 0u);
    EXPECT_FALSE(PostMessageTo(ref, CErrorView::UM_EXCEPTION_CNF, 0, 0, OwnedPayload::Own(new PS_Trc_Prim)));
}

TEST_F(ErrorViewTest, TheFrameHoldsTheBarAboveTheRecordPane) {
    Make();
    ASSERT_EQ(frame->Splitter()->count(), 2);
    EXPECT_EQ(frame->Splitter()->widget(0), frame->View());
    EXPECT_NE(frame->Pane(), nullptr);
    // The control id serves as the object name, which is how a button can be found by number.
    EXPECT_EQ(View().ReadButton()->objectName(), "2021");
    EXPECT_EQ(View().ResetButton()->geometry(), QRect(130, 10, 90, 20));
    // The destroy calls are logged when the frame goes, so it has to be reset before the log is
    // checked.
    frame.reset();
    EXPECT_TRUE(tools.log.Called("DestroyView nvramview1"));
    EXPECT_TRUE(tools.log.Called("DestroyNvramAccess nvram1"));
}

} // namespace
