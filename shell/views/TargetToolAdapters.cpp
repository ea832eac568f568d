/*
 * Ties the target tools to the application object and to one document at a time. Modeless dialogs
 * are held one per kind and reused until closed, while modal ones live on the stack for the length
 * of their exec call. Replay threads and statistics views are kept in maps keyed by the document's
 * address, and NVRAM handles belong to the caller. Hooks carry the dialogs' requests back to the
 * application, queued to the UI thread where they change a document's dump state. ForgetDocument
 * and CloseDialog have to run before a document goes, because dialogs and threads refer to its
 * engine.
 */
#include "TargetToolAdapters.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>

#include "CCommentChildFrame.h"
#include "CDlgConvertCallerAddr.h"
#include "CDlgDLDebugInfo.h"
#include "CDlgReadVar.h"
#include "CReadDumpFileBatchDlg.h"
#include "CReadDumpFileDlg.h"
#include "DumpFileReading.h"
#include "ModeCommands.h"
#include "AppWindows.h"
#include "CLumbrixApp.h"
#include "CNvramView.h"
#include "CProgressDlg.h"
#include "CSIMAdvanceDlg.h"
#include "CSimDlg.h"
#include "CStatisticView.h"
#include "CallerAddressConversion.h"
#include "CommonHelpers.h"
#include "DebugDump.h"
#include "L1ParamSets.h"
#include "ProgramFolder.h"
#include "RegisterScenario.h"
#include "CommentTable.h"
#include "CommonDialog.h"
#include "ControlChooser.h"
#include "DecodedRecords.h"
#include "DocumentCallerRecords.h"
#include "GpsReceiver.h"
#include "HubServices.h"
#include "MainFrameMessages.h"
#include "LoggingState.h"
#include "LumInfoLog.h"
#include "LumbrixDoc.h"
#include "MainCommandIds.h"
#include "MessageSink.h"
#include "NvramAccess.h"
#include "ShellServices.h"
#include "ThreadHandOver.h"
#include "TraceViewAdapters.h"
#include "ViewFactory.h"

// One document's statistics view: its frame (owned by the frame content of
// the document's statistics window once placed there, else by the handle).
struct StatisticViewHandle {
    CLumbrixDoc* doc = nullptr;
    // Goes null by itself when a Qt parent deletes the frame, so the handle can outlive it;
    // deleting the null pointer later does nothing.
    QPointer<CStatisticChildFrame> frame;
};
// The exception viewer's NVRAM access and record pane.
struct NvramAccessHandle {
    // Keeps a reference, so the engine must outlive the handle. The access object gets the
    // engine's address later, in Init.
    explicit NvramAccessHandle(LumbrixTran& e) : engine(e) {}
    LumbrixTran& engine;
    NvramAccess access;
};
struct NvramViewHandle {
    QPointer<CNvramView> pane;
};

namespace {
// The hooks of one document's dialog. The log goes straight to the
// document's information store (any thread may add to it); Scriptor's dump
// state is handed to the UI thread.
TargetToolHooks HooksFor(CLumbrixApp& app, CLumbrixDoc& doc, const ReceiverRef& mainFrame) {
    TargetToolHooks hooks;
    CLumbrixDoc* document = &doc;
    // The queued connection defers the work to a later turn of the event loop even when the caller
    // is already on the UI thread, so the dump hooks below return before the document has changed.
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
    // Asked at each use, not once at creation. The Connected state alone counts: during a
    // validation the state is Validating and the answer is false.
    hooks.connected = [&app] { return app.m_loggingState.State() == LiveState::Connected; };
    return hooks;
}
} // namespace

TargetToolAdapters::TargetToolAdapters(CLumbrixApp& app, std::function<QWidget*()> dialogParent)
    : app_(app), dialogParent_(std::move(dialogParent)) {}

// Dialogs go before the objects they were built on: the replay dialog refers to a thread in
// replays_, and the validation dialog to validationHost_, which is destroyed after this body.
// Statistics handles are freed here, but NVRAM handles are not tracked and must be returned
// through their own destroy calls.
TargetToolAdapters::~TargetToolAdapters() {
    delete registerDialog_.data();
    delete validationDialog_.data();
    delete memoryDump_.data();
    delete readVariable_.data();
    delete replayDialog_.data();
    for (auto& [doc, replay] : replays_)
        replay->Stop();
    for (auto& [doc, view] : statistics_) {
        delete view->frame.data();
        delete view;
    }
}

// The answer depends on the id alone; whether a document is open or a target connected is not
// checked here.
bool TargetToolAdapters::OffersCommand(int id) const {
    return id == kCmdMemoryDump || id == kCmdReadTargetVariable || id == kCmdSimUsimEditor || id == kCmdSimEditor ||
           id == kCmdConvertCallerAddress || id == kCmdShowStatistics || id == kCmdRetrieveStatistics ||
           id == kCmdReplayDialog || id == kCmdOpenDumpFileBatch || id == kCmdStaticRegisterRw ||
           id == kCmdRetrieveException || id == kCmdShowException;
}

// ------------------------------------------------------------------ dump files

namespace {

// The application's part of a batch of dump files.
class ShellDumpBatchHost final : public DumpFileBatchHost {
public:
    ShellDumpBatchHost(CLumbrixApp& app, int conversionType) : app_(app), conversionType_(conversionType) {}
    // Where a parse's end goes (the dialog, on the UI thread).
    std::function<void(bool)> parseDone;

    bool DocumentExists() override { return app_.CurrentDocument() != nullptr; }
    bool ExtractDatabase(const std::string& dump, std::string& database) override {
        return app_.CheckDumpFileVersion(dump, database);
    }
    void SetDatabasePath(const std::string& path) override {
        app_.m_settings.SetDatabasePath(path);
        // The folder is what stands before the last slash: "/data/db/a.bin" gives "/data/db". A
        // bare "a.bin" has no slash and "/a.bin" has it at position 0, so both set an empty
        // folder.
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
        // Remembered because Disconnect must name the same path. The flags and the conversion type
        // below are set before Connect, since the reading it starts runs on after the call
        // returns.
        connected_ = dump;
        app_.m_bReadingDumpFile = true;
        app_.m_bBatchDumpReading = true;
        app_.m_batchDumpReading.conversionType = conversionType_;
        app_.Connect(false, dump, false, false);
    }
    bool StartParse(const std::string&) override {
        // The path is not needed: ConnectDump has already started the reading, and this call only
        // attaches to its end. False means that there is no reading to wait for.
        DumpFileReading* reading = app_.DumpReading();
        if (!reading)
            return false;
        // Copied, so the callback holds the function itself and does not reach back into this
        // host. The result is then queued to the UI thread, where the dialog may be touched.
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
        // The reading is ended before the connection under it is closed.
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
    // Without a main window the option counts as off, and setting it does nothing.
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
    const int conversionType_;
    std::string connected_;
};

} // namespace

// Neither argument is used: the dialog works on the reading the application already holds. False
// covers both a missing reading and a dialog that ended without a parsed file.
bool TargetToolAdapters::RunReadDumpFile(CLumbrixDoc&, const std::string&) {
    DumpFileReading* reading = app_.DumpReading();
    if (!reading)
        return false;
    CReadDumpFileDlg dialog(*reading, dialogParent_ ? dialogParent_() : nullptr);
    dialog.showMessage = dumpDialogMessage;
    dialog.exec();
    return dialog.Parsed();
}

void TargetToolAdapters::RunReadDumpFileBatch(int conversionType, const std::vector<std::string>& autoStartFiles) {
    // Declared before the dialog, which refers to it, so it is destroyed after it. The link back,
    // parseDone, can be set only once the dialog exists, and must be set before a parse starts
    // because StartParse copies it.
    ShellDumpBatchHost host(app_, conversionType);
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
    // Indexing the map adds an empty slot for a new document, which is then filled. So even a
    // suspend or stop creates a thread object for a document without one; code that must not do so
    // looks the document up with find.
    std::unique_ptr<ReplayThread>& replay = replays_[&doc];
    if (!replay)
        replay = std::make_unique<ReplayThread>();
    return *replay;
}

bool TargetToolAdapters::InitReplay(CLumbrixDoc& doc, const std::string& path, int64_t firstIndexMap,
                                    int gpsPort) {
    ReplayThread& replay = ReplayOf(doc);
    // The thread object is reused for each log of the document, because an open replay dialog
    // refers to it. The previous run therefore has to be stopped before its receiver and message
    // hook are replaced.
    replay.Stop();
    replay.SetMainFrame(MainWindowReceiver());
    replay.showMessage = [this](const std::string& text) {
        if (app_.Windows())
            app_.Windows()->ShowMessage(text);
    };
    // Port -1 stands for no GPS; the application's reader is asked for with other values only.
    GpsReceiver* gps = gpsPort != -1 ? &app_.GpsReader() : nullptr;
    RecordIntake& intake = doc.Intake();
    // Failure comes in two forms: a false result is passed on as it is, and a ReplayThreadEx
    // becomes a message and false, so callers need not catch that exception.
    try {
        return replay.Init(path, firstIndexMap, &doc.Engine(), gps, {&intake, &intake, &intake, &intake.FirstInfo()});
    } catch (const ReplayThreadEx&) {
        // The document's own text for a log it cannot open.
        if (app_.Windows())
            app_.Windows()->ShowMessage("Failed to open input file.");
        return false;
    }
}

// Drops what is tied to this document and leaves dialogs opened for another one alone. The memory
// dump and variable dialogs are not handled here; they are closed through CloseDialog.
void TargetToolAdapters::ForgetDocument(CLumbrixDoc& doc) {
    if (registerDialog_ && registerDoc_ == &doc)
        CloseDialog(ToolDialog::RegisterRW);
    if (validationDialog_ && validationDoc_ == &doc)
        CloseDialog(ToolDialog::Validation);
    const auto it = replays_.find(&doc);
    // Returning early skips no replay dialog of this document: OpenDialog creates the map entry
    // whenever it builds one.
    if (it == replays_.end())
        return;
    // The dialog was built on the thread erased below, so it has to go first. Its owner is read
    // from the property OpenDialog stored on it.
    if (replayDialog_ && replayDialog_->property("lumbrixDocument").value<void*>() == &doc)
        CloseDialog(ToolDialog::Replay);
    it->second->Stop();
    replays_.erase(it);
}

void TargetToolAdapters::ClearReplayEmNotice(CLumbrixDoc& doc) {
    // Uses find so that clearing a notice does not create a replay thread for a document that
    // never had one.
    if (const auto it = replays_.find(&doc); it != replays_.end())
        it->second->ClearEmNotice();
}

bool TargetToolAdapters::StartReplay(CLumbrixDoc& doc) {
    ReplayThread& replay = ReplayOf(doc);
    // Start is reached only with a log open, so false means either that none is open or that Start
    // itself refused.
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

// Runs the dialog's own stop handler, so nothing happens without the dialog; StopReplay acts on
// the thread directly.
void TargetToolAdapters::PressReplayStop() {
    if (replayDialog_)
        replayDialog_->OnStop();
}

// A dialog that already exists is only brought forward: it keeps the engine and hooks of the
// document it was made for, whatever document is passed now. To move it to another document, close
// it first. Validation has its own opening method and gets false here.
bool TargetToolAdapters::OpenDialog(ToolDialog dialog, CLumbrixDoc& doc, const ReceiverRef& mainFrame) {
    QWidget* parent = dialogParent_ ? dialogParent_() : nullptr;
    QWidget* window = nullptr;
    if (dialog == ToolDialog::MemoryDump) {
        if (!memoryDump_) {
            TargetToolHooks hooks = HooksFor(app_, doc, mainFrame);
            // The pointer is copied into the hook, so the dialog can set the flag without going
            // through this adapter.
            hooks.setDumpInProgress = [dumping = dumping_](bool on) { *dumping = on; };
            memoryDump_ = new CDlgDLDebugInfo(doc.Engine(), std::move(hooks), parent);
            // Dividing by 1000 gives the port kind: 2004 is kind 2 and fast at whatever baud rate,
            // while 4 is kind 0 and judged by its rate. The comparison is strict, so port 4 at
            // exactly 115200 is not fast, but at 921600 it is.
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
    } else if (dialog == ToolDialog::RegisterRW) {
        if (!registerDialog_) {
            // The folder is worked out for the first register dialog and kept, so later dialogs
            // start from the same place.
            if (!scenarioRootSet_) {
                scenarioRoot_ = ScenarioRootFolder(GetLumbrixFolder(), GetExecutableFolder());
                scenarioRootSet_ = true;
            }
            registerDialog_ =
                new CRegisterRWDlg(std::make_unique<LumbrixRegisterEngine>(doc.Engine()), scenarioRoot_, parent);
            // Lets ForgetDocument tell whether the open dialog belongs to the document that is
            // going.
            registerDoc_ = &doc;
        }
        window = registerDialog_;
    } else if (dialog == ToolDialog::Replay) {
        if (!replayDialog_) {
            ReplayDialogHooks hooks;
            // Capturing this alias by reference binds the hooks to the application object itself,
            // so they stay usable after this function returns.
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

// Open means that the object exists, not that it is visible: a dialog that was merely hidden still
// counts.
bool TargetToolAdapters::IsDialogOpen(ToolDialog dialog) const {
    if (dialog == ToolDialog::MemoryDump)
        return memoryDump_ != nullptr;
    if (dialog == ToolDialog::ReadVariable)
        return readVariable_ != nullptr;
    if (dialog == ToolDialog::Replay)
        return replayDialog_ != nullptr;
    if (dialog == ToolDialog::RegisterRW)
        return registerDialog_ != nullptr;
    if (dialog == ToolDialog::Validation)
        return validationDialog_ != nullptr;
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
    } else if (dialog == ToolDialog::RegisterRW && registerDialog_) {
        delete registerDialog_.data();
        registerDialog_ = nullptr;
        // Cleared with the dialog, so no pointer to a document that may be about to go stays
        // behind.
        registerDoc_ = nullptr;
    } else if (dialog == ToolDialog::Validation && validationDialog_) {
        delete validationDialog_.data();
        validationDialog_ = nullptr;
        validationDoc_ = nullptr;
    }
}

// ------------------------------------------------------------------ validation

namespace {
// The program around a validation send: the logging state, the document's
// stop of the running test case, its engine's injection and running-module
// slot, the debug dump file.
class AppValidationHost final : public ValidationRunHost {
public:
    // Both references are kept for as long as the host lives, so the validation dialog using it
    // must be closed before the document goes; ForgetDocument does that.
    AppValidationHost(CLumbrixApp& app, CLumbrixDoc& doc) : app_(app), doc_(doc) {}
    bool IsValidationMode() override { return app_.m_loggingState.Mode() == LiveMode::L1Validation; }
    bool IsValidating() override { return app_.m_loggingState.State() == LiveState::Validating; }
    void StopValidation() override { doc_.OnStopValidation(); }
    bool IsConnected() override { return app_.m_loggingState.State() == LiveState::Connected; }
    // The state machine decides: a refused transition gives false. RestoreState is the way back to
    // the state before the start.
    bool RequestStart() override { return app_.m_loggingState.Transit(StateEvent::ValidationStart); }
    void RestoreState() override { app_.m_loggingState.RestorePrevious(); }
    bool Inject(int32_t destination, int32_t messageId, const std::vector<uint8_t>& buffer) override {
        // The size is passed separately from the pointer: an empty buffer goes out with length 0
        // and a data pointer that may be null.
        return doc_.Engine().InjectPrimitive(-1, destination, messageId, -1, buffer.data(), int(buffer.size()),
                                             nullptr, 0);
    }
    void SetRunningModule(int32_t module) override { doc_.SetRunningValidationModule(module); }
    void ShowMessage(const std::string& text) override { ShowDialogMessage(text); }
    bool DebugDumpOpen() override { return IsDebugDumpOpen(); }
    void DebugDump(const std::string& text) override { DebugDumpWrite(text); }

private:
    CLumbrixApp& app_;
    CLumbrixDoc& doc_;
};
} // namespace

// The test case's values are those of its entry in the settings' layer-1
// parameter sets (none: the form starts from the defaults and keeps nothing).
bool TargetToolAdapters::OpenValidationDialog(CLumbrixDoc& doc, const L1ValidationDef& entry,
                                              const DataFormat& localParameter, const FilterSetting*,
                                              const ReceiverRef&) {
    // The old dialog must go before the next line replaces the host it refers to. The host is a
    // member because the modeless dialog keeps using it after this function returns.
    CloseDialog(ToolDialog::Validation);
    validationHost_ = std::make_unique<AppValidationHost>(app_, doc);
    // Looked up at each use: opening another log rebuilds the sets.
    const auto store = [this, name = entry.name] { return FindL1ParamData(app_.m_settings.l1Params, name); };
    // The lookup passed as store owns a copy of the entry's name, so it does not depend on the
    // caller's entry staying alive.
    validationDialog_ = new CValidationDlg(doc.Engine().primaryDb, localParameter, entry, store, *validationHost_,
                                           dialogParent_ ? dialogParent_() : nullptr);
    validationDoc_ = &doc;
    validationDialog_->show();
    validationDialog_->raise();
    return true;
}

// Without an open validation dialog the value is dropped, not kept for the next one.
void TargetToolAdapters::ValidationSetParameter(const std::string& name, const std::string& value) {
    if (validationDialog_)
        validationDialog_->SetParameterText(name, value);
}

void TargetToolAdapters::ValidationOnStart() {
    if (validationDialog_)
        validationDialog_->OnStart();
}

// True is the interactive flag. MemoryDumpStart later reads the path back from the session and
// passes it again with its own flag, so the path survives while the flag is replaced.
void TargetToolAdapters::MemoryDumpSetDumpPath(const std::string& folder) {
    if (memoryDump_)
        memoryDump_->SetDumpPath(folder, true);
}

void TargetToolAdapters::MemoryDumpStart(bool startedByScript, bool interactive) {
    if (!memoryDump_)
        return;
    // The message-started flag stays for the rest of the run: failed reads
    // are retried without asking.
    if (startedByScript)
        memoryDump_->SetScriptStarted(true);
    // A dump that is not interactive tells nobody and the dialog closes at
    // its end; an interactive one without a path asks for one.
    memoryDump_->SetDumpPath(memoryDump_->Session().DumpPath(), interactive);
    // Comes last because the script flag, the path and the interactive flag must be in place when
    // the run begins.
    memoryDump_->StartMemoryDump();
}

void TargetToolAdapters::MemoryDumpOnCancel() {
    if (memoryDump_)
        memoryDump_->OnCancel();
}

namespace {
SimEditorHooks SimMessageHooks() {
    SimEditorHooks hooks;
    hooks.showMessage = [](const std::string& text) { ShowDialogMessage(text); };
    return hooks;
}
} // namespace

// The editor looks the CNF names up in the engine's database first; a
// missing one is reported and nothing is shown.
bool TargetToolAdapters::RunSimAdvanceEditor(CLumbrixDoc& doc) {
    // The editor is kept between calls, unlike the one in RunSimEditor, so whatever it holds
    // beyond the pointers set below carries over to the next opening.
    if (!simAdvance_)
        simAdvance_ = std::make_unique<SimAdvanceEditor>();
    EngineSimRequests requests(doc.Engine());
    simAdvance_->SetRequests(&requests);
    simAdvance_->SetDatabase(&doc.Engine().primaryDb);
    simAdvance_->SetHooks(SimMessageHooks());
    // Tells that the dialog was shown, not that the user accepted anything.
    bool shown = false;
    if (simAdvance_->LoadCnfIds()) {
        LoggingDB* hub = &doc.Hub();
        CSIMAdvanceDlg dialog(*simAdvance_, [hub](ReceiverRef window) { hub->SetSimWindow(std::move(window)); },
                              dialogParent_ ? dialogParent_() : nullptr);
        dialog.exec();
        shown = true;
    }
    // The requests object is a local of this call and the database belongs to the document, so the
    // lasting editor must let go of both on either path.
    simAdvance_->SetRequests(nullptr);
    simAdvance_->SetDatabase(nullptr);
    return shown;
}

bool TargetToolAdapters::RunSimEditor(CLumbrixDoc& doc) {
    // A fresh editor for each call. It dies together with the requests it points to, so nothing
    // has to be detached, even on the early return.
    SimEditor editor;
    EngineSimRequests requests(doc.Engine());
    editor.SetRequests(&requests);
    editor.SetDatabase(&doc.Engine().primaryDb);
    editor.SetHooks(SimMessageHooks());
    if (!editor.LoadCnfIds())
        return false;
    // The dialog hands its receiver to the hub through this pointer; exec is modal, so the
    // document has to stay alive until it returns.
    LoggingDB* hub = &doc.Hub();
    CSimDlg dialog(editor, [hub](ReceiverRef window) { hub->SetSimWindow(std::move(window)); },
                   dialogParent_ ? dialogParent_() : nullptr);
    dialog.exec();
    return true;
}

// ---------------------------------------------------------------- caller addresses

bool TargetToolAdapters::LookupCallerAddress(const std::string& path, const std::string& address,
                                             std::string& file, std::string& function, std::string& error) {
    return dbgInfo_.LookupCallerAddress(path, address, file, function, error);
}

// Builds the dialog's hooks, runs it modally and turns its final state into the result. The same
// dbgInfo_ object serves the dialog, single lookups and the conversion of all records.
CallerAddressResult TargetToolAdapters::RunConvertCallerAddress(const CallerAddressRequest& request) {
    ConvertCallerAddrHooks hooks;
    hooks.database = &dbgInfo_;
    // Needs both the log-open state and a current document, since ConvertAllRecords works on that
    // document and does nothing without one.
    hooks.logOpen = [this] { return app_.m_loggingState.State() == LiveState::LogOpen && app_.CurrentDocument(); };
    hooks.derivePath = [this](std::string& path, std::string& error) {
        // The path source is optional. When none is set, the dialog gets false and a text to show,
        // just as from a source that fails.
        if (!dbgInfoPath_) {
            error = "Failed to get DbgInfo DB path from SYS trace.";
            return false;
        }
        return dbgInfoPath_(path, error);
    };
    hooks.convertAll = [this](const std::string& path, bool ps, bool sys) { ConvertAllRecords(path, ps, sys); };
    hooks.setDbgInfoFolder = [this](const std::string& folder) { app_.m_settings.SetDatabaseFolder(folder); };
    hooks.setAssertFileName = [this](const std::string& file) {
        ScriptConsoleServices& console = app_.Services().ScriptConsole();
        // The name is passed on only while the script console has a document; otherwise it is
        // dropped.
        if (console.HasDocument())
            console.SetAssertFileName(file);
    };
    QWidget* parent = dialogParent_ ? dialogParent_() : nullptr;
    CDlgConvertCallerAddr dialog(std::move(hooks), parent);
    // The views that hold an address pass its build time: only the path is chosen then.
    const bool locked = request.locked || !request.year.empty();
    dialog.SetBuildInfo(request.year, request.month, request.day, request.hour, request.minute,
                        request.callerAddress, request.option != 0, locked, request.text);
    // A runner set on the adapter takes the place of exec and must give the same kind of answer.
    const int answer = runDialog_ ? runDialog_(dialog) : dialog.exec();
    CallerAddressResult result;
    // The option is returned even after a cancel. The path is filled in only for a locked dialog
    // that was accepted, so an empty path tells the caller that none was chosen.
    result.option = dialog.AutoConvertDisabled() ? 1 : 0;
    if (locked && answer == QDialog::Accepted)
        result.dbgInfoPath = dialog.Path();
    return result;
}

void TargetToolAdapters::ConvertAllRecords(const std::string& path, bool ps, bool sys) {
    CLumbrixDoc* doc = app_.CurrentDocument();
    if (!doc)
        return;
    // Makes the comment writer for one kind: the outer call fixes the kind, and the returned
    // function keeps it with the document pointer. Both passes thus share one way of adding
    // comments.
    auto addComment = [doc](int32_t kind) {
        return [doc, kind](int64_t index, const CallerAddressRecord& record, const std::string& result) {
            AddCallerAddressComment(doc->Comments(), kind, index, record, result);
        };
    };
    if (ps) {
        DocumentCallerRecords records(*doc, true);
        const int64_t count = records.Count();
        // Declared before the dialog, whose rejected handler sets it.
        bool cancelled = false;
        CProgressDlg progress(dialogParent_ ? dialogParent_() : nullptr);
        progress.setWindowTitle(QString::fromLatin1(kConvertingCallerAddressText));
        progress.SetCancellable(true);
        // The count is held between 1 and 2^30 before it is narrowed to int: 0 records give the
        // range 1 to 1, 5 give 1 to 5, and 3,000,000,000 give 1 to 1073741824.
        progress.Progress()->setRange(1, static_cast<int>(std::min<int64_t>(std::max<int64_t>(count, 1), 1 << 30)));
        progress.show();
        QObject::connect(&progress, &QDialog::rejected, [&cancelled] { cancelled = true; });
        CallerAddressConversionHooks hooks;
        hooks.addComment = addComment(kPsCallerCommentKind);
        // The conversion runs on the UI thread, so pending events are processed by hand here.
        // Without that the bar would not repaint and a cancel would not be seen. Returning false
        // asks the conversion to stop; comments already added are not taken back.
        hooks.step = [&] {
            progress.Progress()->setValue(progress.Progress()->value() + 1);
            QCoreApplication::processEvents();
            return !cancelled;
        };
        ConvertCallerAddresses(dbgInfo_, path, records, true, hooks);
        progress.hide();
    }
    // Runs even if the first pass was cancelled. It sets no step hook, so it shows no progress and
    // offers no cancel.
    if (sys) {
        DocumentCallerRecords records(*doc, false);
        CallerAddressConversionHooks hooks;
        hooks.addComment = addComment(kSysCallerCommentKind);
        ConvertCallerAddresses(dbgInfo_, path, records, false, hooks);
    }
    // The comment frame (when open) lists the new comments, and the views
    // mark their records.
    CCommentChildFrame::UpdateFramesOf(&doc->Comments(), -1);
    RepaintCommentMarkingViews(*doc);
}

// ---------------------------------------------------------------- statistics view

StatisticViewHandle* TargetToolAdapters::MakeStatisticView(CLumbrixDoc& doc, ReceiverRef mainFrame) {
    auto* view = new StatisticViewHandle;
    view->doc = &doc;
    // The context's functions outlive this call, so they capture the pointer by value; the
    // document must stay alive as long as the frame may call them.
    CLumbrixDoc* d = &doc;
    StatisticViewContext context;
    context.engine = &doc.Engine();
    context.registerWindow = [d](ReceiverRef window) { d->Hub().SetStatisticWindow(std::move(window)); };
    context.loggingState = [d] { return d->Host().LoggingState(); };
    context.loggingMode = [d] { return d->Host().LoggingMode(); };
    context.postToMainFrame = [mainFrame](unsigned id) { PostMessageTo(mainFrame, id); };
    context.columnWidths = &app_.m_settings.treeColumns;
    // Queued, so the window is not closed inside the call from the frame that asked for it.
    context.closeFrame = [this, d] {
        // Once placed, the window closes (it is hidden, as the user would).
        QMetaObject::invokeMethod(
            qApp,
            [this, d] {
                // The host is looked up when the queued call runs, not when it is posted. The
                // document's address serves just as a key here, and a host not yet placed in a
                // window is left alone.
                const auto host = statisticHosts_.find(d);
                if (host != statisticHosts_.end() && host->second && host->second->parentWidget())
                    host->second->parentWidget()->close();
            },
            Qt::QueuedConnection);
    };
    view->frame = new CStatisticChildFrame(std::move(context));
    // This overwrites an entry without freeing it, so no view may exist for the document at this
    // point: CreateStatisticView destroys the old one first, and the frame maker calls here only
    // when it finds none.
    statistics_[&doc] = view;
    PlaceStatisticFrame(view);
    return view;
}

void TargetToolAdapters::PlaceStatisticFrame(StatisticViewHandle* view) {
    // View and window may be created in either order. Whichever comes first finds its counterpart
    // missing and waits, and the second one brings them together here.
    const auto host = statisticHosts_.find(view->doc);
    if (host == statisticHosts_.end() || !host->second || !view->frame)
        return;
    // Adding the frame to the layout makes the host its Qt parent, so from here on the frame is
    // deleted with the host.
    host->second->layout()->addWidget(view->frame);
    view->frame->show();
}

StatisticViewHandle* TargetToolAdapters::CreateStatisticView(CLumbrixDoc& doc, const ReceiverRef& mainFrame) {
    // One view per document: a new one replaces the old.
    const auto old = statistics_.find(&doc);
    // Handles returned earlier for this document are dead after this call, and so is the iterator,
    // because DestroyView erases the entry.
    if (old != statistics_.end())
        DestroyView(old->second);
    return MakeStatisticView(doc, mainFrame);
}

void TargetToolAdapters::DestroyView(StatisticViewHandle* view) {
    if (!view)
        return;
    const auto entry = statistics_.find(view->doc);
    // The entry is erased only if it still refers to this view, so a newer view of the same
    // document keeps its place.
    if (entry != statistics_.end() && entry->second == view)
        statistics_.erase(entry);
    delete view->frame.data();
    delete view;
}

void TargetToolAdapters::RegisterMakers(ViewFactory& factory) {
    // The function captures this adapter, which must therefore outlive the factory's use of it.
    factory.Register(FrameKind::Statistics, [this](CLumbrixDoc& doc) {
        auto* host = new QWidget;
        auto* layout = new QVBoxLayout(host);
        layout->setContentsMargins(0, 0, 0, 0);
        // Recorded before the view is made or placed, because PlaceStatisticFrame finds the host
        // through this map. A rebuilt window replaces the entry of the earlier one.
        statisticHosts_[&doc] = host;
        const auto view = statistics_.find(&doc);
        // A view made in this branch has no caller to hold its handle; the map keeps it until it
        // is replaced or the adapter goes.
        if (view == statistics_.end())
            MakeStatisticView(doc, ::MainWindowReceiver()); // a window restored with its worksheet
        else
            PlaceStatisticFrame(view->second);
        return FrameContent{host, nullptr};
    });
}

// Gives null both for a null handle and for a frame already deleted with its window. The calls
// below rely on it, answering false or an empty receiver, or doing nothing, in either case.
CStatisticChildFrame* TargetToolAdapters::StatisticFrame(StatisticViewHandle* view) const {
    return view ? view->frame.data() : nullptr;
}

ReceiverRef TargetToolAdapters::Receiver(StatisticViewHandle* view) {
    CStatisticChildFrame* frame = StatisticFrame(view);
    return frame ? frame->View()->Ref() : ReceiverRef();
}

void TargetToolAdapters::ClearRecords(StatisticViewHandle* view) {
    if (CStatisticChildFrame* frame = StatisticFrame(view))
        frame->View()->ClearRecords();
}

bool TargetToolAdapters::RequestDynamicRead(StatisticViewHandle* view) {
    CStatisticChildFrame* frame = StatisticFrame(view);
    return frame && frame->View()->RequestDynamicRead();
}

bool TargetToolAdapters::RequestNvramRead(StatisticViewHandle* view) {
    CStatisticChildFrame* frame = StatisticFrame(view);
    return frame && frame->View()->RequestNvramRead();
}

void TargetToolAdapters::SetStatus(StatisticViewHandle* view, const std::string& text) {
    if (CStatisticChildFrame* frame = StatisticFrame(view))
        frame->View()->SetStatus(text);
}

bool TargetToolAdapters::SaveRecordsToFile(StatisticViewHandle* view, const std::string& path) {
    CStatisticChildFrame* frame = StatisticFrame(view);
    return frame && frame->View()->SaveRecordsToFile(path);
}

// ---------------------------------------------------------------- the exception viewer's NVRAM

NvramAccessHandle* TargetToolAdapters::CreateNvramAccess(LumbrixTran& engine) {
    // The caller owns the handle and must give it back to DestroyNvramAccess while the engine
    // still exists.
    return new NvramAccessHandle(engine);
}

void TargetToolAdapters::DestroyNvramAccess(NvramAccessHandle* access) {
    delete access;
}

// An error text from the access object is shown at once, so the caller needs only the result. A
// null handle fails without a message.
bool TargetToolAdapters::Init(NvramAccessHandle* access, const TargetTypeDB& database, int mode) {
    if (!access)
        return false;
    std::string error;
    if (access->access.Init(&access->engine, database, mode, error))
        return true;
    ShowDialogMessage(error);
    return false;
}

bool TargetToolAdapters::SendRead(NvramAccessHandle* access) {
    return access && access->access.SendRead();
}

bool TargetToolAdapters::SendReset(NvramAccessHandle* access) {
    return access && access->access.SendReset();
}

const uint8_t* TargetToolAdapters::ParseCnf(NvramAccessHandle* access, const PS_Trc_Prim& record, uint32_t& length,
                                            int32_t& fileIndex, std::string& error) {
    // Zeroed first, so the length is defined even without a handle. In that case the file index
    // and the error text are left as the caller had them.
    length = 0;
    return access ? access->access.ParseCnf(record, length, fileIndex, error) : nullptr;
}

bool TargetToolAdapters::ParseResetCnf(NvramAccessHandle* access, const PS_Trc_Prim& record, std::string& error) {
    return access && access->access.ParseResetCnf(record, error);
}

// The pane is tied to the document that is current now and does not follow a later change; without
// one it gets no engine. It starts with no parent, so it belongs to the handle until it is placed
// in a window.
NvramViewHandle* TargetToolAdapters::CreateNvramView() {
    CLumbrixDoc* doc = app_.CurrentDocument();
    auto* view = new NvramViewHandle;
    view->pane = new CNvramView(doc ? &doc->Engine() : nullptr, &app_.m_settings.treeColumns);
    return view;
}

void TargetToolAdapters::DestroyView(NvramViewHandle* view) {
    if (!view)
        return;
    // Null if the window holding the pane has already deleted it; the handle itself still has to
    // be freed.
    delete view->pane.data();
    delete view;
}

void TargetToolAdapters::ClearRecords(NvramViewHandle* view) {
    if (view && view->pane)
        view->pane->ClearRecords();
}

void TargetToolAdapters::ShowRecord(NvramViewHandle* view, const DataFormat& recordType, const uint8_t* data,
                                    size_t length) {
    // The record type's name is used twice: mapped to the pane's own kind of record, and passed
    // along as text.
    if (view && view->pane)
        view->pane->ShowRecord(NvramRecordType(recordType.name), data, static_cast<uint32_t>(length), recordType.name);
}

void TargetToolAdapters::ShowText(NvramViewHandle* view, const std::string& text) {
    if (view && view->pane)
        view->pane->ShowText(text);
}

// The pointer is lent for placing the pane in a layout. Once it has a parent the pane may be
// deleted with it, and the handle's guarded pointer then turns null.
QWidget* TargetToolAdapters::NvramPaneWidget(NvramViewHandle* view) {
    return view ? view->pane.data() : nullptr;
}
