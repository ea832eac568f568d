// The main frame's messages and remote control: the frame's side of the
// message host (its owner, the current document and its engine, the frame's
// bars and panes), the receiver's registration as the main window, and the
// remote-control sockets.
#include "CMainFrame.h"

#include <QTimer>

#include "CopyDataRequest.h"
#include "DebugOutput.h"
#include "ChannelNotifier.h"
#include "LumbrixDoc.h"
#include "MainFrameMessageHost.h"
#include "MainFrameMessages.h"
#include "MainFrameOwner.h"
#include "MainFrameReceiver.h"
#include "PostProcessRunner.h"
#include "RemoteControlServer.h"
#include "ShellServices.h"

namespace {
// The status pane of the side channels.
constexpr int kChannelStatusPane = 5;
} // namespace

namespace {
// The receiver works through this class and so needs no knowledge of the frame, its owner or the
// document. The current document is asked for anew in each call and not kept, since it can change
// or be gone between two messages; the document calls then answer false, 0 or an empty string.
class FrameMessageHost : public MainFrameMessageHost {
public:
    // services is a plain function pointer because CMainFrame::Services is private: the frame
    // passes in a lambda of its own that may call it. The pointer is followed at each use, so
    // services set later with SetServices are found too.
    FrameMessageHost(CMainFrame& frame, MainFrameOwner& owner,
                     const ShellServices& (*services)(const CMainFrame&))
        : frame_(frame), owner_(owner), services_(services) {}

    bool HasDocument() const override { return owner_.HasCurrentDocument(); }
    LiveMode Mode() const override { return owner_.Mode(); }
    LiveState State() const override { return owner_.State(); }
    void ShowMessage(const std::string& text) override { owner_.ShowMessage(text); }
    // The command is run directly, before this returns. The true says that it was handed over, not
    // that it succeeded.
    bool SendCommand(int id) override {
        owner_.RunCommand(id);
        return true;
    }
    void PostClose() override {
        // A zero timer puts the close off until the event loop runs again, so the message being
        // handled finishes first. The frame is also the timer's context object: if it is destroyed
        // before then, Qt drops the call.
        QTimer::singleShot(0, &frame_, [frame = &frame_] { frame->close(); });
    }
    const ShellServices& Services() const override { return services_(frame_); }
    bool IsOptionOn(int commandId) const override { return owner_.IsOptionOn(commandId); }
    void SetOption(int commandId, bool on) override { owner_.SetOption(commandId, on); }
    bool IsOfflineParse() const override { return owner_.IsOfflineParse(); }
    void SetPendingSaveAs(const std::string& path) override { owner_.SetPendingSaveAs(path); }
    void SetLinkVariant(int variant) override { owner_.SetLinkVariant(variant); }
    void SetConnectionKind(int kind) override { owner_.SetConnectionKind(kind); }
    void SetReconnectSamePort(bool on) override { owner_.SetReconnectSamePort(on); }
    void SetScriptDump(bool on) override { owner_.SetScriptDump(on); }
    void ClearAndRestart() override { owner_.ClearAndRestart(); }
    void StopReplay() override { owner_.StopReplay(); }
    void LogLumInfo(const std::string& text) override { owner_.LogLumInfo(text); }

    bool AutoSaveLog() override {
        CLumbrixDoc* doc = owner_.CurrentDocument();
        return doc && doc->AutoSave();
    }
    bool SaveLogCopy(const std::string& path) override {
        CLumbrixDoc* doc = owner_.CurrentDocument();
        // The order of the tests matters: the document pointer is checked before it is used, and
        // an empty path is refused before the document is asked to write.
        return doc && !path.empty() && doc->SaveLogCopy(path);
    }
    bool SaveLogAs(const std::string& path) override {
        CLumbrixDoc* doc = owner_.CurrentDocument();
        return doc && !path.empty() && doc->SaveLogTo(path);
    }
    std::string LogPath() const override {
        CLumbrixDoc* doc = owner_.CurrentDocument();
        return doc ? doc->GetLogPath() : std::string();
    }
    bool SaveAllPsAsText(const std::string& path) override { return owner_.SaveAllPsAsText(path); }
    bool HasInfoRecords() const override {
        CLumbrixDoc* doc = owner_.CurrentDocument();
        return doc && doc->Hub().GetInfoDB().GetCount() > 0;
    }
    // *text is written on success alone. A negative index, a failed read or no document returns
    // false and leaves the caller's string as it was.
    bool InfoRecordText(int64_t index, std::string* text) const override {
        CLumbrixDoc* doc = owner_.CurrentDocument();
        InfoText record;
        if (!doc || index < 0 || !doc->Hub().GetInfoDB().GetRecord(index, record))
            return false;
        *text = std::move(record.text);
        return true;
    }
    void RefreshInformationView() override { owner_.RefreshInformationView(); }
    std::string ModemWarningText() const override { return owner_.ModemWarningText(); }
    bool IsDumpBusy() const override { return owner_.IsDumpBusy(); }
    bool CloseDbWarningDialog() override { return owner_.CloseDbWarningDialog(); }
    bool CloseAssertWarningDialog() override { return owner_.CloseAssertWarningDialog(); }
    void RunPostProcess(int index) override {
        // The document takes the index as an offset from kBmFirstCommand, so index 2 becomes
        // kBmFirstCommand + 2. The owner gets the plain index afterwards, with or without a
        // document.
        if (CLumbrixDoc* doc = owner_.CurrentDocument())
            doc->RunBmPostProcessCommand(PostProcessRunner::kBmFirstCommand + static_cast<unsigned>(index));
        owner_.RunPostProcess(index);
    }
    // The document turns the message into up to two texts, one for the status pane and one for a
    // message box. Either may be empty and is then skipped, so the pane keeps its previous text.
    void ChannelMessage(uint32_t id, uintptr_t wParam, intptr_t lParam, const std::string* text) override {
        CLumbrixDoc* doc = owner_.CurrentDocument();
        if (!doc) {
            // Without a document a text to show still reaches the user, provided the text pointer
            // is set; other channel messages are dropped.
            if (text && wParam == ChannelNotifier::kChannelShowText)
                ShowMessage(*text);
            return;
        }
        const CLumbrixDoc::ChannelMessageResult shown = doc->OnChannelMessage(id, wParam, lParam, text);
        // The channels' states show in pane 5 (pane 3 is the GPS reader's);
        // the virtual channels' also go to the debugger output.
        if (!shown.status.empty()) {
            frame_.SetStatusText(kChannelStatusPane, shown.status);
            if (id == UM_CHANNEL_STATUS)
                OutputDebugString(shown.status);
        }
        if (!shown.box.empty())
            ShowMessage(shown.box);
    }
    void SyncRecord(const uint8_t* data, size_t size) override { owner_.SyncRecord(data, size); }
    bool SendFilters() override { return owner_.SendFilters(); }
    ScriptSearchView* SearchView(ScriptView view) override { return owner_.SearchView(view); }

    // False covers two cases the caller cannot tell apart: there is no document, or the engine did
    // not send the frame.
    bool SendPreparedFrame(const uint8_t* bytes, int length) override {
        CLumbrixDoc* doc = owner_.CurrentDocument();
        return doc && doc->Engine().SendPreparedFrame(bytes, length);
    }
    // Without a document this returns false and *status is not touched, so the caller should set
    // it beforehand if it reads it after a failure. The three calls below work alike.
    bool SendUsbLoggingConnect(int* status) override {
        CLumbrixDoc* doc = owner_.CurrentDocument();
        return doc && doc->Engine().SendUsbLoggingConnect(status);
    }
    bool SendUsbLoggingDisconnect(int* status) override {
        CLumbrixDoc* doc = owner_.CurrentDocument();
        return doc && doc->Engine().SendUsbLoggingDisconnect(status);
    }
    bool SendDntLoggingConnect(int* status) override {
        CLumbrixDoc* doc = owner_.CurrentDocument();
        return doc && doc->Engine().SendDntLoggingConnect(status);
    }
    bool SendDntLoggingDisconnect(int* status) override {
        CLumbrixDoc* doc = owner_.CurrentDocument();
        return doc && doc->Engine().SendDntLoggingDisconnect(status);
    }
    int SetTargetIndex(int index) override {
        CLumbrixDoc* doc = owner_.CurrentDocument();
        return doc ? doc->Engine().SetTargetIndex(index) : 0;
    }
    void SetSleepMode(bool enabled) override { owner_.SetSleepMode(enabled); }

    // The auto-dump bar's check box and folder field are kept here until the
    // bar has its controls.
    void SetAutoDumpChecked(bool checked) override { autoDumpChecked_ = checked; }
    void SetAutoDumpFolder(const std::string& folder) override { autoDumpFolder_ = folder; }
    std::string AutoDumpFolder() const override { return autoDumpFolder_; }
    void ShowParseProgress(int megabytes) override { frame_.ShowParseProgress(megabytes); }
    void ShowGpsStatus(bool ok) override { frame_.ShowGpsStatus(ok); }
    bool IsTargetFileReading() const override { return frame_.IsTargetFileReading(); }
    void SetTargetFileReading(bool reading) override { frame_.SetTargetFileReading(reading); }
    void ShowTargetFileProgress() override { frame_.ShowTargetFileProgress(); }
    void ActivateEngineeringPage(int page) override { owner_.ActivateEngineeringPage(page); }
    void CloseEngineeringFrame(int n) override { owner_.CloseEngineeringFrame(n); }
    // The restart timer is the auto-clear timer, whose expiry runs ClearAndRestart. The traffic
    // check timer is separate and keeps running.
    void KillRestartTimer() override { frame_.KillTimer(CMainFrame::kAutoClearTimer); }
    void RestartEmHistoryTimer(int simIndex, bool start) override {
        // Keeps the timer number within the history block, 313 to 344: index 31 gives 344, while
        // 32 would give 345, a number OnTimer does not accept.
        if (simIndex < 0 || simIndex >= CMainFrame::kEmHistoryTimerCount)
            return;
        // Killed in both cases: with start false this is a plain stop, with start true a full 6 s
        // period begins again from now.
        frame_.KillTimer(CMainFrame::kEmHistoryTimerFirst + simIndex);
        if (start)
            frame_.SetTimer(CMainFrame::kEmHistoryTimerFirst + simIndex, CMainFrame::kEmHistoryPeriodMs);
    }
    void RestartWiFiTimer(int timer, int interval) override {
        // Only the WiFi decoder's own timers, and only a period a timer can run.
        if (timer < CMainFrame::kWiFiStateTimer || timer > CMainFrame::kWiFiQueueTimer)
            return;
        // An interval of 0 or less leaves the timer stopped. The range test above relies on the
        // three WiFi timers having consecutive numbers, 140 to 142.
        frame_.KillTimer(timer);
        if (interval > 0)
            frame_.SetTimer(timer, interval);
    }
    void ShowVtConfigRecord(const PS_Trc_Prim& record) override { owner_.ForwardVtEmConfig(record); }
    bool OtherMessage(WindowMessage& message) override { return owner_.OnFrameMessage(message); }

private:
    CMainFrame& frame_;
    MainFrameOwner& owner_;
    const ShellServices& (*services_)(const CMainFrame&);
    bool autoDumpChecked_ = false;
    std::string autoDumpFolder_;
};
} // namespace

// Destroyed in reverse: the sockets first (no record may wait for a
// receiver that goes), then the receiver, then its host.
struct CMainFrame::MessageParts {
    std::unique_ptr<FrameMessageHost> host;
    std::unique_ptr<MainFrameReceiver> receiver;
    // Null until StartRemoteControl and again after StopRemoteControl; the other two parts exist
    // as long as the struct is in use.
    std::unique_ptr<RemoteControlServer> server;
};

// MessageParts is defined in this source file alone, so the delete has to be here. Other files
// that include the header see just the forward declaration and can still destroy the unique_ptr.
void CMainFrame::MessagePartsDeleter::operator()(MessageParts* parts) const {
    delete parts;
}

// Must run before Messages, StartRemoteControl, StopRemoteControl or RemoteControlSocket is
// called, since these use messageParts_ without a null test.
void CMainFrame::CreateMessageReceiver() {
    messageParts_.reset(new MessageParts);
    messageParts_->host = std::make_unique<FrameMessageHost>(
        *this, owner_, [](const CMainFrame& frame) -> const ShellServices& { return frame.Services(); });
    messageParts_->receiver = std::make_unique<MainFrameReceiver>(*messageParts_->host);
    // Registered last, so whoever looks up the main window's receiver finds one that is fully
    // built on its host.
    SetMainWindowReceiver(messageParts_->receiver->Ref());
}

// May be called more than once: after the first call messageParts_ is null and the function
// returns at once.
void CMainFrame::DestroyMessageReceiver() {
    if (!messageParts_)
        return;
    // The server is dropped by hand, ahead of the struct's own destruction, because the
    // registration has to be withdrawn between the end of the sockets and the end of the receiver.
    messageParts_->server.reset();
    // The registration is cleared if it is still this frame's; a receiver that another object has
    // registered since stays in place.
    if (MainWindowReceiver() == messageParts_->receiver->Ref())
        SetMainWindowReceiver(nullptr);
    // reset stores null before it deletes the old object, so code that runs during the destruction
    // and tests messageParts_, as ShowTargetFileProgress does, finds it empty.
    messageParts_.reset();
}

MainFrameReceiver& CMainFrame::Messages() const {
    return *messageParts_->receiver;
}

const RemoteControlServer* CMainFrame::RemoteControlSocket() const {
    return messageParts_->server.get();
}

bool CMainFrame::StartRemoteControl() {
    // The old server is destroyed before the new one is made. The assignment alone would build the
    // new server while the old one still held the same socket names.
    messageParts_->server.reset();
    messageParts_->server = std::make_unique<RemoteControlServer>(messageParts_->receiver->Ref());
    // A server that does not listen is kept all the same, so a non-null RemoteControlSocket is no
    // proof that the sockets are open.
    return messageParts_->server->IsListening();
}

void CMainFrame::StopRemoteControl() {
    messageParts_->server.reset();
}

// Goes straight to the receiver's remote-control part and needs no socket, so it also works when
// StartRemoteControl was not called.
uint32_t CMainFrame::OnCopyData(uint32_t dwData, const uint8_t* data, size_t size) {
    return Messages().Remote().OnCopyData(dwData, data, size);
}

void CMainFrame::OnReplay() {
    CLumbrixDoc* doc = owner_.CurrentDocument();
    if (!doc)
        return;
    // An open dialog comes to the front; a new one that cannot be made is
    // dropped by the target tools.
    Services().TargetTools().OpenDialog(ToolDialog::Replay, *doc, Messages().Ref());
}

// The pointer refers to the console inside the current services and is not owned by the caller. It
// should be asked for again rather than stored, as both the services and the console's document
// can change.
ScriptConsoleServices* CMainFrame::GetTclFrame() const {
    ScriptConsoleServices& console = Services().ScriptConsole();
    return console.HasDocument() ? &console : nullptr;
}

void CMainFrame::CloseEngineeringFrame(int n) {
    // Numbers outside the range, such as 0 or 17, are ignored and do not reach the owner.
    if (n >= 1 && n <= 16)
        owner_.CloseEngineeringFrame(n);
}
