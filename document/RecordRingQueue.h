#pragma once
// The document's record queue: it holds the record hub and the engine of the
// current connection, through which the document's record receivers reach
// the stores, and a bounded queue of notices (system-trace records that carry
// a text, such as a PS record that could not be read for display).
//
// The notice queue never blocks: it holds at most kMaxItems notices and
// refuses (and frees) any further one. Once more than kFullThreshold notices
// are waiting, the full event (manual reset, created signalled) is reset and
// the full latch set; neither ever goes back. TakeNotice drains the queue in
// push order.
//
// The program keeps one current queue (the last one constructed; a queue
// being destroyed stops being current); PostRecordNotice pushes into it.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ACriticalSection.h"
#include "AEvent.h"
#include "DecodedRecords.h"

class LoggingDB;
class LumbrixTran;

class RecordRingQueue {
public:
    static constexpr int kSlotCount = 65536;
    static constexpr int kMaxItems = 65535;
    static constexpr int kFullThreshold = 55000;
    static constexpr uint32_t kNoticeTag = 1;

    RecordRingQueue();
    ~RecordRingQueue();
    RecordRingQueue(const RecordRingQueue&) = delete;
    RecordRingQueue& operator=(const RecordRingQueue&) = delete;

    // The hub and engine of the connection that starts (kept until the next
    // call). Set before any record receiver can be called; always true.
    bool SetStores(LoggingDB* hub, LumbrixTran* engine);
    LoggingDB* Hub() const { return hub_.load(std::memory_order_acquire); }
    LumbrixTran* Engine() const { return engine_.load(std::memory_order_acquire); }

    // Queues the record (the queue owns it from here on). False, and the
    // record freed, when kMaxItems notices are waiting.
    bool Push(SYS_Trace* record);
    // Push for a record that is not null.
    void PushIfAny(SYS_Trace* record);
    // The oldest waiting notice, or null.
    std::unique_ptr<SYS_Trace> TakeNotice();
    int Count() const;
    int WriteIndex() const;

    bool FullLatched() const;
    AEvent& FullEvent() { return fullEvent_; }

    static RecordRingQueue* Current();

private:
    struct Slot {
        uint32_t tag = 0;
        std::unique_ptr<SYS_Trace> record;
    };

    std::atomic<LoggingDB*> hub_{nullptr};
    std::atomic<LumbrixTran*> engine_{nullptr};
    mutable ACriticalSection lock_;
    std::vector<Slot> slots_;
    int writeIndex_ = 0;
    int count_ = 0;
    bool fullLatch_ = false;
    AEvent fullEvent_{AEvent::ManualReset, true};
};

// The text pushed when reading a PS record for display fails with an
// exception that carries no text.
inline constexpr char kUnknownPsReadException[] = "Unkown exception to read PS trace/primitive message !";

// Pushes a notice with the text (frame number and time 0) into the current
// queue; nothing without one. The result of the push is not needed.
void PostRecordNotice(const std::string& text);
