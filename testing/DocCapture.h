#pragma once
// A capture into a log document from the simulated target: the document's
// engine connected through the serial transport to the target's port, the
// document's record handlers registered with its stores for the connection
// (as the program's connect does), every decoded record handed to the
// document's record intake and, at the same
// time, counted (and shown to an optional observer), so that a caller can
// wait for records and compare what arrived with what the saved log holds.
//
//   CLumbrixDoc doc(host);                 // database loaded, log file open
//   DocCapture capture(doc);
//   capture.Connect(target.Port());
//   doc.Engine().SetPrimModFilter(false, &out);
//   capture.counts.WaitFor(...);
//   capture.Disconnect();
#include <mutex>
#include <string>

#include "DecodedRecordReceivers.h"
#include "SimCapture.h"

class CLumbrixDoc;

// Connects engine to a tty at 921,600 baud (connection type 0) with the
// given receivers; with dumpPath the stream is also recorded as a raw dump.
// The engine's result (commModule::kRunning when connected).
int ConnectToSimTarget(LumbrixTran& engine, const std::string& device, const std::string& dumpPath,
                       L1RecordReceiver* l1, SysRecordReceiver* sys, PsRecordReceiver* ps,
                       PsRecordReceiver* ps2, InfoTextReceiver* info);

class DocCapture {
public:
    explicit DocCapture(CLumbrixDoc& doc);
    ~DocCapture() { Disconnect(); }
    DocCapture(const DocCapture&) = delete;
    DocCapture& operator=(const DocCapture&) = delete;

    // Sees every record after the document took it (calls serialised). In a
    // raw-frame document a PS trace may come with its text left for later
    // (PS_Trc_Prim::HasDeferredText): an observer that reads texts composes them
    // (TraceDecoder::ComposeDeferredText).
    void SetObserver(L1RecordReceiver* l1, SysRecordReceiver* sys, PsRecordReceiver* ps,
                     InfoTextReceiver* info);
    int Connect(const std::string& device, const std::string& dumpPath = "");
    void Disconnect();

    CaptureRecorder counts{false};

private:
    struct Tee final : L1RecordReceiver, SysRecordReceiver, PsRecordReceiver, InfoTextReceiver {
        explicit Tee(DocCapture& owner) : owner(owner) {}
        void OnL1Record(const L1_Trace& record) override;
        void OnSysRecord(const SYS_Trace& record) override;
        void OnPsRecord(const PS_Trc_Prim& record) override;
        void OnInfoText(const InfoText& record) override;
        // As the document's intake, which the program connects directly:
        // the observer sees the records as the document takes them.
        bool TakesDeferredText() const override;
        DocCapture& owner;
    };

    CLumbrixDoc& doc_;
    Tee tee_{*this};
    std::mutex observerLock_;
    L1RecordReceiver* l1Observer_ = nullptr;
    SysRecordReceiver* sysObserver_ = nullptr;
    PsRecordReceiver* psObserver_ = nullptr;
    InfoTextReceiver* infoObserver_ = nullptr;
    bool connected_ = false;
};
