// The dump-file dialogs offscreen: the single dialog over a real document's
// reading (Escape ignored, the failure shown, closed by the reading's end)
// and the batch dialog's list, Delete key and empty start.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "CReadDumpFileBatchDlg.h"
#include "CReadDumpFileDlg.h"
#include "ConsoleDocHost.h"
#include "DumpFileReading.h"
#include "LumbrixDoc.h"
#include "QtTestEnvironment.h"
#include "TempDir.h"

namespace {

// The application's part of a batch: nothing to parse.
struct IdleBatchApp final : DumpFileBatchHost {
    bool DocumentExists() override { return true; }
    bool ExtractDatabase(const std::string&, std::string&) override { return false; }
    void SetDatabasePath(const std::string&) override {}
    void EnterLoggingMode() override {}
    void ResetApplication() override {}
    bool LoggingReady() override { return true; }
    void ConnectDump(const std::string& dump) override { connected.push_back(dump); }
    bool StartParse(const std::string&) override { return true; }
    void CancelParse() override {}
    void Disconnect() override {}
    std::string CurrentLogName() override { return {}; }
    bool SaveLogTo(const std::string&) override { return true; }
    std::string LogBaseName() override { return {}; }
    void SetLogBaseName(const std::string&) override {}
    bool ResetOnStart() override { return false; }
    void SetResetOnStart(bool) override {}
    void SetStatus(const std::string&) override {}
    void SetProgress(int, int) override {}
    void ShowNoDatabase(const std::string&) override {}
    void ShowMessage(const std::string&) override {}
    void Close() override {}
    void ExitAfterBatch() override { ++exits; }
    std::vector<std::string> connected;
    int exits = 0;
};

TEST(DumpFileDialogs, TheSingleDialogIgnoresEscapeAndClosesWhenTheReadingEnds) {
    TempDir dir;
    ConsoleDocHost host;
    host.quiet = true;
    CLumbrixDoc doc(host);
    DumpFileReading reading(doc, dir.File("absent.dmp"));
    CReadDumpFileDlg dialog(reading);
    std::vector<std::string> shown;
    dialog.showMessage = [&](const std::string& text) { shown.push_back(text); };
    EXPECT_EQ(dialog.StatusText(), "Please wait!\nParsing absent.dmp...");
    QTimer::singleShot(0, &dialog, [&] {
        QTest::keyClick(&dialog, Qt::Key_Escape);
        EXPECT_TRUE(dialog.isVisible());
        // The reading of a file that is not there ends at once, unparsed.
        reading.Start();
    });
    dialog.exec();
    EXPECT_FALSE(dialog.Parsed());
    EXPECT_EQ(shown, (std::vector<std::string>{"Failed to open dump file!"}));
}

TEST(DumpFileDialogs, TheBatchListDeletesTheSelectionAndAnAutomaticBatchEndsTheProgram) {
    IdleBatchApp app;
    {
        CReadDumpFileBatchDlg dialog(app);
        dialog.chooseFiles = [] { return std::vector<std::string>{"/d/a.dmp", "/d/b.dmp", "/d/c.dmp"}; };
        dialog.OnAdd();
        ASSERT_EQ(dialog.Paths().size(), 3u);
        dialog.show();
        dialog.FileList()->setFocus();
        dialog.FileList()->topLevelItem(1)->setSelected(true);
        QTest::keyClick(dialog.FileList(), Qt::Key_Delete);
        EXPECT_EQ(dialog.Paths(), (std::vector<std::string>{"/d/a.dmp", "/d/c.dmp"}));
        EXPECT_EQ(dialog.MergeBox()->text(), "Merge these dmp files into a lmg");
    }
    // The automation's list: its empty names are passed over.
    CReadDumpFileBatchDlg automatic(app);
    automatic.LoadPendingFiles({"", "/d/x.dmp"});
    ASSERT_EQ(automatic.Paths().size(), 1u);
    automatic.show();
    // It starts by itself: the file is connected and parsed; the parse's
    // end (not parsed) finishes the batch and the program with it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app.connected.empty(); }, 5000));
    EXPECT_EQ(app.connected, (std::vector<std::string>{"/d/x.dmp"}));
    automatic.OnParseDone(0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !automatic.isVisible(); }, 5000));
    EXPECT_EQ(automatic.result(), QDialog::Accepted);
    EXPECT_EQ(app.exits, 1);
}

} // namespace
