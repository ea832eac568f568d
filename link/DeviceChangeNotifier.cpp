/*
 * Listens for the kernel's device events on a non-blocking netlink socket and boils whatever is
 * queued down to one answer: whether a tty or USB device came or went. Open must succeed before
 * ReadNotices can report anything; ReadNotices then drains the socket and hands each kernel
 * message to IsPortNotice, which looks at the bytes alone and needs no socket. The descriptor is
 * the only state, with -1 meaning closed.
 */
#include "DeviceChangeNotifier.h"

#include <linux/netlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string_view>

namespace {
constexpr unsigned kKernelEvents = 1; // multicast group of the kernel's uevents
constexpr int kMaxMessagesPerRead = 256;
} // namespace

DeviceChangeNotifier::~DeviceChangeNotifier() {
    Close();
}

bool DeviceChangeNotifier::Open() {
    Close();
    const int fd = socket(AF_NETLINK, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_KOBJECT_UEVENT);
    if (fd < 0)
        return false;
    sockaddr_nl addr{};
    addr.nl_family = AF_NETLINK;
    addr.nl_groups = kKernelEvents;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return false;
    }
    // Stored only once bind has succeeded, so Fd() does not expose a socket that receives nothing.
    fd_ = fd;
    return true;
}

void DeviceChangeNotifier::Close() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

bool DeviceChangeNotifier::ReadNotices() {
    if (fd_ < 0)
        return false;
    bool relevant = false;
    char buf[8192];
    // Normally ends when recvfrom finds the queue empty. The bound keeps a flood of events from
    // holding the caller here; what is left waits for the next call.
    for (int i = 0; i < kMaxMessagesPerRead; ++i) {
        sockaddr_nl from{};
        socklen_t fromLength = sizeof from;
        const ssize_t n = recvfrom(fd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (n < 0)
            break;
        // Only the kernel (port id 0) sends on this group; anything else is ignored.
        if (from.nl_pid != 0 || fromLength != sizeof from)
            continue;
        if (IsPortNotice(buf, static_cast<size_t>(n)))
            relevant = true;
    }
    return relevant;
}

bool DeviceChangeNotifier::IsPortNotice(const char* message, size_t length) {
    const std::string_view all(message, length);
    const size_t headEnd = all.find('\0');
    const std::string_view head = all.substr(0, headEnd);
    const size_t at = head.find('@');
    if (at == std::string_view::npos)
        return false;
    const std::string_view action = head.substr(0, at);
    if (action != "add" && action != "remove" && action != "bind" && action != "unbind")
        return false;
    // For "add@/devices/x\0SUBSYSTEM=tty\0" headEnd is 14, so the pairs start at 15. Without a
    // terminator there are no pairs and the loop is skipped.
    size_t pos = headEnd == std::string_view::npos ? all.size() : headEnd + 1;
    while (pos < all.size()) {
        size_t end = all.find('\0', pos);
        if (end == std::string_view::npos)
            end = all.size();
        const std::string_view pair = all.substr(pos, end - pos);
        if (pair == "SUBSYSTEM=tty" || pair == "SUBSYSTEM=usb" || pair == "SUBSYSTEM=usb-serial")
            return true;
        pos = end + 1;
    }
    return false;
}
