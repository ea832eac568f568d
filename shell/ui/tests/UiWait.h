#pragma once
// Runs the user-interface thread until done() holds, at most limitMs (a
// loaded machine is slow, never this slow).
#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QString>
#include <QTest>
#include <QThread>

#include <functional>

#include "MessageSink.h"

inline bool PumpUntil(const std::function<bool()>& done, int limitMs = 30000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < limitMs) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(5);
    }
    return done();
}

// As PumpUntil, also serving the program's posted messages (the main
// window's message queue), as the program's own loop does.
inline bool PumpMessagesUntil(const std::function<bool()>& done, int limitMs = 30000) {
    return QTest::qWaitFor(
        [&] {
            MessageQueue::Main().Pump();
            return done();
        },
        limitMs);
}

// A row of the list shows the text in one of its cells (case ignored).
inline bool RowShowsText(const QAbstractItemModel& model, int row, const QString& text) {
    for (int c = 0; c < model.columnCount(); ++c)
        if (model.data(model.index(row, c)).toString().contains(text, Qt::CaseInsensitive))
            return true;
    return false;
}
