#pragma once
// One direction of a message link through named shared memory: a one-message
// mailbox. Objects named from the mailbox name N:
//   N + "_Map"    mapping: u32 message length (1..size-4), then the message
//   N + "_Write"  manual-reset event, set by the writer when a message is in
//   N + "_Read"   manual-reset event, set by the reader when it took the message
// Both sides create or open the objects by name. The writer waits for the
// reader up to its write time-out and withdraws the message when it expires.
// A length field the other side wrote that is 0 or beyond the mapping is
// refused: the message is dropped and not acknowledged.
#include <atomic>
#include <cstdint>
#include <string>

#include "NamedEvent.h"
#include "NamedSharedMemory.h"

class IpcMailbox {
public:
    static constexpr uint32_t kDefaultSize = 65536;
    static constexpr int kDefaultWriteTimeoutMs = 6000;

    IpcMailbox() = default;
    ~IpcMailbox() { Close(); }
    IpcMailbox(const IpcMailbox&) = delete;
    IpcMailbox& operator=(const IpcMailbox&) = delete;

    // Closes what it held, then creates or opens the mapping of the given
    // size and both events; false (everything closed) on any failure.
    bool Create(const std::string& name, uint32_t size);
    // Delivers one message: the length, or 0 without a mailbox, for a length of
    // 0 or above the capacity, or when the reader did not take it within the
    // write time-out or a stop came first (the message is then withdrawn).
    int Write(const unsigned char* bytes, int length);
    // Waits without limit for a message; copies at most capacity bytes of it,
    // acknowledges it and returns the count. 0 without a mailbox, on a stop, or
    // for a refused message.
    int Read(unsigned char* dest, int capacity);
    // Makes a blocked Read or Write return 0 (until the next Create).
    void SignalStop() { stop_.Set(); }
    void Close();

    bool IsOpen() const { return map_.IsOpen(); }
    const std::string& Name() const { return name_; }
    // Largest message: the mapping size minus 4; 0 when closed.
    int Capacity() const { return capacity_; }
    void SetWriteTimeout(int ms) { writeTimeoutMs_.store(ms); }
    int WriteTimeout() const { return writeTimeoutMs_.load(); }

private:
    NamedEvent written_;
    NamedEvent taken_;
    StopSignal stop_{AEvent::ManualReset};
    NamedSharedMemory map_;
    std::string name_;
    int capacity_ = 0;
    std::atomic<int> writeTimeoutMs_{kDefaultWriteTimeoutMs};
};
