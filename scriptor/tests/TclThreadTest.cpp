/*
 * Drives a Tcl thread by queuing command lines and comparing what is printed, and covers its
 * waits, nested scripts, child processes, stdin and stopping. Where a test must act while a line
 * is still running, the line calls testsignal and the test waits for g_signal before it stops,
 * disconnects or feeds the thread; g_signal is reset before that line is queued. The connected
 * flag in ScriptorState decides whether vwait may wait at all, so tests that need it set it before
 * Start. The last test uses the queue class alone, without Tcl.
 */
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include <atomic>
#include <chrono>
#include <thread>

#include "TclCommandTable.h"
#include "TclThreadFixture.h"
#include "TempDir.h"

namespace {
// testpush LINE queues a line for the thread; testsignal sets the event.
AEvent g_signal{AEvent::ManualReset, false};

// Runs on the Tcl thread itself, so the line is queued while the calling script is still under
// way. A wrong argument count queues nothing and still returns TCL_OK.
int TestPush(ClientData, Tcl_Interp*, int objc, Tcl_Obj* const objv[]) {
    if (objc == 2)
        TclThread::Current()->PushCommand(Tcl_GetString(objv[1]));
    return TCL_OK;
}
int TestSignal(ClientData, Tcl_Interp*, int, Tcl_Obj* const[]) {
    g_signal.Set();
    return TCL_OK;
}
TclThreadOptions WithTestCommands() {
    TclThreadOptions o;
    o.onInterpReady = [](Tcl_Interp* interp) {
        Tcl_CreateObjCommand(interp, "testpush", TestPush, nullptr, nullptr);
        Tcl_CreateObjCommand(interp, "testsignal", TestSignal, nullptr, nullptr);
    };
    return o;
}

// Looks for each name with a space on both sides, so that a name inside a longer one does not
// count, as after inside mafter. The caller has to pad the list at both ends, or its first and
// last names are missed.
bool HasEveryCommand(const std::string& listed) {
    for (const std::string& name : TclCommandNames())
        if (listed.find(" " + name + " ") == std::string::npos)
            return false;
    return true;
}
} // namespace

using TclThreadTest = TclThreadFixture;

TEST_F(TclThreadTest, StartsWithTheStartTextAndEveryProgramCommandAfterEachReset) {
    ASSERT_EQ(TclCommandNames().size(), 132u);
    // The second pass makes a new thread on the same console, so the commands must be registered
    // afresh. Output and prompts are emptied after each pass because Start waits for a prompt
    // count of 1.
    for (int start = 0; start < 2; ++start) {
        Start();
        EXPECT_NE(console.output.find("Start TCL Console (with QLN Engine)"), std::string::npos);
        std::string listed = " " + Run("puts [info commands]");
        listed.back() = ' ';
        EXPECT_TRUE(HasEveryCommand(listed));
        EXPECT_NE(listed.find(" mafter "), std::string::npos);
        EXPECT_NE(listed.find(" mwait "), std::string::npos);
        EXPECT_EQ(Run("convert_mmi_scr_id"), "wrong # args: should be \"convert_mmi_scr_id <SCR_ID>\"\r\n");
        thread->Stop();
        EXPECT_TRUE(thread->FinishedEvent().IsSet());
        console.output.clear();
        console.prompts = 0;
    }
    EXPECT_TRUE(console.messages.empty()) << console.messages.front();
}

// The console prints a result with \r\n after it, while puts writes its own plain newline: "5\r\n"
// for set, but "hi\n" for puts.
TEST_F(TclThreadTest, ResultsAndErrorsArePrintedAndAnEmptyResultPrintsNothing) {
    Start();
    EXPECT_EQ(Run("set x 5"), "5\r\n");
    EXPECT_EQ(Run("puts hi"), "hi\n");
    EXPECT_EQ(Run("set y {}"), "");
    EXPECT_EQ(Run("nosuchcommand"), "invalid command name \"nosuchcommand\"\r\n");
    EXPECT_EQ(Run("puts [string length \"\xC3\xA4\"]"), "1\n");
}

TEST_F(TclThreadTest, ALineQueuedDuringAScriptRunsBetweenItsCommandsUnprinted) {
    Start(WithTestCommands());
    // The queued lappend runs before the next command of this line, so queued comes first in the
    // list. Its own result is not printed; only puts shows.
    EXPECT_EQ(Run("set ::log {}; testpush {lappend ::log queued}; lappend ::log first; lappend ::log second; "
                  "puts $::log"),
              "queued first second\n");
    // A failing queued line is reported as a handler error.
    EXPECT_EQ(Run("testpush {error oops}; set z 1; puts end"),
              "Error in wait handler!!\r\noops\r\nend\n");
}

TEST_F(TclThreadTest, AfterRunsQueuedLinesAndRefusesSource) {
    // The line arrives while after waits (not before: the command trace
    // would run it first).
    std::atomic<int> step{0};
    std::string pushed;
    TclThreadOptions o;
    // Only the first step of a wait queues the line. Setting step back to 0 makes the hook work
    // once more for the next after.
    o.onAfterStep = [&step, &pushed] {
        if (step++ == 0)
            TclThread::Current()->PushCommand(pushed);
    };
    Start(std::move(o));
    pushed = "puts hi";
    EXPECT_EQ(Run("after 50; puts done"), "hi\ndone\n");
    step = 0;
    pushed = "source /nonexistent.tcl";
    EXPECT_EQ(Run("after 50"), "Source a file in command \"after\" is not allowed!\r\n");
    // Zero, and a delay with a script, are Tcl's own after.
    EXPECT_EQ(Run("after 0"), "");
    EXPECT_EQ(Run("set id [after 100000 {set never 1}]; after cancel $id; string match after#* $id"), "1\r\n");
}

TEST_F(TclThreadTest, NestedSourceErrorIsReportedOnceWithTheInnerFileAndLine) {
    TempDir dir;
    const std::string inner = dir.File("inner.tcl");
    const std::string outer = dir.File("outer.tcl");
    WriteWholeFile(inner, "set a 1\nset a 2\nset a 3\nset a 4\nset a 5\nset a 6\nerror boom\n");
    WriteWholeFile(outer, "set b 1\nsource " + inner + "\n");
    Start();
    for (int run = 0; run < 2; ++run) {
        const std::string out = Run("source " + outer);
        const std::string report = "Source File Error!  FileName: " + inner + ", line: 7.";
        EXPECT_NE(out.find("boom"), std::string::npos);
        EXPECT_NE(out.find(report), std::string::npos) << out;
        // First and last place of the report are the same, so it is printed once, although the
        // error passes through two source commands.
        EXPECT_EQ(out.find(report), out.rfind(report)) << out;
        EXPECT_EQ(out.find("FileName: " + outer), std::string::npos);
        queue.Pump();
        ASSERT_EQ(console.errors.size(), static_cast<size_t>(run + 1));
        EXPECT_EQ(console.errors.back().file, inner);
        EXPECT_EQ(console.errors.back().line, 7);
    }
    EXPECT_EQ(Run("gettclfilename"), inner + "\r\n");
    EXPECT_EQ(Run("gettclfilename x"), "wrong # args: should be \"gettclfilename\"\r\n");
}

TEST_F(TclThreadTest, TheFolderOfOneLineStaysForTheNext) {
    TempDir dir;
    Start();
    Run("cd " + dir.Path());
    // The working folder belongs to the whole process, so this moves the Tcl thread too. pwd is
    // right only if the thread goes back to its own folder before the next line.
    ASSERT_EQ(chdir("/"), 0); // another thread moves the process
    char real[4096];
    // pwd gives the path with symbolic links resolved, so the temporary folder is resolved too
    // before the two are compared.
    ASSERT_TRUE(realpath(dir.Path().c_str(), real));
    EXPECT_EQ(Run("pwd"), std::string(real) + "\r\n");
}

TEST_F(TclThreadTest, VwaitWhileDisconnectedFailsAtOnce) {
    Start();
    EXPECT_EQ(Run("vwait ::x"), "Please connect to the target first!!!\r\n");
}

TEST_F(TclThreadTest, VwaitRunsQueuedLinesUntilTheVariableIsSet) {
    ScriptorState::Instance().connected = true;
    Start(WithTestCommands());
    // The line comes while mwait runs Tcl's event loop (a timer of Tcl's own after).
    EXPECT_EQ(Run("mafter 50 {testpush {set ::done 1}}; vwait ::done; puts ok"), "ok\n");
}

TEST_F(TclThreadTest, ALineEndedByAStopGetsNoPromptAndItsLastOutputIsKept) {
    g_signal.Reset();
    Start(WithTestCommands());
    // gets stdin holds the line open, so Stop arrives in the middle of it. partial has no newline
    // and must be kept all the same.
    thread->PushCommand("puts whole; puts -nonewline partial; testsignal; gets stdin");
    ASSERT_TRUE(g_signal.Wait(30000));
    thread->Stop();
    queue.Pump();
    // The console that stopped the thread waits for its successor's prompt.
    EXPECT_EQ(console.prompts, 1);
    // Text the console has not fetched is taken here directly; this works after Stop because the
    // thread object still exists.
    for (const std::string& s : thread->TakeOutput())
        console.output += s;
    EXPECT_NE(console.output.find("whole\npartial"), std::string::npos) << console.output;
}

TEST_F(TclThreadTest, AfterWaitsForTimeNotForLoopTurns) {
    // Every step of the wait runs a line that takes 30 ms: an after of 100 ms
    // is over after four of them, not after ten.
    std::atomic<int> steps{0};
    TclThreadOptions o;
    o.onAfterStep = [&steps] {
        ++steps;
        TclThread::Current()->PushCommand("mafter 30");
    };
    Start(std::move(o));
    Run("after 100");
    // At least one step shows that the hook ran. Four lines of 30 ms make 120 ms, enough for an
    // after of 100, and the limit of 5 leaves one step of slack.
    EXPECT_GE(steps.load(), 1);
    EXPECT_LE(steps.load(), 5);
}

// The outer vwait goes on being served after an inner one ended: a lost
// connection ends it (the pump prints why).
struct NestedVwaitCase {
    const char* name;
    const char* line;
};

class TclThreadNestedVwaitTest : public TclThreadFixture, public testing::WithParamInterface<NestedVwaitCase> {};

// The inner wait ends, testsignal tells the test, and the test drops the connection. If the outer
// wait is still served it notices this, prints the text and returns, and outer-ended is printed.
TEST_P(TclThreadNestedVwaitTest, TheOuterWaitIsServedAfterTheInnerOneEnded) {
    ScriptorState::Instance().connected = true;
    g_signal.Reset();
    Start(WithTestCommands());
    const int prompts = console.prompts;
    thread->PushCommand(std::string(GetParam().line) + "; vwait ::outer; puts outer-ended");
    ASSERT_TRUE(g_signal.Wait(30000));
    ScriptorState::Instance().connected = false;
    // Pumps until the prompt comes or a wait of 30 s brings nothing, so a missing prompt shows up
    // in the next check.
    while (console.prompts == prompts && queue.WaitAndPump(30000)) {
    }
    ASSERT_EQ(console.prompts, prompts + 1) << console.output;
    EXPECT_NE(console.output.find("Please connect to the target first!!!\r\nouter-ended\n"), std::string::npos)
        << console.output;
}

INSTANTIATE_TEST_SUITE_P(
    Vwait, TclThreadNestedVwaitTest,
    testing::Values(
        // The inner vwait is a queued line the outer wait's pump runs.
        NestedVwaitCase{"fromAQueuedLine",
                        "mafter 0 {testpush {testpush {set ::inner 1}; vwait ::inner; testsignal}}"},
        // The inner vwait runs in an event handler of the outer wait.
        NestedVwaitCase{"fromAnEventHandler", "mafter 0 {testpush {set ::inner 1}; vwait ::inner; testsignal}"}),
    [](const auto& info) { return std::string(info.param.name); });

struct StopCase {
    const char* name;
    const char* line;
    // vwait fails at once without a connection, so the cases that call it need true; the others
    // wait or loop without one.
    bool connected;
};

class TclThreadStopTest : public TclThreadFixture, public testing::WithParamInterface<StopCase> {};

// testsignal comes first in the line, so the stop is asked for once the line is under way. Each
// kind of wait, and the loop that never waits, has to lead to the finished event within 30 s.
TEST_P(TclThreadStopTest, StopEndsTheWaitAndTheThread) {
    ScriptorState::Instance().connected = GetParam().connected;
    g_signal.Reset();
    Start(WithTestCommands());
    thread->PushCommand(std::string("testsignal; ") + GetParam().line);
    ASSERT_TRUE(g_signal.Wait(30000));
    thread->RequestStop();
    EXPECT_TRUE(thread->FinishedEvent().Wait(30000));
    thread->Join();
}

INSTANTIATE_TEST_SUITE_P(Waits, TclThreadStopTest,
                         testing::Values(StopCase{"vwait", "vwait ::never", true},
                                         StopCase{"after", "after 100000", false},
                                         StopCase{"stdin", "gets stdin", false},
                                         StopCase{"pureTcl", "while 1 {set x 1}", false},
                                         StopCase{"tclVwait", "mwait ::x", false},
                                         StopCase{"afterInVwait", "mafter 0 {after 100000}; vwait ::y", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TclThreadTest, AScriptReadsWhatTheConsoleWritesToStdin) {
    // Without the trace, which discards input no script has asked for yet.
    TclThreadOptions o = WithTestCommands();
    o.commandTrace = false;
    Start(std::move(o));
    g_signal.Reset();
    const int prompts = console.prompts;
    thread->PushCommand("testsignal; puts \"got [gets stdin]\"");
    ASSERT_TRUE(g_signal.Wait(30000));
    thread->WriteStdin("typed line\n");
    WaitPrompts(prompts + 1);
    EXPECT_NE(console.output.find("got typed line\n"), std::string::npos);
}

TEST_F(TclThreadTest, ForkpStartsAsksAndEndsItsOwnChildren) {
    Start();
    const std::string pid = Run("forkp {sleep 30}");
    ASSERT_FALSE(pid.empty());
    // Cuts the \r\n off the printed result, so that p holds the bare number.
    Run("set p " + pid.substr(0, pid.size() - 2));
    EXPECT_EQ(Run("forkp -c $p"), "1\r\n");
    EXPECT_EQ(Run("forkp -k $p"), "1\r\n");
    EXPECT_EQ(Run("forkp -c $p"), "0\r\n");
    // A process the console did not start is never ended.
    EXPECT_EQ(Run("forkp -k 1"), "0\r\n");
    EXPECT_EQ(Run("forkp {/nonexistent/program -x}"),
              "Failed to create process: /nonexistent/program -x\r\n");
}

namespace {
// Until the process of that pid is gone (reaped), at most 30 s.
bool Reaped(pid_t pid) {
    // Signal 0 sends nothing and only asks whether the pid exists. A zombie still exists, so the
    // loop ends early only when the child has been collected, not when it has merely exited.
    for (int i = 0; i < 30000 && kill(pid, 0) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return kill(pid, 0) != 0;
}
} // namespace

TEST_F(TclThreadTest, ForkpChildrenAreReapedWhenTheyEndWithOrWithoutTheThread) {
    Start();
    std::string out = Run("forkp true");
    const pid_t quick = std::atoi(out.c_str());
    // Checked before any kill: atoi gives 0 for text that is no number, and kill with pid 0 would
    // signal the test's own process group.
    ASSERT_GT(quick, 0) << out;
    EXPECT_TRUE(Reaped(quick));
    out = Run("forkp {sleep 30}");
    const pid_t slow = std::atoi(out.c_str());
    ASSERT_GT(slow, 0) << out;
    thread->Stop();
    // It outlives the thread; when it ends, it does not stay a zombie.
    ASSERT_EQ(kill(slow, 0), 0);
    ASSERT_EQ(kill(slow, SIGTERM), 0);
    EXPECT_TRUE(Reaped(slow));
}

TEST_F(TclThreadTest, ForkpUsageTexts) {
    Start();
    const std::pair<const char*, const char*> cases[] = {
        {"forkp -c abc", "\r\nUsage:forkp <string> / -c <handle> / -k <handle>\r\n"},
        {"forkp -x 12", "Usage: forkp <command string> / forkp -c <handle> / forkp -k <handle>\r\n"},
        {"forkp -c 12 x", "wrong # args: should be \"forkp <string> / -c <handle> / -k <handle>\"\r\n"},
    };
    for (const auto& [line, text] : cases)
        EXPECT_EQ(Run(line), text) << line;
}

TEST_F(TclThreadTest, DirListsAFolderAndRefusesAMissingOne) {
    TempDir dir;
    const std::string empty = dir.File("empty");
    ASSERT_EQ(mkdir(empty.c_str(), 0700), 0);
    Start();
    const std::string listed = Run("dir " + empty);
    // The system promises no order for the entries of a folder, so both orders are accepted.
    EXPECT_TRUE(listed == ".\r\n..\r\n" || listed == "..\r\n.\r\n") << listed;
    EXPECT_EQ(Run("dir " + dir.File("missing")), "Can't open the directory. Usage: dir [<directory>].\r\n");
}

TEST_F(TclThreadTest, AMissingStartScriptIsReportedAndTheConsoleStillWorks) {
    TclThreadOptions o;
    o.initScript = "/nonexistent/Lumbrix_init.tcl";
    Start(std::move(o));
    queue.Pump();
    ASSERT_EQ(console.messages.size(), 1u);
    EXPECT_EQ(console.messages[0], "Please source Lumbrix_init.tcl manually, or some commands will not function!");
    EXPECT_EQ(Run("expr 1+1"), "2\r\n");
}

// Lines queued from another thread while a script runs are all run between
// its commands, in order.
TEST_F(TclThreadTest, AMillionLinesQueuedDuringAScriptLoseNone) {
    g_signal.Reset();
    Start(WithTestCommands());
    const int prompts = console.prompts;
    const size_t from = console.output.size();
    // The loop calls a command on each turn, which gives queued lines a place to run. It ends when
    // the producer's final line sets ::last.
    thread->PushCommand("set ::n 0; set ::order ok; testsignal; while {![info exists ::last]} {lumbrix_dummy}; "
                        "puts \"$::n $::order\"");
    ASSERT_TRUE(g_signal.Wait(30000));
    constexpr int kLines = 1000000;
    std::thread producer([this] {
        // Line i expects ::n to become i + 1. If the third line ran second, ::n would be 2 where 3
        // is due, and ::order would stay wrong to the end.
        for (int i = 0; i < kLines; ++i)
            thread->PushCommand("if {[incr ::n] != " + std::to_string(i + 1) + "} {set ::order wrong}");
        thread->PushCommand("set ::last 1");
    });
    producer.join();
    WaitPrompts(prompts + 1);
    EXPECT_EQ(console.output.substr(from), "1000000 ok\n");
}

// A loop of commands Tcl compiles inline (no command call in it) still lets
// lines queued meanwhile run between its commands, in order.
TEST_F(TclThreadTest, LinesQueuedDuringACompiledLoopRunBetweenItsCommands) {
    g_signal.Reset();
    Start(WithTestCommands());
    const int prompts = console.prompts;
    const size_t from = console.output.size();
    // The loop sits in a proc, whose body Tcl compiles. It can end only if the queued set ::last 1
    // gets to run while it spins.
    thread->PushCommand("set ::n 0; set ::order ok; testsignal; "
                        "proc spin {} { while {![info exists ::last]} { incr ::spins } }; spin; "
                        "puts \"$::n $::order\"");
    ASSERT_TRUE(g_signal.Wait(30000));
    std::thread producer([this] {
        for (int i = 0; i < 1000; ++i)
            thread->PushCommand("if {[incr ::n] != " + std::to_string(i + 1) + "} {set ::order wrong}");
        thread->PushCommand("set ::last 1");
    });
    producer.join();
    WaitPrompts(prompts + 1);
    EXPECT_EQ(console.output.substr(from), "1000 ok\n");
}

TEST(BlockingQueueTest, AMillionLinesFromAnotherThreadLoseNone) {
    BlockingQueue<std::string> q;
    AEvent stop;
    constexpr int kLines = 1000000;
    std::thread producer([&] {
        for (int i = 0; i < kLines; ++i)
            q.Push(std::to_string(i));
    });
    int next = 0;
    std::string line;
    while (next < kLines) {
        // One wake-up may stand for several lines, so the inner loop empties the queue before the
        // next wait.
        ASSERT_EQ(q.Wait(kInfinite, &stop), BlockingQueue<std::string>::kItem);
        while (q.Pop(line)) {
            // The lines are the numbers 0 to 999999 in the order pushed, so this one comparison
            // finds a loss, a repeat or a swap.
            ASSERT_EQ(line, std::to_string(next));
            ++next;
        }
    }
    producer.join();
    EXPECT_TRUE(q.IsEmpty());
    // Set only once the queue is empty, so Wait has no item to return and must give kStopped.
    stop.Set();
    EXPECT_EQ(q.Wait(kInfinite, &stop), BlockingQueue<std::string>::kStopped);
}
