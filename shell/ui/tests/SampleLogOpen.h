#pragma once
// Opens a small log of the sample target database as the File menu does.
#include <gtest/gtest.h>

#include <string>

#include "CLumbrixApp.h"
#include "LogBuilder.h"
#include "LumbrixTran.h"
#include "MainCommandIds.h"
#include "SampleTargetDatabase.h"

// Writes the log to path and opens it; the test fails when either fails.
inline void OpenSampleLog(CLumbrixApp& app, const std::string& path) {
    LumbrixTran engine;
    ASSERT_TRUE(FillSampleTargetDatabase(engine));
    std::string error;
    ASSERT_TRUE(WriteTestLog(engine, path, {{}}, {}, {}, &error)) << error;
    app.m_strCmdLineLogPath = path;
    app.OnModeCommand(kCmdOpen);
    ASSERT_NE(app.CurrentDocument(), nullptr);
}
