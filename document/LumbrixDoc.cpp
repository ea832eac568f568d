#include "LumbrixDoc.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <mutex>
#include <cstdlib>

#include "CaptureCheckpoint.h"
#include "CaptureSideFiles.h"
#include "CommonHelpers.h"
#include "L1Parameters.h"
#include "RegData.h"
#include "SoundEffects.h"
#include "WiFiEngineerDB.h"

namespace {
std::atomic<CLumbrixDoc*> g_currentDocument{nullptr};

// The logging-state event that leaves a validation.
constexpr int kLeaveValidationEvent = 9;
// Messages to the main frame.
constexpr uint32_t kCloseEmFramesMessage = 1127;
constexpr int64_t kCloseEmFramesParameter = 65793;
constexpr uint32_t kCloseReplayDialogMessage = 1129;
constexpr uint32_t kStopTargetFileReadingMessage = 1137;
constexpr uint32_t kCloseWifiEmDialogMessage = 1140;
constexpr uint32_t kCloseWifiVoiceDialogMessage = 1141;
} // namespace

namespace {
std::mutex g_l2CoproFactoryLock;
L2CoproLogReaderFactory g_l2CoproFactory;

L2CoproLogReaderFactory L2CoproReaderFactory() {
    std::lock_guard<std::mutex> guard(g_l2CoproFactoryLock);
    return g_l2CoproFactory;
}
} // namespace

void SetL2CoproLogReaderFactory(L2CoproLogReaderFactory factory) {
    std::lock_guard<std::mutex> guard(g_l2CoproFactoryLock);
    g_l2CoproFactory = std::move(factory);
}

CLumbrixDoc::CLumbrixDoc(LumbrixDocHost& host)
    : host_(host), container_(engine_, hub_, &recordLock_), intake_(queue_) {
    container_.host.showMessage = [this](const std::string& text) { host_.ShowMessage(text); };
    container_.host.codecCopyPath = host_.CodecCopyPath();
    // A new log file (a capture, a replay) gets its bus-monitor, RAZE and
    // RARU outputs: without them the target's bus-monitor records of a
    // capture started with "Clear when Connect" were never stored.
    container_.host.logCreated = [this](const std::string&) { BindAsmOutputs(true, host_.IsAsmOnSecondModem()); };
    queue_.SetStores(&hub_, &engine_);
    // PS record texts carry the engine's module, SAP and message names (what
    // a text search and a find by filter look for), in a capture as in a log.
    hub_.GetPsDB().SetNameMaps(&recordNames_);
    hub_.GetPsDB().SetMessageDB(&recordNames_);
    // Large (its rings): on the heap, handed to the hub, which shows it every
    // PS record it does not route elsewhere.
    auto wifi = std::make_unique<WiFiEngineerDB>();
    wifi_ = wifi.get();
    wifi_->SetHost(host_.EmHost());
    hub_.SetWiFiDecoder(std::move(wifi));
    checkpoint_ = std::make_unique<CaptureCheckpoint>(CheckpointSources{
        hub_, container_, recordLock_, psModules_, recordIndexes_, mscIndex_, localTimeAdjustment_});
    sounds_ = std::make_unique<SoundEffects>(
        [this](const std::string& text) { host_.ShowMessage(text); },
        [this] { return SoundRuleNames{engine_.primaryDb.GetMsgTypeEnum(), &engine_.decoder.TraceMessages()}; });
    if (L2CoproLogReaderFactory make = L2CoproReaderFactory())
        l2CoproReader_ = make(*this);
    g_currentDocument.store(this);
}

CLumbrixDoc::~CLumbrixDoc() {
    // A pass filling the lists of the opened log reads the stores below: it
    // gives up at its next chunk and ends first.
    EndPsListFillThread(true);
    // A link still running (the program quits while connected) delivers
    // records into the stores and receivers below: stop it before they go.
    // A KDWP wait for this thread ends first.
    StopChannelWaits();
    engine_.Disconnect();
    UnregisterStoreCallbacks();
    FlushChannelDumps();
    DeleteDumpFolders();
    // A capture never saved, or records logged after the last save, are
    // completed where they lie (the log opens with every record), with the
    // capture's side files and the files of the queue.
    CloseLog();
    DeleteTempFiles();
    host_.Settings().SetWorkspaceFile("");
    CLumbrixDoc* self = this;
    g_currentDocument.compare_exchange_strong(self, nullptr);
}

bool CLumbrixDoc::LoadSoundEffectRules() {
    return sounds_->LoadSoundEffectRules();
}

void CLumbrixDoc::PlaySoundForRecord(const PS_Trc_Prim& record) {
    if (record.HasDeferredText() && sounds_->IsPlaying()) {
        // The rules match texts: a live trace's text left for later is
        // composed for them.
        PS_Trc_Prim withText(record);
        engine_.decoder.ComposeDeferredText(withText);
        sounds_->PlaySoundForRecord(withText);
        return;
    }
    sounds_->PlaySoundForRecord(record);
}

CLumbrixDoc* CLumbrixDoc::Current() {
    return g_currentDocument.load();
}

// ---------------------------------------------------------------------------
// Capture and paths

bool CLumbrixDoc::StartCapture(int mode, const std::string& path) {
    CloseLog();
    container_.host.codecCopyPath = host_.CodecCopyPath();
    if (!container_.OpenLogFile(mode, path, 0))
        return false;
    queue_.SetStores(&hub_, &engine_);
    capturePath_ = path;
    documentPath_ = path;
    titlePath_ = path;
    captureLock_.Acquire(path);
    checkpoint_->Start();
    return true;
}

void CLumbrixDoc::SetCheckpointInterval(int milliseconds) {
    checkpoint_->SetInterval(milliseconds);
}

bool CLumbrixDoc::WriteCheckpoint() {
    return checkpoint_->WriteNow();
}

void CLumbrixDoc::MarkSaved(const std::string& path) {
    capturePath_.clear();
    captureLock_.Release();
    documentPath_ = path;
    titlePath_ = path;
}

SegmentSectionWriters CLumbrixDoc::SectionWriters(const PreparedSegment* prepared) {
    SegmentSectionWriters writers;
    writers.psModuleTable = [this, prepared](FILE* f) {
        return psModules_.Save(f, prepared ? &prepared->psModules : nullptr);
    };
    writers.recordIndexTable = [this, prepared](FILE* f) {
        return recordIndexes_.AppendToFile(f, prepared ? &prepared->frames : nullptr);
    };
    writers.mscViewIndex = [this, prepared](FILE* f) {
        return mscIndex_.WriteToFile(f, prepared ? &prepared->chartRows : nullptr);
    };
    if (prepared)
        writers.indexBlocks = [this, prepared](FILE* f) { return hub_.SaveIndexes(f, prepared->stores); };
    return writers;
}

SegmentSectionReaders CLumbrixDoc::SectionReaders() {
    SegmentSectionReaders readers;
    readers.psModuleTable = [this](FILE* f) {
        return psModules_.Load(f, static_cast<int32_t>(hub_.GetPsDB().GetCount()));
    };
    readers.recordIndexTable = [this](FILE* f) { return recordIndexes_.ReadFromFile(f); };
    readers.mscViewIndex = [this](FILE* f) { return mscIndex_.ReadFromFile(f); };
    return readers;
}

bool CLumbrixDoc::WriteInfoBlock() {
    return container_.WriteInfoBlock(InfoWriters());
}

bool CLumbrixDoc::SaveCaptureSegment() {
    // The segment close of a save (LumbrixDocSave.cpp), without the progress
    // window and without naming the file.
    return SaveSegmentInPlace();
}

std::string CLumbrixDoc::GetLogPath() const {
    return capturePath_.empty() ? documentPath_ : capturePath_;
}

void CLumbrixDoc::SetTitlePath(const std::string& path) {
    titlePath_ = path;
}

void CLumbrixDoc::SetTitle() {
    host_.SetMainWindowText(titlePath_.empty() ? std::string(kAppTitle) : std::string(kTitlePrefix) + titlePath_);
}

bool CLumbrixDoc::IsLogFileTooLarge() const {
    const std::string path = GetLogPath();
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0)
        return true;
    // The whole 64-bit size: a log beyond 4 GiB must not look small again.
    const int64_t limit = container_.FrameStored() ? kMaxFrameStoredLogSize : kMaxRecordStoredLogSize;
    return static_cast<int64_t>(info.st_size) > limit;
}

int64_t CLumbrixDoc::GetMemoryUse() {
    ALockGuard guard(recordLock_);
    return hub_.GetMemorySize() + psModules_.GetMemorySize() + recordIndexes_.GetMemorySize() +
           mscIndex_.GetMemorySize();
}

void CLumbrixDoc::CountRecordEvent() {
    ALockGuard guard(counterLock_);
    ++counter_;
}

int CLumbrixDoc::TakeAndClearCounter() {
    ALockGuard guard(counterLock_);
    // The record receivers count on the decoding threads without the lock.
    const int64_t value = int64_t{counter_} + intake_.TakeTraceRecordCount();
    counter_ = 0;
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

void CLumbrixDoc::RegisterStoreCallbacks() {
    hub_.GetAsmDB().SetCountCallback(MakeAsmCountCallback(
        {[this] { SetModifiedFlag(true); },
         [this](int viewKey, int64_t count) { host_.BusMonitorInsertOrder(viewKey, count); }}));
    RegisterRecordHandlers();
}

void CLumbrixDoc::UnregisterStoreCallbacks() {
    hub_.GetAsmDB().SetCountCallback({});
    UnregisterRecordHandlers();
}

void CLumbrixDoc::StopL2CoproWorkers() {
    // The coprocessor windows' searches read the reader on workers of their
    // own: they end before the file and its index go.
    for (const auto& [key, entry] : l2CoproViewIndexes_.Entries()) {
        if (entry.view)
            entry.view->StopWorkers();
    }
}

void CLumbrixDoc::ResetL2CoproReader() {
    StopL2CoproWorkers();
    if (l2CoproReader_)
        l2CoproReader_->Reset();
}

bool CLumbrixDoc::OpenL2gFile(const std::string& path) {
    if (!l2CoproReader_)
        return false;
    StopL2CoproWorkers();
    return l2CoproReader_->OpenL2gFile(path);
}

void CLumbrixDoc::DeleteContents() {
    // The lists go: a pass still filling them gives up.
    EndPsListFillThread(true);
    if (!OpenProgress()) {
        host_.ShowMessage(kProgressFailed);
        return;
    }
    int64_t step = 1;
    BeginProgress(4, &step, "Cleaning all information ...", false);
    StepProgress();
    engine_.ClearDatabase();
    StepProgress();
    viewStates_.Clear();
    {
        ALockGuard guard(recordLock_);
        SupersedePsListFills();
        psModules_.Clear();
    }
    StepProgress();
    recordIndexes_.Clear();
    sysViewIndexes_.ClearAll();
    l1ViewIndexes_.ClearAll();
    ResetL2CoproReader();
    l2CoproViewIndexes_.ClearAll();
    StepProgress();
    mscIndex_.Clear();
    CloseProgress();
}

// ---------------------------------------------------------------------------
// Lifecycle

void CLumbrixDoc::OnStopValidation() {
    if (!host_.LoggingStateEvent(kLeaveValidationEvent))
        return;
    if (!engine_.InjectPrimitive(-1, runningValidationModule_, stopValidationId_, -1, nullptr, 0, nullptr,
                                 0)) {
        host_.ShowMessage("Failed to stop the validation.");
        host_.RestoreLoggingState();
    }
}

int CLumbrixDoc::PromptSaveModified() {
    if (!IsModified())
        return 1;
    switch (host_.AskYesNoCancel("Save the logged messages ?")) {
    case LumbrixDocHost::Answer::Cancel:
        return 0;
    case LumbrixDocHost::Answer::No:
        return 1;
    case LumbrixDocHost::Answer::Yes:
        break;
    }
    if (!capturePath_.empty()) {
        std::string path = documentPath_;
        if (!host_.AskSaveLogPath(path))
            return 0;
        documentPath_ = path;
    }
    const std::string path = documentPath_;
    if (!SaveWithInfoBlock(path))
        return 0;
    if (host_.LoggingState() != LumbrixDocHost::kStateLogFileOpen)
        MoveMaDumpText(path);
    WriteLogCompanions(path);
    return 1;
}

void CLumbrixDoc::OnFileClose() {
    if (!host_.CheckSearchThreadIdle())
        return;
    const int state = host_.LoggingState();
    if (state == LumbrixDocHost::kStateValidation)
        OnStopValidation();
    else if (state == LumbrixDocHost::kStateConnected)
        host_.RunDisconnectCommand();
    else if (state == LumbrixDocHost::kStateReplayRunning || state == LumbrixDocHost::kStateReplayPaused)
        host_.StopReplay();
    host_.PostToMainFrame(kCloseReplayDialogMessage);
    host_.SetSaveAllSettings(false);

    // The settings of this session become the default workspace of its kind.
    const std::string folder = GetLumbrixFolder();
    if (!folder.empty()) {
        const std::string workspaces = folder + "Workspace/";
        ::mkdir(workspaces.c_str(), 0700);
        host_.SaveWorkspace(workspaces + (host_.LoggingState() == LumbrixDocHost::kStateLogFileOpen
                                              ? "!Default_offline.csw"
                                              : "!Default_online.csw"));
    }
    host_.PostToMainFrame(kCloseWifiEmDialogMessage);
    host_.PostToMainFrame(kCloseWifiVoiceDialogMessage);
    host_.PostToMainFrame(kCloseEmFramesMessage, kCloseEmFramesParameter);
    UnregisterStoreCallbacks();
    CloseLog();
    DeleteContents();
    host_.CloseDocumentWindows();
}

void CLumbrixDoc::DeleteDumpFolders() {
    // The side files close what is open in them and follow no link out.
    sideFiles_->DeleteDumpFolders();
}

void CLumbrixDoc::DeleteScratchFolder() {
    const std::string folder = GetLumbrixFolder();
    if (!folder.empty())
        DeleteFolderTree(folder + "QLN_DECODE");
}

void CLumbrixDoc::DeleteTempFiles() {
    for (const std::string& path : tempFiles_)
        ::unlink(path.c_str());
    tempFiles_.clear();
    DeleteScratchFolder();
}

void CLumbrixDoc::SetCurrentWorksheet(int index) {
    currentWorksheet_ = index;
    host_.SetCurrentWorksheet(index);
}

std::vector<std::pair<std::string, int32_t>> CLumbrixDoc::ModuleComboEntries() const {
    std::vector<std::pair<std::string, int32_t>> entries;
    entries.reserve(engine_.moduleNames.size());
    for (const auto& [id, name] : engine_.moduleNames)
        entries.emplace_back(name, id);
    return entries;
}

void CLumbrixDoc::ResetCaptureLists() {
    DeleteQueuedFiles();
    fileQueue_.clear();
}

void CLumbrixDoc::ResetApplication() {
    host_.ResetViews();
    // The lists are emptied: a pass still filling them gives up.
    EndPsListFillThread(true);
    const bool batch = host_.IsBatchDump();
    if (!batch && !OpenProgress()) {
        host_.ShowMessage(kProgressFailed);
        return;
    }
    int64_t step = 1;
    if (!batch)
        BeginProgress(7, &step, "Reseting ...", false);
    // The old capture stops and, never saved, is deleted (a saved one is
    // completed where it lies); a new capture file takes its place below.
    // The views keep their entries with no rows: they follow the new
    // capture.
    UnregisterStoreCallbacks();
    CloseLog();
    viewStates_.ClearCounts();
    {
        ALockGuard guard(recordLock_);
        SupersedePsListFills();
        psModules_.ClearMessages();
    }
    StepProgress();
    sysViewIndexes_.ClearAll();
    l1ViewIndexes_.ClearAll();
    ResetL2CoproReader();
    // The coprocessor windows stay, with no rows.
    l2CoproViewIndexes_.ClearLists();
    recordIndexes_.Clear();
    mscIndex_.Clear();
    StepProgress();
    host_.PostToMainFrame(kStopTargetFileReadingMessage);
    ResetCaptureLists();
    {
        // The snapshot list held record numbers of the capture that went.
        ALockGuard guard(recordLock_);
        gdiAnnouncements_.clear();
        transfer_ = Transfer{};
    }
    host_.ResetGdiSnapshotView();
    host_.DeleteRegisterTool();
    comments_.DeleteAll();
    DeleteTempFiles();
    StepProgress();
    hub_.Reset();
    sounds_->ResetRules();
    for (SimReportRecord& report : simReports_)
        report.Reset();
    TakeAndClearCounter();
    StepProgress();
    host_.RefreshAllViews();
    StepProgress();
    if (!batch)
        CloseProgress();
    SetModifiedFlag(false);

    host_.SetCurrentSaveName("");
    if (!OpenLogFile(host_.LoggingMode(), nullptr, 0)) {
        host_.ShowMessage("Failed to reset this application.");
        host_.ClearRestartFlag();
        return;
    }
    documentPath_ = capturePath_;
    // A replay goes on naming its log; a new capture is named by nothing
    // (what it opened is the target database, no log), as the first one.
    titlePath_ = host_.LoggingMode() == kReplayLoggingMode ? openedLogPath_ : std::string();
    SetTitle();
    // The event and MSC views drop what they built from the old capture.
    RebuildEvvAndMscViews();
    host_.ResetTclAssertFlag();
    FlushChannelDumps();
    DeleteDumpFolders();
    comments_.DeleteAll();
}

// ---------------------------------------------------------------------------
// Tables of a new database

EngineFilterTables CLumbrixDoc::FilterTables() {
    return {engine_.filterSet, engine_.slaveFilterSet, TraceClassNames()};
}

void CLumbrixDoc::LoadPoolNames() {
    ::LoadPoolNames(engine_.primaryDb, poolNames_);
    host_.ClearPoolTable();
}

void CLumbrixDoc::RebuildTraceClassColors() {
    ::RebuildTraceClassColors(FilterTables(), host_.Settings());
}

void CLumbrixDoc::RebuildSapColors() {
    ::RebuildSapColors(FilterTables(), host_.Settings());
}

void CLumbrixDoc::ReconcileFilterTables(int mode) {
    ::ReconcileFilterTables(FilterTables(), host_.Settings(), mode);
}

void CLumbrixDoc::RebuildL1Parameters() {
    ::RebuildL1Parameters(engine_.filterSet, host_.Settings().l1Params);
}

void CLumbrixDoc::RebuildSettingsTables() {
    // Both colour rebuilds find the old keys through the current filter,
    // which the reconciliation replaces: the order matters.
    RebuildTraceClassColors();
    RebuildSapColors();
    ReconcileFilterTables(host_.LoggingMode());
    RebuildL1Parameters();
}

const PsModuleItem* CLumbrixDoc::FindPSModuleEntry(int32_t key) const {
    const auto it = engine_.filterSet.psModules.find(key);
    return it == engine_.filterSet.psModules.end() ? nullptr : &it->second;
}

const PsModuleItem* CLumbrixDoc::FindNamedFilterModule(unsigned index, int32_t key) const {
    return ::FindNamedFilterModule(host_.Settings(), index, key);
}

const SapItem* CLumbrixDoc::FindNamedFilterSap(unsigned index, int32_t key) const {
    return ::FindNamedFilterSap(host_.Settings(), index, key);
}

void CLumbrixDoc::MergeFilterSettings() {
    ::MergeFilterSettings(host_.Settings().namedFilters, engine_.filterSet.l1Modules,
                          engine_.filterSet.psModules, engine_.filterSet.psSaps,
                          engine_.slaveFilterSet.psModules, engine_.slaveFilterSet.psSaps);
}

// ---------------------------------------------------------------------------
// Dump trailer

bool CLumbrixDoc::AppendDumpTrailer(const std::string& dumpPath) {
    DumpTrailer trailer(engine_, hub_);
    trailer.codecCopyPath = host_.CodecCopyPath();
    return trailer.Append(dumpPath);
}

DumpTrailerStatus CLumbrixDoc::ReadDumpTrailer(const std::string& dumpPath) {
    DumpTrailer trailer(engine_, hub_);
    trailer.showMessage = [this](const std::string& text) { host_.ShowMessage(text); };
    return trailer.Read(dumpPath);
}
