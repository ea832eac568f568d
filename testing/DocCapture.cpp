/*
 * Runs a serial capture into a log document and fans each decoded record out to three places.
 * Connect registers the document's callbacks and hands the engine one Tee for all record kinds;
 * the Tee passes a record to the document's intake, then to the optional observer under a lock,
 * and last to the counters. That order means a caller released by the counters finds the record
 * already handed to the document. Disconnect undoes the connection in reverse order.
 */
#include "DocCapture.h"

#include <map>
#include <set>

#include "LumbrixDoc.h"
#include "SerialPorts.h"
#include "commModule.h"

int ConnectToSimTarget(LumbrixTran& engine, const std::string& device, const std::string& dumpPath,
                       L1RecordReceiver* l1, SysRecordReceiver* sys, PsRecordReceiver* ps,
                       PsRecordReceiver* ps2, InfoTextReceiver* info) {
    const int type = kConnectSerial;
    const int port = DeviceToComPort(device);
    const int baud = 921600;
    // Both dump settings are written before connecting, and an empty path also switches off a dump
    // left on by an earlier call with the same engine.
    engine.rawDumpOn = dumpPath.empty() ? 0 : 1;
    engine.psDumpPath = dumpPath;
    const std::map<uint32_t, uint16_t> noModuleFilter;
    const std::set<uint32_t> noSapFilter;
    const int result = engine.Connect(&type, &port, nullptr, &baud, nullptr, l1, sys, ps, ps2, info, nullptr,
                                      noModuleFilter, noSapFilter, {}, 0, 0, 0, "");
    // A recorded capture is still decoded.
    if (result == commModule::kRunning && !dumpPath.empty())
        engine.SetVisibleFilter(true);
    return result;
}

DocCapture::DocCapture(CLumbrixDoc& doc) : doc_(doc) {}

void DocCapture::SetObserver(L1RecordReceiver* l1, SysRecordReceiver* sys, PsRecordReceiver* ps,
                             InfoTextReceiver* info) {
    // The Tee holds this lock while it calls an observer, so once SetObserver returns the previous
    // observer is no longer in use. An observer must not call SetObserver from its own callback,
    // since the mutex is not recursive.
    std::lock_guard<std::mutex> lock(observerLock_);
    l1Observer_ = l1;
    sysObserver_ = sys;
    psObserver_ = ps;
    infoObserver_ = info;
}

int DocCapture::Connect(const std::string& device, const std::string& dumpPath) {
    // As the program's connect: the stores call the document's record
    // handlers (the views' lists, the chart index, the PS module table) from
    // the first record on.
    doc_.RegisterStoreCallbacks();
    const int result = ConnectToSimTarget(doc_.Engine(), device, dumpPath, &tee_, &tee_, &tee_, &tee_, &tee_);
    // Disconnect acts only when this is set, so a failed attempt has to take the callbacks back
    // here.
    connected_ = result == commModule::kRunning;
    if (!connected_)
        doc_.UnregisterStoreCallbacks();
    return result;
}

void DocCapture::Disconnect() {
    if (!connected_)
        return;
    // The decoding threads end first; then no record reaches the handlers.
    doc_.Engine().Disconnect();
    doc_.UnregisterStoreCallbacks();
    connected_ = false;
}

void DocCapture::Tee::OnL1Record(const L1_Trace& record) {
    owner.doc_.Intake().OnL1Record(record);
    {
        std::lock_guard<std::mutex> lock(owner.observerLock_);
        if (owner.l1Observer_)
            owner.l1Observer_->OnL1Record(record);
    }
    // Counted last, so a waiting test never sees a count ahead of the document or the observer.
    owner.counts.OnL1Record(record);
}

void DocCapture::Tee::OnSysRecord(const SYS_Trace& record) {
    owner.doc_.Intake().OnSysRecord(record);
    {
        std::lock_guard<std::mutex> lock(owner.observerLock_);
        if (owner.sysObserver_)
            owner.sysObserver_->OnSysRecord(record);
    }
    owner.counts.OnSysRecord(record);
}

void DocCapture::Tee::OnPsRecord(const PS_Trc_Prim& record) {
    owner.doc_.Intake().OnPsRecord(record);
    {
        std::lock_guard<std::mutex> lock(owner.observerLock_);
        if (owner.psObserver_)
            owner.psObserver_->OnPsRecord(record);
    }
    owner.counts.OnPsRecord(record);
}

bool DocCapture::Tee::TakesDeferredText() const {
    return owner.doc_.Intake().TakesDeferredText();
}

void DocCapture::Tee::OnInfoText(const InfoText& record) {
    owner.doc_.Intake().FirstInfo().OnInfoText(record);
    {
        std::lock_guard<std::mutex> lock(owner.observerLock_);
        if (owner.infoObserver_)
            owner.infoObserver_->OnInfoText(record);
    }
    owner.counts.OnInfoText(record);
}
