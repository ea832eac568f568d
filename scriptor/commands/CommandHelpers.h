#pragma once
// Small pieces the script command groups share.
#include <tcl.h>

#include <string>

#include "ScriptorState.h"

// Appends text to the interpreter's result.
inline void AppendResult(Tcl_Interp* interp, const std::string& text) {
    Tcl_AppendResult(interp, text.c_str(), static_cast<char*>(nullptr));
}

// Whether the main program is connected to the target.
inline bool TargetConnected() {
    return ScriptorState::Instance().connected.load();
}
