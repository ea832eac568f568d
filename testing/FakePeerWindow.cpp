#include "FakePeerWindow.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "ProgramFolder.h"

FakePeerWindow::FakePeerWindow(const std::string& windowClass, const std::string& title)
    : path_(GetRuntimeFolder() + "/" + windowClass + "@" + title) {
    sockaddr_un addr{};
    // A path the address cannot hold whole is never bound (cut short, it
    // would name another file).
    if (path_.size() >= sizeof addr.sun_path)
        return;
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    addr.sun_family = AF_UNIX;
    path_.copy(addr.sun_path, sizeof addr.sun_path - 1);
    if (fd_ >= 0 &&
        (bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd_, 4) != 0)) {
        close(fd_);
        fd_ = -1;
    }
}

FakePeerWindow::~FakePeerWindow() {
    if (fd_ >= 0) {
        close(fd_);
        unlink(path_.c_str());
    }
}

std::string FakePeerWindow::Received() {
    pollfd p{fd_, POLLIN, 0};
    if (fd_ < 0 || poll(&p, 1, 0) <= 0)
        return {};
    const int c = accept(fd_, nullptr, nullptr);
    std::string out;
    char buf[256];
    ssize_t n;
    while (c >= 0 && (n = read(c, buf, sizeof buf)) > 0)
        out.append(buf, static_cast<size_t>(n));
    if (c >= 0)
        close(c);
    return out;
}
