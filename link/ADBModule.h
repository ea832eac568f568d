#pragma once
// Transport module of the ADB relay program, which reaches handsets over ADB:
// the relay fills a block ring with the target's trace and this module fills
// another one with commands (block-ring shared memory, SharedMemoryChannel.h).
//
// Channels for the name suffix S (the part of the link name after
// "LUMBRIX_ADB_TRC"):
//   trace   "LUMBRIX_ADB_TRC" + S, relay -> here, this side the client, 300 x 50,000
//   command "LUMBRIX_ADB_CMD" + S, here -> relay, this side the server, 100 x 500
// A command frame of n bytes goes out as n / 100 + 1 blocks of at most 100
// bytes (a frame whose length is a multiple of 100 ends with an empty block).
#include <atomic>
#include <memory>
#include <string>

#include "ACriticalSection.h"
#include "ModuleThread.h"
#include "SharedMemoryChannel.h"

class ADBModule : public ModuleThread {
public:
    static constexpr const char* kTracePrefix = "LUMBRIX_ADB_TRC";
    static constexpr const char* kCommandPrefix = "LUMBRIX_ADB_CMD";
    static constexpr int kTraceBlockSize = 300;
    static constexpr int kTraceBlockCount = 50000;
    static constexpr int kCommandBlockSize = 100;
    static constexpr int kCommandBlockCount = 500;
    static constexpr int kTraceReadTimeoutMs = 1000;

    explicit ADBModule(const std::string& nameSuffix);
    ~ADBModule() override;

    // Opens the relay's trace channel, creates the command channel and starts
    // the receive thread: 2, or 1 after the debugger output of the failure.
    int Open(bool useExistingHandle = false, uint8_t secondArg = 0) override;
    void Close() override;
    void Stop() override;
    int Run() override;
    // One command frame into the command ring; false after three waits for a
    // free block over the whole frame (blocks already committed stay).
    bool SendFrame(const unsigned char* bytes, const int* length) override;

    const std::string& NameSuffix() const { return suffix_; }
    // Sleep between tries for a free command block (100 ms); shortened by tests.
    void SetRetryDelayMs(int ms) { retryDelayMs_ = ms; }

private:
    std::unique_ptr<SharedMemoryServer> command_;
    std::unique_ptr<SharedMemoryClient> trace_;
    std::atomic<bool> stop_{false};
    ACriticalSection moduleLock_;
    std::string suffix_;
    int retryDelayMs_ = 100;
};

// The module the reception channel makes for a shared-memory link name
// (connection types 1, 8 and 12): an ADBModule named after the first
// "LUMBRIX_ADB_TRC" when the name holds it, otherwise an IPCModule.
std::unique_ptr<ModuleThread> CreateSharedMemoryModule(const std::string& linkName);
