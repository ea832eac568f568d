/*
 * Passes requests from the command bars, the closing main frame and the validation cases on to the
 * application object, the current document's engine, the shell and the tool services. The document
 * and the main frame are looked up at each call, since either can be missing; the call then does
 * nothing or returns a fixed answer. The command list's progress window and its cancel flag are
 * kept here: OpenProgress prepares both for ShowProgress, ProgressCancelled and CloseProgress.
 */
#include "ShellFrameHosts.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileDialog>

#include <sys/stat.h>

#include "CLumbrixApp.h"
#include "CMainFrame.h"
#include "CProgressDlg.h"
#include "LumbrixDoc.h"
#include "ProgramFolder.h"
#include "QtShell.h"
#include "ShellServices.h"
#include "VirtualComPort.h"

bool ShellFrameHosts::HasDocument() const { return app_.CurrentDocument() != nullptr; }

int ShellFrameHosts::ConnectionState() const { return static_cast<int>(app_.m_loggingState.State()); }

LiveState ShellFrameHosts::State() const { return app_.m_loggingState.State(); }

bool ShellFrameHosts::InjectAtCommand(const std::string& text) {
    CLumbrixDoc* doc = app_.CurrentDocument();
    int out = 0;
    // Success needs both results: the engine returned true and the code it wrote to out is 0. A
    // true return with a nonzero code is still a failure.
    return doc && doc->Engine().InjectAtCommand(text, &out) && out == 0;
}

bool ShellFrameHosts::InjectString(int module, int index, const std::string& text) {
    CLumbrixDoc* doc = app_.CurrentDocument();
    int out = 0;
    // The range is checked before the cast to uint8_t, where 256 would wrap to 0 and name another
    // index.
    return doc && index >= 0 && index <= 255 &&
           doc->Engine().InjectString(module, static_cast<uint8_t>(index), text, &out) && out == 0;
}

void ShellFrameHosts::ShowMessage(const std::string& text) { shell_.ShowMessage(text); }

bool ShellFrameHosts::AskOpenFilePath(const std::string& filter, const std::string& extension, std::string& path) {
    return shell_.AskOpenFilePath(filter, extension, path);
}

bool ShellFrameHosts::AskSaveFilePath(const std::string& filter, const std::string& extension,
                                      const std::string& initialFolder, std::string& path) {
    // start goes in as the place to begin and comes back as the chosen file. Without an initial
    // folder the caller's current path is that place. path changes only after a choice, so a
    // cancelled dialog leaves it as it was.
    std::string start = initialFolder.empty() ? path : initialFolder;
    if (!shell_.AskSaveFilePath(filter, extension, start))
        return false;
    path = start;
    return true;
}

bool ShellFrameHosts::AskFolder(const std::string& title, const std::string& start, std::string& folder) {
    if (!shell_.MainFrame())
        return false;
    const QString chosen = QFileDialog::getExistingDirectory(shell_.MainFrame(), QString::fromStdString(title),
                                                             QString::fromStdString(start));
    // Qt returns an empty string when the user cancels; folder then keeps its value.
    if (chosen.isEmpty())
        return false;
    folder = chosen.toStdString();
    return true;
}

RegData* ShellFrameHosts::Settings() { return &app_.m_settings; }

bool ShellFrameHosts::IsOfflineParse() const { return app_.m_bOfflineParse; }

bool ShellFrameHosts::SetVisibleFilter(bool on) {
    CLumbrixDoc* doc = app_.CurrentDocument();
    return doc && doc->Engine().SetVisibleFilter(on);
}

void ShellFrameHosts::ClearAutoSaveBase() { app_.m_strAutoSaveBase.clear(); }

void ShellFrameHosts::OnAutoClearChoice(int index) {
    if (shell_.MainFrame())
        shell_.MainFrame()->OnAutoClearChoice(index);
}

// The progress window's Cancel reaches this object: it goes first.
ShellFrameHosts::~ShellFrameHosts() { delete listProgress_.data(); }

// The load of a command list shows a progress window of its own, with its
// Cancel, so that a document's long work meanwhile keeps the document's.
bool ShellFrameHosts::OpenProgress() {
    CMainFrame* frame = shell_.MainFrame();
    if (!frame)
        return false;
    // Made once and reused, as CloseProgress only hides it. The QPointer turns null if the dialog
    // is destroyed elsewhere, and the next call makes a new one.
    if (!listProgress_) {
        listProgress_ = new CProgressDlg(frame);
        QObject::connect(listProgress_.data(), &QDialog::rejected, listProgress_.data(),
                         [this] { listCancelled_ = true; });
    }
    // Without this a cancel of an earlier load would also be reported for the new one.
    listCancelled_ = false;
    listProgress_->Restart();
    listProgress_->SetCancellable(true);
    listProgress_->show();
    return true;
}
void ShellFrameHosts::ShowProgress(const std::string& caption, int64_t top, int64_t position) {
    if (listProgress_)
        listProgress_->ShowStep(QString::fromStdString(caption), top, position);
}
bool ShellFrameHosts::ProgressCancelled() const { return listCancelled_; }
void ShellFrameHosts::CloseProgress() {
    if (listProgress_)
        listProgress_->hide();
}

// ------------------------------------------------------------ close

int ShellFrameHosts::PromptSaveModified() {
    CLumbrixDoc* doc = app_.CurrentDocument();
    return doc ? doc->PromptSaveModified() : 1;
}

bool ShellFrameHosts::CheckSearchThreadIdle() { return app_.CheckSearchThreadIdle(); }

void ShellFrameHosts::SaveDefaultWorkspace(const std::string& relativePath) {
    // Both copies of the save-all option are switched off before the workspace is written, not
    // after.
    app_.m_settings.saveAllSettings = 0;
    app_.m_bSaveAllSettings = false;
    const std::string path = ProgramFilePath(relativePath);
    // Makes only the last folder: for /a/b/c.ws the slash is at 4, so /a/b is made, and /a must
    // exist. The result of mkdir is ignored, so a folder that is already there is no obstacle.
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos)
        ::mkdir(path.substr(0, slash).c_str(), 0755);
    if (app_.Workspaces())
        app_.Workspaces()->SaveWorkspace(path, false);
}

void ShellFrameHosts::StopValidation() {
    if (CLumbrixDoc* doc = app_.CurrentDocument())
        doc->OnStopValidation();
}

void ShellFrameHosts::Disconnect() { app_.OnDisconnect(); }

void ShellFrameHosts::StopReplay() { app_.StopReplay(); }

// Polls the state while events are handled, so that work delivered through the event loop can
// change it. User input is handled too, so other commands can run inside this wait. The limit is
// tested before each round: with timeoutMs 0 and the state still unchanged, the call returns false
// at once.
bool ShellFrameHosts::WaitWhileState(LiveState from, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (State() == from) {
        if (clock.elapsed() >= timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

bool ShellFrameHosts::IsReplayDialogOpen() const {
    return app_.Services().TargetTools().IsDialogOpen(ToolDialog::Replay);
}

void ShellFrameHosts::CloseReplayDialog() { app_.Services().TargetTools().CloseDialog(ToolDialog::Replay); }

bool ShellFrameHosts::IsGpsForwardedToVcom() const { return VcomStartedByProgram(); }

// The leading :: picks the free function; without it this method would call itself without end.
void ShellFrameHosts::VcomStopDriver() { ::VcomStopDriver(); }

void ShellFrameHosts::CloseToolWindows() {
    const ShellServices& services = app_.Services();
    for (EmDialog dialog : {EmDialog::WiFiEngineer, EmDialog::WiFiVoiceDriver}) {
        if (services.EmPages().IsDialogOpen(dialog))
            services.EmPages().CloseDialog(dialog);
    }
    if (CMainFrame* frame = shell_.MainFrame()) {
        // The frames are not tested for being open, unlike the dialogs: each number from 1 to 16
        // is passed on.
        for (int n = 1; n <= 16; ++n)
            frame->CloseEngineeringFrame(n);
    }
    for (ToolDialog dialog : {ToolDialog::MemoryDump, ToolDialog::ReadVariable}) {
        if (services.TargetTools().IsDialogOpen(dialog))
            services.TargetTools().CloseDialog(dialog);
    }
    if (services.ScriptConsole().IsFrameVisible())
        services.ScriptConsole().OnCloseDocument();
}

bool ShellFrameHosts::IsHubRegistrationOn() const { return app_.m_bHubRegistration; }

// The option stays as the user set it; the hub forgets this window.
void ShellFrameHosts::UnregisterFromHub() { app_.m_syncSwitch.Unregister(); }

// ------------------------------------------------------------ validation

bool ShellFrameHosts::IsValidationMode() const { return app_.m_loggingState.Mode() == LiveMode::L1Validation; }

void ShellFrameHosts::RunValidationItem(int id) { shell_.RunCommand(id); }

bool ShellFrameHosts::HasValidationDialog() const {
    return app_.Services().TargetTools().IsDialogOpen(ToolDialog::Validation);
}

// Passes the value on without testing for the dialog; a caller that depends on it asks
// HasValidationDialog first.
void ShellFrameHosts::SetParameter(const std::string& name, const std::string& value) {
    app_.Services().TargetTools().ValidationSetParameter(name, value);
}

void ShellFrameHosts::PressStart() { app_.Services().TargetTools().ValidationOnStart(); }
