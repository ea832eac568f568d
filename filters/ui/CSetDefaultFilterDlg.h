#pragma once
// "Default Filter List" (dialog 209): the default filters of "Lumbrix.ini"
// and of the imported files in a tree with check boxes, grouped under "MMI",
// "PS", "Others" and "Import" ("(" names at the top level); "&Set" unites
// the ticked filters into the result, "&Import..." reads one more file,
// "Clear &All" unticks everything. The list and its rules are
// DefaultFilterList's; the dialog shows them.
//
//   CSetDefaultFilterDlg dialog(app.defaultFilters, parent);
//   dialog.SetDocument(&database, &doc.importedFiles);
//   dialog.SetFilterSources(&ps, &saps, &slavePs, &slaveSaps, &l1);
//   dialog.SetSelection(lastSelection);      // ticked again, groups expanded
//   if (dialog.exec() == QDialog::Accepted) { lastSelection = dialog.Selection(); dialog.Result(); }
//
// Messages go through the common message box; "&Set" logs its line through
// the log sink (CLumbrixApp::LogLumInfo).
#include <functional>
#include <string>
#include <vector>

#include "CommonDialog.h"
#include "DefaultFilterList.h"

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

class CSetDefaultFilterDlg : public CommonDialog {
public:
    static constexpr int kTreeId = 1936;
    static constexpr int kSelectedNamesId = 1938;
    static constexpr int kImportId = 1418;
    static constexpr int kClearAllId = 1950;
    static constexpr const char* kInstruction = "Please wake up\nthe target first\nbefore pressing\nthe \"set \" button.";

    // defaultFilters: the application's list (not owned).
    explicit CSetDefaultFilterDlg(std::vector<FilterSetting>& defaultFilters, QWidget* parent = nullptr);
    ~CSetDefaultFilterDlg() override;

    // The current document's master database and imported files (both
    // null: no document).
    void SetDocument(const TargetTypeDB* database, std::vector<std::string>* importedFiles);
    void SetLogSink(std::function<void(const std::string&)> sink);
    // The five parts the result starts from (not owned).
    void SetFilterSources(const PsModuleMap* psModules, const PsSapMap* psSaps, const PsModuleMap* slavePsModules,
                          const PsSapMap* slaveSaps, const std::vector<L1ModuleEntry>* l1Modules);
    // The selection of the last use, ticked when the dialog fills; after
    // "&Set" the new one.
    void SetSelection(std::vector<int> selection) { list_.SetSelectedIndices(std::move(selection)); }
    const std::vector<int>& Selection() const { return list_.SelectedIndices(); }

    bool LoadDefaultFilters() { return list_.LoadDefaultFilters(); }
    // The named default filter into the result, without showing anything.
    bool ApplyDefaultFilter(const std::string& name) { return list_.ApplyDefaultFilter(name); }
    const FilterSetting& Result() const { return list_.Result(); }
    DefaultFilterList& List() { return list_; }

    // "&Import..." with the file chosen.
    void ImportFile(const std::string& path);

    QTreeWidget* Tree() const { return tree_; }
    // The selected-names text (static 1938).
    QString SelectedNamesText() const;
    // The filter item of a position in the list; null when not shown.
    QTreeWidgetItem* ItemOf(int position) const;
    // The group item of that caption ("MMI", "PS", "Others", "Import").
    QTreeWidgetItem* GroupItem(const QString& caption) const;
    // Ticked filter positions in tree order (each top-level item, then its
    // children).
    std::vector<int> TickedPositions() const;

    void OnClearAll();
    // "&Set": stays open with a message when nothing is ticked.
    void accept() override;

protected:
    void OnInitDialog() override;

private:
    void InsertFilter(int position, QTreeWidgetItem* parentOverride);
    void UpdateSelectedNames();
    void OnImport();
    template <class Visit> void ForEachInTreeOrder(Visit visit) const;

    DefaultFilterList list_;
    QTreeWidget* tree_;
    QLabel* selectedNames_;
    bool filling_ = false;
};
