#pragma once
// The document's record receivers: every decoded record enters the document
// here, on the thread of the decoder that reports it (a frame-splitter
// thread, the replay thread, a dump-reading worker). Each receiver copies the
// decoder's record into a record of its pool (reused record after record, so
// the copy allocates nothing once the pool's records have grown) and hands
// the copy to the hub of the document's RecordRingQueue for the store of its
// kind: L1 0, system trace 1, PS 2, first information store 3, second
// information store 4, bus monitor 5. The stores copy what they keep and a
// record for a window is a copy the window owns, so the pooled record goes
// back to its pool when the hub returns.
// A record that cannot be copied or stored (no hub yet, allocation failure,
// an exception from a store) is dropped and counted; the decoder goes on.
#include <atomic>
#include <cstdint>
#include <functional>

#include "ASMTraceDB.h"
#include "DecodedRecordReceivers.h"
#include "L1TraceDecoder.h"
#include "RecordPool.h"

class RecordRingQueue;

class RecordIntake final : public L1RecordReceiver,
                           public SysRecordReceiver,
                           public PsRecordReceiver,
                           public AsmRecordReceiver {
public:
    explicit RecordIntake(RecordRingQueue& queue);
    RecordIntake(const RecordIntake&) = delete;
    RecordIntake& operator=(const RecordIntake&) = delete;

    void OnL1Record(const L1_Trace& record) override;
    void OnSysRecord(const SYS_Trace& record) override;
    void OnPsRecord(const PS_Trc_Prim& record) override;
    // The stores keep a raw-frame capture's frames, not texts; the handlers
    // that read a live record's text compose it (CLumbrixDoc).
    bool TakesDeferredText() const override { return true; }
    void OnAsmRecord(const ASMTrace& record) override;

    // The receivers of the two information stores (kinds 3 and 4).
    InfoTextReceiver& FirstInfo() { return firstInfo_; }
    InfoTextReceiver& SecondInfo() { return secondInfo_; }

    // The receiver sets the decoders take: every slot filled.
    PsDecoderReceivers PsReceivers();
    L1DecoderReceivers L1Receivers();

    // Records dropped since construction.
    uint64_t DroppedCount() const { return dropped_.load(std::memory_order_relaxed); }
    // Trace records (layer-1, system trace, PS) received since the last
    // take, stored or not: the traffic the auto-clear check looks for. The
    // decoding threads count, the user-interface thread takes.
    // (Held unsigned, so a count never taken wraps harmlessly.)
    uint32_t TakeTraceRecordCount() { return traceRecords_.exchange(0, std::memory_order_relaxed); }

private:
    class InfoReceiver final : public InfoTextReceiver {
    public:
        InfoReceiver(RecordIntake& owner, int kind) : owner_(owner), kind_(kind) {}
        void OnInfoText(const InfoText& record) override;

    private:
        RecordIntake& owner_;
        const int kind_;
    };

    // Runs store(hub) on the document's hub; false, and the record dropped,
    // without one or when storing throws.
    template <class Store> void Hand(Store store);
    template <class Record, class Add> void HandCopy(RecordPool<Record>& pool, const Record& record, Add add);

    RecordRingQueue& queue_;
    InfoReceiver firstInfo_{*this, 3};
    InfoReceiver secondInfo_{*this, 4};
    RecordPool<L1_Trace> l1Pool_;
    RecordPool<SYS_Trace> sysPool_;
    RecordPool<PS_Trc_Prim> psPool_;
    std::atomic<uint64_t> dropped_{0};
    std::atomic<uint32_t> traceRecords_{0};
};

// What the bus-monitor store's count callback reaches after each appended
// record: the document's modified flag and the item count of the unfiltered
// bus-monitor view (key -1) of the bus-monitor viewer. Either may be empty.
struct AsmCountTargets {
    std::function<void()> markModified;
    std::function<void(int viewKey, int64_t count)> insertOrder;
};
inline constexpr int kUnfilteredBusMonitorView = -1;
// The callback the document registers with ASMTraceDB::SetCountCallback.
ASMTraceDB::CountCallback MakeAsmCountCallback(AsmCountTargets targets);
