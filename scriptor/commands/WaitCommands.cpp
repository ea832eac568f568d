/*
 * Implements the script commands that wait for target messages and the checks for unexpected
 * output. A blocking command puts an entry in the thread's wait list and sleeps until the list's
 * event, the stop event or the time limit; a handler command registers its entry and returns at
 * once with an id, which the kill command of the same kind takes. The functions keep no state of
 * their own: entries, events and collected output belong to the TclThread and its wait list. Each
 * command first gets that thread and returns TCL_ERROR when it gets null.
 */
#include "WaitCommands.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "CommandHelpers.h"
#include "TclThread.h"
#include "TclWaitList.h"

namespace {
// "timer_scale": created as 1 when missing; 0 counts as 1.
int64_t TimerScale(Tcl_Interp* interp) {
    Tcl_Obj* value = Tcl_GetVar2Ex(interp, "timer_scale", nullptr, TCL_GLOBAL_ONLY);
    if (!value) {
        Tcl_SetVar2Ex(interp, "timer_scale", nullptr, Tcl_NewIntObj(1), TCL_GLOBAL_ONLY);
        return 1;
    }
    int scale = 0;
    // The null interpreter keeps Tcl from writing its own error text into the command result; a
    // value that is not an integer counts as 1.
    if (Tcl_GetIntFromObj(nullptr, value, &scale) != TCL_OK || scale == 0)
        return 1;
    return scale;
}

// What ended a blocking wait. BlockOnWait sets it from the index of the event that fired.
enum class BlockedWaitEnd { Message, TimeOut, Stop };

// Registers a wait of kind 0 and blocks on TclWaitEvent or the stop event.
bool BlockOnWait(TclThread& thread, Tcl_Interp* interp, const std::string& expression, int64_t timeoutMs,
                 BlockedWaitEnd& end, int& id) {
    TclWaitList& waits = thread.WaitList();
    // The reset must come before the entry is added: a signal left from an earlier wait would end
    // this one at once, and a reset after adding could wipe out a match that had just arrived.
    waits.WaitEvent().Reset();
    id = thread.NextWaitId();
    std::string error;
    if (!waits.AddWaitFromExpression(expression, TclWaitEntry::kWait, id, "", 0, error)) {
        AppendResult(interp, error);
        return false;
    }
    // The order fixes the meaning of r below: 0 is the stop event, 1 the wait event, and another
    // value counts as a time-out. A negative time limit waits without end.
    AEvent* events[] = {&thread.StopEvent(), &waits.WaitEvent()};
    const int r = WaitForAnyEvent(events, 2, timeoutMs < 0 ? kInfinite : timeoutMs);
    end = r == 0 ? BlockedWaitEnd::Stop : r == 1 ? BlockedWaitEnd::Message : BlockedWaitEnd::TimeOut;
    waits.WaitEvent().Reset();
    // True means that the wait took place, however it ended. After a time-out the entry is still
    // in the list, so the caller has to remove it by id.
    return true;
}

// Shared body of the four handler commands. It does not block; the optional sleep argument is
// accepted for xwait alone.
int RegisterHandlerWait(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[], int kind) {
    TclThread* thread = EnterConnectedCommand(interp);
    if (!thread)
        return TCL_ERROR;
    const bool xwait = kind == TclWaitEntry::kXwait;
    if (objc != 3 && !(xwait && objc == 4)) {
        Tcl_WrongNumArgs(interp, 1, objv, xwait ? "<expr> <procName> [sleep]" : "<expr> <procName>");
        return TCL_ERROR;
    }
    const int id = thread->NextWaitId();
    int sleep = 0;
    // Four words get this far for xwait only, because of the count check above; otherwise sleep
    // stays 0.
    if (objc == 4 && Tcl_GetIntFromObj(nullptr, objv[3], &sleep) != TCL_OK) {
        AppendResult(interp, "Invalid sleep time\r\n");
        return TCL_ERROR;
    }
    std::string error;
    if (!thread->WaitList().AddWaitFromExpression(Tcl_GetString(objv[1]), kind, id, Tcl_GetString(objv[2]), sleep,
                                                  error)) {
        AppendResult(interp, error);
        return TCL_ERROR;
    }
    // The id becomes the command's result, so that the script can pass it to the kill command
    // later.
    AppendResult(interp, std::to_string(id));
    return TCL_OK;
}

// Removes an entry by id and kind together. An unknown id still returns TCL_OK, so killing a wait
// twice does not abort a script.
int KillWait(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[], int kind, const char* name,
             const char* invalidText) {
    TclThread* thread = TclThread::EnterCommand(interp, objc, objv, 2, "<id>");
    if (!thread)
        return TCL_ERROR;
    int id = 0;
    if (Tcl_GetIntFromObj(nullptr, objv[1], &id) != TCL_OK) {
        AppendResult(interp, std::string("Usage: ") + name + " <id>\r\n");
        return TCL_ERROR;
    }
    // The removal stands first in the condition, so it runs even when invalidText is null; null
    // just silences the message.
    if (!thread->WaitList().RemoveWait(id, kind) && invalidText)
        AppendResult(interp, invalidText);
    return TCL_OK;
}
} // namespace

namespace WaitCommands {

// Blocks the script until a match, the time limit or a stop. A time-out returns TCL_OK with a
// text, so a script has to read the result to notice it; a stop returns TCL_ERROR.
int Wait(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    TclThread* thread = EnterConnectedCommand(interp);
    if (!thread)
        return TCL_ERROR;
    if (objc != 3) {
        Tcl_WrongNumArgs(interp, 1, objv, "<int-timeout> <expr>");
        return TCL_ERROR;
    }
    int timeout = 0;
    if (Tcl_GetIntFromObj(nullptr, objv[1], &timeout) != TCL_OK) {
        AppendResult(interp, "Usage: wait <int-timeout> <expr>\r\n");
        return TCL_ERROR;
    }
    BlockedWaitEnd end{};
    int id = 0;
    // The product is formed in 64 bits: a timeout of 3000000 with a scale of 1000 gives
    // 3000000000, which a 32-bit int could not hold.
    if (!BlockOnWait(*thread, interp, Tcl_GetString(objv[2]), int64_t{timeout} * TimerScale(interp), end, id))
        return TCL_ERROR;
    switch (end) {
    case BlockedWaitEnd::Message:
        return TCL_OK;
    case BlockedWaitEnd::TimeOut:
        AppendResult(interp, "wait command: Time Out Happened....Stop Waiting\r\n");
        // Without this the abandoned entry would stay registered and could match a later message.
        thread->WaitList().RemoveWait(id, TclWaitEntry::kWait);
        return TCL_OK;
    default:
        AppendResult(interp, "Force to stop in wait command\r\n");
        return TCL_ERROR;
    }
}

int Bwait(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    return RegisterHandlerWait(interp, objc, objv, TclWaitEntry::kBwait);
}
int Dwait(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    return RegisterHandlerWait(interp, objc, objv, TclWaitEntry::kDwait);
}
int Cwait(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    return RegisterHandlerWait(interp, objc, objv, TclWaitEntry::kCwait);
}
int Xwait(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    return RegisterHandlerWait(interp, objc, objv, TclWaitEntry::kXwait);
}

// Unlike the other three kill commands, this one passes null and says nothing about an unknown id.
int KillBwait(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    return KillWait(interp, objc, objv, TclWaitEntry::kBwait, "killbwait", nullptr);
}
int KillDwait(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    return KillWait(interp, objc, objv, TclWaitEntry::kDwait, "killdwait", "Killdwait: Invalid Wait Id\r\n");
}
int KillCwait(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    return KillWait(interp, objc, objv, TclWaitEntry::kCwait, "killcwait", "Killcwait: Invalid Wait Id\r\n");
}
int KillXwait(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    return KillWait(interp, objc, objv, TclWaitEntry::kXwait, "killxwait", "Killxwait: Invalid Wait Id\r\n");
}

int CancelBlockWaiting(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    TclThread* thread = TclThread::EnterCommand(interp, objc, objv, 1, "");
    if (!thread)
        return TCL_ERROR;
    // The cancel event is set first, so a waiter woken by the ready event finds the cancellation
    // already signalled.
    thread->CancelBlockWaitingEvent().Set();
    thread->ReadyToBlockWaitEvent().Set();
    return TCL_OK;
}

int KillAllWait(ClientData, Tcl_Interp*, int, Tcl_Obj* const[]) {
    TclThread* thread = TclThread::CurrentUnlessStopped();
    if (!thread)
        return TCL_ERROR;
    thread->WaitList().Clear();
    return TCL_OK;
}

// Does not block, despite its name: it resets the ready event that CancelBlockWaiting sets.
int WaitCancelBlockWaitingReady(ClientData, Tcl_Interp*, int, Tcl_Obj* const[]) {
    TclThread* thread = TclThread::CurrentUnlessStopped();
    if (!thread)
        return TCL_ERROR;
    thread->ReadyToBlockWaitEvent().Reset();
    return TCL_OK;
}

int GpsInfo(ClientData, Tcl_Interp* interp, int, Tcl_Obj* const[]) {
    TclThread* thread = EnterConnectedCommand(interp);
    if (!thread)
        return TCL_ERROR;
    // A sentence already held by the wait list is answered without waiting.
    const std::string cached = thread->WaitList().GpsSentence();
    if (!cached.empty()) {
        AppendResult(interp, cached);
        return TCL_OK;
    }
    BlockedWaitEnd end{};
    int id = 0;
    // The limit is a fixed 5000 ms; timer_scale is not applied here.
    if (!BlockOnWait(*thread, interp, "msgcode==GPS", 5000, end, id))
        return TCL_ERROR;
    switch (end) {
    case BlockedWaitEnd::Message:
        // The match brings no text with it, so the sentence is read from the wait list again.
        AppendResult(interp, thread->WaitList().GpsSentence());
        return TCL_OK;
    case BlockedWaitEnd::TimeOut:
        AppendResult(interp, "gpsinfo: Time Out Happened....No GPS Data!\r\n");
        thread->WaitList().RemoveWait(id, TclWaitEntry::kWait);
        return TCL_OK;
    default:
        AppendResult(interp, "Force to stop in wait command\r\n");
        return TCL_ERROR;
    }
}

int EnableCheckUnexpectedOutputMsg(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    TclThread* thread = TclThread::EnterCommand(interp, objc, objv, 2, "[1|0]");
    if (!thread)
        return TCL_ERROR;
    int value = 0;
    if (Tcl_GetIntFromObj(nullptr, objv[1], &value) != TCL_OK) {
        AppendResult(interp, "\r\n Usage: enable_check_unexpected_output_msg [1|0]");
        return TCL_ERROR;
    }
    // Just 1 switches the check on; another integer, such as 2, switches it off.
    thread->WaitList().SetCheckUnexpectedOutput(value == 1);
    return TCL_OK;
}

int CheckUnexpectedOutputMsg(ClientData, Tcl_Interp* interp, int, Tcl_Obj* const[]) {
    TclThread* thread = TclThread::CurrentUnlessStopped();
    if (!thread)
        return TCL_ERROR;
    // The answer is in the result, not the return code: "1" for nothing collected, "-1" otherwise.
    // The list is not cleared, so asking again is possible.
    AppendResult(interp, thread->WaitList().UnexpectedOutput().empty() ? "1" : "-1");
    return TCL_OK;
}

int GetUnexpectedOutputMsgError(ClientData, Tcl_Interp* interp, int, Tcl_Obj* const[]) {
    TclThread* thread = TclThread::CurrentUnlessStopped();
    if (!thread)
        return TCL_ERROR;
    std::string text = "Error! Unexpected output message: ";
    // Works on a copy, which stays valid after the list is cleared below. With nothing collected
    // the result is the bare prefix.
    const std::vector<std::string> list = thread->WaitList().UnexpectedOutput();
    for (size_t i = 0; i < list.size(); ++i) {
        if (i)
            text += ", ";
        text += list[i];
    }
    thread->WaitList().ClearUnexpectedOutput();
    AppendResult(interp, text);
    return TCL_OK;
}

int SetTestModule(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    TclThread* thread = TclThread::EnterCommand(interp, objc, objv, 2, "($test_module_id,)+");
    if (!thread)
        return TCL_ERROR;
    std::set<uint32_t> modules;
    const std::string list = Tcl_GetString(objv[1]);
    size_t start = 0;
    while (start <= list.size()) {
        // Without a further comma, find gives npos and min turns it into the list's length. For
        // "3,,7" the parts are "3", an empty one that is skipped, and "7"; start then becomes 5,
        // past the length 4, and the loop ends.
        const size_t comma = std::min(list.find(',', start), list.size());
        const std::string part = list.substr(start, comma - start);
        if (!part.empty())
            modules.insert(static_cast<uint32_t>(std::strtoul(part.c_str(), nullptr, 10)));
        start = comma + 1;
    }
    thread->WaitList().SetTestModules(std::move(modules));
    return TCL_OK;
}

} // namespace WaitCommands
