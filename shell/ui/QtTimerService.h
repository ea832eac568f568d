#pragma once
// Window timers over QTimer, one per timer number, made when first set. Lives
// on the UI thread; the handler runs there from the Qt event loop. A handler
// may kill or set any timer but must not destroy the service. While the main
// queue is held (the document's work runs on a thread of its own) expiries
// wait: each timer that expired meanwhile fires once after.
#include <map>
#include <memory>

#include "TimerService.h"

class QtTimerService : public TimerService {
public:
    QtTimerService();
    ~QtTimerService() override;
    QtTimerService(const QtTimerService&) = delete;
    QtTimerService& operator=(const QtTimerService&) = delete;

    bool SetTimer(int id, int periodMs) override;
    void KillTimer(int id) override;
    bool IsTimerSet(int id) const override;
    int PeriodOf(int id) const override;

private:
    struct Entry;
    void OnTimeout(int id);
    void OnHeldTimeout(int id);

    // Entries are never removed before the service goes: a handler may kill
    // the very timer whose expiry it runs in.
    std::map<int, std::unique_ptr<Entry>> timers_;
};
