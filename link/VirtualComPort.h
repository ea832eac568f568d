#pragma once
// The virtual serial-port pair that a replay writes its GPS positions to, so
// that map software on the same machine can follow the recorded track.
//
// The pair is a pseudo-terminal: the user's map software opens the terminal
// end (a /dev/pts device, shown to the user), the program writes into the
// other end. Nothing is installed and nothing runs with elevated rights; the
// pair lives in this process from its start until it is stopped (at the
// latest at program exit). The terminal end is held open by the program as
// well, so that the pair survives the map software closing and reopening it,
// and it is set to raw mode so that the sentences arrive unchanged.
//
// Process-wide state, guarded by a lock; the operations may be called from
// any thread. Every failure leaves its text for VcomLastError.
#include <string>

// Opens the pair; 0 on success (a pair already open counts as success).
// Failure text: "The attempt to start service VCOM failed due to error: "
// and the system error.
int VcomStartDriver();
// Closes the pair; 0 on success (no pair open counts as success).
int VcomStopDriver();
bool VcomIsRunning();
bool VcomIsStopped();
// 0 and the names of the two ends: first the device the map software opens,
// second the program's end. "Invalid Argument(s)!" for a null argument,
// "Driver is not running" without an open pair.
int VcomGetPortPair(std::string* first, std::string* second);
// Text of the last failure.
std::string VcomLastError();

// The OK action of the GPS dialog's "Virtual COM" entry: starts the pair and
// reads its ends. On success it returns kVirtualComPort (the GPS setting's
// value for the program's end), marks the pair as started by the program and
// sets notice to "Please Open %s to receive GPS data in your Map Software."
// with the map software's end. When the ends cannot be read it sets notice to
// the last error text, stops the pair and returns 0; when the pair cannot be
// started it returns 0 with no notice.
int VcomOpenPair(std::string* notice);
// True once VcomOpenPair started the pair (until VcomStopDriver): the main
// window stops the pair when it closes.
bool VcomStartedByProgram();

// A duplicate of the program's end for a writer (the GPS output port); -1
// without an open pair. The caller closes it.
int VcomDupProgramEnd();
// Throws away what the map software has not read yet and what it wrote back,
// so that a reader that does not keep up loses old positions instead of
// stalling the replay.
void VcomDiscardUnread();
