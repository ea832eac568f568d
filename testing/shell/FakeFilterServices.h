/*
 * Plays the part of the filter windows without showing any: a call is recorded, then answered from
 * a field the test filled beforehand. Two methods also call back into the caller before they
 * return: EvaluateCriterion through the operand match, and RunFilterList through the function that
 * closes L1 views. CriterionOperand and DefaultFilterParts answer without an entry in log.
 */
#pragma once
// The filter windows, faked: calls recorded in log, answers set by the test.
#include <algorithm>

#include "FakeCallLog.h"
#include "FilterServices.h"

class FakeFilterServices : public FilterServices {
public:
    FakeCallLog log;

    FindByFilterResult findByFilterResult; // code 0: the user cancelled
    // Copy of the latest request, for checks beyond the four values that log receives.
    FindByFilterRequest lastFindByFilter;
    // EvaluateCriterion: with operands listed, tests each through the
    // caller's match and answers whether all matched; without, answers
    // criterionMatches. A criterion equal to syntaxErrorCriterion is a
    // syntax error.
    std::vector<int32_t> criterionOperands;
    bool criterionMatches = false;
    std::string syntaxErrorCriterion = "(";
    FilterListResult filterListResult;
    std::vector<int32_t> filterListClosesL1Views; // keys handed to closeL1FilterView
    FilterSheetResult filterSheetResult;
    bool defaultFilterExists = true;
    bool defaultFilterDialogAccepted = true;
    FilterSetting defaultFilterParts;

    FindByFilterResult RunFindByFilter(const FindByFilterRequest& request) override {
        log.Record("RunFindByFilter", request.kind, request.contextFlag, request.text, request.lastCriterion);
        lastFindByFilter = request;
        return findByFilterResult;
    }
    bool EvaluateCriterion(const std::string& criterion, const OperandMatch& matchOperand,
                           bool& syntaxError) override {
        log.Record("EvaluateCriterion", criterion);
        // Written on every call, so a true left over in the caller's variable is cleared. The
        // whole text is compared: "(" is an error, "(a" is not.
        syntaxError = criterion == syntaxErrorCriterion;
        if (syntaxError)
            return false;
        // Has to come before all_of, which is true for an empty range and would leave
        // criterionMatches without effect.
        if (criterionOperands.empty())
            return criterionMatches;
        // Stops at the first operand that fails: with 3, 5 and 8 listed and 5 refused, 8 is not
        // asked and the answer is false.
        return std::all_of(criterionOperands.begin(), criterionOperands.end(),
                           [&](int32_t operand) { return matchOperand(operand); });
    }
    // The operand list CriterionOperand answers from.
    std::vector<std::string> operands;
    bool CriterionOperand(int32_t index, std::string& text) override {
        // With two operands, indexes 0 and 1 answer; -1 and 2 return false and leave text as it
        // was.
        if (index < 0 || static_cast<size_t>(index) >= operands.size())
            return false;
        text = operands[static_cast<size_t>(index)];
        return true;
    }
    FilterListResult RunFilterList(CLumbrixDoc& doc, RegData& settings,
                                   const std::function<void(int32_t)>& closeL1FilterView) override {
        log.Record("RunFilterList", doc, settings);
        // The callback runs once per listed key, in order and before the result is returned; a key
        // listed twice is handed over twice.
        for (int32_t key : filterListClosesL1Views)
            closeL1FilterView(key);
        return filterListResult;
    }
    FilterSheetResult RunFilterSheet(const FilterSheetParts& parts) override {
        // The pointers are logged as set or not set, so the entry does not depend on addresses.
        log.Record("RunFilterSheet", parts.l1Modules != nullptr, parts.psModules != nullptr,
                   parts.secondPsModules != nullptr, parts.suspended);
        return filterSheetResult;
    }
    void SetFilterSources(const PsModuleMap& psModules, const PsSapMap& psSaps, const PsModuleMap& slavePsModules,
                          const PsSapMap& slaveSaps, const std::vector<L1ModuleEntry>& l1Modules) override {
        log.Record("SetFilterSources", psModules.size(), psSaps.size(), slavePsModules.size(), slaveSaps.size(),
                   l1Modules.size());
    }
    bool ApplyDefaultFilter(const std::string& name) override {
        log.Record("ApplyDefaultFilter", name);
        return defaultFilterExists;
    }
    bool RunDefaultFilterDialog() override {
        log.Record("RunDefaultFilterDialog");
        return defaultFilterDialogAccepted;
    }
    FilterSetting DefaultFilterParts() const override { return defaultFilterParts; }
};
