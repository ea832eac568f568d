// The target control commands of the script console (TargetControl.h).
#include "TargetControl.h"

#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "AEvent.h"
#include "CommandHelpers.h"
#include "LumbrixTran.h"
#include "MainFrameRequests.h"
#include "ScriptorState.h"
#include "TclThread.h"

namespace TargetControl {

namespace {

// Atomic because the setter may store a new value while the Tcl thread is reading the pause.
// WaitForAssert loads it once per wait, so a change takes effect from the next wait on.
std::atomic<int64_t> g_assertPauseMs{3000};
std::atomic<int64_t> g_rebootPauseMs{1000};
// The longest wait of assert_resetm for the dump event, 5 seconds. RunDumpSequence takes the limit
// as a parameter, so other callers can choose their own.
constexpr int64_t kDumpEventWaitMs = 5000;

// The dump path of the armed sequence; the posted dump request carries a
// copy of its own.
std::mutex g_dumpPathMutex;
// Guarded by g_dumpPathMutex. Read it through DumpPath(), which hands out a copy, so that no
// caller keeps a reference after the lock is gone.
std::string g_dumpPath;

// An engine command of resetm and its kin: TCL_OK, or failText with the
// time span around the attempt.
template <class Fn> int EngineCommand(Tcl_Interp* interp, const std::string& failText, Fn command) {
    // The clock is read before the engine is fetched and again when the error text is built, so
    // the reported span covers the whole attempt.
    const std::string from = LocalClockText();
    LumbrixTran* engine = HandOverEngine();
    // A null engine takes the same path as a command the engine refuses: the script sees one
    // failure text for both.
    if (engine && command(*engine))
        return TCL_OK;
    AppendResult(interp, failText + TimeSpanText(from, LocalClockText()));
    return TCL_ERROR;
}

// The not-connected answer of resetm and rebootm (with a line end) and of
// the assert and RAZE commands (the result set, without one).
bool RefuseUnconnected(Tcl_Interp* interp, bool lineEnd) {
    // True means that the command has been refused and the text is already in place, so the caller
    // only has to return TCL_ERROR.
    if (TargetConnected())
        return false;
    if (lineEnd) {
        AppendResult(interp, std::string(TclThread::kConnectFirst) + "\r\n");
    } else {
        Tcl_SetObjResult(interp, Tcl_NewStringObj(TclThread::kConnectFirst, -1));
    }
    return true;
}

// Answers with the string "1" or "0", which a script can use directly as a condition, as in if
// {[isdumping]}.
int Flag(Tcl_Interp* interp, bool value) {
    Tcl_SetObjResult(interp, Tcl_NewStringObj(value ? "1" : "0", -1));
    return TCL_OK;
}

// Shared body of start_RAZE and stop_RAZE. The stop test comes first, so a stopped script ends
// before the connection is looked at.
int Raze(Tcl_Interp* interp, bool start) {
    if (!TclThread::CurrentUnlessStopped())
        return TCL_ERROR;
    if (RefuseUnconnected(interp, false))
        return TCL_ERROR;
    const std::string from = LocalClockText();
    // Stays 0 when there is no engine to fill it in, and RazeReason(0) then gives "Failed to send
    // command.". With status 2 on a start, the text reads "Failed to start RAZE! Timeout. Please
    // check the connection!" followed by the time span.
    int status = 0;
    LumbrixTran* engine = HandOverEngine();
    if (engine && engine->StartStopRaze(start, false, &status))
        return TCL_OK;
    AppendResult(interp, std::string(start ? "Failed to start RAZE! " : "Failed to stop RAZE! ") + RazeReason(status) +
                       " Please check the connection!\r\n" + TimeSpanText(from, LocalClockText()));
    return TCL_ERROR;
}

// One line of the sequence: queued, then worked off by the command trace
// of "lumbrix_dummy".
void RunLine(TclThread& thread, Tcl_Interp* interp, const std::string& line) {
    // The line must be in the queue before the dummy command is evaluated, because evaluating that
    // command is what triggers the queued work. The evaluation result is not looked at, so a
    // failing line does not end the sequence.
    thread.PushCommand(line);
    Tcl_EvalEx(interp, "lumbrix_dummy", -1, 0);
}

} // namespace

void SetAssertPauseMs(int64_t ms) {
    g_assertPauseMs = ms;
}

void SetRebootPauseMs(int64_t ms) {
    g_rebootPauseMs = ms;
}

const char* RazeReason(int status) {
    switch (status) {
    case 1:
        return "Received wrong report data.";
    case 2:
        return "Timeout.";
    default:
        return "Failed to send command.";
    }
}

// Accepts whole decimal numbers from 0 up, and the exact word INFINITE. The value -1 can therefore
// only come from INFINITE, and SetUtTimeoutValue relies on that when it tests for a negative
// number. On false, milliseconds is left untouched.
bool ParseUtTimeout(const std::string& word, int64_t& milliseconds) {
    if (word == "INFINITE") {
        milliseconds = -1;
        return true;
    }
    char* end = nullptr;
    const long long value = std::strtoll(word.c_str(), &end, 10);
    // The empty word needs its own test: strtoll reads nothing there, yet end points at the
    // terminating zero and would pass as fully read. "12x" fails because end stops at the x, and
    // "-1" fails on the sign.
    if (word.empty() || *end != '\0' || value < 0)
        return false;
    milliseconds = value;
    return true;
}

std::string DumpPath() {
    std::lock_guard lock(g_dumpPathMutex);
    return g_dumpPath;
}

// Looks at the flag at most twice. An assert that arrives during the pause is noticed only when
// the pause ends, while a flag that is already set costs no wait at all.
bool WaitForAssert(TclThread& thread) {
    ScriptorState& state = ScriptorState::Instance();
    if (state.assertFlag.load())
        return true;
    // Waiting on the stop event instead of sleeping lets a stopped script leave the pause early.
    // The answer is still the flag's value at that moment, not whether a stop came.
    thread.StopEvent().Wait(g_assertPauseMs.load());
    return state.assertFlag.load();
}

void RunDumpSequence(TclThread& thread, Tcl_Interp* interp, AEvent& dumpEvent, int64_t dumpWaitMs, bool sayDone) {
    // Taken once, so the printed line and the dump request name the same path even if the sequence
    // is armed again with another one meanwhile.
    const std::string path = DumpPath();
    // The path as one list word: braces or brackets in it print as typed.
    const std::string said = "Assert or fatal error!!!! Wait for memory dump...(path: " + path + ")";
    const char* words[] = {said.c_str()};
    // Tcl_Merge allocates the quoted word, so it has to go back through Tcl_Free. RunLine gets a
    // string of its own built from it, which is why it can be freed right afterwards.
    char* merged = Tcl_Merge(1, words);
    RunLine(thread, interp, std::string("puts ") + merged + ";");
    Tcl_Free(merged);

    // The stop event sits beside the dump event so that even the wait without a limit can be
    // ended. Which of them fired, or whether time ran out, is not examined: the sequence goes on
    // in each case.
    AEvent* events[] = {&dumpEvent, &thread.StopEvent()};
    WaitForAnyEvent(events, 2, dumpWaitMs < 0 ? kInfinite : dumpWaitMs);
    if (sayDone)
        RunLine(thread, interp, "puts {Wait Tcl Memory Dump Event done!};");

    WindowMessage dump;
    dump.id = UM_START_MEMORY_DUMP;
    dump.payload = OwnedPayload::Own(new std::string(path));
    MainFrameRequests::PostToMainFrame(std::move(dump));
    // A pending abort timer is cancelled first so that it cannot fire during the dump; info exists
    // covers scripts that never set one. g_dump gets its value 0 before vwait starts, since vwait
    // returns on a later write to the variable.
    RunLine(thread, interp,
            "if {[info exists abort_handle]!=0} then {after cancel $abort_handle;}; variable ::g_dump 0; vwait g_dump;");
    // The waiting time comes from the script's global RestartTargetWaitTime, in milliseconds. The
    // reset is sent before the pause, so the pause gives the target time to come up before the
    // script reports that it is done.
    RunLine(thread, interp,
            "global RestartTargetWaitTime; puts \"Memory dump done. Wait to reboot ($RestartTargetWaitTime ms)...\"; "
            "resetm; after $RestartTargetWaitTime; puts {Reboot done.\\r\\n};");
}

int Resetm(ClientData, Tcl_Interp* interp, int, Tcl_Obj* const[]) {
    if (!TclThread::CurrentUnlessStopped())
        return TCL_ERROR;
    if (RefuseUnconnected(interp, true))
        return TCL_ERROR;
    return EngineCommand(interp, "Send resetm command fail! Please check the connection!\r\n",
                         [](LumbrixTran& e) {
                             int out = 0;
                             // The engine call needs a place for its output, but only its bool
                             // result decides between success and the error text.
                             return e.RebootTarget(&out);
                         });
}

int Rebootm(ClientData, Tcl_Interp* interp, int, Tcl_Obj* const[]) {
    TclThread* thread = TclThread::CurrentUnlessStopped();
    if (!thread)
        return TCL_ERROR;
    if (RefuseUnconnected(interp, true))
        return TCL_ERROR;
    const int result = EngineCommand(interp, "Send rebootm command fail! Please check the connection!\r\n",
                                     [](LumbrixTran& e) {
                                         int out = 0;
                                         return e.RebootForMmiAutoTest(&out);
                                     });
    // The pause follows only a reboot that was sent. A stop cuts it short, and the command still
    // returns TCL_OK because the reboot itself succeeded.
    if (result == TCL_OK)
        thread->StopEvent().Wait(g_rebootPauseMs.load());
    return result;
}

int ForceAssertTarget(ClientData, Tcl_Interp* interp, int, Tcl_Obj* const[]) {
    if (!TclThread::CurrentUnlessStopped())
        return TCL_ERROR;
    if (RefuseUnconnected(interp, false))
        return TCL_ERROR;
    return EngineCommand(interp, "Failed to assert target! Please check the connection!\r\n", [](LumbrixTran& e) {
        int out = 0;
        return e.ForceAssert(&out);
    });
}

int StartRaze(ClientData, Tcl_Interp* interp, int, Tcl_Obj* const[]) {
    return Raze(interp, true);
}

int StopRaze(ClientData, Tcl_Interp* interp, int, Tcl_Obj* const[]) {
    return Raze(interp, false);
}

// Makes no connected test of its own: a missing engine and a refused injection both end in the
// same text.
int SendAtCommand(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (!TclThread::EnterCommand(interp, objc, objv, 2, "<at command string>"))
        return TCL_ERROR;
    LumbrixTran* engine = HandOverEngine();
    int out = 0;
    if (engine && engine->InjectAtCommand(Tcl_GetString(objv[1]), &out))
        return TCL_OK;
    AppendResult(interp, "Failed to send AT command, please check the connection.\r\n");
    return TCL_ERROR;
}

int IsDumping(ClientData, Tcl_Interp* interp, int, Tcl_Obj* const[]) {
    if (!TclThread::CurrentUnlessStopped())
        return TCL_ERROR;
    return Flag(interp, ScriptorState::Instance().dumping.load());
}

int IsDumpErr(ClientData, Tcl_Interp* interp, int, Tcl_Obj* const[]) {
    if (!TclThread::CurrentUnlessStopped())
        return TCL_ERROR;
    return Flag(interp, ScriptorState::Instance().dumpError.load());
}

int QAssert(ClientData, Tcl_Interp* interp, int, Tcl_Obj* const[]) {
    if (!TclThread::CurrentUnlessStopped())
        return TCL_ERROR;
    ScriptorState& state = ScriptorState::Instance();
    // Without an assert the command succeeds with nothing appended, so a script can call it at any
    // time without catching an error.
    if (state.assertFlag.load())
        AppendResult(interp, state.AssertText());
    return TCL_OK;
}

int QAssertFileName(ClientData, Tcl_Interp* interp, int, Tcl_Obj* const[]) {
    if (!TclThread::CurrentUnlessStopped())
        return TCL_ERROR;
    ScriptorState& state = ScriptorState::Instance();
    if (state.assertFlag.load())
        AppendResult(interp, state.AssertFileName());
    return TCL_OK;
}

int SetUtTimeoutValue(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (!TclThread::EnterCommand(interp, objc, objv, 2, "<Timeout_Value>"))
        return TCL_ERROR;
    int64_t ms = 0;
    // The word is checked before the engine is asked for, so a bad value is an error whether or
    // not an engine is there.
    if (!ParseUtTimeout(Tcl_GetString(objv[1]), ms)) {
        AppendResult(interp, "TCL set_ut_timeout_value error: The timeout value must be \"INFINITE\" or larger than -1.\r\n");
        return TCL_ERROR;
    }
    if (LumbrixTran* engine = HandOverEngine()) {
        // ParseUtTimeout marks INFINITE as -1, and that has an engine call of its own; 0 and above
        // are passed on as milliseconds.
        if (ms < 0)
            engine->SetUtTimeoutInfinite();
        else
            engine->SetUtTimeout(ms);
    }
    return TCL_OK;
}

// Works in two calls. With a path it arms the sequence and returns; without one it checks for an
// assert and, if there is one, runs the dump and reboot. The memory dump event in ScriptorState is
// what marks the sequence as armed.
int AssertResetm(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    TclThread* thread = TclThread::CurrentUnlessStopped();
    if (!thread)
        return TCL_ERROR;
    if (objc > 2) {
        Tcl_WrongNumArgs(interp, 1, objv, "[<DumpFilePath>]");
        return TCL_ERROR;
    }
    ScriptorState& state = ScriptorState::Instance();
    if (objc == 2) {
        {
            // The inner block drops the lock before the message goes to the main frame. DumpPath()
            // takes the same mutex, so holding it across the send could block a reader.
            std::lock_guard lock(g_dumpPathMutex);
            g_dumpPath = Tcl_GetString(objv[1]);
        }
        WindowMessage autoDumpOff;
        autoDumpOff.id = UM_TCL_SETAUTODUMP;
        MainFrameRequests::SendToMainFrame(autoDumpOff);
        // An event that exists is reset rather than replaced, so whoever holds it keeps waiting on
        // the right object and a signal left from an earlier dump does not count for this one.
        if (std::shared_ptr<AEvent> event = state.MemoryDumpEvent())
            event->Reset();
        else
            state.SetMemoryDumpEvent(std::make_shared<AEvent>(AEvent::ManualReset, false));
        return TCL_OK;
    }
    // This shared pointer keeps the event alive through the whole sequence, even if the state lets
    // go of it meanwhile. A null one means that nothing is armed, and the call then does nothing.
    std::shared_ptr<AEvent> event = state.MemoryDumpEvent();
    if (!event)
        return TCL_OK;
    // No assert within the pause disarms the sequence. A further call without a path then returns
    // at the null test until a new path arms it again.
    if (!WaitForAssert(*thread)) {
        state.SetMemoryDumpEvent(nullptr);
        return TCL_OK;
    }
    RunDumpSequence(*thread, interp, *event, kDumpEventWaitMs, true);
    // The main program forgets the event when it ends the dump.
    Tcl_ResetResult(interp);
    // The error return ends the calling script, unless it catches the error, because the target
    // has been through an assert and a reboot.
    AppendResult(interp, "Assert or fatal error!!!!\r\n");
    return TCL_ERROR;
}

} // namespace TargetControl
