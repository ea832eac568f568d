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
// Offered: the "Filter" sheet (CFilterSheet with CL1FilterPage and
// CPSFilterPage), the named-filter list (CFilterListDlg), the default-filter
// dialog and find by filter (CFindByFilterDlg, one object per record kind,
// on the settings' state of that kind; its criteria are evaluated with the
// kind's codes without the window).
#include <functional>
#include <memory>

#include <QPointer>
#include <string>
#include <vector>

#include "FilterServices.h"

#include "CL1FilterPage.h"
#include "CPSFilterPage.h"

class CLumbrixApp;
class CLumbrixDoc;
class CSetDefaultFilterDlg;
class LumbrixDocViews;
class QWidget;

class FilterAdapters : public FilterServices {
public:
    // parent: the window the dialogs belong to (may give null).
    FilterAdapters(CLumbrixApp& app, std::function<QWidget*()> parent);
    ~FilterAdapters() override;

    bool Offers(FilterWindow window) const override;
    // The windows of a document (its views are made, retitled and closed by
    // the filter list); without it no views are touched.
    void SetDocViews(std::function<LumbrixDocViews*(const CLumbrixDoc*)> docViews) {
        docViews_ = std::move(docViews);
    }

    FilterListResult RunFilterList(CLumbrixDoc& doc, RegData& settings,
                                   const std::function<void(int32_t l1ViewKey)>& closeL1FilterView) override;
    FilterSheetResult RunFilterSheet(const FilterSheetParts& parts) override;

    FindByFilterResult RunFindByFilter(const FindByFilterRequest& request) override;
    using FilterServices::CriterionOperand;
    using FilterServices::EvaluateCriterion;
    bool EvaluateCriterion(FindRecordKind kind, const std::string& criterion, const OperandMatch& matchOperand,
                           bool& syntaxError) override;
    bool CriterionOperand(FindRecordKind kind, int32_t index, std::string& text) override;
    // Without a kind: the layer-1 kind's.
    bool EvaluateCriterion(const std::string& criterion, const OperandMatch& matchOperand,
                           bool& syntaxError) override {
        return EvaluateCriterion(FindRecordKind::Layer1, criterion, matchOperand, syntaxError);
    }
    bool CriterionOperand(int32_t index, std::string& text) override {
        return CriterionOperand(FindRecordKind::Layer1, index, text);
    }

    void SetFilterSources(const PsModuleMap& psModules, const PsSapMap& psSaps, const PsModuleMap& slavePsModules,
                          const PsSapMap& slaveSaps, const std::vector<L1ModuleEntry>& l1Modules) override;
    bool ApplyDefaultFilter(const std::string& name) override;
    bool RunDefaultFilterDialog() override;
    FilterSetting DefaultFilterParts() const override { return result_; }

    // The selection of the dialog's last confirmed use.
    const std::vector<int>& LastDefaultFilterSelection() const { return lastSelection_; }

    // The default-filter dialog from these parts with the last selection
    // (kept after OK); true when confirmed, result its five parts.
    bool RunDefaultFilterDialogFrom(const FilterSetting& sources, FilterSetting& result);

    // What the filter pages read of the program for a document (may be null).
    CL1FilterPage::Context L1PageContext(CLumbrixDoc* doc) const;
    CPSFilterPage::Context PsPageContext(CLumbrixDoc* doc);

private:
    // Hands the dialog the document, the sources and the log.
    void Prepare(CSetDefaultFilterDlg& dialog, FilterSetting& sources);

    CLumbrixApp& app_;
    std::function<QWidget*()> parent_;
    // The starting filter of the next use (copies of the caller's parts).
    FilterSetting sources_;
    FilterSetting result_;
    std::vector<int> lastSelection_;
    std::function<LumbrixDocViews*(const CLumbrixDoc*)> docViews_;
    // One dialog object per record kind, kept between uses (its name counter
    // and SIM count live on); children of the main frame, so guarded.
    QPointer<class CFindByFilterDlg> findDialogs_[4];
};
