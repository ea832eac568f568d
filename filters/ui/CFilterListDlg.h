#pragma once
// "Filter List" (dialog 208): the named filters of the multi-filter mode.
// Every change is made at once on the settings' named-filter list and the
// document's views: "&Add Filter..." makes "New Filter" (copies of the
// document's active parts) in the smallest free view slot with its layer-1
// view (key slot + 3) and PS view (key -slot - 2) and starts renaming it in
// place; "&Del Filter" and the Delete key remove the selected filter and
// close its two frames; "&Rename..." edits the name in place; "&Edit..."
// opens the "Filter" sheet on it; "A&pply Default..." fills it from default
// filters; "E&xport..." and "&Import..." exchange the whole list with a
// multi-filter file (NamedFilterList). Only OK closes it; the caller reads
// L1Changed and PsChanged afterwards.
//
//   CFilterListDlg dialog(doc, settings, parent);
//   dialog.SetContext(context);              // views, pages, choosers
//   dialog.exec();
//   if (dialog.L1Changed()) ...
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "CL1FilterPage.h"
#include "CPSFilterPage.h"
#include "CommonDialog.h"
#include "FilterSetting.h"

class CEditListCtrl;
class CFilterSheet;
class CLumbrixDoc;
class CTreeEdit;
class LumbrixDocViews;
class QMenu;
class RegData;

class CFilterListDlg : public CommonDialog {
public:
    enum {
        IDD = 208,
        IDC_LIST = 1178,
        IDC_ADD = 1176,
        IDC_DELETE = 1177,
        IDC_RENAME = 1182,
        IDC_EDIT = 1181,
        IDC_APPLY_DEFAULT = 1183,
        IDC_IMPORT = 1406,
        IDC_EXPORT = 1407,
        IDC_NAME_EDIT = 128,
        ID_RENAME = 40163,
        ID_EDIT = 40162,
        ID_APPLY_DEFAULT = 40168,
    };

    // What the dialog reads of the program.
    struct Context {
        // The document's windows; null: no views are made or closed.
        LumbrixDocViews* views = nullptr;
        // Closes the frame of a deleted filter's layer-1 view (the shell
        // marks it closable first); empty: the frame is closed here.
        std::function<void(int32_t l1ViewKey)> closeL1FilterView;
        // The pages of "Edit...": their contexts (the filter part and index
        // are the dialog's) and the colour tables.
        CL1FilterPage::Context l1Page;
        CPSFilterPage::Context psPage;
        TraceClassColorMap* moduleColours = nullptr;
        SapColorMap* sapColours = nullptr;
        // The default-filter dialog from the filter's five parts with the
        // main frame's last selection (kept there after OK): true when
        // confirmed with at least one filter chosen, result the five parts.
        std::function<bool(const FilterSetting& sources, FilterSetting& result)> chooseDefaultFilters;
        // The multi-filter file ("Multi-filter file (*.ini)|*.ini||"): a
        // save dialog (save) or an open dialog; nothing when cancelled.
        // Empty: the file dialogs.
        std::function<std::optional<std::string>(bool save)> askMultiFilterPath;
        // Runs the "Filter" sheet of "Edit..."; empty: the control chooser.
        std::function<int(CFilterSheet& sheet)> runSheet;
    };

    CFilterListDlg(CLumbrixDoc& doc, RegData& settings, QWidget* parent = nullptr);
    ~CFilterListDlg() override;

    void SetContext(Context context) { context_ = std::move(context); }

    bool L1Changed() const { return l1Changed_ != 0; }
    bool PsChanged() const { return psChanged_ != 0; }

    // The commands (as their buttons and menu entries).
    void OnAddFilter();
    void OnDeleteFilter();
    void OnRename();
    void OnEdit();
    void OnApplyDefault();
    void OnExport();
    void OnImport();
    // A command id of the buttons or the context menu.
    void RunCommand(int id);
    // The right click on the list at a point of its viewport: ends a running
    // rename, else with a row selected opens the context menu there (popup
    // false: prepared only). The menu, or null.
    QMenu* OnListRightClick(const QPoint& at, bool popup = true);

    // The rename in place: the row's label under the name edit, ended by
    // Enter, a click outside it, a click in the dialog, a right click on the
    // list or the dialog closing.
    void StartRename(int row);
    void EndRename();
    bool IsRenaming() const { return editedRow_ >= 0; }

    CEditListCtrl* List() const { return list_; }
    CTreeEdit* NameEdit() const { return nameEdit_; }
    QMenu* ContextMenu() const { return menu_; }
    int SelectedRow() const;
    void SelectRow(int row);

protected:
    void OnInitDialog() override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void done(int result) override;

private:
    std::vector<FilterSetting>& Filters();
    FilterSetting ActiveParts() const;
    void OpenViews(const FilterSetting& filter);
    void CloseViews(const FilterSetting& filter);
    void SetViewTitles(const FilterSetting& filter);
    void AppendRow(const std::string& name);
    // Stops the document's processing in logging state 3; true when stopped.
    bool StopProcessingIfRunning();
    void StartProcessing();
    std::optional<std::string> AskPath(bool save);

    CLumbrixDoc& doc_;
    RegData& settings_;
    Context context_;
    uint8_t l1Changed_ = 0;
    uint8_t psChanged_ = 0;
    CTreeEdit* nameEdit_ = nullptr;
    int editedRow_ = -1;
    bool endingRename_ = false;
    CEditListCtrl* list_ = nullptr;
    QMenu* menu_ = nullptr;
};
