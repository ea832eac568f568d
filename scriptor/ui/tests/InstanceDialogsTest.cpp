// The instance dialogs offscreen: the message-instance list and its buttons,
// the cinst skeleton dialog, the global-variable dialog, the tree list's
// union combo, SAVE ALL and the skeleton read back by tclsh, and an instance
// replaced by the wait thread while the dialog shows it.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "CMsgInstDialog.h"
#include "CTclDocument.h"
#include "DecodedRecords.h"
#include "InstanceTreeList.h"
#include "LumbrixTran.h"
#include "MessageInstanceTypes.h"
#include "QtTestEnvironment.h"
#include "ScriptorState.h"
#include "TclNewMsgDlg.h"
#include "TclThread.h"
#include "TclWaitList.h"
#include "TempDir.h"
#include "TestTargetDb.h"
#include "VarInstDialog.h"

namespace {
// Records the lines the document runs in its console.
class RecordingConsole : public TclConsoleViewHooks {
public:
    // Keeps only the command text and runs nothing, so a test compares what the dialogs asked for
    // and sets the document's idle state by hand.
    void ExecuteCommand(const std::string& command, int, int) override { lines.push_back(command); }
    void StartTclThread() override {}
    std::vector<std::string> lines;
};

// An alias of an alias that does not exist.
FieldFormat LostAlias() {
    FieldFormat f;
    // Neither database declares tl_gone_t, so following this alias ends without a structure.
    f.flags = FieldFormat::kTypedef;
    f.typeName = "tl_gone_t";
    return f;
}

class InstanceDialogsTest : public testing::Test {
protected:
    // Builds the same small set of types for the target side and the PC side, loads both, and
    // joins them with the lists, the document and the inject callback in the context that the
    // dialogs get. A dialog must be created after this, from the finished context.
    InstanceDialogsTest() {
        TestTargetDb db;
        // The cast gives both pointers the same type, which the braced list needs for its element
        // type to be deduced.
        for (TestTypeDb* side : {static_cast<TestTypeDb*>(&db), &db.Secondary()}) {
            DeclareMessageInstanceTypes(*side);
            // tl_point_tt reaches tl_point through two aliases, which tests that the chain is
            // followed to its end. tl_other is there to be told apart from it.
            side->Struct("tl_point", "int x; int y")
                .Typedef("tl_point_t", "tl_point")
                .Typedef("tl_point_tt", "tl_point_t")
                .AddTypedef("tl_lost_t", LostAlias())
                .Struct("tl_other", "short s");
        }
        // Has to come before LoadInto, so that the PC side is laid out with the pointer types of
        // the host.
        db.Secondary().SetBasicTypes(HostPointerTypes());
        EXPECT_TRUE(db.LoadInto(target, &pc));
        // Assigned after loading, so the engine gets the filled database and not the empty one.
        engine.primaryDb = target;
        list.SetDatabases({&target, &pc, &engine});
        doc.messageBox = [this](const std::string& text) { messages.push_back(text); };
        doc.AddConsoleView(&console);
        context.messages = &list;
        context.variables = &variables;
        context.engine = &engine;
        context.db = &target;
        context.document = &doc;
        // Reports success for whatever it is given and keeps the length. A failure message in a
        // test therefore comes from a check made before this callback is reached.
        context.inject = [this](const uint8_t*, int length) {
            injected.push_back(length);
            return true;
        };
    }
    // The console is declared after the document and so is destroyed before it; removing the view
    // here keeps the document from holding a pointer to an object that is gone.
    ~InstanceDialogsTest() override { doc.RemoveConsoleView(&console); }

    // Stores an instance whose images are all zeros, sized separately for the target and the PC
    // layout of the structure; tl_point gives 8 bytes on the target side. A structure that is not
    // found gets 4 bytes. The value text is stored as given and does not change the images, which
    // is why the trees below show zeros.
    void Add(MsgInstanceList& to, const std::string& name, const std::string& structName,
             const std::string& value = "{}") {
        const DataFormat* t = target.FindStruct(structName, false);
        const DataFormat* p = pc.FindStruct(structName, false);
        to.Add(std::make_unique<MsgInstance>(name, std::vector<uint8_t>(t ? t->byteSize : 4, 0), value, structName, "",
                                             std::vector<uint8_t>(p ? p->byteSize : 4, 0), false, &target));
    }
    static std::vector<std::string> Rows(QTreeWidget* list) {
        std::vector<std::string> rows;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            rows.push_back(list->topLevelItem(i)->text(0).toStdString());
        return rows;
    }
    // Gives an empty string when no row is selected, so a comparison with a name fails instead of
    // reading a row that is not there.
    static std::string Selected(QTreeWidget* list) {
        const auto items = list->selectedItems();
        return items.isEmpty() ? std::string() : items.front()->text(0).toStdString();
    }

    // The list keeps the addresses of both databases and of the engine, so these three are
    // declared before it and destroyed after it.
    TargetTypeDB target;
    TargetTypeDB pc;
    LumbrixTran engine;
    MsgInstanceList list;
    MsgInstanceList variables;
    CTclDocument doc;
    RecordingConsole console;
    InstanceDialogContext context;
    std::vector<std::string> messages;
    std::vector<int> injected;
};

// Runs tclsh 8.6 on the file with a cinst that prints its words as a list;
// with perLine, every non-empty line must be a complete command first.
std::string SourceWithTclsh(const TempDir& dir, const std::string& file, bool perLine) {
    const std::string driver = dir.File("driver.tcl");
    // The driver defines cinst to print its arguments as a Tcl list, which shows the words exactly
    // as the interpreter split them. With the second argument at 1 it first tests each non-blank
    // line with info complete, so a command that runs over several lines is reported as
    // INCOMPLETE.
    WriteWholeFile(driver, "proc cinst {args} { puts [list {*}$args] }\n"
                           "set f [open [lindex $argv 0]]; set text [read $f]; close $f\n"
                           "if {[lindex $argv 1]} {\n"
                           "  foreach line [split $text \\n] {\n"
                           "    if {[string trim $line] ne {} && ![info complete $line]} { puts \"INCOMPLETE $line\" }\n"
                           "  }\n"
                           "}\n"
                           "source [lindex $argv 0]\n");
    const std::string out = dir.File("out.txt");
    // Errors go to the same file as the output, so they show up in the comparison and in the
    // failure text. The quotes keep the shell from splitting the paths.
    const std::string command = "tclsh8.6 '" + driver + "' '" + file + "' " + (perLine ? "1" : "0") + " > '" + out +
                                "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << ReadWholeFile(out);
    return ReadWholeFile(out);
}
} // namespace

TEST_F(InstanceDialogsTest, AnEmptyStoreListsNothingAndTheButtonsDoNothing) {
    bool chosen = false;
    // The flag shows whether the dialog asks for a file name; with no instances to write it must
    // not come to that.
    doc.chooseSaveFile = [&](const std::string&) {
        chosen = true;
        return std::string("/nonexistent/x.tcl");
    };
    CMsgInstDialog dialog(context);
    EXPECT_EQ(dialog.windowTitle().toStdString(), CMsgInstDialog::kTitle);
    EXPECT_EQ(dialog.List()->topLevelItemCount(), 0);
    EXPECT_TRUE(dialog.List()->selectedItems().isEmpty());
    dialog.OnInject();
    dialog.OnDelMsg();
    dialog.OnDelAll();
    dialog.OnSaveAll();
    dialog.OnFormat(kTreeDec);
    EXPECT_FALSE(chosen);
    EXPECT_TRUE(injected.empty());
    EXPECT_TRUE(messages.empty());
    // Inject closes the dialog in other cases, so the 0 shows that without a selected row it
    // returned before closing.
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_EQ(dialog.Tree()->topLevelItemCount(), 0);
}

TEST_F(InstanceDialogsTest, TheListShowsTheInstancesAndTheFirstInTheTree) {
    Add(list, "p1", "tl_point");
    Add(list, "o1", "tl_other");
    CMsgInstDialog dialog(context);
    ASSERT_EQ(dialog.List()->topLevelItemCount(), 2);
    const QTreeWidgetItem* row = dialog.List()->topLevelItem(0);
    EXPECT_EQ(row->text(1).toStdString(), "tl_point");
    // Two ints of 4 bytes each make the size 8.
    EXPECT_EQ(row->text(3).toStdString(), "8");
    // The constructor selects the first row itself, and with it fills the tree.
    EXPECT_EQ(Selected(dialog.List()), "p1");
    EXPECT_EQ(dialog.Tree()->Dump(), "p1 | \n  tl_point | (struct)\n    x | 0x00000000\n    y | 0x00000000\n");
    dialog.DecButton()->click();
    EXPECT_EQ(dialog.Tree()->Dump(), "p1 | \n  tl_point | (struct)\n    x | 0\n    y | 0\n");
    // A row whose instance went meanwhile: the message, the tree unchanged.
    list.Delete("o1");
    // The row is still in the list but its name can no longer be found in the store. The dialog
    // must look the instance up again on selection and not rely on what it had when the list was
    // filled.
    dialog.List()->setCurrentItem(dialog.List()->topLevelItem(1));
    EXPECT_EQ(messages, std::vector<std::string>{CMsgInstDialog::kInvalidText});
    EXPECT_EQ(dialog.Tree()->Dump(), "p1 | \n  tl_point | (struct)\n    x | 0\n    y | 0\n");
}

TEST_F(InstanceDialogsTest, DelMsgSelectsTheRowThatMovesUpOrTheFirst) {
    for (const char* name : {"a", "b", "c"})
        Add(list, name, "tl_point");
    CMsgInstDialog dialog(context);
    dialog.List()->setCurrentItem(dialog.List()->topLevelItem(2));
    EXPECT_EQ(Selected(dialog.List()), "c");
    // Row 2 is the last one, so no row moves up into its place and the selection goes to the first
    // row, "a".
    dialog.OnDelMsg();
    EXPECT_EQ(Rows(dialog.List()), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(Selected(dialog.List()), "a");
    EXPECT_EQ(list.Names(), (std::vector<std::string>{"a", "b"}));
    // Now row 0 is deleted and "b" moves up into it, so "b" is selected and the tree follows.
    dialog.OnDelMsg();
    EXPECT_EQ(Selected(dialog.List()), "b");
    EXPECT_EQ(dialog.Tree()->Dump(), "b | \n  tl_point | (struct)\n    x | 0x00000000\n    y | 0x00000000\n");
    dialog.OnDelAll();
    EXPECT_EQ(dialog.List()->topLevelItemCount(), 0);
    // Deleting works on the store as well as on the rows; a check of the list alone would miss
    // instances left behind.
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_EQ(dialog.Tree()->topLevelItemCount(), 0);
}

TEST_F(InstanceDialogsTest, InjectClosesTheDialogAfterTheBoxWhateverTheOutcome) {
    Add(list, "m1", "ilmessage");
    Add(list, "p1", "tl_point");
    {
        // The block ends the first dialog before the next one opens, so the second result starts
        // from 0 and is not left over from the first.
        CMsgInstDialog dialog(context);
        dialog.OnInject();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    ASSERT_EQ(injected.size(), 1u);
    EXPECT_EQ(messages, std::vector<std::string>{"Inject m1 successfully!"});
    messages.clear();
    CMsgInstDialog dialog(context);
    // p1 is a tl_point and not an ilmessage, and the callback would have accepted it. The count of
    // one injection at the end shows that it was refused before the callback.
    dialog.List()->setCurrentItem(dialog.List()->topLevelItem(1));
    dialog.OnInject();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(messages, std::vector<std::string>{"Failed to inject p1!"});
    EXPECT_EQ(injected.size(), 1u);
}

TEST_F(InstanceDialogsTest, SaveAllWritesInstancesThatTclshReadsBackAsTheyWere) {
    TempDir dir;
    // The values hold quotes, single braces, a dollar sign, brackets and a backslash. Written
    // without proper quoting they would end a word early, be substituted or leave the command open
    // when the file is sourced.
    const std::vector<std::vector<std::string>> instances = {
        {"p1", "tl_point", "{x = 1; y = 2;}"},
        {"p2", "tl_point", "a \"quoted\" {brace"},
        {"p3", "tl_other", "$notvar [notcmd] back\\slash }"},
    };
    for (const auto& i : instances)
        Add(list, i[0], i[1], i[2]);
    const std::string path = dir.File("saved.tcl");
    doc.chooseSaveFile = [&](const std::string& proposed) {
        // The dialog proposes this name; the path that the callback returns is the one written.
        EXPECT_EQ(proposed, "NewTcl.tcl");
        return path;
    };
    CMsgInstDialog dialog(context);
    dialog.OnSaveAll();
    std::string expected;
    // The expected text is the same list form that the driver prints, one instance to a line in
    // the order they were added. The first one reads p1 tl_point {{x = 1; y = 2;}}.
    for (const auto& i : instances)
        expected += MergeTclWords(i) + "\n";
    // Checked line by line, so each saved instance has to be a complete command on a line of its
    // own.
    EXPECT_EQ(SourceWithTclsh(dir, path, true), expected);

    // The folder is missing, so the file cannot be opened. This is the only message of the test,
    // which also shows that the first save gave none.
    doc.chooseSaveFile = [&](const std::string&) { return dir.File("missing/folder/x.tcl"); };
    dialog.OnSaveAll();
    EXPECT_EQ(messages, std::vector<std::string>{CMsgInstDialog::kOpenFailText});
}

TEST_F(InstanceDialogsTest, TheSkeletonNamesEveryFieldAndStaysOneCommand) {
    TempDir dir;
    QPlainTextEdit page;
    page.setPlainText("before\n");
    QTextCursor at = page.textCursor();
    // The skeleton goes in at the cursor, so the cursor is moved behind the existing text to show
    // that this text stays.
    at.movePosition(QTextCursor::End);
    page.setTextCursor(at);
    TclNewMsgDlg dialog(context, &page);
    EXPECT_EQ(dialog.NameEdit()->text().toStdString(), "InstName");
    const int point = dialog.BaseCombo()->findText("tl_point");
    // findText gives -1 for a missing entry, which must not be passed on as an index.
    ASSERT_GE(point, 0);
    dialog.BaseCombo()->setCurrentIndex(point);
    // The store is empty, so there is no parent to offer and its place in the command stays blank.
    EXPECT_EQ(dialog.ParentCombo()->count(), 0);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const std::string text = page.toPlainText().toStdString();
    EXPECT_EQ(text, "before\ncinst InstName tl_point   \"{\n\tx=   ;\n\ty=   ;\n};\" \n");
    const std::string script = dir.File("skeleton.tcl");
    // Cuts off "before" and its line break, 7 characters, which Tcl would try to run as a command.
    WriteWholeFile(script, text.substr(7));
    // Checked as a whole and not by line, because the quoted value opens on the first line and
    // closes on the last. Tcl removes the quotes and keeps the braces, tabs and line breaks as
    // part of the third word.
    EXPECT_EQ(SourceWithTclsh(dir, script, false), MergeTclWords({"InstName", "tl_point", "{\n\tx=   ;\n\ty=   ;\n};"}) + "\n");
    // Without a definition only the head and an empty value.
    const std::string empty = BuildCinstSkeleton(&target, "I", "no_struct", " ");
    EXPECT_EQ(empty, "cinst I no_struct   \"{};\" \n");
    WriteWholeFile(script, empty);
    EXPECT_EQ(SourceWithTclsh(dir, script, true), MergeTclWords({"I", "no_struct", "{};"}) + "\n");
}

TEST_F(InstanceDialogsTest, ATypedefBaseListsTheAliasedStructuresInstances) {
    // p2 is added before p1 to show that the parent combo sorts the names. o1 has another
    // structure and must stay out of it.
    Add(list, "p2", "tl_point");
    Add(list, "p1", "tl_point");
    Add(list, "o1", "tl_other");
    QPlainTextEdit page;
    TclNewMsgDlg dialog(context, &page);
    QStringList bases;
    for (int i = 0; i < dialog.BaseCombo()->count(); ++i)
        bases.push_back(dialog.BaseCombo()->itemText(i));
    EXPECT_TRUE(bases.contains("tl_point_t"));
    EXPECT_TRUE(bases.contains("tl_point_tt"));
    // The alias leads to no structure, so no skeleton could be filled from it and it is not
    // offered as a base.
    EXPECT_FALSE(bases.contains("tl_lost_t"));
    EXPECT_TRUE(std::is_sorted(bases.begin(), bases.end()));
    dialog.BaseCombo()->setCurrentIndex(dialog.BaseCombo()->findText("tl_point_tt"));
    // tl_point_tt leads to tl_point_t and then to tl_point, whose two instances are offered.
    ASSERT_EQ(dialog.ParentCombo()->count(), 2);
    EXPECT_EQ(dialog.ParentCombo()->itemText(0).toStdString(), "p1");
    EXPECT_EQ(dialog.ParentCombo()->currentText().toStdString(), "p1");
    // Without a name accept only shows the message: the result stays 0 and the page stays empty,
    // so the user can fill in the name and accept the same dialog again.
    dialog.NameEdit()->clear();
    dialog.accept();
    EXPECT_EQ(messages, std::vector<std::string>{TclNewMsgDlg::kNoNameText});
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_TRUE(page.toPlainText().isEmpty());
    dialog.NameEdit()->setText("q");
    dialog.accept();
    // The command keeps the alias that the user chose as its type, although the fields and the
    // parent come from the structure behind it.
    EXPECT_TRUE(page.toPlainText().startsWith("cinst q tl_point_tt p1 \"{\n\tx=   ;"));
}

TEST_F(InstanceDialogsTest, ReadAndWriteVarRunInTheIdleConsoleOnly) {
    NamedTypeDef g;
    g.name = "g_counter";
    // g_counter goes in first but is listed second, since the variables are shown by name; row 1
    // below is therefore g_counter.
    engine.globalVariables.emplace("g_counter", g);
    g.name = "g_alpha";
    engine.globalVariables.emplace("g_alpha", g);
    Add(variables, "v2", "tl_point");
    Add(variables, "v1", "tl_point");
    VarInstDialog dialog(context);
    ASSERT_EQ(dialog.Variables()->count(), 2);
    EXPECT_EQ(dialog.Variables()->item(0)->text().toStdString(), "g_alpha");
    EXPECT_EQ(dialog.Instances()->currentText().toStdString(), "v1");
    dialog.OnReadVar(); // nothing selected
    dialog.Variables()->setCurrentRow(1);
    // While the console is busy a read must not be passed to it at all, not even to be run later.
    doc.idle = 0;
    dialog.OnReadVar();
    EXPECT_TRUE(console.lines.empty());
    doc.idle = 1;
    dialog.OnReadVar();
    dialog.Instances()->setEditText("{x = 1;}");
    dialog.OnWriteVar();
    // An empty value would make writegv a command without its last word, so nothing is run and the
    // list below holds two lines.
    dialog.Instances()->setEditText("");
    dialog.OnWriteVar();
    // The dialog puts its own braces round the typed text so that Tcl takes it as one word; {x =
    // 1;} becomes {{x = 1;}}.
    EXPECT_EQ(console.lines, (std::vector<std::string>{"readgv g_counter", "writegv g_counter {{x = 1;}}"}));
    // The instance is taken by the name in the edit field. After it is deleted the field is empty
    // and does not move on to v2, so a second press deletes nothing by accident.
    dialog.Instances()->setEditText("v1");
    dialog.OnDeleteVarInst();
    EXPECT_EQ(variables.Names(), std::vector<std::string>{"v2"});
    EXPECT_EQ(dialog.Instances()->count(), 1);
    EXPECT_TRUE(dialog.Instances()->currentText().isEmpty());
}

TEST_F(InstanceDialogsTest, TheUnionComboShowsTheChosenMember) {
    TestTypeDb db;
    db.Union("tl_u", "int a; short b").Struct("tl_holder", "tl_u u");
    TargetTypeDB own;
    ASSERT_TRUE(db.LoadInto(own));
    auto copy = std::make_shared<InstanceSnapshot>();
    copy->name = "h";
    // Low byte first, so the int a reads 0x00001234 and the short b, at the same offset, reads
    // 0x1234.
    copy->data = {0x34, 0x12, 0, 0};
    FieldFormat type;
    type.typeName = type.fieldName = "tl_holder";
    type.flags = FieldFormat::kStruct;
    scriptor::CTreeListCtrl tree;
    // No selector for the union is set up here, so the tree starts with its first member, a.
    tree.SetDatabases(nullptr, &own);
    tree.ShowInstance(copy, "h", &type, copy->data, 0);
    EXPECT_EQ(tree.Dump(), "h | \n  tl_holder | (struct)\n    u | a (union)\n      a | 0x00001234\n");
    QTreeWidgetItem* unionItem = tree.topLevelItem(0)->child(0)->child(0);
    // A combo is offered on a union row only; the structure row above it has nothing to choose.
    EXPECT_FALSE(tree.ShowCombo(tree.topLevelItem(0)->child(0)));
    ASSERT_TRUE(tree.ShowCombo(unionItem));
    ASSERT_NE(tree.Combo(), nullptr);
    EXPECT_EQ(tree.Combo()->count(), 2);
    // Entry 1 is b, in the order of the declaration.
    tree.ChooseComboEntry(1);
    EXPECT_EQ(tree.Dump(), "h | \n  tl_holder | (struct)\n    u | b (union)\n      b | 0x1234\n");
    // The choice replaces the child and keeps the union row itself, so unionItem is still valid,
    // while a pointer to the old child would not be.
    EXPECT_EQ(unionItem->child(0)->text(1).toStdString(), "0x1234");
    tree.SetDisplayFormat(kTreeDec);
    // 0x1234 is 4660 in decimal; the new format applies to the child made by the choice too.
    EXPECT_EQ(unionItem->child(0)->text(1).toStdString(), "4660");
    tree.ResetContent();
    EXPECT_EQ(tree.topLevelItemCount(), 0);
}

TEST_F(InstanceDialogsTest, AnInstanceTheWaitThreadReplacesWhileTheDialogShowsIt) {
    // The wait list takes its types from the shared state, so the databases are handed over before
    // the first record is stored.
    auto handOver = std::make_shared<ScriptorHandOver>();
    handOver->primaryDb = &target;
    handOver->pcDb = &pc;
    ScriptorState::Instance().SetHandOver(handOver);
    MsgInstanceList& store = InstanceStores::Instance().msg_inst_list;
    store.SetDatabases({&target, &pc, nullptr});
    TclThread owner{ReceiverRef{}};
    TclWaitList waits(owner);
    PS_Trc_Prim record;
    record.localLen = 64;
    record.localParam = std::make_unique<uint8_t[]>(64);
    // Stored once before the dialog is built, so that the list has a row to select from the start.
    waits.AddWaitMsgToDB("waitMsg", record);
    ASSERT_EQ(store.Names(), std::vector<std::string>{"waitMsg"});

    context.messages = &store;
    CMsgInstDialog dialog(context);
    dialog.resize(800, 600);
    dialog.show();
    std::atomic<bool> done{false};
    // The wait thread stores every matched record as "waitMsg" again.
    std::thread waitThread([&] {
        // From here until the join only this thread touches the record. The same name is used each
        // time, so the stored instance is replaced again and again and the store does not grow;
        // the changing msgId makes the images differ.
        for (uint32_t i = 0; i < 300; ++i) {
            record.msgId = i;
            waits.AddWaitMsgToDB("waitMsg", record);
        }
        done = true;
    });
    int shown = 0;
    // Goes on until the thread is done and at least 20 rounds have run, so the dialog is exercised
    // even if the thread finishes first.
    while (!done || shown < 20) {
        dialog.ShowSelected();
        // The remainder walks through the three display formats, which makes the tree work out its
        // values again from the instance data while the store replaces it.
        dialog.OnFormat(shown % 3);
        // repaint draws at once and not through a later event, so the rows are also read for
        // painting during the replacement.
        dialog.Tree()->viewport()->repaint();
        ++shown;
    }
    // The thread uses the record and the wait list of this function, so it has to end before they
    // go out of scope.
    waitThread.join();
    EXPECT_NE(dialog.Tree()->Dump().find("waitMsg | \n  ilmessage | (struct)"), std::string::npos);
    // The store is shared by the whole process; instances left in it, or the databases handed over
    // above, would reach into later tests.
    store.DeleteAll();
    ScriptorState::Instance().Reset();
}
