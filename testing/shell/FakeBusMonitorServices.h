/*
 * Imitates the bus monitor's view handling for tests of the shell. Setup calls leave what they
 * were given in public fields, so a test can inspect the switch or invoke the callbacks itself.
 * OpenView only makes a handle; it becomes findable by module id once the caller passes it to
 * Insert. The map queries write no line, while the calls that change the map do.
 */
#pragma once
// Pathwatch, faked: calls recorded in log; views are handles labelled "bm";
// the view map behaves as Pathwatch's (module id -> view and show state).
#include <map>
#include <utility>

#include "BusMonitorServices.h"
#include "FakeCallLog.h"

class FakeBusMonitorServices : public BusMonitorServices {
public:
    FakeCallLog log;

    // Any value other than Opened makes OpenView return that value with a null view.
    FrameOpenResult openResult = FrameOpenResult::Opened;
    CSyncSwitch* syncSwitch = nullptr;
    BmCallbacks callbacks;
    int defaultItemCount = 0;
    std::map<int32_t, std::pair<BmViewHandle*, int32_t>> viewMap;

    void DeleteDocTemplate() override { log.Record("DeleteDocTemplate"); }
    void SetASMBMSyncSwitch(CSyncSwitch* sync) override {
        log.Record("SetASMBMSyncSwitch", sync);
        syncSwitch = sync;
    }
    void RegisterCallBack(const BmCallbacks& given) override {
        // Passed member by member because the struct as a whole would be logged only as "&".
        log.Record("RegisterCallBack", given.getRecord, given.newRecord, given.freeRecord, given.saveLog,
                   given.updateSaveCommand);
        callbacks = given;
    }
    void SetDefaultViewItemCountEx(int count) override {
        log.Record("SetDefaultViewItemCountEx", count);
        defaultItemCount = count;
    }
    FrameOpenResult OpenView(const std::string& title, BmViewHandle*& view) override {
        log.Record("OpenView", title);
        // The out parameter is written in both cases, so a failed open overwrites an old pointer
        // with null.
        view = openResult == FrameOpenResult::Opened ? log.NewHandle<BmViewHandle>("bm") : nullptr;
        return openResult;
    }
    void SetBMModuleID(BmViewHandle* view, int32_t moduleId) override { log.Record("SetBMModuleID", view, moduleId); }
    void SyncBySyncToken(BmViewHandle* view, const SyncToken_Struct& token) override {
        log.Record("SyncBySyncToken", view, token);
    }
    void ShowViewFrame(BmViewHandle* view, int showCmd) override { log.Record("ShowViewFrame", view, showCmd); }

    bool HasEntry(int32_t moduleId) const override { return viewMap.count(moduleId) > 0; }
    BmViewHandle* GetView(int32_t moduleId) const override {
        const auto it = viewMap.find(moduleId);
        // Null means either no entry or an entry holding a null view; HasEntry tells the two
        // apart.
        return it == viewMap.end() ? nullptr : it->second.first;
    }
    int32_t GetShow(int32_t moduleId) const override {
        const auto it = viewMap.find(moduleId);
        // An unknown id gives 0, the same as a stored show state of 0.
        return it == viewMap.end() ? 0 : it->second.second;
    }
    void SetShow(int32_t moduleId, int32_t showState) override {
        log.Record("SetShow", moduleId, showState);
        const auto it = viewMap.find(moduleId);
        // An unknown id is logged but adds no entry; only Insert does that.
        if (it != viewMap.end())
            it->second.second = showState;
    }
    void Insert(int32_t moduleId, BmViewHandle* view, int32_t showState) override {
        log.Record("Insert", moduleId, view, showState);
        // An existing entry for the id is replaced, and no DestroyView or similar line is written
        // for the old view.
        viewMap[moduleId] = {view, showState};
    }
    void EndSearches() override { log.Record("EndSearches"); }
    std::vector<BmViewHandle*> Views() const override {
        std::vector<BmViewHandle*> views;
        // The map is ordered, so views come out by ascending module id; entries with a null view
        // are skipped.
        for (const auto& [moduleId, entry] : viewMap)
            if (entry.first)
                views.push_back(entry.first);
        return views;
    }
};
