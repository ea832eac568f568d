#pragma once
// Opens a small log of the sample target database as the File menu does.
#include <gtest/gtest.h>

#include <QTest>

#include <string>

#include "CLumbrixApp.h"
#include "CMainFrame.h"
#include "LogBuilder.h"
#include "LumbrixDoc.h"
#include "LumbrixTran.h"
#include "MainCommandIds.h"
#include "PsModuleTable.h"
#include "QtShell.h"
#include "SampleTargetDatabase.h"

// The opened log as its user then has it: its PS module lists, which fill
// behind the progress window after the Open command returned, filled, the
// progress window down and the windows following them.
inline void WaitForOpenedPsLists(CLumbrixApp& app) {
    CLumbrixDoc* doc = app.CurrentDocument();
    ASSERT_TRUE(QTest::qWaitFor([doc] { return !doc || !doc->PsListFillThreadRunning(); }, 60000));
}

// Writes the log to path and opens it; the test fails when either fails.
inline void OpenSampleLog(CLumbrixApp& app, const std::string& path) {
    LumbrixTran engine;
    ASSERT_TRUE(FillSampleTargetDatabase(engine));
    std::string error;
    ASSERT_TRUE(WriteTestLog(engine, path, {{}}, {}, {}, &error)) << error;
    app.m_strCmdLineLogPath = path;
    app.OnModeCommand(kCmdOpen);
    ASSERT_NE(app.CurrentDocument(), nullptr);
    WaitForOpenedPsLists(app);
}

// Ends the log's segment with the PS module table a capture saves (the
// integrated view counts the first psRecords PS records) and finishes it.
inline void FinishWithIntegratedView(LogBuilder& builder, int32_t psRecords) {
    PSModuleTable modules;
    modules.AddModule(PSModuleTable::kIntegratedKey, nullptr, 1, "Integrated");
    for (int32_t i = 0; i < psRecords; ++i)
        modules.AddMessage(PSModuleTable::kIntegratedKey, i);
    SegmentSectionWriters writers;
    writers.psModuleTable = [&modules](FILE* f) { return modules.Save(f); };
    ASSERT_TRUE(builder.SaveSegment(writers)) << builder.Error();
    ASSERT_TRUE(builder.Finish()) << builder.Error();
}

// The main window shown (1300 x 800) with the log opened from the command line.
inline void ShowMainWindowWithLog(QtShell& shell, CLumbrixApp& app, const std::string& log) {
    shell.SetUnattended(true);
    app.SetWindows(&shell);
    ASSERT_TRUE(shell.CreateMainFrame());
    shell.MainFrame()->resize(1300, 800);
    shell.MainFrame()->show();
    app.InitInstance({"lumbrix", log});
    ASSERT_NE(app.CurrentDocument(), nullptr);
    WaitForOpenedPsLists(app);
}
