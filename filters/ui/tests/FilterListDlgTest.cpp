// "Filter List" offscreen on a document with its views: slots and views of
// new filters, rename in place, delete, the multi-filter file and "Edit...".
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QTest>

#include <optional>
#include <string>
#include <vector>

#include "CEditListCtrl.h"
#include "CFilterListDlg.h"
#include "CFilterSheet.h"
#include "CTreeEdit.h"
#include "CommonHelpers.h"
#include "DocViewsRig.h"
#include "FilterItems.h"
#include "NamedFilterList.h"
#include "QtTestEnvironment.h"
#include "RegData.h"
#include "TempDir.h"

namespace {

// The document's host, recording the processing stops and starts.
class ProcessingHost : public ConsoleDocHost {
public:
    // Both overrides write to one vector, so a test can check the order of the calls as well as
    // their number.
    std::vector<std::string> processing;
    void StopProcessing() override { processing.push_back("stop"); }
    void StartProcessing() override { processing.push_back("start"); }
};

// SetUp builds the document and its views but no dialog. A test calls AddFilters first and Open
// afterwards, so that the dialog starts with those filters in its list.
class FilterList : public ::testing::Test {
protected:
    void SetUp() override {
        // Message boxes are collected in messages, so none waits for a click during the test.
        SetCommonMessageBox([this](std::string_view text, std::string_view) { messages.emplace_back(text); });
        host.quiet = true;
        host.loggingState = 2;
        host.settings.AddWorksheet("Worksheet 1");
        doc = std::make_unique<CLumbrixDoc>(host);
        views = std::make_unique<LumbrixDocViews>(*doc, windows);
        // One PS module with key 1 and one L1 module make up the document's own filter set; the
        // tests look for key 1 in the named filters.
        doc->Engine().filterSet.psModules = {{1, Module("MOD_MM", 1, {0})}};
        doc->Engine().filterSet.l1Modules = {L1Module("L1_A", 1, {{"A_H", 1}})};
    }
    void TearDown() override {
        // The dialog holds references to the document and the views, so it goes first; the views
        // refer to the document and go before it.
        dialog.reset();
        windows.area.closeAllSubWindows();
        // Closing a subwindow need not destroy it, so the frames still listed are deleted here.
        // subWindowList returns a copy, which the deletions do not disturb.
        for (QMdiSubWindow* frame : windows.area.subWindowList())
            delete frame;
        views.reset();
        doc.reset();
        // The handler set in SetUp captures this fixture and must not outlive it.
        SetCommonMessageBox({});
    }
    std::vector<FilterSetting>& Filters() { return host.settings.namedFilters; }
    // Named filters with these slots, each with its two views open.
    void AddFilters(std::initializer_list<int> viewSlots) {
        // Slot 3 gives the filter "F3" with the views "L1 : Filter (F3)" and "Filter (F3)". The
        // slot, not the index in the list, forms the view keys.
        for (int slot : viewSlots) {
            Filters().push_back(MakeNamedFilter({}, "F" + std::to_string(slot), slot));
            views->ShowL1View(L1FilterViewKey(slot), "L1 : Filter (F" + std::to_string(slot) + ")");
            views->ShowPSModuleView(PsFilterViewKey(slot), "Filter (F" + std::to_string(slot) + ")");
        }
    }
    void Open() {
        dialog = std::make_unique<CFilterListDlg>(*doc, host.settings);
        CFilterListDlg::Context context;
        context.views = views.get();
        // Reads path when asked, so a test may set or change it after Open.
        context.askMultiFilterPath = [this](bool) { return path; };
        // Takes the place of running the sheet: it records the page count and answers Rejected, so
        // no modal loop starts.
        context.runSheet = [this](CFilterSheet& sheet) {
            sheetPages = sheet.PageCount();
            return static_cast<int>(QDialog::Rejected);
        };
        dialog->SetContext(context);
        dialog->show();
        QApplication::processEvents();
    }
    QMdiSubWindow* PsFrame(int slot) const {
        return LumbrixDocViews::FrameOf(doc->PsModules().FindWindow(PsFilterViewKey(slot)));
    }
    QMdiSubWindow* L1Frame(int slot) const {
        return LumbrixDocViews::FrameOf(doc->ViewStates().GetView(L1FilterViewKey(slot)));
    }
    std::vector<std::string> Rows() const {
        std::vector<std::string> rows;
        for (int r = 0; r < dialog->List()->rowCount(); ++r)
            rows.push_back(dialog->List()->item(r, 0)->text().toStdString());
        return rows;
    }
    // Name and slot in one string, such as "GSM@0", so one comparison covers names, slots and
    // order.
    std::vector<std::string> Names() {
        std::vector<std::string> names;
        for (const FilterSetting& f : Filters())
            names.push_back(f.name + "@" + std::to_string(f.viewSlot));
        return names;
    }
    // Ends a rename the way a user does, with Return in the edit field; the rename must already be
    // running.
    void Rename(const char* text) {
        dialog->NameEdit()->setText(QString::fromUtf8(text));
        QTest::keyClick(dialog->NameEdit(), Qt::Key_Return);
    }

    ProcessingHost host;
    RecordingWindowHost windows;
    std::unique_ptr<CLumbrixDoc> doc;
    std::unique_ptr<LumbrixDocViews> views;
    std::unique_ptr<CFilterListDlg> dialog;
    // Answer to the dialog's question for a multi-filter file, for import and export alike; empty
    // until a test sets it.
    std::optional<std::string> path;
    int sheetPages = 0;
    std::vector<std::string> messages;
    TempDir dir;
};

TEST_F(FilterList, AddTakesTheFirstFreeSlotOpensBothViewsAndStartsTheRename) {
    // Slots 0, 1 and 3 are taken, so the new filter must fill the gap at 2 rather than get 4.
    AddFilters({0, 1, 3});
    Open();
    EXPECT_EQ(dialog->windowTitle(), "Filter List");
    EXPECT_EQ(Rows(), (std::vector<std::string>{"F0", "F1", "F3"}));
    EXPECT_EQ(dialog->SelectedRow(), 0);
    QTest::mouseClick(dialog->Control<QPushButton>(CFilterListDlg::IDC_ADD), Qt::LeftButton);
    ASSERT_EQ(Filters().size(), 4u);
    EXPECT_EQ(Filters().back().name, kNewFilterName);
    EXPECT_EQ(Filters().back().viewSlot, 2);
    // A new filter starts with the document's current PS modules, not with an empty set.
    EXPECT_EQ(Filters().back().psModules, doc->Engine().filterSet.psModules);
    ASSERT_NE(PsFrame(2), nullptr);
    ASSERT_NE(L1Frame(2), nullptr);
    EXPECT_TRUE(PsFrame(2)->isVisible());
    EXPECT_EQ(PsFrame(2)->windowTitle(), "Filter (New Filter)");
    EXPECT_EQ(L1Frame(2)->windowTitle(), "L1 : Filter (New Filter)");
    EXPECT_TRUE(dialog->L1Changed());
    EXPECT_TRUE(dialog->PsChanged());
    EXPECT_TRUE(dialog->IsRenaming());
    EXPECT_TRUE(dialog->NameEdit()->isVisible());
    Rename("GSM");
    EXPECT_FALSE(dialog->IsRenaming());
    EXPECT_EQ(Filters().back().name, "GSM");
    EXPECT_EQ(Rows().back(), "GSM");
    EXPECT_EQ(PsFrame(2)->windowTitle(), "Filter (GSM)");
    EXPECT_TRUE(dialog->isVisible()); // Enter ended the rename only
}

TEST_F(FilterList, TwentyFiltersAddNothing) {
    // Slots 0 to 19 are all in use, so there is no free one to give out.
    AddFilters({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19});
    Open();
    const size_t frames = windows.area.subWindowList().size();
    // Calls the handler itself, so the limit is checked there and not through the state of a
    // button.
    dialog->OnAddFilter();
    EXPECT_EQ(Filters().size(), 20u);
    EXPECT_EQ(windows.area.subWindowList().size(), frames);
    EXPECT_FALSE(dialog->L1Changed());
}

TEST_F(FilterList, RenameToNothingGivesEmptyParentheses) {
    AddFilters({4});
    Open();
    dialog->OnRename();
    ASSERT_TRUE(dialog->IsRenaming());
    EXPECT_EQ(dialog->NameEdit()->text(), "F4");
    // The whole name is selected, so typing replaces it.
    EXPECT_EQ(dialog->NameEdit()->selectedText(), "F4");
    Rename("");
    EXPECT_EQ(Filters()[0].name, "");
    EXPECT_EQ(PsFrame(4)->windowTitle(), "Filter ()");
    EXPECT_EQ(L1Frame(4)->windowTitle(), "L1 : Filter ()");
    // A right click on the list ends a running rename; then it opens the menu.
    dialog->OnRename();
    dialog->NameEdit()->setText("X");
    EXPECT_EQ(dialog->OnListRightClick({5, 5}, false), nullptr);
    // The first click returned no menu but stored the text typed so far, as Return would; only the
    // second click gets the menu.
    EXPECT_EQ(Filters()[0].name, "X");
    QMenu* menu = dialog->OnListRightClick({5, 5}, false);
    ASSERT_NE(menu, nullptr);
    std::vector<std::string> entries;
    for (QAction* action : menu->actions())
        entries.push_back(action->isSeparator() ? "-" : action->text().toStdString());
    EXPECT_EQ(entries, (std::vector<std::string>{"Rename", "-", "Edit...", "Apply Default Filter..."}));
}

TEST_F(FilterList, DeleteKeyDeletesAtOnceAndClosesBothFrames) {
    AddFilters({0, 5});
    // SetUp uses 2; this test sets 3 before the dialog opens and expects a stop and a start of
    // processing below.
    host.loggingState = 3;
    Open();
    dialog->SelectRow(1);
    // The frames may be destroyed by the delete; a QPointer then turns null where a plain pointer
    // would dangle.
    QPointer<QMdiSubWindow> ps = PsFrame(5);
    QPointer<QMdiSubWindow> l1 = L1Frame(5);
    ASSERT_TRUE(ps && l1);
    QTest::keyClick(dialog->List(), Qt::Key_Delete);
    QApplication::processEvents();
    // processEvents alone does not carry out deleteLater requests made outside a running event
    // loop, so they are delivered here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Names(), (std::vector<std::string>{"F0@0"}));
    EXPECT_EQ(Rows(), (std::vector<std::string>{"F0"}));
    // Destroyed or merely hidden are both accepted; the view must also be gone from the document,
    // which is checked next.
    EXPECT_TRUE(ps.isNull() || !ps->isVisible());
    EXPECT_TRUE(l1.isNull() || !l1->isVisible());
    EXPECT_FALSE(doc->PsModules().Contains(PsFilterViewKey(5)));
    EXPECT_FALSE(doc->ViewStates().Contains(L1FilterViewKey(5)));
    // Exactly one stop followed by one start for the whole deletion.
    EXPECT_EQ(host.processing, (std::vector<std::string>{"stop", "start"}));
    EXPECT_NE(PsFrame(0), nullptr);
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(FilterList, ImportTrimsNamesAndExportImportKeepsTheList) {
    AddFilters({3});
    Open();
    path = dir.File("multi.ini");
    // Three sections for three cases: a name with the "DefaultFilter_" prefix and one module line,
    // the same name with blanks around it, and a plain name.
    ASSERT_TRUE(WriteWholeFile(*path, "[DefaultFilter_GSM]\nMOD_MM = TRACE_ALLON\n[ GSM ]\n[UMTS]\n"));
    dialog->OnImport();
    EXPECT_TRUE(messages.empty());
    // The prefix and the blanks are gone, both "GSM" filters are kept, and slots are given anew
    // from 0. The old "F3" is replaced, not added to.
    EXPECT_EQ(Names(), (std::vector<std::string>{"GSM@0", "GSM@1", "UMTS@2"}));
    EXPECT_EQ(Rows(), (std::vector<std::string>{"GSM", "GSM", "UMTS"}));
    // The replaced filter's view in slot 3 has closed with it.
    EXPECT_EQ(PsFrame(3), nullptr);
    ASSERT_NE(PsFrame(2), nullptr);
    EXPECT_EQ(PsFrame(2)->windowTitle(), "Filter (UMTS)");
    // Only the first section names MOD_MM, so the module is on there and off in the second,
    // although both filters are called "GSM".
    EXPECT_EQ(Filters()[0].psModules.at(1).on, 1);
    EXPECT_EQ(Filters()[1].psModules.at(1).on, 0);

    path = dir.File("again.ini");
    // Writes the three filters to a new file and reads that file back, since both calls get the
    // same path. Names, order, slots and the module's state must survive the round trip.
    dialog->OnExport();
    dialog->OnImport();
    EXPECT_EQ(Names(), (std::vector<std::string>{"GSM@0", "GSM@1", "UMTS@2"}));
    EXPECT_EQ(Filters()[0].psModules.at(1).on, 1);
}

TEST_F(FilterList, AFileThatCannotBeReadKeepsTheList) {
    AddFilters({0, 1});
    Open();
    path = dir.File("missing.ini");
    dialog->OnImport();
    // Exactly one message, and the checks below show that filters and views were left alone: the
    // old list may go only after the file has been read.
    EXPECT_EQ(messages, std::vector<std::string>{kOpenMultiFilterFailed});
    EXPECT_EQ(Names(), (std::vector<std::string>{"F0@0", "F1@1"}));
    EXPECT_NE(PsFrame(1), nullptr);
    // A readable file without sections empties it.
    path = dir.File("empty.ini");
    ASSERT_TRUE(WriteWholeFile(*path, "; nothing\n"));
    dialog->OnImport();
    EXPECT_TRUE(Filters().empty());
    EXPECT_EQ(dialog->List()->rowCount(), 0);
    // Export to a folder that does not exist.
    path = dir.File("no/such/x.ini");
    dialog->OnExport();
    // Only the last message is compared, because the one from the failed import is still in the
    // vector.
    EXPECT_EQ(messages.back(), kSaveMultiFilterFailed);
}

TEST_F(FilterList, EditShowsThreePagesWithASlavePath) {
    AddFilters({0});
    Open();
    dialog->OnEdit();
    // No second database path is set yet, so the sheet has two pages.
    EXPECT_EQ(sheetPages, 2);
    // Changed while the dialog is open: the pages are chosen at each OnEdit, not once when the
    // dialog is created.
    host.settings.databasePath2 = "/slave.db";
    dialog->OnEdit();
    EXPECT_EQ(sheetPages, 3);
}

} // namespace
