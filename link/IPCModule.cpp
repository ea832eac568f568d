/*
 * Moves messages between this process and a peer through two mailboxes, one for each direction.
 * Open derives the mailbox names from the link name, creates both and starts the thread, whose Run
 * passes each incoming message to the sink or, without one, to HandReceivedChunk. Senders share
 * outgoing_ under moduleLock_, while incoming_ is read by the receive thread alone. Close stops
 * and joins that thread before it closes the mailboxes.
 */
#include "IPCModule.h"

#include <algorithm>
#include <cstdio>

#include "DebugOutput.h"

// The first two links mirror each other, so what one end writes is what the other end reads.
IPCModule::MailboxNames IPCModule::NamesForLink(const std::string& linkName) {
    MailboxNames names;
    if (linkName == "KIVA_LUMBRIX") {
        names.incoming = "KIVA_LUMBRIX";
        names.outgoing = "LUMBRIX_KIVA";
    } else if (linkName == "LUMBRIX_KIVA") {
        names.incoming = "LUMBRIX_KIVA";
        names.outgoing = "KIVA_LUMBRIX";
        names.writeTimeoutMs = kKivaMirrorWriteTimeoutMs;
    } else if (linkName == "KVN_Simulator_1") {
        names.incoming = "UT_LUMBRIX";
        names.outgoing = "LUMBRIX_UT";
    } else {
        // Every further simulator instance appends its window name.
        names.incoming = "UT_LUMBRIX" + linkName;
        names.outgoing = "LUMBRIX_UT" + linkName;
    }
    return names;
}

IPCModule::IPCModule(const std::string& linkName) : linkName_(linkName) {}

IPCModule::~IPCModule() {
    Close();
}

int IPCModule::Open(bool /*useExistingHandle*/, uint8_t /*secondArg*/) {
    if (IsStarted())
        return kFailed;
    const MailboxNames names = NamesForLink(linkName_);
    // Only a time-out that differs from the default is applied, so one set earlier through
    // SetWriteTimeout survives for the other links.
    if (names.writeTimeoutMs != IpcMailbox::kDefaultWriteTimeoutMs)
        outgoing_.SetWriteTimeout(names.writeTimeoutMs);
    char text[512];
    if (!incoming_.Create(names.incoming, IpcMailbox::kDefaultSize)) {
        std::snprintf(text, sizeof text, "[LumCore] Failed to create read share memory: %s\n",
                      names.incoming.c_str());
        OutputDebugString(text);
        return kFailed;
    }
    {
        ALockGuard guard(moduleLock_);
        if (!outgoing_.Create(names.outgoing, IpcMailbox::kDefaultSize)) {
            incoming_.Close();
            std::snprintf(text, sizeof text, "[LumCore] Failed to create write share memory: %s\n",
                          names.outgoing.c_str());
            OutputDebugString(text);
            return kFailed;
        }
    }
    // A previous Stop left the flag set, and Run would return at once.
    stop_.store(false);
    if (!AThread::Start()) {
        ALockGuard guard(moduleLock_);
        incoming_.Close();
        outgoing_.Close();
        OutputDebugString("[LumCore] Failed to create thread to read share memory.\n");
        return kFailed;
    }
    return kOpened;
}

void IPCModule::Stop() {
    if (IsStarted()) {
        // The signals come before Join because Run may be blocked in a Read without time limit.
        incoming_.SignalStop();
        outgoing_.SignalStop();
        stop_.store(true);
        Join();
    }
}

void IPCModule::Close() {
    Stop();
    // A send in progress has been woken by the stop; the mailboxes go once it left.
    outgoing_.SignalStop();
    ALockGuard guard(moduleLock_);
    incoming_.Close();
    outgoing_.Close();
}

bool IPCModule::SendFrame(const unsigned char* bytes, const int* length) {
    if (!length || *length <= 0 || *length > static_cast<int>(IpcMailbox::kDefaultSize) - 4)
        return false;
    ALockGuard guard(moduleLock_);
    return outgoing_.Write(bytes, *length) == *length;
}

bool IPCModule::SendInParts(const unsigned char* bytes, const int* length) {
    if (!length || *length < 0)
        return false;
    ALockGuard guard(moduleLock_);
    const int capacity = outgoing_.Capacity();
    int done = 0;
    while (done < *length) {
        // With a closed mailbox part would be 0, Write would return 0 as well, and the loop would
        // never end.
        if (capacity <= 0)
            return false;
        // With a capacity of 65,532, a call with 150,000 bytes sends 65,532, 65,532 and 18,936.
        const int part = std::min(capacity, *length - done);
        if (outgoing_.Write(bytes + done, part) != part)
            return false;
        done += part;
    }
    return true;
}

int IPCModule::Run() {
    buffer_.resize(IpcMailbox::kDefaultSize);
    while (!stop_.load()) {
        const int n = incoming_.Read(buffer_.data(), static_cast<int>(buffer_.size()));
        // A stop and a refused message both give 0; the loop condition tells them apart.
        if (n <= 0)
            continue;
        if (sink_) {
            receivedBytes_.fetch_add(static_cast<uint32_t>(n), std::memory_order_relaxed);
            // The tool's commands go out of the mirrored port.
            sink_->SendFrame(buffer_.data(), &n);
            continue;
        }
        HandReceivedChunk(buffer_.data(), static_cast<size_t>(n));
    }
    return 0;
}
