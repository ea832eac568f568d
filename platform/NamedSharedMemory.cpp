/*
 * Gives the processes of one user named shared memory and named markers, and clears away what
 * ended processes left behind. SharedObjectName turns a name into a POSIX name, from which the
 * lock file's path is made. Each user of an object holds a shared flock on its ".users" file, and
 * a marker holds an exclusive one on its ".marker" file. The kernel drops these locks when their
 * holders end, so HasHolders can tell live use from leftovers. Attaching, cleaning up and marker
 * checks run under GuardLock, which keeps these steps of different processes apart.
 */
#include "NamedSharedMemory.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "ProgramFolder.h"
#include "Time.h"

namespace {
// Longest POSIX name accepted, so that "<name>.marker" still fits a file name.
constexpr size_t kMaxObjectName = 200;
// How long a create, open or close waits for another process's step.
constexpr uint64_t kGuardWaitMs = 5000;

// A function-local static is built on first use, so static initialisers in other files may call in
// here.
std::mutex& ScopeLock() {
    static std::mutex m;
    return m;
}
std::string& Scope() {
    static std::string scope;
    return scope;
}

bool IsPlainNameByte(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '.' || c == '-';
}

// Turns "a b/c" into "a%20b%2Fc". The percent sign is itself encoded, as "%25", so two different
// texts never encode alike.
void AppendEncoded(std::string& out, const std::string& text) {
    static const char hex[] = "0123456789ABCDEF";
    for (unsigned char c : text) {
        if (IsPlainNameByte(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
}

// Folder of the lock files: "<runtime folder>/shm", private to the user.
std::string LockFolder() {
    const std::string runtime = GetRuntimeFolder();
    if (runtime.empty())
        return {};
    const std::string folder = runtime + "/shm";
    // The result is ignored because the folder usually exists already; the test below decides.
    // With lstat a symbolic link fails the directory test.
    mkdir(folder.c_str(), 0700);
    struct stat st {};
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid() ||
        (st.st_mode & 077) != 0)
        return {};
    return folder;
}

// Path of a lock file of an object: "<lock folder>/<POSIX name without '/'><suffix>".
std::string LockPath(const std::string& posixName, const char* suffix) {
    const std::string folder = LockFolder();
    // An empty name from SharedObjectName ends here, before substr could throw on it.
    if (folder.empty() || posixName.size() < 2)
        return {};
    return folder + "/" + posixName.substr(1) + suffix;
}

int OpenLockFile(const std::string& path, bool create) {
    // O_CLOEXEC keeps the descriptor, and the flock that lives with it, out of programs started by
    // exec.
    const int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0);
    return ::open(path.c_str(), flags, 0600);
}

// The exclusive lock under which objects are created, opened and closed.
class GuardLock {
public:
    // Polls about every millisecond, since flock has no time-out of its own. The lock belongs to
    // this open of the file, so it also keeps threads of one process apart; a thread that already
    // holds a guard would wait in vain for a second one.
    GuardLock() {
        const std::string folder = LockFolder();
        if (folder.empty())
            return;
        fd_ = OpenLockFile(folder + "/.guard", true);
        if (fd_ < 0)
            return;
        const uint64_t deadline = GetTickCount64() + kGuardWaitMs;
        for (;;) {
            if (flock(fd_, LOCK_EX | LOCK_NB) == 0) {
                locked_ = true;
                return;
            }
            if (errno != EWOULDBLOCK && errno != EINTR)
                break;
            if (GetTickCount64() >= deadline)
                break;
            SleepMs(1);
        }
        ::close(fd_);
        fd_ = -1;
    }
    ~GuardLock() {
        if (fd_ >= 0) {
            // Unlock explicitly: a forked child may still hold a copy of the descriptor.
            flock(fd_, LOCK_UN);
            ::close(fd_);
        }
    }
    GuardLock(const GuardLock&) = delete;
    GuardLock& operator=(const GuardLock&) = delete;
    bool Locked() const { return locked_; }

private:
    int fd_ = -1;
    bool locked_ = false;
};

// True while some process holds the lock file (a holder keeps a shared lock,
// a marker an exclusive one). Call under the guard.
bool HasHolders(const std::string& path) {
    const int fd = OpenLockFile(path, false);
    if (fd < 0)
        return false;
    // Presumed held until an exclusive lock succeeds, so an unexpected flock error does not pass
    // for a free file.
    bool held = true;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
        held = false;
        flock(fd, LOCK_UN);
    }
    ::close(fd);
    return held;
}
} // namespace

void SetSharedObjectScope(const std::string& scope) {
    std::lock_guard<std::mutex> lock(ScopeLock());
    Scope() = scope;
}

std::string SharedObjectScope() {
    std::lock_guard<std::mutex> lock(ScopeLock());
    return Scope();
}

std::string SharedObjectName(const std::string& name) {
    if (name.empty())
        return {};
    // With user id 1000, scope "a b" and name "x/y", the part after the prefix is
    // "1000-a%20b-x%2Fy". An encoded byte takes three characters, so 70 of them already exceed the
    // limit of 200 and give an empty name.
    std::string out = "/lumbrix-" + std::to_string(static_cast<unsigned>(geteuid())) + "-";
    const std::string scope = SharedObjectScope();
    if (!scope.empty()) {
        AppendEncoded(out, scope);
        out += '-';
    }
    AppendEncoded(out, name);
    if (out.size() > kMaxObjectName)
        return {};
    return out;
}

NamedSharedMemory::~NamedSharedMemory() {
    Close();
}

NamedSharedMemory::Status NamedSharedMemory::Create(const std::string& name, size_t size, bool* created) {
    return Attach(name, size, true, created);
}

NamedSharedMemory::Status NamedSharedMemory::Open(const std::string& name, size_t size) {
    return Attach(name, size, false, nullptr);
}

// Under the guard, drops an unused leftover, creates or opens the object, checks and maps it, then
// registers as a user. The members are filled in only at the end, so a failed call leaves the
// object closed.
NamedSharedMemory::Status NamedSharedMemory::Attach(const std::string& name, size_t size, bool create,
                                                    bool* created) {
    Close();
    if (created)
        *created = false;
    lastError_ = 0;
    const std::string posix = SharedObjectName(name);
    const std::string users = LockPath(posix, ".users");
    if (posix.empty() || users.empty() || size == 0) {
        lastError_ = EINVAL;
        return kFailed;
    }
    GuardLock guard;
    if (!guard.Locked()) {
        lastError_ = errno ? errno : EAGAIN;
        return kFailed;
    }
    // With the leftover unlinked, Create starts from a fresh object instead of inheriting old
    // contents.
    if (!HasHolders(users)) {
        // Left behind by processes that ended without closing it.
        shm_unlink(posix.c_str());
        ::unlink(users.c_str());
        if (!create)
            return kNotFound;
    }
    bool isNew = false;
    int fd = -1;
    if (create) {
        // O_EXCL reveals whether this call made the object; EEXIST leads on to the plain open
        // below.
        fd = shm_open(posix.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
        if (fd >= 0) {
            isNew = true;
            // fchmod undoes what the umask took from the mode, and ftruncate gives the new object
            // its size, filled with zeros.
            if (fchmod(fd, 0600) != 0 || ftruncate(fd, static_cast<off_t>(size)) != 0) {
                lastError_ = errno;
                ::close(fd);
                shm_unlink(posix.c_str());
                return kFailed;
            }
        } else if (errno != EEXIST) {
            lastError_ = errno;
            return kFailed;
        }
    }
    if (fd < 0) {
        fd = shm_open(posix.c_str(), O_RDWR, 0);
        if (fd < 0) {
            lastError_ = errno;
            return errno == ENOENT ? kNotFound : kFailed;
        }
    }
    // The error arrives by value, so errno is read before close can change it. Only an object made
    // by this call is unlinked.
    auto fail = [&](Status status, int error) {
        lastError_ = error;
        ::close(fd);
        if (isNew)
            shm_unlink(posix.c_str());
        return status;
    };
    struct stat st {};
    if (fstat(fd, &st) != 0)
        return fail(kFailed, errno);
    // Only a private object of this user is trusted.
    if (!S_ISREG(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 077) != 0)
        return fail(kRefused, EPERM);
    // A larger object is accepted: one of 4096 bytes opened with a size of 64 is mapped for 64.
    if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) < size)
        return fail(kTooSmall, EINVAL);
    void* view = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (view == MAP_FAILED)
        return fail(kMapFailed, errno);
    // Many users can share this lock, yet any one of them defeats the exclusive try in HasHolders.
    const int usersFd = OpenLockFile(users, true);
    if (usersFd < 0 || flock(usersFd, LOCK_SH | LOCK_NB) != 0) {
        const int error = errno;
        if (usersFd >= 0)
            ::close(usersFd);
        munmap(view, size);
        return fail(kFailed, error);
    }
    ::close(fd);
    // The mapping outlives the shared memory descriptor, but usersFd stays open because closing it
    // would drop the lock.
    data_ = static_cast<unsigned char*>(view);
    size_ = size;
    usersFd_ = usersFd;
    name_ = name;
    posixName_ = posix;
    usersPath_ = users;
    if (created)
        *created = isNew;
    return kOk;
}

void NamedSharedMemory::Close() {
    if (!data_)
        return;
    munmap(data_, size_);
    data_ = nullptr;
    size_ = 0;
    GuardLock guard;
    // Our own lock goes first, or HasHolders would count it as another user.
    flock(usersFd_, LOCK_UN);
    ::close(usersFd_);
    usersFd_ = -1;
    // If the guard was not obtained the object stays, and a later Attach that finds no holders
    // removes it.
    if (guard.Locked() && !HasHolders(usersPath_)) {
        shm_unlink(posixName_.c_str());
        ::unlink(usersPath_.c_str());
    }
}

NamedMarker::~NamedMarker() {
    Close();
}

NamedMarker::Status NamedMarker::Create(const std::string& name) {
    Close();
    const std::string path = LockPath(SharedObjectName(name), ".marker");
    if (path.empty())
        return kFailed;
    GuardLock guard;
    if (!guard.Locked())
        return kFailed;
    const int fd = OpenLockFile(path, true);
    if (fd < 0)
        return kFailed;
    // A marker held elsewhere in this same process also gives kExists, since flock ties the lock
    // to each separate open.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool held = errno == EWOULDBLOCK;
        ::close(fd);
        return held ? kExists : kFailed;
    }
    fd_ = fd;
    path_ = path;
    return kCreated;
}

void NamedMarker::Close() {
    if (fd_ < 0)
        return;
    GuardLock guard;
    // A file left in place does no harm: the lock, not the file, makes the marker exist.
    if (guard.Locked())
        ::unlink(path_.c_str());
    flock(fd_, LOCK_UN);
    ::close(fd_);
    fd_ = -1;
    path_.clear();
}

bool NamedMarker::Exists(const std::string& name) {
    const std::string path = LockPath(SharedObjectName(name), ".marker");
    if (path.empty())
        return false;
    GuardLock guard;
    if (!guard.Locked())
        return false;
    // With no holder, what remains is at most a stale file, removed while the guard keeps new
    // markers out.
    if (HasHolders(path))
        return true;
    ::unlink(path.c_str());
    return false;
}
