#pragma once
// What the main program and the bus-monitor windows share: the one object
// bm_dll_shared_data with the view map, the record callbacks, the
// post-process texts and plug-in paths, the synchronisation sender and the
// font of the result windows; and the document all bus-monitor frames share
// (global_bm_doc_ptr).
//
// The windows keep no records: every row is an ASMTrace fetched on demand
// through the callbacks (the current document's bus-monitor store). Until
// they are registered every row is empty and every search does nothing.
//
// Threads: the callbacks are set on the user-interface thread before a
// window shows rows; the find-all worker calls them too (the store locks
// itself). The post-process texts are written by a plug-in run and read by
// both threads, so they sit behind their own lock.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "BMViewMap.h"

class ASMTrace;
class TraceSyncSender;

using BmGetRecordFn = bool (*)(int index, ASMTrace* out);
// The records indexes[0 .. count) into out, ok[i] whether indexes[i] was
// read: a run read at once (the store's reads in file order, its lock once).
using BmGetRecordsFn = void (*)(const int* indexes, int count, ASMTrace* out, uint8_t* ok);
using BmNewRecordFn = ASMTrace* (*)();
using BmFreeRecordFn = void (*)(ASMTrace* record);
using BmSaveAsFn = void (*)();
using BmUpdateSaveFn = bool (*)();

class BM_DLL_Shared_Data_T {
public:
    // The template of the bus-monitor windows (the window side keeps it).
    void* m_pDocTemplate = nullptr;
    BMViewMap m_ViewMap;
    BmGetRecordFn m_pfnGetASMTrace = nullptr;
    // Null: runs are read record by record through m_pfnGetASMTrace.
    BmGetRecordsFn m_pfnGetASMTraces = nullptr;
    BmNewRecordFn m_pfnNewASMTrace = nullptr;
    BmFreeRecordFn m_pfnFreeASMTrace = nullptr;
    BmSaveAsFn m_pfnSaveAs = nullptr;
    BmUpdateSaveFn m_pfnUpdateSaveUI = nullptr;
    // Full paths of the plug-ins of the last context menu, in menu order.
    std::vector<std::string> m_PostProcessDll;
    TraceSyncSender* m_pSyncSwitch = nullptr;
    int m_nResID = 0;
    // The font of the result windows (a QFont on the window side); null:
    // the default.
    const void* m_pFont = nullptr;

    void RegisterCallBack(BmGetRecordFn get, BmNewRecordFn make, BmFreeRecordFn free, BmSaveAsFn saveAs,
                          BmUpdateSaveFn updateSave);
    // The reader of runs beside the five callbacks (null: none).
    void SetRunCallBack(BmGetRecordsFn getRecords) { m_pfnGetASMTraces = getRecords; }
    void SetASMBMSyncSwitch(TraceSyncSender* sender) { m_pSyncSwitch = sender; }
    // The view of all records shows count rows (it follows on its next turn).
    void SetDefaultViewItemCountEx(int count);
    // A new document: the view map is emptied; texts, paths and callbacks
    // stay.
    void Reset();
    bool HasRecordCallbacks() const { return m_pfnGetASMTrace && m_pfnNewASMTrace && m_pfnFreeASMTrace; }

    // m_PostProcessText: the plug-in texts by record index.
    void AppendPostProcessText(int index, const std::string& text);
    // The text of a record ("" when none); true when there is one.
    bool PostProcessText(int index, std::string& out) const;
    void ClearPostProcessTexts();
    // Bumped whenever a text changes (the views' search texts follow).
    unsigned PostProcessGeneration() const;

private:
    mutable std::mutex textLock_;
    std::map<int, std::string> m_PostProcessText;
    unsigned textGeneration_ = 0;
};

extern BM_DLL_Shared_Data_T bm_dll_shared_data;

// The document every bus-monitor frame shows; its construction publishes it
// in global_bm_doc_ptr, its destruction clears it.
class BMDoc {
public:
    BMDoc();
    ~BMDoc();
    BMDoc(const BMDoc&) = delete;
    BMDoc& operator=(const BMDoc&) = delete;
};
extern BMDoc* global_bm_doc_ptr;

// One record from the callbacks, freed on every path.
class BmRecord {
public:
    explicit BmRecord(const BM_DLL_Shared_Data_T& shared);
    ~BmRecord();
    BmRecord(const BmRecord&) = delete;
    BmRecord& operator=(const BmRecord&) = delete;
    // Fills the record with record index; false without callbacks or record
    // (a callback that throws counts as a failed fetch).
    bool Fetch(int index);
    const ASMTrace& Get() const { return *record_; }
    bool Valid() const { return record_ != nullptr; }

private:
    const BM_DLL_Shared_Data_T& shared_;
    ASMTrace* record_ = nullptr;
};
