#include "WorkBesideEventLoop.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <thread>

void RunBesideEventLoop(const std::function<void()>& work, const std::function<void()>& step, int periodMs) {
    const QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        work();
        return;
    }
    QEventLoop loop;
    QPointer<QEventLoop> quit(&loop);
    QTimer steps;
    if (step) {
        QObject::connect(&steps, &QTimer::timeout, &loop, step);
        step();
        steps.start(periodMs);
    }
    std::atomic<bool> finished{false};
    // A quit posted before the loop runs waits for it; one posted to a loop
    // never run is dropped with it.
    std::thread worker([&work, &finished, quit] {
        work();
        finished.store(true);
        QMetaObject::invokeMethod(quit, "quit", Qt::QueuedConnection);
    });
    if (!finished.load())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    steps.stop();
    worker.join();
}
