// The compare commands of the PS view offscreen: both reach the context menu
// in compare-mark mode; with no compare program configured each command
// opens one read-only window with the unified diffs (Compare All: every
// partner's diff, headed by its records). Leaves a screenshot of the diff
// window beside the test program ("review_compare_diff.png").
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTest>

#include <memory>

#include "CCompareIndexDlg.h"
#include "CPSChildFrame.h"
#include "CSummaryView.h"
#include "CompareDiffWindow.h"
#include "ControlChooser.h"
#include "PsRecordCompare.h"
#include "PsTestSource.h"
#include "PsViewContext.h"
#include "PsViewRules.h"
#include "QtTestEnvironment.h"
#include "RegData.h"
#include "TraceListFakes.h"
#include "TraceListModel.h"

namespace {

// Accepts every dialog with the values it opens with, as a user pressing OK at once would, and
// counts them. The count tells a test how many questions a command asked.
struct AcceptDialogs : ControlChooser {
    AcceptDialogs() { SetControlChooser(this); }
    ~AcceptDialogs() override { SetControlChooser(nullptr); }
    int RunDialog(QDialog& dialog) override {
        ++runs;
        dialog.show();
        QCoreApplication::processEvents();
        dialog.accept();
        dialog.hide();
        return dialog.result();
    }
    int runs = 0;
};

// A trace of 20 records between two modules. Record i carries the number 100 + i, so record 7
// appears as 107 in the compared text. The context is built from source and settings, which are
// declared before it and so exist first and are destroyed after it.
struct CompareDoc {
    CompareDoc() : context(source, settings) {
        source.modules = {{5, "MOD_A"}, {6, "MOD_B"}};
        for (int i = 0; i < 20; ++i) {
            PS_Trc_Prim r = PsStamped(kPsPrimitive, static_cast<uint32_t>(100 + i), 133000000000000000ull + i * 10000);
            r.srcModId = 5;
            r.destModId = 6;
            source.Add(r);
        }
        context.Hooks().compareMarkMode = [] { return true; };
        // Collects the temporary files in the order the compare reports them; the tests check this
        // order, base first.
        context.Hooks().addTempFile = [this](const std::string& path) { tempFiles.push_back(path); };
    }
    PsTestSource source;
    RegData settings;
    PsViewContext context;
    FakeHost host;
    std::vector<std::string> tempFiles;
};

// The commands do not hand back the window they open, so it is searched for among the
// application's top-level widgets. Qt promises no order for these, so callers must not rely on
// one. Each test counts from zero and needs the windows of an earlier test to be gone.
std::vector<CompareDiffWindow*> DiffWindows() {
    std::vector<CompareDiffWindow*> windows;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = dynamic_cast<CompareDiffWindow*>(w))
            windows.push_back(d);
    return windows;
}

// Looks at the menu's own entries, not into submenus, and gives nullptr when the command is not
// there. An action without data reads as 0, so an id of 0 would match a separator.
QAction* ActionOf(QMenu& menu, int id) {
    for (QAction* a : menu.actions())
        if (a->data().toInt() == id)
            return a;
    return nullptr;
}

} // namespace

TEST(PsCompare, BothCommandsFromTheContextMenuOpenADiffWindowEach) {
    CompareDoc doc;
    CPSChildFrame frame(doc.context, -1, &doc.host);
    frame.resize(900, 500);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    CSummaryView& v = *frame.ListView();
    // Marked out of row order on purpose: Compare All must still list 12 before 15.
    for (int32_t record : {15, 7, 12})
        doc.context.ToggleMark(record);
    v.SelectRow(7);
    v.Table()->selectionModel()->select(v.Model()->index(12, 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    ASSERT_EQ(v.SelectedRows(), (std::vector<int64_t>{7, 12}));

    // The test owns the menu, and the menu owns its actions. It has to live until compareAll is
    // triggered near the end.
    std::unique_ptr<QMenu> menu(v.BuildContextMenu());
    QAction* compare = ActionOf(*menu, kPsCmdCompare);
    QAction* compareAll = ActionOf(*menu, kPsCmdCompareAll);
    ASSERT_TRUE(compare && compareAll);
    EXPECT_EQ(compare->text(), QStringLiteral("Compare"));
    EXPECT_EQ(compareAll->text(), QStringLiteral("Compare All ..."));
    ASSERT_TRUE(compare->isEnabled() && compareAll->isEnabled());

    compare->trigger();
    std::vector<CompareDiffWindow*> windows = DiffWindows();
    ASSERT_EQ(windows.size(), 1u);
    CompareDiffWindow* first = windows.front();
    // The window exists before its text does. Shown() is waited for, up to 30 seconds, and the
    // text is read only after that; reading it sooner could find it empty or incomplete.
    ASSERT_TRUE(QTest::qWaitFor([first] { return first->Shown(); }, 30000));
    EXPECT_TRUE(first->TextView()->isReadOnly());
    const std::string folder = PsRecordCompare::CompareFolder();
    EXPECT_EQ(doc.tempFiles, (std::vector<std::string>{folder + "/Cmp7.tmp", folder + "/Cmp12.tmp"}));
    const std::string text = first->TextView()->toPlainText().toStdString();
    // rfind with position 0 is a test for a prefix: the heading and the first file's line must
    // stand at the very start of the text.
    EXPECT_EQ(text.rfind("==== Record 7 : Record 12 ====\n--- " + folder + "/Cmp7.tmp", 0), 0u) << text;
    EXPECT_NE(text.find("\n+++ " + folder + "/Cmp12.tmp"), std::string::npos) << text;
    EXPECT_NE(text.find("\n@@ -1,"), std::string::npos) << text;
    // Record 7 is the old side of the diff, so its lines carry a minus; record 12 is the new side
    // and its lines carry a plus.
    EXPECT_NE(text.find("\n-Index:7\n-0 0 : 107 [Primitive]"), std::string::npos) << text;
    EXPECT_NE(text.find("\n+Index:12\n+0 0 : 112 [Primitive]"), std::string::npos) << text;
    EXPECT_TRUE(doc.host.messages.empty());

    first->show();
    QCoreApplication::processEvents();
    const QString shot = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("review_compare_diff.png"));
    EXPECT_TRUE(first->grab().save(shot, "PNG"));

    // Compare All: the base asked for (the first selected record offered),
    // then the marked partners in row order in a second window.
    AcceptDialogs dialogs;
    compareAll->trigger();
    EXPECT_EQ(dialogs.runs, 1); // the base only: two partners need no group
    windows = DiffWindows();
    ASSERT_EQ(windows.size(), 2u);
    // One of the two is the window of the first command, still open. The other is picked by
    // comparing pointers, since the order of the list is not fixed.
    CompareDiffWindow* all = windows.front() == first ? windows.back() : windows.front();
    ASSERT_TRUE(QTest::qWaitFor([all] { return all->Shown(); }, 30000));
    const std::string allText = all->TextView()->toPlainText().toStdString();
    const size_t a = allText.find("==== Record 7 : Record 12 ====");
    const size_t b = allText.find("==== Record 7 : Record 15 ====");
    EXPECT_EQ(a, 0u) << allText;
    EXPECT_NE(b, std::string::npos) << allText;
    EXPECT_GT(b, a);
    EXPECT_NE(allText.find("\n+Index:15\n"), std::string::npos) << allText;
    // The blank after the last 7 ends the number, so a partner such as 70 would not be taken for
    // the base.
    EXPECT_EQ(allText.find("Record 7 : Record 7 "), std::string::npos); // never the base itself
}

TEST(PsCompare, MoreThanFiftyPartnersAskForTheGroup) {
    CompareDoc doc;
    // Adds records 20 to 129 to the 20 of CompareDoc, 130 in all, before the frame is built on
    // them.
    for (int i = 20; i < 130; ++i) {
        PS_Trc_Prim r = PsStamped(kPsPrimitive, static_cast<uint32_t>(100 + i), 133000000000000000ull + i * 10000);
        doc.source.Add(r);
    }
    CPSChildFrame frame(doc.context, -1, &doc.host);
    CSummaryView& v = *frame.ListView();
    for (int32_t record = 0; record < 121; ++record)
        doc.context.ToggleMark(record); // 120 partners beside the base 0
    v.SelectRow(0);
    // Every dialog is accepted, but only the range dialog is changed first. Its entries are
    // recorded, and index 2 picks the third range, "101 - 120". The dialog that asks for the base
    // is accepted as offered.
    struct Script : ControlChooser {
        Script() { SetControlChooser(this); }
        ~Script() override { SetControlChooser(nullptr); }
        int RunDialog(QDialog& dialog) override {
            dialog.show();
            QCoreApplication::processEvents();
            if (auto* ranges = dynamic_cast<CCompareIndexDlg*>(&dialog)) {
                for (int i = 0; i < ranges->Ranges()->count(); ++i)
                    items.push_back(ranges->Ranges()->itemText(i).toStdString());
                ranges->Ranges()->setCurrentIndex(2);
            }
            dialog.accept();
            dialog.hide();
            return dialog.result();
        }
        std::vector<std::string> items;
    } script;
    v.OnCommand(kPsCmdCompareAll);
    EXPECT_EQ(script.items, (std::vector<std::string>{"1 - 50", "51 - 100", "101 - 120"}));
    std::vector<CompareDiffWindow*> windows = DiffWindows();
    ASSERT_EQ(windows.size(), 1u);
    // Group 2: partners 100 to 119, i.e. records 101 to 120.
    EXPECT_EQ(doc.tempFiles.size(), 21u);
    EXPECT_EQ(doc.tempFiles.at(1), PsRecordCompare::CompareFolder() + "/Cmp101.tmp");
    EXPECT_EQ(doc.tempFiles.back(), PsRecordCompare::CompareFolder() + "/Cmp120.tmp");
    CompareDiffWindow* w = windows.front();
    ASSERT_TRUE(QTest::qWaitFor([w] { return w->Shown(); }, 30000));
}
