/*
 * Keeps notices in a fixed circle of slots, from the threads that post them to whoever drains
 * them. Push and TakeNotice share the write index and the count under one lock, and the oldest
 * slot is worked out from those two. PostRecordNotice finds its queue through a process-wide
 * pointer that the constructor sets. The hub and engine pointers are atomics outside that lock.
 */
#include "RecordRingQueue.h"

namespace {
std::atomic<RecordRingQueue*> g_currentQueue{nullptr};
}

RecordRingQueue::RecordRingQueue() : slots_(kSlotCount) {
    g_currentQueue.store(this);
}

RecordRingQueue::~RecordRingQueue() {
    RecordRingQueue* self = this;
    // Clears the pointer only while it still names this queue, so a queue constructed later stays
    // current.
    g_currentQueue.compare_exchange_strong(self, nullptr);
}

RecordRingQueue* RecordRingQueue::Current() {
    return g_currentQueue.load();
}

bool RecordRingQueue::SetStores(LoggingDB* hub, LumbrixTran* engine) {
    hub_.store(hub, std::memory_order_release);
    engine_.store(engine, std::memory_order_release);
    return true;
}

bool RecordRingQueue::Push(SYS_Trace* record) {
    std::unique_ptr<SYS_Trace> owned(record);
    ALockGuard guard(lock_);
    if (count_ >= kMaxItems)
        return false; // refused: the record is freed here
    Slot& slot = slots_[static_cast<size_t>(writeIndex_)];
    slot.tag = kNoticeTag;
    slot.record = std::move(owned);
    writeIndex_ = (writeIndex_ + 1) % kSlotCount;
    const int previous = count_++;
    // Tests the count before this push: with 55001 already waiting, the latch is set as the count
    // becomes 55002.
    if (!fullLatch_ && previous > kFullThreshold) {
        fullEvent_.Reset();
        fullLatch_ = true;
    }
    return true;
}

void RecordRingQueue::PushIfAny(SYS_Trace* record) {
    if (record)
        Push(record);
}

std::unique_ptr<SYS_Trace> RecordRingQueue::TakeNotice() {
    ALockGuard guard(lock_);
    if (count_ == 0)
        return nullptr;
    // With write index 2 and 5 waiting, 2 - 5 + 65536 gives slot 65533; adding kSlotCount keeps
    // the remainder from going negative.
    const int oldest = (writeIndex_ - count_ + kSlotCount) % kSlotCount;
    Slot& slot = slots_[static_cast<size_t>(oldest)];
    --count_;
    slot.tag = 0;
    return std::move(slot.record);
}

int RecordRingQueue::Count() const {
    ALockGuard guard(lock_);
    return count_;
}

int RecordRingQueue::WriteIndex() const {
    ALockGuard guard(lock_);
    return writeIndex_;
}

bool RecordRingQueue::FullLatched() const {
    ALockGuard guard(lock_);
    return fullLatch_;
}

void PostRecordNotice(const std::string& text) {
    RecordRingQueue* queue = RecordRingQueue::Current();
    if (!queue)
        return;
    auto notice = std::make_unique<SYS_Trace>();
    notice->frameNumber = 0;
    notice->time = 0;
    notice->text = text;
    queue->PushIfAny(notice.release());
}
