#pragma once
// The script commands that switch the target's trace output: SAP log
// levels (logon, logoff, logonall, logoffall), PS modules and trace classes
// (enabletrace, disabletrace, enabletraceall, disabletraceall), the layer-1
// filter (enablel1trace, disablel1trace, enablel1traceall,
// disablel1traceall, enableselectedl1trace, disableselectedl1trace), traps
// (trapon, trapoff, traponall, trapoffall, trapmsg) and a module's string
// command (send_pcommand).
//
// Each command changes the engine's filter model (the one the filter windows
// edit) and then has the engine send the filter commands built from the
// whole model, both under the model's lock (LumbrixTran::filterSetLock), so
// that a script and the windows never interleave a change with another's
// send. A change made before a failing word stays in the model. Tcl thread
// only.
#include <cstdint>
#include <string>

#include <tcl.h>

namespace TraceFilterCommands {

// The pause after a successful filter send (tests shorten it).
void SetSendPauseMs(int64_t ms);

// Sends the whole PS filter (modules, trace classes, SAP levels); 0 or 1
// with the failure text appended to the result.
int SendPsFilters(Tcl_Interp* interp, const std::string& command, bool saveIntoNvram);
// Sends the layer-1 filter; 0 or 1.
int SendL1Filter(Tcl_Interp* interp, const std::string& command);

int Logon(ClientData, Tcl_Interp*, int, Tcl_Obj* const[]);
int Logoff(ClientData, Tcl_Interp*, int, Tcl_Obj* const[]);
int LogonAll(ClientData, Tcl_Interp*, int, Tcl_Obj* const[]);
int LogoffAll(ClientData, Tcl_Interp*, int, Tcl_Obj* const[]);
int EnableTrace(ClientData, Tcl_Interp*, int, Tcl_Obj* const[]);
int DisableTrace(ClientData, Tcl_Interp*, int, Tcl_Obj* const[]);
int EnableTraceAll(ClientData, Tcl_Interp*, int, Tcl_Obj* const[]);
int DisableTraceAll(ClientData, Tcl_Interp*, int, Tcl_Obj* const[]);
int EnableL1Trace(ClientData, Tcl_Interp*, int, Tcl_Obj* const[]);
int DisableL1Trace(ClientData, Tcl_Interp*, int, Tcl_Obj* const[]);
int EnableL1TraceAll(ClientData, Tcl_Interp*, int, Tcl_Obj* const[]);
int DisableL1TraceAll(ClientData, Tcl_Interp*, int, Tcl_Obj* const[]);
int EnableSelectedL1Trace(ClientData, Tcl_Interp*, int, Tcl_Obj* const[]);
int DisableSelectedL1Trace(ClientData, Tcl_Interp*, int, Tcl_Obj* const[]);
int TrapOn(ClientData, Tcl_Interp*, int, Tcl_Obj* const[]);
int TrapOff(ClientData, Tcl_Interp*, int, Tcl_Obj* const[]);
int TrapOnAll(ClientData, Tcl_Interp*, int, Tcl_Obj* const[]);
int TrapOffAll(ClientData, Tcl_Interp*, int, Tcl_Obj* const[]);
int TrapMsg(ClientData, Tcl_Interp*, int, Tcl_Obj* const[]);
int SendPCommand(ClientData, Tcl_Interp*, int, Tcl_Obj* const[]);

} // namespace TraceFilterCommands
