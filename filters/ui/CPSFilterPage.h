#pragma once
// "PS Filter" (page 167): which PS modules and trace classes are traced (a
// tree with check boxes and colour swatches) and the trace level of every
// SAP (the level list). It edits the module and SAP maps its creator hands
// it (the active filter, a named filter, the visible-message filter or a
// find dialog's copy); the edits reach the maps only at OK (or at the sheet's
// "Export"). "Import" and "Export" move a whole filter through
// "lumbrix_filter.bin" (FilterExportFile), "Export" also as a default-filter
// section of an .ini file; "Apply Default" fills the filter from default
// filters. Both "Import" and "Apply Default" change the filter at once.
//
//   CPSFilterPage page;
//   page.SetFilterSources(&ps, &saps, &suspended, -1, &settings.traceClassColors, &settings.sapColors);
//   page.SetContext(context);               // document, default filters
//   sheet.AddPage(&page);                    // OnInitDialog when first shown
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "FilterSetting.h"
#include "SettingsTypes.h"

class CColorTreeCtrl;
class CComboListCtrl;
class CFilterSheet;
class QGroupBox;
class QLabel;
class QPushButton;

class CPSFilterPage : public QWidget {
public:
    static constexpr int kTreeBoxId = 1031;
    static constexpr int kListBoxId = 1032;
    static constexpr int kLegendId = 1033;
    static constexpr int kAllOnId = 1035;
    static constexpr int kAllOffId = 1029;
    static constexpr int kErrorWarningAllId = 1039;
    static constexpr int kErrorWarningActiveId = 1043;
    static constexpr int kExpandId = 1034;
    static constexpr int kTreeColourId = 1030;
    static constexpr int kLevel0Id = 1036;
    static constexpr int kLevel2Id = 1040;
    static constexpr int kLevel4Id = 1037;
    static constexpr int kListColourId = 1038;
    static constexpr int kImportId = 1406;
    static constexpr int kExportId = 1407;
    static constexpr int kApplyDefaultId = 1183;
    static constexpr const char* kLegend =
        "0 : off\n1 : header\n2 : header + local\n3 : header + peer\n4 : header + local + peer";
    static constexpr const char* kHiddenModule = "MOD_BCHS";
    static constexpr const char* kEnterLoggingModeText = "Plese enter logging mode first.";
    static constexpr const char* kSaveMultiFilterFailedText = "Failed to save multi-filter setting.";

    // What the export dialog answered.
    struct ExportChoice {
        std::string name;
        int kind = 0; // 0 "*.ini", 1 "*.bin"
        std::string path;
    };

    // What the page reads of the program.
    struct Context {
        // The current document's active filter (the engine's master and
        // slave sets); null without a document: "Import", "Export" of the
        // file and "Apply Default" then do nothing.
        TraceFilterSet* activeFilter = nullptr;
        TraceFilterSet* activeSlaveFilter = nullptr;
        // The byte size of the database's "tst_set_prim_sap_filter_struct",
        // -1 when it has none.
        int32_t sapStructSize = -1;
        // Repaints the document's PS views (after a colour change).
        std::function<void()> invalidatePSViews;
        // The named filters, written by "Apply Default" on a page of a named
        // filter.
        std::vector<FilterSetting>* namedFilters = nullptr;
        // The default-filter dialog started from the settings' single-filter
        // parts with the last selection: true when confirmed with at least
        // one filter chosen, result then holding the five parts.
        std::function<bool(FilterSetting& result)> chooseDefaultFilters;
        // The import dialog ("Import filter"): the path, or nothing when
        // cancelled. Empty: CImportFilteDlg.
        std::function<std::optional<std::string>()> askImportPath;
        // The export dialog ("Export Filter"). Empty: CDlgSetExportFilterName.
        std::function<std::optional<ExportChoice>()> askExport;
    };

    explicit CPSFilterPage(QWidget* parent = nullptr);
    ~CPSFilterPage() override;

    // The maps edited, the logging-suspended flag, the filter index (-1 the
    // active filter) and the colour tables (all not owned).
    void SetFilterSources(PsModuleMap* moduleMap, PsSapMap* sapMap, const int32_t* suspendedFlag, int filterIndex,
                          TraceClassColorMap* moduleColours, SapColorMap* sapColours);
    void SetContext(Context context) { context_ = std::move(context); }
    // The sheet the page is on (set by CFilterSheet::AddPage).
    void SetSheet(CFilterSheet* sheet) { sheet_ = sheet; }

    // Creates and fills the tree and the level list.
    void OnInitDialog();
    // Saves into the maps, releases the tree's data and, while the debug
    // dump file is open, appends the maps to it.
    void OnOK();
    // Releases the tree's data; the maps stay as they were.
    void OnCancel();

    // The tree's and the list's states into the maps.
    void SaveToFilter();
    // Shows the maps' states (copies) in the tree and list; both modified.
    void ReloadFromFilter(PsModuleMap moduleMap, PsSapMap sapMap);
    bool IsTreeModified() const;
    bool IsLevelListModified() const;
    bool IsCreated() const { return tree_ != nullptr; }

    // The commands (as their buttons).
    void OnImport();
    void OnExport();
    void OnApplyDefault();

    // Writes the document's active filter as "lumbrix_filter.bin"; false
    // with the message shown.
    bool ExportActiveFilter(const std::string& path);
    // Reads the file into the four images; false with the message shown.
    static bool ImportFilterBin(const std::string& path, std::vector<uint8_t>& l1, std::vector<uint8_t>& modules,
                                std::vector<uint8_t>& traceClasses, std::vector<uint8_t>& sapLevels);
    static bool ExportFilterBin(const std::string& path, const std::vector<uint8_t>& l1,
                                const std::vector<uint8_t>& modules, const std::vector<uint8_t>& traceClasses,
                                const std::vector<uint8_t>& sapLevels);

    CColorTreeCtrl* Tree() const { return tree_; }
    CComboListCtrl* LevelList() const { return levelList_; }
    QPushButton* Button(int id) const;
    QLabel* Legend() const { return legend_; }
    int FilterIndex() const { return filterIndex_; }
    PsModuleMap* ModuleMap() const { return moduleMap_; }
    PsSapMap* SapMap() const { return sapMap_; }
    // The right margin of the tree and the list: 130 when "A" is 8 pixels
    // wide, else 170 (widened when the legend needs more).
    int RightMargin() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnCommand(int id);
    void PlaceControls();
    void FillTree();
    void FillList();
    void AppendDebugDump() const;
    // Sheet-wide steps of the file and default commands.
    int SheetPageCount() const;
    void SaveSheetPages();
    bool ExportIni(const ExportChoice& choice);
    void ShowImportedFilter();
    // A sheet of several pages: the L1 page modified and shown again, page 1
    // showing the master maps.
    void ReloadSheetPages(const PsModuleMap& masterModules, const PsSapMap& masterSaps);
    void ShowDefaultResult(const FilterSetting& result);

    PsModuleMap* moduleMap_ = nullptr;
    PsSapMap* sapMap_ = nullptr;
    const int32_t* suspendedFlag_ = nullptr;
    TraceClassColorMap* moduleColours_ = nullptr;
    SapColorMap* sapColours_ = nullptr;
    CColorTreeCtrl* tree_ = nullptr;
    CComboListCtrl* levelList_ = nullptr;
    bool treeColourToggle_ = true;
    bool listColourToggle_ = true;
    int filterIndex_ = -1;
    QGroupBox* treeBox_ = nullptr;
    QGroupBox* listBox_ = nullptr;
    QLabel* legend_ = nullptr;
    QPushButton* treeColour_ = nullptr;
    QPushButton* listColour_ = nullptr;
    QPushButton* expand_ = nullptr;
    std::vector<QPushButton*> treeButtons_;
    std::vector<QPushButton*> listButtons_;
    std::vector<QPushButton*> fileButtons_;
    CFilterSheet* sheet_ = nullptr;
    Context context_;
};
