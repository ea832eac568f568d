// The two SIM editor dialogs offscreen over the real engine, a loopback
// target holding the test SIM card and a decoding hub that posts the SIM
// CNFs to the registered dialog, as in the program.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "CSIMAdvanceDlg.h"
#include "CSimDlg.h"
#include "CommonHelpers.h"
#include "LoggingDB.h"
#include "LoopbackTarget.h"
#include "LumbrixTran.h"
#include "QtTestEnvironment.h"
#include "QtTestInput.h"
#include "SimCard.h"
#include "TestTargetDb.h"
#include "TstBuilderTestDb.h"

namespace {

// The decoder's PS records into the hub, as the document's receivers do.
struct SimHubFeed : PsRecordReceiver {
    // The feed keeps only a reference, so the hub has to be constructed before it and outlive it.
    explicit SimHubFeed(LoggingDB& hub) : hub_(hub) {}
    // The decoder lends the record for the length of this call only, so the hub is handed a heap
    // copy that nothing here deletes.
    void OnPsRecord(const PS_Trc_Prim& record) override { hub_.AddRecord(2, new PS_Trc_Prim(record)); }
    LoggingDB& hub_;
};

// A request travels from the dialog through the engine to the loopback target, where the card
// answers. The decoder turns the answer into a PS record, the feed passes it to the hub, and the
// hub posts it to the window registered last. That final step waits in the main message queue, so
// a dialog shows no answer until Pump() has run.
class SimDialogsTest : public ::testing::Test {
protected:
    // EXPECT is used here because a fatal gtest assertion returns from its function and cannot be
    // used in a constructor.
    SimDialogsTest() {
        TestTargetDb decl;
        DeclareSimCardBuild(decl);
        EXPECT_TRUE(decl.LoadInto(rig.engine.primaryDb));
        PsDecoderReceivers receivers;
        // Both PS slots lead to the one feed, so a record reaches the hub whichever slot the
        // decoder picks.
        receivers.ps = &feed;
        receivers.ps2 = &feed;
        rig.engine.decoder.SetReceivers(receivers);
        card.AnswerOn(*rig.target);
        SetCommonMessageBox([this](std::string_view text, std::string_view) { boxes.emplace_back(text); });
    }
    // The message box handler and the decoder both refer to members of this fixture. The feed is
    // destroyed before the rig, which is declared first, so the decoder would be left pointing at
    // a dead receiver if it were not cleared here.
    ~SimDialogsTest() override {
        SetCommonMessageBox(nullptr);
        rig.engine.decoder.ClearReceivers();
    }
    // Hands the posted CNFs over and lets the widgets settle.
    void Pump() {
        // Several rounds are made because handling one message can queue further work, in the
        // message queue or in Qt's own event loop.
        for (int i = 0; i < 5; ++i) {
            MessageQueue::Main().Pump();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
    }
    // The reference is copied for the test before it is moved into the hub; the other way round
    // simWindow could be left empty.
    SimWindowRegistration Registration() {
        return [this](ReceiverRef window) {
            simWindow = window;
            hub.SetSimWindow(std::move(window));
        };
    }
    // Controls carry their decimal id as object name. An unknown id or a wrong widget type gives
    // null, which the tests dereference without a check.
    template <class T> static T* Control(QWidget& dialog, int id) {
        return dialog.findChild<T*>(QString::number(id));
    }
    // Joins the first cells row by row: in a grid of ten columns, i = 12 is row 1, column 2. Each
    // of these cells must already have an item, even if its text is empty.
    static std::string Cells(QTableWidget* grid, int count) {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += grid->item(i / grid->columnCount(), i % grid->columnCount())->text().toStdString();
        return text;
    }

    // The order of declaration matters: the feed refers to the hub and the requests refer to the
    // engine, so what is referred to comes first and is destroyed last.
    BuilderEngine rig{BuilderEngine::Prepared{}};
    LoggingDB hub;
    SimHubFeed feed{hub};
    SimCard card;
    EngineSimRequests requests{rig.engine};
    std::vector<std::string> boxes;
    ReceiverRef simWindow; // what the dialog last registered with the hub
};

// The editor lives outside the inner block, so it survives the first dialog. This lets the second
// dialog show what the first one read.
TEST_F(SimDialogsTest, TheUsimEditorReadsImsiAndShowsItAgainAfterReopening) {
    SimAdvanceEditor editor;
    editor.SetRequests(&requests);
    editor.SetDatabase(&rig.engine.primaryDb);
    ASSERT_TRUE(editor.LoadCnfIds());
    {
        CSIMAdvanceDlg dialog(editor, Registration());
        EXPECT_EQ(simWindow, dialog.Ref());
        EXPECT_EQ(dialog.windowTitle().toStdString(), "Advance Sim/USIM Editor");
        QTreeWidget* tree = dialog.Tree();
        EXPECT_EQ(tree->currentItem()->text(0), "Custom EF");
        EXPECT_TRUE(Control<QLineEdit>(dialog, kSimFileId)->isEnabled());
        EXPECT_EQ(Control<QComboBox>(dialog, CSIMAdvanceDlg::IDC_SIM)->count(), 2);

        // An odd-length path goes nowhere.
        Control<QLineEdit>(dialog, kSimFileId)->setText("7F206");
        // Five digits make two and a half bytes. The box text stays in the list, which is why
        // later checks expect exactly one box.
        QTest::mouseClick(Control<QPushButton>(dialog, kSimSendId), Qt::LeftButton);
        EXPECT_EQ(boxes, std::vector<std::string>{"The file path must have an even number of hex digits."});
        EXPECT_EQ(rig.target->ReceivedCount(), 0u);

        // A known entry fills in its own path and locks the field: 7F20 is the GSM directory and
        // 6F07 the IMSI file in it.
        tree->setCurrentItem(dialog.FindEntry("SIM/[DF]GSM/IMSI"));
        EXPECT_EQ(Control<QLineEdit>(dialog, kSimFileId)->text(), "7F206F07");
        EXPECT_FALSE(Control<QLineEdit>(dialog, kSimFileId)->isEnabled());
        dialog.OnSend(); // file information
        EXPECT_FALSE(tree->isEnabled()) << "the tree waits for the CNF";
        Pump();
        EXPECT_TRUE(tree->isEnabled());
        // The length offered for a read is the file's size: hexadecimal 0009 is 9.
        EXPECT_EQ(Control<QLineEdit>(dialog, kSimLengthId)->text(), "9");
        EXPECT_EQ(Control<QLineEdit>(dialog, kSimFileSizeId)->text(), "0009");
        dialog.show();
        ASSERT_TRUE(ChooseComboEntry(Control<QComboBox>(dialog, kSimFunctionId), "Read"));
        EXPECT_FALSE(Control<QLineEdit>(dialog, kSimLengthId)->isReadOnly());
        dialog.OnSend();
        Pump();
        QTableWidget* grid = Control<QTableWidget>(dialog, kSimGridId);
        // Ten cells are read although the IMSI file has nine bytes, 18 digits, so this also shows
        // that the tenth cell is empty.
        EXPECT_EQ(Cells(grid, 10), "084906103254769810");
        EXPECT_EQ(Control<QLineEdit>(dialog, kSimStatusId)->text(), "SIM_CMD_SUCCESS");
        EXPECT_EQ(boxes.size(), 1u) << boxes.back();

        // A folder shows nothing and sends nothing.
        tree->setCurrentItem(dialog.FindEntry("SIM/[DF]GSM"));
        EXPECT_EQ(Control<QLineEdit>(dialog, kSimFileId)->text(), "");
        EXPECT_EQ(Control<QLineEdit>(dialog, kSimLengthId)->text(), "");
        EXPECT_EQ(Cells(grid, 1), "");
        EXPECT_FALSE(Control<QPushButton>(dialog, kSimSendId)->isEnabled());
        // Rejecting the dialog is what makes it call the registration again with an empty
        // reference.
        dialog.reject();
    }
    // Closing took the dialog off the hub: a CNF that comes now goes to no
    // window.
    EXPECT_EQ(simWindow, nullptr);
    // The request below bypasses the dialogs. Exactly one more command shows that it really went
    // out, so its answer meets a hub with no window.
    const size_t sent = rig.target->ReceivedCount();
    int error = 0;
    const std::string path = "7F206F07";
    requests.FileInfo(&path, 0xFFFF, 0, &error);
    Pump();
    EXPECT_EQ(rig.target->ReceivedCount(), sent + 1);

    // No send and no Pump() follow, so the values checked below come from what the earlier reads
    // left behind.
    CSIMAdvanceDlg again(editor, Registration());
    again.Tree()->setCurrentItem(again.FindEntry("SIM/[DF]GSM/IMSI"));
    EXPECT_EQ(Control<QLineEdit>(again, kSimLengthId)->text(), "9");
    EXPECT_EQ(Control<QLineEdit>(again, kSimStatusId)->text(), "SIM_CMD_SUCCESS");
    EXPECT_EQ(Cells(Control<QTableWidget>(again, kSimGridId), 10), "084906103254769810");
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(SimDialogsTest, TheSimEditorConnectsAndFillsTheSpecificFiles) {
    SimEditor editor;
    editor.SetRequests(&requests);
    editor.SetDatabase(&rig.engine.primaryDb);
    ASSERT_TRUE(editor.LoadCnfIds());
    CSimDlg dialog(editor, Registration());
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Sim Editor");
    QTest::mouseClick(Control<QPushButton>(dialog, CSimDlg::IDC_CONNECT), Qt::LeftButton);
    Pump();
    // The streamed text is evaluated only when the check fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    // One click runs the whole chain of 11 commands, each of them answered within the single
    // Pump() above.
    EXPECT_EQ(rig.target->ReceivedCount(), 11u);
    EXPECT_EQ(Cells(Control<QTableWidget>(dialog, CSimDlg::kSpecificGridIds[0]), 9), "084906103254769810");
    EXPECT_EQ(Cells(Control<QTableWidget>(dialog, CSimDlg::kSpecificGridIds[4]), 2), "0200");
    EXPECT_TRUE(Control<QPushButton>(dialog, CSimDlg::IDC_CONNECT)->isEnabled());

    // Reset of EFkc: nine 0xFF bytes on the card.
    QTest::mouseClick(Control<QPushButton>(dialog, CSimDlg::kResetIds[1]), Qt::LeftButton);
    Pump();
    // The card and the grid are checked separately: the reset must both write the file and refresh
    // what the dialog shows.
    EXPECT_EQ(card.GetFile(0x6F20).bytes, Bytes(9, 0xFF));
    EXPECT_EQ(Cells(Control<QTableWidget>(dialog, CSimDlg::kSpecificGridIds[1]), 9), "ffffffffffffffffff");
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

} // namespace
