#pragma once
// Named shared memory and named markers, the stand-ins for named file
// mappings and for named mutexes that only show that a program is attached.
//
// A name N becomes the POSIX shared-memory object "/lumbrix-<uid>-N" (or
// "/lumbrix-<uid>-<scope>-N" inside a scope, see SetSharedObjectScope), made
// with mode 0600; bytes outside [A-Za-z0-9_.-] are written as %XX. Names are
// compared exactly: callers that want names without regard to case normalise
// them first.
//
// Lifetime follows the named objects of the original platform: an object lives
// while some process holds it. Every holder keeps a shared lock on the file
// "<object>.users" in the per-user runtime folder (subfolder "shm"); the last
// holder that closes removes the object, and an object whose holders all ended
// without closing is found stale (nobody holds its lock) and removed by the
// next create or open. Creating, opening and closing run under the exclusive
// lock of "shm/.guard", so these steps of different processes never interleave.
// A marker is the file "<object>.marker" held with an exclusive lock; it
// exists exactly while its holder keeps it (a process that ends releases it).
//
// Peers on Linux follow the same rules; the platform code below is all they need.
#include <cstddef>
#include <cstdint>
#include <string>

// Separates the named objects of independent groups of processes of one user
// (each test process uses its own scope). Empty by default. Process-wide; a
// forked child inherits it.
void SetSharedObjectScope(const std::string& scope);
std::string SharedObjectScope();
// The POSIX name of a named object ("" when the name cannot be expressed).
std::string SharedObjectName(const std::string& name);

class NamedSharedMemory {
public:
    enum Status {
        kOk = 0,
        kNotFound,  // Open: no object of that name (or only a stale one)
        kTooSmall,  // the object is smaller than the size asked for
        kRefused,   // the object is not this user's own, private object
        kMapFailed, // the object exists but cannot be mapped
        kFailed     // the object cannot be created or opened (errno in LastError)
    };

    NamedSharedMemory() = default;
    ~NamedSharedMemory();
    NamedSharedMemory(const NamedSharedMemory&) = delete;
    NamedSharedMemory& operator=(const NamedSharedMemory&) = delete;

    // Creates the object with the given size, or opens the one that exists
    // (which must be at least that large), and maps size bytes read/write.
    // *created tells whether the object is new (new objects are zero-filled).
    Status Create(const std::string& name, size_t size, bool* created = nullptr);
    // Opens an existing object only and maps size bytes read/write.
    Status Open(const std::string& name, size_t size);
    // Unmaps and lets go of the object; the last holder removes it. Safe to repeat.
    void Close();

    bool IsOpen() const { return data_ != nullptr; }
    unsigned char* Data() const { return data_; }
    size_t Size() const { return size_; }
    const std::string& Name() const { return name_; }
    // errno of the last failure.
    int LastError() const { return lastError_; }

private:
    Status Attach(const std::string& name, size_t size, bool create, bool* created);

    unsigned char* data_ = nullptr;
    size_t size_ = 0;
    int usersFd_ = -1;
    std::string name_;
    std::string posixName_;
    std::string usersPath_;
    int lastError_ = 0;
};

class NamedMarker {
public:
    enum Status { kCreated = 0, kExists, kFailed };

    NamedMarker() = default;
    ~NamedMarker();
    NamedMarker(const NamedMarker&) = delete;
    NamedMarker& operator=(const NamedMarker&) = delete;

    // Makes the marker exist; kExists when another holder (any process, or
    // another object of this one) has it.
    Status Create(const std::string& name);
    void Close();
    bool IsHeld() const { return fd_ >= 0; }
    // True while some holder has the marker.
    static bool Exists(const std::string& name);

private:
    int fd_ = -1;
    std::string path_;
};
