/*
 * Passes decoded records to the LoggingDB that the queue names as its hub. Layer-1, system and PS
 * records are counted and handed over as pooled copies, while bus-monitor and information records
 * go as they came. Every record passes through Hand, which counts it as dropped when there is no
 * hub or the hand-over throws.
 */
#include "RecordIntake.h"


#include "LoggingDB.h"
#include "RecordRingQueue.h"

RecordIntake::RecordIntake(RecordRingQueue& queue) : queue_(queue) {}

// The hub is asked for anew with each record, so a change takes effect at the next one. Exceptions
// end here and do not reach the decoder.
template <class Store> void RecordIntake::Hand(Store store) {
    try {
        LoggingDB* hub = queue_.Hub();
        if (!hub) {
            dropped_.fetch_add(1, std::memory_order_relaxed);
            return;
        }
        store(*hub);
    } catch (...) {
        dropped_.fetch_add(1, std::memory_order_relaxed);
    }
}

// The copy is taken inside Hand, so without a hub the pool is not touched, and a failure to take
// or fill a copy counts as a drop.
template <class Record, class Add>
void RecordIntake::HandCopy(RecordPool<Record>& pool, const Record& record, Add add) {
    Hand([&](LoggingDB& hub) {
        // The stores may set the copy's time; it goes back to the pool when
        // the hub is done with it (or throws).
        const typename RecordPool<Record>::Handle copy = pool.Take();
        *copy = record;
        add(hub, *copy);
    });
}

void RecordIntake::OnL1Record(const L1_Trace& record) {
    traceRecords_.fetch_add(1, std::memory_order_relaxed);
    HandCopy(l1Pool_, record, [](LoggingDB& hub, L1_Trace& copy) { hub.AddL1Record(copy); });
}

void RecordIntake::OnSysRecord(const SYS_Trace& record) {
    traceRecords_.fetch_add(1, std::memory_order_relaxed);
    HandCopy(sysPool_, record, [](LoggingDB& hub, SYS_Trace& copy) { hub.AddSysRecord(copy); });
}

void RecordIntake::OnPsRecord(const PS_Trc_Prim& record) {
    traceRecords_.fetch_add(1, std::memory_order_relaxed);
    HandCopy(psPool_, record, [](LoggingDB& hub, PS_Trc_Prim& copy) { hub.AddPsRecord(copy); });
}

void RecordIntake::OnAsmRecord(const ASMTrace& record) {
    // The bus-monitor store copies from the caller's record.
    Hand([&](LoggingDB& hub) { hub.AddAsmRecord(record); });
}

void RecordIntake::InfoReceiver::OnInfoText(const InfoText& record) {
    // The information stores keep the copy made here.
    owner_.Hand([&](LoggingDB& hub) { hub.AddInfoRecord(kind_, record); });
}

// The receivers hold plain pointers to this object and its members, so it must stay in place for
// as long as a decoder uses them.
PsDecoderReceivers RecordIntake::PsReceivers() {
    PsDecoderReceivers receivers;
    receivers.sys = this;
    receivers.ps = this;
    receivers.ps2 = this;
    receivers.info = &firstInfo_;
    receivers.info2 = &secondInfo_;
    return receivers;
}

L1DecoderReceivers RecordIntake::L1Receivers() {
    L1DecoderReceivers receivers;
    receivers.l1 = this;
    receivers.info = &firstInfo_;
    receivers.info2 = &secondInfo_;
    return receivers;
}

// The callback owns the moved targets, and either one may be empty. The modified mark is set
// before the new count is passed on.
ASMTraceDB::CountCallback MakeAsmCountCallback(AsmCountTargets targets) {
    return [targets = std::move(targets)](int64_t count) {
        if (targets.markModified)
            targets.markModified();
        if (targets.insertOrder)
            targets.insertOrder(kUnfilteredBusMonitorView, count);
    };
}
