// Saving a log: the core save, the move of the capture file, disk space, the
// progress window, the naming step of a new log file and the files of the
// file queue.
//
// A save completes the open segment of the log under the document's record
// lock, gives the file its final name and begins the next segment in the same
// FILE. The FILE object itself is never closed on the way: the record stores
// read it outside their lock, so a decoding thread that arrives during a save
// waits for the lock and then writes into the next segment of the renamed
// file. When the file has to move to another file system it is copied and the
// FILE is pointed at the copy (same FILE object, new descriptor).
#include <fcntl.h>
#include <stdio_ext.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "AutomaticNames.h"
#include "ByteStream.h"
#include "CaptureCheckpoint.h"
#include "CommonHelpers.h"
#include "DebugOutput.h"
#include "EngineConfig.h"
#include "LiveLogCopy.h"
#include "LumbrixDoc.h"
#include "RecordIndexFormat.h"
#include "RegData.h"
#include "TargetCapability.h"
#include "UnsavedCaptures.h"
#include "WorkerHook.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kTargetNotReplaceable = "Failed to save file.";
constexpr const char* kDriveNotReady = "Error: Drive %s is not ready.";
constexpr const char* kSpaceNotSufficient =
    "Error: %s space is not sufficient.\n\nRequired: %d MB\nAvailable: %d MB";
constexpr const char* kNoAutomaticName = "Failed to auto save log file. Please save manually.";
constexpr const char* kAutomaticMoveFailed = "Failed to create temp file at the auto save path.";
constexpr const char* kReadOnlyLog =
    "The log file is read-only.\n\nThe \"comment\" functionality is disable.";
constexpr const char* kSavingRecords = "Saving logging messages ...";
constexpr const char* kSavingPsModules = "Saving PS logging messages of each module...";
constexpr const char* kSavingFrameInfo = "Saving info of Frame...";
constexpr const char* kSavingMscInfo = "Saving info of Msc view...";

constexpr int64_t kMegabyte = 1048576;
// Room kept for the parts of a segment whose size is not known beforehand
// (the L1 time maps, the record-index and MSC tables).
constexpr int64_t kSectionSlack = 4096;

// A message through the container's channel (deferred during a save).
void Tell(CLumbrixDoc& doc, const std::string& text) {
    if (doc.Container().host.showMessage)
        doc.Container().host.showMessage(text);
    else
        doc.Host().ShowMessage(text);
}

std::string FormatText(const char* format, const std::string& folder, int a = 0, int b = 0) {
    char text[1024];
    std::snprintf(text, sizeof text, format, folder.c_str(), a, b);
    return text;
}

bool WriteZeroWords(FILE* f, int words) {
    const uint8_t zeros[8] = {};
    return std::fwrite(zeros, 1, static_cast<size_t>(words) * 4, f) == static_cast<size_t>(words) * 4;
}

int64_t SizeOfDescriptor(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

// Checks that the file can grow by bytes from size: within the process's
// file-size limit, and with room on its file system, which stays reserved
// beyond the end (the size is unchanged) for the sections appended there.
// One reservation and nothing given back: the check runs under the record
// lock, and blocks taken and freed again (a growth cut back, a discard on the
// disk) kept every reader of the records waiting for a busy disk.
bool CanGrow(int fd, int64_t size, int64_t bytes) {
    if (bytes <= 0)
        return true;
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        static_cast<uint64_t>(size) + static_cast<uint64_t>(bytes) > static_cast<uint64_t>(limit.rlim_cur))
        return false;
    const int rc = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(size), static_cast<off_t>(bytes)) == 0
                       ? 0
                       : errno;
    // Only a lack of room refuses; a file system that cannot answer the
    // question is written as before.
    return rc != ENOSPC && rc != EFBIG && rc != EDQUOT;
}

// Copies from into a new file beside to, then renames it to to (replacing).
bool CopyFileDurably(const std::string& from, const std::string& to) {
    fs::path folder = fs::path(to).parent_path();
    if (folder.empty())
        folder = ".";
    std::string temp = (folder / ".LumMoveXXXXXX").string();
    const int reserved = ::mkostemp(temp.data(), O_CLOEXEC);
    if (reserved < 0)
        return false;
    ::close(reserved);
    std::error_code ec;
    bool ok = fs::copy_file(from, temp, fs::copy_options::overwrite_existing, ec) && !ec;
    if (ok) {
        // The copy is on the disk before it takes the name.
        const int fd = ::open(temp.c_str(), O_RDONLY | O_CLOEXEC);
        ok = fd >= 0 && ::fsync(fd) == 0;
        if (fd >= 0)
            ::close(fd);
    }
    ok = ok && ::rename(temp.c_str(), to.c_str()) == 0;
    if (!ok)
        ::unlink(temp.c_str());
    return ok;
}

// Renames from to to (replacing it); across file systems copies and deletes.
bool MoveFileDurably(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) == 0)
        return true;
    if (errno != EXDEV || !CopyFileDurably(from, to))
        return false;
    ::unlink(from.c_str());
    return true;
}

// path lies in root (strict: below it, not root itself).
bool IsInside(const fs::path& path, const fs::path& root, bool strict) {
    const fs::path relative = path.lexically_relative(root);
    if (relative.empty())
        return false;
    if (relative == ".")
        return !strict;
    return *relative.begin() != "..";
}

bool IsInsideAny(const fs::path& path, const std::vector<fs::path>& roots, bool strict) {
    for (const fs::path& root : roots) {
        if (IsInside(path, root, strict))
            return true;
    }
    return false;
}

} // namespace

// ---------------------------------------------------------------------------
// Naming and opening a new log file

bool CLumbrixDoc::PrepareLogFile(const std::string* path) {
    readOnly_ = false;
    if (!path) {
        std::string temp;
        // The helper shows its own message when it fails.
        if (!GetTempFileNameInTempPath(temp))
            return false;
        capturePath_ = temp;
        const std::string base = host_.DefaultLogPath();
        if (base.empty())
            return true; // the capture is written to the temporary file
        std::string name;
        if (!FindAutomaticLogName(base, name)) {
            host_.ShowMessage(kNoAutomaticName);
            ::unlink(temp.c_str());
            capturePath_.clear();
            return false;
        }
        host_.SetCurrentSaveName(name);
        if (!MoveFileDurably(temp, name)) {
            host_.ShowMessage(kAutomaticMoveFailed);
            ::unlink(temp.c_str());
            capturePath_.clear();
            return false;
        }
        capturePath_ = name;
        return true;
    }
    capturePath_.clear();
    captureLock_.Release();
    FILE* f = std::fopen(path->c_str(), "rb+");
    if (!f && host_.LoggingMode() == 0) {
        // A log the user opened may be read only; logging never goes on
        // into such a file.
        f = std::fopen(path->c_str(), "rb");
        if (f) {
            host_.ShowMessage(kReadOnlyLog);
            readOnly_ = true;
        }
    }
    if (!f)
        return false;
    std::fclose(f);
    return true;
}

bool CLumbrixDoc::OpenLogFile(int mode, const std::string* path, int64_t indexMapPosition) {
    // A new capture file is only made for a logging mode.
    if (!path && mode == 0)
        return false;
    if (!PrepareLogFile(path))
        return false;
    const std::string target = path ? *path : capturePath_;
    container_.host.codecCopyPath = host_.CodecCopyPath();
    if (!container_.OpenLogFile(mode, target, indexMapPosition)) {
        if (!path && !FileExists(capturePath_))
            capturePath_.clear();
        return false;
    }
    readOnly_ = readOnly_ || container_.IsReadOnly();
    queue_.SetStores(&hub_, &engine_);
    // A new capture file is held while it is written (CaptureFiles.h).
    if (!path)
        captureLock_.Acquire(capturePath_);
    // A new capture file: its records are checkpointed while it runs.
    if (mode != 0 && !readOnly_)
        checkpoint_->Start();
    return true;
}

// ---------------------------------------------------------------------------
// The open segment

int64_t CLumbrixDoc::SegmentSaveSize() {
    ALockGuard guard(recordLock_);
    int64_t bytes = hub_.GetSaveSize() + psModules_.GetSaveSize();
    // The record-index table (count) and MSC view index (two counts) in
    // their empty forms, and the mode byte.
    bytes += 4 + 8 + 1;
    if (container_.FrameStored()) {
        L1_TraceDB& l1 = hub_.GetL1DB();
        bytes += 5 * 4;
        bytes += 16 * (l1.LocalTimeMap().Count() + hub_.GetSysDB().LocalTimeMap().Count() +
                       hub_.GetPsDB().LocalTimeMap().Count());
        bytes += 8 * (l1.FrameByIndex().Count() + l1.TargetTimeByIndex().Count());
    }
    return bytes + kSectionSlack;
}

CLumbrixDoc::WriteMarks CLumbrixDoc::GetWriteMarks() const {
    return WriteMarks{hub_.GetWriteMarks(),      psModules_.GetWriteMarks(), recordIndexes_.SavedMark(),
                      recordIndexes_.CopyMark(), mscIndex_.RowsWritten(),    mscIndex_.RowsWrittenRebased()};
}

void CLumbrixDoc::RewindWriteMarks(const WriteMarks& marks) {
    hub_.RewindWriteMarks(marks.stores);
    psModules_.RewindWriteMarks(marks.psModules);
    recordIndexes_.RewindMarks(marks.recordIndexSaved, marks.recordIndexCopied);
    mscIndex_.RewindRowsWritten(marks.chartRowsSaved, marks.chartRowsCopied);
}

namespace {
WorkerHook& SegmentPreparedHook() {
    static WorkerHook hook;
    return hook;
}
} // namespace

void CLumbrixDoc::SetSegmentPreparedHook(std::function<void()> hook) {
    SegmentPreparedHook().Set(std::move(hook));
}

void CLumbrixDoc::PrepareSegment(PreparedSegment& prepared) {
    // Entries encoded per hold of the lock and list: a step takes well under
    // a millisecond, so a view or the intake waits no longer than that.
    constexpr int64_t kStepEntries = 65536;
    TraceDB* stores[3] = {&hub_.GetL1DB(), &hub_.GetSysDB(), &hub_.GetPsDB()};
    {
        ALockGuard guard(recordLock_);
        for (int i = 0; i < 3; ++i)
            stores[i]->BeginPreparedIndex(prepared.stores[i]);
        psModules_.BeginPrepared(prepared.psModules);
        recordIndexes_.BeginPrepared(prepared.frames);
        mscIndex_.BeginPrepared(prepared.chartRows);
    }
    for (bool done = false; !done;) {
        {
            ALockGuard guard(recordLock_);
            done = true;
            for (int i = 0; i < 3; ++i)
                done = stores[i]->PrepareIndexStep(prepared.stores[i], kStepEntries) && done;
            done = psModules_.PrepareStep(prepared.psModules, kStepEntries) && done;
            done = recordIndexes_.PrepareStep(prepared.frames, kStepEntries) && done;
            done = mscIndex_.PrepareStep(prepared.chartRows, kStepEntries) && done;
        }
        // The lock is not handed over in order: a thread waiting for it gets
        // the chance to take it before the next step does.
        if (!done)
            std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
}

bool CLumbrixDoc::CloseSegment(bool withProgress, std::string* failure, const SegmentModes& modes,
                               const PreparedSegment* prepared) {
    FILE* f = container_.LogFile();
    if (!f || container_.IsReadOnly()) {
        *failure = kSaveFileFailed;
        return false;
    }
    const int fd = fileno(f);
    const int64_t mapPosition = container_.CurrentIndexMap();
    const LogVersion version = container_.Version();
    int64_t start = -1;
    const WriteMarks marks = GetWriteMarks();
    // Puts the file back to its state before the sections: the segment's
    // map slots are 0 again, so the log opens with every earlier segment;
    // what the sections had written counts as unsaved again.
    auto restore = [&] {
        RewindWriteMarks(marks);
        std::fflush(f);
        __fpurge(f);
        std::clearerr(f);
        if (start >= 0 && SizeOfDescriptor(fd) > start && ::ftruncate(fd, static_cast<off_t>(start)) != 0)
            OutputDebugString("The log could not be cut back after a failed save.");
        // The fourth slot keeps what it held: the checkpoint it names still
        // finds this segment's records.
        const uint8_t zeros[4 * 8] = {};
        const size_t slots = static_cast<size_t>(3 * IndexMapSlotWidth(version));
        if (mapPosition > 0 &&
            ::pwrite(fd, zeros, slots, static_cast<off_t>(mapPosition)) != static_cast<ssize_t>(slots))
            OutputDebugString("The index map of the open segment could not be reset after a failed save.");
        fseeko(f, 0, SEEK_END);
        if (!container_.FrameFile().IsAttached())
            container_.FrameFile().Attach(f);
    };

    // The records still in the frame cache go to the file first; from here on
    // the sections are written with stdio.
    if (!container_.FrameFile().Detach() || std::fflush(f) != 0) {
        *failure = kSaveFileFailed;
        restore();
        return false;
    }
    start = SizeOfDescriptor(fd);
    // A full disk must not leave half a segment: its room is checked first.
    if (start < 0 || !CanGrow(fd, start, SegmentSaveSize())) {
        *failure = kSaveFileFailed;
        restore();
        return false;
    }

    // The trace filter settings of the extension table, in place: only a
    // body of the length the table gives it, or the entries after it would
    // be overwritten.
    const int64_t body = container_.FilterSettingsBody();
    if (body > 4) {
        std::vector<uint8_t> settings;
        ByteWriter writer(&settings);
        engine_.WriteFilterSettings(writer);
        uint8_t field[4];
        if (::pread(fd, field, 4, static_cast<off_t>(body - 4)) == 4 && LoadLe32(field) == settings.size()) {
            if (::pwrite(fd, settings.data(), settings.size(), static_cast<off_t>(body)) !=
                static_cast<ssize_t>(settings.size())) {
                *failure = kSaveFileFailed;
                restore();
                return false;
            }
        } else {
            OutputDebugString("The filter settings of the log keep their saved form: their length changed.");
        }
    }

    if (withProgress) {
        int64_t step = 0;
        BeginProgress(hub_.GetRecordCount(), &step, kSavingRecords, true);
        SetStoreProgressCallbacks(step);
    }
    // Shifted local times: the information records are written again where
    // they lie.
    if (localTimeAdjustment_ != 0) {
        if (!hub_.GetInfoDB().RewriteRegions(f)) {
            *failure = LogFileContainer::kSaveIndexesFailed;
            restore();
            return false;
        }
        localTimeAdjustment_ = 0;
    }

    const bool tables = modes.tables;
    const SegmentSectionWriters own = SectionWriters(prepared);
    // Every section passes through here so that its progress text shows in
    // every mode; without tables (a log opened without a logging mode) the
    // sections take their empty forms.
    SegmentSectionWriters writers;
    writers.psModuleTable = [&](FILE* out) {
        if (withProgress) {
            BeginProgressByOne(psModules_.CountSavedEntries(), kSavingPsModules);
            psModules_.SetProgressCallback(&CLumbrixDoc::ProgressStepCallback);
        }
        return tables && own.psModuleTable ? own.psModuleTable(out) : WriteZeroWords(out, 1);
    };
    writers.recordIndexTable = [&](FILE* out) {
        if (withProgress) {
            int64_t step = 0;
            BeginProgress(0, &step, kSavingFrameInfo, true);
        }
        return tables && own.recordIndexTable ? own.recordIndexTable(out) : WriteZeroWords(out, 1);
    };
    writers.mscViewIndex = [&](FILE* out) {
        if (withProgress) {
            int64_t step = 0;
            BeginProgress(0, &step, kSavingMscInfo, true);
        }
        return tables && own.mscViewIndex ? own.mscViewIndex(out) : WriteZeroWords(out, 2);
    };
    writers.indexBlocks = own.indexBlocks;
    const bool saved = container_.SaveSegmentSections(writers, 1, modes.mode);
    if (withProgress)
        CloseProgress();
    if (!saved) {
        // The container has shown the failed step's text.
        failure->clear();
        restore();
        return false;
    }
    checkpoint_->SegmentSaved();
    return true;
}

bool CLumbrixDoc::IsOpenLogFile(const std::string& path) const {
    FILE* f = container_.LogFile();
    struct stat open {
    }, named{};
    return f && ::fstat(fileno(f), &open) == 0 && ::stat(path.c_str(), &named) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

bool CLumbrixDoc::SwitchLogFileTo(const std::string& path) {
    FILE* f = container_.LogFile();
    if (!f)
        return false;
    ALockGuard guard(recordLock_);
    BlockCacheFile& cache = container_.FrameFile();
    const bool attached = cache.IsAttached();
    bool ok = (!attached || cache.Detach()) && std::fflush(f) == 0;
    if (ok) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        ok = fd >= 0 && ::dup3(fd, fileno(f), O_CLOEXEC) >= 0;
        if (fd >= 0)
            ::close(fd);
    }
    // stdio takes its position from the new descriptor.
    fseeko(f, 0, SEEK_END);
    if (ok)
        container_.SetLogPath(path);
    if (attached)
        cache.Attach(f);
    return ok;
}

// ---------------------------------------------------------------------------
// The core save

bool CLumbrixDoc::OnSaveDocument(const std::string& path) {
    if (!modified_)
        return true;
    // The PS module lists are saved whole (a batch save opens no window).
    EndPsListFillThread();
    const bool batch = host_.IsBatchDump();
    if (!batch && !OpenProgress()) {
        host_.ShowMessage(kProgressFailed);
        return false;
    }
    std::vector<std::string> messages;
    bool saved = false;
    bool sectionsWritten = false;
    std::string oldCapture;
    std::string finalPath = path;
    bool moveAcross = false;
    try {
        std::optional<MessageDeferral> deferral(std::in_place, container_.host);
        {
            ALockGuard guard(recordLock_);
            std::string failure;
            sectionsWritten = CloseSegment(!batch, &failure, CurrentSegmentModes());
            if (!sectionsWritten) {
                if (!failure.empty())
                    deferral->texts.push_back(failure);
                else if (deferral->texts.empty())
                    deferral->texts.push_back(container_.LastError().empty() ? kSaveFileFailed
                                                                            : container_.LastError());
            } else {
                oldCapture = capturePath_;
                bool named = true;
                if (!capturePath_.empty() && capturePath_ != path) {
                    // A failed move leaves the log at the capture path, which
                    // takes the place of the target below. One to another
                    // file system is a copy, made below without the lock.
                    const int moved = MoveCaptureFile(path);
                    if (moved == kMoveAcross) {
                        moveAcross = true;
                    } else if (moved != 1) {
                        named = false;
                        finalPath = capturePath_;
                    }
                } else if (capturePath_.empty() && path != documentPath_ && !IsOpenLogFile(path)) {
                    // A saved log is copied to another name before it is saved
                    // there; no other file is ever continued.
                    deferral->texts.push_back(kSaveFileFailed);
                    named = false;
                    finalPath = documentPath_;
                }
                const bool next = container_.BeginNextSegment();
                if (!next) {
                    deferral->texts.push_back(kSaveFileFailed);
                    if (!container_.FrameFile().IsAttached() && container_.LogFile())
                        container_.FrameFile().Attach(container_.LogFile());
                }
                ResetRecordLock();
                if (named && next) {
                    // The capture stays the document's file until its copy
                    // is whole.
                    if (!moveAcross)
                        MarkSaved(path);
                    // Records stored from here on set the flag again.
                    modified_ = false;
                    saved = true;
                }
                moveAcross = moveAcross && saved;
            }
        }
        messages = std::move(deferral->texts);
        // The container's messages go to the user again.
        deferral.reset();
        if (moveAcross) {
            // Everything up to the new segment's map is final now: copied by
            // a job while the window goes on and records arrive.
            if (MoveCaptureAcross(path, messages)) {
                ALockGuard guard(recordLock_);
                MarkSaved(path);
            } else {
                saved = false;
                modified_ = true;
                finalPath = capturePath_;
            }
        }
    } catch (...) {
        if (container_.LogFile() && !container_.FrameFile().IsAttached())
            container_.FrameFile().Attach(container_.LogFile());
        messages.push_back(kSaveFileFailed);
        saved = false;
    }
    if (!batch)
        CloseProgress();
    if (sectionsWritten) {
        if (static_cast<int>(host_.Settings().GetLoggingMode()) != 0)
            EngineConfig::Global().Log().AppendStatistics(finalPath);
        if (saved)
            SaveSideFiles(oldCapture, path);
    }
    for (const std::string& text : messages)
        host_.ShowMessage(text);
    return saved;
}

bool CLumbrixDoc::DoSave(const std::string& path, bool replace) {
    (void)replace; // the path always becomes the document's
    if (!OnSaveDocument(path))
        return false;
    host_.AddToRecentLogList(path);
    return true;
}

int CLumbrixDoc::MoveCaptureFile(const std::string& target) {
    if (capturePath_.empty())
        return 1;
    DeleteQueuedFiles();
    struct stat st {};
    // A folder, or a file marked read-only, is not replaced.
    if (::lstat(target.c_str(), &st) == 0 &&
        (S_ISDIR(st.st_mode) ||
         (!S_ISLNK(st.st_mode) && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0))) {
        Tell(*this, kTargetNotReplaceable);
        return 0;
    }
    ALockGuard guard(recordLock_);
    // The open FILE follows the renamed file.
    if (::rename(capturePath_.c_str(), target.c_str()) == 0) {
        if (container_.LogFile() && container_.LogPath() == capturePath_)
            container_.SetLogPath(target);
        return 1;
    }
    if (errno == EXDEV)
        return kMoveAcross;
    Tell(*this, kSaveFileFailed);
    return 0;
}

// ---------------------------------------------------------------------------
// Disk space

int CLumbrixDoc::CheckSaveSpace(const std::string& path) {
    const int64_t bytes = SegmentSaveSize();
    const int64_t megabytes = bytes / kMegabyte + 1;
    return CheckDiskSpace(path, static_cast<int>(std::min<int64_t>(megabytes, INT_MAX)));
}

int CLumbrixDoc::CheckDiskSpace(const std::string& path, int requiredMegabytes) {
    // A relative path names no file system to check.
    if (path.empty() || path[0] != '/')
        return 1;
    // The nearest existing folder of the path decides.
    fs::path folder(path);
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        folder = folder.parent_path();
        while (folder.has_relative_path() && ::stat(folder.c_str(), &st) != 0)
            folder = folder.parent_path();
    }
    std::string shown = folder.string();
    if (shown.empty() || shown.back() != '/')
        shown += '/';
    struct statvfs vfs {};
    if (::statvfs(folder.c_str(), &vfs) != 0) {
        host_.ShowMessage(FormatText(kDriveNotReady, shown));
        return 0;
    }
    // What this program may use (blocks kept for the system excluded).
    const uint64_t available = static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize / kMegabyte;
    if (available >= static_cast<uint64_t>(std::max(requiredMegabytes, 0)))
        return 1;
    host_.ShowMessage(FormatText(kSpaceNotSufficient, shown, requiredMegabytes, static_cast<int>(available)));
    return 0;
}

bool CLumbrixDoc::IsLogFileUnchanged() {
    const int64_t kept = openedLogTime_;
    int64_t now = 0;
    GetLogFileTime(&now);
    openedLogTime_ = kept;
    return now == kept;
}

// ---------------------------------------------------------------------------
// Progress window

bool CLumbrixDoc::OpenProgress() {
    // One job at a time in the window: the lists of an opened log that still
    // fill behind it are whole first (a job of another thread shows none).
    if (std::this_thread::get_id() == madeOn_)
        EndPsListFillThread();
    if (!progressOpen_)
        progressOpen_ = host_.OpenProgress();
    return progressOpen_;
}

void CLumbrixDoc::CloseProgress() {
    if (!progressOpen_)
        return;
    progressOpen_ = false;
    host_.CloseProgress();
}

void CLumbrixDoc::BeginProgress(int64_t count, int64_t* step, const std::string& text, bool computeStep) {
    if (computeStep && step)
        *step = count / 50;
    if (!progressOpen_)
        return;
    progressCaption_ = text;
    progressTop_ = count;
    progressStep_ = step && *step > 0 ? *step : 1;
    progressPosition_ = 1;
    host_.ShowProgress(progressCaption_, progressTop_, progressPosition_);
}

void CLumbrixDoc::BeginProgressByOne(int64_t count, const std::string& text) {
    if (!progressOpen_)
        return;
    progressCaption_ = text;
    progressTop_ = count;
    progressStep_ = 1;
    progressPosition_ = 1;
    host_.ShowProgress(progressCaption_, progressTop_, progressPosition_);
}

void CLumbrixDoc::StepProgress() {
    if (!progressOpen_)
        return;
    // A full bar starts over.
    if (progressPosition_ >= progressTop_)
        progressPosition_ = 1;
    else
        progressPosition_ = std::min(progressPosition_ + progressStep_, progressTop_);
    host_.ShowProgress(progressCaption_, progressTop_, progressPosition_);
}

void CLumbrixDoc::ProgressBeginCallback(int64_t count, int64_t* step, const std::string& text,
                                        bool computeStep) {
    if (CLumbrixDoc* doc = Current())
        doc->BeginProgress(count, step, text, computeStep);
}

void CLumbrixDoc::ProgressStepCallback() {
    if (CLumbrixDoc* doc = Current())
        doc->StepProgress();
}

void CLumbrixDoc::SetStoreProgressCallbacks(int64_t step) {
    const int interval = static_cast<int>(std::clamp<int64_t>(step, 0, INT_MAX));
    for (TraceDB* db : {static_cast<TraceDB*>(&hub_.GetL1DB()), static_cast<TraceDB*>(&hub_.GetSysDB()),
                        static_cast<TraceDB*>(&hub_.GetPsDB())})
        db->SetProgressCallback(&CLumbrixDoc::ProgressStepCallback, interval);
}

// ---------------------------------------------------------------------------
// Record lock, local time, queued files

void CLumbrixDoc::ResetRecordLock() {
    ALockGuard guard(recordLock_);
    BindRecordStores();
}

void CLumbrixDoc::AdjustLocalTime(int64_t offset) {
    {
        ALockGuard guard(recordLock_);
        localTimeAdjustment_ += offset;
        hub_.AdjustLocalTime(offset);
        hub_.GetInfoDB().AdjustLocalTimes(offset);
    }
    modified_ = true;
    host_.LocalTimeAdjusted();
}

void CLumbrixDoc::DeleteQueuedFiles() {
    std::vector<fs::path> roots;
    auto addRoot = [&roots](const fs::path& folder) {
        if (folder.empty())
            return;
        std::error_code ec;
        fs::path canonical = fs::canonical(fs::absolute(folder, ec), ec);
        if (!ec)
            roots.push_back(std::move(canonical));
    };
    const std::string log = GetLogPath();
    if (!log.empty())
        addRoot(fs::absolute(fs::path(log)).parent_path());
    addRoot(fs::path(GetLumbrixFolder()));

    for (const CFileQueueItem& item : fileQueue_) {
        if (item.path.empty())
            continue;
        std::error_code ec;
        const fs::path given = fs::absolute(fs::path(item.path), ec);
        const fs::path name = given.filename();
        if (ec || name.empty() || name == "." || name == "..") {
            OutputDebugString("Queued file left alone (no file name): " + item.path);
            continue;
        }
        const fs::path folder = fs::canonical(given.parent_path(), ec);
        if (ec)
            continue; // its folder is gone: nothing to delete
        if (!IsInsideAny(folder, roots, false)) {
            OutputDebugString("Queued file left alone (outside the capture's folders): " + item.path);
            continue;
        }
        const fs::path file = folder / name;
        struct stat st {};
        if (::lstat(file.c_str(), &st) == 0) {
            bool remove = S_ISREG(st.st_mode);
            if (S_ISLNK(st.st_mode)) {
                // A link counts where it leads (a dangling one is just removed).
                const fs::path to = fs::canonical(file, ec);
                remove = ec || IsInsideAny(to, roots, false);
            }
            if (!remove)
                OutputDebugString("Queued file left alone (not a file inside the capture's folders): " +
                                  item.path);
            else if (::unlink(file.c_str()) != 0)
                OutputDebugString("Queued file could not be deleted: " + item.path);
        }
        // Only an empty folder strictly below the capture's folders goes.
        if (IsInsideAny(folder, roots, true))
            ::rmdir(folder.c_str());
        else
            OutputDebugString("Folder of a queued file left alone: " + folder.string());
    }
}

CLumbrixDoc::SegmentModes CLumbrixDoc::CurrentSegmentModes() {
    return SegmentModes{static_cast<int>(host_.Settings().GetLoggingMode()) != 0,
                        static_cast<uint8_t>(host_.LoggingMode())};
}

bool CLumbrixDoc::CloseSegmentInPlace(const SegmentModes& modes, LiveCopySnapshot* snapshot,
                                      std::vector<std::string>& messages) {
    // A copy runs while the capture goes on: the bulk of the sections is
    // encoded first, the record lock taken only for short steps, so that
    // the close below holds it only to write them and what came after.
    PreparedSegment prepared;
    if (snapshot) {
        PrepareSegment(prepared);
        SegmentPreparedHook().Call();
    }
    // Records that arrive meanwhile wait for the lock and then go into the
    // next segment: none can land between the sections of this one. The
    // container's messages wait until the lock is released (the deferral is
    // taken under the lock: another thread that shows one holds it too).
    ALockGuard guard(recordLock_);
    if (!container_.LogFile() || container_.IsReadOnly())
        return false;
    MessageDeferral deferral(container_.host);
    std::string failure;
    bool ok = CloseSegment(false, &failure, modes, snapshot ? &prepared : nullptr);
    if (!ok && !failure.empty())
        deferral.texts.push_back(failure);
    ok = ok && container_.BeginNextSegment();
    if (ok && snapshot) {
        // Everything up to the end of the new map stays as it is now, but
        // for the map itself: its bytes are taken as they are.
        FILE* f = container_.LogFile();
        const int fd = fileno(f);
        container_.FrameFile().Flush();
        std::fflush(f);
        snapshot->length = SizeOfDescriptor(fd);
        snapshot->mapPosition = container_.CurrentIndexMap();
        snapshot->mapBytes.resize(static_cast<size_t>(IndexMapSize(container_.Version())));
        ok = snapshot->length > 0 && snapshot->mapPosition > 0 &&
             ::pread(fd, snapshot->mapBytes.data(), snapshot->mapBytes.size(),
                     static_cast<off_t>(snapshot->mapPosition)) == static_cast<ssize_t>(snapshot->mapBytes.size());
        if (ok)
            snapshot->sourceFd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        ok = ok && snapshot->sourceFd >= 0;
    }
    messages.insert(messages.end(), deferral.texts.begin(), deferral.texts.end());
    return ok;
}

bool CLumbrixDoc::SaveSegmentInPlace() {
    std::vector<std::string> messages;
    const bool ok = CloseSegmentInPlace(CurrentSegmentModes(), nullptr, messages);
    for (const std::string& text : messages)
        Tell(*this, text);
    return ok;
}

bool CLumbrixDoc::CloseLog() {
    checkpoint_->Stop();
    // A capture never saved goes with its document, unless the program ends
    // unasked: then it is completed where it is, for the next start to offer.
    const bool keepCapture = !capturePath_.empty() && UnsavedCapturesKeptAtClose();
    if (!capturePath_.empty() && !keepCapture) {
        DiscardCapture();
        return true;
    }
    if (!container_.LogFile())
        return true;
    bool ok = true;
    std::vector<std::string> messages;
    {
        MessageDeferral deferral(container_.host);
        {
            ALockGuard guard(recordLock_);
            // Records logged since the last save: the open segment and the
            // info block make the file one that opens with every record.
            if (hub_.HasUnsavedRecords() && !container_.IsReadOnly())
                ok = SaveCaptureSegment() && container_.WriteInfoBlock(InfoWriters());
            ok = container_.CloseLogFile() && ok;
        }
        messages = std::move(deferral.texts);
    }
    for (const std::string& text : messages)
        Tell(*this, text);
    if (keepCapture)
        captureLock_.Release();
    return ok;
}

void CLumbrixDoc::DiscardCapture() {
    // The caller has stopped the link and the checkpoints: nothing writes
    // into the file any more.
    const std::string path = capturePath_;
    {
        ALockGuard guard(recordLock_);
        container_.CloseLogFile();
    }
    DeleteSideFiles(path);
    DeleteQueuedFiles();
    fileQueue_.clear();
    // Only a file of our own goes: a capture opened on a device or a link
    // (a path the caller named) is left where it is.
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        OutputDebugString("The capture " + path + " is no regular file; it is not deleted.");
    else if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        OutputDebugString("The capture file " + path + " could not be deleted.");
    capturePath_.clear();
    captureLock_.Release();
}

// ---------------------------------------------------------------------------
// The copy of a running capture

std::unique_ptr<LiveLogCopy> CLumbrixDoc::BeginLiveCopy(const std::string& path) {
    // The segment is closed on the copy's thread: the user interface never
    // waits for the sections (records wait for the record lock meanwhile).
    // What the application says of the modes is read here, on its thread.
    return std::make_unique<LiveLogCopy>(
        path, [this, path, modes = CurrentSegmentModes()](LiveLogCopy::Snapshot& snapshot,
                                                          std::vector<std::string>& messages) {
            const bool ok = CloseSegmentInPlace(modes, &snapshot, messages);
            if (!ok && messages.empty())
                messages.push_back(FormatPathText(kSaveAsFailedFormat, path));
            return ok;
        });
}

bool CLumbrixDoc::WriteCopyInfoBlock(const LiveLogCopy& copy) {
    // The copy ends with the empty map its snapshot began: the info block
    // and its trailer follow it, as in a log saved in place (the comments
    // and the kept find results belong to this thread).
    FILE* f = std::fopen(copy.Target().c_str(), "rb+e");
    if (!f)
        return false;
    const bool ok = LogFileContainer::WriteInfoBlockAt(f, copy.Length(), InfoWriters()) && ::fsync(fileno(f)) == 0;
    return std::fclose(f) == 0 && ok;
}

bool CLumbrixDoc::FinishLiveCopy(LiveLogCopy& copy, bool withInfoBlock) {
    for (const std::string& text : copy.Messages())
        Tell(*this, text);
    if (!copy.Succeeded()) {
        if (!copy.Error().empty())
            host_.ShowMessage(copy.Error());
        return false;
    }
    if (withInfoBlock && !WriteCopyInfoBlock(copy)) {
        host_.ShowMessage(FormatPathText(kSaveAsFailedFormat, copy.Target()));
        return false;
    }
    CopyAsmSideFiles(copy.Target());
    WriteLogCompanions(copy.Target());
    EngineConfig::Global().Log().AppendStatistics(copy.Target());
    return true;
}

bool CLumbrixDoc::SaveLiveCopy(const std::string& path, bool withInfoBlock) {
    // The copy shows its own progress window: the lists still filling behind
    // one are whole first.
    if (std::this_thread::get_id() == madeOn_)
        EndPsListFillThread();
    std::unique_ptr<LiveLogCopy> copy = BeginLiveCopy(path);
    host_.RunLiveCopy(*copy);
    return FinishLiveCopy(*copy, withInfoBlock);
}
