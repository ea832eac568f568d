/*
 * Serves find by filter to the trace views by passing their requests to the program's filter
 * windows and turning the answers back into the views' own types. The filter windows are fetched
 * through a callable at every use, so a service wired later is picked up. An object evaluates
 * criteria for the one view kind it was made with; ForKind hands out objects for the other kinds.
 * A PS run of the dialog can refresh the map of stored PS settings, which SavedFilter searches
 * before the settings' named filters.
 */
#include "ShellTraceFilters.h"

#include "FilterServices.h"
#include "FilterSetting.h"
#include "PsViewContext.h"
#include "RegData.h"

namespace {
constexpr std::string_view kSavedFilterPrefix = "DefaultFilter_";

FindRecordKind RecordKindOf(TraceViewKind kind) {
    switch (kind) {
    case TraceViewKind::Sys:
        return FindRecordKind::SystemTrace;
    case TraceViewKind::Ps:
        return FindRecordKind::Ps;
    case TraceViewKind::Info:
        return FindRecordKind::Information;
    default:
        return FindRecordKind::Layer1;
    }
}
} // namespace

ShellTraceFilters::ShellTraceFilters(std::function<FilterServices&()> filters, RegData& settings)
    : ShellTraceFilters(std::move(filters), settings, TraceViewKind::L1) {}

ShellTraceFilters::ShellTraceFilters(std::function<FilterServices&()> filters, RegData& settings,
                                     TraceViewKind kind)
    : filters_(std::move(filters)), settings_(settings), kind_(kind) {}

ShellTraceFilters::~ShellTraceFilters() = default;

// Makes the objects of other kinds on first request and keeps them, so a returned pointer stays
// valid as long as this object lives. Each object has its own psStored_: settings taken after a PS
// dialog run through one are not visible to SavedFilter of another.
TraceFilterServices* ShellTraceFilters::ForKind(TraceViewKind kind) {
    if (kind == kind_)
        return this;
    // As an unsigned index a negative kind becomes huge, so the one comparison below turns away
    // values on both sides of the array.
    const auto at = static_cast<size_t>(kind);
    if (at >= std::size(kinds_))
        return this;
    if (!kinds_[at])
        kinds_[at].reset(new ShellTraceFilters(filters_, settings_, kind));
    return kinds_[at].get();
}

TraceFindByFilterResult ShellTraceFilters::RunFindByFilter(const TraceFindByFilterRequest& request) {
    FindByFilterRequest r;
    r.kind = RecordKindOf(request.kind);
    r.contextFlag = request.kind == TraceViewKind::Sys ? 1 : 0;
    r.database = request.database;
    r.findAllIdle = request.findAllIdle;
    r.caseSensitive = request.caseSensitive;
    r.includeLost = request.includeLost;
    r.direction = request.direction;
    r.text = request.text;
    r.lastCriterion = request.lastCriterion;
    r.lastGroup = request.lastGroup;
    // Without a store of the caller's own the conditions go to the program's settings, so the
    // pointer is not null when the loop below reads through it.
    r.conditionStore = request.conditionStore ? request.conditionStore : &settings_;
    r.simOptionBits = request.simOptionBits;
    r.chosenSim = request.chosenSim;
    r.simCount = request.simCount;
    r.lastRow = request.lastRow;
    // The PS sets are copied after this call returns, so that conditions the dialog has just
    // stored are among them.
    const FindByFilterResult a = filters_().RunFindByFilter(r);
    // Not while a PS find all may read the map.
    if (request.kind == TraceViewKind::Ps && request.findAllIdle) {
        // Rebuilding from empty drops sets that have left the store. It also invalidates pointers
        // that SavedFilter returned from this map.
        psStored_.clear();
        for (const auto& [name, set] : r.conditionStore->findPsSets) {
            FilterSetting& filter = psStored_[name];
            filter.psModules = set.psModules;
            filter.psSaps = set.psSaps;
        }
    }
    TraceFindByFilterResult result;
    result.code = a.code;
    result.caseSensitive = a.caseSensitive;
    result.includeLost = a.includeLost;
    result.optionFlag = a.optionFlag;
    result.direction = a.direction;
    result.criterion = a.criterion;
    result.group = a.group;
    result.simOptionBits = a.simOptionBits;
    result.chosenSim = a.chosenSim;
    result.byTime = a.byTime;
    result.fromRow = a.fromRow;
    result.toRow = a.toRow;
    result.msBefore = a.msBefore;
    result.msAfter = a.msAfter;
    return result;
}

FindMatch ShellTraceFilters::Evaluate(const std::string& criterion,
                                      const std::function<bool(int32_t operand)>& leaf) {
    bool syntaxError = false;
    const bool match = filters_().EvaluateCriterion(RecordKindOf(kind_), criterion, leaf, syntaxError);
    if (syntaxError)
        return FindMatch::SyntaxError;
    return match ? FindMatch::Yes : FindMatch::No;
}

bool ShellTraceFilters::Operand(int32_t index, std::string& text) {
    return index >= 0 && filters_().CriterionOperand(RecordKindOf(kind_), index, text);
}

// For "DefaultFilter_Idle" the whole text is looked up in psStored_ first, then "Idle" among the
// named filters, where the first of equal names wins. The result points into the map or the
// settings and is good until that container changes.
const FilterSetting* ShellTraceFilters::SavedFilter(const std::string& operand) const {
    const auto stored = psStored_.find(operand);
    if (stored != psStored_.end())
        return &stored->second;
    std::string_view name = operand;
    if (name.substr(0, kSavedFilterPrefix.size()) == kSavedFilterPrefix)
        name.remove_prefix(kSavedFilterPrefix.size());
    // The bare prefix or an empty operand names nothing; without this test it would match a filter
    // with an empty name.
    if (name.empty())
        return nullptr;
    for (const FilterSetting& filter : settings_.namedFilters) {
        if (filter.name == name)
            return &filter;
    }
    return nullptr;
}

const std::vector<L1ModuleEntry>* ShellTraceFilters::SavedL1Filter(const std::string& name) {
    // The find-by-filter dialog's stored settings first (under the whole
    // condition text), then a named filter of that name.
    const auto stored = settings_.findL1Sets.find(name);
    if (stored != settings_.findL1Sets.end())
        return &stored->second;
    const FilterSetting* filter = SavedFilter(name);
    // An empty list still comes back as a pointer; null means that no filter was found.
    return filter ? &filter->l1Modules : nullptr;
}

void ShellTraceFilters::BindPsHooks(PsViewHooks& hooks) {
    hooks.runFindByFilter = [this](const PsFilterFindRequest& request) {
        TraceFindByFilterRequest r;
        r.kind = TraceViewKind::Ps;
        r.findAllIdle = request.findAllIdle;
        r.caseSensitive = request.caseSensitive;
        r.includeLost = request.includeLost;
        r.direction = request.direction;
        r.lastCriterion = request.criterion;
        r.lastGroup = request.group;
        r.lastRow = request.lastRow;
        const TraceFindByFilterResult a = RunFindByFilter(r);
        PsFilterFindAnswer answer;
        answer.code = a.code;
        answer.caseSensitive = a.caseSensitive;
        answer.includeLost = a.includeLost;
        answer.direction = a.direction;
        answer.criterion = a.criterion;
        answer.group = a.group;
        answer.byTime = a.byTime;
        answer.fromRow = a.fromRow;
        answer.toRow = a.toRow;
        answer.msBefore = static_cast<int32_t>(a.msBefore);
        answer.msAfter = static_cast<int32_t>(a.msAfter);
        return answer;
    };
    // This hook and the next ask for the PS kind directly instead of using kind_, so they also
    // work on an object made for another kind.
    hooks.evaluateCriterion = [this](const std::string& criterion, const std::function<bool(int32_t)>& match,
                                     bool& syntaxError) {
        syntaxError = false;
        return filters_().EvaluateCriterion(FindRecordKind::Ps, criterion, match, syntaxError);
    };
    hooks.operandAt = [this](int32_t index, std::string& operand) {
        return index >= 0 && filters_().CriterionOperand(FindRecordKind::Ps, index, operand);
    };
    hooks.savedFilter = [this](const std::string& operand) { return SavedFilter(operand); };
}
