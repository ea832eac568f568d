#pragma once
// Small helpers the script command groups share.
#include <tcl.h>

#include <string>

#include "ScriptorState.h"
#include "TclThread.h"

// Appends text to the interpreter's result.
inline void AppendResult(Tcl_Interp* interp, const std::string& text) {
    Tcl_AppendResult(interp, text.c_str(), static_cast<char*>(nullptr));
}

// The engine the main program handed over (null before the hand-over).
inline LumbrixTran* HandOverEngine() {
    const auto handOver = ScriptorState::Instance().HandOver();
    return handOver ? handOver->engine : nullptr;
}

// The line that closes a failure report with the clock times (LocalClockText)
// around the attempt.
inline std::string TimeSpanText(const std::string& from, const std::string& to) {
    return "Time:from " + from + " to " + to + "!\r\n";
}

// Whether the main program is connected to the target.
inline bool TargetConnected() {
    return ScriptorState::Instance().connected.load();
}

// The start of a command that needs the target: the thread as
// CurrentUnlessStopped, or null with "Please connect to the target
// first!!!" as the result when the target is not connected.
inline TclThread* EnterConnectedCommand(Tcl_Interp* interp) {
    TclThread* thread = TclThread::CurrentUnlessStopped();
    if (thread && !TargetConnected()) {
        Tcl_SetObjResult(interp, Tcl_NewStringObj(TclThread::kConnectFirst, -1));
        return nullptr;
    }
    return thread;
}
