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
    r.conditionStore = request.conditionStore ? request.conditionStore : &settings_;
    r.simOptionBits = request.simOptionBits;
    r.chosenSim = request.chosenSim;
    r.simCount = request.simCount;
    r.lastRow = request.lastRow;
    const FindByFilterResult a = filters_().RunFindByFilter(r);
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
    const bool match = filters_().EvaluateCriterion(criterion, leaf, syntaxError);
    if (syntaxError)
        return FindMatch::SyntaxError;
    return match ? FindMatch::Yes : FindMatch::No;
}

bool ShellTraceFilters::Operand(int32_t index, std::string& text) {
    return index >= 0 && filters_().CriterionOperand(index, text);
}

const FilterSetting* ShellTraceFilters::SavedFilter(const std::string& operand) const {
    std::string_view name = operand;
    if (name.substr(0, kSavedFilterPrefix.size()) == kSavedFilterPrefix)
        name.remove_prefix(kSavedFilterPrefix.size());
    if (name.empty())
        return nullptr;
    for (const FilterSetting& filter : settings_.namedFilters) {
        if (filter.name == name)
            return &filter;
    }
    return nullptr;
}

const std::vector<L1ModuleEntry>* ShellTraceFilters::SavedL1Filter(const std::string& name) {
    const FilterSetting* filter = SavedFilter(name);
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
    hooks.evaluateCriterion = [this](const std::string& criterion, const std::function<bool(int32_t)>& match,
                                     bool& syntaxError) {
        syntaxError = false;
        return filters_().EvaluateCriterion(criterion, match, syntaxError);
    };
    hooks.operandAt = [this](int32_t index, std::string& operand) { return Operand(index, operand); };
    hooks.savedFilter = [this](const std::string& operand) { return SavedFilter(operand); };
}
