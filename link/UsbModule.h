#pragma once
// Transport module of a handset that logs over its own USB interface (not a
// USB-serial port). It is handed two device objects: the first delivers the
// target's byte stream, the second takes the command frames. The module fixes
// the threading, the chunk size, the time-outs and the process-wide
// serialisation of USB sends; the transfers belong to the device objects.
//
// The serialisation is the named mutex "LUMBRIXCORE_USBW_MUTEX": one lock
// shared by every USB module of the process and, through a locked file of that
// name in the per-user runtime folder, by every process of the user.
#include <atomic>
#include <cstdint>

#include "AEvent.h"
#include "ModuleThread.h"

// The device layer behind a USB module (supplied by its creator).
class UsbDeviceObject {
public:
    virtual ~UsbDeviceObject() = default;
    virtual void SetTimeout(int milliseconds) = 0;
    // Receive side: fills at most `capacity` bytes within the time-out; the
    // bytes transferred (0: none arrived in time), or -1 for a device error.
    virtual int ReadChunk(uint8_t* dest, int capacity) = 0;
    // Send side: transfers one command frame; false when it did not go out.
    virtual bool WriteFrame(const uint8_t* bytes, int length) = 0;
};

// Pending transfers of a device layer, released at close.
class UsbTransferSet {
public:
    virtual ~UsbTransferSet() = default;
    virtual void ReleasePending() = 0;
};

// The process-wide USB write lock; every operation waits at most waitMs.
class UsbWriteMutex {
public:
    static constexpr const char* kName = "LUMBRIXCORE_USBW_MUTEX";
    // True when the lock was taken within waitMs (kInfinite: no limit);
    // false when the wait ran out or the lock cannot be created.
    static bool Lock(int64_t waitMs);
    static void Unlock();
};

class USBModule : public ModuleThread {
public:
    static constexpr int kChunkSize = 512;
    static constexpr int kDeviceTimeoutMs = 1000;
    static constexpr int64_t kSendMutexWaitMs = 10000;

    USBModule(UsbDeviceObject* first, UsbDeviceObject* second);
    ~USBModule() override;

    // Sets both devices' time-out to 1,000 ms, creates the stop event and
    // starts the receive thread: 2, or 1.
    int Open(bool useExistingHandle = false, uint8_t secondArg = 0) override;
    void Stop() override;
    void Close() override;
    int Run() override;
    // Under the process-wide write lock: the frame to the second device.
    // False without a second device, when the lock did not come within its
    // wait, or when the device did not take the frame.
    bool SendFrame(const unsigned char* bytes, const int* length) override;
    int GetChannelIndex() const override { return channelIndex_; }

    void SetChannelIndex(int index) { channelIndex_ = index; }
    // A device layer's pending transfers, owned from now on.
    void SetTransferSet(UsbTransferSet* set);
    // The longest wait for the write lock (10,000 ms); shortened by tests.
    void SetSendMutexWaitMs(int64_t ms) { sendWaitMs_ = ms; }

private:
    UsbDeviceObject* first_;
    UsbDeviceObject* second_;
    UsbTransferSet* transfers_ = nullptr;
    AEvent* stopEvent_ = nullptr;
    int channelIndex_ = 0;
    int64_t sendWaitMs_ = kSendMutexWaitMs;
};
