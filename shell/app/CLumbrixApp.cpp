/*
 * Runs the application from its start arguments to its exit and switches it between modes. A mode
 * command closes the old views, then ChooseMode moves the logging state, settles the settings,
 * opens the document and builds its frames, each step relying on the one before. Command-line
 * actions and recovered captures go through the same mode commands, passing a log path in
 * m_strCmdLineLogPath. m_settings, m_loggingState and m_pCurrentDoc are shared by nearly all of
 * this, and ForgetDocument must run before a document is destroyed, because workers and handlers
 * still refer to it.
 */
#include "CLumbrixApp.h"

#include "CaptureFiles.h"
#include "CaptureSideFiles.h"

#include <cstring>
#include <ctime>

#include "AppRuzIruHost.h"

#include "AppWindows.h"
#include "CommandLineDispatch.h"
#include "CTwoRecentFileList.h"
#include "CommonHelpers.h"
#include "FindAllFlags.h"
#include "DumpFileReading.h"
#include "GpsReceiver.h"
#include "LumInfoLog.h"
#include "PeerTransport.h"
#include "ShellServices.h"
#include "SystemInfo.h"
#include "IniFile.h"
#include "LumbrixDoc.h"
#include "ModeCommands.h"
#include "ProgramFolder.h"

#include <unistd.h>


namespace {
// "/opt/app" and "x.ini" give "/opt/app/x.ini". With an empty program folder the name stays
// relative to the working directory.
std::string InProgramFolder(const char* name) {
    std::string folder = GetProgramFolder();
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder + name;
}
} // namespace

CLumbrixApp::CLumbrixApp() {
    // The document is looked up when the state changes, not when the notifier is set. A change
    // made before a document is current reaches no hub, which is why ChooseMode sets the mode on
    // the new hub itself.
    m_loggingState.SetNotifier([this](LiveMode mode) {
        if (m_pCurrentDoc)
            m_pCurrentDoc->Hub().SetLoggingMode(static_cast<int>(mode));
    });
}

CLumbrixApp::~CLumbrixApp() = default;

void CLumbrixApp::ShowMessage(const std::string& text) {
    if (windows_)
        windows_->ShowMessage(text);
}

void CLumbrixApp::CreateRecentLists() {
    m_pRecentLogs = std::make_unique<CTwoRecentFileList>(0, CTwoRecentFileList::kSection, "Log%d", 4);
    // The 4 agrees with the index limit in AppWorkspaces::OnRecentWorkspace, so change them
    // together.
    m_pRecentWorkspaces = std::make_unique<CTwoRecentFileList>(0, CTwoRecentFileList::kSection, "Workspace%d", 4);
    m_pRecentDatabases = std::make_unique<CTwoRecentFileList>(0, CTwoRecentFileList::kSection, "DB%d", 1);
    for (auto* list : {m_pRecentLogs.get(), m_pRecentWorkspaces.get(), m_pRecentDatabases.get()})
        list->ReadList();
}

namespace {
void AddAndWrite(CTwoRecentFileList* list, const std::string& path) {
    // The lists exist only after CreateRecentLists; a path added earlier is dropped.
    if (!list)
        return;
    list->Add(path);
    // Written at each addition rather than at exit, so an aborted run does not lose the entry.
    list->WriteList();
}
} // namespace

void CLumbrixApp::AddToRecentLogList(const std::string& path) {
    AddAndWrite(m_pRecentLogs.get(), path);
}
void CLumbrixApp::AddToRecentWorkspaceList(const std::string& path) {
    AddAndWrite(m_pRecentWorkspaces.get(), path);
}
void CLumbrixApp::AddToRecentDatabaseList(const std::string& path) {
    AddAndWrite(m_pRecentDatabases.get(), path);
}

void CLumbrixApp::LogLumInfo(const std::string& text) {
    ::LogLumInfo(m_pCurrentDoc, text);
}

void CLumbrixApp::LogSystemInfo(const std::string& displayAdapters) {
    // Without a document there is nowhere to log, so the system details are not even gathered.
    if (m_pCurrentDoc)
        ::LogLumInfo(m_pCurrentDoc, SystemInfoLines({}, displayAdapters));
}

void CLumbrixApp::LogDriverVersion(const std::string& device, bool targetPort) {
    if (m_pCurrentDoc)
        ::LogLumInfo(m_pCurrentDoc, DriverVersionLines(device, targetPort));
}

void CLumbrixApp::ForgetDocument(CLumbrixDoc* doc) {
    // Its replay thread feeds the document's receivers: it ends first.
    if (doc)
        Services().TargetTools().ForgetDocument(*doc);
    // The WiFi dialogs read the document's WiFi database.
    if (doc)
        Services().EmPages().ForgetDocument(*doc);
    // The bus-monitor views' find-all workers read the current document's
    // records: they end before it goes.
    if (doc && doc == CLumbrixDoc::Current())
        Services().BusMonitor().EndSearches();
    if (const auto host = handlerHosts_.find(doc); host != handlerHosts_.end()) {
        // Under the document's record lock: no handler uses the host after.
        doc->SetHandlerHost(nullptr);
        // The host is destroyed only after the document let go of it; the other order would leave
        // the document with a dangling pointer.
        handlerHosts_.erase(host);
    }
    // The steps above apply to any document, the ones below only to the current one. Another
    // document may go without stopping the dump reading or the GPS.
    if (!doc || doc != m_pCurrentDoc)
        return;
    // Nothing may go on writing into a document that goes.
    EndDumpReading();
    if (gps_)
        gps_->Stop();
    m_bGpsRunning = 0;
    // Cleared last, after the writers into this document have been stopped.
    m_pCurrentDoc = nullptr;
}

// ---------------------------------------------------------------- modes

void CLumbrixApp::ChooseMode(int event) {
    // windows_ must be set before a mode is chosen; it is used here without a test, unlike in
    // ShowMessage.
    AppWindows& w = *windows_;
    m_bModeChosen = 1;
    m_bGpsRunning = 0;
    w.SetGpsStatusInvalid();
    w.ResetThroughputDisplay();

    // The state moves before the settings and the document are chosen, because the default
    // workspace depends on the new state and the kind of file to open on the new mode.
    if (!m_loggingState.Transit(event))
        return;

    // Settings: a workspace the user opened before wins once; otherwise the
    // default workspace of the new state.
    if (m_bWorkspaceChosen) {
        // The flag is used up here, so the chosen workspace counts for one mode change and the
        // next one loads a default again.
        m_bWorkspaceChosen = false;
    } else if (workspaces_) {
        const char* name = m_loggingState.State() == LiveState::LogOpen ? kDefaultOfflineWorkspace
                                                                        : kDefaultOnlineWorkspace;
        // Neither applied nor reported: the views do not exist yet, and a missing default
        // workspace must not disturb the user.
        workspaces_->OpenWorkspace(InProgramFolder(name), false, false);
    }
    w.LoadAutoSaveBar(m_settings);

    CLumbrixDoc* doc = OpenDocumentForMode();
    if (!doc) {
        // The user cancelled or the file did not open. The state goes back so that it does not
        // claim a mode that has no document.
        m_loggingState.Reset();
        return;
    }
    m_pCurrentDoc = doc;
    // The transition above could not tell this hub, because the document was not current at that
    // time.
    doc->Hub().SetLoggingMode(m_loggingState.ModeNumber());
    RegisterRecordHandlerHost(*doc);
    PublishHandlerSettings();
    w.RefreshStatusPanes();
    // Stores the event number, which PostStoredModeCommand later turns back into the command that
    // starts this mode again.
    m_settings.SetLoggingMode(event);

    // The document's first frame is the hidden default layer-1 view.
    w.RegisterL1View(*doc, -1, w.ActiveChildFrame(), false);

    // Events 2 and 3 still create the layer-1 frame but keep it hidden, so code looking for view 2
    // finds it in these modes too.
    const bool layer1Hidden = event == 2 || event == 3;
    if (ViewFrame* frame = w.CreateDocumentFrame(ViewTemplate::Layer1, *doc, !layer1Hidden))
        w.RegisterL1View(*doc, 2, frame, !layer1Hidden);
    if (!layer1Hidden)
        w.PrepareTimePanel(m_settings.timePanelShown != 0);
    // Views of named filters are numbered from 3: the first filter gets 3, the second 4. Number 2
    // is the main view and -1 the default one.
    for (size_t i = 0; i < m_settings.namedFilters.size(); ++i) {
        if (ViewFrame* frame = w.CreateDocumentFrame(ViewTemplate::Layer1, *doc, false))
            w.RegisterL1View(*doc, static_cast<int>(i) + 3, frame, false);
    }
    // Comes after the loop because the views have to be registered before they can be refiltered.
    if (m_settings.multiFilterMode)
        w.RefilterL1Views(*doc);

    if (ViewFrame* frame = w.CreateDocumentFrame(ViewTemplate::SystemTrace, *doc, false))
        w.RegisterSysView(*doc, 0, frame, false);
    if (ViewFrame* frame = w.CreateDocumentFrame(ViewTemplate::Information, *doc, false))
        w.RegisterInfoView(*doc, frame, false);
    if (ViewFrame* frame = w.CreateDocumentFrame(ViewTemplate::PsLog, *doc, true))
        w.RegisterPsView(*doc, -1, frame, true);
    if (ViewFrame* frame = w.CreateDocumentFrame(ViewTemplate::PsLog, *doc, false))
        w.RegisterPsView(*doc, -50, frame, false);
    // The PS views count downwards from -2: the first named filter gets -2, the second -3. They
    // share the order of namedFilters with the layer-1 views above.
    for (size_t i = 0; i < m_settings.namedFilters.size(); ++i) {
        if (ViewFrame* frame = w.CreateDocumentFrame(ViewTemplate::PsLog, *doc, false))
            w.RegisterPsView(*doc, -2 - static_cast<int>(i), frame, false);
    }
    w.RegisterPsModuleEntries(*doc);
    if (m_settings.multiFilterMode)
        w.RefilterPSModules(*doc);

    // The window map places views that are already registered, so it has to follow all the
    // registrations above.
    if (!w.ApplyWindowMap(*doc)) {
        CloseAllViews();
        return;
    }
    // An empty map list leaves the present number of worksheets alone.
    if (!m_settings.viewMaps.empty())
        w.SetWorksheetCount(m_settings.viewMaps.size());
    w.FinishModeViews(*doc);

    w.LoadInjectTemplate(InProgramFolder(kInjectTemplateFile));
    w.ShowOptionalBars(m_settings.commandBarShown != 0, m_settings.atCommandBarShown != 0,
                       m_settings.autoClearBarShown != 0, m_settings.autoDumpBarShown != 0);
    w.RebuildViewAndValidationMenus();

    // Script documents open for most modes, while replay (10) also needs its dialog first.
    switch (event) {
    case 10:
        w.OpenReplayDialog();
        w.ShowScriptDocument();
        break;
    case 0:
    case 2:
    case 3:
    case 4:
    case 5:
        w.ShowScriptDocument();
        break;
    default: // 1 and 14
        break;
    }

    // The PS frame is raised second, so it ends up in front of the layer-1 frame when both exist.
    if (ViewFrame* frame = w.FindL1Frame(*doc, 2))
        w.BringToTop(frame);
    if (ViewFrame* frame = w.FindPsFrame(*doc, -1))
        w.BringToTop(frame);
}

CLumbrixDoc* CLumbrixApp::OpenDocumentForMode() {
    std::string path;
    // Modes None and Replay work on a log file, the other modes on the database. A null result
    // means that no path was settled or that the file did not open, and ChooseMode then resets the
    // state.
    const LiveMode mode = m_loggingState.Mode();
    if (mode == LiveMode::None || mode == LiveMode::Replay) {
        // A log named at start-up opens (or is replayed) without asking.
        if (!m_strCmdLineLogPath.empty())
            path = m_strCmdLineLogPath;
        else if (!windows_->AskOpenLogPath(path))
            return nullptr;
        AddToRecentLogList(path);
    } else if (!GetDatabasePath(path)) {
        return nullptr;
    }
    // A path from the command line is good for one opening; left in place, the next open command
    // would take it again without asking.
    m_strCmdLineLogPath.clear();
    return windows_->OpenDocumentFile(path);
}

bool CLumbrixApp::GetDatabasePath(std::string& path) {
    // Asks again until the files exist or the user cancels. The dialog edits m_settings, so the
    // paths are read afresh in each round. The second database is optional, but once named it has
    // to exist. On false, path is left as it was.
    for (;;) {
        const std::string& db = m_settings.databasePath;
        const std::string& db2 = m_settings.databasePath2;
        if (FileExists(db) && (db2.empty() || FileExists(db2))) {
            path = db;
            return true;
        }
        if (!windows_->RunDatabasePathDialog(m_settings, m_loggingState.Mode() == LiveMode::Dnt))
            return false;
    }
}

// ---------------------------------------------------------------- capture control

bool CLumbrixApp::CheckSearchThreadIdle() {
    // The list views clear their kind's flag while a find all runs.
    if (AllFindAllIdle())
        return true;
    ShowMessage(kSearchRunningText);
    return false;
}

// Returns 0 while a search or a save is running. A 1 does not prove that the frames are gone: when
// the save prompt gives anything but 1 they stay open, so callers must also look for an active
// frame, as OnModeCommand does.
int CLumbrixApp::CloseAllViews() {
    if (!CheckSearchThreadIdle())
        return 0;
    // A copy of the log runs (the user interface waits for it): the
    // document stays until it ended.
    if (m_pCurrentDoc && m_pCurrentDoc->IsSaving())
        return 0;
    if (m_pCurrentDoc && m_pCurrentDoc->PromptSaveModified() == 1 && windows_)
        windows_->CloseModeFrames();
    return 1;
}

int CLumbrixApp::NextAutoSaveIndex(const std::string& extension) {
    // The file test is passed in as a function, so the numbering itself does not touch the disk. A
    // negative result means no usable index, and the caller receives it after the user was told.
    const int index = NextAutoSaveIndexFor(m_strAutoSaveBase, extension,
                                           [](const std::string& p) { return FileExists(p) != 0; });
    if (index < 0)
        ShowMessage("Failed to auto save " + extension + " file. Please save manually.");
    return index;
}

bool CLumbrixApp::NotifyDspLogging(bool withIndex) {
    const std::string peer = FindPeer(kDspLoggingClass);
    if (peer.empty())
        return false;
    std::vector<uint8_t> data;
    if (withIndex) {
        const uint32_t index = static_cast<uint32_t>(DspLoggingIndexFor(m_strRawDumpFile, m_strAutoSaveBase));
        // The index goes out as four bytes, lowest first: 258 is sent as 2, 1, 0, 0.
        data = {static_cast<uint8_t>(index), static_cast<uint8_t>(index >> 8), static_cast<uint8_t>(index >> 16),
                static_cast<uint8_t>(index >> 24)};
    }
    SendPeerRecord(peer, 4, data, m_nPeerTimeoutMs);
    // True says that a peer was found, not that it accepted the record.
    return true;
}

int CLumbrixApp::RepostModeCommand() const {
    return RepostModeCommandFor(m_loggingState.Mode());
}

int CLumbrixApp::PostStoredModeCommand() const {
    // Returns the command without posting it; AppWorkspaces::OpenWorkspace does the posting.
    return StoredModeCommandFor(static_cast<int>(m_settings.GetLoggingMode()));
}

// ---------------------------------------------------------------- commands

bool CLumbrixApp::OnModeCommand(int id) {
    // Menu commands are first mapped to the mode chooser's own ids, whose event then drives
    // ChooseMode. An unknown id returns false before anything is closed, so other handlers can
    // still take it.
    int target = 0;
    switch (id) {
    case kCmdOpen:
        target = kCmdChooseOpenLog;
        break;
    case kCmdModeLogging:
        target = kCmdChooseLogging;
        break;
    case kCmdModeHalvexUt:
        target = kCmdChooseHalvexUt;
        break;
    case kCmdModeReplay:
        target = kCmdChooseReplay;
        break;
    case kCmdModeUnitTestOnTarget:
        target = kCmdChooseUnitTest;
        break;
    case kCmdModeSplitSystem:
        target = kCmdChooseSplitSystem;
        break;
    case kCmdModeL1Validation:
        target = kCmdChooseL1Validation;
        break;
    case kCmdModeDnt:
        target = kCmdChooseDnt;
        break;
    default:
        return false;
    }
    // A refused close still counts as handled. The frame test catches the case where the user kept
    // the document open at the save prompt, since a new mode must not start on top of it.
    if (CloseAllViews() == 0 || windows_->ActiveChildFrame())
        return true;
    ChooseMode(ModeChooserEvent(target));
    return true;
}

uint32_t CLumbrixApp::MainWindowHandle() const {
    // The process id serves as the handle that peers receive.
    return static_cast<uint32_t>(::getpid());
}

bool CLumbrixApp::RegisterWithWindow(const std::string& windowClass) {
    const std::vector<std::string> candidates = RegisterClassCandidates(windowClass);
    // Candidates are tried in order, and only the first one with a running peer is told.
    for (const std::string& candidate : candidates) {
        const std::string peer = FindPeer(candidate);
        if (peer.empty())
            continue;
        const uint32_t handle = MainWindowHandle();
        const std::vector<uint8_t> data{static_cast<uint8_t>(handle), static_cast<uint8_t>(handle >> 8),
                                        static_cast<uint8_t>(handle >> 16), static_cast<uint8_t>(handle >> 24)};
        // One class name expects record type 3, the others 0. The handle travels lowest byte
        // first, like the index in NotifyDspLogging.
        SendPeerRecord(peer, candidate == "QuadleClassName" ? 3 : 0, data, m_nPeerTimeoutMs);
        return true;
    }
    // The message names the last candidate, so the candidate list must not be empty.
    ShowMessage("Can't find the window : " + candidates.back() + ".");
    return false;
}

void CLumbrixApp::RunStartActions(const std::vector<StartAction>& actions) {
    // Actions run in the order given and a failed one does not stop those after it, because each
    // break only leaves the switch.
    for (const StartAction& action : actions) {
        switch (action.kind) {
        case StartAction::Kind::OpenLog:
            // OpenDocumentForMode picks the path up from this member, which is how the open
            // command avoids asking for a file.
            m_strCmdLineLogPath = action.argument;
            OnModeCommand(kCmdOpen);
            break;
        case StartAction::Kind::OpenWorkspace:
            // Keeps this workspace's settings through the mode change that may follow, where
            // ChooseMode would otherwise load a default.
            m_bWorkspaceChosen = true;
            if (workspaces_)
                workspaces_->OpenWorkspace(action.argument, true, true);
            break;
        case StartAction::Kind::RunAutomationFile: {
            bool autoConnect = true;
            // Without workspace support an error text takes the place of the mode word, so both
            // cases go through the same error path below.
            const std::string word = workspaces_ ? workspaces_->ParseSettingFile(action.argument, autoConnect)
                                                 : std::string("Failed to read the settings file.");
            // The database path has to be examined after the parsing, which may just have set it.
            const AutomationStart start = AutomationStartFor(word, autoConnect, !m_settings.databasePath.empty());
            if (!start.errorText.empty()) {
                ShowMessage(start.errorText);
                break;
            }
            // The mode commands come first because the dump batch and the connection need the
            // document they open.
            for (int command : start.commands)
                OnModeCommand(command);
            if (start.runDumpBatch)
                windows_->StartDumpBatch();
            if (start.connect)
                windows_->RunCommand(kCmdConnect);
            break;
        }
        case StartAction::Kind::HalvexUtLogging:
            // Set before the command, so that GetDatabasePath finds the file and does not have to
            // ask.
            m_settings.SetDatabasePath(action.argument);
            OnModeCommand(kCmdModeHalvexUt);
            break;
        case StartAction::Kind::RegisterWindow:
            m_strRegisterClass = action.argument;
            RegisterWithWindow(action.argument);
            break;
        }
    }
}

void CLumbrixApp::ReadUpdateConfig() {
    m_bUpdateCheckDisabled = false;
    const std::string folder = GetProgramFolder();
    // Only "never" turns the check off. A missing file or key gives the empty default and leaves
    // it on.
    if (GetPrivateProfileString("UPDATE_CONFIG", "check_update", "", folder + "/Uplift/Uplift.ini") == "never")
        m_bUpdateCheckDisabled = true;
    // Only "0" has an effect; any other value keeps m_bParseL1 as it was.
    if (GetPrivateProfileString("LUMBRIX_PARSE_L1", "parse_L1", "", folder + "/config.ini") == "0")
        m_bParseL1 = false;
}

void CLumbrixApp::InitInstance(const std::vector<std::string>& argv) {
    // Finishes before the command line is acted on, because recovery uses m_strCmdLineLogPath and
    // the open command for itself.
    OfferOrphanCaptures();
    RunStartActions(DispatchCommandLine(argv));
    // The view libraries build their templates on the main resource id.
    Services().LoadAnalysis().setResID(kMainResourceId);
    Services().SoftwareTrace().SetResID(kMainResourceId);
    ReadUpdateConfig();
}

int CLumbrixApp::OfferOrphanCaptures() {
    const std::vector<OrphanCapture> files = FindOrphanCaptures(CaptureFolder());
    if (files.empty() || !windows_)
        return 0;
    const std::vector<int> choices = windows_->AskOrphanCaptures(files);
    int opened = 0;
    // Both bounds are checked, so a shorter answer list leaves the remaining captures untouched,
    // as does any choice other than delete or open.
    for (size_t i = 0; i < files.size() && i < choices.size(); ++i) {
        const std::string& capture = files[i].path;
        if (choices[i] == kOrphanDelete) {
            // Side files go only after the capture itself is deleted; if that fails, the capture
            // still has them.
            if (::unlink(capture.c_str()) != 0)
                ShowMessage("Failed to delete " + capture + ".");
            else
                for (const std::string& side : files[i].sideFiles)
                    ::unlink(side.c_str());
            continue;
        }
        if (choices[i] != kOrphanOpenAndSave)
            continue;
        // The capture becomes a log of the name the user gives it.
        std::string path = capture.substr(0, capture.size() - 4) + ".lmg";
        // The suggested name swaps the last four characters, so "/c/run.abc" is offered as
        // "/c/run.lmg". Cancelling leaves the capture where it is.
        if (!windows_->AskSaveLogPath(path) || path.empty())
            continue;
        // Held by a run that started meanwhile: not ours to take.
        if (IsCaptureFileHeld(capture))
            continue;
        // The result is an error number, with 0 for success. On failure the side files are not
        // touched, so they stay next to the capture.
        if (const int error = MoveFileReplacing(capture, path)) {
            ShowMessage("Failed to save as " + path + ".\n\n" + std::strerror(error));
            continue;
        }
        // Its bus-monitor, RAZE and RARU files go beside the log.
        std::vector<std::string> notMoved;
        CaptureSideFiles::RecoverAsmFiles(capture, path, notMoved);
        if (!notMoved.empty())
            ShowMessage(CaptureSideFiles::NotMovedText(notMoved));
        // Opens the recovered log through the normal command, with the path preset so that no file
        // dialog appears.
        m_strCmdLineLogPath = path;
        OnModeCommand(kCmdOpen);
        CLumbrixDoc* doc = m_pCurrentDoc;
        // The command may have been refused, leaving another document or none. The log keeps its
        // new name then, but it is neither counted nor saved.
        if (!doc || doc->OpenedLogPath() != path)
            continue;
        ++opened;
        // The records its checkpoints gave back are written into the log.
        if (doc->RecoveredRecordCount() > 0)
            doc->SetModifiedFlag(true);
        // Saves straight away, so that the recovered records are in the log before the next
        // capture is opened.
        if (doc->IsModified())
            doc->AutoSave();
    }
    return opened;
}

bool IsExtractedCodecCopy(const std::string& path, const std::string& programFolder) {
    // Both marks must be in the path before the file may be deleted, so a codec library installed
    // elsewhere is kept. An empty program folder is ruled out because searching for an empty text
    // always succeeds.
    return !path.empty() && !programFolder.empty() && path.find("ruziru_") != std::string::npos &&
           path.find(programFolder) != std::string::npos;
}

void CLumbrixApp::ExitInstance() {
    // The view libraries' templates go before the codec library and the files.
    Services().LoadAnalysis().freeUsedDocTemplate();
    Services().SoftwareTrace().freeUsedDocTemplate();
    Services().BusMonitor().DeleteDocTemplate();
    if (m_bRuzIruLoaded) {
        // The library is released before its file is deleted, and only an extracted copy is
        // deleted.
        FreeCodecLibrary();
        if (IsExtractedCodecCopy(m_strRuzIruPath, GetProgramFolder()))
            ::unlink(m_strRuzIruPath.c_str());
    }
    // rmdir removes only an empty folder, so anything else stored there survives along with the
    // folder.
    const std::string scratch = GetProgramFolder() + "/dmp.tmp.files";
    ::unlink((scratch + "/Lumbrix_DB.tmp").c_str());
    ::unlink((scratch + "/RUZIRU.dll").c_str());
    ::rmdir(scratch.c_str());
    // The private folder of the library copies and dump temporaries.
    if (m_ruzIru)
        m_ruzIru->Shutdown();
    // The relay windows started by this program close with it (the peer form
    // of a posted close message: data word 0x10, no data).
    for (const std::string& relay : m_relayWindows)
        SendPeerRecord(relay, kPeerCloseWindow, {}, m_nPeerTimeoutMs);
}

void CLumbrixApp::OnHubRegistration() {
    // The flag is flipped first and flipped back if the switch refuses, so after each call it
    // again tells the real state of the registration.
    m_bHubRegistration = !m_bHubRegistration;
    if (m_bHubRegistration) {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        // The name is built from the local time of this call, so it is made anew at each
        // registration.
        if (!m_syncSwitch.Register(HubRegistrationName(local))) {
            ShowMessage(CSyncSwitch::kRegisterFailedText);
            m_bHubRegistration = false;
        }
    } else if (!m_syncSwitch.Unregister()) {
        ShowMessage(CSyncSwitch::kUnregisterFailedText);
        m_bHubRegistration = true;
    }
}
