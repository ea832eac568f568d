#pragma once
// The message-wait thread of the script console. The main program's PS
// record store announces every new record index (OnNewPsRecord, on whichever
// thread stores records); the wait thread takes the indices off its queue
// (PsRecordIndexQueue) and hands each to the wait list's matching while it
// holds TclWaitLock, so that no queued command line (a wait's handler above
// all) runs on the Tcl thread while a record is matched and stored.
//
// The Tcl thread starts it during its start-up and joins it when it ends;
// every wait of this thread ends on TclStopEvent. Texts for the user go to
// the console as output or as posted message boxes: this thread shows
// nothing itself.
//
//   TclWaitThread waits(tclThread, handler);   // started by the Tcl thread
//   waits.OnNewPsRecord(index);                // any thread
#include <cstdint>
#include <functional>
#include <string>

#include "AThread.h"

class TclThread;
class TclWaitThread;

// What the wait thread does with each new PS record: fetch it and match it
// against the registered waits. Runs on the wait thread under TclWaitLock.
using PsRecordHandler = std::function<void(TclWaitThread& waits, int64_t recordIndex)>;

class TclWaitThread : public AThread {
public:
    TclWaitThread(TclThread& owner, PsRecordHandler handler);
    ~TclWaitThread() override; // joins; the owner's stop event ends the thread
    TclWaitThread(const TclWaitThread&) = delete;
    TclWaitThread& operator=(const TclWaitThread&) = delete;

    // Any thread: queues the index of a record the store has just taken.
    void OnNewPsRecord(int64_t recordIndex);

    // Asks for a pause of ms milliseconds once the record's matching is
    // over (an xwait's sleep; wait thread). No record is matched during it.
    void RequestPause(int ms) { pauseMs_ = ms; }

    // The Tcl thread this one serves (its queues, its console).
    TclThread& Owner() { return owner_; }

    // Ends with the owner's stop event; Stop only waits for that.
    void Stop() override { Join(); }
    int Run() override;

private:
    TclThread& owner_;
    PsRecordHandler handler_;
    int pauseMs_ = 0;
};
