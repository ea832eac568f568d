#pragma once
// New stored-record logs ("LUML" 4.0) written from the records of a document:
// LogFileWriter copies part of a log (the records a view's selection lists,
// or a range of one stream with the records of the other streams inside its
// time window) into a log of its own, and the two free functions below lay
// the container chunks that the writer and the document's full copy of a
// running log share.
//
// A file written here: database block, header "LUML" 4 0, extension table
// (filter settings, codec copy), index map M (four 8-byte slots), records,
// index blocks and information records, [L1 time maps], PS module table,
// record-index table, MSC view index, mode byte, then at E a zero index map;
// slot M + 24 holds E. No info block and no trailer: readers take it as a log
// without comments.
//
// Usage, within one command:
//   LogFileWriter w(path, &engine, mode, docPsModules, l1Numbers, psNumbers, containerHost);
//   if (!w.IsOpen()) ... w.LastError()
//   w.SetProgressCallbacks(begin, step);
//   w.InitTimeTables(n1, n2);
//   w.CopyListed(docHub, type, numbers)   or   w.CopyRange(docHub, type, first, last, S, E);
// A copy operation finishes the file; false (LastError() names the failed
// part) when the file could not be written whole, which is then removed.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "ACriticalSection.h"
#include "LogFileContainer.h"
#include "LoggingDB.h"
#include "MscViewIndex.h"
#include "PsModuleTable.h"
#include "RecordIndexTable.h"
#include "Time.h"

class LumbrixTran;

// ---------------------------------------------------------------------------
// Container chunks of a new stored-record log

enum class StoredLogStartFailure {
    None,
    Create,   // the file cannot be created
    Database, // the database block cannot be written
    Reopen,   // the file cannot be opened again for update
    Header,   // header, extension table or index map cannot be written
};

// Creates path with the engine's database block, then opens it "rb+" and
// appends the header "LUML" 4 0, the extension table (the engine's filter
// settings and, as host says, the codec copy) and a zero index map, whose
// position goes to *indexMap. hub only lends the scratch container its
// reference (nothing of it is touched), so the caller's own container and
// its positions stay as they are. The open FILE, at its end, or null (why
// tells the failure; a file that was created is removed).
FILE* BeginStoredRecordLog(const std::string& path, LumbrixTran& engine, LoggingDB& hub,
                           const LogContainerHost& host, int64_t* indexMap, StoredLogStartFailure* why);
// Ends the segment at indexMap: the mode byte at the end, its end E into the
// map's next-map slot (M + 24) and a zero index map at E. False on a failed
// seek or write.
bool EndStoredRecordSegment(FILE* f, int64_t indexMap, uint8_t mode);

// ---------------------------------------------------------------------------
// The selection writer

class LogFileWriter {
public:
    // Record types of the copy operations.
    enum RecordType : int { kL1 = 0, kSys = 1, kPs = 2, kError = 3 };

    static constexpr const char* kOpenFailed = "Failed to open the specific file.";
    static constexpr const char* kNoDatabase = "Database is invalid.";
    static constexpr const char* kRecordFailed = "Failed to save logging messages.";
    // Candidates between two progress steps of a copy loop.
    static constexpr int64_t kCopyStep = 100;

    // begin(count, in/out step, text, compute step): opens a progress stage
    // (with compute step the step is count / 50); step(): one step.
    using BeginProgressFn = std::function<void(int64_t count, int64_t* step, const std::string& text, bool)>;
    using StepProgressFn = std::function<void()>;

    // Prepares the writer and writes the start of the file. psModules gives
    // the module keys (not their lists); l1Numbers and psNumbers are the
    // record numbers the document's main L1 view and its integrated PS view
    // show (empty: every number); host gives the codec copy of the extension
    // table. Without an engine, or when the file cannot be made, the writer
    // stays closed (LastError()) and every later operation does nothing.
    LogFileWriter(const std::string& path, LumbrixTran* engine, int loggingMode,
                  const PSModuleTable& psModules, std::vector<int32_t> l1Numbers,
                  std::vector<int32_t> psNumbers, const LogContainerHost& host);
    // A file still open (no copy operation ran) is closed and removed.
    ~LogFileWriter();
    LogFileWriter(const LogFileWriter&) = delete;
    LogFileWriter& operator=(const LogFileWriter&) = delete;

    bool IsOpen() const { return file_ != nullptr; }
    void SetProgressCallbacks(BeginProgressFn begin, StepProgressFn step);
    // The writer's L1 store gets that many empty time maps per group.
    void InitTimeTables(int group1Count, int group2Count);

    // Copies the listed records of one type in list order, stopping at the
    // first number not below the store's count (later, smaller numbers are
    // not copied); a record that cannot be read is skipped. Then finishes
    // the file.
    bool CopyListed(LoggingDB& source, int type, const std::vector<int32_t>& numbers);
    // Copies records first..last of store `type` and the records of the other
    // stores inside the time window [start, end], in the order L1, SYS, PS,
    // error, then finishes the file. A type outside 0..3 copies nothing.
    bool CopyRange(LoggingDB& source, int type, int64_t first, int64_t last, FileTime start, FileTime end);

    const std::string& LastError() const { return error_; }
    const std::string& Path() const { return path_; }
    // The writer's own stores and tables (what the file receives).
    LoggingDB& Hub() { return hub_; }
    const PSModuleTable& PsModules() const { return psModules_; }
    const RecordIndexTable& RecordIndexes() const { return recordIndexes_; }
    const MscViewIndex& MscIndex() const { return mscIndex_; }

private:
    void CopyL1Range(LoggingDB& source, int64_t from, int64_t to, bool window, FileTime start, FileTime end);
    void CopySysRange(LoggingDB& source, int64_t from, int64_t to, FileTime start, FileTime end);
    void CopyPsRange(LoggingDB& source, int64_t from, int64_t to, FileTime start, FileTime end);
    void CopyInfoRange(LoggingDB& source, int64_t from, int64_t to, FileTime start, FileTime end);
    // One stream of a range: records from..to - 1 (and below count()), read
    // by read(i, record); a time past end stops the copy, a time not before
    // start appends the record when admit(i) agrees.
    template <class Record, class Count, class Read, class Admit, class Append>
    void CopyInWindow(const char* text, int64_t from, int64_t to, FileTime start, FileTime end, Count count,
                      Read read, Admit admit, Append append);
    // The store's record count for a type (0 for an unknown type).
    static int64_t CountOf(LoggingDB& source, int type);
    // Opens a progress stage of a copy loop.
    void BeginCopyStage(const char* text, int64_t candidates);
    void AppendL1(const L1_Trace& record);
    void AppendSys(const SYS_Trace& record);
    void AppendPs(const PS_Trc_Prim& record);
    void AppendInfo(const InfoText& record);
    static bool InSet(const std::vector<int32_t>& set, int64_t number);
    // The saved sections, the mode byte and the closing map; false (file
    // removed) on a failed write or an earlier failed append.
    bool Finish();
    // Unbinds the stores and closes the file; false when the close failed.
    bool CloseFile();
    // Records the failure, closes and removes the file; false.
    bool Fail(const std::string& text);

    std::string path_;
    FILE* file_ = nullptr;
    LumbrixTran* engine_ = nullptr;
    int64_t indexMap_ = 0;
    ACriticalSection lock_;
    LoggingDB hub_;
    PSModuleTable psModules_;
    RecordIndexTable recordIndexes_;
    MscViewIndex mscIndex_;
    std::vector<int32_t> l1Numbers_; // ascending
    std::vector<int32_t> psNumbers_; // ascending
    uint8_t mode_ = 0;
    BeginProgressFn begin_;
    StepProgressFn step_;
    bool appendFailed_ = false;
    std::string error_;
};
