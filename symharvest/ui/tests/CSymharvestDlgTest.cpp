// The dialog "Extract Memory Dump File" offscreen: its controls and texts,
// the two commands with a dump and an ELF image, the recent paths after a
// restart, F5 and the log, dropped files, the about item and cancelling an
// extraction from its progress window.
#include <gtest/gtest.h>

#include <QAction>
#include <QDialogButtonBox>
#include <QDropEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>

#include <filesystem>
#include <future>

#include "CProgressDlg.h"
#include "CSymharvestDlg.h"
#include "DialogTestSupport.h"
#include "IniFile.h"
#include "ProgramFolder.h"
#include "QtTestEnvironment.h"
#include "SymharvestFixtures.h"
#include "TempDir.h"

namespace {
namespace fs = std::filesystem;

// The version text carried by the dump's load information, in the four bracketed parts that the
// dialog's "(branch)(version)(flavor)(build_time)" label names. TheTwoCommands compiles its image
// from the same four parts and expects a match, so both must change together.
const std::string kSymharvestUiVersion = "(MAIN)(W10.1)(DEFAULT)(2026)";

// Looks the id up as an edit, then a label, then a button; Control is typed, so a control of
// another kind answers null and the next kind is tried.
QString DialogText(CSymharvestDlg& dialog, int id) {
    if (auto* edit = dialog.Control<QLineEdit>(id))
        return edit->text();
    if (auto* label = dialog.Control<QLabel>(id))
        return label->text();
    if (auto* button = dialog.Control<QPushButton>(id))
        return button->text();
    // Differs from an empty text on purpose: an expected "" must not pass for a control that does
    // not exist.
    return "<none>";
}

// ASSERT_NE returns from this helper only: a missing button is recorded as a failure, but the
// calling test runs on.
void ClickDialogButton(CSymharvestDlg& dialog, int id) {
    QPushButton* button = dialog.Control<QPushButton>(id);
    ASSERT_NE(button, nullptr) << id;
    QTest::mouseClick(button, Qt::LeftButton);
}

// Plays the two events of a drag in Qt's order, since a widget gets the drop only after accepting
// the enter. sendEvent delivers at once, so the dialog has handled both events before mime leaves
// the stack. The enter must be accepted for "V2.BIN" too; that name is turned down only at the
// drop.
void DropOnDialog(CSymharvestDlg& dialog, const std::string& path) {
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &drop);
}

// Tells that the model is idle, not that a job has run: it also holds when the command never
// started one, so callers check what the job left behind as well.
bool DialogJobEnded(CSymharvestDlg& dialog) {
    return WaitUntil([&] { return !dialog.Model().Busy(); });
}

// Gives each test a fresh folder with a two-region dump and an empty "out", no recent paths, and
// objects that record the message boxes and answer the choosers, so that no test waits for a
// person.
class SymharvestDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A null key name removes the whole section, so paths left in the profile by an earlier
        // test are not offered in this one.
        WritePrivateProfileString(SymharvestDialogModel::kProfileSection, nullptr, nullptr, ProfilePath());
        dump_ = dir_.File("MemoryDump.bin");
        // Region names and file names need not agree: sys_mem at 0 is written as
        // sys_mem_0x00000000.bin, while raze, 500 bytes at 0x800, comes out as sla_mem.bin.
        ASSERT_TRUE(WriteWholeFile(dump_, Version4Container({{"sys_mem", 0, SysMemWithLoadInfo(kSymharvestUiVersion)},
                                                              {"raze", 0x800, PatternBytes(500, 1)}})));
        fs::create_directories(dir_.File("out"));
    }

    TempDir dir_;
    std::string dump_;
    RecordedBoxes boxes_;
    ScriptedChooser chooser_;
};
} // namespace

// The ids are written as numbers and not taken from the dialog's enum, so a renumbered control
// fails here.
TEST_F(SymharvestDialogTest, ControlsTextsAndAbout) {
    CSymharvestDlg dialog;
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Extract Memory Dump File");
    EXPECT_EQ(DialogText(dialog, 1000), "Extract Memory and Save");
    EXPECT_EQ(DialogText(dialog, 1004), "&Extract Version and Compare");
    EXPECT_EQ(DialogText(dialog, 1005), "...");
    EXPECT_EQ(DialogText(dialog, 1007), "...");
    EXPECT_EQ(DialogText(dialog, 1001), "") << "the status line starts empty";
    for (int id : {1002, 1003, 1006, 1008})
        EXPECT_EQ(DialogText(dialog, id), "") << id;
    QStringList groups, labels;
    for (QGroupBox* box : dialog.findChildren<QGroupBox*>())
        groups << box->title();
    for (QLabel* label : dialog.findChildren<QLabel*>())
        labels << label->text();
    // The lists are compared in order, so the groups must also be created in this order.
    EXPECT_EQ(groups, QStringList({"Path", "Version Information"}));
    for (const char* text : {"Bin:", "Elf:", "(branch)(version)(flavor)(build_time)",
                             "Tip: You can use \"drag and drop\" to extract MemoryDump.bin."})
        EXPECT_TRUE(labels.contains(text)) << text;
    // The loop above is content with one label of each text; this demands the second "Bin:" as
    // well.
    EXPECT_EQ(labels.count("Bin:"), 2);

    // The menu action carries its id as object name, as the controls do: 16 is IDM_ABOUTBOX.
    QAction* about = dialog.findChild<QAction*>("16");
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->text(), QString::fromUtf8("關於 Symharvest(&A)..."));
    QString aboutTitle;
    // Queued before the trigger, because the About box is answered while trigger() is still
    // running; its title is copied out for the check afterwards.
    chooser_.Then([&](QDialog& box) {
        aboutTitle = box.windowTitle();
        return int(QDialog::Accepted);
    });
    about->trigger();
    EXPECT_EQ(aboutTitle, "About Symharvest");

    const QString shot = QString::fromStdString(dir_.File("symharvest_dialog.png"));
    EXPECT_TRUE(dialog.grab().save(shot, "PNG"));
}

// Both commands as a person runs them: the output folder chosen for the
// regions, then the image compared; the fields, the message boxes, the status.
TEST_F(SymharvestDialogTest, TheTwoCommands) {
    // The image is compiled during the test, so without a compiler there is nothing to compare
    // with.
    if (!HaveCompiler())
        GTEST_SKIP() << "gcc is not installed";
    std::string error;
    const std::string elf =
        CompileElfObject(dir_.Path(), "image", VersionStringsSource("MAIN", "W10.1", "DEFAULT", "2026"), false, error);
    ASSERT_FALSE(elf.empty()) << error;
    CSymharvestDlg dialog;
    dialog.show();
    dialog.Control<QLineEdit>(1006)->setText(QString::fromStdString(dump_));
    // The chooser's answer has to be waiting before the click, which opens the chooser for the
    // output folder.
    chooser_.ThenFile(dir_.File("out"));
    ClickDialogButton(dialog, 1000);
    ASSERT_TRUE(DialogJobEnded(dialog));
    EXPECT_EQ(chooser_.lastTitle, "Set Output Path");
    // The output chooser starts in the folder of the dump.
    EXPECT_EQ(chooser_.lastDirectory.toStdString(), dir_.Path());
    EXPECT_EQ(ReadWholeFile(dir_.File("out/sys_mem_0x00000000.bin")), SysMemWithLoadInfo(kSymharvestUiVersion));
    EXPECT_EQ(ReadWholeFile(dir_.File("out/sla_mem.bin")), PatternBytes(500, 1));
    EXPECT_EQ(DialogText(dialog, 1002).toStdString(), kSymharvestUiVersion);
    EXPECT_EQ(DialogText(dialog, 1001), "Finish.");
    EXPECT_TRUE(boxes_.texts.empty());

    // With "out" gone, a region written by the version check would show up, either there or beside
    // the dump; both places are checked below.
    fs::remove_all(dir_.File("out"));
    dialog.Control<QLineEdit>(1008)->setText(QString::fromStdString(elf));
    ClickDialogButton(dialog, 1004);
    ASSERT_TRUE(DialogJobEnded(dialog));
    EXPECT_EQ(DialogText(dialog, 1002).toStdString(), kSymharvestUiVersion);
    EXPECT_EQ(DialogText(dialog, 1003).toStdString(), kSymharvestUiVersion);
    EXPECT_EQ(boxes_.texts, std::vector<std::string>{"Pass version check."});
    EXPECT_EQ(boxes_.captions, std::vector<std::string>{"Symharvest"});
    EXPECT_EQ(DialogText(dialog, 1001), "Finish.");
    EXPECT_FALSE(fs::exists(dir_.File("out"))) << "the version check writes no region";
    EXPECT_FALSE(fs::exists(dir_.File("sys_mem_0x00000000.bin")));
    // Still the one chooser of the extraction: the version check asks for no folder.
    EXPECT_EQ(chooser_.runs, 1);
}

// The paths of the last extraction and check come back in the browse
// dialogs of the next start.
TEST_F(SymharvestDialogTest, RecentPathsAfterARestart) {
    if (!HaveCompiler())
        GTEST_SKIP() << "gcc is not installed";
    std::string error;
    // These four parts differ from those of the dump, so the check fails; its paths must be
    // remembered all the same.
    const std::string elf = CompileElfObject(dir_.Path(), "image", VersionStringsSource("A", "B", "C", "D"), false, error);
    ASSERT_FALSE(elf.empty()) << error;
    {
        // The block ends the first dialog before the second is built, as a restart would, so the
        // second can know the paths only from what the first has stored.
        CSymharvestDlg first;
        first.show();
        first.Control<QLineEdit>(1006)->setText(QString::fromStdString(dump_));
        first.Control<QLineEdit>(1008)->setText(QString::fromStdString(elf));
        ClickDialogButton(first, 1004);
        ASSERT_TRUE(DialogJobEnded(first));
        EXPECT_EQ(boxes_.texts, std::vector<std::string>{"Fail version check (Versions of bin and elf are different)!"});
    }
    CSymharvestDlg second;
    second.show();
    QStringList offered, filters;
    // One answer for each of the two browse buttons, used in the order of the clicks. Each notes
    // the file offered and the filters, then accepts without changing the selection.
    for (int i = 0; i < 2; ++i) {
        chooser_.Then([&](QDialog& d) {
            auto& files = dynamic_cast<QFileDialog&>(d);
            // value(0) gives an empty string when nothing is selected, which then fails the
            // comparison instead of reading past the list.
            offered << files.selectedFiles().value(0);
            filters << files.nameFilters().join(";;");
            return int(QDialog::Accepted);
        });
    }
    ClickDialogButton(second, 1005);
    ClickDialogButton(second, 1007);
    EXPECT_EQ(offered, QStringList({QString::fromStdString(dump_), QString::fromStdString(elf)}));
    EXPECT_EQ(filters, QStringList({"bin Files (*.bin);;All Files (*)", "elf Files (*.elf);;All Files (*)"}));
    // Accepting the offered file is enough to fill the path field.
    EXPECT_EQ(DialogText(second, 1006).toStdString(), dump_);
    EXPECT_EQ(DialogText(second, 1008).toStdString(), elf);
}

// F5 (with the focus in an edit) switches the log on; a dropped ".BIN" is
// ignored, a ".bin" extracted beside itself with its progress in the log; the
// next dialog keeps that log as ".bak".
TEST_F(SymharvestDialogTest, F5LogAndDroppedFiles) {
    // A path in the test's folder keeps this log apart from the one in the program folder.
    const std::string log = dir_.File("Symharvest.log");
    // Both files are valid dumps, but their regions are named a and c, so the file written tells
    // which one was extracted: a "c.bin" would mean that the upper-case ending was taken.
    ASSERT_TRUE(WriteWholeFile(dir_.File("v2.bin"), EntryContainer("DBGINFOV2", {{"a", {"xy"}}})));
    ASSERT_TRUE(WriteWholeFile(dir_.File("V2.BIN"), EntryContainer("DBGINFOV2", {{"c", {"xy"}}})));
    {
        CSymharvestDlg dialog(nullptr, log);
        dialog.show();
        // The key goes to the edit, which has no use for F5, so Qt hands it on to the dialog.
        QTest::keyClick(dialog.Control<QLineEdit>(1006), Qt::Key_F5);
        EXPECT_TRUE(dialog.Model().Log().IsOn());
        DropOnDialog(dialog, dir_.File("V2.BIN"));
        EXPECT_FALSE(dialog.Model().Busy());
        EXPECT_EQ(DialogText(dialog, 1006), "");
        EXPECT_FALSE(fs::exists(dir_.File("c.bin")));
        // No chooser is scripted here: a dropped dump is extracted into its own folder without
        // asking.
        DropOnDialog(dialog, dir_.File("v2.bin"));
        ASSERT_TRUE(DialogJobEnded(dialog));
        EXPECT_EQ(DialogText(dialog, 1006).toStdString(), dir_.File("v2.bin"));
        EXPECT_EQ(ReadWholeFile(dir_.File("a.bin")), "xy");
        EXPECT_EQ(DialogText(dialog, 1002), "N/A. No load information.");
        EXPECT_EQ(DialogText(dialog, 1001), "Finish.");
    }
    // The 2 is the length of "xy", the data of region a. The log is read once the dialog that
    // wrote it is gone.
    EXPECT_NE(ReadWholeFile(log).find("File size: 2."), std::string::npos);
    // Building the dialog is enough to move the old log away; it need not be shown.
    CSymharvestDlg next(nullptr, log);
    EXPECT_FALSE(fs::exists(log));
    EXPECT_NE(ReadWholeFile(log + ".bak").find("File size: 2."), std::string::npos);
}

// The progress window's Cancel gives the extraction up: the window stays
// responsive meanwhile, the finished region stays, the next is not written.
TEST_F(SymharvestDialogTest, CancelFromTheProgressWindow) {
    // Replaces the fixture's dump by one with two small regions, so the extraction can be given up
    // between a and b.
    ASSERT_TRUE(WriteWholeFile(dump_, EntryContainer("DBGINFOV3", {{"a", {"aaa"}}, {"b", {"bbb"}}})));
    CSymharvestDlg dialog;
    dialog.show();
    // The two promises hold the extraction still: reached tells the test that the hook has been
    // entered, release lets the hook go on. The hook blocks while this thread goes on clicking, so
    // it has to run on another thread.
    std::promise<void> reached, release;
    std::shared_future<void> released = release.get_future().share();
    std::future<void> atFirstStep = reached.get_future();
    std::atomic<bool> first{true};
    dialog.Model().SetProgressHook([&] {
        // Only the first progress step waits. exchange lets exactly one call in; a second
        // set_value on the same promise would throw.
        if (first.exchange(false)) {
            reached.set_value();
            released.wait();
        }
    });
    dialog.Control<QLineEdit>(1006)->setText(QString::fromStdString(dump_));
    chooser_.ThenFile(dir_.File("out"));
    ClickDialogButton(dialog, 1000);
    // A wait of zero seconds only asks for the state, so this thread is never blocked on the
    // future itself.
    ASSERT_TRUE(WaitUntil([&] { return atFirstStep.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_EQ(DialogText(dialog, 1001), "Extracting bin ...");
    EXPECT_FALSE(dialog.Control<QPushButton>(1000)->isEnabled());
    // The progress window exists as soon as the job runs but is shown only after kProgressDelayMs
    // (300 ms), hence the wait for it to become visible.
    CProgressDlg* progress = dialog.ProgressWindow();
    ASSERT_NE(progress, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return progress->isVisible(); }));
    EXPECT_TRUE(progress->IsCancellable());
    QPushButton* cancel = progress->findChild<QPushButton*>("2");
    ASSERT_NE(cancel, nullptr);
    // Cancel is clicked while the extraction is still held. Released first, it could finish both
    // regions before the click arrived.
    QTest::mouseClick(cancel, Qt::LeftButton);
    release.set_value();
    ASSERT_TRUE(DialogJobEnded(dialog));
    EXPECT_EQ(DialogText(dialog, 1001), "Cancelled.");
    EXPECT_EQ(dialog.ProgressWindow(), nullptr);
    EXPECT_TRUE(dialog.Control<QPushButton>(1000)->isEnabled());
    EXPECT_EQ(ReadWholeFile(dir_.File("out/a.bin")), "aaa");
    EXPECT_FALSE(fs::exists(dir_.File("out/b.bin")));
    EXPECT_TRUE(boxes_.texts.empty());
}

// A folder typed into "Set Output Path" and confirmed with Enter or the
// dialog's button receives the regions, as one chosen by clicking does: a
// full path, one with a trailing "/", a name relative to the folder shown,
// also after a folder of the list was clicked.
TEST_F(SymharvestDialogTest, AFolderTypedIntoTheOutputChooserIsUsed) {
    // One way of entering a folder: the text typed, the folder under the test directory that must
    // receive the regions, and how the entry is confirmed.
    struct Case {
        std::string typed;
        std::string folder;
        bool clickChoose; // else Enter
        bool clickFolderFirst = false; // a folder of the list clicked before typing
    };
    fs::create_directories(dir_.File("typed"));
    // Relative names count from the folder the chooser shows, which is the dump's: "out" means the
    // same folder as its full path.
    const Case cases[] = {
        {dir_.File("out"), "out", false},
        {dir_.File("typed") + "/", "typed", false},
        {"out", "out", false},
        {dir_.File("typed"), "typed", true},
        {"typed", "typed", true},
        {dir_.File("typed"), "typed", false, true},
        {dir_.File("out"), "out", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Regions of earlier cases are removed, so a file found later is from this one. The second
        // path is the folder shown, where they would land if the typed name were ignored.
        fs::remove(dir_.File(c.folder + "/sla_mem.bin"));
        fs::remove(dir_.File("sla_mem.bin"));
        CSymharvestDlg dialog;
        dialog.show();
        dialog.Control<QLineEdit>(1006)->setText(QString::fromStdString(dump_));
        chooser_.Then([&](QDialog& d) {
            d.show();
            QCoreApplication::processEvents();
            // These are the object names inside Qt's own file dialog, so the test needs that one
            // and not the platform's.
            auto* name = d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            auto* list = d.findChild<QListView*>(QStringLiteral("listView"));
            EXPECT_NE(name, nullptr);
            EXPECT_NE(list, nullptr);
            // ASSERT macros cannot be used in a function that returns a value, so the missing
            // widgets are handled by hand.
            if (!name || !list)
                return int(QDialog::Rejected);
            // The folder's entries are listed, as a person sees them.
            EXPECT_TRUE(QTest::qWaitFor([&] { return list->model()->rowCount(list->rootIndex()) >= 2; }));
            // The click puts the first folder's name into the edit, which the typed text must then
            // override.
            if (c.clickFolderFirst) {
                const QModelIndex first = list->model()->index(0, 0, list->rootIndex());
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(first).center());
            }
            name->setFocus();
            // Selecting everything makes the typed text replace the present content instead of
            // being added to it.
            name->selectAll();
            QTest::keyClicks(name, QString::fromStdString(c.typed));
            if (c.clickChoose) {
                // The confirming button has the Open role even when a folder is chosen.
                auto* box = d.findChild<QDialogButtonBox*>();
                QPushButton* choose = box ? box->button(QDialogButtonBox::Open) : nullptr;
                EXPECT_NE(choose, nullptr);
                if (choose)
                    QTest::mouseClick(choose, Qt::LeftButton);
            } else {
                QTest::keyClick(name, Qt::Key_Return);
            }
            // This result, set by the click or by Enter, is handed back as the chooser's answer;
            // if the dialog had not accepted the entry, the extraction would get no folder.
            const int result = d.result();
            d.hide();
            return result;
        });
        ClickDialogButton(dialog, 1000);
        ASSERT_TRUE(DialogJobEnded(dialog));
        EXPECT_EQ(ReadWholeFile(dir_.File(c.folder + "/sla_mem.bin")), PatternBytes(500, 1));
        EXPECT_FALSE(fs::exists(dir_.File("sla_mem.bin")));
        EXPECT_EQ(DialogText(dialog, 1001), "Finish.");
    }
}
