// The save commands of the File menu, auto-save, split and the full copy.
//
// A capture is saved through the core save (DoSave); a log that is already
// complete (opened from disk, or a capture saved before and no longer being
// written) is saved under another name by copying its file. Every command
// runs with the document's saving flag set and refuses while another one
// runs: a timer tick or a remote request that arrives while a dialog of a
// save is open must not start a second save of the same file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "AutomaticNames.h"
#include "ByteStream.h"
#include "CommonHelpers.h"
#include "DebugOutput.h"
#include "EngineConfig.h"
#include "LiveLogCopy.h"
#include "LogFileFormat.h"
#include "LumbrixDoc.h"
#include "RecordIndexFormat.h"

namespace {

// Logging modes whose connection the auto-save timer restarts.
constexpr int kPeriodicSaveModes[] = {1, 7};

// The last three characters are "tmp" in any case (temporary capture files
// are made as "LumXXXX.TMP").
bool EndsWithTmp(const std::string& path) {
    if (path.size() < 3)
        return false;
    const char* tail = path.c_str() + path.size() - 3;
    return (tail[0] | 0x20) == 't' && (tail[1] | 0x20) == 'm' && (tail[2] | 0x20) == 'p';
}

bool CopyWholeFile(const std::string& from, const std::string& to) {
    std::error_code ec;
    const bool ok =
        std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
    return ok && !ec;
}

// Puts the bytes of the file behind fd from position `from` to its end over
// the same positions of the file at `to`, and gives that file the same
// length: what a log being written changed after its bytes were copied (the
// open segment's index map and the records appended behind it).
bool CopyChangedTail(int fd, const std::string& to, int64_t from) {
    struct stat status {};
    if (from < 0 || ::fstat(fd, &status) != 0 || status.st_size < from)
        return false;
    const int out = ::open(to.c_str(), O_WRONLY | O_CLOEXEC);
    if (out < 0)
        return false;
    std::vector<uint8_t> buffer(1 << 20);
    bool ok = ::ftruncate(out, status.st_size) == 0;
    for (off_t at = static_cast<off_t>(from); ok && at < status.st_size;) {
        const size_t want =
            static_cast<size_t>(std::min<off_t>(static_cast<off_t>(buffer.size()), status.st_size - at));
        const ssize_t n = ::pread(fd, buffer.data(), want, at);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        for (ssize_t done = 0; ok && done < n;) {
            const ssize_t w = ::pwrite(out, buffer.data() + done, static_cast<size_t>(n - done), at + done);
            if (w < 0 && errno == EINTR)
                continue;
            ok = w > 0;
            done += ok ? w : 0;
        }
        at += ok ? n : 0;
    }
    return ::close(out) == 0 && ok;
}

// The file at path is on the disk.
bool SyncFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const bool ok = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    return ok;
}

bool InStates(int state, std::initializer_list<int> states) {
    for (int s : states) {
        if (s == state)
            return true;
    }
    return false;
}

// Save As and the quick save: never before a working mode started the
// document; in the states given, else only while paused with changes.
bool EnabledForStartedDocument(const LumbrixDocHost& host, bool pausedAndModified,
                               std::initializer_list<int> states) {
    return host.IsDocumentStarted() && (InStates(host.LoggingState(), states) || pausedAndModified);
}

} // namespace

std::string CLumbrixDoc::FormatPathText(const char* format, const std::string& path) {
    const int n = std::snprintf(nullptr, 0, format, path.c_str());
    if (n <= 0)
        return format;
    std::string text(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, path.c_str());
    text.resize(static_cast<size_t>(n));
    return text;
}

// Marks a save command as running; the outermost one, when it ends, makes a
// log copy that was asked for meanwhile.
class CLumbrixDoc::SavingScope {
public:
    explicit SavingScope(CLumbrixDoc& doc) : doc_(doc) { ++doc_.saving_; }
    ~SavingScope() {
        if (--doc_.saving_ == 0 && doc_.copyAfterSave_) {
            doc_.copyAfterSave_ = false;
            doc_.SaveLogCopy(doc_.copyName_);
        }
    }
    SavingScope(const SavingScope&) = delete;
    SavingScope& operator=(const SavingScope&) = delete;

private:
    CLumbrixDoc& doc_;
};

// ---------------------------------------------------------------------------
// Small steps shared by the commands

std::string CLumbrixDoc::AutoSaveNotifyText(const std::vector<std::string>& paths) {
    std::string text;
    for (const std::string& path : paths)
        text += path + "\n";
    return text;
}

std::string CLumbrixDoc::RawDumpPath() {
    return AutomaticDumpBase() + ".dmp";
}

void CLumbrixDoc::ResumeIfPaused() {
    if (!IsPaused())
        return;
    host_.ResumeAndDisconnect();
    SetPaused(false);
}

void CLumbrixDoc::AttachFrameCache() {
    FILE* f = container_.LogFile();
    if (f && !container_.FrameFile().IsAttached())
        container_.FrameFile().Attach(f);
}

bool CLumbrixDoc::SaveWithInfoBlock(const std::string& path) {
    // The info block goes right after the index map the save begins, where
    // the records of the next segment would go: while a target feeds the
    // capture its decoding stops until the block is written, so that no
    // record lands there to be overwritten. (The record lock cannot be held
    // over the save: the side-file moves inside it take locks that the
    // decoding threads hold while they wait for the record lock.)
    const int state = host_.LoggingState();
    const bool live = state == LumbrixDocHost::kStateConnected || state == LumbrixDocHost::kStateValidation;
    if (live)
        host_.StopProcessing();
    const bool saved = DoSave(path, true);
    if (saved) {
        WriteInfoBlock();
        // The caption follows the name the log was saved under.
        SetTitle();
    }
    if (live)
        host_.StartProcessing();
    return saved;
}

void CLumbrixDoc::FinishSavedLog(const std::string& path, bool maDumpText) {
    if (maDumpText)
        MoveMaDumpText(path);
    WriteLogCompanions(path);
    AttachFrameCache();
}

bool CLumbrixDoc::TakeAutomaticSaveName() {
    const std::string base = host_.DefaultLogPath();
    const std::string current = host_.CurrentSaveName();
    bool follows = !current.empty();
    if (follows) {
        // A name without "_" counts as following the default log path.
        const size_t underscore = current.rfind('_');
        follows = underscore == std::string::npos || current.substr(0, underscore) == base;
    }
    if (follows)
        return true;
    std::string name;
    if (!FindAutomaticLogName(base, name)) {
        host_.ShowMessage(kNoAutomaticLogName);
        return false;
    }
    host_.SetCurrentSaveName(name);
    return true;
}

// ---------------------------------------------------------------------------
// Saving under a path

bool CLumbrixDoc::InfoBlockReadsAs(LogVersion v) {
    FILE* f = container_.LogFile();
    const int64_t data = container_.InfoDataPosition();
    if (!f || data < 0)
        return false;
    const bool attached = container_.FrameFile().IsAttached();
    const int64_t end = attached && !container_.FrameFile().Detach() ? -1 : FileSizeOf(f);
    std::vector<LogCommentEntry> entries;
    bool ok = end >= 0 && end >= data + kInfoTrailerSize && fseeko(f, data, SEEK_SET) == 0 &&
              ReadCommentList(f, v, end - kInfoTrailerSize, entries);
    // The list must end where the next part begins: the find results or the
    // trailer. Comments written with wider times do not.
    const int64_t after = ok ? ftello(f) : -1;
    if (ok && after != end - kInfoTrailerSize) {
        char tag[4] = {};
        ok =
            after >= 0 && std::fread(tag, 1, sizeof tag, f) == sizeof tag && std::memcmp(tag, "FdRt", 4) == 0;
    }
    if (attached)
        container_.FrameFile().Attach(f);
    return ok;
}

bool CLumbrixDoc::WriteHeaderVersion(LogVersion v) {
    FILE* f = container_.LogFile();
    const int64_t at = container_.DatabaseEnd();
    if (!f || container_.IsReadOnly() || at < 0)
        return false;
    const bool attached = container_.FrameFile().IsAttached();
    const bool detached = !attached || container_.FrameFile().Detach();
    uint8_t header[kLogHeaderSize];
    std::memcpy(header, container_.FrameStored() ? kFrameLogMagic : kRecordLogMagic, 4);
    StoreLe32(header + 4, static_cast<uint32_t>(v.majorVersion));
    StoreLe32(header + 8, static_cast<uint32_t>(v.minorVersion));
    const bool ok = detached && fseeko(f, at, SEEK_SET) == 0 &&
                    std::fwrite(header, 1, sizeof header, f) == sizeof header && std::fflush(f) == 0;
    if (ok) {
        container_.SetVersion(v);
        SetLogFormatVersion(v.majorVersion, v.minorVersion);
    }
    if (attached)
        container_.FrameFile().Attach(f);
    return ok;
}

void CLumbrixDoc::PrepareOpenedLogCopy(bool saveAs) {
    openedLogPath_ = documentPath_;
    if (saveAs) {
        titlePath_ = documentPath_;
        SetTitle();
    }
    GetLogFileTime(&openedLogTime_);
    // A log that has no positions of its own yet gets a zero index map at
    // its end, which the info block follows.
    FILE* f = container_.LogFile();
    if (f && !container_.IsReadOnly() && container_.InfoPosition() < 0 && container_.FileEnd() < 0) {
        const bool attached = container_.FrameFile().IsAttached();
        if (attached)
            container_.FrameFile().Detach();
        if (fseeko(f, 0, SEEK_END) == 0 && container_.WriteIndexMap(f))
            container_.SetFileEnd(container_.InfoPosition());
        if (attached)
            container_.FrameFile().Attach(f);
    }
}

LiveLogCopy::Prepare CLumbrixDoc::RunningLogSnapshot(int64_t* openSegment) {
    // The records stored so far are written out; everything before the open
    // segment's map then stays as it is while records go on arriving.
    return [this, openSegment](LiveLogCopy::Snapshot& snapshot, std::vector<std::string>&) {
        ALockGuard held(recordLock_);
        FILE* f = container_.LogFile();
        if (!f)
            return false;
        container_.FrameFile().Flush();
        std::fflush(f);
        struct stat status {};
        *openSegment = container_.CurrentIndexMap();
        snapshot.sourceFd = ::fcntl(fileno(f), F_DUPFD_CLOEXEC, 0);
        if (snapshot.sourceFd < 0 || ::fstat(snapshot.sourceFd, &status) != 0)
            return false;
        snapshot.length = status.st_size;
        return *openSegment > 0;
    };
}

bool CLumbrixDoc::CopyChangesSinceSnapshot(const std::string& source, const std::string& target,
                                           int64_t openSegment) {
    container_.FrameFile().Flush();
    std::fflush(container_.LogFile());
    // A segment closed meanwhile (nothing saves while a save runs) would
    // have changed bytes before it: then the whole file is copied again.
    return container_.CurrentIndexMap() == openSegment
               ? CopyChangedTail(fileno(container_.LogFile()), target, openSegment)
               : CopyWholeFile(source, target);
}

bool CLumbrixDoc::CopyLogTo(const std::string& target, bool showProgress) {
    if (showProgress && !OpenProgress()) {
        host_.ShowMessage(kProgressFailed);
        return false;
    }
    const std::string source = documentPath_;
    const int64_t map = container_.CurrentIndexMap();
    // A capture keeps its FILE open and continues on the copy (the stores
    // never see it missing); an opened log, which may have been opened only
    // for reading, is closed and the copy opened for update. Records that
    // arrive while the copy is switched to wait for the lock: none is lost
    // or written only into the file left behind.
    const bool keepOpen = host_.LoggingState() != LumbrixDocHost::kStateLogFileOpen && container_.LogFile() &&
                          !container_.IsReadOnly();
    if (showProgress) {
        BeginProgressByOne(100, "Saving ...");
        host_.StartTimer(kCopyProgressTimer, kCopyProgressPeriodMs);
    }
    // The bytes are copied by a job of their own while the window goes on
    // (the views still read the open file), under the progress window. A log
    // opened from the disk does not change meanwhile: only then is it closed
    // and the copy opened. A capture goes on: the job copies the file as it
    // is once the records stored so far are written, and under the lock,
    // below, the open segment (its map and the records appended behind it,
    // the only bytes a capture changes) is put over the copy's.
    std::optional<bool> copiedAside;
    int64_t openSegment = -1;
    if (showProgress) {
        LiveLogCopy copy(target, keepOpen ? RunningLogSnapshot(&openSegment) : LiveLogCopy::WholeFile(source));
        host_.RunLiveCopy(copy);
        copiedAside = copy.Succeeded();
    }
    std::optional<ALockGuard> guard;
    guard.emplace(recordLock_);
    // The container's messages (a reopen) wait until the lock is released.
    std::optional<MessageDeferral> deferred;
    deferred.emplace(container_.host);
    auto release = [&] {
        std::vector<std::string> texts = std::move(deferred->texts);
        deferred.reset();
        guard.reset();
        for (const std::string& text : texts)
            host_.ShowMessage(text);
    };
    if (keepOpen) {
        container_.FrameFile().Flush();
        std::fflush(container_.LogFile());
        if (copiedAside && *copiedAside)
            copiedAside = CopyChangesSinceSnapshot(source, target, openSegment);
    } else {
        container_.CloseLogFile();
    }
    const bool copied = copiedAside ? *copiedAside : CopyWholeFile(source, target);
    if (showProgress) {
        host_.KillTimer(kCopyProgressTimer);
        CloseProgress();
    }
    const bool reopened = copied && (keepOpen ? SwitchLogFileTo(target) : OpenLogFile(0, &target, map));
    if (!reopened) {
        // The log stays the document's: path, file and title are the old
        // ones; a copy that cannot be opened is only a copy.
        const bool lost = !keepOpen && !OpenLogFile(0, &source, map);
        release();
        if (lost)
            host_.ShowMessage(kSaveFileFailed);
        host_.ShowMessage(copied ? kSaveFileFailed : kSaveAsFailed);
        return false;
    }
    release();
    documentPath_ = target;
    // The side files are moved without the record lock (their own locks
    // come first on the decoding threads).
    SaveSideFiles(source, target);
    return true;
}

bool CLumbrixDoc::MoveCaptureAcross(const std::string& target, std::vector<std::string>& messages) {
    const std::string capture = capturePath_;
    // Nothing else saves while the copy runs (the window goes on meanwhile,
    // its timers included).
    struct Busy {
        int& count;
        explicit Busy(int& c) : count(c) { ++count; }
        ~Busy() { --count; }
    } busy(saving_);
    int64_t openSegment = -1;
    LiveLogCopy copy(target, RunningLogSnapshot(&openSegment));
    host_.RunLiveCopy(copy);
    bool ok = copy.Succeeded();
    if (ok) {
        // What arrived during the copy, then the FILE goes on on the copy:
        // records that come now wait for the lock and land in the copy.
        ALockGuard guard(recordLock_);
        ok = CopyChangesSinceSnapshot(capture, target, openSegment) && SyncFile(target) &&
             SwitchLogFileTo(target);
    }
    if (!ok) {
        messages.insert(messages.end(), copy.Messages().begin(), copy.Messages().end());
        if (!copy.Error().empty())
            messages.push_back(copy.Error());
        messages.push_back(kSaveFileFailed);
        return false;
    }
    if (::unlink(capture.c_str()) != 0 && errno != ENOENT)
        OutputDebugString("The capture file " + capture + " could not be deleted after its copy.");
    // The file goes with its last descriptor, the lock's, closed off this
    // thread.
    captureLock_.ReleaseDeleted();
    return true;
}

bool CLumbrixDoc::SaveUnderPath(const std::string& target, bool saveAs) {
    const int state = host_.LoggingState();
    if (!capturePath_.empty()) {
        // A capture being written: its sections go into the capture file
        // before it moves.
        if (!CheckSaveSpace(capturePath_) || !SaveWithInfoBlock(target))
            return false;
        FinishSavedLog(target, true);
        return true;
    }
    if (state != LumbrixDocHost::kStateLogFileOpen && !CheckSaveSpace(target))
        return false;
    if (target != documentPath_) {
        const bool showProgress = saveAs || !host_.IsBatchDump();
        if (!CopyLogTo(target, showProgress))
            return false;
        if (saveAs)
            AttachFrameCache();
    }
    if (state != LumbrixDocHost::kStateLogFileOpen) {
        if (!SaveWithInfoBlock(target))
            return false;
        FinishSavedLog(target, true);
        return true;
    }
    PrepareOpenedLogCopy(saveAs);
    WriteInfoBlock();
    FinishSavedLog(target, false);
    if (container_.LogFile() && !container_.IsReadOnly()) {
        // The header is written after the info block so that it can say what
        // was written. Save Log As makes a 3.3 log one that readers take the
        // info block of (3.4 keeps the 3.3 record layout); older logs keep
        // their version, whose records a newer header would misread. The
        // save under a given path writes the current header, which only a
        // current log can carry.
        const LogVersion v = container_.Version();
        if (saveAs) {
            const bool upgradable = v == kTimeInfoLogVersion || v == kInfoBlockLogVersion;
            if (upgradable && InfoBlockReadsAs(kInfoBlockLogVersion))
                WriteHeaderVersion(kInfoBlockLogVersion);
        } else if (v.IsAtLeast(kLogMajorVersion, kLogMinorVersion)) {
            WriteHeaderVersion(LogVersion{kLogMajorVersion, kLogMinorVersion});
        }
    }
    return true;
}

bool CLumbrixDoc::SaveLogTo(const std::string& path) {
    if (IsSaving())
        return false;
    SavingScope scope(*this);
    ResumeIfPaused();
    return SaveUnderPath(path, false);
}

// ---------------------------------------------------------------------------
// File menu commands

bool CLumbrixDoc::OnSaveLogAs() {
    return SaveLogAsCommand(false);
}

bool CLumbrixDoc::OnSaveLogAndFind() {
    return SaveLogAsCommand(true);
}

bool CLumbrixDoc::SaveLogAsCommand(bool findFirst) {
    if (IsSaving())
        return false;
    SavingScope scope(*this);
    ResumeIfPaused();
    // The find results the dialog makes are written with the info block.
    if (findFirst && !host_.RunFindResultDialog())
        return false;
    std::string path;
    if (!host_.AskSaveLogPath(path))
        return false;
    // While the target feeds the capture the log is copied beside it and
    // the capture goes on (never stopped for the save).
    const int state = host_.LoggingState();
    if (!host_.IsOffline() && container_.LogFile() && !container_.IsReadOnly() &&
        (state == LumbrixDocHost::kStateConnected || state == LumbrixDocHost::kStateValidation)) {
        std::error_code ec;
        const std::string running = GetLogPath();
        if (!running.empty() && std::filesystem::equivalent(path, running, ec)) {
            host_.ShowMessage(FormatPathText(kCopyCannotBeMadeFormat, path));
            return false;
        }
        const bool copied = SaveLiveCopy(path, true);
        if (copied)
            host_.AddToRecentLogList(path);
        return copied;
    }
    return SaveUnderPath(path, true);
}

bool CLumbrixDoc::AutoSave() {
    if (IsSaving())
        return false;
    SavingScope scope(*this);
    ResumeIfPaused();
    const bool maDumpText = host_.LoggingState() != LumbrixDocHost::kStateLogFileOpen;
    bool saved = false;
    if (capturePath_.empty()) {
        const std::string path = documentPath_;
        saved = CheckSaveSpace(path) && SaveWithInfoBlock(path);
        if (saved)
            FinishSavedLog(path, maDumpText);
    } else {
        const std::string defaultPath = host_.DefaultLogPath();
        if (defaultPath.empty()) {
            std::string path;
            if (!host_.AskSaveLogPath(path) || !CheckSaveSpace(capturePath_))
                return false;
            documentPath_ = path;
        } else if (StringEndsWith(host_.CurrentSaveName(), ".dmp")) {
            std::string path = documentPath_;
            if (!host_.AskSaveLogPath(path))
                return false;
            documentPath_ = path;
            if (!CheckSaveSpace(capturePath_))
                return false;
        } else {
            if (!TakeAutomaticSaveName())
                return false;
            documentPath_ = host_.CurrentSaveName();
            if (!CheckSaveSpace(capturePath_))
                return false;
        }
        const std::string path = documentPath_;
        saved = SaveWithInfoBlock(path);
        if (saved)
            FinishSavedLog(path, maDumpText);
    }
    AttachFrameCache();
    return saved;
}

bool CLumbrixDoc::OnSaveLogQuick() {
    if (IsSaving())
        return false;
    SavingScope scope(*this);
    bool ended = false;
    const int state = host_.LoggingState();
    if (IsPaused()) {
        host_.ResumeAndDisconnect();
        SetPaused(false);
    } else if (state == LumbrixDocHost::kStateConnected) {
        ended = host_.Disconnect("", true, host_.CurrentSaveName());
    } else if (state == LumbrixDocHost::kStateValidation) {
        OnStopValidation();
        ended = host_.Disconnect("", true, host_.CurrentSaveName());
    }
    if (host_.IsOffline()) {
        // The disconnect saved the raw dump under the current save name.
        if (ended)
            host_.Connect();
        return false;
    }
    if (host_.DefaultLogPath().empty() && !host_.RunPathAutoDialog())
        return false;
    if (!TakeAutomaticSaveName())
        return false;
    const bool saved = SaveUnderPath(host_.CurrentSaveName(), false);
    if (ended)
        host_.Connect();
    return saved;
}

// ---------------------------------------------------------------------------
// Enable rules

bool CLumbrixDoc::HasRecordsToSave() {
    return !IsSaving() && container_.LogFile() &&
           (hub_.GetRecordCount() > 0 || hub_.GetInfoDB().GetCount() > 0);
}

bool CLumbrixDoc::OnUpdateSaveLog() const {
    if (IsSaving() || !IsModified())
        return false;
    return IsPaused() || InStates(host_.LoggingState(),
                                  {LumbrixDocHost::kStateModeChosen, LumbrixDocHost::kStateLogFileOpen,
                                   LumbrixDocHost::kStateDisconnected, LumbrixDocHost::kStateReplayMode,
                                   LumbrixDocHost::kStateReplayPaused});
}

bool CLumbrixDoc::OnUpdateSaveLogAs() const {
    return !IsSaving() &&
           EnabledForStartedDocument(host_, IsPaused() && IsModified(),
                                     {LumbrixDocHost::kStateModeChosen, LumbrixDocHost::kStateLogFileOpen,
                                      LumbrixDocHost::kStateDisconnected, LumbrixDocHost::kStateReplayMode,
                                      LumbrixDocHost::kStateReplayPaused});
}

bool CLumbrixDoc::OnUpdateSaveLogQuick() const {
    return !IsSaving() &&
           EnabledForStartedDocument(host_, IsPaused() && IsModified(),
                                     {LumbrixDocHost::kStateModeChosen, LumbrixDocHost::kStateConnected,
                                      LumbrixDocHost::kStateDisconnected, LumbrixDocHost::kStateReplayMode,
                                      LumbrixDocHost::kStateReplayPaused});
}

// ---------------------------------------------------------------------------
// Auto-save, split and the full copy

bool CLumbrixDoc::PeriodicAutoSave() {
    if (IsSaving() || host_.LoggingState() != LumbrixDocHost::kStateConnected)
        return false;
    const int mode = host_.LoggingMode();
    bool periodic = false;
    for (int m : kPeriodicSaveModes)
        periodic = periodic || m == mode;
    if (!periodic)
        return false;
    OnSaveLogQuick();
    return true;
}

void CLumbrixDoc::SplitLog() {
    const int state = host_.LoggingState();
    if (IsSaving() || (state != LumbrixDocHost::kStateConnected && state != LumbrixDocHost::kStateValidation))
        return;
    SavingScope scope(*this);
    const bool offline = host_.IsOffline();
    std::string dumpName;
    if (offline) {
        dumpName = host_.CurrentSaveName();
        if (dumpName.empty() && !FindAutomaticDumpName(AutomaticDumpBase(), dumpName)) {
            host_.ShowMessage(kNoAutomaticDumpName);
            return;
        }
    }
    bool ended;
    if (state == LumbrixDocHost::kStateConnected) {
        ended = host_.Disconnect("", offline, dumpName);
    } else {
        OnStopValidation();
        ended = host_.Disconnect("", false, "");
    }
    if (!ended)
        return;
    ResumeIfPaused();
    // The log is finished where it lies.
    const std::string capture = capturePath_;
    if (!capture.empty()) {
        documentPath_ = capture;
        capturePath_.clear();
    }
    if (!SaveUnderPath(documentPath_, false)) {
        // Nothing is lost: the capture stays the document's, unsaved, and is
        // not replaced by a new connection.
        if (!capture.empty() && capturePath_.empty() && documentPath_ == capture)
            capturePath_ = capture;
        return;
    }
    if (EndsWithTmp(documentPath_)) {
        // A capture that had no default log path: it keeps its folder and
        // base name and becomes a ".lmg".
        // A log of that name from an earlier split (the next capture file
        // may take the same temporary name again) is never replaced: the
        // automatic name of that stem is taken instead.
        const int64_t map = container_.CurrentIndexMap();
        container_.CloseLogFile();
        const std::string stem = documentPath_.substr(0, documentPath_.size() - 4);
        std::string renamed = documentPath_.substr(0, documentPath_.size() - 3) + "lmg";
        bool moved = ::renameat2(AT_FDCWD, documentPath_.c_str(), AT_FDCWD, renamed.c_str(), RENAME_NOREPLACE) == 0;
        if (!moved && errno == EEXIST && FindAutomaticLogName(stem, renamed))
            moved = ::renameat2(AT_FDCWD, documentPath_.c_str(), AT_FDCWD, renamed.c_str(), RENAME_NOREPLACE) == 0;
        if (moved)
            documentPath_ = renamed;
        else
            OutputDebugString("The split log " + documentPath_ + " keeps its temporary name.");
        if (!OpenLogFile(0, &documentPath_, map)) {
            host_.AddSplitPath(documentPath_);
            if (offline)
                host_.AddSplitPath(dumpName);
            host_.ShowMessage(FormatPathText(kSplitReopenFailedFormat, documentPath_));
            return;
        }
        AttachFrameCache();
    }
    host_.AddSplitPath(documentPath_);
    if (offline)
        host_.AddSplitPath(dumpName);
    host_.ShowAutoSaveNotify(host_.SplitPaths());
    // The finished log is closed and the capture goes on in a new capture
    // file (the stores start over with it); the connection that follows is
    // a reconnect, which prepares none.
    ResetApplication();
    if (!container_.LogFile())
        return; // the reset said why
    host_.Connect();
}

bool CLumbrixDoc::SaveLogCopy(const std::string& path) {
    if (host_.IsMemoryDumpRunning()) {
        // The dump's end brings the last name given back here.
        copyName_ = path;
        copyPending_ = true;
        return false;
    }
    if (IsSaving()) {
        copyName_ = path;
        copyAfterSave_ = true;
        return false;
    }
    SavingScope scope(*this);
    copyPending_ = false;
    return RunSaveLogCopy(path);
}

bool CLumbrixDoc::RunSaveLogCopy(const std::string& path) {
    // Its copy shows a progress window of its own (see SaveLiveCopy).
    if (std::this_thread::get_id() == madeOn_)
        EndPsListFillThread();
    if (host_.IsOffline()) {
        if (host_.LoggingState() == LumbrixDocHost::kStateConnected) {
            if (IsPaused()) {
                host_.ResumeAndDisconnect();
                SetPaused(false);
            } else if (!host_.Disconnect("", true, path)) {
                return false;
            }
            host_.Connect();
            return true;
        }
        // The dump is copied by a job of its own under the progress window.
        const std::string dump = RawDumpPath();
        LiveLogCopy copy(path, LiveLogCopy::WholeFile(dump));
        host_.RunLiveCopy(copy);
        const bool copied = copy.Succeeded();
        if (!copied)
            host_.ShowMessage(FormatPathText(kSaveAsFailedFormat, path));
        SaveSideFiles(dump, path);
        container_.FrameFile().Flush();
        WriteLogCompanions(path);
        return copied;
    }
    // The copy is a new file: never the running log itself.
    std::error_code ec;
    const std::string running = GetLogPath();
    if (!running.empty() && std::filesystem::equivalent(path, running, ec)) {
        host_.ShowMessage(FormatPathText(kCopyCannotBeMadeFormat, path));
        return false;
    }
    // The capture goes on meanwhile: the copy is the file's own bytes, made
    // off the user-interface thread. A log that cannot take a segment (read
    // only) is written anew from its stores.
    if (container_.LogFile() && !container_.IsReadOnly())
        return SaveLiveCopy(path, false);
    const bool written = WriteFullLogCopy(path);
    if (written) {
        WriteLogCompanions(path);
        EngineConfig::Global().Log().AppendStatistics(path);
    }
    return written;
}
