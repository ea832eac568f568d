/*
 * Runs a list of dump files one after another through the host, each connected, parsed and saved
 * before the next begins. Start leads into ProcessNextFile, which returns as soon as a parse is
 * under way; the host's report then enters OnParseDone, which saves and calls ProcessNextFile
 * again. Cancelling during a parse only marks the batch, and the dialog closes when that parse
 * reports. The application's log base name changes with every file, so the original is kept to be
 * put back.
 */
#include "DumpFileBatch.h"

#include <cstdio>
#include <filesystem>

#include "DumpFileNames.h"

namespace {

bool BatchFileExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

} // namespace

void DumpFileBatch::Begin() {
    index_ = -1;
    cancelled_ = false;
    busy_ = false;
    savedBaseName_ = host_.LogBaseName();
    noDatabase_.clear();
}

void DumpFileBatch::Start(std::vector<std::string> paths, bool merge, bool autoStarted) {
    if (documentAtStart_)
        documentAtStart_ = host_.DocumentExists();
    paths_ = std::move(paths);
    autoStarted_ = autoStarted;
    index_ = -1;
    cancelled_ = false;
    busy_ = true;
    host_.SetProgress(0, BatchProgressRange(static_cast<int>(paths_.size())));
    merge_ = merge;
    if (merge_) {
        // Every file goes into one document: no reset between them.
        savedResetOnStart_ = host_.ResetOnStart();
        host_.SetResetOnStart(false);
    }
    ProcessNextFile();
}

void DumpFileBatch::ProcessNextFile() {
    if (cancelled_) {
        busy_ = false;
        host_.Close();
        return;
    }
    ++index_;
    // An empty list ends here on the first call: index_ is 0, the size is 0, and the name put back
    // is the one Begin kept.
    if (index_ < 0 || index_ >= static_cast<int>(paths_.size())) {
        busy_ = false;
        host_.SetLogBaseName(savedBaseName_);
        host_.Close();
        if (autoStarted_)
            host_.ExitAfterBatch();
        return;
    }
    const std::string& path = paths_[index_];
    host_.SetProgress(BatchProgressStarted(index_), BatchProgressRange(static_cast<int>(paths_.size())));
    // Has to be read before the first SetLogBaseName below; from the second file on the host's
    // name is already a dump's.
    if (index_ == 0)
        savedBaseName_ = host_.LogBaseName();
    base_ = DumpBaseName(path);
    host_.SetLogBaseName(base_);
    // Separate logs need each file's own database, while a merged batch takes only the first
    // file's.
    if (!documentAtStart_ && (!merge_ || index_ == 0)) {
        std::string database;
        if (!host_.ExtractDatabase(path, database)) {
            if (!merge_) {
                noDatabase_.push_back(path);
                host_.ShowNoDatabase(NoDatabaseText(noDatabase_));
                // The file is skipped by starting the next one; if it was the last, the inner call
                // has already closed the batch, so nothing may follow here.
                ProcessNextFile();
                return;
            }
            database.clear();
        }
        host_.SetDatabasePath(database);
        host_.EnterLoggingMode();
    }
    if (!host_.DocumentExists())
        return;
    if (index_ == 0 && documentAtStart_)
        host_.ResetApplication();
    if (!host_.LoggingReady()) {
        busy_ = false; // the dialog stays, its buttons disabled, until Cancel
        return;
    }
    host_.SetStatus(kResettingText);
    host_.ConnectDump(path);
    host_.SetStatus(ParsingStatusText(path, false));
    // Without a worker no OnParseDone will come, so the batch has to end here.
    if (!host_.StartParse(path)) {
        busy_ = false;
        host_.ShowMessage(kThreadFailedText);
        host_.SetLogBaseName(savedBaseName_);
        host_.Close();
    }
}

void DumpFileBatch::RenamePrevious() {
    if (index_ < 1 || keptLogName_.empty())
        return;
    const std::string previous = PreviousLogName(keptLogName_);
    if (previous == keptLogName_ || !BatchFileExists(keptLogName_))
        return;
    // Only a log this batch wrote is replaced; another file of that name
    // stays, and so does the kept log under its own name.
    if (BatchFileExists(previous)) {
        if (!written_.count(previous))
            return;
        std::remove(previous.c_str());
    }
    if (std::rename(keptLogName_.c_str(), previous.c_str()) == 0) {
        // The set follows the log to its new name, so a later file that maps to the same name may
        // replace it.
        written_.erase(keptLogName_);
        written_.insert(previous);
    }
}

void DumpFileBatch::OnParseDone(bool parsed) {
    const int count = static_cast<int>(paths_.size());
    host_.SetProgress(BatchProgressParsed(index_), BatchProgressRange(count));
    host_.Disconnect();
    if (merge_ && IsLast())
        host_.SetResetOnStart(savedResetOnStart_);
    const std::string current = host_.CurrentLogName();
    // A file that failed to parse is not saved, but the batch still goes on to the next one.
    if (parsed && !cancelled_) {
        host_.SetStatus(kSavingText);
        if (!merge_) {
            const std::string name = BatchLogName(current, base_, IsLast());
            if (host_.SaveLogTo(name))
                written_.insert(name);
            // keptLogName_ still holds the previous file's log here; it takes the current name
            // only after this call.
            RenamePrevious();
        } else if (IsLast()) {
            const std::string name = MergedLogName(paths_.front());
            if (host_.SaveLogTo(name))
                written_.insert(name);
        }
    }
    keptLogName_ = current;
    host_.SetProgress(BatchProgressSaved(index_), BatchProgressRange(count));
    ProcessNextFile();
}

void DumpFileBatch::Cancel() {
    if (busy_) {
        cancelled_ = true;
        // With no document there is no parse to report back, so the dialog must be closed
        // directly.
        if (host_.DocumentExists())
            host_.CancelParse();
        else {
            busy_ = false;
            host_.Close();
        }
    } else {
        host_.Close();
    }
    host_.SetLogBaseName(savedBaseName_);
}
