/*
 * Runs the filter dialogs and hands their outcome back as plain values. SetFilterSources gives the
 * parts that a default filter starts from; a default filter chosen in the dialog or applied by
 * name then replaces result_, which DefaultFilterParts returns. The filter sheet and the filter
 * list take their page contexts from L1PageContext and PsPageContext, and the find dialog opens
 * the sheet for editing a stored setting. Find by filter picks the settings of a record kind
 * through StateOf, lends them to the dialog by pointer and writes the groups back once the dialog
 * has closed.
 */
#include "FilterAdapters.h"

#include "CFilterListDlg.h"
#include "CFindByFilterDlg.h"
#include "CFilterSheet.h"
#include "CLumbrixApp.h"
#include "CSetDefaultFilterDlg.h"
#include "CommonDialog.h"
#include "ControlChooser.h"
#include "DefaultFilterList.h"
#include "FilterExportFile.h"
#include "FindByFilterCriteria.h"
#include "FindByFilterGroupFile.h"
#include "ModemTypeTable.h"
#include "ProgramFolder.h"
#include "LumbrixDoc.h"
#include "LumbrixDocViews.h"

FilterAdapters::FilterAdapters(CLumbrixApp& app, std::function<QWidget*()> parent)
    : app_(app), parent_(std::move(parent)) {}

FilterAdapters::~FilterAdapters() {
    // A QPointer turns null when the parent window has already deleted its child dialog, so each
    // dialog is deleted once; deleting null does nothing.
    for (QPointer<CFindByFilterDlg>& dialog : findDialogs_)
        delete dialog.data();
}

bool FilterAdapters::Offers(FilterWindow window) const {
    return window == FilterWindow::DefaultFilter || window == FilterWindow::FilterSheet ||
           window == FilterWindow::FindByFilter;
}

void FilterAdapters::SetFilterSources(const PsModuleMap& psModules, const PsSapMap& psSaps,
                                      const PsModuleMap& slavePsModules, const PsSapMap& slaveSaps,
                                      const std::vector<L1ModuleEntry>& l1Modules) {
    sources_.psModules = psModules;
    sources_.psSaps = psSaps;
    sources_.slavePsModules = slavePsModules;
    sources_.slaveSaps = slaveSaps;
    sources_.l1Modules = l1Modules;
    // Until a default filter is applied or confirmed, DefaultFilterParts returns the starting
    // parts unchanged. Every call here also drops the result of an earlier filter.
    result_ = sources_;
}

// The dialog gets pointers into sources, so the caller must keep that object alive as long as the
// dialog. Without a current document, the database and the imported files are null.
void FilterAdapters::Prepare(CSetDefaultFilterDlg& dialog, FilterSetting& sources) {
    CLumbrixDoc* doc = app_.CurrentDocument();
    if (doc)
        dialog.SetDocument(&doc->Engine().primaryDb, &doc->ImportedDefaultFilterFiles());
    else
        dialog.SetDocument(nullptr, nullptr);
    dialog.SetFilterSources(&sources.psModules, &sources.psSaps, &sources.slavePsModules, &sources.slaveSaps,
                            &sources.l1Modules);
    dialog.SetLogSink([this](const std::string& line) { app_.LogLumInfo(line); });
}

bool FilterAdapters::ApplyDefaultFilter(const std::string& name) {
    // By name no window is needed: the dialog's list alone.
    DefaultFilterList list(app_.m_defaultFilters);
    CLumbrixDoc* doc = app_.CurrentDocument();
    if (doc)
        list.SetDocument(&doc->Engine().primaryDb, &doc->ImportedDefaultFilterFiles());
    list.SetFilterSources(&sources_.psModules, &sources_.psSaps, &sources_.slavePsModules, &sources_.slaveSaps,
                          &sources_.l1Modules);
    list.SetMessageSink([](const std::string& message) { ShowDialogMessage(message); });
    if (!list.ApplyDefaultFilter(name))
        return false;
    // Reached only on success, so an unknown or failing filter leaves the earlier result_ in
    // place.
    result_ = list.Result();
    return true;
}

bool FilterAdapters::RunDefaultFilterDialogFrom(const FilterSetting& sources, FilterSetting& result) {
    // The dialog takes non-const pointers to the parts, so it works on this copy and the caller's
    // sources stay as they were. The copy is declared before the dialog and therefore outlives it.
    FilterSetting start = sources;
    CSetDefaultFilterDlg dialog(app_.m_defaultFilters, parent_ ? parent_() : nullptr);
    Prepare(dialog, start);
    dialog.SetSelection(lastSelection_);
    // On cancel both result and lastSelection_ keep their former values; the next run then starts
    // from the last confirmed selection.
    if (GetControlChooser().RunDialog(dialog) != QDialog::Accepted)
        return false;
    lastSelection_ = dialog.Selection();
    result = dialog.Result();
    return true;
}

bool FilterAdapters::RunDefaultFilterDialog() {
    return RunDefaultFilterDialogFrom(sources_, result_);
}

// ------------------------------------------------------------ filter pages

CL1FilterPage::Context FilterAdapters::L1PageContext(CLumbrixDoc* doc) const {
    CL1FilterPage::Context context;
    // The logging state and mode are filled in before the document check, so a page without a
    // document still knows them.
    context.loggingState = static_cast<int>(app_.m_loggingState.State());
    context.loggingMode = static_cast<int>(app_.m_loggingState.Mode());
    if (!doc)
        return context;
    context.database = &doc->Engine().primaryDb;
    context.activeL1Part = &doc->Engine().filterSet.l1Modules;
    std::vector<FilterSetting>* named = &app_.m_settings.namedFilters;
    // The function looks the filter up on each call instead of keeping a pointer to an element,
    // since namedFilters may grow and move its elements. A negative index means the document's
    // active filter; with two named filters, 0 and 1 give their parts and 2 gives null. The
    // captured document must outlive the context.
    context.filterPart = [doc, named](int index) -> const std::vector<L1ModuleEntry>* {
        if (index < 0)
            return &doc->Engine().filterSet.l1Modules;
        if (static_cast<size_t>(index) >= named->size())
            return nullptr;
        return &(*named)[static_cast<size_t>(index)].l1Modules;
    };
    return context;
}

CPSFilterPage::Context FilterAdapters::PsPageContext(CLumbrixDoc* doc) {
    CPSFilterPage::Context context;
    // The named filters and the default-filter chooser work without a document; what follows the
    // check below needs one.
    context.namedFilters = &app_.m_settings.namedFilters;
    context.chooseDefaultFilters = [this, doc](FilterSetting& result) {
        // The single-filter parts kept in the settings are the start. A part
        // kept empty (settings that never saw this database's tables) is taken
        // from the active filter: the dialog's result replaces the filter, and
        // an empty start would clear it.
        const RegData& settings = app_.m_settings;
        const auto pick = [](const auto& kept, const auto& active) { return kept.empty() ? active : kept; };
        // Stands in for both active filters when there is no document, so that the picks below
        // need no null checks. It is static because master and slave only refer to it.
        static const TraceFilterSet kNone;
        const TraceFilterSet& master = doc ? doc->Engine().filterSet : kNone;
        const TraceFilterSet& slave = doc ? doc->Engine().slaveFilterSet : kNone;
        FilterSetting start;
        // Each part is picked on its own: with an empty kept layer-1 list and three kept SAP
        // entries, the start takes layer 1 from the active filter and the SAPs from the settings.
        // The slave parts come from the unsaved maps and fall back to the slave filter.
        start.l1Modules = pick(settings.savedL1Filters, master.l1Modules);
        start.psModules = pick(settings.savedPsModuleFilters, master.psModules);
        start.psSaps = pick(settings.savedSapFilters, master.psSaps);
        start.slavePsModules = pick(settings.unsavedPsModuleFilters, slave.psModules);
        start.slaveSaps = pick(settings.unsavedSapFilters, slave.psSaps);
        return RunDefaultFilterDialogFrom(start, result);
    };
    if (!doc)
        return context;
    context.activeFilter = &doc->Engine().filterSet;
    context.activeSlaveFilter = &doc->Engine().slaveFilterSet;
    context.sapStructSize = SapFilterStructSize(doc->Engine().primaryDb);
    // The views are looked up when the page calls this, not when the context is built, so views
    // made or closed in the meantime are respected. Without a lookup function or views, nothing
    // happens.
    context.invalidatePSViews = [this, doc] {
        if (LumbrixDocViews* views = docViews_ ? docViews_(doc) : nullptr)
            views->InvalidatePSModuleViews();
    };
    return context;
}

FilterSheetResult FilterAdapters::RunFilterSheet(const FilterSheetParts& parts) {
    CLumbrixDoc* doc = app_.CurrentDocument();
    RegData& settings = app_.m_settings;
    // The pages receive the address of this flag, so it is declared before the sheet and lives
    // until the sheet is gone.
    const int32_t suspended = parts.suspended ? 1 : 0;
    CFilterSheet sheet(QStringLiteral("Filter"), parent_ ? parent_() : nullptr, parts.firstPage);
    CL1FilterPage* l1 = nullptr;
    if (parts.l1Modules) {
        l1 = new CL1FilterPage;
        l1->SetContext(L1PageContext(doc));
        l1->SetFilterSources(parts.l1Modules, &suspended, -1, nullptr);
        sheet.AddPage(l1);
    }
    // A PS page needs both maps; if either is null, no page is added and the null result makes the
    // matching change flag below false. The pages work on the caller's maps through the pointers,
    // so a caller that must be able to undo passes copies.
    const auto addPs = [&](PsModuleMap* modules, PsSapMap* saps) -> CPSFilterPage* {
        if (!modules || !saps)
            return nullptr;
        auto* page = new CPSFilterPage;
        page->SetContext(PsPageContext(doc));
        page->SetFilterSources(modules, saps, &suspended, -1, &settings.traceClassColors, &settings.sapColors);
        sheet.AddPage(page);
        return page;
    };
    CPSFilterPage* master = addPs(parts.psModules, parts.psSaps);
    CPSFilterPage* second = addPs(parts.secondPsModules, parts.secondPsSaps);
    FilterSheetResult result;
    // Through the control chooser, so that an unattended run answers it.
    result.accepted = GetControlChooser().RunDialog(sheet) == QDialog::Accepted;
    // The change flags are read from the pages only after OK, so on cancel they keep the defaults
    // of the result.
    if (!result.accepted)
        return result;
    // A missing page counts as unchanged. A PS page counts as changed when either its tree or its
    // level list was modified.
    result.l1Changed = l1 && l1->IsModified();
    result.psChanged = master && (master->IsTreeModified() || master->IsLevelListModified());
    result.secondPsChanged = second && (second->IsTreeModified() || second->IsLevelListModified());
    return result;
}

FilterListResult FilterAdapters::RunFilterList(CLumbrixDoc& doc, RegData& settings,
                                               const std::function<void(int32_t)>& closeL1FilterView) {
    CFilterListDlg dialog(doc, settings, parent_ ? parent_() : nullptr);
    CFilterListDlg::Context context;
    context.views = docViews_ ? docViews_(&doc) : nullptr;
    context.closeL1FilterView = closeL1FilterView;
    context.l1Page = L1PageContext(&doc);
    context.psPage = PsPageContext(&doc);
    context.moduleColours = &settings.traceClassColors;
    context.sapColours = &settings.sapColors;
    context.chooseDefaultFilters = [this](const FilterSetting& sources, FilterSetting& result) {
        return RunDefaultFilterDialogFrom(sources, result);
    };
    dialog.SetContext(context);
    // The return code is not used: the dialog itself records what changed, and those two flags are
    // reported however it was closed.
    GetControlChooser().RunDialog(dialog);
    return {dialog.L1Changed(), dialog.PsChanged()};
}

// ------------------------------------------------------------ find by filter

namespace {

// The settings' find-by-filter state of one record kind.
struct FindState {
    std::vector<std::string>* history = nullptr;
    std::vector<std::string>* conditions = nullptr;
    std::vector<std::string>* codes = nullptr;
    std::map<std::string, NamedStringList>* groups = nullptr;
    const char* groupsFile = nullptr;
};

// The returned pointers lead into s, so changes made through them go straight to the settings, and
// s must outlive the result. Every kind not listed gets the layer-1 lists. Only the PS and layer-1
// kinds have a groups file; a null name means none.
FindState StateOf(RegData& s, FindRecordKind kind) {
    switch (kind) {
    case FindRecordKind::SystemTrace:
        return {&s.sysFindStrings, &s.sysCriteria, &s.sysCriterionNames, &s.sysNamedCriteria, nullptr};
    case FindRecordKind::Ps:
        return {&s.psFindStrings, &s.psCriteria, &s.psCriterionNames, &s.psNamedCriteria, "FindByFilter_PS.ini"};
    case FindRecordKind::Information:
        return {&s.errFindStrings, &s.errCriteria, &s.errCriterionNames, &s.errNamedCriteria, nullptr};
    default:
        return {&s.l1FindStrings, &s.l1Criteria, &s.l1CriterionNames, &s.l1NamedCriteria, "FindByFilter_L1.ini"};
    }
}

// The settings keep a group as a named list: text the criterion, list A the
// conditions, list B their codes, the number the case option.
FindByFilterGroups GroupsOf(const std::map<std::string, NamedStringList>& named) {
    // The map key also becomes the name inside each group, and NamedOf does the same on the way
    // back, so key and name agree in the stored settings.
    FindByFilterGroups groups;
    for (const auto& [name, list] : named)
        groups[name] = {name, list.text, list.listA, list.listB, list.value};
    return groups;
}

std::map<std::string, NamedStringList> NamedOf(const FindByFilterGroups& groups) {
    std::map<std::string, NamedStringList> named;
    for (const auto& [name, group] : groups)
        named[name] = {name, group.criterion, group.conditions, group.codes, group.caseSensitive};
    return named;
}

} // namespace

FindByFilterResult FilterAdapters::RunFindByFilter(const FindByFilterRequest& request) {
    // A caller may bring its own settings; history, conditions, groups and stored sets are then
    // read from and written to those instead of the application's.
    RegData& settings = request.conditionStore ? *request.conditionStore : app_.m_settings;
    const int kind = static_cast<int>(request.kind);
    // The kind indexes findDialogs_, which has four slots, so any other value returns an empty
    // result before the array is touched.
    if (kind < 0 || kind > 3)
        return {};
    QPointer<CFindByFilterDlg>& dialog = findDialogs_[kind];
    // Also true when the parent window has deleted the dialog since the last use; a new one is
    // then made.
    if (!dialog)
        dialog = new CFindByFilterDlg(parent_ ? parent_() : nullptr);
    const FindState state = StateOf(settings, request.kind);
    // The dialog edits this converted copy, which is written back after it closes. The other three
    // lists are edited in place.
    FindByFilterGroups groups = GroupsOf(*state.groups);

    // The find-all option is passed on for kinds 0 to 2 only; for kind 3 it is 0 whatever the
    // request says.
    dialog->SetSearchContext(kind, request.findAllIdle && kind != 3 ? 1 : 0, request.caseSensitive,
                             request.includeLost, request.direction, request.text, request.lastCriterion);
    dialog->SetConditionStore(state.history, state.conditions, state.codes, &groups);
    FindByFilterFileState stores;
    FindByFilterSettingBase base;
    CLumbrixDoc* doc = app_.CurrentDocument();
    // Only the layer-1 and PS kinds have stored settings; for the others the store pointers keep
    // their defaults.
    if (request.kind == FindRecordKind::Layer1) {
        stores.l1Store = &settings.findL1Sets;
        stores.changed = &settings.l1FindSetMarks;
    } else if (request.kind == FindRecordKind::Ps) {
        stores.psStore = &settings.findPsSets;
        stores.changed = &settings.psFindSetMarks;
    }
    if (doc) {
        // These are copies of the active filter, so the dialog's base does not follow later
        // changes to the document. A database named in the request takes the place of the
        // document's own for the modem type table.
        base.l1Modules = doc->Engine().filterSet.l1Modules;
        base.psModules = doc->Engine().filterSet.psModules;
        base.psSaps = doc->Engine().filterSet.psSaps;
        base.ftMode = BuildModemTypeTable(request.database ? request.database : &doc->Engine().primaryDb,
                                          base.l1Modules, base.modemTypes);
    }
    dialog->SetSettingStores(stores, base,
                             state.groupsFile ? GetProgramFolder() + "/" + state.groupsFile : std::string());
    if (request.kind == FindRecordKind::Ps)
        dialog->SetFindInOptions(&settings.psFindFlags);
    int32_t sim = request.chosenSim;
    // Bit 0 and bit 1 become two separate flags: 2 gives false and true, 3 gives both true. They
    // are packed the same way into the result below.
    std::vector<bool> timeBits = {(request.simOptionBits & 1) != 0, (request.simOptionBits & 2) != 0};
    if (request.kind == FindRecordKind::Layer1)
        dialog->SetTimeOptions(&timeBits, &sim, std::max(1, request.simCount));
    // Rows are counted in 64 bits but the dialog takes 32, so row 3000000000 is passed as
    // 2147483647. A negative row means there is none, and the dialog is not told.
    if (request.lastRow >= 0)
        dialog->SetLastIndex(static_cast<int32_t>(std::min<int64_t>(request.lastRow, INT32_MAX)));
    // A stored setting is edited in the "Filter" sheet with one page.
    dialog->SetSettingEditor([this, &settings, doc](int k, const std::string& name, bool exists, bool modify) {
        // The set is edited as a copy and stored under its name only after OK, so a cancelled
        // sheet leaves the stored set alone. A new set starts from the document's active filter,
        // or empty without a document. The exists flag must be right, because operator[] would add
        // an empty set for a missing name.
        FilterSheetParts parts;
        parts.suspended = modify && doc && doc->IsPaused();
        if (k == 0) {
            std::vector<L1ModuleEntry> edited =
                exists ? settings.findL1Sets[name]
                       : (doc ? doc->Engine().filterSet.l1Modules : std::vector<L1ModuleEntry>());
            parts.l1Modules = &edited;
            if (!RunFilterSheet(parts).accepted)
                return false;
            settings.findL1Sets[name] = std::move(edited);
            return true;
        }
        // Only the first pair of PS maps is handed over, so the sheet shows a single PS page and
        // the slave filter plays no part here.
        PsFindSet edited = exists ? settings.findPsSets[name] : PsFindSet{};
        if (!exists && doc)
            edited = {doc->Engine().filterSet.psModules, doc->Engine().filterSet.psSaps};
        parts.psModules = &edited.psModules;
        parts.psSaps = &edited.psSaps;
        if (!RunFilterSheet(parts).accepted)
            return false;
        settings.findPsSets[name] = std::move(edited);
        return true;
    });

    const int code = GetControlChooser().RunDialog(*dialog);
    *state.groups = NamedOf(groups);
    // The dialog object lives on after this call while groups does not, so its pointer is taken
    // back; the three lists in the settings stay connected.
    dialog->SetConditionStore(state.history, state.conditions, state.codes, nullptr);

    FindByFilterResult result;
    // The result is filled whatever the code is, so the caller must check the code before acting
    // on the rest.
    result.code = code;
    result.caseSensitive = dialog->GetCaseSensitive() != 0;
    result.includeLost = dialog->GetIncludeLost() != 0;
    result.direction = dialog->GetDirection();
    result.criterion = dialog->criterion;
    result.group = dialog->GetFindText();
    result.simOptionBits = (timeBits.size() > 0 && timeBits[0] ? 1 : 0) | (timeBits.size() > 1 && timeBits[1] ? 2 : 0);
    result.chosenSim = sim;
    result.byTime = dialog->rangeMode == 1;
    result.fromRow = dialog->rangeFrom;
    result.toRow = dialog->rangeTo;
    result.msBefore = dialog->msBefore;
    result.msAfter = dialog->msAfter;
    // The chosen SIM is remembered for layer 1 even when the dialog was cancelled.
    if (request.kind == FindRecordKind::Layer1)
        settings.l1FindValue = sim;
    return result;
}

bool FilterAdapters::EvaluateCriterion(FindRecordKind kind, const std::string& criterion,
                                       const OperandMatch& matchOperand, bool& syntaxError) {
    const FindState state = StateOf(app_.m_settings, kind);
    return EvaluateFindByFilterCriterion(criterion, *state.codes, matchOperand, syntaxError);
}

bool FilterAdapters::CriterionOperand(FindRecordKind kind, int32_t index, std::string& text) {
    const FindState state = StateOf(app_.m_settings, kind);
    // The index counts from 0 in the kind's conditions: with three of them, 2 is the last valid
    // one and 3 returns false. On false the text is left untouched.
    if (index < 0 || static_cast<size_t>(index) >= state.conditions->size())
        return false;
    text = (*state.conditions)[static_cast<size_t>(index)];
    return true;
}
