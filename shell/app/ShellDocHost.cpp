/*
 * Passes a document's requests on to the application object and keeps none of the answers.
 * Settings, logging state and file names are read and written directly in the application's
 * members, so a change made through one call is what the next call and the application itself see.
 * Connection and replay commands go to the application or its services. Boxes, titles and progress
 * need its windows, which may be absent; those calls then do nothing or return a fixed answer, so
 * a document can run without a user interface.
 */
#include "ShellDocHost.h"

#include "AppWindows.h"
#include "CLumbrixApp.h"
#include "ShellServices.h"

RegData& ShellDocHost::Settings() {
    // Hands out the application's own settings object, so what a document changes here takes
    // effect for the whole application.
    return app_.m_settings;
}
int ShellDocHost::LoggingMode() const {
    return app_.m_loggingState.ModeNumber();
}
void ShellDocHost::ShowMessage(const std::string& text) {
    if (app_.Windows())
        app_.Windows()->ShowMessage(text);
}
void ShellDocHost::SetMainWindowText(const std::string& text) {
    if (app_.Windows())
        app_.Windows()->SetMainWindowText(text);
}
int ShellDocHost::LoggingState() const {
    return app_.m_loggingState.StateNumber();
}
void ShellDocHost::SetLoggingStateMode(int mode) {
    app_.m_loggingState.SetMode(mode);
}
bool ShellDocHost::IsBatchDump() const {
    return app_.m_bBatchDumpReading;
}
bool ShellDocHost::IsOffline() const {
    // Offline means that the application is reading a dump file; the state of a connection is not
    // looked at.
    return app_.m_bReadingDumpFile;
}
bool ShellDocHost::IsDocumentStarted() const {
    return app_.m_bModeChosen != 0;
}
std::string ShellDocHost::DefaultLogPath() const {
    return app_.m_strAutoSaveBase;
}
void ShellDocHost::SetDefaultLogPath(const std::string& path) {
    app_.m_strAutoSaveBase = path;
}
std::string ShellDocHost::CurrentSaveName() const {
    // The current save name is the application's raw dump file name, and SetCurrentSaveName
    // replaces that same string.
    return app_.m_strRawDumpFile;
}
void ShellDocHost::SetCurrentSaveName(const std::string& name) {
    app_.m_strRawDumpFile = name;
}
void ShellDocHost::AddToRecentLogList(const std::string& path) {
    app_.AddToRecentLogList(path);
}
LumbrixDocHost::Answer ShellDocHost::AskYesNoCancel(const std::string& text) {
    // With no windows nobody can answer, so the result is Cancel and not a Yes or No that the user
    // never gave.
    if (!app_.Windows())
        return Answer::Cancel;
    switch (app_.Windows()->AskYesNoCancel(text)) {
    case 0:
        return Answer::Yes;
    case 1:
        return Answer::No;
    // Every number other than 0 and 1 counts as Cancel.
    default:
        return Answer::Cancel;
    }
}
bool ShellDocHost::AskSaveLogPath(std::string& path) {
    // False stands for no windows as well as for a false result of the dialog; without windows,
    // path is left as it was.
    return app_.Windows() && app_.Windows()->AskSaveLogPath(path);
}
bool ShellDocHost::LoggingStateEvent(int event) {
    return app_.m_loggingState.Transit(event);
}
void ShellDocHost::RestoreLoggingState() {
    app_.m_loggingState.RestorePrevious();
}
bool ShellDocHost::CheckSearchThreadIdle() {
    return app_.CheckSearchThreadIdle();
}
void ShellDocHost::SetSaveAllSettings(bool on) {
    app_.m_bSaveAllSettings = on;
}
void ShellDocHost::DeleteRegisterTool() {
    app_.Services().TargetTools().CloseDialog(ToolDialog::RegisterRW);
}
void ShellDocHost::CloseDocumentWindows() {
    // The call names no document, so the one forgotten is whichever the application holds as
    // current at this moment.
    app_.ForgetDocument(app_.CurrentDocument());
    app_.m_loggingState.Reset();
}

void ShellDocHost::RebuildEvvAndMscViews() {
    CLumbrixDoc* doc = app_.CurrentDocument();
    ChartServices& charts = app_.Services().Charts();
    // The null test on doc comes first because MscViewOf takes a reference. The two charts are
    // looked up separately, so either one is reloaded when the other has no view.
    if (MscViewHandle* msc = doc ? charts.MscViewOf(*doc) : nullptr)
        charts.Reload(msc);
    if (EvvViewHandle* evv = doc ? charts.EvvViewOf(*doc) : nullptr)
        charts.Reload(evv);
}

bool ShellDocHost::SaveWorkspace(const std::string& path) {
    if (app_.Workspaces())
        app_.Workspaces()->SaveWorkspace(path, false);
    // Without a workspace manager nothing is written and the call still returns true.
    return true;
}

bool ShellDocHost::Disconnect(const std::string& dumpPath, bool chooseName, const std::string& saveAsPath) {
    return app_.Disconnect(dumpPath, chooseName, saveAsPath);
}
bool ShellDocHost::Connect() {
    return app_.Connect(true, {}, true, true);
}
void ShellDocHost::ResumeAndDisconnect() {
    app_.ResumeAndDisconnect();
}
void ShellDocHost::StopProcessing() {
    app_.StopProcessing();
}
void ShellDocHost::StartProcessing() {
    app_.StartProcessing();
}
void ShellDocHost::RunDisconnectCommand() {
    app_.OnDisconnect();
}
bool ShellDocHost::StartLogReplay(CLumbrixDoc& doc, const std::string& path, int64_t firstIndexMapPosition,
                                  int gpsPort) {
    return app_.Services().TargetTools().InitReplay(doc, path, firstIndexMapPosition, gpsPort);
}

void ShellDocHost::StopReplay() {
    app_.StopReplay();
}
bool ShellDocHost::IsAsmOnSecondModem() const {
    return app_.IsAsmOnSecondModem();
}

void ShellDocHost::LoadRUZIRU() {
    app_.LoadRUZIRU();
}

void ShellDocHost::LogLumInfo(const std::string& text) {
    app_.LogLumInfo(text);
}

void ShellDocHost::BusMonitorInsertOrder(int viewKey, int64_t count) {
    // Turns a count into a zero-based order: count 1 gives 0 and count 500 gives 499. The order is
    // narrowed to 32 bits, so it must not exceed 2147483647.
    app_.Services().BusMonitor().InsertOrder(viewKey, static_cast<int32_t>(count - 1));
}

void ShellDocHost::AppendBusMonitorNote(int64_t index, const std::string& text) {
    app_.Services().BusMonitor().AppendPostProcessText(index, text);
}

bool ShellDocHost::OpenProgress() {
    // No windows counts as opened, so a caller that needs true to continue is not stopped.
    return !app_.Windows() || app_.Windows()->OpenDocumentProgress();
}

void ShellDocHost::CloseProgress() {
    if (app_.Windows())
        app_.Windows()->CloseDocumentProgress();
}

void ShellDocHost::ShowProgress(const std::string& caption, int64_t top, int64_t position) {
    if (app_.Windows())
        app_.Windows()->ShowDocumentProgress(caption, top, position);
}

void ShellDocHost::SetProgressCancellable(bool on) {
    if (app_.Windows())
        app_.Windows()->SetDocumentProgressCancellable(on);
}

bool ShellDocHost::ProgressCancelled() const {
    // Without windows nobody can cancel, so the answer stays false.
    return app_.Windows() && app_.Windows()->DocumentProgressCancelled();
}
