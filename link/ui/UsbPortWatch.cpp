/*
 * Feeds one locator from the Qt event loop by a repeating timer and, if the notifier opens, by its
 * readable descriptor; without it the ticks alone remain.
 */
#include "UsbPortWatch.h"

#include <QSocketNotifier>

#include "UsbPortLocator.h"

UsbPortWatch::UsbPortWatch(UsbPortLocator* locator, int intervalMs)
    : locator_(locator ? locator : &UsbPortLocator::Instance()) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { locator_->CheckPort(); });
    timer_.start(intervalMs);
    if (notifier_.Open()) {
        socket_ = std::make_unique<QSocketNotifier>(notifier_.Fd(), QSocketNotifier::Read);
        QObject::connect(socket_.get(), &QSocketNotifier::activated, [this] {
            if (notifier_.ReadNotices())
                locator_->CheckPort();
        });
    }
}

UsbPortWatch::~UsbPortWatch() {
    // The socket notifier must stop watching the descriptor before it is closed.
    socket_.reset();
    notifier_.Close();
}
