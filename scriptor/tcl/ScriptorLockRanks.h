#pragma once
// The ranks of Scriptor's locks (LockOrder.h): TclWaitLock, then the wait
// list's lock, then an instance store's mutex. Debug builds report any other
// order before it can deadlock the wait thread against the Tcl thread.
#include "LockOrder.h"

enum ScriptorLockRank : int {
    kTclWaitLockRank = 10,
    kWaitListLockRank = 20,
    kInstanceStoreLockRank = 30,
};
