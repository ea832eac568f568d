#pragma once
// The shell's chart service over charts/ui: the message sequence chart of a
// document (CMscView over MscDocRowSource) inside the "Msc" frame the main
// frame opens on "&Show MSC View". A click on an arrow, and a hit of the
// chart's find, make the PS log view show the record (its frame opened by
// "PS View" first when hidden).
//
//   ChartAdapters charts(app, [&shell](int id) { shell.RunCommand(id); });
//   services.charts = &charts;
//   charts.RegisterMakers(shell.Views()->Factory());
//
// The event view (CEvvView over the document's layer-1 records) fills the
// "Evv" frame and follows the main layer-1 view's selection; a click on one
// of its blocks makes that view go to the record ("L1 Trace" first when
// hidden). The "Sleep Mode" and "Tx Power" frames hold CSleepModeView and
// CTxPowerView over the document's per-SIM report records; the handles the
// shell asks for name the document's view (the frame owns the window).
#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CallerAddressTypes.h"
#include "ChartServices.h"

class CEvvView;
class CLumbrixApp;
class CSleepModeView;
class CTxPowerView;
class RegData;
class ViewFactory;

class ChartAdapters : public ChartServices {
public:
    // runCommand: a main-window command sent at once ("PS View", 40041).
    ChartAdapters(RegData& settings, std::function<void(int id)> runCommand);
    ~ChartAdapters() override;
    ChartAdapters(const ChartAdapters&) = delete;
    ChartAdapters& operator=(const ChartAdapters&) = delete;

    // The Msc, Evv, Sleep Mode and Tx Power frames' contents from now on,
    // and the layer-1 views' link to the event view (after the main frame).
    void RegisterMakers(ViewFactory& factory);
    // The sleep-mode view's caller-address conversion: the log build's
    // debug-information database path ("" none) and the dialog.
    void SetCallerAddressHooks(std::function<std::string()> dbgInfoPath,
                               std::function<CallerAddressResult(const CallerAddressRequest&)> dialog);

    bool Offers(ChartWindow) const override { return true; }
    MscViewHandle* CreateMscView(CLumbrixDoc& doc) override;
    void DestroyView(MscViewHandle* view) override;
    MscViewHandle* MscViewOf(const CLumbrixDoc& doc) const override;
    bool IsMscViewVisible(const MscViewHandle* view) const override;
    void SyncTo(MscViewHandle* view, const SyncToken_Struct& token) override;
    void Reload(MscViewHandle* view) override;

    EvvViewHandle* CreateEvvView(CLumbrixDoc& doc) override;
    void DestroyView(EvvViewHandle* view) override;
    EvvViewHandle* EvvViewOf(const CLumbrixDoc& doc) const override;
    void Reload(EvvViewHandle* view) override;
    void SelectL1Row(EvvViewHandle* view, int64_t row) override;

    TxPowerViewHandle* CreateTxPowerView(CLumbrixDoc& doc) override;
    void DestroyView(TxPowerViewHandle* view) override;
    void SetSourceMember(TxPowerViewHandle* view, CLumbrixDoc& doc) override;
    void SelectRecordSet(TxPowerViewHandle* view, int setIndex) override;
    int CurrentRecordSet(const TxPowerViewHandle* view) const override;

    SleepModeViewHandle* CreateSleepModeView(CLumbrixDoc& doc) override;
    void DestroyView(SleepModeViewHandle* view) override;
    bool IsActive(const SleepModeViewHandle* view) const override;
    unsigned ShownSim(const SleepModeViewHandle* view) const override;
    int64_t ListRowCount(const SleepModeViewHandle* view, int list) const override;
    bool ListAutoScroll(const SleepModeViewHandle* view, int list) const override;
    void SetListCountAndScroll(SleepModeViewHandle* view, int list, int64_t count, bool scroll) override;
    void SetShownCount(SleepModeViewHandle* view, int count) override;

    // CMscView::SyncPsView: the PS log view of all modules shows the record.
    void SyncPsView(CLumbrixDoc& doc, int32_t record);
    // CEvvView::ShowInL1View: the main layer-1 view selects the row.
    void ShowInL1View(CLumbrixDoc& doc, int64_t row);

    // The views in the document's frames (null before the frame is made).
    CTxPowerView* TxPowerViewOf(const CLumbrixDoc& doc) const;
    CSleepModeView* SleepModeViewOf(const CLumbrixDoc& doc) const;

private:
    void Forget(MscViewHandle* view);
    void Forget(EvvViewHandle* view);
    CEvvView* MakeEvvFrameContent(CLumbrixDoc& doc);

    RegData& settings_;
    std::function<void(int id)> runCommand_;
    std::map<const CLumbrixDoc*, MscViewHandle*> views_;
    std::map<const CLumbrixDoc*, EvvViewHandle*> evvViews_;
    std::map<const CLumbrixDoc*, QPointer<CTxPowerView>> txPowerViews_;
    std::map<const CLumbrixDoc*, QPointer<CSleepModeView>> sleepModeViews_;
    // The handles given out (kept here: the shell may release them only
    // after these adapters are gone).
    std::vector<std::unique_ptr<TxPowerViewHandle>> txPowerHandles_;
    std::vector<std::unique_ptr<SleepModeViewHandle>> sleepModeHandles_;
    std::function<std::string()> dbgInfoPath_;
    std::function<CallerAddressResult(const CallerAddressRequest&)> callerAddressDialog_;
};
