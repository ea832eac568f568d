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
// The event, sleep-mode and Tx power views keep the interface's neutral
// answers (and their commands stay disabled).
#include <functional>
#include <map>

#include "ChartServices.h"

class CLumbrixApp;
class RegData;
class ViewFactory;

class ChartAdapters : public ChartServices {
public:
    // runCommand: a main-window command sent at once ("PS View", 40041).
    ChartAdapters(RegData& settings, std::function<void(int id)> runCommand);
    ~ChartAdapters() override;
    ChartAdapters(const ChartAdapters&) = delete;
    ChartAdapters& operator=(const ChartAdapters&) = delete;

    // The Msc frame's content from now on.
    void RegisterMakers(ViewFactory& factory);

    bool Offers(ChartWindow window) const override { return window == ChartWindow::Msc; }
    MscViewHandle* CreateMscView(CLumbrixDoc& doc) override;
    void DestroyView(MscViewHandle* view) override;
    MscViewHandle* MscViewOf(const CLumbrixDoc& doc) const override;
    bool IsMscViewVisible(const MscViewHandle* view) const override;
    void SyncTo(MscViewHandle* view, const SyncToken_Struct& token) override;
    void Reload(MscViewHandle* view) override;

    // CMscView::SyncPsView: the PS log view of all modules shows the record.
    void SyncPsView(CLumbrixDoc& doc, int32_t record);

private:
    void Forget(MscViewHandle* view);

    RegData& settings_;
    std::function<void(int id)> runCommand_;
    std::map<const CLumbrixDoc*, MscViewHandle*> views_;
};
