#pragma once
// What the shell and the trace views use of the trace filters' windows: the
// find-by-filter dialog and its criterion evaluation, the filter list of the
// multi-filter mode, the "Filter" sheet with its layer-1 and PS pages, and
// the default-filter dialog. The filter model itself (TraceFilterSet,
// FilterSetting, the colour maps and criterion lists of RegData, with
// TraceClassColorMap::GetTraceClassColor) is plain data used directly.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "FilterSetting.h"
#include "ShellServiceTypes.h"

// The record kind a find-by-filter search runs on.
enum class FindRecordKind : int32_t { Layer1 = 0, SystemTrace = 1, Ps = 2, Information = 3 };

// How a view prepares the find-by-filter dialog (dialog 210 "Find By Filter").
struct FindByFilterRequest {
    FindRecordKind kind = FindRecordKind::Layer1; // SetSearchContext
    int32_t contextFlag = 0;                      // 1 for the system-trace view, else 0
    const TargetTypeDB* database = nullptr;       // the layer-1 view's database
    bool findAllIdle = true;                      // no find-all worker runs
    bool caseSensitive = false;
    bool includeLost = false;
    int32_t direction = 1;                        // 1 down (next), 0 up (previous)
    std::string text;                             // the view's current text
    std::string lastCriterion;                    // SetLastIndex: the application's last criterion
    std::string lastGroup;                        // and its group name
    RegData* conditionStore = nullptr;            // SetConditionStore: the application's history lists
    int32_t simOptionBits = 0;                    // the SIM context
    int32_t chosenSim = 0;
    int32_t simCount = 1;
    int64_t lastRow = -1;                         // the view's last row
};

// What the dialog gives back (GetCaseSensitive, GetIncludeLost,
// GetDirection, GetCriterion and its range fields).
struct FindByFilterResult {
    static constexpr int kFindNext = 1;
    static constexpr int kFindAll = 3;
    int code = 0; // kFindNext, kFindAll; anything else: nothing to do
    bool caseSensitive = false;
    bool includeLost = false;
    bool optionFlag = false; // kept by the views as their whole-word flag
    int32_t direction = 1;
    std::string criterion;
    std::string group;
    int32_t simOptionBits = 0;
    int32_t chosenSim = 0;
    // The find-all range: rows fromRow..toRow ("Range (Find all)"), or with
    // byTime ("Time (Find all)") the milliseconds before and after.
    bool byTime = false;
    int64_t fromRow = 0;
    int64_t toRow = -1;
    int64_t msBefore = 0;
    int64_t msAfter = 0;
};

// The parts the "Filter" sheet (no Apply button) edits in place. A page is
// shown for each part given: the layer-1 page for l1Modules, a PS page for
// psModules with psSaps, a second PS page for the second-core sets.
struct FilterSheetParts {
    std::vector<L1ModuleEntry>* l1Modules = nullptr;
    PsModuleMap* psModules = nullptr;
    PsSapMap* psSaps = nullptr;
    PsModuleMap* secondPsModules = nullptr;
    PsSapMap* secondPsSaps = nullptr;
    bool suspended = false;            // the document's suspended flag
    const RegData* settings = nullptr; // the application's module-style lists
    int firstPage = 0;                 // the page shown first
};

struct FilterSheetResult {
    bool accepted = false; // OK
    bool l1Changed = false;
    bool psChanged = false;
    bool secondPsChanged = false;
};

// What the filter list changed (multi-filter mode).
struct FilterListResult {
    bool l1Changed = false;
    bool psChanged = false;
};

// The windows of the trace filters, for Offers.
enum class FilterWindow {
    FindByFilter,  // RunFindByFilter, EvaluateCriterion, CriterionOperand
    FilterSheet,   // RunFilterSheet and RunFilterList
    DefaultFilter, // the default-filter calls
};

class FilterServices {
public:
    virtual ~FilterServices() = default;

    // Whether this implementation has the window; the shell disables the
    // commands of the windows it lacks.
    virtual bool Offers(FilterWindow /*window*/) const { return true; }

    // -------------------------------------------------- find by filter
    // Runs the find-by-filter dialog modally; afterwards the view reads the
    // result. The neutral answer is code 0.
    virtual FindByFilterResult RunFindByFilter(const FindByFilterRequest& /*request*/) { return {}; }

    // Tests one operand of a criterion (an index into the application's
    // operand list) on the record the caller is looking at.
    using OperandMatch = std::function<bool(int32_t operandIndex)>;
    // CFindByFilterDlg::EvaluateCriterion: whether the criterion matches the
    // caller's record, each operand tested by matchOperand; syntaxError is
    // set (and false returned) when the criterion does not parse. Called by
    // find-all workers too, so it touches no window.
    virtual bool EvaluateCriterion(const std::string& /*criterion*/, const OperandMatch& /*matchOperand*/,
                                   bool& syntaxError) {
        syntaxError = false;
        return false;
    }

    // The application's operand list of the criteria (the operand indexes
    // EvaluateCriterion hands to matchOperand): the text at index, false
    // outside the list. Read by find-all workers too.
    virtual bool CriterionOperand(int32_t /*index*/, std::string& /*text*/) { return false; }

    // The same for the conditions and codes of one record kind (each view
    // kind keeps its own); by default the kindless forms.
    virtual bool EvaluateCriterion(FindRecordKind /*kind*/, const std::string& criterion,
                                   const OperandMatch& matchOperand, bool& syntaxError) {
        return EvaluateCriterion(criterion, matchOperand, syntaxError);
    }
    virtual bool CriterionOperand(FindRecordKind /*kind*/, int32_t index, std::string& text) {
        return CriterionOperand(index, text);
    }

    // -------------------------------------------------- filter windows
    // CFilterListDlg, modal, on the settings' named filters of the document.
    // Before it closes the frame of a deleted layer-1 filter view it calls
    // closeL1FilterView with that view's key (the shell marks the frame
    // closable, then closes it).
    virtual FilterListResult RunFilterList(CLumbrixDoc& /*doc*/, RegData& /*settings*/,
                                           const std::function<void(int32_t l1ViewKey)>& /*closeL1FilterView*/) {
        return {};
    }
    // CFilterSheet with CL1FilterPage and CPSFilterPage, modal.
    virtual FilterSheetResult RunFilterSheet(const FilterSheetParts& /*parts*/) { return {}; }

    // -------------------------------------------------- default filter
    // CSetDefaultFilterDlg, an object the main frame keeps and need not show.
    // SetFilterSources: the five parts the dialog starts from (master module
    // and SAP maps, slave module and SAP maps, the layer-1 part); copied.
    virtual void SetFilterSources(const PsModuleMap& /*psModules*/, const PsSapMap& /*psSaps*/,
                                  const PsModuleMap& /*slavePsModules*/, const PsSapMap& /*slaveSaps*/,
                                  const std::vector<L1ModuleEntry>& /*l1Modules*/) {}
    // Loads the named default filter ("name@variant" for the first variant
    // of the database that has one, then the name alone) into the dialog's
    // parts; false when there is none.
    virtual bool ApplyDefaultFilter(const std::string& /*name*/) { return false; }
    // Shows the dialog modally; true on OK with at least one filter chosen.
    virtual bool RunDefaultFilterDialog() { return false; }
    // The dialog's resulting parts: l1Modules, psModules, psSaps and the
    // second-core sets slavePsModules, slaveSaps (name and slot unused).
    virtual FilterSetting DefaultFilterParts() const { return {}; }
};
