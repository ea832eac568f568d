/*
 * Replaces four kinds of chart view with labelled handles and a little remembered state. Creating,
 * destroying, syncing and reloading only write lines, with the handle's label showing which kind
 * of view was meant. The Tx power selection and the sleep-mode row counts are also stored, so code
 * that sets them and then asks gets its own value back. That state belongs to the object and not
 * to a handle, so two views of one kind would share it. The queries are not logged.
 */
#pragma once
// Charts and timelines, faked: calls recorded in log; views are handles
// labelled "msc", "evv", "txpower" and "sleep"; the Tx power view keeps the
// set it was told to show.
#include "ChartServices.h"
#include "FakeCallLog.h"

class FakeChartServices : public ChartServices {
public:
    FakeCallLog log;

    // One switch for the four create methods; a test cannot make just one kind fail through it.
    bool viewsCreated = true;
    // Starts at -1, so a test can tell that no set has been selected yet.
    int currentRecordSet = -1;

    MscViewHandle* CreateMscView(CLumbrixDoc& doc) override {
        log.Record("CreateMscView", doc);
        return viewsCreated ? log.NewHandle<MscViewHandle>("msc") : nullptr;
    }
    EvvViewHandle* CreateEvvView(CLumbrixDoc& doc) override {
        log.Record("CreateEvvView", doc);
        return viewsCreated ? log.NewHandle<EvvViewHandle>("evv") : nullptr;
    }
    TxPowerViewHandle* CreateTxPowerView(CLumbrixDoc& doc) override {
        log.Record("CreateTxPowerView", doc);
        return viewsCreated ? log.NewHandle<TxPowerViewHandle>("txpower") : nullptr;
    }
    SleepModeViewHandle* CreateSleepModeView(CLumbrixDoc& doc) override {
        log.Record("CreateSleepModeView", doc);
        return viewsCreated ? log.NewHandle<SleepModeViewHandle>("sleep") : nullptr;
    }
    void DestroyView(MscViewHandle* view) override { log.Record("DestroyView", view); }
    void DestroyView(EvvViewHandle* view) override { log.Record("DestroyView", view); }
    void DestroyView(TxPowerViewHandle* view) override { log.Record("DestroyView", view); }
    void DestroyView(SleepModeViewHandle* view) override { log.Record("DestroyView", view); }

    void SyncTo(MscViewHandle* view, const SyncToken_Struct& token) override { log.Record("SyncTo", view, token); }
    void Reload(MscViewHandle* view) override { log.Record("Reload", view); }
    void Reload(EvvViewHandle* view) override { log.Record("Reload", view); }
    void SelectL1Row(EvvViewHandle* view, int64_t row) override { log.Record("SelectL1Row", view, row); }
    void SetSourceMember(TxPowerViewHandle* view, CLumbrixDoc& doc) override {
        log.Record("SetSourceMember", view, doc);
    }
    void SelectRecordSet(TxPowerViewHandle* view, int setIndex) override {
        // The index is stored unchecked, and CurrentRecordSet returns it whichever view is asked.
        log.Record("SelectRecordSet", view, setIndex);
        currentRecordSet = setIndex;
    }
    int CurrentRecordSet(const TxPowerViewHandle*) const override { return currentRecordSet; }

    // The sleep-mode view: active, its SIM, rows and auto-scroll per list.
    bool sleepViewActive = true;
    unsigned sleepSim = 0;
    // Indexed by list, 0 to 2. A test may preset the counts; SetListCountAndScroll overwrites
    // them.
    int64_t sleepRows[3] = {0, 0, 0};
    bool sleepAutoScroll[3] = {false, false, false};
    bool IsActive(const SleepModeViewHandle*) const override { return sleepViewActive; }
    unsigned ShownSim(const SleepModeViewHandle*) const override { return sleepSim; }
    int64_t ListRowCount(const SleepModeViewHandle*, int list) const override {
        // A list outside 0 to 2 reads as empty instead of running past the array.
        return list >= 0 && list < 3 ? sleepRows[list] : 0;
    }
    bool ListAutoScroll(const SleepModeViewHandle*, int list) const override {
        // The range test comes first, so the array is not touched for a bad index, which reads as
        // false.
        return list >= 0 && list < 3 && sleepAutoScroll[list];
    }
    void SetListCountAndScroll(SleepModeViewHandle* view, int list, int64_t count, bool scroll) override {
        // The scroll flag goes only into the line; sleepAutoScroll keeps what the test set. For
        // list 1, count 40 and scroll true the line is "SetListCountAndScroll sleep1 1 40 true"
        // and sleepRows[1] becomes 40. A bad list index is logged but changes no count.
        log.Record("SetListCountAndScroll", view, list, count, scroll);
        if (list >= 0 && list < 3)
            sleepRows[list] = count;
    }
    void SetShownCount(SleepModeViewHandle* view, int count) override { log.Record("SetShownCount", view, count); }
};
