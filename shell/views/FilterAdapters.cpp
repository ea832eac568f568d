#include "FilterAdapters.h"

#include "CLumbrixApp.h"
#include "CSetDefaultFilterDlg.h"
#include "CommonDialog.h"
#include "ControlChooser.h"
#include "DefaultFilterList.h"
#include "LumbrixDoc.h"

FilterAdapters::FilterAdapters(CLumbrixApp& app, std::function<QWidget*()> parent)
    : app_(app), parent_(std::move(parent)) {}

FilterAdapters::~FilterAdapters() = default;

bool FilterAdapters::Offers(FilterWindow window) const {
    return window == FilterWindow::DefaultFilter;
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

void FilterAdapters::Prepare(CSetDefaultFilterDlg& dialog) {
    CLumbrixDoc* doc = app_.CurrentDocument();
    if (doc)
        dialog.SetDocument(&doc->Engine().primaryDb, &doc->ImportedDefaultFilterFiles());
    else
        dialog.SetDocument(nullptr, nullptr);
    dialog.SetFilterSources(&sources_.psModules, &sources_.psSaps, &sources_.slavePsModules, &sources_.slaveSaps,
                            &sources_.l1Modules);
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

bool FilterAdapters::RunDefaultFilterDialog() {
    CSetDefaultFilterDlg dialog(app_.m_defaultFilters, parent_ ? parent_() : nullptr);
    Prepare(dialog);
    dialog.SetSelection(lastSelection_);
    if (GetControlChooser().RunDialog(dialog) != QDialog::Accepted)
        return false;
    lastSelection_ = dialog.Selection();
    result_ = dialog.Result();
    return true;
}
