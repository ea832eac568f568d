#include "TclWaitThread.h"

#include <mutex>

#include "TclThread.h"

TclWaitThread::TclWaitThread(TclThread& owner, PsRecordHandler handler)
    : owner_(owner), handler_(std::move(handler)) {}

TclWaitThread::~TclWaitThread() {
    Join();
}

void TclWaitThread::OnNewPsRecord(int64_t recordIndex) {
    owner_.PsRecordIndexQueue().Push(recordIndex);
}

int TclWaitThread::Run() {
    // The Tcl thread empties the queue before it starts this one, so that
    // nothing announced once it is ready is lost.
    BlockingQueue<int64_t>& indices = owner_.PsRecordIndexQueue();
    for (;;) {
        const int r = indices.Wait(kInfinite, &owner_.StopEvent());
        if (r != BlockingQueue<int64_t>::kItem)
            break;
        int64_t index = 0;
        // Another wake-up may have emptied the queue: simply wait again.
        if (!indices.Pop(index))
            continue;
        if (!handler_)
            continue;
        std::unique_lock lock(owner_.WaitLock());
        pauseMs_ = 0;
        handler_(*this, index);
        if (pauseMs_ <= 0)
            continue;
        // BlockWait: the script may ask to be ready first; queued handler
        // lines run once TclWaitLock is released. A stop ends this wait too
        // (the Tcl thread waits for TclWaitLock to take its next line).
        AEvent* ready[] = {&owner_.ReadyToBlockWaitEvent(), &owner_.StopEvent()};
        if (WaitForAnyEvent(ready, 2, pauseMs_) == 1)
            break;
        owner_.CancelBlockWaitingEvent().Reset();
        lock.unlock();
        AEvent* events[] = {&owner_.CancelBlockWaitingEvent(), &owner_.StopEvent()};
        WaitForAnyEvent(events, 2, pauseMs_);
    }
    indices.Clear();
    return 0;
}
