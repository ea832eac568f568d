#pragma once
// The course of a batch of dump files (the batch dialog's logic, without its
// window): each file in turn is connected as the document's source, parsed
// by a worker and saved as a log of its own, or all of them into one merged
// log. The application's part (logging mode, the document, connecting, the
// worker, saving) is the host's; the dialog shows status and progress.
//
//   DumpFileBatch batch(host);
//   batch.Start(paths, merge, autoStarted);   // ProcessNextFile
//   ... host reports each parse:  batch.OnParseDone(parsed);
//   batch.Cancel();                           // from the dialog's Cancel
#include <set>
#include <string>
#include <vector>

class DumpFileBatchHost {
public:
    virtual ~DumpFileBatchHost() = default;
    virtual bool DocumentExists() = 0;
    // The target database a dump carries, extracted (false: none).
    virtual bool ExtractDatabase(const std::string& dumpPath, std::string& databasePath) = 0;
    // The application's database path (empty: none) and logging mode.
    virtual void SetDatabasePath(const std::string& path) = 0;
    virtual void EnterLoggingMode() = 0;
    // Resets the application (the first file of a batch begun with a
    // document); LoggingReady is false when that failed.
    virtual void ResetApplication() = 0;
    virtual bool LoggingReady() = 0;
    // Connects with the dump as source; then the worker parses it and its
    // end comes back as OnParseDone. False when no worker could be made.
    virtual void ConnectDump(const std::string& dumpPath) = 0;
    virtual bool StartParse(const std::string& dumpPath) = 0;
    // Ends the running parse (the engine is disconnected); its end still
    // comes back as OnParseDone.
    virtual void CancelParse() = 0;
    virtual void Disconnect() = 0;
    // The document's current log file name and its save.
    virtual std::string CurrentLogName() = 0;
    virtual bool SaveLogTo(const std::string& path) = 0;
    // The application's log base name.
    virtual std::string LogBaseName() = 0;
    virtual void SetLogBaseName(const std::string& base) = 0;
    // The main frame's reset-on-start check box.
    virtual bool ResetOnStart() = 0;
    virtual void SetResetOnStart(bool on) = 0;
    // The dialog: status text, progress, the "Database Warning" list, a
    // message box, closing, and UM_EXIT_AFTER_BATCH to the main frame.
    virtual void SetStatus(const std::string& text) = 0;
    virtual void SetProgress(int position, int range) = 0;
    virtual void ShowNoDatabase(const std::string& text) = 0;
    virtual void ShowMessage(const std::string& text) = 0;
    virtual void Close() = 0;
    virtual void ExitAfterBatch() = 0;
};

class DumpFileBatch {
public:
    static constexpr const char* kResettingText = "Reseting...";
    static constexpr const char* kSavingText = "Saving...";
    static constexpr const char* kThreadFailedText = "Failed to create thread.";

    explicit DumpFileBatch(DumpFileBatchHost& host) : host_(host) {}

    // OnInitDialog's part: the base name kept to restore, whether a document
    // existed (the first Start looks again).
    void Begin();
    // OnStart with the list's paths.
    void Start(std::vector<std::string> paths, bool merge, bool autoStarted);
    void ProcessNextFile();
    void OnParseDone(bool parsed);
    // Cancel: while busy the parse is ended (the dialog closes after its
    // report), else the dialog closes.
    void Cancel();

    bool Busy() const { return busy_; }
    bool Cancelled() const { return cancelled_; }
    int Index() const { return index_; }
    const std::vector<std::string>& NoDatabaseFiles() const { return noDatabase_; }
    // The logs this batch wrote (only these are ever replaced).
    const std::set<std::string>& Written() const { return written_; }

private:
    bool IsLast() const { return index_ + 1 == static_cast<int>(paths_.size()); }
    // The log of the previous file moves to its name without the suffix.
    void RenamePrevious();

    DumpFileBatchHost& host_;
    std::vector<std::string> paths_;
    int index_ = -1;
    std::string base_;
    std::string keptLogName_;
    std::string savedBaseName_;
    bool cancelled_ = false;
    bool busy_ = false;
    bool autoStarted_ = false;
    bool documentAtStart_ = true;
    bool merge_ = false;
    bool savedResetOnStart_ = true;
    std::vector<std::string> noDatabase_;
    std::set<std::string> written_;
};
