#include "LiveLogCopy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {
constexpr size_t kChunk = 4 << 20;

bool WriteAll(int fd, const uint8_t* data, size_t size, off_t at) {
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, data, size, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
        at += n;
    }
    return true;
}
} // namespace

LiveLogCopy::LiveLogCopy(std::string target, Prepare prepare)
    : target_(std::move(target)), prepare_(std::move(prepare)) {}

LiveLogCopy::~LiveLogCopy() {
    if (thread_.joinable())
        thread_.join();
    if (snapshot_.sourceFd >= 0)
        ::close(snapshot_.sourceFd);
}

void LiveLogCopy::Start(std::function<void()> onDone) {
    onDone_ = std::move(onDone);
    thread_ = std::thread([this] {
        ok_ = Run();
        // Before Done: a waiter that returns may end what onDone reaches.
        if (onDone_)
            onDone_();
        {
            std::lock_guard<std::mutex> guard(lock_);
            done_ = true;
        }
        ended_.notify_all();
    });
}

void LiveLogCopy::Wait() {
    std::unique_lock<std::mutex> guard(lock_);
    ended_.wait(guard, [this] { return done_.load(); });
}

bool LiveLogCopy::TakeSnapshot() {
    if (!prepared_) {
        prepared_ = true;
        snapshotTaken_ = prepare_ && prepare_(snapshot_, messages_);
        length_ = snapshot_.length;
    }
    return snapshotTaken_;
}

bool LiveLogCopy::Run() {
    // A snapshot that could not be taken left its texts in messages_.
    if (!TakeSnapshot())
        return false;
    auto fail = [this](const char* what, int fd) {
        error_ = std::string(what) + " " + target_ + ": " + std::strerror(errno);
        if (fd >= 0)
            ::close(fd);
        ::unlink(target_.c_str());
        return false;
    };
    if (snapshot_.sourceFd < 0 || snapshot_.length <= 0) {
        errno = EBADF;
        return fail("Nothing to copy to", -1);
    }
    const int out = ::open(target_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0) {
        error_ = "Failed to open filename: " + target_ + " to save.";
        return false;
    }
    // A file that existed keeps its mode through O_TRUNC: every saved log is
    // the user's alone.
    if (::fchmod(out, 0600) != 0)
        return fail("Failed to set the mode of", out);
    std::vector<uint8_t> buffer(kChunk);
    off_t at = 0;
    while (at < snapshot_.length) {
        const size_t want = static_cast<size_t>(std::min<int64_t>(kChunk, snapshot_.length - at));
        const ssize_t n = ::pread(snapshot_.sourceFd, buffer.data(), want, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return fail("Failed to read the capture for", out);
        }
        if (!WriteAll(out, buffer.data(), static_cast<size_t>(n), at))
            return fail("Failed to write", out);
        at += n;
        copied_ = at;
    }
    if (!snapshot_.mapBytes.empty() &&
        !WriteAll(out, snapshot_.mapBytes.data(), snapshot_.mapBytes.size(), snapshot_.mapPosition))
        return fail("Failed to write", out);
    if (::fsync(out) != 0)
        return fail("Failed to sync", out);
    if (::close(out) != 0)
        return fail("Failed to close", -1);
    return true;
}
