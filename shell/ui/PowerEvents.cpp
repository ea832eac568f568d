/*
 * Turns the login manager's sleep signal on the system bus into numbered events for one callback.
 */
#include "PowerEvents.h"

#include <QDBusConnection>

PowerEvents::PowerEvents(std::function<void(int event)> event, QObject* parent)
    : QObject(parent), event_(std::move(event)) {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (bus.isConnected()) {
        // SLOT matches by text: OnPrepareForSleep must keep its name and bool argument, or the
        // connect fails and listening_ stays false.
        listening_ = bus.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                                 QStringLiteral("org.freedesktop.login1.Manager"),
                                 QStringLiteral("PrepareForSleep"), this, SLOT(OnPrepareForSleep(bool)));
    }
}

void PowerEvents::OnPrepareForSleep(bool start) {
    if (event_)
        event_(start ? kSuspending : kResumed);
}
