#pragma once
// Records kept for reuse by the threads that copy decoded records on their
// way into storage: a record taken from the pool is the caller's alone until
// it goes back, and one that finds every slot taken is freed. A record kept
// here keeps the capacity of its texts and byte buffers, so copying one
// decoded record after another into it stops allocating after the first few.
// Any thread may take and give back; the pool frees what it holds when it
// is destroyed (after every record taken has come back).
#include <atomic>
#include <memory>

template <class Record> class RecordPool {
public:
    static constexpr int kSlots = 8;

    struct GiveBack {
        RecordPool* pool;
        void operator()(Record* record) const { pool->Give(record); }
    };
    // A record of the pool; it goes back when the handle is destroyed.
    using Handle = std::unique_ptr<Record, GiveBack>;

    RecordPool() = default;
    ~RecordPool() {
        for (auto& slot : slots_)
            delete slot.exchange(nullptr, std::memory_order_acquire);
    }
    RecordPool(const RecordPool&) = delete;
    RecordPool& operator=(const RecordPool&) = delete;

    // A kept record (as it was left) or, with none kept, a new one.
    Handle Take() {
        for (auto& slot : slots_)
            if (Record* record = slot.exchange(nullptr, std::memory_order_acquire))
                return Handle(record, GiveBack{this});
        return Handle(new Record(), GiveBack{this});
    }

    // Records kept now (a snapshot).
    int KeptCount() const {
        int n = 0;
        for (const auto& slot : slots_)
            n += slot.load(std::memory_order_relaxed) != nullptr;
        return n;
    }

private:
    void Give(Record* record) {
        for (auto& slot : slots_) {
            Record* empty = nullptr;
            if (slot.compare_exchange_strong(empty, record, std::memory_order_release, std::memory_order_relaxed))
                return;
        }
        delete record;
    }

    std::atomic<Record*> slots_[kSlots] = {};
};
