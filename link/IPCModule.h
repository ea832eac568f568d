#pragma once
// Transport module over a pair of shared-memory mailboxes (IpcMailbox): the
// link to the test tool, which owns the target link and passes its stream on,
// or to an instance of the PC simulator. The serial module also uses one as
// the mirror of its port to the test tool; the serial module is then its sink
// and receives every incoming message instead of the ring.
//
// Mailboxes by link name:
//   "KIVA_LUMBRIX"    in "KIVA_LUMBRIX",    out "LUMBRIX_KIVA"
//   "LUMBRIX_KIVA"    in "LUMBRIX_KIVA",    out "KIVA_LUMBRIX", 500 ms write time-out
//   "KVN_Simulator_1" in "UT_LUMBRIX",      out "LUMBRIX_UT"
//   any other X       in "UT_LUMBRIX" + X,  out "LUMBRIX_UT" + X
// The write time-out is 6,000 ms unless set (SetWriteTimeout).
#include <string>
#include <vector>

#include "ACriticalSection.h"
#include "IpcMailbox.h"
#include "ModuleThread.h"

class IPCModule : public ModuleThread {
public:
    struct MailboxNames {
        std::string incoming;
        std::string outgoing;
        int writeTimeoutMs = IpcMailbox::kDefaultWriteTimeoutMs;
    };
    static MailboxNames NamesForLink(const std::string& linkName);
    static constexpr int kKivaMirrorWriteTimeoutMs = 500;

    explicit IPCModule(const std::string& linkName);
    ~IPCModule() override;

    // Creates (or opens) both mailboxes and starts the receive thread: 2, or 1
    // after a debugger text naming what failed.
    int Open(bool useExistingHandle = false, uint8_t secondArg = 0) override;
    void Close() override;
    void Stop() override;
    int Run() override;
    // One message to the peer; true when the peer took it. Above 65,532 bytes: false.
    bool SendFrame(const unsigned char* bytes, const int* length) override;
    // The bytes as consecutive messages of at most the outgoing capacity;
    // false as soon as one is not taken.
    bool SendInParts(const unsigned char* bytes, const int* length);
    // Module whose SendFrame receives every incoming message (not owned).
    void SetSink(ModuleThread* sink) { sink_ = sink; }
    // Write time-out of the outgoing mailbox.
    void SetWriteTimeout(int ms) { outgoing_.SetWriteTimeout(ms); }
    int WriteTimeout() const { return outgoing_.WriteTimeout(); }

    const std::string& LinkName() const { return linkName_; }
    const IpcMailbox& Incoming() const { return incoming_; }
    const IpcMailbox& Outgoing() const { return outgoing_; }

private:
    IpcMailbox outgoing_;
    IpcMailbox incoming_;
    std::atomic<bool> stop_{false};
    ACriticalSection moduleLock_;
    std::string linkName_;
    ModuleThread* sink_ = nullptr;
    std::vector<unsigned char> buffer_;
};
