// Filter > Set filter in the program as it is built, connected to the
// simulated target: the "Filter" sheet shows the "L1 Filter" and "PS Filter"
// pages over the target's database, and OK sends the four filter commands;
// in multi-filter mode the same command opens "Filter List", whose new
// filters get their views.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "CColorTreeCtrl.h"
#include "CComboListCtrl.h"
#include "CFilterListDlg.h"
#include "CFilterSheet.h"
#include "CLumbrixApp.h"
#include "CMainFrame.h"
#include "CPSFilterPage.h"
#include "CSetDefaultFilterDlg.h"
#include "CTreeEdit.h"
#include "ControlChooser.h"
#include "LogDatabaseBlock.h"
#include "LoopbackTarget.h"
#include "LumbrixDoc.h"
#include "LumbrixTran.h"
#include "MainCommandIds.h"
#include "MainMenus.h"
#include "ProgramWindows.h"
#include "QtShell.h"
#include "QtTestEnvironment.h"
#include "SampleTargetConnect.h"
#include "SimTarget.h"

namespace {

// Answers the filter windows as a person would: looks at the sheet, switches
// every PS module off and presses OK; in the filter list adds two filters,
// naming them, and presses OK.
class FilterPerson : public ControlChooser {
public:
    int RunDialog(QDialog& dialog) override {
        if (auto* sheet = dynamic_cast<CFilterSheet*>(&dialog))
            return RunSheet(*sheet);
        if (auto* list = dynamic_cast<CFilterListDlg*>(&dialog))
            return RunList(*list);
        return QDialog::Rejected;
    }
    int RunSheet(CFilterSheet& sheet) {
        sheet.show();
        QApplication::processEvents();
        for (int i = 0; i < sheet.Tabs()->count(); ++i)
            tabs.push_back(sheet.Tabs()->tabText(i).toStdString());
        activePage = sheet.ActivePage();
        sheet.SetActivePage(1);
        CPSFilterPage* ps = sheet.PsPage(1);
        if (!ps || !ps->Tree())
            return QDialog::Rejected;
        QStandardItemModel* model = ps->Tree()->Model();
        for (int i = 0; i < model->rowCount(); ++i)
            modules.push_back(model->item(i)->text().toStdString());
        sapRows = ps->LevelList()->rowCount();
        ps->Tree()->expand(model->index(0, 0));
        QApplication::processEvents();
        screenshot = QDir::current().absoluteFilePath("filter_sheet.png");
        sheet.grab().save(screenshot, "PNG");
        QTest::mouseClick(ps->Button(CPSFilterPage::kAllOffId), Qt::LeftButton);
        QTest::mouseClick(sheet.OkButton(), Qt::LeftButton);
        return sheet.result();
    }
    int RunList(CFilterListDlg& list) {
        list.show();
        QApplication::processEvents();
        for (const char* name : {"GSM", "UMTS"}) {
            QTest::mouseClick(list.Control<QPushButton>(CFilterListDlg::IDC_ADD), Qt::LeftButton);
            list.NameEdit()->setText(name);
            QTest::keyClick(list.NameEdit(), Qt::Key_Return);
        }
        QApplication::processEvents();
        list.grab().save(QDir::current().absoluteFilePath("filter_list.png"), "PNG");
        QTest::mouseClick(list.Control<QPushButton>(1), Qt::LeftButton);
        return list.result();
    }
    std::vector<std::string> tabs;
    std::vector<std::string> modules;
    int activePage = -1;
    int sapRows = 0;
    QString screenshot;
};

// On the sheet's "PS Filter" page presses "Apply Default"; in the default
// filter list ticks "Signalling" and presses "&Set"; then OK on the sheet.
class ApplyDefaultPerson : public ControlChooser {
public:
    int RunDialog(QDialog& dialog) override {
        if (auto* sheet = dynamic_cast<CFilterSheet*>(&dialog)) {
            sheet->show();
            QApplication::processEvents();
            sheet->SetActivePage(1);
            CPSFilterPage* ps = sheet->PsPage(1);
            if (!ps)
                return QDialog::Rejected;
            QTest::mouseClick(ps->Button(CPSFilterPage::kApplyDefaultId), Qt::LeftButton);
            QTest::mouseClick(sheet->OkButton(), Qt::LeftButton);
            return sheet->result();
        }
        auto* filters = dynamic_cast<CSetDefaultFilterDlg*>(&dialog);
        if (!filters)
            return QDialog::Rejected;
        filters->show();
        QApplication::processEvents();
        const auto items = filters->Tree()->findItems("Signalling", Qt::MatchExactly | Qt::MatchRecursive);
        if (items.isEmpty())
            return QDialog::Rejected;
        items.front()->setCheckState(0, Qt::Checked);
        defaultListShown = true;
        QTest::mouseClick(filters->Control<QPushButton>(1), Qt::LeftButton);
        return dialog.result();
    }
    bool defaultListShown = false;
};

constexpr const char* kFilterCommands[] = {"TST_SET_L1_TRC_FILTER", "TST_SET_PRIM_MOD_FILTER",
                                           "TST_SET_PS_TRC_FILTER", "TST_SET_PRIM_SAP_FILTER"};

class FilterSheetConnectedTest : public testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(LoadDatabaseFile(LUMBRIX_SAMPLE_DB, targetDb, &error)) << error;
        SimTargetOptions options;
        options.frames = 200;
        options.bytesPerSecond = 1.5e6;
        target = std::make_unique<SimTarget>(targetDb.primaryDb, targetDb.l1Groups, options);
        const std::string slave = target->OpenPty(&error);
        ASSERT_FALSE(slave.empty()) << error;
        ASSERT_TRUE(target->Start());
        shell.SetUnattended(true);
        app.SetWindows(&shell);
        ASSERT_TRUE(windows.Create());
        shell.MainFrame()->resize(1300, 900);
        shell.MainFrame()->show();
        ASSERT_NO_FATAL_FAILURE(ConnectToSampleTarget(app, shell, slave));
    }
    void TearDown() override {
        SetControlChooser(nullptr);
        if (app.m_loggingState.State() == LiveState::Connected)
            app.Disconnect("", false, "");
    }
    // Triggers Filter > Set filter with the person (or `answering`) answering.
    void SetFilter(ControlChooser* answering = nullptr) {
        SetControlChooser(answering ? answering : &person);
        shell.UpdateCommands();
        QAction* action = shell.MainFrame()->Menus().Action(kCmdSetFilter);
        ASSERT_NE(action, nullptr);
        ASSERT_TRUE(action->isEnabled());
        action->trigger();
        SetControlChooser(nullptr);
    }
    // The commands the target received after `before`, until the four
    // filter commands came (the target reads them on its own thread).
    std::set<std::string> FilterCommandsAfter(size_t before) {
        std::set<std::string> sent;
        QTest::qWaitFor(
            [&] {
                const std::vector<TstCommand> commands = target->Commands();
                for (size_t i = before; i < commands.size(); ++i)
                    sent.insert(commands[i].name);
                return std::all_of(std::begin(kFilterCommands), std::end(kFilterCommands),
                                   [&](const char* name) { return sent.count(name) != 0; });
            },
            20000);
        return sent;
    }

    LumbrixTran targetDb;
    std::unique_ptr<SimTarget> target;
    CLumbrixApp app;
    QtShell shell{app};
    ProgramWindows windows{app, shell};
    FilterPerson person;
};

TEST_F(FilterSheetConnectedTest, SetFilterShowsTheSheetAndOkSendsTheFilters) {
    const size_t before = target->CommandCount();
    SetFilter();
    EXPECT_EQ(person.tabs, (std::vector<std::string>{"L1 Filter", "PS Filter"}));
    EXPECT_EQ(person.activePage, 0);
    EXPECT_FALSE(person.screenshot.isEmpty());
    // The target database's modules, sorted; the SAPs of the database.
    EXPECT_NE(std::find(person.modules.begin(), person.modules.end(), "MOD_RRC"), person.modules.end());
    EXPECT_TRUE(std::is_sorted(person.modules.begin(), person.modules.end()));
    EXPECT_GT(person.sapRows, 0);
    // "All Off" and OK: the active filter has every module off.
    const TraceFilterSet& active = app.CurrentDocument()->Engine().filterSet;
    int32_t rrc = 0;
    ASSERT_TRUE(active.FindModuleId("MOD_RRC", rrc));
    EXPECT_EQ(active.psModules.at(rrc).on, 0);
    const std::set<std::string> sent = FilterCommandsAfter(before);
    for (const char* name : kFilterCommands)
        EXPECT_TRUE(sent.count(name)) << name << " " << testing::PrintToString(sent);
    const std::vector<std::string> info = InfoLines(*app.CurrentDocument());
    EXPECT_NE(std::find(info.begin(), info.end(), "[LumInfo] Set filter from dialog."), info.end())
        << testing::PrintToString(info);
}

// Settings that keep no single-filter parts (a workspace written before any
// database came): "Apply Default" starts from the active filter and adds the
// chosen default filter to it instead of clearing it.
TEST_F(FilterSheetConnectedTest, ApplyDefaultWithNoKeptFilterStartsFromTheActiveFilter) {
    RegData& settings = app.m_settings;
    settings.savedL1Filters.clear();
    settings.savedPsModuleFilters.clear();
    settings.savedSapFilters.clear();
    settings.unsavedPsModuleFilters.clear();
    settings.unsavedSapFilters.clear();
    TraceFilterSet& active = app.CurrentDocument()->Engine().filterSet;
    const size_t l1 = active.l1Modules.size(), modules = active.psModules.size(), saps = active.psSaps.size();
    ASSERT_GT(l1, 0u);
    ASSERT_GT(modules, 0u);
    ASSERT_GT(saps, 0u);
    int32_t rrc = 0;
    ASSERT_TRUE(active.FindModuleId("MOD_RRC", rrc));
    active.psModules.at(rrc).on = 0;
    ApplyDefaultPerson applying;
    SetFilter(&applying);
    EXPECT_TRUE(applying.defaultListShown);
    EXPECT_EQ(active.l1Modules.size(), l1);
    EXPECT_EQ(active.psModules.size(), modules);
    EXPECT_EQ(active.psSaps.size(), saps);
    ASSERT_EQ(active.psModules.count(rrc), 1u);
    EXPECT_EQ(active.psModules.at(rrc).on, 1); // from "Signalling"
}

TEST_F(FilterSheetConnectedTest, MultiFilterModeOpensTheListAndNewFiltersGetTheirViews) {
    app.m_settings.multiFilterMode = 1;
    SetFilter();
    const std::vector<FilterSetting>& named = app.m_settings.namedFilters;
    ASSERT_EQ(named.size(), 2u);
    EXPECT_EQ(named[0].name, "GSM");
    EXPECT_EQ(named[1].name, "UMTS");
    CLumbrixDoc& doc = *app.CurrentDocument();
    for (const FilterSetting& filter : named) {
        EXPECT_NE(doc.PsModules().FindWindow(-filter.viewSlot - 2), nullptr) << filter.name;
        EXPECT_NE(doc.ViewStates().GetView(filter.viewSlot + 3), nullptr) << filter.name;
    }
}

} // namespace
