// The named filters' windows on the main window as the program builds it:
// "Multi Filter Mode" switched on, or a filter added in "Filter List", during
// a capture from the simulated target, and the mode switched on a log opened
// from disk. The "Filter (...)" and "L1 : Filter (...)" windows must show the
// records their filter lets through.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "CFilterListDlg.h"
#include "CLumbrixApp.h"
#include "CMainFrame.h"
#include "CTreeEdit.h"
#include "ControlChooser.h"
#include "DocViewWindow.h"
#include "LumbrixDoc.h"
#include "L1_TraceDB.h"
#include "LumbrixDocViews.h"
#include "MainCommandIds.h"
#include "MainMenus.h"
#include "QtShell.h"
#include "QtTestEnvironment.h"
#include "SampleTargetConnect.h"
#include "TempDir.h"

namespace {

namespace fs = std::filesystem;

constexpr int kStreamBoundMs = 60000; // bound of every wait for the stream

// Runs the event loop until done holds; false when it never did.
bool PumpFor(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > kStreamBoundMs)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

// Answers the dialogs as a person would: in "Filter List" adds one filter
// named "GSM" and presses OK; a file dialog takes `path`.
class NamedFilterPerson : public ControlChooser {
public:
    int RunDialog(QDialog& dialog) override {
        if (auto* list = dynamic_cast<CFilterListDlg*>(&dialog)) {
            list->show();
            QApplication::processEvents();
            QTest::mouseClick(list->Control<QPushButton>(CFilterListDlg::IDC_ADD), Qt::LeftButton);
            list->NameEdit()->setText("GSM");
            QTest::keyClick(list->NameEdit(), Qt::Key_Return);
            QTest::mouseClick(list->Control<QPushButton>(1), Qt::LeftButton);
            return list->result();
        }
        if (auto* files = dynamic_cast<QFileDialog*>(&dialog)) {
            files->show();
            files->setDirectory(QString::fromStdString(fs::path(path).parent_path().string()));
            files->selectFile(QString::fromStdString(fs::path(path).filename().string()));
            static_cast<QDialog*>(files)->accept();
            return files->result();
        }
        dialog.reject();
        return dialog.result();
    }
    std::string path;
};

// Rows of the windows of a named filter's view slot: its PS view and its
// layer-1 view (-1 where the window is missing).
struct FilterRows {
    int64_t ps = -1;
    int64_t l1 = -1;
};

class NamedFilterViewsTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartSampleTarget(targetDb, 0, target, slave));
        program = std::make_unique<ConnectedProgram>();
        ASSERT_NO_FATAL_FAILURE(program->Start(slave));
    }
    void TearDown() override {
        SetControlChooser(nullptr);
        if (program && program->app.m_loggingState.State() == LiveState::Connected)
            program->app.Disconnect("", false, "");
        program.reset();
        openedShell.reset();
        opened.reset();
    }
    static QAction* Action(QtShell& shell, int id) {
        shell.UpdateCommands();
        return shell.MainFrame()->Menus().Action(id);
    }
    // Triggers a menu command with the person answering its dialogs.
    void Trigger(QtShell& shell, int id) {
        QAction* action = Action(shell, id);
        ASSERT_NE(action, nullptr) << id;
        ASSERT_TRUE(action->isEnabled()) << id;
        SetControlChooser(&person);
        action->trigger();
        SetControlChooser(nullptr);
    }
    static FilterRows Rows(QtShell& shell, int slot) {
        FilterRows rows;
        LumbrixDocViews* views = shell.CurrentDocViews();
        if (!views)
            return rows;
        if (DocViewWindow* ps = views->PSView(-slot - 2))
            rows.ps = ps->RowCount();
        if (DocViewWindow* l1 = views->L1View(slot + 3))
            rows.l1 = l1->RowCount();
        return rows;
    }
    // The filter windows of the slot show rows (the capture goes on).
    static bool FillDuringCapture(QtShell& shell, int slot) {
        return PumpFor([&] {
            const FilterRows rows = Rows(shell, slot);
            return rows.ps > 0 && rows.l1 > 0;
        });
    }
    // A capture of the simulated target saved with Save Log As and opened
    // from disk in a new main window (opened, openedShell).
    void CaptureSavedAndOpened() {
    ASSERT_TRUE(CaptureHas(3000));
    ASSERT_TRUE(program->app.Disconnect("", false, ""));
    person.path = dir.File("capture.lmg");
    Trigger(program->shell, kCmdSaveLogAs);
    ASSERT_TRUE(fs::exists(person.path)) << testing::PrintToString(program->shell.MessagesShown());
    program.reset();

    opened = std::make_unique<CLumbrixApp>();
    openedShell = std::make_unique<QtShell>(*opened);
    openedShell->SetUnattended(true);
    opened->SetWindows(openedShell.get());
    ASSERT_TRUE(openedShell->CreateMainFrame());
    openedShell->MainFrame()->resize(1300, 900);
    openedShell->MainFrame()->show();
    opened->InitInstance({"lumbrix", person.path});
    ASSERT_NE(opened->CurrentDocument(), nullptr);
    ASSERT_EQ(opened->m_loggingState.State(), LiveState::LogOpen);
    }
    CLumbrixDoc& Doc() { return *program->app.CurrentDocument(); }
    bool CaptureHas(int64_t records) {
        return PumpFor([&] { return Doc().Hub().GetRecordCount() >= records; });
    }

    LumbrixTran targetDb;
    std::unique_ptr<SimTarget> target;
    std::string slave;
    std::unique_ptr<ConnectedProgram> program;
    std::unique_ptr<CLumbrixApp> opened;
    std::unique_ptr<QtShell> openedShell;
    NamedFilterPerson person;
    TempDir dir;
};

TEST_F(NamedFilterViewsTest, MultiFilterModeSwitchedOnDuringACaptureFillsTheDefaultFiltersWindows) {
    ASSERT_TRUE(CaptureHas(2000));
    Trigger(program->shell, kCmdMultiFilterMode);
    ASSERT_EQ(program->app.m_settings.namedFilters.size(), 1u);
    EXPECT_TRUE(FillDuringCapture(program->shell, 0));
    const FilterRows rows = Rows(program->shell, 0);
    EXPECT_GT(rows.ps, 0);
    EXPECT_GT(rows.l1, 0);
}

TEST_F(NamedFilterViewsTest, AFilterAddedDuringACaptureFillsItsWindows) {
    ASSERT_TRUE(CaptureHas(2000));
    Trigger(program->shell, kCmdMultiFilterMode);
    Trigger(program->shell, kCmdSetFilter);
    const std::vector<FilterSetting>& named = program->app.m_settings.namedFilters;
    ASSERT_EQ(named.size(), 2u);
    EXPECT_EQ(named[1].name, "GSM");
    const int slot = named[1].viewSlot;
    EXPECT_TRUE(FillDuringCapture(program->shell, slot));
    const FilterRows rows = Rows(program->shell, slot);
    EXPECT_GT(rows.ps, 0);
    EXPECT_GT(rows.l1, 0);
}

TEST_F(NamedFilterViewsTest, MultiFilterModeOnALogOpenedFromDiskFillsTheDefaultFiltersWindows) {
    ASSERT_NO_FATAL_FAILURE(CaptureSavedAndOpened());
    CLumbrixDoc& doc = *opened->CurrentDocument();
    ASSERT_GT(doc.Hub().GetL1DB().GetCount(), 0);
    ASSERT_GT(doc.Hub().GetPsDB().GetCount(), 0);

    // On, off and on again: each time on, the windows show their lists.
    for (int round = 0; round < 2; ++round) {
        Trigger(*openedShell, kCmdMultiFilterMode);
        ASSERT_EQ(opened->m_settings.multiFilterMode, 1) << round;
        QApplication::processEvents();
        int64_t psListed = 0;
        int64_t l1Listed = 0;
        {
            ALockGuard guard(doc.RecordLock());
            const PSModuleEntry* entry = doc.PsModules().Find(-2);
            psListed = entry ? entry->messageCount : -1;
            l1Listed = doc.L1ViewIndexes().GetCount(3);
        }
        EXPECT_GT(psListed, 0) << round;
        EXPECT_GT(l1Listed, 0) << round;
        const FilterRows rows = Rows(*openedShell, 0);
        EXPECT_EQ(rows.ps, psListed) << round;
        EXPECT_EQ(rows.l1, l1Listed) << round;
        Trigger(*openedShell, kCmdMultiFilterMode);
        ASSERT_EQ(opened->m_settings.multiFilterMode, 0) << round;
    }
}

// Layer-1 traces of the sample database reach a named filter's view by their
// class: with the classes a module starts with (only "_H" on) each module's
// "_H" traces are listed, not the one trace that had class 0 before; with
// every class on, every record is.
TEST_F(NamedFilterViewsTest, ALogsLayerOneTracesPassANamedFilterByTheirClass) {
    ASSERT_NO_FATAL_FAILURE(CaptureSavedAndOpened());
    CLumbrixDoc& doc = *opened->CurrentDocument();
    const auto listedTexts = [&] {
        std::set<std::string> texts;
        ALockGuard guard(doc.RecordLock());
        const int64_t n = doc.L1ViewIndexes().GetCount(3);
        for (int64_t row = 0; row < n; ++row) {
            L1_Trace record;
            if (doc.Hub().GetL1DB().GetRecord(doc.L1ViewIndexes().RowToRecord(3, row), record, false) &&
                !record.text.empty())
                texts.insert(record.text.substr(0, record.text.find(' ')));
        }
        return texts;
    };
    Trigger(*openedShell, kCmdMultiFilterMode);
    ASSERT_EQ(opened->m_settings.namedFilters.size(), 1u);
    const std::set<std::string> first = listedTexts();
    for (const char* word : {"Search", "Meas", "Frame"})
        EXPECT_EQ(first.count(word), 1u) << word << " " << testing::PrintToString(first);

    Trigger(*openedShell, kCmdMultiFilterMode);
    for (L1ModuleEntry& module : opened->m_settings.namedFilters[0].l1Modules) {
        module.on = 1;
        for (L1TraceClass& c : module.classes)
            c.on = 1;
    }
    Trigger(*openedShell, kCmdMultiFilterMode);
    ALockGuard guard(doc.RecordLock());
    EXPECT_EQ(doc.L1ViewIndexes().GetCount(3), doc.Hub().GetL1DB().GetCount());
}

} // namespace
