// "PS Filter" offscreen: filling and saving the maps, the commands, the
// filter file commands on a sheet, and the "Filter" sheet itself.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStandardItem>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTest>

#include <string>
#include <vector>

#include "CColorTreeCtrl.h"
#include "CComboListCtrl.h"
#include "CFilterSheet.h"
#include "CL1FilterPage.h"
#include "CPSFilterPage.h"
#include "CommonHelpers.h"
#include "DebugDump.h"
#include "FilterExportFile.h"
#include "FilterTextSection.h"
#include "FilterItems.h"
#include "ProgramFolder.h"
#include "QtTestEnvironment.h"
#include "TempDir.h"

namespace {

// Tests the PS page first alone and then inside the filter sheet, always against filter data the
// tests own. A page copies the module and SAP maps into its tree and level list; presses change
// only those until OnOK, SaveToFilter or the sheet's accept writes the maps. Import and applying a
// default filter differ: they change the active filter at once and then reload the pages. ModuleAt
// builds input and expected items alike, with the listed class indexes on, so that whole items can
// be compared.
PsModuleItem ModuleAt(const std::string& name, int32_t id, uint8_t on, std::initializer_list<int> classes = {}) {
    PsModuleItem m = Module(name, on, classes);
    m.moduleId = id;
    return m;
}

// Holds the maps and the suspended flag, while each test makes its own page. The page is a local
// variable and so is destroyed before the maps it points to.
class PsPage : public ::testing::Test {
protected:
    void SetUp() override {
        SetCommonMessageBox([this](std::string_view text, std::string_view) { messages.emplace_back(text); });
        // This list is shared by the whole process and decides how many class rows each module
        // gets, four here. TearDown clears it so that other tests do not inherit it.
        TraceClassNames() = {"TRACE_FUNC", "TRACE_ERROR", "TRACE_WARNING", "TRACE_STATE"};
        modules = {{0, ModuleAt("MOD_RRC", 0, 1, {0})},
                   {1, ModuleAt("MOD_BCHS", 1, 1, {0, 1, 2})},
                   {2, ModuleAt("MOD_CC", 2, 0, {3})},
                   {3, ModuleAt("END_OF_MOD_ID", 3, 0)}};
        // The low three bits of the flags are the level and the higher bits are options: 0x3B is
        // level 3 with the options 0x38.
        saps = {{0, Sap("RRC_SAP", 0x02)}, {1, Sap("CC_SAP", 0x3B)}, {2, Sap("LAST_SAP_CODE", 0)}};
    }
    void TearDown() override {
        SetCommonMessageBox({});
        TraceClassNames().clear();
    }
    // Sets no context, so a test that needs one calls SetContext before Open.
    void Open(CPSFilterPage& p) {
        p.SetFilterSources(&modules, &saps, &suspended, -1, &colours, &sapColours);
        p.OnInitDialog();
        p.resize(760, 460);
        p.show();
        QApplication::processEvents();
    }
    std::vector<std::string> TopRows(CPSFilterPage& p) const {
        std::vector<std::string> rows;
        QStandardItemModel* model = p.Tree()->Model();
        for (int i = 0; i < model->rowCount(); ++i)
            rows.push_back(model->item(i)->text().toStdString());
        return rows;
    }
    // Returns null for a module that has no row, such as MOD_BCHS, so ask only for names that are
    // shown.
    QStandardItem* Row(CPSFilterPage& p, const char* name) const {
        QStandardItemModel* model = p.Tree()->Model();
        for (int i = 0; i < model->rowCount(); ++i)
            if (model->item(i)->text() == name)
                return model->item(i);
        return nullptr;
    }
    static void Press(CPSFilterPage& p, int id) { QTest::mouseClick(p.Button(id), Qt::LeftButton); }

    PsModuleMap modules;
    PsSapMap saps;
    int32_t suspended = 0;
    TraceClassColorMap colours;
    SapColorMap sapColours;
    std::vector<std::string> messages;
};

TEST_F(PsPage, SortedModulesWithoutTheHiddenOneStoredOffAtOk) {
    CPSFilterPage page;
    Open(page);
    EXPECT_EQ(page.windowTitle(), "PS Filter");
    // Rows are sorted by name, not by map key. MOD_BCHS is in the map but gets no row.
    EXPECT_EQ(TopRows(page), (std::vector<std::string>{"END_OF_MOD_ID", "MOD_CC", "MOD_RRC"}));
    EXPECT_EQ(Row(page, "MOD_RRC")->rowCount(), 4);
    EXPECT_EQ(page.Legend()->text().toStdString(), CPSFilterPage::kLegend);
    // The legend stands beside the list inside the "SAP" box, level with the
    // list's bottom.
    const QRect box = page.findChild<QWidget*>(QString::number(CPSFilterPage::kListBoxId))->geometry();
    const QRect legend = page.Legend()->geometry();
    const QRect list = page.LevelList()->geometry();
    // QRect::right() is the last pixel inside the rectangle, so this distance leaves nine free
    // pixels between list and legend.
    EXPECT_EQ(legend.left(), list.right() + 10);
    EXPECT_EQ(legend.bottom(), list.bottom());
    EXPECT_LE(legend.right(), box.right());
    EXPECT_GE(legend.width(), page.Legend()->sizeHint().width());
    EXPECT_EQ(page.LevelList()->rowCount(), 3);
    EXPECT_EQ(page.LevelList()->item(0, 0)->text(), "CC_SAP");
    EXPECT_FALSE(page.IsTreeModified());
    page.OnOK();
    // Nothing was modified, yet OK writes: the module without a row is stored off and loses its
    // classes 0, 1 and 2, while the shown modules keep their values.
    EXPECT_EQ(modules.at(1), ModuleAt("MOD_BCHS", 1, 0));
    EXPECT_EQ(modules.at(0), ModuleAt("MOD_RRC", 0, 1, {0}));
    EXPECT_EQ(modules.at(2), ModuleAt("MOD_CC", 2, 0, {3}));
}

TEST_F(PsPage, LevelZeroStoresZeroFlagsAndOtherLevelsKeepTheirOptions) {
    saps.at(0).flags = 0xF8; // options set, level 0
    CPSFilterPage page;
    Open(page);
    page.OnOK();
    // The options are dropped along with level 0, so 0xF8 becomes 0. The SAP at level 3 keeps 0x3B
    // unchanged.
    EXPECT_EQ(saps.at(0).flags, 0);
    EXPECT_EQ(saps.at(1).flags, 0x3B);
}

TEST_F(PsPage, TenClassNamesShowTenChildrenAndTheOtherFlagsStay) {
    TraceClassNames().assign(10, "TRACE_X");
    // Classes 12 and 15 lie beyond the ten names, so they have no row in which a user could see or
    // change them.
    modules.at(0).classOn[12] = 1;
    modules.at(0).classOn[15] = 1;
    CPSFilterPage page;
    Open(page);
    EXPECT_EQ(Row(page, "MOD_RRC")->rowCount(), 10);
    Press(page, CPSFilterPage::kAllOnId);
    page.OnOK();
    for (int c = 0; c < 10; ++c)
        EXPECT_EQ(modules.at(0).classOn[static_cast<size_t>(c)], 1) << c;
    // All On reaches only the classes with a row. Class 10 stays off and classes 12 and 15 stay
    // on, so saving must not rewrite flags the tree does not show.
    EXPECT_EQ(modules.at(0).classOn[10], 0);
    EXPECT_EQ(modules.at(0).classOn[12], 1);
    EXPECT_EQ(modules.at(0).classOn[15], 1);
}

TEST_F(PsPage, ErrorWarningButtons) {
    CPSFilterPage page;
    Open(page);
    // Classes 1 and 2 are TRACE_ERROR and TRACE_WARNING in the names set by SetUp.
    Press(page, CPSFilterPage::kErrorWarningActiveId);
    EXPECT_TRUE(page.IsTreeModified());
    page.SaveToFilter();
    // Only the module that is on gets error and warning.
    EXPECT_EQ(modules.at(0), ModuleAt("MOD_RRC", 0, 1, {0, 1, 2}));
    EXPECT_EQ(modules.at(2), ModuleAt("MOD_CC", 2, 0, {3}));
    Press(page, CPSFilterPage::kErrorWarningAllId);
    page.SaveToFilter();
    // The variant for all modules also switches the module itself on, and it adds to the classes
    // already there: class 3 stays, 1 and 2 join it.
    EXPECT_EQ(modules.at(2), ModuleAt("MOD_CC", 2, 1, {1, 2, 3}));
    EXPECT_EQ(modules.at(3), ModuleAt("END_OF_MOD_ID", 3, 1, {1, 2}));
}

TEST_F(PsPage, LevelButtonsAndCancelLeavesTheMaps) {
    const PsModuleMap modulesBefore = modules;
    const PsSapMap sapsBefore = saps;
    CPSFilterPage page;
    Open(page);
    Press(page, CPSFilterPage::kAllOffId);
    Press(page, CPSFilterPage::kLevel4Id);
    EXPECT_TRUE(page.IsLevelListModified());
    // The SAPs start at levels 2, 3 and 0, so a 4 in any row comes from the button.
    EXPECT_EQ(page.LevelList()->GetSapLevel(2), 4);
    page.OnCancel();
    EXPECT_EQ(modules, modulesBefore);
    EXPECT_EQ(saps, sapsBefore);
}

TEST_F(PsPage, CaptionsOfExpandAndTheColourButtonsAlternate) {
    colours.colors[0] = {0x112233, 0x112233, 0x112233, 0x112233};
    int repaints = 0;
    CPSFilterPage page;
    CPSFilterPage::Context context;
    // Counts how often the page asks for the PS views to be repainted.
    context.invalidatePSViews = [&repaints] { ++repaints; };
    page.SetContext(context);
    Open(page);
    // Each caption is the one expected after a press. It names the next action, so "Restore Color"
    // means the colours have just been reset.
    const std::vector<std::pair<int, std::vector<const char*>>> cases = {
        {CPSFilterPage::kExpandId, {"Collapse All", "Expand All", "Collapse All"}},
        {CPSFilterPage::kTreeColourId, {"Restore Color", "Reset Color", "Restore Color"}},
        {CPSFilterPage::kListColourId, {"Restore Color", "Reset Color"}},
    };
    for (const auto& [id, captions] : cases) {
        for (const char* caption : captions) {
            Press(page, id);
            EXPECT_EQ(page.Button(id)->text().toStdString(), caption) << id;
        }
    }
    // Three presses on the tree colour button and two on the list colour button; the three on the
    // expand button ask for no repaint.
    EXPECT_EQ(repaints, 5);
    EXPECT_NE(colours.GetTraceClassColor(0, 0), 0x112233); // white after the third tree press
}

TEST_F(PsPage, SuspendedFlagDisablesTreeAndList) {
    suspended = 1;
    CPSFilterPage page;
    Open(page);
    EXPECT_FALSE(page.Tree()->isEnabled());
    EXPECT_FALSE(page.LevelList()->isEnabled());
}

TEST_F(PsPage, ReloadShowsTheGivenMapsAndMarksBothModified) {
    CPSFilterPage page;
    Open(page);
    PsModuleMap other = modules;
    other.at(2).on = 1;
    other.at(2).classOn = {};
    other.at(2).classOn[1] = 1;
    PsSapMap otherSaps = saps;
    // 0x8C is level 4 with the options 0x88. As the level is not zero, OK stores the options too.
    otherSaps.at(0).flags = 0x8C;
    // Only the page takes over these maps. The filter's own maps keep their old values until OK,
    // which is why the reload marks both parts modified.
    page.ReloadFromFilter(other, otherSaps);
    EXPECT_TRUE(page.IsTreeModified());
    EXPECT_TRUE(page.IsLevelListModified());
    page.OnOK();
    EXPECT_EQ(modules.at(2), ModuleAt("MOD_CC", 2, 1, {1}));
    EXPECT_EQ(saps.at(0).flags, 0x8C);
}

TEST_F(PsPage, DebugDumpLinesAtOk) {
    TempDir dir;
    SetProgramFolder(dir.Path());
    for (char c : std::string("start"))
        DebugDumpKeyHook(c);
    ASSERT_TRUE(IsDebugDumpOpen());
    CPSFilterPage page;
    Open(page);
    page.OnOK();
    // The dump is closed before its file is read back below.
    ResetDebugDump();
    ResetProgramFolder();
    const std::string text = ReadWholeFile(dir.File("Lumbrix.dmp"));
    EXPECT_NE(text.find("\nPS Trace/Primitive - MOD_RRC: 1\n\tClass 0: 1\n\tClass 1: 0\n"), std::string::npos);
    // All sixteen class flags are dumped, although only four classes have names here.
    EXPECT_NE(text.find("\tClass 15: 0\n"), std::string::npos);
    // The flags are written in decimal: 0x3B is 59.
    EXPECT_NE(text.find("\nPS Sap - CC_SAP: 59"), std::string::npos);
}

// ---------------------------------------------------------------- on a sheet

class PsSheet : public PsPage {
protected:
    void SetUp() override {
        // The base has to run first, because the active filter copies the maps it fills. After
        // that, changes to the active filter do not reach the fixture's own maps.
        PsPage::SetUp();
        active.l1Modules = {L1Module("L1_A", 1, {{"A_H", 1}, {"A_M", 0}})};
        active.psModules = modules;
        active.psSaps = saps;
    }
    // A sheet of the active filter: L1 page, master PS page.
    void Build(CFilterSheet& sheet) {
        l1 = new CL1FilterPage;
        CL1FilterPage::Context l1Context;
        l1Context.activeL1Part = &active.l1Modules;
        l1Context.filterPart = [this](int) { return &active.l1Modules; };
        l1->SetContext(l1Context);
        l1->SetFilterSources(&active.l1Modules, &suspended, -1, nullptr);
        // The order of the AddPage calls gives the page numbers: L1 is 0 and PS is 1.
        sheet.AddPage(l1);
        ps = new CPSFilterPage;
        CPSFilterPage::Context context;
        context.activeFilter = &active;
        // These callbacks take the place of the file and default filter dialogs. They read path,
        // choice and defaults when called, so a test can set those after Build.
        context.askImportPath = [this] { return std::optional<std::string>(path); };
        context.askExport = [this] { return std::optional<CPSFilterPage::ExportChoice>(choice); };
        context.chooseDefaultFilters = [this](FilterSetting& result) {
            result = defaults;
            return true;
        };
        ps->SetContext(context);
        ps->SetFilterSources(&active.psModules, &active.psSaps, &suspended, -1, &colours, &sapColours);
        sheet.AddPage(ps);
    }
    void Show(CFilterSheet& sheet) {
        sheet.show();
        QApplication::processEvents();
    }

    TraceFilterSet active;
    CL1FilterPage* l1 = nullptr;
    CPSFilterPage* ps = nullptr;
    TempDir dir;
    std::string path;
    CPSFilterPage::ExportChoice choice;
    FilterSetting defaults;
};

TEST_F(PsSheet, OpensOnTheChosenPageWithOkFocusedAndMakesPagesWhenShown) {
    CFilterSheet sheet(QStringLiteral("Filter"), nullptr, 1);
    Build(sheet);
    Show(sheet);
    EXPECT_EQ(sheet.windowTitle(), "Filter");
    EXPECT_EQ(sheet.ActivePage(), 1);
    EXPECT_EQ(sheet.Tabs()->tabText(0), "L1 Filter");
    EXPECT_EQ(sheet.Tabs()->tabText(1), "PS Filter");
    EXPECT_TRUE(sheet.OkButton()->hasFocus());
    EXPECT_TRUE(sheet.IsPageCreated(1));
    // A page is created when it is first shown, so the L1 page does not exist as a window until
    // its tab is chosen.
    EXPECT_FALSE(sheet.IsPageCreated(0));
    sheet.SetActivePage(0);
    EXPECT_TRUE(sheet.IsPageCreated(0));
    Press(*ps, CPSFilterPage::kAllOffId);
    // Accepting saves the PS page although the L1 page is the one in front.
    sheet.accept();
    EXPECT_EQ(active.psModules.at(0).on, 0);
}

TEST_F(PsSheet, ExportThenImportThroughTheFileReloadsThePages) {
    CFilterSheet sheet(QStringLiteral("Filter"), nullptr, 1);
    Build(sheet);
    Show(sheet);
    sheet.SetActivePage(0);
    // The export saves the pages first: the file holds "All Off".
    Press(*ps, CPSFilterPage::kAllOffId);
    path = dir.File(kFilterExportFileName);
    // The middle value picks the format: 1 writes the file that Import reads, 0 a text section in
    // an ini file.
    choice = {"", 1, path};
    Press(*ps, CPSFilterPage::kExportId);
    ASSERT_TRUE(messages.empty()) << messages.front();
    // The export has already saved the page into the active filter, before any OK.
    EXPECT_EQ(active.psModules.at(0).on, 0);
    // Back on, then the import brings the file's state into the filter and
    // the pages.
    active.psModules.at(0).on = 1;
    // The page has to show the module as on again; otherwise the import would find it off already
    // and prove nothing.
    ps->ReloadFromFilter(active.psModules, active.psSaps);
    Press(*ps, CPSFilterPage::kImportId);
    ASSERT_TRUE(messages.empty()) << messages.front();
    EXPECT_EQ(active.psModules.at(0).on, 0);
    // The file carries the level, not the single options: 0x3B has level 3, and 3 with 0xF8 gives
    // 0xFB.
    EXPECT_EQ(active.psSaps.at(1).flags, 0xFB); // level 3 of 0x3B, 0xF8 options
    EXPECT_TRUE(l1->IsModified());
    // Accepting saves the pages once more. A page still holding the state from before the import
    // would put the old values back.
    sheet.accept();
    EXPECT_EQ(active.psModules.at(0).on, 0);
    EXPECT_EQ(active.psSaps.at(1).flags, 0xFB);
}

TEST_F(PsSheet, RefusedImportChangesNothing) {
    CFilterSheet sheet(QStringLiteral("Filter"), nullptr, 1);
    Build(sheet);
    Show(sheet);
    path = dir.File("bad.bin");
    // The length is given because the data contains zero bytes, at which a plain C string would
    // end.
    ASSERT_TRUE(WriteWholeFile(path, std::string("\xCD\xAB\x54\x24\x01\0\0\0\xFF\xFF\0\0", 12)));
    const TraceFilterSet before = active;
    Press(*ps, CPSFilterPage::kImportId);
    EXPECT_EQ(messages, std::vector<std::string>{kFilterFileBadFormat});
    // Comparing the whole filter set shows that a refused file is not applied in part either.
    EXPECT_EQ(active, before);
    EXPECT_FALSE(l1->IsModified());
}

TEST_F(PsSheet, ExportAsIniAppendsADefaultFilterSection) {
    CFilterSheet sheet(QStringLiteral("Filter"), nullptr, 1);
    Build(sheet);
    Show(sheet);
    path = dir.File("mine.ini");
    // The file already has a section, which must still stand unchanged in front of the new one.
    ASSERT_TRUE(WriteWholeFile(path, "[Kept]\nMOD_CC = TRACE_ALLON\n"));
    choice = {"Mine", 0, path};
    Press(*ps, CPSFilterPage::kExportId);
    const std::string text = ReadWholeFile(path);
    // rfind with position 0 can match only at the very start, so this checks what the file begins
    // with. The name "Mine" becomes the section "DefaultFilter_Mine".
    EXPECT_EQ(text.rfind("[Kept]\nMOD_CC = TRACE_ALLON\n[DefaultFilter_Mine]\n;L1 Filter", 0), 0u) << text;
    EXPECT_NE(text.find("MOD_RRC = TRACE_FUNC"), std::string::npos) << text;
    const std::string end = std::string("\n\n") + kFilterSectionSeparator + "\n";
    EXPECT_EQ(text.substr(text.size() - end.size()), end);
    // A folder that does not exist: the message, nothing written.
    choice.path = dir.File("no/such/mine.ini");
    Press(*ps, CPSFilterPage::kExportId);
    // The list holds this one message, so the first export reported nothing.
    EXPECT_EQ(messages, std::vector<std::string>{kFilterFileExportFailed});
}

TEST_F(PsSheet, ApplyDefaultWritesTheActiveFilterAndShowsIt) {
    CFilterSheet sheet(QStringLiteral("Filter"), nullptr, 1);
    Build(sheet);
    Show(sheet);
    defaults.l1Modules = {L1Module("L1_A", 0, {{"A_H", 0}, {"A_M", 1}})};
    defaults.psModules = modules;
    // MOD_CC is off in the active filter and on in the default one, so the change can be seen.
    defaults.psModules.at(2).on = 1;
    defaults.psSaps = saps;
    Press(*ps, CPSFilterPage::kApplyDefaultId);
    EXPECT_EQ(active.l1Modules, defaults.l1Modules);
    EXPECT_EQ(active.psModules.at(2).on, 1);
    // The sheet opened on the PS page and the L1 page was never shown, yet it is marked modified
    // as well.
    EXPECT_TRUE(l1->IsModified());
    EXPECT_TRUE(ps->IsTreeModified());
    // Cancel: the default filter stays (it changed the filter at once).
    sheet.reject();
    EXPECT_EQ(active.psModules.at(2).on, 1);
}

// In the page of the "Filter" sheet at its size (and wider), every SAP name,
// a long one among them, shows whole between its level chooser (53 pixels from the
// row's left) and its colour swatch (a row height wide), and the tree still
// shows its names whole.
TEST_F(PsPage, SapNamesShowWholeInTheLevelList) {
    saps = {{0, Sap("RRC_SAP", 2)},           {1, Sap("SESS_SNDCP_SAP", 2)},     {2, Sap("LLC_SNDCP_SAP", 2)},
            {3, Sap("RRC_MEAS_REPORT_SAP", 2)}, {4, Sap("GMM_SMS_PAGING_CONTROL_SAP", 2)}, {5, Sap("LAST_SAP_CODE", 0)}};
    for (const QSize size : {QSize(898, 474), QSize(1100, 560)}) {
        CPSFilterPage page;
        Open(page);
        page.resize(size);
        page.Tree()->expandAll();
        // Lets the layout take the new size before anything is measured.
        QApplication::processEvents();
        CComboListCtrl* list = page.LevelList();
        ASSERT_EQ(list->rowCount(), 6);
        for (int row = 0; row < list->rowCount(); ++row) {
            const QModelIndex index = list->model()->index(row, 0);
            const QString name = index.data().toString();
            const QRect cell = list->visualRect(index);
            // What is left for the name is the cell width less the 53 pixels of the chooser and
            // the swatch, which is as wide as the row is high.
            EXPECT_LE(list->fontMetrics().horizontalAdvance(name), cell.width() - 53 - cell.height())
                << size.width() << ": " << name.toStdString();
            EXPECT_LE(cell.right(), list->viewport()->width()) << size.width() << ": the row is cut";
        }
        // QTreeView makes sizeHintForColumn protected, while it is public in QAbstractItemView,
        // hence the reference to the base class.
        const QAbstractItemView& tree = *page.Tree();
        EXPECT_GE(tree.viewport()->width(), tree.sizeHintForColumn(0)) << size.width();
    }
}

TEST_F(PsPage, ImportOnAOnePageSheetAppliesAndAsksForLoggingMode) {
    TempDir dir;
    TraceFilterSet active;
    active.psModules = modules;
    active.psSaps = saps;
    FilterExportImages images;
    std::string error;
    // The images are taken while MOD_RRC is still on; it is switched off afterwards, so the 1 at
    // the end can come only from the file.
    ASSERT_TRUE(BuildFilterExportImages(active, -1, images, error));
    const std::string path = dir.File(kFilterExportFileName);
    ASSERT_TRUE(WriteFilterExportFile(path, images, error));
    active.psModules.at(0).on = 0;
    CFilterSheet sheet(QStringLiteral("Filter"), nullptr, 0);
    auto* page = new CPSFilterPage;
    CPSFilterPage::Context context;
    context.activeFilter = &active;
    context.askImportPath = [&path] { return std::optional<std::string>(path); };
    page->SetContext(context);
    // The page shows the fixture's maps, while the import writes to the active filter of the
    // context, so the result is checked in active.
    page->SetFilterSources(&modules, &saps, &suspended, -1, &colours, &sapColours);
    sheet.AddPage(page);
    sheet.show();
    QApplication::processEvents();
    Press(*page, CPSFilterPage::kImportId);
    // On a sheet with the L1 page the same import gives no message; here the PS page is the only
    // one.
    EXPECT_EQ(messages, std::vector<std::string>{CPSFilterPage::kEnterLoggingModeText});
    EXPECT_EQ(active.psModules.at(0).on, 1);
}

} // namespace
