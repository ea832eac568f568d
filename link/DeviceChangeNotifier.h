#pragma once
// Device-change notices of the kernel (the uevents that udev also listens
// to), read from a netlink socket: the port watch runs its check when a
// serial or USB device comes or goes. The program's event loop watches Fd()
// for reading and calls ReadNotices. Where the socket cannot be opened (a
// restricted sandbox), the 1 s timer of the port watch is the only trigger.
#include <cstddef>

class DeviceChangeNotifier {
public:
    DeviceChangeNotifier() = default;
    ~DeviceChangeNotifier();
    DeviceChangeNotifier(const DeviceChangeNotifier&) = delete;
    DeviceChangeNotifier& operator=(const DeviceChangeNotifier&) = delete;

    // Opens the non-blocking socket; false when the system refuses it.
    bool Open();
    void Close();
    int Fd() const { return fd_; }
    // Reads every pending notice; true when one of them concerns a tty or
    // USB device. Notices that do not come from the kernel are ignored.
    bool ReadNotices();

    // True when one uevent message ("ACTION@DEVPATH\0KEY=VALUE\0...")
    // announces the arrival or removal of a tty or USB device.
    static bool IsPortNotice(const char* message, size_t length);

private:
    int fd_ = -1;
};
