#pragma once
// What the main window gives the trace views of a document besides the sync
// switch and the navigation history: the result windows of find all (a
// frame of the main window per result key, made, titled, counted), find by
// filter through the filter windows, the Unicode panel of the PS views, the
// time panel that follows the layer-1 view, the column widths and the find
// state the views keep in the application's settings.
//
//   TraceViewShellServices services(views, app.m_settings, filters);
//   services.SetUnicodePanel(frame.UnicodePanel());
//   services.SetTimePanel([&] { return panel; }, [&] { return app.CurrentDocument(); });
//   links.completeServices = [&](CLumbrixDoc& d, TraceViewKind k, TraceViewServices& s) {
//       services.Complete(d, k, s);
//   };
//
// User-interface thread, except what the filters answer to find-all
// workers (ShellTraceFilters).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TraceViewTypes.h"

class CDlgTimePanel;
class CLumbrixDoc;
class CUnicodePanel;
class CurrentDocTimePanelSource;
class LumbrixDocViews;
class RegData;
class ShellTraceFilters;
struct PsViewHooks;
struct TraceViewServices;

class TraceViewShellServices {
public:
    // docViews: the window side of a document (null when it has none).
    TraceViewShellServices(std::function<LumbrixDocViews*(CLumbrixDoc& doc)> docViews, RegData& settings,
                           ShellTraceFilters* filters);
    ~TraceViewShellServices();
    TraceViewShellServices(const TraceViewShellServices&) = delete;
    TraceViewShellServices& operator=(const TraceViewShellServices&) = delete;

    void SetUnicodePanel(CUnicodePanel* panel) { unicode_ = panel; }
    // The PS views' compare-mark mode: the program's "[Option] Compare
    // Structure" (40246).
    void SetCompareMarkMode(std::function<bool()> mode) { compareMarkMode_ = std::move(mode); }
    // The time panel (looked up when the main layer-1 view's top row moves;
    // null: none yet) follows that view over the current document.
    void SetTimePanel(std::function<CDlgTimePanel*()> panel, std::function<CLumbrixDoc*()> currentDocument);
    // The main layer-1 view of doc moved its top row.
    void FollowTopRow(const CLumbrixDoc& doc, int64_t topRow);

    // The parts of a layer-1 or system-trace view's services the program
    // gives; parts already set stay.
    void Complete(CLumbrixDoc& doc, TraceViewKind kind, TraceViewServices& services);
    // The hooks of a document's PS views; hooks already set stay.
    void Complete(CLumbrixDoc& doc, PsViewHooks& hooks);

    // The result window of a find all: shown (made when there is none)
    // with the title; false without a window side.
    bool ShowResult(CLumbrixDoc& doc, TraceViewKind kind, int32_t key, const std::string& title);
    // Its row count brought up to date and repainted.
    void RefreshResult(CLumbrixDoc& doc, TraceViewKind kind, int32_t key);

private:
    std::function<LumbrixDocViews*(CLumbrixDoc& doc)> docViews_;
    RegData& settings_;
    ShellTraceFilters* filters_;
    CUnicodePanel* unicode_ = nullptr;
    std::function<CDlgTimePanel*()> timePanel_;
    std::unique_ptr<CurrentDocTimePanelSource> timeSource_;
    CDlgTimePanel* boundPanel_ = nullptr;
    const CLumbrixDoc* boundDocument_ = nullptr;
    int64_t topRow_ = -1;
    // The find state the views share for the program's life.
    std::vector<std::string> findHistory_;
    std::string lastCriterionGroup_;
    int32_t l1CaseSensitive_ = 0;
    int32_t sysCaseSensitive_ = 0;
    int32_t findOptionBits_ = 0;
    int32_t chosenSim_ = 0;
    int32_t callerAddressOption_ = 0;
    std::function<bool()> compareMarkMode_;
};
