#pragma once
// Base of the transport modules: the thread that reads one link to the
// target into the channel's ring buffer, optionally records the received
// stream in a dump file with a time index, and sends the command frames the
// engine hands it.
//
// Dump file (version 21), little-endian:
//   0  u32  21
//   4  u64  offset of the index ("NEWT"); all ones until the file is closed
//   12 u8   flow-control mode of the link
//   13 ...  every received byte in arrival order
//   P  "NEWT", u32 n, n x {u64 position + 1, u64 local time as FILETIME}
// A relay link (connection type 11) writes the received records only.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>

#include "ACircularBufEx.h"
#include "ACriticalSection.h"
#include "AThread.h"
#include "SegmentedArray.h"
#include "Time.h"

constexpr int kConnectionTypeMailrun = 11;
constexpr uint32_t kDumpVersion21 = 21;

class ModuleThread : public AThread {
public:
    ModuleThread();
    ~ModuleThread() override;

    // Result codes of Open / Start.
    static constexpr int kOpened = 2;
    static constexpr int kFailed = 1;

    virtual bool Disconnect() { return true; }
    virtual int Reopen(int /*port*/) { return kOpened; }
    virtual bool SetBaudRate(const int* /*baud*/) { return true; }
    virtual intptr_t GetHandle() const { return -1; }
    virtual bool SendFrame(const unsigned char* bytes, const int* length) = 0;
    // The second command pipe of a link that has one (the Mailrun link);
    // other links refuse.
    virtual bool WriteSecondChannel(const unsigned char* /*bytes*/, const int* /*length*/) { return false; }
    virtual void ResumeIfStalled() {}
    virtual int GetChannelIndex() const { return 0; }
    virtual int Open(bool useExistingHandle, uint8_t secondArg) = 0;
    virtual void Close() = 0;

    // Opens the dump (when asked) and the link; 2 opened, 1 failed.
    int Start(ACircularBufEx* ring, bool forwardWhileDumping, bool dumpOn, const std::string& dumpName,
              bool useExistingHandle, uint8_t secondArg, int connectionType);
    bool OpenDump(const std::string& fileName);
    // Appends received bytes (and a time-index entry when the local time moved on).
    size_t WriteDump(const unsigned char* bytes, size_t count);
    // The same with the receive time of the bytes given (as DumpClock gives it).
    size_t WriteDump(const unsigned char* bytes, size_t count, FileTime received);
    // Writes the index and closes the dump; false when the file could not be completed.
    bool CloseDump();
    void CloseAndEndDump();
    void SetForwardWhileDumping(bool on) { forwardWhileDumping_ = on; }
    void SetDumpLock(bool on) { dumpLockOn_ = on; }

    bool IsDumping() const { return dumpFile_ != nullptr; }
    uint32_t ReceivedBytes() const { return receivedBytes_.load(std::memory_order_relaxed); }
    uint8_t FlowControlMode() const { return flowControlMode_; }
    int ConnectionType() const { return connectionType_; }
    ACircularBufEx* Ring() const { return ring_; }

protected:
    // Local time of a received chunk, as the dump index stores it.
    virtual FileTime DumpClock() const;

    // What every receive thread does with a chunk: count it, dump it and,
    // unless the dump keeps it, hand it to the ring, with one receive time
    // (DumpClock) for the dump's index and the ring's time mark. False when
    // the ring is closing.
    bool HandReceivedChunk(const unsigned char* bytes, size_t count);

    ACriticalSection dumpLock_;
    std::atomic<bool> dumpLockOn_{false};
    std::atomic<bool> forwardWhileDumping_{false};
    FILE* dumpFile_ = nullptr;
    ACircularBufEx* ring_ = nullptr;
    uint8_t flowControlMode_ = 0;
    SegmentedArray<U64Pair> timeIndex_;
    FileTime lastIndexedTime_ = 0;
    int connectionType_ = 0;
    std::atomic<uint32_t> receivedBytes_{0};
    bool dumpWriteFailed_ = false;
};
