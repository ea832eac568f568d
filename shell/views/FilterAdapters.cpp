#include "FilterAdapters.h"

#include "CFilterListDlg.h"
#include "CFilterSheet.h"
#include "CLumbrixApp.h"
#include "CSetDefaultFilterDlg.h"
#include "CommonDialog.h"
#include "ControlChooser.h"
#include "DefaultFilterList.h"
#include "FilterExportFile.h"
#include "LumbrixDoc.h"
#include "LumbrixDocViews.h"

FilterAdapters::FilterAdapters(CLumbrixApp& app, std::function<QWidget*()> parent)
    : app_(app), parent_(std::move(parent)) {}

FilterAdapters::~FilterAdapters() = default;

bool FilterAdapters::Offers(FilterWindow window) const {
    return window == FilterWindow::DefaultFilter || window == FilterWindow::FilterSheet;
}

void FilterAdapters::SetFilterSources(const PsModuleMap& psModules, const PsSapMap& psSaps,
                                      const PsModuleMap& slavePsModules, const PsSapMap& slaveSaps,
                                      const std::vector<L1ModuleEntry>& l1Modules) {
    sources_.psModules = psModules;
    sources_.psSaps = psSaps;
    sources_.slavePsModules = slavePsModules;
    sources_.slaveSaps = slaveSaps;
    sources_.l1Modules = l1Modules;
    result_ = sources_;
}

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
    result_ = list.Result();
    return true;
}

bool FilterAdapters::RunDefaultFilterDialogFrom(const FilterSetting& sources, FilterSetting& result) {
    FilterSetting start = sources;
    CSetDefaultFilterDlg dialog(app_.m_defaultFilters, parent_ ? parent_() : nullptr);
    Prepare(dialog, start);
    dialog.SetSelection(lastSelection_);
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
    context.loggingState = static_cast<int>(app_.m_loggingState.State());
    context.loggingMode = static_cast<int>(app_.m_loggingState.Mode());
    if (!doc)
        return context;
    context.database = &doc->Engine().primaryDb;
    context.activeL1Part = &doc->Engine().filterSet.l1Modules;
    std::vector<FilterSetting>* named = &app_.m_settings.namedFilters;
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
    context.namedFilters = &app_.m_settings.namedFilters;
    context.chooseDefaultFilters = [this](FilterSetting& result) {
        // The single-filter parts kept in the settings are the start.
        const RegData& settings = app_.m_settings;
        FilterSetting start;
        start.l1Modules = settings.savedL1Filters;
        start.psModules = settings.savedPsModuleFilters;
        start.psSaps = settings.savedSapFilters;
        start.slavePsModules = settings.unsavedPsModuleFilters;
        start.slaveSaps = settings.unsavedSapFilters;
        return RunDefaultFilterDialogFrom(start, result);
    };
    if (!doc)
        return context;
    context.activeFilter = &doc->Engine().filterSet;
    context.activeSlaveFilter = &doc->Engine().slaveFilterSet;
    context.sapStructSize = SapFilterStructSize(doc->Engine().primaryDb);
    context.invalidatePSViews = [this, doc] {
        if (LumbrixDocViews* views = docViews_ ? docViews_(doc) : nullptr)
            views->InvalidatePSModuleViews();
    };
    return context;
}

FilterSheetResult FilterAdapters::RunFilterSheet(const FilterSheetParts& parts) {
    CLumbrixDoc* doc = app_.CurrentDocument();
    RegData& settings = app_.m_settings;
    const int32_t suspended = parts.suspended ? 1 : 0;
    CFilterSheet sheet(QStringLiteral("Filter"), parent_ ? parent_() : nullptr, parts.firstPage);
    CL1FilterPage* l1 = nullptr;
    if (parts.l1Modules) {
        l1 = new CL1FilterPage;
        l1->SetContext(L1PageContext(doc));
        l1->SetFilterSources(parts.l1Modules, &suspended, -1, nullptr);
        sheet.AddPage(l1);
    }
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
    if (!result.accepted)
        return result;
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
    GetControlChooser().RunDialog(dialog);
    return {dialog.L1Changed(), dialog.PsChanged()};
}
