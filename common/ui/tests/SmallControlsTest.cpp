// The small edit and display controls, the file dialog with the settings
// check box and the folder chooser, driven headless.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QDir>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolTip>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "CDirDialog.h"
#include "CEditListBox.h"
#include "CEditListCtrl.h"
#include "CFileDialogEx.h"
#include "CFontStatic.h"
#include "CHexEdit.h"
#include "CNumEdit.h"
#include "CSoundListCtrl.h"
#include "CStaticSplitter.h"
#include "DSP_Edit.h"
#include "FakeControlChooser.h"
#include "QtTestEnvironment.h"
#include "TempDir.h"

namespace {
// ------------------------------------------------------------- validators
// A script of edits: "t:text" types, "b" is backspace, "h" is Home,
// "s:start,length" selects, "p:text" pastes; steps are separated by '|'.
void RunScript(QLineEdit& edit, const std::string& script) {
    size_t start = 0;
    // The bound is inclusive, so the last step, which has no '|' behind it, is handled by the same
    // loop. For "t:12|b" the steps end at 4 and 6; start then becomes 7, beyond the size of 6, and
    // the loop stops.
    while (start <= script.size()) {
        const size_t end = std::min(script.find('|', start), script.size());
        const std::string step = script.substr(start, end - start);
        // The argument begins after the letter and the colon. Steps such as "b" are too short to
        // have one and get an empty string.
        const QString arg = QString::fromStdString(step.size() > 2 ? step.substr(2) : std::string());
        // An empty step, from an empty script or a doubled '|', is mapped to a blank and so ends
        // up in the default branch as a failure.
        switch (step.empty() ? ' ' : step[0]) {
        case 't':
            // The text arrives as single key presses, so a filter judges one character at a time.
            // A paste, in contrast, comes as a whole.
            QTest::keyClicks(&edit, arg);
            break;
        case 'b':
            QTest::keyClick(&edit, Qt::Key_Backspace);
            break;
        case 'h':
            QTest::keyClick(&edit, Qt::Key_Home);
            break;
        case 's':
            edit.setSelection(arg.section(',', 0, 0).toInt(), arg.section(',', 1, 1).toInt());
            break;
        case 'p':
            QApplication::clipboard()->setText(arg);
            edit.paste();
            break;
        default:
            // This marks the test as failed but does not stop it, so the remaining steps still
            // run.
            ADD_FAILURE() << "bad step " << step;
        }
        start = end + 1;
    }
}

struct EditCase {
    std::string script;
    std::string text;
    int count; // CNumEdit only
};
// GoogleTest finds this function through the namespace of its argument and prints the script as
// the parameter of a failing case. It has to stay in the same namespace as EditCase.
void PrintTo(const EditCase& c, std::ostream* out) {
    *out << testing::PrintToString(c.script);
}

class NumEditRules : public testing::TestWithParam<EditCase> {};

// A minus is judged by the count of characters entered, not by the cursor. After "12" and Home the
// cursor is in front, but the count is 2 and the minus is refused; two backspaces bring the count
// to 0 and it is taken.
TEST_P(NumEditRules, MinusOnlyFirstDigitsCountedBackspaceTakesTheSelection) {
    QLineEdit edit;
    auto* filter = new CNumEdit(&edit);
    RunScript(edit, GetParam().script);
    EXPECT_EQ(edit.text().toStdString(), GetParam().text);
    EXPECT_EQ(filter->CharacterCount(), GetParam().count);
}

// Backspace lowers the count by the length of the selection: "123" with two selected leaves 1. On
// an empty edit it does not go below 0. A paste is taken or refused as a whole, and a selected "7"
// still counts, so "-1" is refused until the selection has been deleted.
INSTANTIATE_TEST_SUITE_P(Cases, NumEditRules,
                         testing::Values(EditCase{"t:-12", "-12", 3}, EditCase{"t:1-2", "12", 2},
                                         EditCase{"t:12|h|t:-", "12", 2}, EditCase{"t:12|b|b|t:-", "-", 1},
                                         EditCase{"t:123|s:0,3|b|t:-5", "-5", 2},
                                         EditCase{"t:123|s:1,2|b|t:-", "1", 1}, EditCase{"t:x+ 3", "3", 1},
                                         EditCase{"b|t:-", "-", 1}, EditCase{"p:-45", "-45", 3},
                                         EditCase{"p:4-5", "", 0}, EditCase{"t:7|p:-1", "7", 1},
                                         EditCase{"t:7|s:0,1|p:-1", "7", 1},
                                         EditCase{"t:7|s:0,1|b|p:-1", "-1", 2}));

// The count follows input, not content. After setText it is still 0, so a minus is accepted
// although the edit already holds three digits.
TEST(NumEditRules, TextSetByTheProgramIsNotCounted) {
    QLineEdit edit;
    auto* filter = new CNumEdit(&edit);
    edit.setText("123");
    EXPECT_EQ(filter->CharacterCount(), 0);
    // The cursor has to be moved to the front first; setText leaves it behind the text, and the
    // minus would land there.
    QTest::keyClick(&edit, Qt::Key_Home);
    QTest::keyClicks(&edit, "-");
    EXPECT_EQ(edit.text(), "-123");
}

class HexEditRules : public testing::TestWithParam<EditCase> {};

// Typed characters are filtered one by one, so "g-Z" vanishes and the 9 after it stays. A paste
// with one bad character is refused completely: "12x" leaves "ab" as it was. The count in these
// cases is not read.
TEST_P(HexEditRules, HexDigitsDotPercentAndQuoteOnly) {
    QLineEdit edit;
    new CHexEdit(&edit);
    RunScript(edit, GetParam().script);
    EXPECT_EQ(edit.text().toStdString(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Cases, HexEditRules,
                         testing::Values(EditCase{"t:0aF%'.g-Z9 x", "0aF%'.9", 0},
                                         EditCase{"p:12%'", "12%'", 0}, EditCase{"t:ab|p:12x", "ab", 0},
                                         EditCase{"t:ab|b|t:c", "ac", 0}));

// -------------------------------------------------------- key forwarding
// A parent that records the keys it is sent and, like a dialog with nothing
// to do with them, leaves them unaccepted.
struct KeyParent : QWidget {
    // Every key press that arrives is added, so a key delivered twice shows up twice.
    std::vector<int> keys;
    void keyPressEvent(QKeyEvent* event) override {
        keys.push_back(event->key());
        // An ignored event may travel on to a further parent, as it would from a plain QWidget.
        // Accepting it here would hide how the child deals with keys its parent does not want.
        event->ignore();
    }
};

// Qt itself passes a key that a child leaves unaccepted to the parent. A control that also
// forwards such a key by hand would deliver it twice, which the exact list below rules out. The
// letter and Escape are not forwarded.
TEST(DspEdit, NavigationKeysReachTheParentOnceAndTheEditKeepsEveryKey) {
    KeyParent parent;
    // The parent owns the edit and deletes it when the test ends.
    auto* edit = new DSP_Edit(&parent);
    for (int key : {Qt::Key_Up, Qt::Key_Return, Qt::Key_A, Qt::Key_PageDown, Qt::Key_Escape, Qt::Key_Left})
        QTest::keyClick(edit, static_cast<Qt::Key>(key));
    EXPECT_EQ(parent.keys, (std::vector<int>{Qt::Key_Up, Qt::Key_Return, Qt::Key_PageDown, Qt::Key_Left}));
    EXPECT_EQ(edit->text(), "a");
}

TEST(DspEdit, ColoursAndEnabling) {
    DSP_Edit edit;
    // The colour value has red in its lowest byte, so 0x0000FF is pure red, QColor(255, 0, 0).
    edit.SetBackgroundColor(0x0000FF);
    edit.SetTextColor(0x00FF00);
    EXPECT_EQ(edit.palette().color(QPalette::Base), QColor(255, 0, 0));
    EXPECT_EQ(edit.palette().color(QPalette::Text), QColor(0, 255, 0));
    // Disabling changes the background to something other than white. Enabling sets it to white
    // and does not bring back the red chosen above.
    edit.EnableEdit(false);
    EXPECT_FALSE(edit.isEnabled());
    EXPECT_NE(edit.BackgroundColor(), 0xFFFFFFu);
    edit.EnableEdit(true);
    EXPECT_TRUE(edit.isEnabled());
    EXPECT_EQ(edit.BackgroundColor(), 0xFFFFFFu);
}

// Four keys, three fates: Return and Delete are passed to the parent, F2 runs the rename callback
// once, and Down stays with the list. F2 must not reach the parent as well.
TEST(EditListBox, EnterAndDeleteGoToTheParentF2Renames) {
    KeyParent parent;
    auto* list = new CEditListBox(&parent);
    list->AddString("one");
    int renames = 0;
    list->SetRenameCallback([&] { ++renames; });
    for (int key : {Qt::Key_Return, Qt::Key_Delete, Qt::Key_F2, Qt::Key_Down})
        QTest::keyClick(list, static_cast<Qt::Key>(key));
    EXPECT_EQ(parent.keys, (std::vector<int>{Qt::Key_Return, Qt::Key_Delete}));
    EXPECT_EQ(renames, 1);
}

TEST(EditListBox, RowsShowTheRenameTip) {
    CEditListBox list;
    list.AddString("one");
    list.resize(200, 120);
    list.show();
    // The row has no reliable position until the pending layout work is done, and the tip below is
    // aimed at its centre.
    QApplication::processEvents();
    const QPoint onRow = list.visualItemRect(list.item(0)).center();
    // The help event is built by hand, as no mouse rests on the row. It goes to the viewport, so
    // its first position is in viewport coordinates and the second on the screen.
    QHelpEvent tip(QEvent::ToolTip, onRow, list.viewport()->mapToGlobal(onRow));
    QApplication::sendEvent(list.viewport(), &tip);
    EXPECT_EQ(QToolTip::text(), CEditListBox::kToolTip);
    // A point near the lower edge, well under the single row in a list 120 pixels high.
    const QPoint below(5, list.viewport()->height() - 2);
    QHelpEvent none(QEvent::ToolTip, below, list.viewport()->mapToGlobal(below));
    QApplication::sendEvent(list.viewport(), &none);
    // Qt takes a tool tip away with a delay, so the test waits for it, for up to 10000
    // milliseconds, and does not look just once.
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 10000));
}

TEST(EditListBox, TheExtentFollowsTheWidestRow) {
    CEditListBox list;
    list.AddString("a");
    list.AddString("a much wider row than the others");
    list.AddString("medium row");
    // The reference width is measured with the list's own font, which keeps the checks independent
    // of the fonts installed.
    const int medium = list.fontMetrics().horizontalAdvance("medium row");
    const int widest = list.HorizontalExtent();
    EXPECT_GT(widest, medium);
    // The answer is the number of rows left, here 2 of 3. The extent must shrink with the widest
    // row gone, yet still cover the medium one.
    EXPECT_EQ(list.DeleteString(1), 2);
    EXPECT_LT(list.HorizontalExtent(), widest);
    EXPECT_GE(list.HorizontalExtent(), medium);
    list.DeleteString(0);
    // Index 0 again, since the remaining row has moved up. The last delete below finds an empty
    // list and answers -1.
    list.DeleteString(0);
    EXPECT_EQ(list.HorizontalExtent(), 0);
    EXPECT_EQ(list.DeleteString(0), -1);
}

// As with the list box, Return and Delete belong to the parent, while Down is used by the list
// itself and must not be passed on.
TEST(EditListCtrl, EnterAndDeleteGoToTheParentOnce) {
    KeyParent parent;
    auto* list = new CEditListCtrl(2, 1, &parent);
    for (int key : {Qt::Key_Return, Qt::Key_Delete, Qt::Key_Down})
        QTest::keyClick(list, static_cast<Qt::Key>(key));
    EXPECT_EQ(parent.keys, (std::vector<int>{Qt::Key_Return, Qt::Key_Delete}));
}

// ------------------------------------------------------------ sound list
struct SoundCase {
    bool rowSelected;
    int clickX; // from the control's left edge
    // Whether the clicked rule, which starts switched off, is on afterwards.
    bool toggled;
};
void PrintTo(const SoundCase& c, std::ostream* out) {
    *out << (c.rowSelected ? "selected" : "none") << " x" << c.clickX;
}

class SoundListClick : public testing::TestWithParam<SoundCase> {};

// The click lands on row 1 while row 0 is the selected one. Some selected row is enough to allow
// the toggle, and it is the clicked rule that changes; rule 0 has to stay on throughout.
TEST_P(SoundListClick, TheCheckColumnTogglesOnlyWithASelectedRow) {
    CSoundListCtrl list;
    list.AddRule("first", "a.wav", true);
    list.AddRule("second", "b.wav", false);
    list.resize(420, 200);
    list.show();
    QApplication::processEvents();
    if (GetParam().rowSelected)
        list.selectRow(0);
    const int y = list.visualRect(list.model()->index(1, 0)).center().y();
    // clickX counts from the edge of the whole control, but row rectangles are in viewport
    // coordinates. The height is therefore mapped out to the control here, and the finished point
    // is mapped back in for the click.
    const QPoint inWidget(GetParam().clickX, list.viewport()->mapTo(&list, QPoint(0, y)).y());
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.viewport()->mapFrom(&list, inWidget));
    EXPECT_EQ(list.IsRuleOn(1), GetParam().toggled);
    EXPECT_TRUE(list.IsRuleOn(0));
}

// With a row selected, x of 8 and 18 hit the check column and 40 lies beyond it. The third case
// repeats x of 8 without a selection, so nothing toggles.
INSTANTIATE_TEST_SUITE_P(Cases, SoundListClick,
                         testing::Values(SoundCase{true, 8, true}, SoundCase{true, 18, true},
                                         SoundCase{false, 8, false}, SoundCase{true, 40, false}));

TEST(SoundList, AllOnAllOffAndColumns) {
    CSoundListCtrl list;
    // The answer for the first rule is 1, while IsRuleOn knows that rule as 0. The returned value
    // is not the row index.
    EXPECT_EQ(list.AddRule("r", "s.wav", false), 1);
    list.AddRule("q", "t.wav", true);
    // One rule is off and the other on at this point, so a function that merely flipped them would
    // be caught.
    list.AllOn();
    EXPECT_TRUE(list.IsRuleOn(0) && list.IsRuleOn(1));
    list.AllOff();
    EXPECT_FALSE(list.IsRuleOn(0) || list.IsRuleOn(1));
    EXPECT_EQ(list.horizontalHeaderItem(0)->text(), "Name");
    EXPECT_EQ(list.horizontalHeaderItem(1)->text(), "Sound File");
    EXPECT_EQ(list.columnWidth(0), 300);
    EXPECT_EQ(list.item(1, 1)->text(), "t.wav");
}

// ------------------------------------------------------------- splitter
TEST(StaticSplitter, DraggingTheBarMovesNothing) {
    // The same drag is also made on an ordinary QSplitter. If the events did not work as a drag,
    // the fixed splitter would pass for the wrong reason.
    for (const bool fixed : {false, true}) {
        std::unique_ptr<QSplitter> splitter = fixed ? std::make_unique<CStaticSplitter>(Qt::Horizontal)
                                                    : std::make_unique<QSplitter>(Qt::Horizontal);
        splitter->addWidget(new QWidget);
        splitter->addWidget(new QWidget);
        splitter->resize(400, 200);
        splitter->setSizes({200, 200});
        splitter->show();
        QApplication::processEvents();
        const QList<int> before = splitter->sizes();
        // Handle 1 lies between the two widgets; handle 0 belongs to the first widget and is
        // always hidden in Qt.
        QSplitterHandle* handle = splitter->handle(1);
        const QPoint start = handle->rect().center();
        QMouseEvent press(QEvent::MouseButtonPress, start, handle->mapToGlobal(start), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(handle, &press);
        const QPoint end = start + QPoint(-80, 0);
        // The move names no button as its cause but lists the left one as held down. A splitter
        // handle ignores moves without it.
        QMouseEvent move(QEvent::MouseMove, end, handle->mapToGlobal(end), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(handle, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, end, handle->mapToGlobal(end), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(handle, &release);
        if (fixed)
            EXPECT_EQ(splitter->sizes(), before);
        else
            EXPECT_NE(splitter->sizes(), before); // the drag itself works
    }
}

// ----------------------------------------------------------- font sample
TEST(FontStatic, AClickTakesTheChosenFontAndTheControlFitsItsText) {
    FakeControlChooser chooser;
    CFontStatic sample;
    sample.setText("A sample line");
    sample.show();
    EXPECT_EQ(sample.FaceName(), "Arial");
    // Sizes are in tenths of a point, so 90 means 9 points and the 240 chosen below means 24.
    EXPECT_EQ(sample.PointSizeTenths(), 90);
    chooser.font = FontChoice{"Courier", 240};
    QTest::mouseClick(&sample, Qt::LeftButton);
    EXPECT_EQ(sample.FaceName(), "Courier");
    EXPECT_EQ(sample.PointSizeTenths(), 240);
    // The control must be exactly as large as its text in the new font, so a click changes its
    // size along with the font.
    EXPECT_EQ(sample.size(), QFontMetrics(sample.SampleFont()).size(Qt::TextSingleLine, "A sample line"));
    // An empty choice acts as a cancelled font dialog. The call count at the end proves that the
    // second click did ask and that the font was kept on purpose.
    chooser.font.reset();
    QTest::mouseClick(&sample, Qt::LeftButton);
    EXPECT_EQ(sample.FaceName(), "Courier");
    EXPECT_EQ(chooser.fontCalls, 2);
}

// ----------------------------------------------------------- file dialog
QCheckBox* SettingsBox(QDialog& dialog) {
    // Searches the dialog's children at any depth and takes the first box found. That is
    // unambiguous because the dialog has just one, which a later test checks; without a box the
    // result is null.
    return dialog.findChild<QCheckBox*>();
}

TEST(FileDialogEx, TheCheckStateIsKeptOnOkAndUnchangedOnCancel) {
    FakeControlChooser chooser;
    TempDir dir;
    // Both start values are tried, because with one alone a state stuck at that value could not be
    // told from one correctly kept.
    for (const bool initial : {false, true}) {
        CFileDialogEx cancelled(false, "csw", "", "Workspace file (*.csw)|*.csw||", nullptr, initial);
        cancelled.AddSettingsCheckBox();
        // The function runs in place of the user while DoModal is active, so it has to be set
        // before that call.
        chooser.dialogAnswer = [](QDialog& d) {
            SettingsBox(d)->toggle();
            d.reject();
        };
        EXPECT_EQ(cancelled.DoModal(), QDialog::Rejected);
        EXPECT_EQ(cancelled.GetCheckState(), initial);

        CFileDialogEx confirmed(false, "csw", "", "Workspace file (*.csw)|*.csw||", nullptr, initial);
        confirmed.AddSettingsCheckBox();
        chooser.dialogAnswer = [&](QDialog& d) {
            auto& fd = static_cast<QFileDialog&>(d);
            ASSERT_EQ(SettingsBox(d)->isChecked(), initial);
            SettingsBox(d)->toggle();
            // A name longer than the file system takes: the base refuses it.
            fd.selectFile(QString::fromStdString(dir.File(std::string(300, 'x') + ".csw")));
            d.accept();
            // The refused name leaves the dialog open with the box already toggled. The second
            // accept, with a usable name, is the one that counts, and the state it stores is the
            // toggled one.
            EXPECT_NE(d.result(), QDialog::Accepted);
            fd.selectFile(QString::fromStdString(dir.File("saved.csw")));
            d.accept();
        };
        EXPECT_EQ(confirmed.DoModal(), QDialog::Accepted);
        EXPECT_EQ(confirmed.GetCheckState(), !initial);
        EXPECT_EQ(confirmed.selectedFiles().value(0).toStdString(), dir.File("saved.csw"));
    }
}

TEST(FileDialogEx, IsQtsOwnDialogWithTheWorkspaceFilterAndTheBox) {
    CFileDialogEx dialog(false, "csw", "", "Workspace file (*.csw)|*.csw||", nullptr, true);
    dialog.AddSettingsCheckBox();
    // The second call is deliberate: it must not add another box, as the count below confirms.
    dialog.AddSettingsCheckBox();
    // Qt can take extra widgets such as the box only into its own dialog, not into the one of the
    // platform.
    EXPECT_TRUE(dialog.testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog.defaultSuffix(), "csw");
    // A label that already shows its pattern is not given it again. In the check at the end "Logs"
    // has none, so the pattern is added, with the ';' between "*.lmg" and "*.log" turned into a
    // blank.
    EXPECT_EQ(dialog.nameFilters(), QStringList{"Workspace file (*.csw)"});
    ASSERT_EQ(dialog.findChildren<QCheckBox*>().size(), 1);
    EXPECT_EQ(SettingsBox(dialog)->text(), "Save all setting including non-UI part (DB path, mode...)");
    EXPECT_TRUE(SettingsBox(dialog)->isChecked());
    EXPECT_EQ(CFileDialogEx::FilterFromPairs("Logs|*.lmg;*.log|All files|*||"),
              "Logs (*.lmg *.log);;All files (*)");
}

// ---------------------------------------------------------- dir dialog
struct FolderCase {
    std::string given;
    std::string tidied;
};
void PrintTo(const FolderCase& c, std::ostream* out) {
    *out << testing::PrintToString(c.given);
}

class DirDialogFolder : public testing::TestWithParam<FolderCase> {};

// Blanks go first and one slash or backslash after them: "/tmp/a/" followed by a blank and a tab
// gives "/tmp/a". Just one is taken, so "/tmp/a//" keeps a slash, and the root "/" is left whole.
TEST_P(DirDialogFolder, TrailingBlanksAndOneSlashAreTrimmed) {
    EXPECT_EQ(CDirDialog::NormaliseFolder(GetParam().given), GetParam().tidied);
}

INSTANTIATE_TEST_SUITE_P(Cases, DirDialogFolder,
                         testing::Values(FolderCase{"/tmp/a/", "/tmp/a"}, FolderCase{"/tmp/a\\", "/tmp/a"},
                                         FolderCase{"/tmp/a/ \t", "/tmp/a"}, FolderCase{"/tmp/a", "/tmp/a"},
                                         FolderCase{"/tmp/a//", "/tmp/a/"}, FolderCase{"/", "/"},
                                         FolderCase{"", ""}));

TEST(DirDialog, StartsAtTheFolderItselfAndTakesTheChosenOne) {
    FakeControlChooser chooser;
    TempDir dir;
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dir.File("sub"))));
    // The slash at the end is meant to be there: GetPath must return the tidied folder even though
    // the dialog is cancelled.
    CDirDialog cancelled("Choose", dir.Path() + "/", false);
    QString startedIn;
    chooser.dialogAnswer = [&](QDialog& d) {
        startedIn = static_cast<QFileDialog&>(d).directory().absolutePath();
        EXPECT_EQ(d.windowTitle(), "Choose");
        d.reject();
    };
    // DoBrowse answers 1 for a cancelled dialog as well as for a confirmed one. Callers have to
    // ask Confirmed to tell them apart.
    EXPECT_EQ(cancelled.DoBrowse(), 1);
    EXPECT_EQ(startedIn.toStdString(), dir.Path());
    EXPECT_EQ(cancelled.GetPath(), dir.Path());
    EXPECT_FALSE(cancelled.Confirmed());

    CDirDialog chosen("Choose", dir.Path(), false);
    chooser.dialogAnswer = [&](QDialog& d) {
        auto& fd = static_cast<QFileDialog&>(d);
        fd.selectFile(QString::fromStdString(dir.File("sub")));
        d.accept();
    };
    EXPECT_EQ(chosen.DoBrowse(), 1);
    EXPECT_EQ(chosen.GetPath(), dir.File("sub"));
    EXPECT_TRUE(chosen.Confirmed());
    // Cancelled the next time: not confirmed again.
    chooser.dialogAnswer = [](QDialog& d) { d.reject(); };
    // The same object is used again, so the confirmation of the earlier run has to be withdrawn by
    // this one.
    chosen.DoBrowse();
    EXPECT_FALSE(chosen.Confirmed());
}

// A folder typed into the name box as a full path, after a folder of the
// list was clicked, is the one chosen; a relative name is taken from the
// folder shown. The folders lie in the user's home, where Qt's folder dialog
// answers the folder it shows instead of a full path typed there.
TEST(DirDialog, AFolderTypedIntoTheNameBoxIsTheOneChosen) {
    FakeControlChooser chooser;
    const char* home = std::getenv("HOME");
    // Building a std::string from a null pointer is undefined, so the test stops here if the
    // variable is not set.
    ASSERT_NE(home, nullptr);
    const std::string base = std::string(home) + "/dumps";
    for (const char* name : {"out", "typed", "zzz"})
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(base + "/" + name)));
    // A full path and a bare name; both must lead to the same folder.
    for (const std::string& typed : {base + "/typed", std::string("typed")}) {
        SCOPED_TRACE(typed);
        CDirDialog dialog("Choose", base, false);
        chooser.dialogAnswer = [&](QDialog& d) {
            d.show();
            // These are the object names Qt gives to the parts of its own file dialog. The lookup
            // yields null if they differ, which the assertion below catches.
            auto* list = d.findChild<QListView*>(QStringLiteral("listView"));
            auto* name = d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_TRUE(list && name);
            // Qt reads the folder in the background, so the rows appear some time after the dialog
            // is shown. Clicking before all three are there could miss the list.
            ASSERT_TRUE(QTest::qWaitFor([&] { return list->model()->rowCount(list->rootIndex()) >= 3; }));
            const QModelIndex first = list->model()->index(0, 0, list->rootIndex());
            // The first row is "out", a different folder from the typed one, so a dialog that went
            // by the clicked row would return the wrong path.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(first).center());
            name->setFocus();
            // The click may have put a name into the box. Selecting everything makes the typed
            // text replace it instead of adding to it.
            name->selectAll();
            QTest::keyClicks(name, QString::fromStdString(typed));
            QTest::keyClick(name, Qt::Key_Return);
        };
        dialog.DoBrowse();
        EXPECT_TRUE(dialog.Confirmed());
        EXPECT_EQ(dialog.GetPath(), base + "/typed");
    }
    QDir(QString::fromStdString(base)).removeRecursively();
}

// Accepts only folders named "ok", with a status text.
struct OnlyOkFolders : CDirDialog {
    using CDirDialog::CDirDialog;
    // The return value decides whether the folder may be confirmed, and status carries the text to
    // display. Just the last part of the path is compared, so the parent folder does not matter.
    bool SelChanged(const std::string& path, std::string& status) override {
        const bool ok = QFileInfo(QString::fromStdString(path)).fileName() == "ok";
        status = ok ? "fine" : "not this one";
        return ok;
    }
};

TEST(DirDialog, SelChangedDecidesOkAndShowsItsStatusText) {
    FakeControlChooser chooser;
    TempDir dir;
    for (const char* name : {"ok", "no"})
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dir.File(name))));
    OnlyOkFolders dialog("Choose", dir.Path(), true);
    chooser.dialogAnswer = [&](QDialog& d) {
        auto& fd = static_cast<QFileDialog&>(d);
        QPushButton* ok = fd.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open);
        const auto status = [&] {
            // The status label is recognised by its text, as the test knows no name for it. If
            // neither text is on display the result is an empty string, which fails the
            // comparisons below.
            for (QLabel* label : fd.findChildren<QLabel*>())
                if (label->text() == "fine" || label->text() == "not this one")
                    return label->text().toStdString();
            return std::string();
        };
        // Emitting the signal stands in for moving the selection in the list, and the button and
        // the text must follow at once.
        emit fd.currentChanged(QString::fromStdString(dir.File("no")));
        EXPECT_FALSE(ok->isEnabled());
        EXPECT_EQ(status(), "not this one");
        fd.selectFile(QString::fromStdString(dir.File("no")));
        // Calling accept goes past the disabled button, so the folder has to be refused at this
        // point too and the dialog kept open.
        d.accept(); // refused
        EXPECT_NE(fd.result(), QDialog::Accepted);
        // The same dialog goes on to an allowed folder, which shows that the button is enabled
        // again after a refusal.
        emit fd.currentChanged(QString::fromStdString(dir.File("ok")));
        EXPECT_TRUE(ok->isEnabled());
        EXPECT_EQ(status(), "fine");
        fd.selectFile(QString::fromStdString(dir.File("ok")));
        d.accept();
    };
    dialog.DoBrowse();
    EXPECT_EQ(dialog.GetPath(), dir.File("ok"));
}
} // namespace
