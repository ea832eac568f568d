#pragma once
// The script commands that check the target's control-buffer pools:
// qctrlbufinfo and qflcctrlbufinfo fetch the pool's monitor file from the
// target and turn it into an information file; cmpctrlbufinfofile compares
// two information files; is_ccbu_result_same judges a comparison. Tcl
// thread only.
#include <tcl.h>

namespace BufMonitorCommands {

int QCtrlBufInfo(ClientData, Tcl_Interp*, int, Tcl_Obj* const[]);
int QFlcCtrlBufInfo(ClientData, Tcl_Interp*, int, Tcl_Obj* const[]);
int CmpCtrlBufInfoFile(ClientData, Tcl_Interp*, int, Tcl_Obj* const[]);
int IsCcbuResultSame(ClientData, Tcl_Interp*, int, Tcl_Obj* const[]);

} // namespace BufMonitorCommands
