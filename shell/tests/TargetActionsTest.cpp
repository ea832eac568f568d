/*
 * Checks the commands that ask the user, call the target's engine and report a failure, and the
 * watchdog that ends an engine call left without an answer. TargetActions gets a FakeActionHost,
 * which hands it a FakeActionEngine and records the questions and message boxes. The engine
 * answers at once or blocks until an answer or an abort event, and the tests then compare the
 * recorded calls and texts exactly. File transfers take another path: TargetActions writes a Tcl
 * command line to a console, and TclConsole runs it in a real interpreter to show which words
 * arrive.
 */
#include <gtest/gtest.h>

#include <tcl.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "AEvent.h"
#include "FakeScriptConsoleServices.h"
#include "TargetActions.h"
#include "TclCommandList.h"
#include "WatchdogCall.h"

#ifndef TCL_SIZE_MAX
using Tcl_Size = int; // Tcl 8.6 counts list elements in int
#endif

namespace {

// A bound on every wait of the fakes, far beyond any watchdog here: a fake
// that reaches it reports the wait as not ended by the watchdog.
constexpr int64_t kFakeBoundMs = 30000;

// The engine, faked. With answers off, SetSleepMode and TransferFile wait
// until their abort (the watchdog) or the answer event ends them.
class FakeActionEngine : public TargetActionEngine {
public:
    bool answers = true;
    bool result = true;
    int status = 0;
    bool hasModule = true;
    // Manual-reset events stay set, so a thread that starts waiting late still sees them. It also
    // means one set answer would end later waits of the same engine too; the tests that use it
    // make a new engine.
    AEvent answer{AEvent::ManualReset, false};
    AEvent waiting{AEvent::ManualReset, false};
    // Atomic because the caller is blocked inside the engine call when an abort comes, so the
    // count is raised on another thread.
    std::atomic<int> sleepAborts{0};
    std::atomic<int> transferAborts{0};
    std::vector<std::string> calls;

    bool ForceAssert(int* out) override {
        calls.push_back("ForceAssert");
        *out = status;
        return result;
    }
    bool SetSleepMode(bool on, int* out) override {
        calls.push_back(std::string("SetSleepMode ") + (on ? "1" : "0"));
        *out = status;
        return Wait(sleepAbort_);
    }
    void AbortSleepMode() override {
        ++sleepAborts;
        sleepAbort_.Set();
    }
    // The length and the status are written before the wait, so they hold their values even when
    // the call is aborted and returns false.
    bool TransferFile(const std::string& path, int32_t start, int* length, int* out) override {
        calls.push_back("TransferFile " + path + " " + std::to_string(start));
        *length = 512;
        *out = status;
        return Wait(transferAbort_);
    }
    void AbortFileTransfer() override {
        ++transferAborts;
        transferAbort_.Set();
    }
    // Only one name is told apart: it gives 21 and every other name gives 34. When the module is
    // missing, id is left untouched.
    bool FindModuleId(const std::string& name, int32_t& id) const override {
        if (!hasModule)
            return false;
        id = name == "MOD_TST_READER" ? 21 : 34;
        return true;
    }
    bool InjectString(int32_t moduleId, uint8_t index, const std::string& text, int* out) override {
        calls.push_back("InjectString " + std::to_string(moduleId) + " " + std::to_string(index) + " " + text);
        *out = status;
        return result;
    }

private:
    // Gives the configured result at once when answers are on. Otherwise it signals that the call
    // is now blocked, then waits for the answer or the abort that belongs to this kind of call.
    // Each kind has its own abort event, so aborting a transfer cannot end a sleep mode call.
    bool Wait(AEvent& abort) {
        if (answers)
            return result;
        waiting.Set();
        // The position in this array is the index tested below: 0 is the answer and 1 is the
        // abort. Running into the bound gives neither and ends as a failure with no abort counted.
        AEvent* events[] = {&answer, &abort};
        const int index = WaitForAnyEvent(events, 2, kFakeBoundMs);
        if (index == 0)
            return result;
        // The abort event is manual-reset, so it must be cleared here or the next wait on this
        // engine would end at once.
        if (index == 1)
            abort.Reset();
        return false;
    }
    AEvent sleepAbort_{AEvent::ManualReset, false};
    AEvent transferAbort_{AEvent::ManualReset, false};
};

class FakeActionHost : public TargetActionHost {
public:
    FakeActionEngine engine;
    bool hasDocument = true;
    int answer = 0; // Yes
    std::vector<std::string> questions;
    std::vector<std::string> messages;
    // A null engine is how the host says that no document is open.
    TargetActionEngine* Engine() override { return hasDocument ? &engine : nullptr; }
    int AskYesNoCancel(const std::string& text) override {
        questions.push_back(text);
        return answer;
    }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
};

// ------------------------------------------------------------ watchdog

TEST(TargetActions, SleepModeWithoutAnAnswerEndsAtTheTimeOutWithTheBoxOfItsDirection) {
    // Both directions run because each has its own text. The engine never answers, so only the 20
    // ms watchdog can end the call, and exactly one abort and one message are expected.
    for (bool on : {true, false}) {
        FakeActionHost host;
        host.engine.answers = false;
        TargetActions actions(host, 20);
        EXPECT_FALSE(actions.SetSleepMode(on));
        EXPECT_EQ(host.engine.sleepAborts, 1);
        EXPECT_EQ(host.messages,
                  std::vector<std::string>{on ? "Failed to enable sleep mode.\n Please see [View] -> [Lumbrix "
                                                "information]"
                                              : "Failed to disable sleep mode.\n Please see [View] -> [Lumbrix "
                                                "information]"});
    }
}

TEST(TargetActions, SleepModeResultCountsTheStatusWord) {
    const struct {
        bool result;
        int status;
        // A call succeeds only if the engine returns true and the status word is 0: true with
        // status 5 still fails and shows a box. The 10000 ms watchdog is far longer than an
        // immediate answer, so no abort may be counted.
        bool ok;
    } cases[] = {{true, 0, true}, {false, 0, false}, {true, 5, false}};
    for (const auto& c : cases) {
        FakeActionHost host;
        host.engine.result = c.result;
        host.engine.status = c.status;
        EXPECT_EQ(TargetActions(host, 10000).SetSleepMode(true), c.ok);
        EXPECT_EQ(host.messages.size(), c.ok ? 0u : 1u);
        EXPECT_EQ(host.engine.sleepAborts, 0);
    }
    // Without a document the call reports success and never reaches the engine.
    FakeActionHost none;
    none.hasDocument = false;
    EXPECT_TRUE(TargetActions(none, 10).SetSleepMode(true));
    EXPECT_TRUE(none.engine.calls.empty());
}

// Makes the answer race the watchdog. The answerer replies as soon as the engine is blocked, while
// the watchdog expires after 1 ms, so either side may win a given round. The result is therefore
// not checked, only that at most one abort happened and that the call came back; 200 rounds give
// both orders a chance.
TEST(TargetActionWatchdog, TransfersAnsweringAtTheExpiryEndCleanly) {
    for (int i = 0; i < 200; ++i) {
        FakeActionEngine engine;
        engine.answers = false;
        std::thread answerer([&] {
            engine.waiting.Wait(kFakeBoundMs);
            engine.answer.Set();
        });
        // Starting from -1 shows that the engine really wrote its status of 0.
        int length = 0, out = -1;
        GuardedTransferFile(engine, 1, "/t/a.bin", 64, &length, &out);
        // The thread holds a reference to this round's engine, so it must be joined before the
        // engine goes out of scope.
        answerer.join();
        EXPECT_LE(engine.transferAborts.load(), 1);
        EXPECT_EQ(out, 0);
    }
}

// Runs one call that expires after 30 ms beside one whose watchdog waits 30000 ms. If the expiry
// of the first reached the second, the second would return false with an abort counted.
TEST(TargetActionWatchdog, TwoGuardedCallsOnTwoThreadsEachEndTheirOwnWait) {
    FakeActionEngine silent;  // never answers: its watchdog ends it
    FakeActionEngine answering;
    silent.answers = false;
    answering.answers = false;
    bool silentResult = true, answeringResult = false;
    bool silentExpired = false, answeringExpired = true;
    std::thread first([&] {
        WatchdogCall call(30, [&] { silent.AbortFileTransfer(); });
        int length = 0, out = 0;
        silentResult = call.Run([&] { return silent.TransferFile("/t/s", 0, &length, &out); });
        silentExpired = call.Expired();
    });
    std::thread second([&] {
        WatchdogCall call(kFakeBoundMs, [&] { answering.AbortSleepMode(); });
        int out = 0;
        answeringResult = call.Run([&] { return answering.SetSleepMode(true, &out); });
        answeringExpired = call.Expired();
    });
    // The answer comes once the silent call has been ended by its watchdog.
    first.join();
    // The second call is still blocked here, after the first has expired, so it has lived through
    // that expiry before it gets its answer. The plain bools are read only after both joins, which
    // makes the threads' writes visible.
    answering.waiting.Wait(kFakeBoundMs);
    answering.answer.Set();
    second.join();
    EXPECT_FALSE(silentResult);
    EXPECT_TRUE(silentExpired);
    EXPECT_EQ(silent.transferAborts, 1);
    EXPECT_TRUE(answeringResult);
    EXPECT_FALSE(answeringExpired);
    EXPECT_EQ(answering.sleepAborts, 0);
}

// ------------------------------------------------------------ one-command actions

TEST(TargetActions, ForceAssertAsksFirstAndReportsFailure) {
    // Answers 1 and 2 must send nothing; only 0 goes on to the engine. A false result or a
    // non-zero status, such as 7, brings the message box.
    const struct {
        int answer;
        bool result;
        int status;
        bool sent;
        bool message;
    } cases[] = {{1, true, 0, false, false}, {2, true, 0, false, false}, {0, true, 0, true, false},
                 {0, false, 0, true, true},  {0, true, 7, true, true}};
    for (const auto& c : cases) {
        FakeActionHost host;
        host.answer = c.answer;
        host.engine.result = c.result;
        host.engine.status = c.status;
        TargetActions(host, 10).OnForceAssert();
        EXPECT_EQ(host.questions,
                  std::vector<std::string>{"This will force to assert target. \r\n Are you sure what you are doing?"});
        EXPECT_EQ(!host.engine.calls.empty(), c.sent);
        EXPECT_EQ(host.messages.empty(), !c.message);
        if (c.message) {
            EXPECT_EQ(host.messages[0], "Failed to assert target. Please see [View] -> [Lumbrix information]");
        }
    }
}

// Each command looks up its module, then injects its string with index 0. The fake's ids 21 and 34
// show that the two commands ask for different modules.
TEST(TargetActions, ProprietaryStringsGoToTheirModules) {
    FakeActionHost host;
    TargetActions actions(host, 10);
    EXPECT_EQ(actions.OnDumpNvramToPc(), 1);
    EXPECT_EQ(actions.OnInjectAssertCallback(), 1);
    EXPECT_EQ(host.engine.calls, (std::vector<std::string>{"InjectString 21 0 mini_log_dump_to_pc",
                                                           "InjectString 34 0 assert_callback"}));
    host.engine.calls.clear();
    // A missing module is passed over quietly: the command still returns 1, but nothing is
    // injected and no box appears.
    host.engine.hasModule = false;
    EXPECT_EQ(actions.OnDumpNvramToPc(), 1);
    EXPECT_TRUE(host.engine.calls.empty());
    EXPECT_TRUE(host.messages.empty());
    host.engine.hasModule = true;
    host.engine.status = 2;
    actions.OnInjectAssertCallback();
    EXPECT_EQ(host.messages, std::vector<std::string>{TargetActions::kProprietaryFailedText});
    // Without a document both commands return 0, unlike the missing module above.
    host.hasDocument = false;
    EXPECT_EQ(actions.OnDumpNvramToPc(), 0);
    EXPECT_EQ(actions.OnInjectAssertCallback(), 0);
}

// ------------------------------------------------------------ Tcl lists

// A console whose commands a real Tcl interpreter runs, with downloadfile
// and uploadfile recording their arguments and every other way of running
// something (exec, open, a substituted variable) leaving a mark.
class TclConsole : public FakeScriptConsoleServices {
public:
    TclConsole() : interp_(Tcl_CreateInterp()) {
        Eval("set ::calls {}; set ::ran 0;"
             "proc downloadfile args { lappend ::calls [linsert $args 0 downloadfile] };"
             "proc uploadfile args { lappend ::calls [linsert $args 0 uploadfile] };"
             "rename exec {}; proc exec args { set ::ran 1 };"
             "rename open {}; proc open args { set ::ran 1 };"
             "proc unknown args { set ::ran 1 }");
    }
    ~TclConsole() override { Tcl_DeleteInterp(interp_); }
    // The base class still logs the line, and the interpreter's return code is kept so that a
    // syntax error can be told from a call with wrong words.
    void RunTclCommand(const std::string& commandLine, int external, int echo) override {
        FakeScriptConsoleServices::RunTclCommand(commandLine, external, echo);
        lastCode = Eval(commandLine);
    }
    // The recorded calls, each as its words.
    std::vector<std::vector<std::string>> Calls() {
        std::vector<std::vector<std::string>> out;
        Tcl_Obj* calls = Tcl_GetVar2Ex(interp_, "::calls", nullptr, TCL_GLOBAL_ONLY);
        Tcl_Size count = 0;
        Tcl_Obj** items = nullptr;
        // The element pointers belong to the Tcl list, so the words are copied into strings before
        // anything else is evaluated.
        if (!calls || Tcl_ListObjGetElements(interp_, calls, &count, &items) != TCL_OK)
            return out;
        for (Tcl_Size i = 0; i < count; ++i) {
            Tcl_Size n = 0;
            Tcl_Obj** words = nullptr;
            Tcl_ListObjGetElements(interp_, items[i], &n, &words);
            std::vector<std::string> call;
            for (Tcl_Size w = 0; w < n; ++w)
                call.emplace_back(Tcl_GetString(words[w]));
            out.push_back(call);
        }
        return out;
    }
    bool RanSomethingElse() { return std::string(Tcl_GetVar(interp_, "::ran", TCL_GLOBAL_ONLY)) != "0"; }
    int lastCode = -1;

private:
    int Eval(const std::string& script) { return Tcl_Eval(interp_, script.c_str()); }
    Tcl_Interp* interp_;
};

TEST(TclCommandList, HostilePathsReachTheCommandAsExactlyTheTypedWords) {
    const std::vector<std::string> paths = {
        "C:/My Files/log one.bin", "a}b",       "}",      "{",          "{unbalanced",  "[exec rm -rf /tmp/x]",
        "$x",                      "${x}",      "a\\",    "\\",         "say \"hi\"",   "line1\nline2",
        "a;b",                     "; exec x",  "",       "{a} {b}",    "\\{",          "#comment",
        "tab\there",               "[open f w]", "a]b[c", "\\\n",       "é ü/ファイル"};
    for (bool toTarget : {true, false}) {
        for (size_t i = 0; i < paths.size(); ++i) {
            const std::string& pc = paths[i];
            // Pairs each path with a different position in most rounds: index 0 goes with 3, index
            // 1 with 10. There are 23 paths and 7 shares no factor with 23, so every path also
            // serves once as the target. With 28 paths only 4 different targets would be used.
            const std::string& target = paths[(i * 7 + 3) % paths.size()];
            SCOPED_TRACE(pc + " | " + target);
            TclConsole console;
            console.hasDocument = true;
            FakeActionHost host;
            TargetActions actions(host, 10);
            ASSERT_TRUE(actions.RunFileTransfer({pc, target, toTarget}, console, nullptr));
            EXPECT_EQ(console.lastCode, TCL_OK);
            const auto calls = console.Calls();
            ASSERT_EQ(calls.size(), 1u);
            // The two directions take their words in opposite order, source first: the PC path
            // leads for downloadfile and the target path for uploadfile.
            const std::vector<std::string> expected =
                toTarget ? std::vector<std::string>{"downloadfile", pc, target}
                         : std::vector<std::string>{"uploadfile", target, pc};
            EXPECT_EQ(calls[0], expected);
            EXPECT_FALSE(console.RanSomethingElse());
        }
    }
}

// Words that need no quoting stay bare; a space is enough to put a word in braces.
TEST(TclCommandList, PlainPathsStayReadable) {
    EXPECT_EQ(FileTransferCommand(false, "/pc/out.bin", "/nvram/a.log"), "uploadfile /nvram/a.log /pc/out.bin");
    EXPECT_EQ(FileTransferCommand(true, "/pc/my file", "t"), "downloadfile {/pc/my file} t");
}

TEST(TargetActions, FileTransferOpensTheConsoleOrSaysItCannot) {
    {
        FakeScriptConsoleServices console;
        FakeActionHost host;
        int toggles = 0;
        // With no console document yet, the callback is asked once to open one, and the command
        // runs after that. The two trailing ones in the log are the external and echo arguments.
        EXPECT_TRUE(TargetActions(host, 10).RunFileTransfer({"/pc/a", "/t/b", false}, console, [&] {
            ++toggles;
            console.OpenDocument();
        }));
        EXPECT_EQ(toggles, 1);
        EXPECT_EQ(console.log.Calls().back(), "RunTclCommand uploadfile /t/b /pc/a 1 1");
    }
    {
        FakeScriptConsoleServices console;
        console.documentOpens = false;
        FakeActionHost host;
        // The callback runs but no document appears, so the command must be dropped and the user
        // told.
        EXPECT_FALSE(TargetActions(host, 10).RunFileTransfer({"/pc/a", "/t/b", true}, console, [&] {
            console.OpenDocument();
        }));
        EXPECT_EQ(host.messages, std::vector<std::string>{"Failed to open TCL View."});
        EXPECT_EQ(console.log.CountNamed("RunTclCommand"), 0u);
    }
}

} // namespace
