#pragma once
// The script commands that control the target through the engine handed
// over to Scriptor (reset, reboot, assert, RAZE start and stop, AT
// commands, the unit-test time-out), report the assert and memory-dump
// state the main program sets, and run the assert-and-dump sequence of a
// test script (assert_resetm). Tcl thread only.
#include <cstdint>
#include <string>

#include <tcl.h>

class AEvent;
class TclThread;

namespace TargetControl {

// The pause before a check looks at the assert flag again, and rebootm's
// pause after a reboot (tests shorten them).
void SetAssertPauseMs(int64_t ms);
void SetRebootPauseMs(int64_t ms);

// The reasons of a failed RAZE start or stop by the engine's status.
const char* RazeReason(int status);
// set_ut_timeout_value's word: true with milliseconds (-1 for "INFINITE").
bool ParseUtTimeout(const std::string& word, int64_t& milliseconds);

// True when the assert flag is set, or is set after the assert pause (which
// the stop event ends).
bool WaitForAssert(TclThread& thread);
// The dump-and-reboot sequence: each script line through the command queue
// and "lumbrix_dummy"; the wait for the dump event ends after
// dumpWaitMs (negative: only on the event or the stop), the line that says
// it is done only with sayDone.
void RunDumpSequence(TclThread& thread, Tcl_Interp* interp, AEvent& dumpEvent, int64_t dumpWaitMs, bool sayDone);
// The dump path of the armed sequence.
std::string DumpPath();

int Resetm(ClientData, Tcl_Interp*, int, Tcl_Obj* const[]);
int Rebootm(ClientData, Tcl_Interp*, int, Tcl_Obj* const[]);
int ForceAssertTarget(ClientData, Tcl_Interp*, int, Tcl_Obj* const[]);
int StartRaze(ClientData, Tcl_Interp*, int, Tcl_Obj* const[]);
int StopRaze(ClientData, Tcl_Interp*, int, Tcl_Obj* const[]);
int SendAtCommand(ClientData, Tcl_Interp*, int, Tcl_Obj* const[]);
int IsDumping(ClientData, Tcl_Interp*, int, Tcl_Obj* const[]);
int IsDumpErr(ClientData, Tcl_Interp*, int, Tcl_Obj* const[]);
int QAssert(ClientData, Tcl_Interp*, int, Tcl_Obj* const[]);
int QAssertFileName(ClientData, Tcl_Interp*, int, Tcl_Obj* const[]);
int SetUtTimeoutValue(ClientData, Tcl_Interp*, int, Tcl_Obj* const[]);
int AssertResetm(ClientData, Tcl_Interp*, int, Tcl_Obj* const[]);

} // namespace TargetControl
