#pragma once
// Fake transports for the reception channels: while a FakeTransportScope
// lives, the channel factory makes FakeTransport modules and records every
// request. The test plays the receive thread with Chunk (ClockedModule) and
// reads what the channel sent. Header-only; users link lumbrix_link.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "ClockedModule.h"
#include "commModule.h"

// Which maker served a request.
enum class FakeTransportKind { Serial, SharedMemory, Mailrun, Usb };

struct FakeTransportRecord {
    FakeTransportKind kind;
    TransportRequest request;
};

class FakeTransport : public ClockedModule {
public:
    FakeTransport(FakeTransportKind kind, const TransportRequest& request) : kind(kind), request(request) {}
    int Open(bool useExistingHandle, uint8_t secondArg) override {
        opened = true;
        usedExistingHandle = useExistingHandle;
        openArg = secondArg;
        return openResult;
    }
    void Close() override {
        ++closes;
        // What the channel had already stopped when it closed the transport.
        ringClosedAtClose = Ring() && !Ring()->Write(reinterpret_cast<const unsigned char*>("x"), 1);
        if (onClose)
            onClose(*this);
    }
    bool SendFrame(const unsigned char* bytes, const int* length) override {
        std::lock_guard<std::mutex> lock(sentLock);
        sent.emplace_back(bytes, bytes + *length);
        return true;
    }
    void ResumeIfStalled() override { ++resumes; }
    bool Disconnect() override {
        ++disconnects;
        return disconnectResult;
    }
    bool ForwardWhileDumping() const { return forwardWhileDumping_; }
    bool DumpLockOn() const { return dumpLockOn_; }
    std::vector<std::vector<uint8_t>> Sent() {
        std::lock_guard<std::mutex> lock(sentLock);
        return sent;
    }

    FakeTransportKind kind;
    TransportRequest request;
    int openResult = kOpened;
    bool opened = false;
    bool usedExistingHandle = false;
    uint8_t openArg = 0;
    int closes = 0;
    bool ringClosedAtClose = false;
    int resumes = 0;
    int disconnects = 0;
    bool disconnectResult = true;
    std::function<void(FakeTransport&)> onClose;

private:
    std::mutex sentLock;
    std::vector<std::vector<uint8_t>> sent;
};

// Installs the fake makers for its lifetime. Only one lives at a time.
class FakeTransportScope {
public:
    FakeTransportScope() {
        Instance() = this;
        TransportMakers fakes;
        fakes.serial = &Make<FakeTransportKind::Serial>;
        fakes.sharedMemory = &Make<FakeTransportKind::SharedMemory>;
        fakes.mailrun = &Make<FakeTransportKind::Mailrun>;
        fakes.usb = &Make<FakeTransportKind::Usb>;
        previous_ = SetTransportMakers(fakes);
    }
    ~FakeTransportScope() {
        SetTransportMakers(previous_);
        Instance() = nullptr;
    }
    FakeTransportScope(const FakeTransportScope&) = delete;
    FakeTransportScope& operator=(const FakeTransportScope&) = delete;

    // Every request in order.
    std::vector<FakeTransportRecord> records;
    // Open result of the modules made for a link name or port (default 2).
    std::map<std::string, int> openResultByName;
    std::map<int, int> openResultByPort;
    // Requests of this kind throw.
    bool throwSharedMemory = false;

private:
    template <FakeTransportKind K> static std::unique_ptr<ModuleThread> Make(const TransportRequest& r) {
        FakeTransportScope* self = Instance();
        self->records.push_back({K, r});
        if (K == FakeTransportKind::SharedMemory && self->throwSharedMemory)
            throw std::runtime_error("no shared memory");
        auto m = std::make_unique<FakeTransport>(K, r);
        if (auto it = self->openResultByName.find(r.linkName); it != self->openResultByName.end())
            m->openResult = it->second;
        if (auto it = self->openResultByPort.find(r.portNumber); it != self->openResultByPort.end())
            m->openResult = it->second;
        return m;
    }
    static FakeTransportScope*& Instance() {
        static FakeTransportScope* scope = nullptr;
        return scope;
    }
    TransportMakers previous_;
};

inline FakeTransport* FakeOf(commModule& channel) {
    return dynamic_cast<FakeTransport*>(channel.GetModule());
}
