#include "LiveLogCopy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "WorkerHook.h"

namespace {
constexpr size_t kChunk = 4 << 20;
// The copy's pages are sent to the disk a window at a time as it goes, and
// the window before waited for: its dirty pages stay a few windows, so the
// kernel's writeback never piles up hundreds of megabytes that other writers
// of the disk (the capture's record writes, made under the record lock the
// views read with) would queue behind, and the closing fsync is short.
constexpr off_t kWriteBehind = 8 << 20;

// Starts writing [from, to) and waits for [before, from), then drops those
// pages from the cache (the copy is not read again). Failures change
// nothing: the closing fsync is what makes the copy durable.
void WriteBehind(int fd, off_t before, off_t from, off_t to) {
    if (to > from)
        (void)::sync_file_range(fd, from, to - from, SYNC_FILE_RANGE_WRITE);
    if (from > before) {
        (void)::sync_file_range(fd, before, from - before,
                                SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
        (void)::posix_fadvise(fd, before, from - before, POSIX_FADV_DONTNEED);
    }
}

bool WriteAllAt(int fd, const uint8_t* data, size_t size, off_t at) {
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
WorkerHook& LiveCopyChunkHook() {
    static WorkerHook hook;
    return hook;
}
} // namespace

void LiveLogCopy::SetChunkHook(std::function<void()> hook) {
    LiveCopyChunkHook().Set(std::move(hook));
}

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

LiveLogCopy::Prepare LiveLogCopy::WholeFile(std::string source) {
    return [source = std::move(source)](Snapshot& snapshot, std::vector<std::string>&) {
        snapshot.sourceFd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat status {};
        if (snapshot.sourceFd < 0 || ::fstat(snapshot.sourceFd, &status) != 0 || !S_ISREG(status.st_mode))
            return false;
        snapshot.length = status.st_size;
        return true;
    };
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
    // The copy is written beside the target and takes its name only when it
    // is whole: a failed copy leaves a file that stood there as it was.
    std::string target = target_;
    struct stat existing {};
    if (::stat(target_.c_str(), &existing) == 0) {
        if (!S_ISREG(existing.st_mode)) {
            error_ = "Failed to open filename: " + target_ + " to save.";
            return false;
        }
        // A link is followed: the file it names is replaced, the link stays.
        if (char* resolved = ::realpath(target_.c_str(), nullptr)) {
            target = resolved;
            std::free(resolved);
        }
    }
    std::string partial = target + ".XXXXXX";
    auto fail = [this, &partial](const char* what, int fd) {
        error_ = std::string(what) + " " + target_ + ": " + std::strerror(errno);
        if (fd >= 0)
            ::close(fd);
        ::unlink(partial.c_str());
        return false;
    };
    if (snapshot_.sourceFd < 0 || snapshot_.length <= 0) {
        errno = EBADF;
        error_ = std::string("Nothing to copy to ") + target_ + ": " + std::strerror(errno);
        return false;
    }
    // mkstemp makes the file 0600: every saved log is the user's alone.
    const int out = ::mkostemp(partial.data(), O_CLOEXEC);
    if (out < 0) {
        error_ = "Failed to open filename: " + target_ + " to save.";
        return false;
    }
    std::vector<uint8_t> buffer(kChunk);
    off_t at = 0;
    off_t waited = 0;  // pages below are on the disk
    off_t started = 0; // pages below are being written
    while (at < snapshot_.length) {
        LiveCopyChunkHook().Call();
        const size_t want = static_cast<size_t>(std::min<int64_t>(kChunk, snapshot_.length - at));
        const ssize_t n = ::pread(snapshot_.sourceFd, buffer.data(), want, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return fail("Failed to read the capture for", out);
        }
        if (!WriteAllAt(out, buffer.data(), static_cast<size_t>(n), at))
            return fail("Failed to write", out);
        at += n;
        copied_ = at;
        if (at - started >= kWriteBehind) {
            WriteBehind(out, waited, started, at);
            waited = started;
            started = at;
        }
    }
    if (!snapshot_.mapBytes.empty() &&
        !WriteAllAt(out, snapshot_.mapBytes.data(), snapshot_.mapBytes.size(), snapshot_.mapPosition))
        return fail("Failed to write", out);
    if (::fsync(out) != 0)
        return fail("Failed to sync", out);
    if (::close(out) != 0)
        return fail("Failed to close", -1);
    if (::rename(partial.c_str(), target.c_str()) != 0)
        return fail("Failed to rename the copy to", -1);
    return true;
}
