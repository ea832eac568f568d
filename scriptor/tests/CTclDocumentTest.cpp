/*
 * Tests how the script document hands engine, store and codec to the shared ScriptorState, and how
 * it starts, resets and ends its Tcl thread. ScriptorState is one instance for the whole process,
 * so the fixtures here reset it when a test ends. Views that only record stand in for the console
 * where no interpreter is needed. Tests with a real thread wait on its events or pump a
 * MessageQueue until the console shows a prompt.
 */
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CTclDocument.h"
#include "FakeCodecPaths.h"
#include "LoggingDB.h"
#include "LumbrixTran.h"
#include "ScriptorState.h"
#include "TclCommandTable.h"
#include "TclThreadFixture.h"
#include "TempDir.h"

namespace {
// Records what the document asks of a console. It starts no thread, so after a reset the
// document's Thread() stays null and only starts tells that a restart was requested.
class RecordingView : public TclConsoleViewHooks {
public:
    void ExecuteCommand(const std::string& command, int external, int echo) override {
        // The three arguments are joined into one text, so that a single comparison checks them
        // all: "source {x}|0|1" is external 0 and echo 1.
        executed.push_back(command + "|" + std::to_string(external) + "|" + std::to_string(echo));
    }
    void StartTclThread() override { ++starts; }
    std::vector<std::string> executed;
    int starts = 0;
};

class CTclDocumentTest : public testing::Test {
protected:
    CTclDocumentTest() {
        doc.messageBox = [this](const std::string& text) { messages.push_back(text); };
        doc.AddConsoleView(&view);
    }
    // The destructor body runs before the members go, so the shared state is reset while doc still
    // exists.
    ~CTclDocumentTest() override { ScriptorState::Instance().Reset(); }
    CTclDocument doc;
    RecordingView view;
    std::vector<std::string> messages;
};

// keepsLevels tells whether the SAP's level survives the hand-over in that mode.
struct ModeCase {
    int mode;
    bool keepsLevels;
};
class SetDBPointerModeTest : public testing::TestWithParam<ModeCase> {
protected:
    ~SetDBPointerModeTest() override { ScriptorState::Instance().Reset(); }
};
} // namespace

// The flags start as 0xC5. A silenced SAP ends as 0xC0: the low bits with level 5 are cleared,
// while the two top bits for Peer and Local stay.
TEST_P(SetDBPointerModeTest, SilencesEverySapOutsideLoggingValidationAndReplay) {
    LumbrixTran engine;
    LoggingDB store;
    SapItem sap;
    sap.name = "SAP_A";
    sap.flags = 0xC5; // level 5, Peer and Local
    engine.filterSet.psSaps[3] = sap;
    engine.primaryDb.MutableEnums().InsertEnumerator("MSG_ID_X", 0x42);
    CTclDocument doc;
    doc.SetDBPointer(GetParam().mode, &engine, &store, nullptr, "");
    EXPECT_EQ(engine.filterSet.psSaps[3].flags, GetParam().keepsLevels ? 0xC5 : 0xC0);
    const auto handOver = ScriptorState::Instance().HandOver();
    ASSERT_TRUE(handOver);
    EXPECT_EQ(handOver->engine, &engine);
    EXPECT_EQ(handOver->store, &store);
    EXPECT_EQ(handOver->pcDb, &engine.secondaryDb);
    // The map is filled from the enumerators of primaryDb; at throws for a missing name, which
    // fails the test as well.
    EXPECT_EQ(handOver->enumeratorMap.at("MSG_ID_X"), 0x42);
}

// The generator ends each test name with the mode, such as "mode4", so that a failure names its
// case.
INSTANTIATE_TEST_SUITE_P(Modes, SetDBPointerModeTest,
                         testing::Values(ModeCase{1, true}, ModeCase{2, false}, ModeCase{3, false},
                                         ModeCase{4, true}, ModeCase{5, false}, ModeCase{6, true},
                                         ModeCase{7, false}),
                         [](const auto& info) { return "mode" + std::to_string(info.param.mode); });

// The first call gives the state an engine and a codec path to keep or replace. The second shows
// that a null engine is reported and leaves the former engine, while the codec path still changes.
TEST_F(CTclDocumentTest, ANullEngineKeepsTheFormerHandOverButStoresTheCodec) {
    LumbrixTran engine;
    LoggingDB store;
    doc.SetDBPointer(1, &engine, &store, nullptr, "/a/first.so");
    doc.SetDBPointer(1, nullptr, &store, nullptr, "/a/codec.so");
    EXPECT_EQ(messages, std::vector<std::string>{CTclDocument::kNullPointerText});
    EXPECT_EQ(ScriptorState::Instance().Codec().path, "/a/codec.so");
    EXPECT_EQ(ScriptorState::Instance().HandOver()->engine, &engine);
}

// The name is taken in lower case and then held: the report on bar.c changes neither text nor name
// until the flag is reset.
TEST_F(CTclDocumentTest, AssertFileNameComesFromTheFirstReportOnly) {
    doc.SetAssertFlag("ASSERT in Foo.C line 12");
    EXPECT_EQ(ScriptorState::Instance().AssertFileName(), "foo.c");
    doc.SetAssertFlag("ASSERT in bar.c line 1");
    EXPECT_EQ(ScriptorState::Instance().AssertText(), "ASSERT in Foo.C line 12");
    EXPECT_EQ(ScriptorState::Instance().AssertFileName(), "foo.c");
    doc.ResetAssertFlag();
    // A report without a file name leaves the name empty, which is why the next SetAssertFileName
    // is accepted and the one after it is not.
    doc.SetAssertFlag("fatal error 3");
    EXPECT_EQ(ScriptorState::Instance().AssertFileName(), "");
    doc.SetAssertFileName("x.c");
    doc.SetAssertFileName("y.c");
    EXPECT_EQ(ScriptorState::Instance().AssertFileName(), "x.c");
    // Directories in front of the name are kept and put in lower case too.
    EXPECT_EQ(AssertFileNameFromText("at path/src/Main.c"), "path/src/main.c");
}

// Without an armed event the dump ends silently, yet the dumping flag is cleared. With one, a
// single line is run and the event is dropped.
TEST_F(CTclDocumentTest, FinishMemoryDumpRunsTheLineOnlyForAnArmedEvent) {
    doc.SetDumpingFlag(true);
    doc.FinishMemoryDump(true);
    EXPECT_TRUE(view.executed.empty());
    EXPECT_FALSE(ScriptorState::Instance().dumping.load());

    ScriptorState::Instance().SetMemoryDumpEvent(std::make_shared<AEvent>());
    doc.SetDumpingFlag(true);
    doc.SetDumpErrFlag(true);
    doc.FinishMemoryDump(false);
    ASSERT_EQ(view.executed.size(), 1u);
    EXPECT_EQ(view.executed[0],
              "puts {Can't query memory or read memory fail! Finish dump.}; global g_dump; set g_dump 1;|1|0");
    EXPECT_FALSE(ScriptorState::Instance().MemoryDumpEvent());
    EXPECT_FALSE(ScriptorState::Instance().dumping.load());
}

// The path holds a blank, a backslash and brackets. Braces keep Tcl from splitting it at the
// blank, reading \b as an escape or running [x] as a command.
TEST_F(CTclDocumentTest, RunTheScriptQuotesThePathAsAListWord) {
    doc.OnTclExeOne("/my scripts/a\\b [x].tcl");
    ASSERT_EQ(view.executed.size(), 1u);
    EXPECT_EQ(view.executed[0], "source {/my scripts/a\\b [x].tcl}|0|1");
}

// With idle at 0 the ids 32782 and 32788 are disabled, while 32785 does not depend on it.
TEST_F(CTclDocumentTest, TclCommandsNeedAnIdleConsole) {
    doc.idle = 0;
    EXPECT_FALSE(doc.IsCommandEnabled(32782));
    EXPECT_FALSE(doc.IsCommandEnabled(32788));
    EXPECT_TRUE(doc.IsCommandEnabled(32785));
    doc.idle = 1;
    EXPECT_TRUE(doc.IsCommandEnabled(32787));
}

TEST_F(CTclDocumentTest, ResetStopsTheThreadAndRestartsEveryConsole) {
    MessageQueue queue;
    RecordingConsole console(&queue);
    ASSERT_TRUE(doc.StartThread(console.Ref()));
    TclThread* first = doc.Thread();
    // The reset has to meet a running interpreter, not one that is still starting.
    ASSERT_TRUE(first->ReadyEvent().Wait(30000));
    // Only the reset question is answered with yes; with another text the reset would be refused
    // and the thread would remain.
    doc.confirm = [](const std::string& text) { return text == CTclDocument::kResetQuestion; };
    doc.OnTclReset();
    EXPECT_EQ(doc.Thread(), nullptr);
    EXPECT_EQ(view.starts, 1);
    EXPECT_TRUE(messages.empty());
    // A refused question must leave the new thread alone and request no further start, so starts
    // stays at 1.
    doc.confirm = [](const std::string&) { return false; };
    ASSERT_TRUE(doc.StartThread(console.Ref()));
    doc.OnTclReset();
    EXPECT_NE(doc.Thread(), nullptr);
    EXPECT_EQ(view.starts, 1);
}

// One codec library and what is expected of it: whether a message appears and which entry points
// are found. A null path stands for no module at all.
struct CodecCase {
    const char* name;
    const char* path;
    bool message;
    bool unpack;
    bool dealloc;
    bool structFamily;
};

class CodecEntryPointTest : public testing::TestWithParam<CodecCase> {
protected:
    ~CodecEntryPointTest() override { ScriptorState::Instance().Reset(); }
};

TEST_P(CodecEntryPointTest, ResolvesTheEntryPointsItFinds) {
    // dlopen with a null path would return the main program itself, so that case skips the call.
    // RTLD_LOCAL keeps the symbols of one fake codec from being found through another.
    void* module = GetParam().path ? dlopen(GetParam().path, RTLD_NOW | RTLD_LOCAL) : nullptr;
    ASSERT_TRUE(module || !GetParam().path);
    std::vector<std::string> messages;
    CTclDocument doc;
    doc.messageBox = [&](const std::string& t) { messages.push_back(t); };
    doc.ResetRUZIRU(module, GetParam().path ? GetParam().path : "");
    const CodecEntryPoints codec = ScriptorState::Instance().Codec();
    EXPECT_EQ(!messages.empty(), GetParam().message);
    EXPECT_EQ(codec.qln_unpack != nullptr, GetParam().unpack);
    EXPECT_EQ(codec.struct_dealloc != nullptr, GetParam().dealloc);
    EXPECT_EQ(codec.struct_pack != nullptr, GetParam().structFamily);
    if (module)
        dlclose(module);
}

INSTANTIATE_TEST_SUITE_P(Variants, CodecEntryPointTest,
                         // The new interface packs with the struct family only; the
                         // old ones by name (qln_get_structure_id, qln_pack).
                         testing::Values(CodecCase{"none", nullptr, false, false, false, false},
                                         CodecCase{"full", LUMBRIX_FAKE_CODEC_FULL, true, false, true, true},
                                         CodecCase{"old", LUMBRIX_FAKE_CODEC_OLD, false, true, false, false},
                                         CodecCase{"missing", LUMBRIX_FAKE_CODEC_MISSING, true, false, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

using CtestCommandTest = TclThreadFixture;

TEST_F(CtestCommandTest, UnpacksThroughTheCodecWhenItHasAnUnpackEntry) {
    TempDir dir;
    const std::string log = dir.File("codec.log");
    // The fake codec writes its calls to the file named here, which is how the test sees which
    // entry was used.
    setenv("LUMBRIX_FAKE_CODEC_LOG", log.c_str(), 1);
    void* module = dlopen(LUMBRIX_FAKE_CODEC_OLD, RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(module);
    {
        // The document is gone before the thread starts, so the command can only find the codec
        // through ScriptorState.
        CTclDocument doc;
        doc.ResetRUZIRU(module, LUMBRIX_FAKE_CODEC_OLD);
    }
    Start();
    EXPECT_EQ(Run("ctest"), "");
    EXPECT_NE(ReadWholeFile(log).find("qln_unpack"), std::string::npos);
    // The order matters: first the thread that may call the codec ends, then its entry points are
    // dropped, and only then is the library unloaded.
    thread.reset();
    ScriptorState::Instance().Reset();
    dlclose(module);
}

namespace {
// A cancelled thread leaves Tcl's data of that thread (its thread-specific
// table) behind; the leak check of the process that cancelled one lets
// Tcl's own allocations go.
bool g_cancelledATclThread = false;
} // namespace

// LeakSanitizer looks this function up by its plain C name and takes suppression rules from it.
// The rule applies only once a thread was cancelled, so that other runs still report leaks from
// Tcl.
extern "C" const char* __lsan_default_suppressions() {
    return g_cancelledATclThread ? "leak:libtcl8.6.so\n" : "";
}

namespace {
AEvent g_blocked{AEvent::ManualReset, false};
// Runs on the Tcl thread and tells the test that the script line has begun.
int TestBlocked(ClientData, Tcl_Interp*, int, Tcl_Obj* const[]) {
    g_blocked.Set();
    return TCL_OK;
}
} // namespace

TEST(CTclDocumentEndTest, TheDocumentsEndEndsAThreadTheStopCannotReach) {
    // The thread waits in the open of a pipe nobody writes: no stop reaches it.
    TempDir dir;
    const std::string fifo = dir.File("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    MessageQueue queue;
    RecordingConsole console(&queue);
    // Kept outside the block, because the thread is looked up by this id after the document has
    // gone.
    uint32_t tid = 0;
    {
        CTclDocument doc;
        std::vector<std::string> messages;
        doc.messageBox = [&](const std::string& text) { messages.push_back(text); };
        TclThreadOptions o;
        o.onInterpReady = [](Tcl_Interp* interp) {
            Tcl_CreateObjCommand(interp, "testblocked", TestBlocked, nullptr, nullptr);
        };
        ASSERT_TRUE(doc.StartThread(console.Ref(), o));
        ASSERT_TRUE(doc.Thread()->ReadyEvent().Wait(30000));
        tid = doc.Thread()->ThreadId();
        // Opening a FIFO for reading blocks until someone opens it for writing. testblocked comes
        // first in the line, as nothing behind the open would run.
        doc.Thread()->PushCommand("testblocked; gets [open " + fifo + " r]");
        ASSERT_TRUE(g_blocked.Wait(30000));
        // Until the thread sits in the open (system call openat).
        const std::string syscall = "/proc/self/task/" + std::to_string(tid) + "/syscall";
        // The event is set shortly before the open, so the test still polls, about 30 seconds at
        // most, until the kernel reports the thread inside the call.
        for (int i = 0; i < 30000 && ReadWholeFile(syscall).rfind("257 ", 0) != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(ReadWholeFile(syscall).rfind("257 ", 0), 0u);
        // Set before the block ends, since the document's destructor is what cancels the thread.
        g_cancelledATclThread = true;
    }
    const std::string task = "/proc/self/task/" + std::to_string(tid);
    struct stat st {};
    // The kernel removes the task's directory when the thread ends, so a failing stat means that
    // it is gone.
    const bool gone = stat(task.c_str(), &st) != 0;
    EXPECT_TRUE(gone) << "the Tcl thread runs on";
    if (!gone) {
        // Let it go, so that the test ends.
        const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        // Opening the write end releases the blocked reader, and closing it gives the reader end
        // of file. With O_NONBLOCK the open fails instead of hanging when no reader is there.
        if (fd >= 0)
            close(fd);
    }
}

namespace {
// testwaitid: the next wait id of the interpreter.
int TestWaitId(ClientData, Tcl_Interp* interp, int, Tcl_Obj* const[]) {
    // Each call uses up an id, so a second call in the same interpreter gives the next number.
    Tcl_SetObjResult(interp, Tcl_NewIntObj(TclThread::Current()->NextWaitId()));
    return TCL_OK;
}

// A console view that starts a real thread, as the console window does.
class ThreadStartingView : public TclConsoleViewHooks {
public:
    ThreadStartingView(CTclDocument& doc, ReceiverRef console) : doc_(doc), console_(std::move(console)) {}
    void ExecuteCommand(const std::string&, int, int) override {}
    void StartTclThread() override {
        TclThreadOptions options;
        options.onInterpReady = [](Tcl_Interp* interp) {
            Tcl_CreateObjCommand(interp, "testwaitid", TestWaitId, nullptr, nullptr);
        };
        // The test command is registered at every start, because a reset brings a new interpreter
        // that does not know it.
        doc_.StartThread(console_, std::move(options));
    }

private:
    CTclDocument& doc_;
    ReceiverRef console_;
};
} // namespace

TEST_F(CTclDocumentTest, AForcedResetGivesEveryCommandAgainAndWaitIdsFromOne) {
    MessageQueue queue;
    RecordingConsole console(&queue);
    ThreadStartingView starter(doc, console.Ref());
    doc.AddConsoleView(&starter);
    doc.confirm = [](const std::string&) { return true; };
    // Runs one line and returns only what it printed: the output position is noted first, then
    // messages are pumped until the prompt count changes, which marks the end of the line.
    auto run = [&](const std::string& line) {
        const int prompts = console.prompts;
        const size_t from = console.output.size();
        doc.Thread()->PushCommand(line);
        while (console.prompts == prompts)
            queue.WaitAndPump(-1);
        return console.output.substr(from);
    };
    starter.StartTclThread();
    for (int start = 0; start < 2; ++start) {
        console.thread = doc.Thread();
        ASSERT_NE(console.thread, nullptr);
        while (console.prompts == 0)
            queue.WaitAndPump(-1);
        EXPECT_TRUE(console.thread->WaitThreadRunning());
        std::string listed = run("join [info commands] { }");
        ASSERT_GE(listed.size(), 2u);
        // The trailing line break is cut off and blanks are put around the list, so that each name
        // is found as a whole word: " wait " does not match inside "bwait".
        listed = " " + listed.substr(0, listed.size() - 2) + " ";
        for (const std::string& name : TclCommandNames())
            EXPECT_NE(listed.find(" " + name + " "), std::string::npos) << name << " after start " << start;
        EXPECT_EQ(run("testwaitid"), "1\r\n");
        EXPECT_EQ(run("testwaitid"), "2\r\n");
        // Cleared before the reset, so that the loop above waits for the first prompt of the new
        // thread and not for an old one.
        console.prompts = 0;
        doc.OnTclReset();
    }
    // starter is local while the fixture's document lives on, so it must be taken off the list.
    // The last reset has started one more thread, which is ended while its console still exists.
    doc.RemoveConsoleView(&starter);
    doc.TerminateTclThread();
}

// Reset TCL Interpreter frees a console whose script waits without limit:
// the wait ends on the stop and the thread with it (nothing is left stuck).
TEST_F(CTclDocumentTest, ResetEndsAWaitWithoutLimit) {
    ScriptorState::Instance().connected = true;
    MessageQueue queue;
    RecordingConsole console(&queue);
    ASSERT_TRUE(doc.StartThread(console.Ref()));
    console.thread = doc.Thread();
    ASSERT_TRUE(console.thread->ReadyEvent().Wait(30000));
    // A numeric code needs no message database. The test hands over no store, so no record can
    // satisfy the wait and only the stop can end it.
    console.thread->PushCommand("wait -1 {msgcode == 1}");
    // The count rises when the script has registered its wait, so the reset does not come before
    // the command has run.
    while (console.thread->WaitList().Count() == 0)
        queue.WaitAndPump(10);
    doc.confirm = [](const std::string&) { return true; };
    doc.OnTclReset();
    console.thread = nullptr;
    EXPECT_EQ(doc.Thread(), nullptr);
    // The text behind the check is evaluated only on failure, so front() is not called on an empty
    // list.
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_EQ(view.starts, 1);
}
