// The register dialog and the validation dialog offscreen: a read reaches
// the history list through the UI thread, a page refuses to start while the
// other reads, a script run and a cancelled read, and the validation form's
// controls driving the sends.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <sys/stat.h>

#include "CCheckComboBox.h"
#include "CRegisterRWDlg.h"
#include "CValidationDlg.h"
#include "CommonDialog.h"
#include "CommonHelpers.h"
#include "FakeRegisterEngine.h"
#include "QtTestEnvironment.h"
#include "TargetTypeDB.h"
#include "TempDir.h"
#include "TestTargetDb.h"

namespace {

// Fixture that runs the register dialog on a fake engine and a small register tree in a temporary
// folder. Reads run on a worker whose results need the event loop to reach the history, so the
// tests wait with qWaitFor instead of checking at once. Messages go into boxes, where a test can
// see that a page refused.
class RegisterRWDialogTest : public ::testing::Test {
protected:
    RegisterRWDialogTest() {
        // The box handler is shared by the whole program and captures this, so the destructor has
        // to take it out again. The text is copied into a string because a string_view doesn't own
        // its characters.
        SetCommonMessageBox([this](std::string_view text, std::string_view) { boxes.emplace_back(text); });
        const std::string root = dir.Path() + "/RegisterRW/";
        ::mkdir(root.c_str(), 0755);
        ::mkdir((root + "Chip").c_str(), 0755);
        // Two registers under one section. Only 0x1000 is given a value in the engine below, so a
        // read of 0x9000 gets no answer and keeps a reader waiting.
        WriteWholeFile(root + "Chip/Boot.txt", "[Clock]\n00001000 \"CTRL\" \"c\" 0x0000_00xx\n"
                                               "00009000 \"SILENT\" \"never answers\" NA\n");
        auto owned = std::make_unique<FakeRegisterEngine>();
        // The dialog takes ownership of the engine; this plain pointer is fetched before the move
        // and is valid only as long as the dialog lives.
        engine = owned.get();
        engine->Set(0x1000, 0x12345678);
        dialog = std::make_unique<CRegisterRWDlg>(std::move(owned), root, nullptr, 50);
    }
    ~RegisterRWDialogTest() override {
        // The dialog goes first, while the handler and boxes still exist for anything it reports
        // on the way out. Left to the member destructors, it would be destroyed after the handler
        // was removed.
        dialog.reset();
        SetCommonMessageBox(nullptr);
    }
    CRegisterPage& Page() { return *dialog->Sheet()->RegisterPage(); }
    template <class T> T* Control(QWidget* page, int id) { return page->findChild<T*>(QString::number(id)); }

    TempDir dir;
    std::vector<std::string> boxes;
    FakeRegisterEngine* engine = nullptr;
    std::unique_ptr<CRegisterRWDlg> dialog;
};

TEST_F(RegisterRWDialogTest, ReadShowsAHistoryRowThenDone) {
    dialog->show();
    Control<QLineEdit>(&Page(), CRegisterPage::IDC_ADDRESS)->setText("0000_1000");
    Page().OnRead();
    EXPECT_EQ(Page().Status(), "Status: Reading...");
    EXPECT_TRUE(dialog->Sheet()->Core().busy);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Page().History()->topLevelItemCount() == 1; }, 5000));
    const QTreeWidgetItem* row = Page().History()->topLevelItem(0);
    EXPECT_EQ(row->text(0), "0x0000_1000");
    EXPECT_EQ(row->text(1), "R");
    EXPECT_EQ(row->text(2), "0x1234_5678");
    // The row can arrive before the worker has finished, so its end is awaited separately. OnTimer
    // is then called by hand: it is the step that sets "Done" and clears busy, which lets the next
    // request start.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Page().WorkerEnded(); }, 5000));
    Page().OnTimer();
    EXPECT_EQ(Page().Status(), "Status: Done");
    EXPECT_FALSE(dialog->Sheet()->Core().busy);
    // Write in format Binary; the format change empties the value.
    Control<QComboBox>(&Page(), CRegisterPage::IDC_FORMAT)->setCurrentIndex(1);
    QLineEdit* value = Control<QLineEdit>(&Page(), CRegisterPage::IDC_VALUE);
    value->setText("0000_0000_0000_0000_0000_0000_0000_0001");
    Control<QComboBox>(&Page(), CRegisterPage::IDC_FORMAT)->setCurrentIndex(0);
    EXPECT_TRUE(value->text().isEmpty());
    value->setText("0x00000010");
    Page().OnWrite();
    // No wait is needed: a write adds its row before OnWrite returns.
    ASSERT_EQ(Page().History()->topLevelItemCount(), 2);
    EXPECT_EQ(Page().History()->topLevelItem(1)->text(2), "0x0000_0010");
    // The capital X makes the value invalid. A count of one box also shows that none of the steps
    // before it raised a message.
    value->setText("0X00000010");
    Page().OnWrite();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "The value is invalid.");
}

TEST_F(RegisterRWDialogTest, CancelledSilentReadAddsNoRowAndBusyPagesRefuse) {
    // The engine has no value for 0x5000, so the read goes on retrying. Waiting for two reads
    // makes sure that the run is under way when the other page tries to start.
    Control<QLineEdit>(&Page(), CRegisterPage::IDC_ADDRESS)->setText("00005000");
    Control<QLineEdit>(&Page(), CRegisterPage::IDC_RETRY)->setText("5");
    Page().OnRead();
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine->reads >= 2; }, 5000));
    // The scenario page may not start its reader meanwhile.
    dialog->Sheet()->ScenarioPage()->OnRead();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Some data is still transferring, please try again later.");
    Page().OnCancelRun();
    EXPECT_EQ(Page().Status(), "Status: Cancel");
    engine->Set(0x5000, 1); // an answer now comes too late for the cancelled run
    // Runs the event loop for a while, so that a late row would have had time to show up before
    // the count is checked.
    QTest::qWait(100);
    EXPECT_EQ(Page().History()->topLevelItemCount(), 0);

    // The scenario page reads the chip's registers; the silent one keeps the
    // register page out until Cancel.
    CScenarioPage& scenario = *dialog->Sheet()->ScenarioPage();
    ASSERT_EQ(scenario.ChipCombo()->count(), 1);
    ASSERT_EQ(scenario.List()->topLevelItemCount(), 2);
    // This start works only because the cancelled run gave up the shared busy state. The first row
    // fills with 0x1000's value, then the reader hangs on 0x9000.
    scenario.OnRead();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return scenario.List()->topLevelItem(0)->text(3) == "0x1234_5678"; }, 5000));
    Page().OnRead();
    EXPECT_EQ(boxes.back(), "Some data is still transferring, please try again later.");
    // Closing the dialog stops the reader that waits for the silent register.
    dialog->show();
    dialog->close();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(scenario.WorkerEnded());
    EXPECT_FALSE(dialog->Sheet()->Core().busy);
    EXPECT_EQ(scenario.Status(), "Status: Cancel");
    scenario.OnCompare();
    // Row 0 read 0x1234_5678 against 0x0000_00xx, which differs in the digits before the last two.
    // Row 1 expects NA and got no answer, and it is not listed as a mismatch.
    EXPECT_EQ(scenario.MismatchRows(), (std::vector<int>{0}));
    EXPECT_EQ(scenario.List()->topLevelItem(0)->foreground(3).color(), QColor(255, 0, 0));
    scenario.OnLoad();
    EXPECT_EQ(boxes.back(), "File doesn't exist.\n" + dir.Path() + "/RegisterRW/Chip/tmp/Boot_tmp1.txt");
}

TEST_F(RegisterRWDialogTest, ScriptRunAndHistoryFile) {
    // Addresses are taken with or without "0x" and the underscore. The read returns the 1 written
    // just before, so the lines run in order. The line with the lower-case r has no row in the
    // expected history.
    WriteWholeFile(dir.File("s.txt"), "0x8000_0000 W 0x0000_0001\n80000000 R\n00001000 r\n");
    Page().RunScriptFile(dir.File("s.txt"));
    EXPECT_EQ(Page().Status(), "Status: Running...");
    ASSERT_TRUE(QTest::qWaitFor([&] { return Page().History()->topLevelItemCount() == 2; }, 5000));
    ASSERT_TRUE(Page().History()->SaveToText(dir.File("h.txt")));
    EXPECT_EQ(ReadWholeFile(dir.File("h.txt")), "0x8000_0000\tW\t0x0000_0001\n0x8000_0000\tR\t0x0000_0001\n");
    EXPECT_FALSE(Page().History()->SaveToText(dir.File("missing/h.txt")));
    ASSERT_FALSE(boxes.empty());
    // rfind from position 0 tests for a prefix only; the error code after it is left open.
    EXPECT_EQ(boxes.back().rfind("Can't create file : " + dir.File("missing/h.txt") + ". Error code: ", 0),
              0u);
}

// A host that is connected, in validation mode and not yet validating, and that grants each start,
// so nothing holds a run back. It keeps each injected buffer for comparison.
class FakeRunHost : public ValidationRunHost {
public:
    std::vector<std::vector<uint8_t>> sent;
    bool IsValidationMode() override { return true; }
    bool IsValidating() override { return false; }
    void StopValidation() override {}
    bool IsConnected() override { return true; }
    bool RequestStart() override { return true; }
    void RestoreState() override {}
    bool Inject(int32_t, int32_t, const std::vector<uint8_t>& buffer) override {
        sent.push_back(buffer);
        return true;
    }
    void SetRunningModule(int32_t) override {}
    void ShowMessage(const std::string&) override {}
};

TEST(ValidationDialog, ListsAndEditsDriveTheSends) {
    TestTargetDb t;
    t.Struct("v_struct", "unsigned char a; unsigned char b; short n");
    TargetTypeDB db;
    ASSERT_TRUE(t.LoadInto(db));
    L1ValidationDef def;
    def.name = "case one";
    def.parameters = {{"a", "A", 1, 0, {{"a1", 1, 0, 0}, {"a2", 2, 0, 0}}},
                      {"b", "B", 1, 0, {{"b1", 10, 0, 0}, {"b2", 20, 0, 0}, {"b3", 30, 0, 0}}},
                      {"n", "N", 0, 0, {}}};
    L1ParamTable sets;
    // The entry has to exist before the dialog asks for it, because the lambda uses at(), which
    // throws for a missing key. The lambda looks the entry up anew on each call instead of holding
    // a pointer to it.
    sets["case one"];
    FakeRunHost host;
    CValidationDlg dialog(db, *db.FindStruct("v_struct", false), def, [&sets] { return &sets.at("case one"); },
                          host);
    ASSERT_TRUE(dialog.Built());
    EXPECT_EQ(dialog.windowTitle(), "case one");
    dialog.List(0)->SetCheck(0, 1);
    dialog.List(0)->SetCheck(1, 1);
    for (int i = 0; i < 3; ++i)
        dialog.List(1)->SetCheck(i, 1);
    dialog.Edit(2)->setText("-3");
    dialog.OnStart();
    // Two checked rows of a times three of b make six sends, with a changing fastest: (1,10),
    // (2,10), (1,20), (2,20), (1,30), (2,30). Next is disabled when the combinations run out,
    // which ends the loop.
    while (dialog.NextButton()->isEnabled())
        dialog.OnNext();
    ASSERT_EQ(host.sent.size(), 6u);
    // One byte each for a and b, then the short: -3 is 0xFFFD, stored low byte first as FD FF.
    EXPECT_EQ(host.sent[1], (std::vector<uint8_t>{2, 10, 0xFD, 0xFF}));
    EXPECT_EQ(host.sent[5], (std::vector<uint8_t>{2, 30, 0xFD, 0xFF}));
    // For a list the checked row numbers are saved, not the values 10, 20 and 30; for an edit it
    // is the number itself.
    EXPECT_EQ(sets.at("case one").at("B"), (IntVec{0, 1, 2}));
    EXPECT_EQ(sets.at("case one").at("N"), IntVec{-3});
    // The sets rebuilt while the dialog is open (another log opened): the
    // values go to the new entry, nothing is written into the freed one.
    sets = L1ParamTable{{"case one", {}}};
    dialog.SaveParameters();
    EXPECT_EQ(sets.at("case one").at("N"), IntVec{-3});
    // A script's value: one row checked and selected, case-blind.
    dialog.SetParameterText("b", "B2");
    EXPECT_EQ(dialog.List(1)->currentIndex(), 1);
    EXPECT_EQ(dialog.List(1)->GetCheck(0), 0);
    EXPECT_EQ(dialog.List(1)->GetCheck(1), 1);
}

} // namespace
