#pragma once
// The byte copy of a running capture's file into a log of its own, made on a
// thread of its own while records go on arriving.
//
// The job's thread first has the document close the open segment of its
// capture in place (the bulk of the sections encoded first in short holds of
// the record lock, then written under it with what arrived meanwhile, while
// the user interface goes on) and begin the next one;
// everything up to the end of that new, empty index map then no longer
// changes, except the map's checkpoint slot. The job copies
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

// What the copy takes: the source descriptor (the job owns and closes it),
// the bytes to copy, and the bytes at mapPosition put back over the copy's.
struct LiveCopySnapshot {
    int sourceFd = -1;
    int64_t length = 0;
    int64_t mapPosition = 0;
    std::vector<uint8_t> mapBytes;
};

class LiveLogCopy {
public:
    using Snapshot = LiveCopySnapshot;

    // Takes the snapshot on the job's thread, before the copy: false when the
    // log could not give one (the texts for the user in messages).
    using Prepare = std::function<bool(Snapshot& snapshot, std::vector<std::string>& messages)>;

    LiveLogCopy(std::string target, Prepare prepare);
    // The snapshot of a file nobody writes any more (a log opened from the
    // disk): all of its bytes, as they are when the job's thread takes it.
    static Prepare WholeFile(std::string source);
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
    // Bytes copied so far and the total (0 until the snapshot is taken).
    int64_t Copied() const { return copied_.load(); }
    int64_t Length() const { return length_.load(); }
    // After Done: true when the whole copy is on the disk; else the reason
    // (Error, empty when the snapshot failed) and the texts the snapshot
    // left for the user (Messages).
    bool Succeeded() const { return ok_; }
    const std::string& Error() const { return error_; }
    const std::vector<std::string>& Messages() const { return messages_; }
    const std::string& Target() const { return target_; }

    // The snapshot (nothing when it was given or is taken already): false
    // when it could not be taken. Run takes it first; a caller may take it
    // before Start.
    bool TakeSnapshot();
    // The copy, synchronously (the thread's body; tests call it directly).
    bool Run();

    // Called on the copying thread before each chunk of every copy (null:
    // none): tests hold a copy open with it until they have seen what they
    // wait for.
    static void SetChunkHook(std::function<void()> hook);

private:
    std::string target_;
    Snapshot snapshot_;
    Prepare prepare_;
    bool prepared_ = false;
    bool snapshotTaken_ = false;
    std::vector<std::string> messages_;
    std::atomic<int64_t> length_{0};
    std::thread thread_;
    std::function<void()> onDone_;
    std::atomic<int64_t> copied_{0};
    std::atomic<bool> done_{false};
    std::mutex lock_;
    std::condition_variable ended_;
    bool ok_ = false;
    std::string error_;
};
