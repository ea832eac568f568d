#pragma once
// The program's filter windows behind the shell's FilterServices: the
// default-filter dialog (CSetDefaultFilterDlg) and the default filters by
// name, over the application's list of default filters, the current
// document's database and imported files and its information log. The last
// selection of the dialog is kept here for the next use.
//
//   FilterAdapters filters(app, [&shell] { return shell.MainFrame(); });
//   services.filters = &filters;      // ShellServices, by the program
//
// Only the default-filter window is offered so far; the commands of the
// others stay disabled.
#include <functional>
#include <string>
#include <vector>

#include "FilterServices.h"

class CLumbrixApp;
class CSetDefaultFilterDlg;
class QWidget;

class FilterAdapters : public FilterServices {
public:
    // parent: the window the dialogs belong to (may give null).
    FilterAdapters(CLumbrixApp& app, std::function<QWidget*()> parent);
    ~FilterAdapters() override;

    bool Offers(FilterWindow window) const override;

    void SetFilterSources(const PsModuleMap& psModules, const PsSapMap& psSaps, const PsModuleMap& slavePsModules,
                          const PsSapMap& slaveSaps, const std::vector<L1ModuleEntry>& l1Modules) override;
    bool ApplyDefaultFilter(const std::string& name) override;
    bool RunDefaultFilterDialog() override;
    FilterSetting DefaultFilterParts() const override { return result_; }

    // The selection of the dialog's last confirmed use.
    const std::vector<int>& LastDefaultFilterSelection() const { return lastSelection_; }

private:
    // Hands the dialog the document, the sources and the log.
    void Prepare(CSetDefaultFilterDlg& dialog);

    CLumbrixApp& app_;
    std::function<QWidget*()> parent_;
    // The starting filter of the next use (copies of the caller's parts).
    FilterSetting sources_;
    FilterSetting result_;
    std::vector<int> lastSelection_;
};
