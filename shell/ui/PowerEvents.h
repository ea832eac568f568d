#pragma once
// The system's suspend and resume as power events of the main frame: the
// login manager announces them on the system bus (PrepareForSleep: true
// before the system sleeps, false after it woke). Each becomes the
// frame's power event 4 ("System is suspending operation.") or 7
// ("Operation resuming after suspension."), which sets and clears the
// suspending flag that the XON timer checks. Without a system bus nothing
// is heard and nothing changes.
#include <QObject>

#include <functional>

class PowerEvents : public QObject {
    Q_OBJECT
public:
    static constexpr int kSuspending = 4;
    static constexpr int kResumed = 7;

    // event(n) for every announcement heard.
    explicit PowerEvents(std::function<void(int event)> event, QObject* parent = nullptr);
    // True when the login manager's signal is subscribed on the system bus.
    bool IsListening() const { return listening_; }

public slots:
    // The login manager's PrepareForSleep(start).
    void OnPrepareForSleep(bool start);

private:
    std::function<void(int)> event_;
    bool listening_ = false;
};
