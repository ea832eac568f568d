// The memory-dump and read-variable dialogs of the program while connected
// to the simulated target: Advanced > "Memory Dump..." opens the dialog,
// "&Memory Dump" writes "MemoryDump.bin" holding the target's memory image
// and the document's log ends the dump with "[Memory Dump] Finish.";
// "Read Target &Variable..." reads a variable without a failure message.
// Both dialogs are saved as pictures. "Sim/USIM Editor..." reads IMSI from
// the target's SIM card into the grid and "Si&m Editor..." reads the specific
// files; both modal dialogs are saved as pictures too.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QDir>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPushButton>
#include <QThread>

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "CDlgDLDebugInfo.h"
#include "CDlgReadVar.h"
#include "CChildFrame.h"
#include "TraceViewAdapters.h"
#include "TraceListModel.h"
#include "CTraceListView.h"
#include "CLumbrixApp.h"
#include "CMainFrame.h"
#include "CNvramView.h"
#include "CRegisterRWDlg.h"
#include "CCheckComboBox.h"
#include "CValidationDlg.h"
#include "CSIMAdvanceDlg.h"
#include "CSimDlg.h"
#include "CStatisticView.h"
#include "CTreeListCtrl.h"
#include "DumpContainer.h"
#include "LogDatabaseBlock.h"
#include "LumbrixDoc.h"
#include "LumbrixTran.h"
#include "MainCommandIds.h"
#include "MainMenus.h"
#include "ProgramFolder.h"
#include "ProgramWindows.h"
#include "QtShell.h"
#include "QtTestEnvironment.h"
#include "SampleTargetConnect.h"
#include "ShellOutsideHosts.h"
#include "ShellServices.h"
#include "SimTarget.h"
#include "StatisticsRetrieval.h"
#include "TargetToolAdapters.h"
#include "TempDir.h"
#include "UiMessagePump.h"
#include "UiWait.h"

namespace {

// The simulated target and the program's windows and services, as
// shell/main builds them; the main window takes posted messages as the
// program does.
class TargetToolsConnectedTest : public testing::Test {
protected:
    void Connect(int mode = 1) {
        std::string error;
        ASSERT_TRUE(LoadDatabaseFile(LUMBRIX_SAMPLE_DB, targetDb, &error)) << error;
        options.frames = 200;
        options.bytesPerSecond = 1.5e6;
        target = std::make_unique<SimTarget>(targetDb.primaryDb, targetDb.l1Groups, options);
        const std::string slave = target->OpenPty(&error);
        ASSERT_FALSE(slave.empty()) << error;
        ASSERT_TRUE(target->Start());
        shell.SetUnattended(true);
        app.SetWindows(&shell);
        windows = std::make_unique<ProgramWindows>(app, shell);
        ASSERT_TRUE(windows->Create());
        tools = dynamic_cast<TargetToolAdapters*>(windows->Services().targetTools);
        ASSERT_NE(tools, nullptr);
        shell.MainFrame()->SetServices(&windows->Services());
        shell.MainFrame()->show();
        ASSERT_NO_FATAL_FAILURE(ConnectToSampleTarget(app, shell, slave, mode));
    }
    void Trigger(int id) {
        shell.UpdateCommands();
        QAction* action = shell.MainFrame()->Menus().Action(id);
        ASSERT_NE(action, nullptr) << id;
        ASSERT_TRUE(action->isEnabled()) << id;
        action->trigger();
    }

    LumbrixTran targetDb;
    SimTargetOptions options;
    std::unique_ptr<SimTarget> target;
    UiMessagePump pump;
    CLumbrixApp app;
    QtShell shell{app};
    std::unique_ptr<ProgramWindows> windows;
    TargetToolAdapters* tools = nullptr;
};

// The cells of a dialog's grid as one text, row by row.
std::string SimGridText(QWidget& dialog, int id, int count) {
    auto* grid = dialog.findChild<QTableWidget*>(QString::number(id));
    std::string text;
    for (int i = 0; grid && i < count; ++i)
        text += grid->item(i / grid->columnCount(), i % grid->columnCount())->text().toStdString();
    return text;
}

} // namespace

TEST_F(TargetToolsConnectedTest, MemoryDumpAndReadVariableAgainstTheSimulatedTarget) {
    ASSERT_NO_FATAL_FAILURE(Connect());
    std::string error;
    const auto trigger = [this](int id) { Trigger(id); };

    // Advanced > Memory Dump...
    ASSERT_NO_FATAL_FAILURE(trigger(kCmdMemoryDump));
    CDlgDLDebugInfo* dump = tools->MemoryDumpDialog();
    ASSERT_NE(dump, nullptr);
    TempDir folder("lumbrix-dump-test");
    dump->SetDumpPath(folder.Path(), true);
    dump->findChild<QPushButton*>(QString::number(CDlgDLDebugInfo::IDC_MEMORY_DUMP))->click();
    ASSERT_TRUE(PumpUntil([&] { return dump->StatusText() == "Done"; }, 60000)) << dump->StatusText().toStdString();
    EXPECT_FALSE(shell.IsDumpBusy()); // the worker cleared the dump-in-progress flag
    const std::string written = folder.File("MemoryDump.bin");
    std::ifstream in(written, std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), {});
    DumpContainerContents contents;
    ASSERT_TRUE(ReadDumpContainer(file.data(), file.size(), contents, error)) << error;
    ASSERT_EQ(contents.items.size(), 1u);
    std::vector<uint8_t> content;
    ASSERT_TRUE(ExtractDumpItem(file.data(), file.size(), contents, contents.items[0], content, error)) << error;
    ASSERT_EQ(content.size(), options.memorySize);
    for (uint32_t k = 0; k < options.memorySize; k += 997)
        EXPECT_EQ(content[k], SimMemoryByte(options.memoryBase + k)) << k;
    CLumbrixDoc* doc = app.CurrentDocument();
    ASSERT_NE(doc, nullptr);
    const std::string finish = "[LumInfo] [Memory Dump] Finish.Please see " + written + ".";
    ASSERT_TRUE(PumpUntil([&] {
        const auto lines = InfoLines(*doc);
        return std::find(lines.begin(), lines.end(), finish) != lines.end();
    }, 60000)) << testing::PrintToString(InfoLines(*doc));
    EXPECT_TRUE(dump->grab().save(QDir::current().absoluteFilePath("memory_dump_dialog.png"), "PNG"));

    // Advanced > Read Target Variable...
    ASSERT_NO_FATAL_FAILURE(trigger(kCmdReadTargetVariable));
    CDlgReadVar* read = tools->ReadVariableDialog();
    ASSERT_NE(read, nullptr);
    auto* list = read->findChild<QListWidget*>(QString::number(CDlgReadVar::IDC_VARIABLES));
    ASSERT_GT(list->count(), 0);
    const auto items = list->findItems("g_mm_reg_status", Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1);
    items.front()->setSelected(true);
    const size_t boxes = shell.MessagesShown().size();
    read->OnRead();
    ASSERT_TRUE(PumpUntil([&] { return !read->Reading(); }, 60000));
    EXPECT_EQ(shell.MessagesShown().size(), boxes) << testing::PrintToString(shell.MessagesShown());
    EXPECT_EQ(doc->Engine().lastVariableName, "g_mm_reg_status");
    // The dialog tells where the value went, and it is there: a Var/Mem
    // row of the PS view.
    EXPECT_TRUE(read->StatusText().startsWith(QStringLiteral("Read g_mm_reg_status.")))
        << read->StatusText().toStdString();
    CChildFrame* psFrame = shell.RegisteredFrame("PS -1");
    auto* psAdapter = psFrame ? dynamic_cast<TraceViewAdapter*>(psFrame->widget()) : nullptr;
    ASSERT_NE(psAdapter, nullptr);
    CTraceListView* psList = psAdapter->List();
    const auto variableRow = [psList] {
        psList->Refresh(false);
        const QAbstractItemModel& model = *psList->Model();
        for (int row = 0; row < model.rowCount(); ++row)
            if (model.data(model.index(row, 0)).toString() == QStringLiteral("Var/Mem") &&
                model.data(model.index(row, 8)).toString() == QStringLiteral("g_mm_reg_status"))
                return row;
        return -1;
    };
    EXPECT_TRUE(PumpUntil([&] { return variableRow() >= 0; }, 20000));
    EXPECT_TRUE(read->grab().save(QDir::current().absoluteFilePath("read_variable_dialog.png"), "PNG"));

    // Exit closes both through the main frame.
    read->OnCancel();
    dump->OnCancel();
    EXPECT_TRUE(PumpUntil([&] { return !tools->IsDialogOpen(ToolDialog::MemoryDump); }, 60000));
    EXPECT_TRUE(PumpUntil([&] { return !tools->IsDialogOpen(ToolDialog::ReadVariable); }, 60000));
    ASSERT_TRUE(app.Disconnect("", false, ""));
}

// Advanced > "Static Register R/W...": a read of 0x00001000 lists "R" with
// the word the target's memory image holds there; the dialog is saved as a
// picture. A full reset deletes the dialog.
TEST_F(TargetToolsConnectedTest, StaticRegisterReadAgainstTheSimulatedTarget) {
    ASSERT_NO_FATAL_FAILURE(Connect());
    ASSERT_NO_FATAL_FAILURE(Trigger(kCmdStaticRegisterRw));
    CRegisterRWDlg* dialog = tools->RegisterDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    dialog->Sheet()->setCurrentIndex(1);
    CRegisterPage* page = dialog->Sheet()->RegisterPage();
    page->findChild<QLineEdit*>(QString::number(CRegisterPage::IDC_ADDRESS))->setText("00001000");
    page->OnRead();
    ASSERT_TRUE(PumpUntil([&] { return page->History()->topLevelItemCount() == 1; }, 60000))
        << page->Status().toStdString();
    uint32_t word = 0;
    for (uint32_t k = 0; k < 4; ++k)
        word |= uint32_t(SimMemoryByte(0x1000 + k)) << (8 * k);
    const QTreeWidgetItem* row = page->History()->topLevelItem(0);
    EXPECT_EQ(row->text(0).toStdString(), "0x0000_1000");
    EXPECT_EQ(row->text(1).toStdString(), "R");
    EXPECT_EQ(row->text(2).toStdString(), RegisterValueText::Hex(word));
    ASSERT_TRUE(PumpUntil([&] { return page->WorkerEnded(); }, 60000));
    ASSERT_TRUE(PumpUntil([&] { return page->Status() == "Status: Done"; }, 5000));
    EXPECT_TRUE(dialog->grab().save(QDir::current().absoluteFilePath("register_rw_dialog.png"), "PNG"));

    // The scenario installed for the simulated handset: every register read,
    // Compare marks only the word whose golden value differs.
    dialog->Sheet()->setCurrentIndex(0);
    CScenarioPage* scenario = dialog->Sheet()->ScenarioPage();
    ASSERT_EQ(scenario->ChipCombo()->currentText().toStdString(), "SimChip");
    ASSERT_EQ(scenario->ScenarioCombo()->currentText().toStdString(), "Memory");
    QTreeWidget* registers = scenario->List();
    ASSERT_EQ(registers->topLevelItemCount(), 5);
    scenario->OnRead();
    ASSERT_TRUE(PumpUntil([&] { return !registers->topLevelItem(4)->text(3).isEmpty(); }, 60000))
        << scenario->Status().toStdString();
    EXPECT_EQ(registers->topLevelItem(3)->text(3).toStdString(), RegisterValueText::Binary(0x79724B44));
    ASSERT_TRUE(PumpUntil([&] { return scenario->Status() == "Status: Done"; }, 60000));
    scenario->OnCompare();
    EXPECT_EQ(scenario->MismatchRows(), std::vector<int>{2});
    EXPECT_TRUE(dialog->grab().save(QDir::current().absoluteFilePath("register_scenario_page.png"), "PNG"));
    // Closing hides it; the history stays.
    dialog->close();
    EXPECT_TRUE(tools->IsDialogOpen(ToolDialog::RegisterRW));
    ASSERT_NO_FATAL_FAILURE(Trigger(kCmdStaticRegisterRw));
    EXPECT_EQ(tools->RegisterDialog(), dialog);
    EXPECT_EQ(page->History()->topLevelItemCount(), 1);
    ASSERT_TRUE(app.Disconnect("", false, ""));
    app.CurrentDocument()->ResetApplication();
    EXPECT_FALSE(tools->IsDialogOpen(ToolDialog::RegisterRW));
}

// In the "L1 Validation" mode the "&Validation" menu's test case opens its
// dialog; Start injects the chosen band.
TEST_F(TargetToolsConnectedTest, ValidationMenuOpensTheTestCasesDialog) {
    ASSERT_NO_FATAL_FAILURE(Connect(4));
    ASSERT_NO_FATAL_FAILURE(Trigger(kCmdValidationItemFirst));
    CValidationDlg* dialog = tools->ValidationDialog();
    ASSERT_NE(dialog, nullptr) << testing::PrintToString(shell.MessagesShown());
    EXPECT_TRUE(dialog->Built());
    EXPECT_EQ(dialog->windowTitle().toStdString(), "Cell search test");
    tools->ValidationSetParameter("band", "band 8");
    tools->ValidationOnStart();
    // The band field of MSG_ID_L1_CELL_SEARCH_REQ's local parameter.
    const std::vector<uint8_t>& sent = dialog->Form().Buffer();
    const ValidationRow& band = dialog->Form().Rows().at(0);
    ASSERT_EQ(band.fieldName, "band");
    ASSERT_LT(size_t(band.field.offset), sent.size());
    EXPECT_EQ(sent[size_t(band.field.offset)], 8);
    EXPECT_EQ(app.m_loggingState.State(), LiveState::Validating) << testing::PrintToString(shell.MessagesShown());
    EXPECT_TRUE(dialog->grab().save(QDir::current().absoluteFilePath("validation_dialog.png"), "PNG"));
}

// A script's request names the test case by its menu path: the list takes
// the value whatever its case, and the test case starts.
TEST_F(TargetToolsConnectedTest, ValidationScriptRequestSetsTheListAndStarts) {
    ASSERT_NO_FATAL_FAILURE(Connect(4));
    shell.UpdateCommands();
    EXPECT_EQ(shell.OnTclL1Validation("Cell search test", "\"band=BAND 8\""), 1)
        << testing::PrintToString(shell.MessagesShown());
    CValidationDlg* dialog = tools->ValidationDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->List(0)->currentIndex(), 1);
    const ValidationRow& band = dialog->Form().Rows().at(0);
    ASSERT_LT(size_t(band.field.offset), dialog->Form().Buffer().size());
    EXPECT_EQ(dialog->Form().Buffer()[size_t(band.field.offset)], 8);
    EXPECT_EQ(app.m_loggingState.State(), LiveState::Validating);
}

TEST_F(TargetToolsConnectedTest, SimEditorsReadTheSimulatedTargetsCard) {
    ASSERT_NO_FATAL_FAILURE(Connect());
    const size_t boxes = shell.MessagesShown().size();

    // The modal dialogs are worked on from inside their own event loop.
    std::string imsi, length, specific;
    bool advanceSeen = false, simpleSeen = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = dynamic_cast<CSIMAdvanceDlg*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        advanceSeen = true;
        dialog->Tree()->setCurrentItem(dialog->FindEntry("SIM/[DF]GSM/IMSI"));
        auto* lengthEdit = dialog->findChild<QLineEdit*>(QString::number(kSimLengthId));
        dialog->OnSend(); // file information
        PumpUntil([&] { return lengthEdit->text() == "9"; }, 30000);
        length = lengthEdit->text().toStdString();
        dialog->findChild<QComboBox*>(QString::number(kSimFunctionId))->setCurrentIndex(kSimRead);
        dialog->OnSend();
        PumpUntil([&] { return !SimGridText(*dialog, kSimGridId, 1).empty(); }, 30000);
        imsi = SimGridText(*dialog, kSimGridId, 9);
        dialog->grab().save(QDir::current().absoluteFilePath("sim_usim_editor_dialog.png"), "PNG");
        dialog->reject();
    });
    ASSERT_NO_FATAL_FAILURE(Trigger(kCmdSimUsimEditor));
    EXPECT_TRUE(advanceSeen);
    EXPECT_EQ(length, "9");
    EXPECT_EQ(imsi, "084906103254769810");

    QTimer::singleShot(0, [&] {
        auto* dialog = dynamic_cast<CSimDlg*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        simpleSeen = true;
        dialog->OnConnect();
        PumpUntil([&] { return !SimGridText(*dialog, CSimDlg::kSpecificGridIds[10], 1).empty(); }, 30000);
        specific = SimGridText(*dialog, CSimDlg::kSpecificGridIds[0], 9);
        dialog->grab().save(QDir::current().absoluteFilePath("sim_editor_dialog.png"), "PNG");
        dialog->reject();
    });
    ASSERT_NO_FATAL_FAILURE(Trigger(kCmdSimEditor));
    EXPECT_TRUE(simpleSeen);
    EXPECT_EQ(specific, "084906103254769810");
    EXPECT_EQ(shell.MessagesShown().size(), boxes) << testing::PrintToString(shell.MessagesShown());
    ASSERT_TRUE(app.Disconnect("", false, ""));
}

TEST_F(TargetToolsConnectedTest, SystemStatisticsReadAndResetTheSimulatedTargetsRecords) {
    ASSERT_NO_FATAL_FAILURE(Connect());
    // The system statistics window: "Read (NVRAM)" is confirmed by the
    // target through the decoding hub and the record shows in the tree.
    ASSERT_NO_FATAL_FAILURE(Trigger(kCmdRetrieveStatistics));
    // The views have no meta-object of their own: picked by their type.
    const auto childOf = [&](auto* typed) {
        using T = std::remove_pointer_t<decltype(typed)>;
        for (QWidget* w : shell.MainFrame()->findChildren<QWidget*>())
            if (auto* found = dynamic_cast<T*>(w))
                return found;
        return static_cast<T*>(nullptr);
    };
    CStatisticView* statistics = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (statistics = childOf(statistics)) != nullptr; }))
        << testing::PrintToString(shell.MessagesShown());
    ASSERT_TRUE(statistics->Initialised()) << testing::PrintToString(shell.MessagesShown());
    statistics->Button(CStatisticView::IDC_READ)->click();
    ASSERT_TRUE(PumpUntil([&] { return statistics->StatusText() == "Status: Read successfully."; }, 60000))
        << statistics->StatusText();
    CNvramView* pane = childOf(static_cast<CNvramView*>(nullptr));
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(pane->HasRecords());
    const MessageTree& tree = pane->Tree()->Tree();
    EXPECT_EQ(tree.Text(tree.FirstChild(kNoNode)), "stack_statistics_t");
    statistics->OnReset();
    ASSERT_TRUE(PumpUntil([&] { return statistics->StatusText() == "Status: Reset successfully."; }, 60000))
        << statistics->StatusText();
    EXPECT_FALSE(pane->HasRecords());
    statistics->Button(CStatisticView::IDC_READ)->click();
    ASSERT_TRUE(PumpUntil([&] { return pane->HasRecords(); }, 60000)) << statistics->StatusText();
    pane->OnExpand();
    QWidget* statisticsFrame = statistics->parentWidget()->parentWidget();
    EXPECT_TRUE(statisticsFrame->grab().save(QDir::current().absoluteFilePath("statistics_window.png"), "PNG"));
    ASSERT_TRUE(app.Disconnect("", false, ""));
}

TEST_F(TargetToolsConnectedTest, AutomaticStatisticsReadAtDisconnectSavesBothAnswers) {
    ASSERT_NO_FATAL_FAILURE(Connect());
    // With "Auto Read Statistics" on, the disconnect first reads the
    // target's dynamic statistics, then the NVRAM ones, into the statistics
    // window, saves the tree to a file and only then disconnects.
    app.m_settings.autoReadStatistics = 1;
    // The shell's hosts are made before the program's services (as in
    // shell/main): the retrieval finds the statistics view all the same.
    StatisticsRetrieval& retrieval = shell.Outside()->Statistics();
    ASSERT_NO_FATAL_FAILURE(Trigger(kCmdDisconnect));
    ASSERT_EQ(retrieval.Stage(), 1) << testing::PrintToString(shell.MessagesShown());
    CNvramView* pane = nullptr;
    for (QWidget* w : shell.MainFrame()->findChildren<QWidget*>())
        if (auto* found = dynamic_cast<CNvramView*>(w))
            pane = found;
    ASSERT_NE(pane, nullptr);
    // Both answers come (the NVRAM read goes out only on the dynamic one's
    // answer; a request left unanswered would end the retrieval without a
    // save); the tree shows both records during the pause before the save.
    ASSERT_TRUE(PumpUntil([&] { return retrieval.Stage() != 1; }, 60000));
    ASSERT_TRUE(PumpUntil([&] { return retrieval.Stage() != 2; }, 60000));
    ASSERT_TRUE(retrieval.SavedFile().empty());
    ASSERT_NE(shell.Outside()->StatisticView(), nullptr) << "the retrieval gave up";
    ASSERT_TRUE(pane->HasRecords());
    const MessageTree& tree = pane->Tree()->Tree();
    std::vector<std::string> records;
    for (TreeNode n = tree.FirstChild(kNoNode); n != kNoNode; n = tree.NextSibling(n))
        records.push_back(tree.Text(n));
    EXPECT_EQ(records, (std::vector<std::string>{"stack_statistics_t", "stack_statistics_t"}));
    EXPECT_EQ(app.m_loggingState.State(), LiveState::Connected); // the disconnect waits for the save
    // The NVRAM answer, the pause, the save; the view is gone after it.
    ASSERT_TRUE(PumpUntil([&] { return !retrieval.SavedFile().empty(); }, 60000))
        << "stage " << retrieval.Stage() << " retries " << retrieval.Retries();
    EXPECT_EQ(retrieval.Stage(), 0);
    EXPECT_EQ(retrieval.SavedFile().rfind(GetProgramFolder() + "/Statistics/", 0), 0u) << retrieval.SavedFile();
    std::ifstream in(retrieval.SavedFile());
    const std::string saved((std::istreambuf_iterator<char>(in)), {});
    // Both answers stay in the tree: the automatic reads do not clear it.
    size_t savedRecords = 0;
    for (size_t at = saved.find("stack_statistics_t"); at != std::string::npos;
         at = saved.find("stack_statistics_t", at + 1))
        ++savedRecords;
    EXPECT_EQ(savedRecords, 2u) << saved;
    EXPECT_NE(saved.find("ctrl_buff_peak = 0x00000025"), std::string::npos) << saved; // the target's value
    EXPECT_NE(app.m_loggingState.State(), LiveState::Connected);
}
