#pragma once
// The document of one connection or opened log, without its windows: it owns
// the engine, the record hub with the document's record lock, the log file
// container, the record queue and receivers, the PS module table and the
// view tables, and rebuilds the settings' tables when a target database is
// taken into the engine. Windows, dialogs and the application object are
// reached through LumbrixDocHost, which the user interface implements (tests
// fake it).
//
// A capture that was never saved is not thrown away when the document closes:
// its open segment and the info block are written and the file is kept, so
// everything captured can be opened again.
#include <cstdint>
#include <memory>
#include <string>

#include "ACriticalSection.h"
#include "DumpTrailer.h"
#include "LogFileContainer.h"
#include "LoggingDB.h"
#include "LumbrixDocTables.h"
#include "LumbrixTran.h"
#include "PsModuleTable.h"
#include "RecordIntake.h"
#include "RecordRingQueue.h"
#include "ViewIndexMaps.h"

class RegData;

// What the document needs of the application, the main frame and the
// bus-monitor viewer.
class LumbrixDocHost {
public:
    virtual ~LumbrixDocHost() = default;
    // The settings object of the application.
    virtual RegData& Settings() = 0;
    // The application's current logging mode (0: a log opened without one).
    virtual int LoggingMode() const = 0;
    // A message box.
    virtual void ShowMessage(const std::string& text) = 0;
    // The main window's caption.
    virtual void SetMainWindowText(const std::string& text) = 0;
    // The working copy of the message codec library ("" when none).
    virtual std::string CodecCopyPath() const { return {}; }
    // The engineering-mode pool page's own pool table is emptied whenever the
    // pool names are loaded.
    virtual void ClearPoolTable() {}
    // The item count of a bus-monitor view grew (key -1: the unfiltered one).
    virtual void BusMonitorInsertOrder(int viewKey, int64_t count) {
        (void)viewKey;
        (void)count;
    }
};

class CLumbrixDoc {
public:
    // The size a log may reach before it is split, by storage format.
    static constexpr int64_t kMaxFrameStoredLogSize = 3200000000LL;
    static constexpr int64_t kMaxRecordStoredLogSize = 3600000000LL;
    static constexpr char kTitlePrefix[] = "Lumbrix - ";

    explicit CLumbrixDoc(LumbrixDocHost& host);
    ~CLumbrixDoc();
    CLumbrixDoc(const CLumbrixDoc&) = delete;
    CLumbrixDoc& operator=(const CLumbrixDoc&) = delete;

    // The document the callbacks without a document argument reach (the one
    // constructed last that still lives).
    static CLumbrixDoc* Current();

    LumbrixTran& Engine() { return engine_; }
    LoggingDB& Hub() { return hub_; }
    LogFileContainer& Container() { return container_; }
    RecordRingQueue& Queue() { return queue_; }
    RecordIntake& Intake() { return intake_; }
    PSModuleTable& PsModules() { return psModules_; }
    ViewStateMap& ViewStates() { return viewStates_; }
    ViewIndexMap& SysViewIndexes() { return sysViewIndexes_; }
    ViewIndexMap& L2CoproViewIndexes() { return l2CoproViewIndexes_; }
    const PoolNameTable& PoolNames() const { return poolNames_; }
    ACriticalSection& RecordLock() { return recordLock_; }

    // ------------------------------------------------------------ capture
    // Creates the capture file at path for the logging mode and binds the
    // stores to it; the hub and engine become the record queue's. The file
    // counts as never saved until MarkSaved.
    bool StartCapture(int mode, const std::string& path);
    // The capture was saved under path (it is no longer a never-saved one).
    void MarkSaved(const std::string& path);
    // Closes the open segment of the capture (its sections, under the record
    // lock) and begins the next one in the same file. False without a
    // writable log or when a write fails.
    bool SaveCaptureSegment();
    // Writes the open segment of a never-saved capture and the info block,
    // then closes the log file; the file stays where it is. Any other log is
    // just closed. False when the capture could not be written whole.
    bool CloseLog();
    // The capture path while a capture was never saved, else the log's path.
    std::string GetLogPath() const;
    const std::string& CapturePath() const { return capturePath_; }
    void SetTitlePath(const std::string& path);
    // "Lumbrix - " and the title path, to the main window.
    void SetTitle();

    bool IsModified() const { return modified_; }
    void SetModifiedFlag(bool modified) { modified_ = modified; }

    // True when the log file (capture path, else the document path) is
    // larger than the limit of its storage format, or is missing.
    bool IsLogFileTooLarge() const;
    // Bytes held by the record stores and the PS module table.
    int64_t GetMemoryUse() const;
    // The record counter of the record handlers (decoding threads).
    void CountRecordEvent();
    int TakeAndClearCounter();

    // The store callbacks of the document (bus-monitor count) on / off.
    void RegisterStoreCallbacks();
    void UnregisterStoreCallbacks();

    // Empties the engine's database and the view and module tables; the
    // stores, the paths and the log file stay.
    void DeleteContents();

    // ---------------------------------------------- tables of a new database
    void LoadPoolNames();
    void RebuildTraceClassColors();
    void RebuildSapColors();
    void ReconcileFilterTables(int mode);
    void RebuildL1Parameters();
    // The four rebuilds above in their order, with the host's logging mode:
    // after the records of a log were read or when a logging mode starts.
    void RebuildSettingsTables();
    // The engine's master PS module at key, or null.
    const PsModuleItem* FindPSModuleEntry(int32_t key) const;
    const PsModuleItem* FindNamedFilterModule(unsigned index, int32_t key) const;
    const SapItem* FindNamedFilterSap(unsigned index, int32_t key) const;
    // The union of the named filters into the engine's five active parts.
    void MergeFilterSettings();

    // ---------------------------------------------------------- dump trailer
    bool AppendDumpTrailer(const std::string& dumpPath);
    DumpTrailerStatus ReadDumpTrailer(const std::string& dumpPath);

private:
    EngineFilterTables FilterTables();

    LumbrixDocHost& host_;
    LumbrixTran engine_;
    LoggingDB hub_;
    ACriticalSection recordLock_;
    ACriticalSection counterLock_;
    LogFileContainer container_;
    RecordRingQueue queue_;
    RecordIntake intake_;
    PSModuleTable psModules_;
    ViewStateMap viewStates_;
    ViewIndexMap sysViewIndexes_;
    ViewIndexMap l2CoproViewIndexes_;
    PoolNameTable poolNames_;
    std::string capturePath_; // a capture never saved
    std::string documentPath_;
    std::string titlePath_;
    bool modified_ = false;
    int counter_ = 0;
};
