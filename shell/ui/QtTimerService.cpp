#include "QtTimerService.h"

#include <QTimer>

#include "MessageSink.h"

namespace {
// How often an expiry held back by the document's work looks again.
constexpr int kHeldTimerRetryMs = 50;
} // namespace

struct QtTimerService::Entry {
    QTimer timer;
    bool armed = false;
    // An expiry came while the main queue was held; it fires once after.
    bool due = false;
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
    it->second->due = false;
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
    if (!IsTimerSet(id))
        return;
    // While the document's work runs on its thread (the main queue held),
    // the window's timers wait with the queue's messages: the expiries of
    // that time become one, heard once the work ended.
    if (MessageQueue::Main().Held()) {
        Entry& entry = *timers_[id];
        if (!entry.due) {
            entry.due = true;
            QTimer::singleShot(kHeldTimerRetryMs, &entry.timer, [this, id] { OnHeldTimeout(id); });
        }
        return;
    }
    timers_[id]->due = false;
    Fire(id);
}

void QtTimerService::OnHeldTimeout(int id) {
    Entry& entry = *timers_[id];
    if (!entry.due)
        return;
    if (MessageQueue::Main().Held()) {
        QTimer::singleShot(kHeldTimerRetryMs, &entry.timer, [this, id] { OnHeldTimeout(id); });
        return;
    }
    entry.due = false;
    if (entry.armed)
        Fire(id);
}
