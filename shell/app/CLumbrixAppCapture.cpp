// Capture control of the application object: processing on and off, the GPS
// reader, replay pause and stop, the roll-back of a failed start, and the
// default port settings of USB ports.
#include "CLumbrixApp.h"

#include "AppCommandTexts.h"
#include "AppWindows.h"
#include "CommonHelpers.h"
#include "DumpFileReading.h"
#include "GpsReceiver.h"
#include "LumbrixDoc.h"
#include "MainCommandIds.h"
#include "ShellServices.h"
#include "TargetCapability.h"
#include "TimerService.h"
#include "UsbPortLocator.h"

namespace {
constexpr char kDecodeThreadFailedText[] = "Fail to start the decode thread.";
constexpr char kTargetUsbText[] = "Target USB port is detected.\n\nUse hardware flow control as default.";
constexpr char kLgUsbText[] = "LG USB port is detected, \n\nUse hardware flow control and baudrate 115200 as default.";
constexpr int kLgBaudRate = 115200;

// The GPS reader hands its records to the document's PS receiver.
void GpsRecordToDocument(const PS_Trc_Prim& record, void* context) {
    // The cast is unchecked: the context must be the CLumbrixDoc that StartGpsReader passes, and
    // it has to stay alive for as long as the reader can call back.
    static_cast<CLumbrixDoc*>(context)->Intake().OnPsRecord(record);
}
} // namespace

// Falls back to one shared, default-built set when no services were given, so callers can chain
// calls such as Services().TargetTools() without a null test.
const ShellServices& CLumbrixApp::Services() const {
    static const ShellServices none;
    return services_ ? *services_ : none;
}

UsbPortLocator& CLumbrixApp::PortLocator() const {
    return locator_ ? *locator_ : UsbPortLocator::Instance();
}

// The reader is made on first use and kept for later starts. StopGps tests gps_ itself instead,
// because going through here would build a reader just to stop it.
GpsReceiver& CLumbrixApp::GpsReader() {
    if (!gps_)
        gps_ = std::make_unique<GpsReceiver>();
    return *gps_;
}

// ---------------------------------------------------------------- timers

void CLumbrixApp::SetTimer(int id, int periodMs) {
    if (timers_)
        timers_->SetTimer(id, periodMs);
}

void CLumbrixApp::KillTimer(int id) {
    if (timers_)
        timers_->KillTimer(id);
}

// The auto-save timer is not in this list, so Disconnect kills it separately. The three validation
// timers belong to StopValidationTimers.
void CLumbrixApp::KillCaptureTimers() {
    for (int id : {kViewRefreshTimer, kXonTimer, kTrafficCheckTimer, kAutoClearTimer, kThroughputTimer,
                   kMemoryWatchTimer})
        KillTimer(id);
}

void CLumbrixApp::StartValidationTimers(CLumbrixDoc& doc) {
    EmDecodingServices& em = Services().EmDecoding();
    // The stopped flag is cleared before the timers are set, so that the first tick does not find
    // the document still marked as stopped.
    em.SetTimersStopped(doc, false);
    const int interval = em.SampleInterval(doc);
    for (int id : {kWiFiStateTimer, kWiFiQueueTimer, kWiFiVoiceTimer})
        SetTimer(id, interval);
}

void CLumbrixApp::StopValidationTimers(CLumbrixDoc& doc) {
    Services().EmDecoding().SetTimersStopped(doc, true);
    for (int id : {kWiFiStateTimer, kWiFiQueueTimer, kWiFiVoiceTimer})
        KillTimer(id);
}

void CLumbrixApp::RefreshDocumentViews(CLumbrixDoc& doc) {
    doc.Host().RefreshAllViews();
    doc.RefreshPSModuleView(-1);
    doc.ApplyBusMonitorItemCount();
}

// ---------------------------------------------------------------- processing

void CLumbrixApp::StartProcessing() {
    CLumbrixDoc* doc = m_pCurrentDoc;
    if (!doc) {
        ShowMessage(kNoDocumentText);
        return;
    }
    if (!doc->Engine().StartFrameThreads()) {
        ShowMessage(kDecodeThreadFailedText);
        return;
    }
    if (!doc->Queue().SetStores(&doc->Hub(), &doc->Engine())) {
        ShowMessage(kMessageThreadFailedText);
        return;
    }
    // The returned count is dropped; the call is made to start this run from a cleared counter.
    doc->TakeAndClearCounter();
    SetTimer(kViewRefreshTimer, kViewRefreshPeriodMs);
    if (windows_) {
        windows_->StartXonTimer();
        windows_->StartAutoClearTimers();
        windows_->StartThroughputTimer();
    }
    SetTimer(kMemoryWatchTimer, kMemoryWatchPeriodMs);
    doc->CloseMscAndEvvViews();
}

void CLumbrixApp::StopProcessing() {
    CLumbrixDoc* doc = m_pCurrentDoc;
    if (!doc) {
        ShowMessage(kNoDocumentText);
        return;
    }
    // The frame threads stop before the timers go and before the views are refreshed, so the
    // closing refresh comes after the decoding has been told to end.
    doc->Engine().StopFrameThreads();
    for (int id : {kViewRefreshTimer, kXonTimer, kTrafficCheckTimer, kAutoClearTimer, kThroughputTimer})
        KillTimer(id);
    if (windows_)
        windows_->ShowThroughput(0, false, false);
    KillTimer(kMemoryWatchTimer);
    doc->Host().RefreshAllViews();
    doc->RefreshPSModuleView(-1);
}

// ---------------------------------------------------------------- GPS

bool CLumbrixApp::StartGpsReader(CLumbrixDoc& doc) {
    const ReceiverRef window = windows_ ? windows_->MainWindowReceiver() : ReceiverRef();
    // The document's address travels as the context and comes back in GpsRecordToDocument, so the
    // two must agree on its type.
    return GpsReader().Start(m_settings.gpsComPort, m_settings.gpsBaudRate, &GpsRecordToDocument, &doc, window,
                             "GPS");
}

void CLumbrixApp::StopGps() {
    if (!m_pCurrentDoc) {
        ShowMessage(kNoDocumentText);
        return;
    }
    // StopReplay and AbortCaptureSteps call this whether or not GPS was started. Connect sets the
    // flag only after a successful start, and clearing it below turns a repeated call into a
    // no-op.
    if (!m_bGpsRunning)
        return;
    m_bGpsRunning = 0;
    if (windows_)
        windows_->SetGpsStatusInvalid();
    if (!gps_)
        return;
    // A replay writes its GPS sentences to an output port; a live capture
    // reads them (the reader's stop is bounded).
    if (m_loggingState.Mode() == LiveMode::Replay)
        gps_->ClosePort();
    else
        gps_->Stop();
}

// ---------------------------------------------------------------- replay

void CLumbrixApp::PauseReplay() {
    CLumbrixDoc* doc = m_pCurrentDoc;
    if (!doc) {
        ShowMessage(kNoDocumentText);
        return;
    }
    // The state machine decides first: a refused transition leaves the replay and the timers
    // untouched.
    if (!m_loggingState.Transit(StateEvent::ReplayPause))
        return;
    // The flag keeps SuspendReplay to one call per suspension, even if a further pause is
    // accepted; StopReplay clears it.
    if (!replaySuspended_) {
        Services().TargetTools().SuspendReplay(*doc);
        replaySuspended_ = true;
    }
    StopValidationTimers(*doc);
}

void CLumbrixApp::StopReplay() {
    CLumbrixDoc* doc = m_pCurrentDoc;
    if (!doc) {
        ShowMessage(kNoDocumentText);
        return;
    }
    if (!m_loggingState.Transit(StateEvent::ReplayStop))
        return;
    Services().TargetTools().StopReplay(*doc);
    replaySuspended_ = false;
    StopGps();
    doc->UnregisterStoreCallbacks();
    KillTimer(kViewRefreshTimer);
    StopValidationTimers(*doc);
    RefreshDocumentViews(*doc);
}

// ---------------------------------------------------------------- roll-back

void CLumbrixApp::AbortCapture(const std::string& path) {
    // Here the previous state is always restored. Connect calls AbortCaptureSteps directly, since
    // a reconnect that moved no state must not be rolled back a step too far.
    AbortCaptureSteps(path, true);
}

void CLumbrixApp::AbortCaptureSteps(const std::string& path, bool restore) {
    CLumbrixDoc* doc = m_pCurrentDoc;
    if (!doc) {
        ShowMessage(kNoDocumentText);
        return;
    }
    // An empty path means a port connection, the only kind for which Connect starts GPS. This
    // comes before RestorePrevious because StopGps picks between ClosePort and Stop by the current
    // mode.
    if (path.empty())
        StopGps();
    if (restore)
        m_loggingState.RestorePrevious();
    doc->UnregisterStoreCallbacks();
    // When Connect aborts a dump file, ReadDumpFile has not yet set its timers, so there are none
    // to kill.
    if (path.empty()) {
        KillCaptureTimers();
        StopValidationTimers(*doc);
    }
}

void CLumbrixApp::ResumeAndDisconnect() {
    if (!windows_)
        return;
    windows_->RunCommand(kCmdResumeLogging);
    // The state is read after the resume command, not before it, because resuming may change it.
    // Validation has to end before the disconnect.
    if (m_loggingState.State() == LiveState::Validating)
        windows_->RunCommand(kCmdStopValidation);
    windows_->RunCommand(kCmdDisconnect);
}

bool CLumbrixApp::IsMdiChildActive() {
    return windows_ && windows_->ActiveChildFrame() != nullptr;
}

// ---------------------------------------------------------------- ports

void CLumbrixApp::ApplyUsbPortDefaults(int port, int& baud, int& flowControl, bool& ask) {
    // On entry, ask tells whether software flow control is wanted; a USB match clears it. The
    // modem test applies only when it is set and leaves the baud rate alone, while the diagnostic
    // test runs either way.
    if (ask && IsUsbModemComPort(port, m_strSysRoot)) {
        ShowMessage(kTargetUsbText);
        flowControl = kHardwareFlowControl;
        ask = false;
    } else if (IsUsbDiagComPort(port, m_strSysRoot, m_strDevRoot)) {
        // A diagnostic port at 921600 baud gets the message, 115200 and hardware flow control.
        // Connect passes its settings by reference, so the new values stay there and the next call
        // with them is silent.
        if (baud != kLgBaudRate || flowControl != kHardwareFlowControl) {
            ShowMessage(kLgUsbText);
            baud = kLgBaudRate;
            flowControl = kHardwareFlowControl;
        }
        ask = false;
    }
}

int CLumbrixApp::ConnectionKindSetting() const {
    const int kind = m_settings.connMode;
    // A stored value outside the range falls back to one port. The test relies on the kinds being
    // numbered without gaps between these two ends.
    return kind >= kConnOnePort && kind <= kConnKivaModem2 ? kind : kConnOnePort;
}

bool CLumbrixApp::UsesRelayConnection() const {
    return IsRelayKind(ConnectionKindSetting());
}

bool CLumbrixApp::IsAsmOnSecondModem() const {
    return TargetCapability::Global().IsSupported(TargetCapability::kTarskEnabled) &&
           ConnectionKindSetting() == kConnRelayModem1;
}

// ---------------------------------------------------------------- dump reading

bool CLumbrixApp::IsDumpReadingActive() const {
    // A finished reading keeps its object until EndDumpReading, so a non-null pointer alone does
    // not mean that records are still being read.
    return dumpReading_ && !dumpReading_->Finished();
}

void CLumbrixApp::EndDumpReading() {
    if (!dumpReading_)
        return;
    // The reading is stopped before its object is destroyed. With none present the method does
    // nothing, so both ReadDumpFile and Disconnect can call it.
    dumpReading_->Stop();
    dumpReading_.reset();
}
