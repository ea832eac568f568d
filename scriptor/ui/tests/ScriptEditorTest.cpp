// The script editor offscreen: pages for New and Open, the "*" of unsaved
// changes, Ctrl+S and Save As through the host's file choice, the check of
// scripts changed on disk, the page limit, Run the Script, find and the
// context menu.
#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSplitter>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CTCLEditSheet.h"
#include "CTCLEditorPage.h"
#include "CTclDocument.h"
#include "CTclEditorView.h"
#include "CTclMDISpChild.h"
#include "CTclRichEdit.h"
#include "QtTestEnvironment.h"
#include "ScriptEditorCommands.h"
#include "ScriptorState.h"
#include "TempDir.h"

namespace {
// Drives the editor view with real key events and document commands while plain callbacks stand in
// for the host's dialogs. A test sets the canned answers (toOpen, saveAs, answer), issues a
// command, and then compares the tab texts, the files on disk and what the callbacks recorded.
// Commands given to the document act on the view attached to it, and a script that is run arrives
// as a line in the recording console. The two tests of the Tcl window build their own document and
// frame instead, and reset the shared scriptor state when they are done.
class RecordingConsoleView : public TclConsoleViewHooks {
public:
    void ExecuteCommand(const std::string& command, int, int) override { lines.push_back(command); }
    void StartTclThread() override {}
    std::vector<std::string> lines;
};

// Gives a file a modification time of its own (seconds since 1970).
void SetFileTime(const std::string& path, time_t seconds) {
    // The first entry is the access time, the second the modification time. Explicit stamps make a
    // later write differ from the earlier one without waiting for the clock to move on.
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    // A failing ASSERT leaves only this helper, so the calling test carries on after the failure
    // is recorded.
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

class ScriptEditorTest : public testing::Test {
protected:
    // The view is already constructed on the document when this body installs the callbacks. They
    // capture this and read the answer members at call time, so a test can change an answer
    // between two commands.
    ScriptEditorTest() {
        doc.messageBox = [this](const std::string& text) { messages.push_back(text); };
        doc.askYesNo = [this](const std::string& text) {
            questions.push_back(text);
            return answer;
        };
        doc.chooseOpenFiles = [this] {
            // Counted even when toOpen is empty, so a cancelled dialog can be told from one that
            // was never shown.
            ++openDialogs;
            return toOpen;
        };
        doc.chooseSaveFile = [this](const std::string& proposed) {
            proposedNames.push_back(proposed);
            return saveAs;
        };
        doc.AddConsoleView(&console);
        view.resize(600, 400);
        view.show();
    }
    // The document holds a pointer to the console, and members are destroyed in reverse order, the
    // console before the document. Taking it off here keeps the document from holding a dangling
    // pointer.
    ~ScriptEditorTest() override { doc.RemoveConsoleView(&console); }

    // Writes a script into the test's folder and returns its full path. The fixed default time
    // lets a test simulate an outside change by rewriting the file and stamping it with another
    // value, such as 2000000.
    std::string Script(const std::string& name, const std::string& text, time_t when = 1000000) {
        const std::string path = dir.File(name);
        WriteWholeFile(path, text);
        SetFileTime(path, when);
        return path;
    }
    std::vector<std::string> Tabs() const {
        std::vector<std::string> tabs;
        for (int i = 0; i < view.Sheet()->count(); ++i)
            tabs.push_back(view.Sheet()->tabText(i).toStdString());
        return tabs;
    }

    TempDir dir;
    CTclDocument doc;
    RecordingConsoleView console;
    // Declared after the document because it is constructed on it; reverse destruction then ends
    // the view first.
    CTclEditorView view{doc};
    std::vector<std::string> messages;
    std::vector<std::string> questions;
    std::vector<std::string> proposedNames;
    std::vector<std::string> toOpen;
    std::string saveAs;
    bool answer = false;
    int openDialogs = 0;
};
} // namespace

TEST_F(ScriptEditorTest, OpenReusesTheUntouchedNewPageAndActivatesAnOpenPath) {
    EXPECT_EQ(Tabs(), std::vector<std::string>{"NewTcl"});
    const std::string a = Script("a.tcl", "puts a\n");
    const std::string b = Script("b.tcl", "puts b\n");
    toOpen = {a};
    doc.OnTclOpen();
    EXPECT_EQ(Tabs(), std::vector<std::string>{"a.tcl"});
    EXPECT_EQ(view.ActiveEdit()->toPlainText().toStdString(), "puts a\n");
    toOpen = {b, a};
    // Only b gets a new page. a is already open and comes last in the list, so its existing page
    // ends up active.
    doc.OnTclOpen();
    EXPECT_EQ(Tabs(), (std::vector<std::string>{"a.tcl", "b.tcl"}));
    EXPECT_EQ(view.ActivePage()->Path(), a);
    // A touched new page is not taken.
    doc.OnTclNew();
    QTest::keyClicks(view.ActiveEdit(), "x");
    // The typed x has turned the new page into "*NewTcl", so c.tcl must be added behind it instead
    // of taking its place.
    toOpen = {Script("c.tcl", "")};
    doc.OnTclOpen();
    EXPECT_EQ(Tabs(), (std::vector<std::string>{"a.tcl", "b.tcl", "*NewTcl", "c.tcl"}));
}

TEST_F(ScriptEditorTest, OpeningAtALineSelectsItAndShowsItInTheTitle) {
    const std::string path = Script("lines.tcl", "l1\nl2\nl3\nl4\nline five\nl6\n");
    // The arguments are the tab title, the path, 1 for a file on disk or 0 for a new page, and the
    // line to select, with -1 for none. The result is 1 when the page is there and 0 when it is
    // refused.
    ASSERT_EQ(view.AddNewEditPage("lines.tcl", path, 1, 5), 1);
    // Lines count from 1, and the selection leaves out the line's newline.
    EXPECT_EQ(view.ActiveEdit()->textCursor().selectedText().toStdString(), "line five");
    EXPECT_EQ(doc.Title(), "Tcl Editor - " + path + ", Line:5");
    // The same path again with another line: the page, that line.
    ASSERT_EQ(view.AddNewEditPage("lines.tcl", path, 1, 2), 1);
    EXPECT_EQ(view.Sheet()->count(), 1);
    EXPECT_EQ(doc.Title(), "Tcl Editor - " + path + ", Line:2");
}

TEST_F(ScriptEditorTest, TypingMarksTheTabOnceAndCtrlSSavesAndUnmarks) {
    const std::string path = Script("t.tcl", "set a 1\n");
    view.AddNewEditPage("t.tcl", path, 1, -1);
    CTclRichEdit* edit = view.ActiveEdit();
    edit->setFocus();
    QTest::keyClicks(edit, "abc");
    // The Tab key has to insert a tab character here and not move the focus to another widget.
    QTest::keyClick(edit, Qt::Key_Tab);
    // Four changes were made, yet there is one star: a tab that is already marked is not marked
    // again.
    EXPECT_EQ(Tabs(), std::vector<std::string>{"*t.tcl"});
    EXPECT_TRUE(edit->toPlainText().startsWith("abc\t"));
    QTest::keyClick(edit, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(Tabs(), std::vector<std::string>{"t.tcl"});
    // The cursor of a freshly opened page stands at the start, so the typed text comes before the
    // old content.
    EXPECT_EQ(ReadWholeFile(path), "abc\tset a 1\n");
    EXPECT_FALSE(edit->IsModified());
    // Saving must also reset the modified state; otherwise this next change would not bring the
    // star back.
    QTest::keyClicks(edit, "d");
    EXPECT_EQ(Tabs(), std::vector<std::string>{"*t.tcl"});
}

TEST_F(ScriptEditorTest, CtrlSOnANewPageSavesAsWhatTheHostChooses) {
    CTclRichEdit* edit = view.ActiveEdit();
    QTest::keyClicks(edit, "puts new");
    saveAs = dir.File("chosen.tcl");
    QTest::keyClick(edit, Qt::Key_S, Qt::ControlModifier);
    // The proposed name is the new page's title with .tcl added.
    EXPECT_EQ(proposedNames, std::vector<std::string>{"NewTcl.tcl"});
    EXPECT_EQ(Tabs(), std::vector<std::string>{"chosen.tcl"});
    EXPECT_EQ(view.ActivePage()->Path(), saveAs);
    EXPECT_EQ(ReadWholeFile(saveAs), "puts new");
    // Cancelled: nothing changes.
    saveAs.clear();
    doc.OnTclNew();
    QTest::keyClicks(view.ActiveEdit(), "y");
    // The save callback now returns an empty string, which counts as cancelled, so the page keeps
    // both its title and its star.
    doc.OnTclSave();
    EXPECT_EQ(Tabs(), (std::vector<std::string>{"chosen.tcl", "*NewTcl"}));
}

TEST_F(ScriptEditorTest, FilesChangedOnDiskAskOnceAndNoMarksThem) {
    const std::string a = Script("a.tcl", "a\n");
    const std::string b = Script("b.tcl", "b\n");
    view.AddNewEditPage("a.tcl", a, 1, -1);
    view.AddNewEditPage("b.tcl", b, 1, -1);
    // Nothing has been written since the pages were opened, so the check must stay silent.
    view.CheckFileModified();
    EXPECT_TRUE(questions.empty());
    WriteWholeFile(a, "a2\n");
    SetFileTime(a, 2000000);
    WriteWholeFile(b, "b2\n");
    SetFileTime(b, 2000000);
    answer = false;
    // Two files have changed, but a single question covers both, and the answer No applies to each
    // page.
    view.CheckFileModified();
    EXPECT_EQ(questions, std::vector<std::string>{CTclEditorView::kReloadQuestion});
    EXPECT_EQ(Tabs(), (std::vector<std::string>{"*a.tcl", "*b.tcl"}));
    EXPECT_TRUE(view.Sheet()->Page(0)->Edit()->IsModified());
    EXPECT_EQ(view.Sheet()->Page(0)->Edit()->toPlainText().toStdString(), "a\n");
    // After No the new file times count as seen. Without that, the same question would return at
    // each check.
    view.CheckFileModified();
    EXPECT_EQ(questions.size(), 1u);
    // Yes reloads.
    WriteWholeFile(b, "b3\n");
    SetFileTime(b, 3000000);
    answer = true;
    // Only b has a newer time than at the last check, so Yes reloads b and clears its star, while
    // a keeps its old text and its mark.
    view.CheckFileModified();
    EXPECT_EQ(questions.size(), 2u);
    EXPECT_EQ(Tabs(), (std::vector<std::string>{"*a.tcl", "b.tcl"}));
    EXPECT_EQ(view.Sheet()->Page(1)->Edit()->toPlainText().toStdString(), "b3\n");
}

TEST_F(ScriptEditorTest, TheTclWindowLooksForChangedScriptsWhenItIsActivated) {
    // The frame brings an editor of its own, so it gets a separate document whose questions do not
    // mix with the fixture's.
    CTclDocument own;
    std::vector<std::string> asked;
    own.askYesNo = [&](const std::string& text) {
        asked.push_back(text);
        return false;
    };
    own.messageBox = [](const std::string&) {};
    CTclMDISpChild frame(own);
    frame.show();
    const std::string a = Script("w.tcl", "w\n");
    frame.Editor()->AddNewEditPage("w.tcl", a, 1, -1);
    WriteWholeFile(a, "w2\n");
    SetFileTime(a, 5000000);
    QEvent activate(QEvent::WindowActivate);
    // sendEvent delivers the event directly, so the check has finished when the call returns and
    // no real window activation is needed.
    QCoreApplication::sendEvent(&frame, &activate);
    EXPECT_EQ(asked, std::vector<std::string>{CTclEditorView::kReloadQuestion});
    EXPECT_EQ(frame.Editor()->Sheet()->tabText(0).toStdString(), "*w.tcl");
    // This state is reached through a shared instance and not through the fixture, so it is reset
    // here to keep it from carrying over into later tests.
    ScriptorState::Instance().Reset();
}

// The console pane cannot be dragged or set away, and after maximising the
// window both panes still have room.
TEST_F(ScriptEditorTest, BothPanesOfTheTclWindowKeepTheirLeastHeight) {
    CTclDocument own;
    own.messageBox = [](const std::string&) {};
    // The area comes after the document so that it is destroyed first. It takes over the
    // sub-window, which in turn owns the Tcl window, so neither needs a delete.
    QMdiArea area;
    area.resize(900, 700);
    auto* frame = new QMdiSubWindow;
    auto* window = new CTclMDISpChild(own);
    frame->setWidget(window);
    area.addSubWindow(frame);
    area.show();
    frame->resize(500, 400);
    frame->show();
    auto* splitter = window->findChild<QSplitter*>();
    ASSERT_NE(splitter, nullptr);
    // The splitter gets its height only when the layout has run, so the event loop must turn
    // before any size is used.
    ASSERT_TRUE(QTest::qWaitFor([&] { return splitter->height() > 0; }));
    // The height of the smaller pane. A missing pane reads as 0 through value(), which fails the
    // comparison instead of reading past the list.
    const auto least = [&] {
        const QList<int> sizes = splitter->sizes();
        return std::min(sizes.value(0), sizes.value(1));
    };
    // The handle dragged to the bottom, then to the top.
    QSplitterHandle* handle = splitter->handle(1);
    ASSERT_NE(handle, nullptr);
    // Both drags go 200 pixels further than the splitter is tall: with a height of 300 the handle
    // is pulled by 500 down, then by 500 up. The second drag starts from where the first left the
    // handle.
    for (const int towards : {splitter->height() + 200, -splitter->height() - 200}) {
        SCOPED_TRACE(towards);
        const QPoint middle = handle->rect().center();
        QTest::mousePress(handle, Qt::LeftButton, {}, middle);
        QTest::mouseMove(handle, middle + QPoint(0, towards / 2));
        QTest::mouseMove(handle, middle + QPoint(0, towards));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, middle + QPoint(0, towards));
        EXPECT_GE(least(), CTclMDISpChild::kLeastPaneHeight);
    }
    // A stored height as tall as the whole splitter, then maximised.
    window->SetSplitterRowHeight(splitter->height());
    EXPECT_GE(least(), CTclMDISpChild::kLeastPaneHeight);
    frame->showMaximized();
    // The frame was 400 high in an area of 700, so a splitter above 500 shows that the maximised
    // layout has taken effect.
    ASSERT_TRUE(QTest::qWaitFor([&] { return splitter->height() > 500; }));
    EXPECT_GE(least(), CTclMDISpChild::kLeastPaneHeight);
    window->SetSplitterRowHeight(0);
    EXPECT_GE(least(), CTclMDISpChild::kLeastPaneHeight);
    ScriptorState::Instance().Reset();
}

TEST_F(ScriptEditorTest, TheHundredAndFirstPageIsRefused) {
    // Starts at 1 because the view already has its first page: 99 additions make 100.
    for (int i = 1; i < CTCLEditSheet::kMaxPages; ++i)
        ASSERT_EQ(view.AddNewEditPage("NewTcl", "NewTcl", 0, -1), 1);
    EXPECT_EQ(view.Sheet()->count(), 100);
    EXPECT_EQ(view.AddNewEditPage("NewTcl", "NewTcl", 0, -1), 0);
    // The limit holds for files on disk as well as for new pages.
    EXPECT_EQ(view.AddNewEditPage("x", Script("x.tcl", ""), 1, -1), 0);
    EXPECT_EQ(view.Sheet()->count(), 100);
}

TEST_F(ScriptEditorTest, RunTheScriptRunsOnlyASavedPageAsASourceList) {
    const std::string path = Script("my script.tcl", "puts hi\n");
    view.AddNewEditPage("my script.tcl", path, 1, -1);
    QTest::keyClicks(view.ActiveEdit(), "x");
    // The typed x is not saved yet, so the run is refused with a message and nothing reaches the
    // console.
    doc.OnTclExeOne();
    EXPECT_EQ(messages, std::vector<std::string>{CTclEditorView::kSaveFirstText});
    EXPECT_TRUE(console.lines.empty());
    doc.OnTclSave();
    doc.OnTclExeOne();
    // The path contains a space, so it is put in braces to stay one word for Tcl. A path without
    // special characters goes unbraced, as in the next test.
    EXPECT_EQ(console.lines, std::vector<std::string>{"source {" + path + "}"});
    EXPECT_EQ(openDialogs, 0);
}

TEST_F(ScriptEditorTest, RunWithoutAFileOpensOneFirst) {
    const std::string path = Script("first.tcl", "puts 1\n");
    toOpen = {};
    // The untouched new page has no file to run, so the open dialog comes up; its empty result
    // ends the command without a console line.
    doc.OnTclExeOne();
    EXPECT_EQ(openDialogs, 1);
    EXPECT_TRUE(console.lines.empty());
    toOpen = {path};
    // One command both opens the chosen file and runs it.
    doc.OnTclExeOne();
    EXPECT_EQ(openDialogs, 2);
    EXPECT_EQ(console.lines, std::vector<std::string>{"source " + path});
}

TEST_F(ScriptEditorTest, ClosingAModifiedPageAsksAndCloseTclLeavesANewPage) {
    const std::string path = Script("c.tcl", "c\n");
    view.AddNewEditPage("c.tcl", path, 1, -1);
    QTest::keyClicks(view.ActiveEdit(), "z");
    answer = true;
    // Yes saves before the page goes, and closing the last page puts a fresh new page in its
    // place.
    doc.OnTclClose();
    EXPECT_EQ(questions, std::vector<std::string>{"Save " + path + " ?"});
    EXPECT_EQ(ReadWholeFile(path), "zc\n");
    EXPECT_EQ(Tabs(), std::vector<std::string>{"NewTcl"});
    // Unlike closing a single page, closing the document leaves no page behind.
    doc.CloseDoc();
    EXPECT_EQ(view.Sheet()->count(), 0);
    EXPECT_EQ(view.isFileOpened(), 0);
    EXPECT_EQ(view.GetCheckFilename(), "");
}

// Yes to "Save ... ?" with a save that does not happen (the folder is gone,
// Save As is cancelled): the page and its changes stay open.
TEST_F(ScriptEditorTest, ClosingKeepsAPageWhoseAskedForSaveFailed) {
    std::filesystem::create_directory(dir.File("gone"));
    const std::string path = Script("gone/d.tcl", "d\n");
    view.AddNewEditPage("d.tcl", path, 1, -1);
    QTest::keyClicks(view.ActiveEdit(), "z");
    // Removed only after the page was opened, so that the load succeeds and the later save fails.
    std::filesystem::remove_all(dir.File("gone"));
    answer = true;
    doc.OnTclClose();
    EXPECT_EQ(messages, std::vector<std::string>{"Could not save the file " + path + "."});
    // The page that could not be saved stays first, and the close command still adds a new page
    // behind it.
    EXPECT_EQ(Tabs(), (std::vector<std::string>{"*d.tcl", "NewTcl"}));
    EXPECT_EQ(view.Sheet()->Page(0)->Edit()->toPlainText().toStdString(), "zd\n");

    view.Sheet()->setCurrentIndex(1);
    QTest::keyClicks(view.ActiveEdit(), "x");
    saveAs.clear();
    doc.CloseDoc();
    // Only the new page asks for a name; d.tcl already has a path and fails on that.
    EXPECT_EQ(proposedNames.size(), 1u);
    ASSERT_EQ(view.Sheet()->count(), 2);
    EXPECT_EQ(view.ActiveEdit()->toPlainText().toStdString(), "x");
}

TEST_F(ScriptEditorTest, TabTextsAreCutAtTheLimit) {
    const std::string longTitle(600, 'n');
    view.AddNewEditPage(longTitle, "NewTcl", 0, -1);
    EXPECT_EQ(view.Sheet()->tabText(1).size(), CTCLEditSheet::kTabTextLimit);
    // The star counts towards the limit, so a title already cut to full length loses its last
    // character to it.
    view.Sheet()->MarkActiveTab(1);
    EXPECT_EQ(view.Sheet()->tabText(1).size(), CTCLEditSheet::kTabTextLimit);
    EXPECT_TRUE(view.Sheet()->tabText(1).startsWith("*n"));
}

TEST_F(ScriptEditorTest, FindNextWithOneDialogPerView) {
    view.ActiveEdit()->setPlainText("puts Puts\nputsx puts\n");
    view.RunCommand(kScriptCmdFind);
    QDialog* first = view.FindDialog();
    ASSERT_NE(first, nullptr);
    view.RunCommand(kScriptCmdFind);
    EXPECT_EQ(view.FindDialog(), first);
    QTest::keyClick(view.ActiveEdit(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(view.FindDialog(), first);
    EXPECT_EQ(view.findChildren<QDialog*>().size(), 1);
    EXPECT_TRUE(view.FindNext("puts", false, false));
    EXPECT_EQ(view.ActiveEdit()->textCursor().selectionStart(), 0);
    // With both options on, the search passes "Puts" at 5 because of its case and "putsx" at 10
    // because it is not a whole word, and stops at 16.
    EXPECT_TRUE(view.FindNext("puts", true, true));
    EXPECT_EQ(view.ActiveEdit()->textCursor().selectionStart(), 16);
    // The search does not wrap round to the match at 0, and a failed search leaves the selection
    // where it was.
    EXPECT_FALSE(view.FindNext("puts", true, true));
    EXPECT_EQ(view.ActiveEdit()->textCursor().selectionStart(), 16);
}

TEST_F(ScriptEditorTest, TheContextMenuGreysZoomInAndZoomOut) {
    std::unique_ptr<QMenu> menu = view.ActivePage()->BuildContextMenu();
    std::vector<int> greyed;
    // Each action carries its command number as data, so the greyed entries are compared by number
    // and not by their text.
    for (QAction* action : menu->actions())
        if (!action->isSeparator() && !action->isEnabled())
            greyed.push_back(action->data().toInt());
    EXPECT_EQ(greyed, (std::vector<int>{kScriptCmdZoomIn, kScriptCmdZoomOut}));
    view.ActiveEdit()->setPlainText("word");
    view.ActiveEdit()->selectAll();
    EXPECT_TRUE(view.RunCommand(kScriptCmdCut));
    EXPECT_TRUE(view.ActiveEdit()->toPlainText().isEmpty());
    EXPECT_TRUE(view.RunCommand(kScriptCmdPaste));
    EXPECT_EQ(view.ActiveEdit()->toPlainText().toStdString(), "word");
    // A command that is greyed in the menu also reports false when it is run directly.
    EXPECT_FALSE(view.RunCommand(kScriptCmdZoomIn));
}
