#include "PsListFillRunner.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <thread>

#include "LumbrixDoc.h"
#include "PsListFill.h"

namespace {
constexpr const char* kFillingText = "Filtering ...";
constexpr int kProgressPeriodMs = 100;
} // namespace

void RunPsListFill(CLumbrixDoc& doc, const std::vector<int32_t>& keys) {
    std::unique_ptr<PsListFill> fill = doc.PreparePsListFill(keys);
    if (!fill)
        return;
    if (!QCoreApplication::instance() || QThread::currentThread() != QCoreApplication::instance()->thread()) {
        fill->Run();
        return;
    }
    LumbrixDocHost& host = doc.Host();
    const bool progress = doc.OpenProgress();
    if (progress)
        host.SetProgressCancellable(true);
    const int64_t top = std::max<int64_t>(fill->Total(), 1);
    auto show = [&host, &fill, progress, top] {
        if (!progress)
            return;
        if (host.ProgressCancelled())
            fill->Cancel();
        host.ShowProgress(kFillingText, top, std::min(fill->Done(), top));
    };
    show();
    QEventLoop loop;
    QPointer<QEventLoop> quit(&loop);
    QTimer steps;
    QObject::connect(&steps, &QTimer::timeout, &loop, show);
    steps.start(kProgressPeriodMs);
    // The posted quit is dropped with the loop when the pass ended before
    // the loop ran.
    std::thread worker([&fill, quit] {
        fill->Run();
        QMetaObject::invokeMethod(quit, "quit", Qt::QueuedConnection);
    });
    // Without a window nothing could take the input meanwhile: it waits.
    if (!fill->Finished())
        loop.exec(progress ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    steps.stop();
    worker.join();
    if (progress) {
        host.SetProgressCancellable(false);
        doc.CloseProgress();
    }
}
