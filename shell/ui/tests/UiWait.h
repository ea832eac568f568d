#pragma once
// Runs the user-interface thread until done() holds, at most limitMs (a
// loaded machine is slow, never this slow).
#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

#include <functional>

inline bool PumpUntil(const std::function<bool()>& done, int limitMs = 30000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < limitMs) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(5);
    }
    return done();
}
