/*
 * Opens or checks a path and accepts it only if the stat data show a regular file, and reads byte
 * ranges from an open descriptor. CheckRegularFile judges the path, OpenRegularFile the descriptor
 * it has opened; both word refusals through Explain and system errors through ErrnoReason, which
 * reads errno and so has to run before another call can change it.
 */
#include "RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {
const char* KindOf(mode_t mode) {
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "not a plain file";
}

bool Explain(const std::string& path, const struct stat& st, std::string* reason) {
    if (S_ISREG(st.st_mode))
        return true;
    if (reason)
        *reason = path + ": not a regular file (" + KindOf(st.st_mode) + ")";
    return false;
}

void ErrnoReason(const std::string& path, std::string* reason) {
    if (reason)
        *reason = path + ": " + std::strerror(errno);
}
} // namespace

bool CheckRegularFile(const std::string& path, std::string* reason) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) {
        // No system call ran for an empty path, so errno is set by hand for ErrnoReason.
        if (path.empty())
            errno = ENOENT;
        ErrnoReason(path, reason);
        return false;
    }
    return Explain(path, st, reason);
}

FILE* OpenRegularFile(const std::string& path, std::string* reason, bool* otherKind) {
    if (otherKind)
        *otherKind = false;
    // O_NONBLOCK: opening a FIFO without a writer returns at once.
    const int fd = path.empty() ? -1 : ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (path.empty())
            errno = ENOENT;
        ErrnoReason(path, reason);
        return nullptr;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ErrnoReason(path, reason);
        ::close(fd);
        return nullptr;
    }
    if (!Explain(path, st, reason)) {
        if (otherKind)
            *otherKind = true;
        ::close(fd);
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // On success the stream owns fd and fclose closes it; on failure fd is still ours to close.
    FILE* file = ::fdopen(fd, "rb");
    if (!file) {
        ErrnoReason(path, reason);
        ::close(fd);
    }
    return file;
}

bool ReadFileAt(int fd, uint64_t offset, void* out, size_t n) {
    auto* p = static_cast<uint8_t*>(out);
    while (n > 0) {
        const ssize_t got = ::pread(fd, p, n, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR)
            continue;
        // Zero means the end of the file came before n bytes did. After a short read the loop goes
        // on from the new offset.
        if (got <= 0)
            return false;
        p += got;
        offset += static_cast<uint64_t>(got);
        n -= static_cast<size_t>(got);
    }
    return true;
}
