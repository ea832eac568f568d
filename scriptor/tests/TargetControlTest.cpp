// The target control commands through the console, with the engine driving
// a target inside the test (LoopbackTarget), and the assert-and-dump
// sequence against a main frame of the test's own.
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "DecodedRecords.h"
#include "LoopbackTarget.h"
#include "LumbrixTran.h"
#include "MainFrameMessageIds.h"
#include "TargetControl.h"
#include "TclThreadFixture.h"
#include "TestTargetDb.h"
#include "commModule.h"

namespace {

// Answers the dump request as the main program does once a dump ends:
// "g_dump" is set through the console's queue.
class DumpingMainFrame : public MessageReceiver {
public:
    explicit DumpingMainFrame(MessageQueue* queue) : MessageReceiver(queue) {}
    ~DumpingMainFrame() override { DetachReceiver(); }
    // Keeps the id of each message it gets and answers 1. For a dump request it also notes the
    // path and, if a test has filled in thread, queues the Tcl line that lets the waiting
    // assert_resetm go on.
    void OnMessage(WindowMessage& m) override {
        ids.push_back(m.id);
        if (m.id == UM_TCL_SETAUTODUMP)
            autoDump.emplace_back(m.wParam, m.lParam);
        if (m.id == UM_START_MEMORY_DUMP) {
            dumpPath = m.payload ? *static_cast<std::string*>(m.payload.Get()) : "<none>";
            if (thread)
                // Later than the sequence's "variable ::g_dump 0".
                thread->PushCommand("after 200 {set ::g_dump 1}");
        }
        m.result = 1;
    }
    TclThread* thread = nullptr;
    std::vector<uint32_t> ids;
    std::vector<std::pair<uintptr_t, intptr_t>> autoDump;
    std::string dumpPath;
};

class TargetControlTest : public TclThreadFixture {
protected:
    // The definitions are loaded into the engine's database before the target is built on it, and
    // the hand-over that gives the commands the engine and the main window is set before a test
    // calls Start.
    void SetUp() override {
        TestTargetDb db;
        db.TstCommands({{"TST_REBOOT_TARGET_CMD", ""},
                        {"TST_REBOOT_FOR_MMI_AUTO_TEST_CMD", ""},
                        {"TST_FORCE_ASSERT_CMD", ""},
                        {"TST_RAZE_START_CMD", "unsigned char enable; unsigned int logging"},
                        {"TST_RAZE_STOP_CMD", "unsigned char enable; unsigned int logging"},
                        {"TST_INJECT_AT_CMD", "char atcmd[16]"}});
        db.Struct("tst_general_query_cmd_ack_report_struct",
                  "unsigned int token; unsigned int ack_cmd_type; int return_code");
        ASSERT_TRUE(db.LoadInto(engine.primaryDb));
        auto owned = std::make_unique<LoopbackTarget>(engine.primaryDb, DecoderSink(engine.decoder));
        // The channel takes ownership on the next line; this plain pointer stays behind so that
        // tests can steer the target and read what it received.
        target = owned.get();
        ASSERT_TRUE(engine.Channel(0).AttachModule(std::move(owned)));
        engine.InstallResponseHandlers(LumbrixTran::ResponseHandlerSet::Live);
        engine.waitTimes.generalAck = 10000; // shortened where no answer comes
        auto h = std::make_shared<ScriptorHandOver>();
        h->engine = &engine;
        h->mainWindow = frame.Ref();
        ScriptorState::Instance().SetHandOver(h);
        // The pauses are static and outlast the test, so TearDown puts 3000 and 1000 back.
        TargetControl::SetAssertPauseMs(20);
        TargetControl::SetRebootPauseMs(20);
    }
    // The base class ends the Tcl thread first, so no command is still running when the pauses
    // change.
    void TearDown() override {
        TclThreadFixture::TearDown();
        TargetControl::SetAssertPauseMs(3000);
        TargetControl::SetRebootPauseMs(1000);
    }
    // Runs the script under catch and prints its code and result as one text: "0|" for success
    // with an empty result, "1|" and the message for an error. The script is placed between
    // braces, so its own braces must balance.
    std::string Eval(const std::string& script) {
        return Run("puts -nonewline \"[catch {" + script + "} r]|$r\"");
    }
    std::vector<std::string> Received() const {
        std::vector<std::string> names;
        for (const TstCommand& c : target->Received())
            names.push_back(c.name);
        return names;
    }

    // Members of this class are destroyed before those of the base class, so the queue is still
    // there when the frame detaches from it.
    DumpingMainFrame frame{&queue};
    LumbrixTran engine;
    LoopbackTarget* target = nullptr;
};

// The clock times differ from run to run, so texts that end with them are matched as a pattern.
const std::string kTimeSpan = "Time:from \\d+:\\d+:\\d+ to \\d+:\\d+:\\d+!\r\n";

} // namespace

// connected stays false after SetUp, so the four commands fail before anything reaches the target.
// The first two texts end in a line break, the last two do not.
TEST_F(TargetControlTest, NotConnected) {
    Start();
    EXPECT_EQ(Eval("resetm"), "1|Please connect to the target first!!!\r\n");
    EXPECT_EQ(Eval("rebootm"), "1|Please connect to the target first!!!\r\n");
    EXPECT_EQ(Eval("force_assert_target"), "1|Please connect to the target first!!!");
    EXPECT_EQ(Eval("start_RAZE"), "1|Please connect to the target first!!!");
    EXPECT_TRUE(Received().empty());
}

TEST_F(TargetControlTest, ResetRebootAssertAndAtCommands) {
    ScriptorState::Instance().connected = true;
    Start();
    EXPECT_EQ(Eval("resetm"), "0|");
    EXPECT_EQ(Eval("rebootm"), "0|");
    EXPECT_EQ(Eval("force_assert_target"), "0|");
    EXPECT_EQ(Eval("send_atcommand AT+CFUN=1"), "0|");
    EXPECT_EQ(Received(), (std::vector<std::string>{"TST_REBOOT_TARGET_CMD", "TST_REBOOT_FOR_MMI_AUTO_TEST_CMD",
                                                    "TST_FORCE_ASSERT_CMD", "TST_INJECT_AT_CMD"}));
    // From here the target takes no command although connected is still true, so these errors come
    // from the failed send and not from the connection check.
    target->SetRefuse(true);
    EXPECT_TRUE(std::regex_match(Eval("resetm"), std::regex("1\\|Send resetm command fail! Please check the "
                                                            "connection!\r\n" + kTimeSpan)));
    EXPECT_TRUE(std::regex_match(Eval("rebootm"), std::regex("1\\|Send rebootm command fail! Please check the "
                                                             "connection!\r\n" + kTimeSpan)));
    EXPECT_TRUE(std::regex_match(Eval("force_assert_target"),
                                 std::regex("1\\|Failed to assert target! Please check the connection!\r\n" + kTimeSpan)));
    EXPECT_EQ(Eval("send_atcommand AT"), "1|Failed to send AT command, please check the connection.\r\n");
    EXPECT_EQ(Eval("send_atcommand"), "1|wrong # args: should be \"send_atcommand <at command string>\"");
}

TEST_F(TargetControlTest, RazeStartAndStopByTheTargetsAnswer) {
    ScriptorState::Instance().connected = true;
    Start();
    target->AnswerWithAck("TST_RAZE_START_CMD");
    EXPECT_EQ(Eval("start_RAZE"), "0|");
    // An acknowledgement of another command; then no answer at all.
    target->AnswerWithAck("TST_RAZE_STOP_CMD", 1, "TST_FORCE_ASSERT_CMD");
    // The answer comes in time but acknowledges TST_FORCE_ASSERT_CMD, which has a text of its own,
    // apart from the timeout below.
    EXPECT_TRUE(std::regex_match(Eval("stop_RAZE"),
                                 std::regex("1\\|Failed to stop RAZE! Received wrong report data\\. Please check the "
                                            "connection!\r\n" + kTimeSpan)));
    target->SetDelivery("TST_RAZE_START_CMD", LoopbackTarget::Delivery::Never);
    // No answer will come, so the wait runs to its end: 50 ms here instead of the 10000 from
    // SetUp.
    engine.waitTimes.generalAck = 50;
    EXPECT_TRUE(std::regex_match(Eval("start_RAZE"),
                                 std::regex("1\\|Failed to start RAZE! Timeout\\. Please check the connection!\r\n" +
                                            kTimeSpan)));
    // Delivery is still Never, yet the text is about sending: a failed send ends the command
    // before it waits for an answer.
    target->SetRefuse(true);
    EXPECT_TRUE(std::regex_match(Eval("start_RAZE"),
                                 std::regex("1\\|Failed to start RAZE! Failed to send command\\. Please check the "
                                            "connection!\r\n" + kTimeSpan)));
}

TEST_F(TargetControlTest, UnitTestTimeOut) {
    Start();
    const std::string refused =
        "1|TCL set_ut_timeout_value error: The timeout value must be \"INFINITE\" or larger than -1.\r\n";
    // 0 is accepted, being larger than -1, and is stored as it is; INFINITE is stored as
    // kNoUtTimeout.
    EXPECT_EQ(Eval("set_ut_timeout_value 0"), "0|");
    EXPECT_EQ(engine.commandTimeout, 0);
    EXPECT_EQ(Eval("set_ut_timeout_value INFINITE"), "0|");
    EXPECT_EQ(engine.commandTimeout, LumbrixTran::kNoUtTimeout);
    EXPECT_EQ(Eval("set_ut_timeout_value 2500"), "0|");
    EXPECT_EQ(Eval("set_ut_timeout_value -1"), refused);
    EXPECT_EQ(Eval("set_ut_timeout_value abc"), refused);
    // A number with other characters after it is refused as a whole and not read as 12.
    EXPECT_EQ(Eval("set_ut_timeout_value 12x"), refused);
    EXPECT_EQ(engine.commandTimeout, 2500);
}

TEST_F(TargetControlTest, AssertAndDumpState) {
    Start();
    ScriptorState& state = ScriptorState::Instance();
    // Tcl's list puts braces round an empty element and round one with spaces, hence {} {} here
    // and the braced assert text below.
    EXPECT_EQ(Eval("list [isdumping] [isdumperr] [qassert] [qassertfilename]"), "0|0 0 {} {}");
    state.dumping = true;
    state.dumpError = true;
    state.SetAssert("ASSERT in stack.c line 7");
    EXPECT_EQ(Eval("list [isdumping] [isdumperr] [qassert] [qassertfilename]"),
              "0|1 1 {ASSERT in stack.c line 7} stack.c");
}

TEST_F(TargetControlTest, AssertResetmArmedWithoutAnAssertDisarms) {
    Start();
    ScriptorState& state = ScriptorState::Instance();
    // Not armed: nothing happens.
    EXPECT_EQ(Eval("assert_resetm"), "0|");
    EXPECT_TRUE(frame.ids.empty());
    EXPECT_EQ(Eval("assert_resetm /dumps"), "0|");
    // The event exists only once a path was given; in these tests its presence is what armed
    // means.
    ASSERT_TRUE(state.MemoryDumpEvent());
    // The automatic dump is switched off.
    ASSERT_EQ(frame.autoDump.size(), 1u);
    EXPECT_EQ(frame.autoDump[0], (std::pair<uintptr_t, intptr_t>(0, 0)));
    // No assert has been recorded, so there is nothing to dump: the command succeeds and the event
    // is dropped.
    EXPECT_EQ(Eval("assert_resetm"), "0|");
    EXPECT_FALSE(state.MemoryDumpEvent());
    EXPECT_EQ(Eval("assert_resetm a b"), "1|wrong # args: should be \"assert_resetm [<DumpFilePath>]\"");
}

TEST_F(TargetControlTest, AssertResetmRunsTheDumpAndRebootSequence) {
    ScriptorState& state = ScriptorState::Instance();
    state.connected = true;
    Start();
    frame.thread = thread.get();
    // A path with a brace and brackets prints as typed and runs nothing.
    const std::string path = "/d}um[ps]";
    // The path goes through the variable p, because its lone closing brace would end the braces
    // that Eval puts round the script. ps would print RAN if the brackets were ever run as a
    // command. The closing list gives an empty result, so the line prints nothing.
    EXPECT_EQ(Run("set RestartTargetWaitTime 0; proc ps {} {puts RAN}; set p \"/d\\}um\\[ps\\]\"; list"),
              "");
    EXPECT_EQ(Eval("assert_resetm $p"), "0|");
    // The first call has armed the event, so MemoryDumpEvent() can be used here. Setting the event
    // before the second call means its wait for the dump to start finds it already set.
    state.SetAssert("ASSERT in a.c line 1");
    state.MemoryDumpEvent()->Set(); // the main program started its dump
    const std::string out = Eval("assert_resetm");
    // RestartTargetWaitTime 0 gives the "(0 ms)". After "Reboot done." the output holds the four
    // characters \r\n as typed, then a real newline. The sequence still ends as an error, so a
    // running script learns of the assert.
    EXPECT_EQ(out, "Assert or fatal error!!!! Wait for memory dump...(path: " + path +
                       ")\nWait Tcl Memory Dump Event done!\nMemory dump done. Wait to reboot (0 ms)...\nReboot "
                       "done.\\r\\n\n1|Assert or fatal error!!!!\r\n");
    EXPECT_EQ(frame.dumpPath, path);
    EXPECT_EQ(Received(), std::vector<std::string>{"TST_REBOOT_TARGET_CMD"});
}
