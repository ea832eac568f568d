#pragma once
// What the shell uses of Pathwatch, the bus-monitor trace: its shared data
// (BM_DLL_Shared_Data_T) with the view map (BMViewMap) and the template,
// and its views (CBMTraceView in CBMChildFrame). The operation names are
// Pathwatch's own.
#include <cstdint>
#include <string>
#include <vector>

#include "ShellServiceTypes.h"

struct BmViewHandle; // a CBMTraceView

// The five callbacks of BM_DLL_Shared_Data_T::RegisterCallBack, in order.
// They reach the current document's bus-monitor store and answer false or
// null without one.
using GetAsmTraceCallback = bool (*)(int index, ASMTrace* out);
// A run of records at once (indexes[0 .. count) into out, ok[i] whether
// each was read), beside the five.
using GetAsmTracesCallback = void (*)(const int* indexes, int count, ASMTrace* out, uint8_t* ok);
using NewAsmTraceCallback = ASMTrace* (*)();
using FreeAsmTraceCallback = void (*)(ASMTrace* record);
using SaveLogCallback = void (*)();
// Whether the bus-monitor window's Save command is enabled.
using UpdateSaveCommandCallback = bool (*)();

struct BmCallbacks {
    GetAsmTraceCallback getRecord = nullptr;
    NewAsmTraceCallback newRecord = nullptr;
    FreeAsmTraceCallback freeRecord = nullptr;
    SaveLogCallback saveLog = nullptr;
    UpdateSaveCommandCallback updateSaveCommand = nullptr;
    GetAsmTracesCallback getRecords = nullptr;
};

class BusMonitorServices {
public:
    virtual ~BusMonitorServices() = default;

    // ------------------------------------------------ shared data
    // Deletes the bus-monitor template (at exit).
    virtual void DeleteDocTemplate() {}
    // Keeps the switch for the views' senders (CBMTraceView::SendSyncToken).
    virtual void SetASMBMSyncSwitch(CSyncSwitch* /*syncSwitch*/) {}
    virtual void RegisterCallBack(const BmCallbacks& /*callbacks*/) {}
    // The document's default number of list items.
    virtual void SetDefaultViewItemCountEx(int /*count*/) {}

    // ------------------------------------------------ views
    // Makes the template once and opens a bus-monitor view: in a new
    // bus-monitor document, or in a new frame of the existing one; its frame
    // gets the title.
    virtual FrameOpenResult OpenView(const std::string& /*title*/, BmViewHandle*& view) {
        view = nullptr;
        return FrameOpenResult::TemplateFailed;
    }
    virtual void SetBMModuleID(BmViewHandle* /*view*/, int32_t /*moduleId*/) {}
    // CBMTraceView::SyncBySyncToken: its own index item, else the time.
    virtual void SyncBySyncToken(BmViewHandle* /*view*/, const SyncToken_Struct& /*token*/) {}
    // The view's frame shown with a show command (0 hide, 1 normal, 5 show,
    // which also brings it to the top).
    virtual void ShowViewFrame(BmViewHandle* /*view*/, int /*showCmd*/) {}

    // ------------------------------------------------ view map (BMViewMap)
    // By module id (-1: the unfiltered view): whether there is an entry, its
    // view (may be null), its show state.
    virtual bool HasEntry(int32_t /*moduleId*/) const { return false; }
    virtual BmViewHandle* GetView(int32_t /*moduleId*/) const { return nullptr; }
    virtual int32_t GetShow(int32_t /*moduleId*/) const { return 0; }
    virtual void SetShow(int32_t /*moduleId*/, int32_t /*showState*/) {}
    virtual void Insert(int32_t /*moduleId*/, BmViewHandle* /*view*/, int32_t /*showState*/) {}
    // The views of the map's entries that have one, in module-id order.
    virtual std::vector<BmViewHandle*> Views() const { return {}; }

    // ------------------------------------------------ the document's side
    // A record was stored (any thread: the capture's decoding thread): the
    // module's count grows by one (module -1: the view of all records).
    virtual void InsertOrder(int32_t /*moduleId*/, int32_t /*index*/) {}
    // A new document: the running searches end and the view map is emptied.
    virtual void Reset() {}
    // The document the views read goes: their running searches end (their
    // workers joined) before it does.
    virtual void EndSearches() {}
    // A post-process plug-in's text for a record (appended to its text).
    virtual void AppendPostProcessText(int64_t /*index*/, const std::string& /*text*/) {}
};
