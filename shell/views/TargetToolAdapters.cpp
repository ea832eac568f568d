#include "TargetToolAdapters.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include "CDlgDLDebugInfo.h"
#include "CDlgReadVar.h"
#include "CReadDumpFileBatchDlg.h"
#include "CReadDumpFileDlg.h"
#include "DumpFileReading.h"
#include "ModeCommands.h"
#include "AppWindows.h"
#include "CLumbrixApp.h"
#include "GpsReceiver.h"
#include "MainFrameMessages.h"
#include "LoggingState.h"
#include "LumInfoLog.h"
#include "LumbrixDoc.h"
#include "MainCommandIds.h"
#include "MessageSink.h"
#include "ThreadHandOver.h"

namespace {
// The hooks of one document's dialog. The log goes straight to the
// document's information store (any thread may add to it); Scriptor's dump
// state is handed to the UI thread.
TargetToolHooks HooksFor(CLumbrixApp& app, CLumbrixDoc& doc, const ReceiverRef& mainFrame) {
    TargetToolHooks hooks;
    CLumbrixDoc* document = &doc;
    auto onUi = [](std::function<void()> work) {
        QMetaObject::invokeMethod(qApp, HandedOver(std::move(work)), Qt::QueuedConnection);
    };
    hooks.logLumInfo = [document](const std::string& line) { LogLumInfo(document, line); };
    hooks.postToMainFrame = [mainFrame](unsigned id) { PostMessageTo(mainFrame, id); };
    hooks.setTclDumping = [document, onUi](bool on) { onUi([document, on] { document->SetTclDumping(on); }); };
    hooks.setTclDumpError = [document, onUi] { onUi([document] { document->SetTclDumpError(); }); };
    hooks.finishTclMemoryDump = [document, onUi](bool ok) {
        onUi([document, ok] { document->FinishTclMemoryDump(ok ? 1 : 0); });
    };
    hooks.connected = [&app] { return app.m_loggingState.State() == LiveState::Connected; };
    return hooks;
}
} // namespace

TargetToolAdapters::TargetToolAdapters(CLumbrixApp& app, std::function<QWidget*()> dialogParent)
    : app_(app), dialogParent_(std::move(dialogParent)) {}

TargetToolAdapters::~TargetToolAdapters() {
    delete memoryDump_.data();
    delete readVariable_.data();
    delete replayDialog_.data();
    for (auto& [doc, replay] : replays_)
        replay->Stop();
}

bool TargetToolAdapters::OffersCommand(int id) const {
    return id == kCmdMemoryDump || id == kCmdReadTargetVariable || id == kCmdReplayDialog ||
           id == kCmdOpenDumpFileBatch;
}

// ------------------------------------------------------------------ dump files

namespace {

// The application's part of a batch of dump files.
class ShellDumpBatchHost final : public DumpFileBatchHost {
public:
    explicit ShellDumpBatchHost(CLumbrixApp& app) : app_(app) {}
    // Where a parse's end goes (the dialog, on the UI thread).
    std::function<void(bool)> parseDone;

    bool DocumentExists() override { return app_.CurrentDocument() != nullptr; }
    bool ExtractDatabase(const std::string& dump, std::string& database) override {
        return app_.CheckDumpFileVersion(dump, database);
    }
    void SetDatabasePath(const std::string& path) override {
        app_.m_settings.SetDatabasePath(path);
        const size_t slash = path.rfind('/');
        app_.m_settings.SetDatabaseFolder(slash != std::string::npos && slash > 0 ? path.substr(0, slash)
                                                                                : std::string());
    }
    void EnterLoggingMode() override { app_.OnModeCommand(kCmdModeLogging); }
    void ResetApplication() override {
        if (CLumbrixDoc* doc = app_.CurrentDocument())
            doc->ResetApplication();
    }
    bool LoggingReady() override { return app_.CurrentDocument() != nullptr; }
    // The application's connect starts the reading of the dump (a batch
    // reading returns at once).
    void ConnectDump(const std::string& dump) override {
        connected_ = dump;
        app_.m_bReadingDumpFile = true;
        app_.m_bBatchDumpReading = true;
        app_.Connect(false, dump, false, false);
    }
    bool StartParse(const std::string&) override {
        DumpFileReading* reading = app_.DumpReading();
        if (!reading)
            return false;
        auto done = parseDone;
        reading->SetDoneCallback([done](bool parsed) {
            QMetaObject::invokeMethod(qApp, HandedOver([done, parsed] { done(parsed); }), Qt::QueuedConnection);
        });
        return true;
    }
    void CancelParse() override {
        if (DumpFileReading* reading = app_.DumpReading())
            reading->Stop();
    }
    void Disconnect() override {
        app_.EndDumpReading();
        app_.Disconnect(connected_, false, {});
    }
    std::string CurrentLogName() override {
        CLumbrixDoc* doc = app_.CurrentDocument();
        return doc ? doc->GetLogPath() : std::string();
    }
    bool SaveLogTo(const std::string& path) override {
        CLumbrixDoc* doc = app_.CurrentDocument();
        return doc && doc->SaveLogTo(path);
    }
    std::string LogBaseName() override { return app_.m_strAutoSaveBase; }
    void SetLogBaseName(const std::string& base) override { app_.m_strAutoSaveBase = base; }
    bool ResetOnStart() override { return app_.Windows() && app_.Windows()->IsClearWhenConnectChecked(); }
    void SetResetOnStart(bool on) override {
        if (app_.Windows())
            app_.Windows()->SetClearWhenConnectChecked(on);
    }
    void ExitAfterBatch() override { PostMessageTo(MainWindowReceiver(), UM_EXIT_AFTER_BATCH); }
    // The dialog's own.
    void SetStatus(const std::string&) override {}
    void SetProgress(int, int) override {}
    void ShowNoDatabase(const std::string&) override {}
    void ShowMessage(const std::string&) override {}
    void Close() override {}

private:
    CLumbrixApp& app_;
    std::string connected_;
};

} // namespace

bool TargetToolAdapters::RunReadDumpFile(CLumbrixDoc&, const std::string&) {
    DumpFileReading* reading = app_.DumpReading();
    if (!reading)
        return false;
    CReadDumpFileDlg dialog(*reading, dialogParent_ ? dialogParent_() : nullptr);
    dialog.showMessage = dumpDialogMessage;
    dialog.exec();
    return dialog.Parsed();
}

void TargetToolAdapters::RunReadDumpFileBatch(int /*conversionType*/, const std::vector<std::string>& autoStartFiles) {
    ShellDumpBatchHost host(app_);
    CReadDumpFileBatchDlg dialog(host, dialogParent_ ? dialogParent_() : nullptr);
    host.parseDone = [&dialog](bool parsed) { dialog.OnParseDone(parsed ? 1 : 0); };
    dialog.showMessage = dumpDialogMessage;
    dialog.chooseFiles = dumpDialogFiles;
    dialog.LoadPendingFiles(autoStartFiles);
    if (batchDialogShown)
        QTimer::singleShot(0, &dialog, [this, &dialog] { batchDialogShown(dialog); });
    dialog.exec();
    // A parse still running ends with the dialog.
    app_.EndDumpReading();
}

// ------------------------------------------------------------------ replay

ReplayThread& TargetToolAdapters::ReplayOf(CLumbrixDoc& doc) {
    std::unique_ptr<ReplayThread>& replay = replays_[&doc];
    if (!replay)
        replay = std::make_unique<ReplayThread>();
    return *replay;
}

bool TargetToolAdapters::InitReplay(CLumbrixDoc& doc, const std::string& path, int64_t firstIndexMap,
                                    int gpsPort) {
    ReplayThread& replay = ReplayOf(doc);
    replay.Stop();
    replay.SetMainFrame(MainWindowReceiver());
    replay.showMessage = [this](const std::string& text) {
        if (app_.Windows())
            app_.Windows()->ShowMessage(text);
    };
    GpsReceiver* gps = gpsPort != -1 ? &app_.GpsReader() : nullptr;
    RecordIntake& intake = doc.Intake();
    try {
        return replay.Init(path, firstIndexMap, &doc.Engine(), gps, {&intake, &intake, &intake, &intake.FirstInfo()});
    } catch (const ReplayThreadEx&) {
        // The document's own text for a log it cannot open.
        if (app_.Windows())
            app_.Windows()->ShowMessage("Failed to open input file.");
        return false;
    }
}

void TargetToolAdapters::ForgetDocument(CLumbrixDoc& doc) {
    const auto it = replays_.find(&doc);
    if (it == replays_.end())
        return;
    if (replayDialog_ && replayDialog_->property("lumbrixDocument").value<void*>() == &doc)
        CloseDialog(ToolDialog::Replay);
    it->second->Stop();
    replays_.erase(it);
}

void TargetToolAdapters::ClearReplayEmNotice(CLumbrixDoc& doc) {
    if (const auto it = replays_.find(&doc); it != replays_.end())
        it->second->ClearEmNotice();
}

bool TargetToolAdapters::StartReplay(CLumbrixDoc& doc) {
    ReplayThread& replay = ReplayOf(doc);
    return replay.IsOpen() && replay.Start();
}

void TargetToolAdapters::ResumeReplay(CLumbrixDoc& doc) {
    ReplayOf(doc).Resume();
}

void TargetToolAdapters::SuspendReplay(CLumbrixDoc& doc) {
    ReplayOf(doc).Suspend();
}

void TargetToolAdapters::StopReplay(CLumbrixDoc& doc) {
    ReplayOf(doc).Stop();
}

void TargetToolAdapters::EnableReplayDialog(bool enable) {
    if (replayDialog_)
        replayDialog_->EnablePlay(enable);
}

void TargetToolAdapters::ShowReplayPosition() {
    if (replayDialog_)
        replayDialog_->RefreshState();
}

void TargetToolAdapters::PressReplayStop() {
    if (replayDialog_)
        replayDialog_->OnStop();
}

bool TargetToolAdapters::OpenDialog(ToolDialog dialog, CLumbrixDoc& doc, const ReceiverRef& mainFrame) {
    QWidget* parent = dialogParent_ ? dialogParent_() : nullptr;
    QWidget* window = nullptr;
    if (dialog == ToolDialog::MemoryDump) {
        if (!memoryDump_) {
            TargetToolHooks hooks = HooksFor(app_, doc, mainFrame);
            hooks.setDumpInProgress = [dumping = dumping_](bool on) { *dumping = on; };
            memoryDump_ = new CDlgDLDebugInfo(doc.Engine(), std::move(hooks), parent);
            const int port = app_.m_settings.comPort;
            // USB ports (kind 1 and 2) and serial ports faster than 115,200 baud.
            const bool fastPort = (port / 1000 == 1 || port / 1000 == 2) || app_.m_settings.baudRate > 115200;
            memoryDump_->Session().InitTimeouts(fastPort);
        }
        window = memoryDump_;
    } else if (dialog == ToolDialog::ReadVariable) {
        if (!readVariable_)
            readVariable_ = new CDlgReadVar(doc.Engine(), HooksFor(app_, doc, mainFrame), parent);
        window = readVariable_;
    } else if (dialog == ToolDialog::Replay) {
        if (!replayDialog_) {
            ReplayDialogHooks hooks;
            CLumbrixApp& app = app_;
            hooks.loggingState = [&app] { return static_cast<int>(app.m_loggingState.State()); };
            hooks.start = [&app] { app.StartConnectionThreads(false); };
            hooks.pause = [&app] { app.PauseReplay(); };
            hooks.resume = [&app] { app.StartConnectionThreads(true); };
            hooks.stop = [&app] { app.StopReplay(); };
            hooks.closed = [mainFrame] { PostMessageTo(mainFrame, UM_REPLAY_DLG_CLOSE); };
            // Owned by the main window (no parent widget: a window of its own).
            replayDialog_ = new CReplayDlg(ReplayOf(doc), std::move(hooks), nullptr);
            replayDialog_->setProperty("lumbrixDocument", QVariant::fromValue<void*>(&doc));
            (void)parent;
        }
        window = replayDialog_;
    } else {
        return false;
    }
    window->show();
    window->raise();
    window->activateWindow();
    return true;
}

bool TargetToolAdapters::IsDialogOpen(ToolDialog dialog) const {
    if (dialog == ToolDialog::MemoryDump)
        return memoryDump_ != nullptr;
    if (dialog == ToolDialog::ReadVariable)
        return readVariable_ != nullptr;
    if (dialog == ToolDialog::Replay)
        return replayDialog_ != nullptr;
    return false;
}

// The dialog goes at once, its worker joined: the document and its engine
// may go right after (the close message is posted, so no dialog is inside
// one of its own handlers here).
void TargetToolAdapters::CloseDialog(ToolDialog dialog) {
    if (dialog == ToolDialog::MemoryDump && memoryDump_) {
        delete memoryDump_.data();
        memoryDump_ = nullptr;
    } else if (dialog == ToolDialog::ReadVariable && readVariable_) {
        delete readVariable_.data();
        readVariable_ = nullptr;
    } else if (dialog == ToolDialog::Replay && replayDialog_) {
        delete replayDialog_.data();
        replayDialog_ = nullptr;
    }
}

void TargetToolAdapters::MemoryDumpSetDumpPath(const std::string& folder) {
    if (memoryDump_)
        memoryDump_->SetDumpPath(folder, true);
}

void TargetToolAdapters::MemoryDumpStart(bool startedByScript) {
    if (!memoryDump_)
        return;
    if (startedByScript) {
        // The message-started flag stays for the rest of the run; the
        // script's dump asks nothing and the dialog closes at its end.
        memoryDump_->SetScriptStarted(true);
        memoryDump_->SetDumpPath(memoryDump_->Session().DumpPath(), false);
    }
    memoryDump_->StartMemoryDump();
}

void TargetToolAdapters::MemoryDumpOnCancel() {
    if (memoryDump_)
        memoryDump_->OnCancel();
}
