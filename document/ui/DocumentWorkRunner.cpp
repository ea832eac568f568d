/*
 * Keeps a nested event loop running on the user-interface thread while a worker thread does the
 * job. A timer polls the job's counters and the cancel request, and the worker's queued quit ends
 * the loop. The join comes last, before the locals the worker uses go away.
 */
#include "DocumentWorkRunner.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <thread>

#include "LumbrixDoc.h"
#include "MessageSink.h"

namespace {
constexpr int kWorkProgressPeriodMs = 100;

class MainQueueHold {
public:
    explicit MainQueueHold(bool on) : on_(on) {
        if (on_)
            MessageQueue::Main().Hold();
    }
    ~MainQueueHold() {
        if (on_)
            MessageQueue::Main().Release();
    }
    MainQueueHold(const MainQueueHold&) = delete;
    MainQueueHold& operator=(const MainQueueHold&) = delete;

private:
    bool on_;
};
} // namespace

void RunDocumentWork(CLumbrixDoc& doc, const DocumentWork& work) {
    if (!QCoreApplication::instance() || QThread::currentThread() != QCoreApplication::instance()->thread()) {
        work.run();
        return;
    }
    LumbrixDocHost& host = doc.Host();
    const bool progress = doc.OpenProgress();
    if (progress)
        host.SetProgressCancellable(true);
    bool cancelled = false;
    auto show = [&] {
        if (!progress)
            return;
        // The flag makes cancel run once, although the timer keeps asking while the job winds
        // down.
        if (!cancelled && host.ProgressCancelled()) {
            cancelled = true;
            if (work.cancel)
                work.cancel();
        }
        // A total of 0 gives a top of 1, and the count is cut to the top: 7 done of 5 shows as 5
        // of 5.
        const int64_t top = std::max<int64_t>(work.total ? work.total() : 0, 1);
        host.ShowProgress(work.caption, top, std::clamp<int64_t>(work.done ? work.done() : 0, 0, top));
    };
    show();
    // Declared before the worker and released on return, so held messages wait until the join and
    // the closing of the progress window.
    MainQueueHold hold(work.holdMessages);
    QEventLoop loop;
    QPointer<QEventLoop> quit(&loop);
    QTimer steps;
    QObject::connect(&steps, &QTimer::timeout, &loop, show);
    steps.start(kWorkProgressPeriodMs);
    std::atomic<bool> finished{false};
    // The posted quit is dropped with the loop when the job ended before the
    // loop ran.
    std::thread worker([&work, &finished, quit] {
        work.run();
        finished = true;
        QMetaObject::invokeMethod(quit, "quit", Qt::QueuedConnection);
    });
    // Without a window nothing could take the input meanwhile: it waits.
    if (!finished)
        loop.exec(progress ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    steps.stop();
    worker.join();
    if (progress) {
        host.SetProgressCancellable(false);
        doc.CloseProgress();
    }
}
