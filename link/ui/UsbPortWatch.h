#pragma once
// Drives the port watch of the main window: UsbPortLocator::CheckPort from a
// 1 s timer and from the kernel's device-change notices (when the system
// lets the program read them). CheckPort is idempotent, so a missed notice
// only delays a reconnect until the next tick.
#include <QTimer>

#include <memory>

#include "DeviceChangeNotifier.h"

class QSocketNotifier;
class UsbPortLocator;

class UsbPortWatch {
public:
    explicit UsbPortWatch(UsbPortLocator* locator = nullptr, int intervalMs = 1000);
    ~UsbPortWatch();
    UsbPortWatch(const UsbPortWatch&) = delete;
    UsbPortWatch& operator=(const UsbPortWatch&) = delete;

    // True when device-change notices arrive as well as the ticks.
    bool HasDeviceNotices() const { return notifier_.Fd() >= 0; }
    const QTimer& Timer() const { return timer_; }

private:
    UsbPortLocator* locator_;
    QTimer timer_;
    DeviceChangeNotifier notifier_;
    std::unique_ptr<QSocketNotifier> socket_;
};
