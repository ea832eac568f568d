/*
 * Runs the dialog's extractions and comparisons on a worker thread and brings their results back
 * to the thread that polls. ExtractDump starts a Worker, which runs RunSymharvestJob; the two
 * sides meet only in the atomics of the job control until the worker has ended. PollJob then joins
 * it, takes the result and hands it to FinishJob, which updates the texts, shows messages and
 * stores the recent paths.
 */
#include "SymharvestDialogModel.h"

#include <unistd.h>

#include <filesystem>

#include "AThread.h"
#include "DumpExtractor.h"
#include "ProgramFolder.h"
#include "SymharvestApp.h"

// Runs on the worker's thread, or on the caller's when no thread could be started. The extractor
// gets no message sink: its messages are collected into the result, so that FinishJob can show
// them through the host.
SymharvestJobResult RunSymharvestJob(const SymharvestJob& job, SymharvestLog* log, SymharvestJobControl& control) {
    SymharvestJobResult result;
    DumpExtractor extractor(nullptr, log);
    extractor.versionOnly = job.versionOnly;
    extractor.SetCancel(&control.cancel);
    extractor.SetProgress([&control](uint64_t done, uint64_t total) {
        control.total.store(total, std::memory_order_relaxed);
        control.done.store(done, std::memory_order_relaxed);
        // The hook is called on the thread that runs the job, not on the polling one.
        if (control.onProgress)
            control.onProgress();
    });
    extractor.ReadDumpContainer(job.dumpPath, job.folder);
    result.messages = extractor.Messages();
    result.loadInformation = extractor.loadInformation;
    result.cancelled = extractor.Cancelled();
    // A dump that could not be read gives no verdict on the versions.
    if (!result.cancelled && !extractor.Failed() && !job.elfPath.empty()) {
        // Raised before the ELF image is read, so PollJob can change the status text meanwhile.
        // result.cancelled is already settled here: a cancel raised during this step still ends as
        // a completed comparison.
        control.readingElf.store(true, std::memory_order_relaxed);
        result.check = ReadElfLoadVersion(job.elfPath, result.loadInformation);
        result.elfChecked = true;
    }
    return result;
}

// The job on a thread of its own; the result is read after Join.
class SymharvestDialogModel::Worker : public AThread {
public:
    // The hook is put in place before Start, so the running thread never sees it change.
    Worker(SymharvestJob job, SymharvestLog& log, std::function<void()> hook) : job_(std::move(job)), log_(log) {
        control.onProgress = std::move(hook);
    }
    // Joins here, while the members that Run uses still exist; the base destructor would run after
    // they are gone.
    ~Worker() override { Stop(); }
    int Run() override {
        result = RunSymharvestJob(job_, &log_, control);
        // Must stay the last step after result is filled: the release store pairs with the acquire
        // load in Ended(), so whoever sees true also sees the whole result.
        ended_.store(true, std::memory_order_release);
        return 0;
    }
    // Blocks until the job notices the flag, or finishes on its own.
    void Stop() override {
        control.cancel.store(true, std::memory_order_relaxed);
        Join();
    }
    bool Ended() const { return ended_.load(std::memory_order_acquire); }

    SymharvestJobControl control;
    SymharvestJobResult result;

private:
    SymharvestJob job_;
    // Refers to the model's log, which therefore has to outlive the worker.
    SymharvestLog& log_;
    std::atomic<bool> ended_{false};
};

SymharvestDialogModel::SymharvestDialogModel(SymharvestDialogHost& host, const std::string& logPath)
    : host_(host), log_(logPath) {}

SymharvestDialogModel::~SymharvestDialogModel() {
    // Stops and joins a running job first, while the log it writes to is still alive.
    worker_.reset();
}

void SymharvestDialogModel::SetStatus(const std::string& text) {
    status_ = text;
    host_.Refresh();
}

void SymharvestDialogModel::ClearVersionInfo() {
    binVersion_.clear();
    elfVersion_.clear();
    loadInformation_.clear();
    host_.Refresh();
}

// Changes path only when the stored value names a readable regular file; otherwise the caller's
// default stays. An overlong value is cut first and must pass the same test.
void SymharvestDialogModel::LoadRecentPath(const std::string& valueName, std::string& path) {
    std::string value = GetProfileString(kProfileSection, valueName, "");
    if (value.size() > kMaxRecentPath)
        value.resize(kMaxRecentPath);
    std::error_code ec;
    if (!value.empty() && std::filesystem::is_regular_file(value, ec) && access(value.c_str(), R_OK) == 0)
        path = value;
}

void SymharvestDialogModel::SaveRecentPath(const std::string& valueName, const std::string& path) {
    // A line end would break the profile's line; such a path is not kept.
    if (path.find_first_of("\r\n") != std::string::npos)
        return;
    // Quoted, so that blanks at either end survive the reading.
    std::string value = "\"";
    value += path;
    value += '"';
    WriteProfileString(kProfileSection, valueName, value);
}

bool SymharvestDialogModel::BrowseBinFile() {
    std::string initial = kDefaultBinName;
    LoadRecentPath(kRecentFile, initial);
    const std::string chosen = host_.ChooseFile(kBinFilter, initial);
    // An empty answer means nothing was chosen; binPath then keeps its value.
    if (chosen.empty())
        return false;
    binPath = chosen;
    host_.Refresh();
    return true;
}

bool SymharvestDialogModel::BrowseElfFile() {
    std::string initial;
    LoadRecentPath(kRecentFileElf, initial);
    const std::string chosen = host_.ChooseFile(kElfFilter, initial);
    if (chosen.empty())
        return false;
    elfPath = chosen;
    host_.Refresh();
    return true;
}

std::string SymharvestDialogModel::DumpFolderOf(const std::string& dumpPath) {
    return CSymharvestApp::OutputFolderFor(dumpPath, std::string());
}

void SymharvestDialogModel::OnExtractMemoryAndSave() {
    if (Busy())
        return;
    ClearVersionInfo();
    if (binPath.empty() && !BrowseBinFile())
        return;
    const std::string dump = binPath;
    std::string folder;
    if (!host_.ChooseFolder(kOutputTitle, DumpFolderOf(dump), folder) || folder.empty())
        return;
    // The extractor expects a folder ending with '/': "/tmp/out" becomes "/tmp/out/".
    if (folder.back() != '/')
        folder += '/';
    ExtractDump(dump, folder, false, std::string());
}

void SymharvestDialogModel::OnExtractVersionAndCompare() {
    if (Busy())
        return;
    ClearVersionInfo();
    if (binPath.empty() && !BrowseBinFile())
        return;
    if (elfPath.empty() && !BrowseElfFile())
        return;
    // No folder is needed, as versionOnly writes no files; the ELF path being set is what makes
    // the job compare.
    ExtractDump(binPath, std::string(), true, elfPath);
}

bool SymharvestDialogModel::OnDropFiles(const std::string& path) {
    // The length test comes first because size() - 4 would wrap around for a shorter path and
    // compare would throw. The ending is matched by case: "a.bin" is taken, "a.BIN" is not.
    if (Busy() || path.size() < 4 || path.compare(path.size() - 4, 4, ".bin") != 0)
        return false;
    binPath = path;
    host_.Refresh();
    ExtractDump(path, DumpFolderOf(path), false, std::string());
    return true;
}

void SymharvestDialogModel::ExtractDump(const std::string& dumpPath, const std::string& folder, bool versionOnly,
                                        const std::string& elf) {
    loadInformation_.clear();
    SetStatus(kExtractingBin);
    // Kept in the model as well, because FinishJob needs the paths after the worker is destroyed.
    job_ = SymharvestJob{dumpPath, folder, versionOnly, elf};
    worker_ = std::make_unique<Worker>(job_, log_, progressHook_);
    if (!worker_->Start()) {
        // No thread to be had: the work runs here.
        worker_->Run();
    }
    // Also called when the work already ran above; its result then waits in worker_ until PollJob
    // collects it.
    host_.JobStarted();
}

int SymharvestDialogModel::ProgressPercent() const {
    if (!worker_)
        return 0;
    const uint64_t total = worker_->control.total.load(std::memory_order_relaxed);
    const uint64_t done = worker_->control.done.load(std::memory_order_relaxed);
    // The two counters are read separately and may not belong together, so done is capped at
    // total: 50 of 200 gives 25, and the result never exceeds 100.
    return total ? int(std::min(done, total) * 100 / total) : 0;
}

void SymharvestDialogModel::CancelJob() {
    if (worker_)
        worker_->control.cancel.store(true, std::memory_order_relaxed);
}

// To be called repeatedly while a job runs; true means that no job is left to wait for. The
// comparison with status_ sets the ELF text once instead of refreshing on each call.
bool SymharvestDialogModel::PollJob() {
    if (!worker_)
        return true;
    if (worker_->control.readingElf.load(std::memory_order_relaxed) && status_ != kExtractingElf)
        SetStatus(kExtractingElf);
    if (!worker_->Ended())
        return false;
    worker_->Join();
    // The result is moved out before the worker holding it is destroyed. worker_ is already empty
    // when the host is called, so a PollJob made from inside those calls returns at once and the
    // job is not finished twice.
    const SymharvestJobResult result = std::move(worker_->result);
    worker_.reset();
    host_.JobEnded();
    FinishJob(result);
    return true;
}

void SymharvestDialogModel::WaitForJob() {
    if (worker_)
        worker_->Join();
    PollJob();
}

// A cancelled job shows no messages and stores no recent path. Otherwise the dump's path is kept
// even if reading it gave messages, but the ELF path only when the check did not fail.
void SymharvestDialogModel::FinishJob(const SymharvestJobResult& result) {
    if (result.cancelled) {
        SetStatus(kCancelled);
        return;
    }
    for (const std::string& message : result.messages)
        host_.ShowMessage(message);
    loadInformation_ = result.loadInformation;
    // The placeholder is for display only; loadInformation_ itself stays empty.
    binVersion_ = loadInformation_.empty() ? std::string(kNoLoadInformation) : loadInformation_;
    host_.Refresh();
    SaveRecentPath(kRecentFile, job_.dumpPath);
    if (result.elfChecked) {
        if (result.check.result != ElfVersionCheck::Result::Failed) {
            elfVersion_ = result.check.version;
            host_.Refresh();
        }
        host_.ShowMessage(result.check.message);
        if (result.check.result != ElfVersionCheck::Result::Failed)
            SaveRecentPath(kRecentFileElf, job_.elfPath);
    }
    SetStatus(kFinish);
}
