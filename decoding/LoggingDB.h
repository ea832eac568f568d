#pragma once
// The decoding hub: the one object through which decoded records enter
// storage. Each record is stored in the store of its kind, PS records are
// shown to the engineering-mode and WiFi decoders first, and SIM, exception
// and statistics records go to the windows waiting for them. The hub also
// saves and loads the index blocks of all its stores as one unit.
//
// Record kinds of AddRecord:
//   0 L1_Trace     -> L1_TraceDB
//   1 SYS_Trace    -> SYS_TraceDB
//   2 PS_Trc_Prim  -> by the record's kind:
//       2 (engineering mode)       each EM decoder in list order, then stored
//       3 (SIM data)               not stored; to the SIM window (UM_SIM_CNF)
//       4 (exception)              stored; to the exception window (UM_EXCEPTION_RECORD)
//       5, 14 (statistics)         stored; to the statistics window (UM_STATISTIC_RECORD)
//       any other                  the WiFi decoder, then stored
//   3 InfoText     -> the first InfoTextDB (saved with the log)
//   4 InfoText     -> the second InfoTextDB (memory only)
//   5 ASMTrace     -> ASMTraceDB
// The stores copy what they keep. A record handed to a window is posted, never
// sent: AddRecord runs on the frame-splitter threads, and the user-interface
// thread may be waiting for one of them. The window then owns the record; one
// whose window is gone is freed by the message sink (HubServices.h). A record
// kind without a window set is dropped.
//
// The log document owns one hub (the log writer and the replay thread own
// further ones). It binds the stores to its log (SetLog, SetIndexMap, the
// bus-monitor store's file), gives them the decoders, callbacks and windows,
// and calls the saves and loads of a segment:
//   save: SaveIndexes, SaveLocalTimeMap (raw-frame logs), L1 SaveTimeMaps
//         (targets whose PS frames carry no frame numbers);
//   load: LoadIndexes, LoadLocalTimeMap, L1 LoadTimeMaps, for every segment.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <set>
#include <vector>

#include "ACriticalSection.h"
#include "ASMTraceDB.h"
#include "HubServices.h"
#include "InfoTextDB.h"
#include "L1_TraceDB.h"
#include "MessageSink.h"
#include "PS_Trc_PrimDB.h"
#include "SYS_TraceDB.h"

class BlockCacheFile;

class LoggingDB {
public:
    enum RecordKind : int {
        kL1Record = 0,
        kSysRecord = 1,
        kPsRecord = 2,
        kInfoRecord = 3,
        kSecondInfoRecord = 4,
        kAsmRecord = 5,
    };
    // Memory counted per record of the first information store.
    static constexpr int64_t kInfoRecordMemory = 40;

    LoggingDB();
    ~LoggingDB();
    LoggingDB(const LoggingDB&) = delete;
    LoggingDB& operator=(const LoggingDB&) = delete;

    // --- the stores ---
    SYS_TraceDB& GetSysDB() { return sys_; }
    PS_Trc_PrimDB& GetPsDB() { return ps_; }
    InfoTextDB& GetInfoDB() { return info_; }
    InfoTextDB& GetSecondInfoDB() { return secondInfo_; }
    L1_TraceDB& GetL1DB() { return l1_; }
    ASMTraceDB& GetAsmDB() { return asm_; }

    // Gives the layer-1, system-trace and PS stores the log FILE, the
    // document's BlockCacheFile over it and the document lock; the
    // bus-monitor store gets the lock (its file is set on it directly).
    void SetLog(FILE* file, BlockCacheFile* frameFile, ACriticalSection* lock);
    // The index map of the current segment: slots 0..2 (width by the log's
    // format version) become the layer-1, system-trace and PS index slots.
    void SetIndexMap(int64_t mapPosition);
    // The decoders that turn stored frames back into records.
    void SetRedecoders(PsFrameRedecoder* ps, L1FrameRedecoder* l1, const BusMonitorRedecoder* busMonitor);

    // --- decoders that see PS records ---
    // The engineering-mode decoders (not owned). After RemoveEmDecoder or
    // ClearEmDecoders returns, no record is being shown to a removed one.
    void AddEmDecoder(EmPrimitiveDecoder* decoder);
    bool RemoveEmDecoder(EmPrimitiveDecoder* decoder);
    void ClearEmDecoders();
    // The WiFi decoder (owned; null: none).
    void SetWiFiDecoder(std::unique_ptr<WiFiRecordDecoder> decoder);

    // --- windows (a null ref clears) ---
    void SetSimWindow(ReceiverRef window);
    void SetExceptionWindow(ReceiverRef window);
    void SetStatisticWindow(ReceiverRef window);

    // --- records ---
    // Takes ownership of a heap record of the kind (table above) and routes
    // it. A null record is ignored. False, and the record stays the caller's,
    // for an unknown kind.
    bool AddRecord(int kind, void* record);
    // The same routes for a record that stays the caller's (the stores may
    // set its time; a record handed to a window is copied): no heap record
    // is needed on the way into storage.
    void AddL1Record(L1_Trace& record);
    void AddSysRecord(SYS_Trace& record);
    void AddPsRecord(PS_Trc_Prim& record);
    void AddPsRecord(std::unique_ptr<PS_Trc_Prim> record);
    // kind 3 or 4; false for another.
    bool AddInfoRecord(int kind, InfoText record);
    void AddAsmRecord(const ASMTrace& record);

    // Passes the program's logging mode to the layer-1, system-trace and PS
    // stores and the first information store (which only keep it).
    void SetLoggingMode(int mode);
    // Empties every store and resets the WiFi decoder (a new capture).
    void Reset();

    // The layer-1, PS and system-trace record counts added up.
    int64_t GetRecordCount() const;
    // Their ReadIndexCount added up: the records the current segment of the
    // log holds.
    int64_t ReadIndexCount();
    // Bytes the next SaveIndexes writes.
    int64_t GetSaveSize() const;
    // Records of any store (information texts included) not saved yet.
    bool HasUnsavedRecords() const;
    int64_t GetMemorySize() const;

    // --- index blocks of a segment ---
    // SaveIndexIncrement of the layer-1, system-trace and PS stores and
    // SaveIncrement of the first information store, all four always called
    // in this order. True only when all succeed; false without a FILE.
    // prepared, when given: the layer-1, system-trace and PS stores'
    // prepared entries (TraceDB::PrepareIndexStep), in that order.
    bool SaveIndexes(FILE* f, const TraceDB::PreparedIndex* prepared = nullptr);
    // LoadIndex of the layer-1, system-trace and PS stores, then Load of the
    // first information store from where the PS block ended (only when the
    // PS block was read whole: its end is unknown otherwise). True only when
    // all succeed. CorruptedLogException passes through.
    bool LoadIndexes(FILE* f);
    // Writes a copy of every record into another log: the records of the
    // layer-1, system-trace and PS stores (modules, when given, collects the
    // source and destination modules of the PS primitives), their index
    // blocks into the slots at slotPosition, + 8 and + 16, then the
    // information block of the first information store. True when all
    // succeed.
    bool SaveToLog(FILE* f, int64_t slotPosition, std::set<uint32_t>* modules);
    // How far the saves and copies of the four stores SaveIndexes and
    // SaveToLog write have come; a save or copy that fails puts them back.
    struct WriteMarks {
        TraceDB::WriteMarks l1, sys, ps;
        InfoTextDB::WriteMarks info;
    };
    WriteMarks GetWriteMarks() const;
    void RewindWriteMarks(const WriteMarks& marks);
    // The local-time section at f's current position: the local-time maps of
    // the layer-1, system-trace and PS stores, the layer-1 frame-by-index and
    // target-time-by-index tables. False without a FILE or when a table
    // cannot be written or read whole.
    bool SaveLocalTimeMap(FILE* f);
    bool LoadLocalTimeMap(FILE* f);
    // Adds offset to every local time of the layer-1, system-trace and PS
    // stores and resets them, so that records are read again with the new
    // times. (The information store is shifted by its own AdjustLocalTimes.)
    void AdjustLocalTime(int64_t offset);

private:
    // Routes a PS record; owned, when given, is the heap record itself (handed
    // to a window without a copy).
    void RoutePs(PS_Trc_Prim& record, std::unique_ptr<PS_Trc_Prim> owned);
    // Posts the record to the window in slot (a copy unless owned is given).
    void HandOver(const ReceiverRef& slot, uint32_t message, const PS_Trc_Prim& record,
                  std::unique_ptr<PS_Trc_Prim>& owned);
    ReceiverRef Window(const ReceiverRef& slot) const;
    void SetWindow(ReceiverRef& slot, ReceiverRef window);
    // The document lock of the stores, when set.
    ACriticalSection* StoreLock() const;

    SYS_TraceDB sys_;
    PS_Trc_PrimDB ps_;
    InfoTextDB info_;
    InfoTextDB secondInfo_;
    std::vector<EmPrimitiveDecoder*> emDecoders_;
    std::unique_ptr<WiFiRecordDecoder> wifi_;
    L1_TraceDB l1_;
    ASMTraceDB asm_;
    // The end of the log as the last record stored left it (the three stores
    // of the log share it).
    TraceDB::FileEnd fileEnd_;
    ReceiverRef simWindow_;
    ReceiverRef exceptionWindow_;
    ReceiverRef statisticWindow_;

    // Guards the decoder list and the WiFi decoder (held while they see a record).
    mutable ACriticalSection decoderLock_;
    // Guards the window slots (held only to copy one).
    mutable ACriticalSection windowLock_;
};
