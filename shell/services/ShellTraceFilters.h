#pragma once
// The trace views' filter services over the program's filter windows: the
// find-by-filter dialog and its criterion evaluation (FilterServices), the
// operand list, and the saved filters an operand "DefaultFilter_name" names
// (the settings' named filters, by name).
//
//   ShellTraceFilters filters([&app]() -> FilterServices& { return app.Services().Filters(); },
//                             app.m_settings);
//   services.filters = &filters;          // layer-1 and system-trace views
//   filters.BindPsHooks(psContext.Hooks()); // the PS views of a document
//
// The settings' named filters must not change while a find all runs (the
// filter list dialog is modal and no search runs under it).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "FilterSetting.h"
#include "TraceFilterServices.h"

class FilterServices;
class RegData;
struct FilterSetting;
struct PsViewHooks;

class ShellTraceFilters : public TraceFilterServices {
public:
    // filters: the program's filter windows as they are wired at the call.
    // This object serves the layer-1 kind; ForKind the others.
    ShellTraceFilters(std::function<FilterServices&()> filters, RegData& settings);
    ~ShellTraceFilters() override;

    // The services of one view kind: its conditions, codes and stored
    // settings (owned by this object).
    TraceFilterServices* ForKind(TraceViewKind kind);

    TraceFindByFilterResult RunFindByFilter(const TraceFindByFilterRequest& request) override;
    FindMatch Evaluate(const std::string& criterion, const std::function<bool(int32_t operand)>& leaf) override;
    bool Operand(int32_t index, std::string& text) override;
    const std::vector<L1ModuleEntry>* SavedL1Filter(const std::string& name) override;

    // The filter of an operand "DefaultFilter_name": the PS setting the
    // find-by-filter dialog stored under that text, else the named filter
    // "name" (or of a bare name); null when there is none.
    const FilterSetting* SavedFilter(const std::string& operand) const;

    // The PS views' find by filter: the dialog, the evaluation, the operands
    // and the saved filters through this object (which must outlive them).
    void BindPsHooks(PsViewHooks& hooks);

private:
    class KindFilters;
    ShellTraceFilters(std::function<FilterServices&()> filters, RegData& settings, TraceViewKind kind);

    std::function<FilterServices&()> filters_;
    RegData& settings_;
    TraceViewKind kind_ = TraceViewKind::L1;
    // The dialog's stored PS settings as filters, taken after each PS dialog
    // (searches run only after it closes, so workers read a settled map).
    std::map<std::string, FilterSetting> psStored_;
    std::unique_ptr<ShellTraceFilters> kinds_[4];
};
