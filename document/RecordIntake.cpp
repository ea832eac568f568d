#include "RecordIntake.h"

#include <memory>

#include "LoggingDB.h"
#include "RecordRingQueue.h"

RecordIntake::RecordIntake(RecordRingQueue& queue) : queue_(queue) {}

template <class Record> void RecordIntake::Hand(int kind, const Record& record) {
    try {
        LoggingDB* hub = queue_.Hub();
        if (!hub) {
            dropped_.fetch_add(1, std::memory_order_relaxed);
            return;
        }
        auto copy = std::make_unique<Record>(record);
        // The hub owns the copy once it accepts the kind.
        if (hub->AddRecord(kind, copy.get()))
            copy.release();
        else
            dropped_.fetch_add(1, std::memory_order_relaxed);
    } catch (...) {
        dropped_.fetch_add(1, std::memory_order_relaxed);
    }
}

void RecordIntake::OnL1Record(const L1_Trace& record) {
    traceRecords_.fetch_add(1, std::memory_order_relaxed);
    Hand(LoggingDB::kL1Record, record);
}

void RecordIntake::OnSysRecord(const SYS_Trace& record) {
    traceRecords_.fetch_add(1, std::memory_order_relaxed);
    Hand(LoggingDB::kSysRecord, record);
}

void RecordIntake::OnPsRecord(const PS_Trc_Prim& record) {
    traceRecords_.fetch_add(1, std::memory_order_relaxed);
    Hand(LoggingDB::kPsRecord, record);
}

void RecordIntake::OnAsmRecord(const ASMTrace& record) {
    Hand(LoggingDB::kAsmRecord, record);
}

void RecordIntake::InfoReceiver::OnInfoText(const InfoText& record) {
    owner_.Hand(kind_, record);
}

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

ASMTraceDB::CountCallback MakeAsmCountCallback(AsmCountTargets targets) {
    return [targets = std::move(targets)](int64_t count) {
        if (targets.markModified)
            targets.markModified();
        if (targets.insertOrder)
            targets.insertOrder(kUnfilteredBusMonitorView, count);
    };
}
