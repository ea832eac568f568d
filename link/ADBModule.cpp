/*
 * Links the program to the ADB relay through two shared-memory rings, commands going out and trace
 * chunks coming in. Open attaches both rings and then starts the thread for Run, which passes
 * non-empty chunks to HandReceivedChunk until stop_ is set. SendFrame works on its caller's
 * thread, and moduleLock_ keeps command_ from being closed or replaced under it.
 */
#include "ADBModule.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "DebugOutput.h"
#include "IPCModule.h"
#include "Time.h"

ADBModule::ADBModule(const std::string& nameSuffix) : suffix_(nameSuffix) {}

ADBModule::~ADBModule() {
    Close();
}

int ADBModule::Open(bool /*useExistingHandle*/, uint8_t /*secondArg*/) {
    if (IsStarted())
        return kFailed;
    try {
        if (!trace_)
            trace_ = std::make_unique<SharedMemoryClient>();
        trace_->Open(kTracePrefix + suffix_, kTraceBlockSize, kTraceBlockCount);
        ALockGuard guard(moduleLock_);
        if (!command_)
            command_ = std::make_unique<SharedMemoryServer>();
        command_->Create(kCommandPrefix + suffix_, kCommandBlockSize, kCommandBlockCount);
    } catch (const SharedMemoryError& e) {
        OutputDebugString(e.what());
        // Nothing of a failed open stays attached.
        Close();
        return kFailed;
    }
    // Stop leaves the flag set, so it must be cleared before the thread starts, or Run would
    // return at once after a reopen.
    stop_.store(false);
    if (!AThread::Start()) {
        Close();
        return kFailed;
    }
    return kOpened;
}

void ADBModule::Stop() {
    stop_.store(true);
    // The reader would notice the flag at its next time-out; wake it now.
    if (trace_)
        trace_->Interrupt();
    Join();
    // Run uses trace_ without the lock, so the channel may be closed only after Join.
    if (trace_)
        trace_->Close();
    ALockGuard guard(moduleLock_);
    if (command_)
        command_->Close();
}

void ADBModule::Close() {
    Stop();
    ALockGuard guard(moduleLock_);
    trace_.reset();
    command_.reset();
}

int ADBModule::Run() {
    while (!stop_.load()) {
        uint32_t length = 0;
        const unsigned char* data = trace_->Read(kTraceReadTimeoutMs, &length);
        if (!data)
            continue;
        if (length > 0)
            HandReceivedChunk(data, length);
        // An empty block is released too; only a null from Read skips this.
        trace_->Release();
    }
    return 0;
}

bool ADBModule::SendFrame(const unsigned char* bytes, const int* length) {
    if (!length || *length < 0 || (!bytes && *length > 0))
        return false;
    ALockGuard guard(moduleLock_);
    if (!command_ || !command_->IsCreated())
        return false;
    const int n = *length;
    const int blockSize = static_cast<int>(command_->BlockSize());
    // n / blockSize + 1 blocks: a frame of a multiple of the block size ends
    // with an empty block, which the relay expects.
    const int blocks = n / blockSize + 1;
    int waits = 0;
    for (int k = 0; k < blocks; ++k) {
        SharedMemoryBlock* block;
        while ((block = command_->AcquireBlock()) == nullptr) {
            if (waits == 3)
                return false;
            ++waits;
            // moduleLock_ stays held during the sleep, so Stop may have to wait for this frame
            // before it can close command_.
            SleepMs(static_cast<uint32_t>(retryDelayMs_));
        }
        const int offset = k * blockSize;
        // With 100-byte blocks, 250 bytes go out as 100, 100 and 50, and 200 bytes as 100, 100 and
        // 0.
        const int part = std::min(blockSize, n - offset);
        if (part > 0)
            std::memcpy(block->data, bytes + offset, static_cast<size_t>(part));
        block->length = static_cast<uint32_t>(part);
        command_->CommitBlock(block);
    }
    return true;
}

std::unique_ptr<ModuleThread> CreateSharedMemoryModule(const std::string& linkName) {
    // Text before the prefix is dropped: "xLUMBRIX_ADB_TRC7" gives the suffix "7".
    const size_t at = linkName.find(ADBModule::kTracePrefix);
    if (at != std::string::npos)
        return std::make_unique<ADBModule>(linkName.substr(at + std::strlen(ADBModule::kTracePrefix)));
    return std::make_unique<IPCModule>(linkName);
}
