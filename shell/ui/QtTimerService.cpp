#include "QtTimerService.h"

#include <QTimer>

struct QtTimerService::Entry {
    QTimer timer;
    bool armed = false;
};

QtTimerService::QtTimerService() = default;

QtTimerService::~QtTimerService() = default;

bool QtTimerService::SetTimer(int id, int periodMs) {
    if (periodMs < 0)
        return false;
    std::unique_ptr<Entry>& entry = timers_[id];
    if (!entry) {
        entry = std::make_unique<Entry>();
        QObject::connect(&entry->timer, &QTimer::timeout, [this, id] { OnTimeout(id); });
    }
    entry->armed = true;
    entry->timer.start(EffectivePeriod(periodMs)); // restarts a running timer
    return true;
}

void QtTimerService::KillTimer(int id) {
    auto it = timers_.find(id);
    if (it == timers_.end())
        return;
    it->second->armed = false;
    it->second->timer.stop();
}

bool QtTimerService::IsTimerSet(int id) const {
    auto it = timers_.find(id);
    return it != timers_.end() && it->second->armed;
}

int QtTimerService::PeriodOf(int id) const {
    auto it = timers_.find(id);
    return it != timers_.end() && it->second->armed ? it->second->timer.interval() : 0;
}

void QtTimerService::OnTimeout(int id) {
    // An expiry that was already on its way when the timer was killed stays unheard.
    if (IsTimerSet(id))
        Fire(id);
}
