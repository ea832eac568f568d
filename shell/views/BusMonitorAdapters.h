#pragma once
// The shell's bus-monitor service over pathwatch/ui: the "Bus Monitor
// Trace" frame of the view of all records (CBMTraceView in CBMChildFrame,
// in the main frame's area), the shared data the views read (callbacks,
// synchronisation sender, post-process texts), the result frames of find
// all, and the document's side (each stored record counted, a new document
// resetting the map).
//
//   BusMonitorAdapters monitor(shell);
//   services.busMonitor = &monitor;
#include "BusMonitorServices.h"

class QtShell;
class CBMChildFrame;
class CBMTraceView;

class BusMonitorAdapters : public BusMonitorServices {
public:
    explicit BusMonitorAdapters(QtShell& shell);
    ~BusMonitorAdapters() override;
    BusMonitorAdapters(const BusMonitorAdapters&) = delete;
    BusMonitorAdapters& operator=(const BusMonitorAdapters&) = delete;

    void DeleteDocTemplate() override;
    void SetASMBMSyncSwitch(CSyncSwitch* syncSwitch) override;
    void RegisterCallBack(const BmCallbacks& callbacks) override;
    void SetDefaultViewItemCountEx(int count) override;
    FrameOpenResult OpenView(const std::string& title, BmViewHandle*& view) override;
    void SetBMModuleID(BmViewHandle* view, int32_t moduleId) override;
    void SyncBySyncToken(BmViewHandle* view, const SyncToken_Struct& token) override;
    void ShowViewFrame(BmViewHandle* view, int showCmd) override;
    bool HasEntry(int32_t moduleId) const override;
    BmViewHandle* GetView(int32_t moduleId) const override;
    int32_t GetShow(int32_t moduleId) const override;
    void SetShow(int32_t moduleId, int32_t showState) override;
    void Insert(int32_t moduleId, BmViewHandle* view, int32_t showState) override;
    std::vector<BmViewHandle*> Views() const override;
    void InsertOrder(int32_t moduleId, int32_t index) override;
    void Reset() override;
    void EndSearches() override;
    void AppendPostProcessText(int64_t index, const std::string& text) override;

    // The view behind a handle (the handle is the view).
    static CBMTraceView* ViewOf(BmViewHandle* view) { return reinterpret_cast<CBMTraceView*>(view); }
    static BmViewHandle* HandleOf(CBMTraceView* view) { return reinterpret_cast<BmViewHandle*>(view); }

private:
    QtShell& shell_;
};
