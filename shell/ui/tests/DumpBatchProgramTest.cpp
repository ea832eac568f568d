// "&Open Dump File (Batch)..." in the program over three small dump files
// that the link's raw output wrote while the engine captured the simulated
// target: one log per file, one merged log (also with the conversion type
// "Only convert PS"), and Cancel while a file is being read.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CLumbrixApp.h"
#include "CReadDumpFileBatchDlg.h"
#include "ConsoleDocHost.h"
#include "DumpFileDecoding.h"
#include "DumpFileReading.h"
#include "LogDatabaseBlock.h"
#include "LumbrixDoc.h"
#include "ProgramWindows.h"
#include "QtShell.h"
#include "QtTestEnvironment.h"
#include "SimCapture.h"
#include "SimTarget.h"
#include "TargetToolAdapters.h"
#include "TempDir.h"
#include "commModule.h"

namespace {

constexpr int64_t kDumpBatchBound = 60000;

struct DumpBatchLogCounts {
    int64_t l1 = -1;
    int64_t ps = -1;
    int64_t sys = -1;
};

// The record counts of a saved log, opened by a document of its own.
DumpBatchLogCounts CountDumpBatchLog(const std::string& path) {
    ConsoleDocHost host;
    host.quiet = true;
    CLumbrixDoc doc(host);
    DumpBatchLogCounts counts;
    if (doc.OnOpenDocument(path)) {
        counts.l1 = doc.Hub().GetL1DB().GetCount();
        counts.ps = doc.Hub().GetPsDB().GetCount();
        counts.sys = doc.Hub().GetSysDB().GetCount();
    }
    return counts;
}

class DumpBatchProgramTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dumps_ = new std::vector<std::string>;
        folder_ = new TempDir("lumbrix-dump-batch");
        const uint64_t frames[] = {300, 450, 600};
        const char* names[] = {"one.dmp", "two.dmp", "three.dmp"};
        for (int i = 0; i < 3; ++i) {
            const std::string path = folder_->File(names[i]);
            std::string error;
            if (!RecordSimTargetDump(LUMBRIX_SAMPLE_DB, path, frames[i], kDumpBatchBound, error)) {
                ADD_FAILURE() << path << ": " << error;
                return;
            }
            dumps_->push_back(path);
        }
    }
    static void TearDownTestSuite() {
        delete dumps_;
        delete folder_;
        dumps_ = nullptr;
        folder_ = nullptr;
    }

    void SetUp() override {
        ASSERT_EQ(dumps_->size(), 3u);
        // The logs of earlier runs are not this run's.
        for (const char* log : {"one.lmg", "two.lmg", "three.lmg", "one_merg.lmg"})
            std::filesystem::remove(folder_->File(log));
        shell.SetUnattended(true);
        app.SetWindows(&shell);
        windows = std::make_unique<ProgramWindows>(app, shell);
        ASSERT_TRUE(windows->Create());
        tools = dynamic_cast<TargetToolAdapters*>(windows->Services().targetTools);
        ASSERT_NE(tools, nullptr);
        app.m_settings.databasePath = LUMBRIX_SAMPLE_DB;
        app.m_settings.gpsComPort = -1;
        app.ChooseMode(1);
        ASSERT_NE(app.CurrentDocument(), nullptr);
        // No second between the files (the program's pause is for the
        // document's queue; the tests read the logs after the batch).
        app.m_batchDumpReading.pauseAfterParseMs = 0;
    }

    // The batch dialog over the three dumps, started at once; during (when
    // given) runs on the dialog right after the start. False when the
    // dialog had not closed by itself within the bound.
    bool RunBatch(bool merge, const std::function<void(CReadDumpFileBatchDlg&)>& during = {}) {
        bool timedOut = false;
        tools->dumpDialogFiles = [] { return *dumps_; };
        tools->batchDialogShown = [&](CReadDumpFileBatchDlg& dialog) {
            QTimer::singleShot(kDumpBatchBound, &dialog, [&timedOut, &dialog] {
                timedOut = true;
                dialog.done(QDialog::Rejected);
            });
            dialog.OnAdd();
            dialog.MergeBox()->setChecked(merge);
            dialog.OnStart();
            if (during)
                during(dialog);
        };
        app.OnOpenDumpFileBatch();
        return !timedOut;
    }

    std::string Log(const char* name) const { return folder_->File(name); }

    static std::vector<std::string>* dumps_;
    static TempDir* folder_;
    CLumbrixApp app;
    QtShell shell{app};
    std::unique_ptr<ProgramWindows> windows;
    TargetToolAdapters* tools = nullptr;
};

std::vector<std::string>* DumpBatchProgramTest::dumps_ = nullptr;
TempDir* DumpBatchProgramTest::folder_ = nullptr;

TEST_F(DumpBatchProgramTest, EachFileBecomesALogOfItsOwnOrAllOneMergedLog) {
    ASSERT_TRUE(RunBatch(false));
    const DumpBatchLogCounts logs[] = {CountDumpBatchLog(Log("one.lmg")), CountDumpBatchLog(Log("two.lmg")), CountDumpBatchLog(Log("three.lmg"))};
    DumpBatchLogCounts sum{0, 0, 0};
    for (const DumpBatchLogCounts& c : logs) {
        EXPECT_GT(c.l1, 0);
        EXPECT_GT(c.ps, 0);
        EXPECT_GT(c.sys, 0);
        sum.l1 += c.l1;
        sum.ps += c.ps;
        sum.sys += c.sys;
    }
    // Longer captures, more records: each log holds its own file.
    EXPECT_LT(logs[0].ps, logs[1].ps);
    EXPECT_LT(logs[1].ps, logs[2].ps);
    EXPECT_FALSE(std::filesystem::exists(Log("one_merg.lmg")));
    for (const char* log : {"one.lmg", "two.lmg", "three.lmg"})
        std::filesystem::remove(Log(log));

    // Merged: one log after the third file, holding the three in order.
    ASSERT_TRUE(RunBatch(true));
    EXPECT_FALSE(std::filesystem::exists(Log("one.lmg")));
    EXPECT_FALSE(std::filesystem::exists(Log("two.lmg")));
    EXPECT_FALSE(std::filesystem::exists(Log("three.lmg")));
    const DumpBatchLogCounts merged = CountDumpBatchLog(Log("one_merg.lmg"));
    EXPECT_EQ(merged.l1, sum.l1);
    EXPECT_EQ(merged.ps, sum.ps);
    EXPECT_EQ(merged.sys, sum.sys);
    std::filesystem::remove(Log("one_merg.lmg"));

    // "Only convert PS": the engine passes the layer-1 frames over.
    app.m_nConversionType = kDumpConvertPsOnly;
    ASSERT_TRUE(RunBatch(true));
    const DumpBatchLogCounts psOnly = CountDumpBatchLog(Log("one_merg.lmg"));
    EXPECT_EQ(psOnly.l1, 0);
    EXPECT_EQ(psOnly.ps, sum.ps);
    EXPECT_EQ(psOnly.sys, sum.sys);
}

TEST_F(DumpBatchProgramTest, CancelWhileAFileIsReadEndsTheBatchWithoutALog) {
    // The pause after the first file's decoding keeps its reading busy until
    // Cancel ends it.
    app.m_batchDumpReading.pauseAfterParseMs = 10 * kDumpBatchBound;
    QElapsedTimer clock;
    clock.start();
    bool wasReading = false;
    ASSERT_TRUE(RunBatch(false, [&](CReadDumpFileBatchDlg& dialog) {
        wasReading = dialog.Batch().Busy() && app.DumpReading() && !app.DumpReading()->Finished();
        EXPECT_EQ(dialog.StatusText(), "Parsing one.dmp...");
        dialog.OnCancelButton();
    }));
    EXPECT_TRUE(wasReading);
    EXPECT_LT(clock.elapsed(), kDumpBatchBound) << "Cancel ends the reading's pause";
    for (const char* log : {"one.lmg", "two.lmg", "three.lmg", "one_merg.lmg"})
        EXPECT_FALSE(std::filesystem::exists(Log(log))) << log;
    EXPECT_EQ(app.DumpReading(), nullptr);
}

} // namespace
