#pragma once
// The script and process commands: source (one error report per top-level
// run), the program's after and vwait over Tcl's own "mafter" and "mwait"
// (queued console lines keep running while a script waits), lumbrix_dummy,
// ShowPrompt, gettclfilename, ctest (codec self-test), dir and forkp.
// They run on the Tcl thread (TclThread::Current()).
#include <tcl.h>

namespace ScriptCommands {
int Ctest(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);
int LumbrixDummy(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);
int After(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);
int Source(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);
int Vwait(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);
int Dir(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);
int Forkp(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);
int GetTclFileName(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);
int ShowPrompt(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);
} // namespace ScriptCommands
