#include "LumbrixDoc.h"

#include <sys/stat.h>

#include <atomic>

#include "L1Parameters.h"
#include "RegData.h"

namespace {
std::atomic<CLumbrixDoc*> g_currentDocument{nullptr};
}

CLumbrixDoc::CLumbrixDoc(LumbrixDocHost& host)
    : host_(host), container_(engine_, hub_, &recordLock_), intake_(queue_) {
    container_.host.showMessage = [this](const std::string& text) { host_.ShowMessage(text); };
    container_.host.codecCopyPath = host_.CodecCopyPath();
    queue_.SetStores(&hub_, &engine_);
    g_currentDocument.store(this);
}

CLumbrixDoc::~CLumbrixDoc() {
    UnregisterStoreCallbacks();
    CloseLog();
    CLumbrixDoc* self = this;
    g_currentDocument.compare_exchange_strong(self, nullptr);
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
    return true;
}

void CLumbrixDoc::MarkSaved(const std::string& path) {
    capturePath_.clear();
    documentPath_ = path;
    titlePath_ = path;
}

bool CLumbrixDoc::SaveCaptureSegment() {
    if (!container_.LogFile() || container_.IsReadOnly())
        return false;
    SegmentSectionWriters writers;
    writers.psModuleTable = [this](FILE* f) { return psModules_.Save(f); };
    // Records that arrive meanwhile wait for the lock and then go into the
    // next segment: none can land between the sections of this one.
    ALockGuard guard(recordLock_);
    return container_.SaveSegmentSections(writers, static_cast<int>(host_.Settings().GetLoggingMode()),
                                          static_cast<uint8_t>(host_.LoggingMode())) &&
           container_.BeginNextSegment();
}

bool CLumbrixDoc::CloseLog() {
    if (!container_.LogFile())
        return true;
    bool ok = true;
    ALockGuard guard(recordLock_);
    // Never saved: the open segment and the info block make the file one that
    // opens with every record captured.
    if (!capturePath_.empty() && !container_.IsReadOnly())
        ok = SaveCaptureSegment() && container_.WriteInfoBlock();
    ok = container_.CloseLogFile() && ok;
    return ok;
}

std::string CLumbrixDoc::GetLogPath() const {
    return capturePath_.empty() ? documentPath_ : capturePath_;
}

void CLumbrixDoc::SetTitlePath(const std::string& path) {
    titlePath_ = path;
}

void CLumbrixDoc::SetTitle() {
    host_.SetMainWindowText(std::string(kTitlePrefix) + titlePath_);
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

int64_t CLumbrixDoc::GetMemoryUse() const {
    return hub_.GetMemorySize() + psModules_.GetMemorySize();
}

void CLumbrixDoc::CountRecordEvent() {
    ALockGuard guard(counterLock_);
    ++counter_;
}

int CLumbrixDoc::TakeAndClearCounter() {
    ALockGuard guard(counterLock_);
    const int value = counter_;
    counter_ = 0;
    return value;
}

void CLumbrixDoc::RegisterStoreCallbacks() {
    hub_.GetAsmDB().SetCountCallback(MakeAsmCountCallback(
        {[this] { SetModifiedFlag(true); },
         [this](int viewKey, int64_t count) { host_.BusMonitorInsertOrder(viewKey, count); }}));
}

void CLumbrixDoc::UnregisterStoreCallbacks() {
    hub_.GetAsmDB().SetCountCallback({});
}

void CLumbrixDoc::DeleteContents() {
    engine_.ClearDatabase();
    viewStates_.Clear();
    psModules_.Clear();
    sysViewIndexes_.ClearAll();
    l2CoproViewIndexes_.ClearAll();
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
