#pragma once
// The message-wait commands of the script console: wait blocks until a
// primitive matches or the time-out ends; bwait, dwait, cwait and xwait
// queue a handler line per match; the kill commands, gpsinfo and the
// unexpected-output checks. Tcl thread only.
#include <tcl.h>

namespace WaitCommands {
int Wait(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);
int Bwait(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);
int Dwait(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);
int Cwait(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);
int Xwait(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);
int KillBwait(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);
int KillDwait(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);
int KillCwait(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);
int KillXwait(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);
int CancelBlockWaiting(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);
int KillAllWait(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);
int WaitCancelBlockWaitingReady(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);
int GpsInfo(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);
int EnableCheckUnexpectedOutputMsg(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);
int CheckUnexpectedOutputMsg(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);
int GetUnexpectedOutputMsgError(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);
int SetTestModule(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);
} // namespace WaitCommands
