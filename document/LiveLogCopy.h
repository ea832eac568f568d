#pragma once
// The byte copy of a running capture's file into a log of its own, made on a
// thread of its own while records go on arriving.
//
// The document closes the open segment of its capture in place first (the
// sections are written under the record lock, as every save writes them) and
// begins the next one; everything up to the end of that new, empty index map
// then no longer changes, except the map's checkpoint slot. The job copies
// that prefix through a duplicate of the log's descriptor and writes the
// map's bytes as they were at that moment over the copy's, so the copy is a
// complete log that ends in an empty segment, like a saved one, with the
// size of the capture it was taken from.
//
// The copy is created with mode 0600 (an existing file is made 0600 before
// it is written) and made durable before the job reports success. A copy
// that fails is removed.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class LiveLogCopy {
public:
    // What the copy takes: the source descriptor (the job owns and closes
    // it), the bytes to copy, and the bytes at mapPosition put back over the
    // copy's.
    struct Snapshot {
        int sourceFd = -1;
        int64_t length = 0;
        int64_t mapPosition = 0;
        std::vector<uint8_t> mapBytes;
    };

    LiveLogCopy(std::string target, Snapshot snapshot);
    // Waits for the thread.
    ~LiveLogCopy();
    LiveLogCopy(const LiveLogCopy&) = delete;
    LiveLogCopy& operator=(const LiveLogCopy&) = delete;

    // Starts the thread; onDone (optional) is called on it when the copy
    // ended, either way, just before Done turns true.
    void Start(std::function<void()> onDone = {});
    // Blocks until the copy ended.
    void Wait();
    bool Done() const { return done_.load(); }
    // Bytes copied so far and the total.
    int64_t Copied() const { return copied_.load(); }
    int64_t Length() const { return snapshot_.length; }
    // After Done: true when the whole copy is on the disk; else the reason.
    bool Succeeded() const { return ok_; }
    const std::string& Error() const { return error_; }
    const std::string& Target() const { return target_; }

    // The copy, synchronously (the thread's body; tests call it directly).
    bool Run();

private:
    std::string target_;
    Snapshot snapshot_;
    std::thread thread_;
    std::function<void()> onDone_;
    std::atomic<int64_t> copied_{0};
    std::atomic<bool> done_{false};
    std::mutex lock_;
    std::condition_variable ended_;
    bool ok_ = false;
    std::string error_;
};
