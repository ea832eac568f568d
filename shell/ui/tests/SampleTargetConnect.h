#pragma once
// The program connected to the simulated target on the sample target
// database, as a person sets it up (one serial port, logging mode), and the
// lines of the document's information log.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CLumbrixApp.h"
#include "CMainFrame.h"
#include "LogDatabaseBlock.h"
#include "LumbrixDoc.h"
#include "LumbrixTran.h"
#include "ProgramWindows.h"
#include "QtShell.h"
#include "SerialPorts.h"
#include "SimTarget.h"

// The simulated target's options for `frames` frames at 1.5 MB/s (an
// open-ended stream with the layer-1 Tx power and sleep-mode reports when
// l1Reports).
inline SimTargetOptions SampleTargetOptions(uint64_t frames, SimGdiMode gdiMode = SimGdiMode::Memory,
                                            bool l1Reports = false) {
    SimTargetOptions options;
    options.frames = frames;
    options.bytesPerSecond = 1.5e6;
    options.gdiMode = gdiMode;
    options.l1Reports = l1Reports;
    return options;
}

// The simulated target on a pseudo terminal over the sample database.
inline void StartSampleTarget(LumbrixTran& targetDb, const SimTargetOptions& options,
                              std::unique_ptr<SimTarget>& target, std::string& slave) {
    std::string error;
    ASSERT_TRUE(LoadDatabaseFile(LUMBRIX_SAMPLE_DB, targetDb, &error)) << error;
    target = std::make_unique<SimTarget>(targetDb.primaryDb, targetDb.l1Groups, options);
    slave = target->OpenPty(&error);
    ASSERT_FALSE(slave.empty()) << error;
    ASSERT_TRUE(target->Start());
}

// The same with SampleTargetOptions.
inline void StartSampleTarget(LumbrixTran& targetDb, uint64_t frames, std::unique_ptr<SimTarget>& target,
                              std::string& slave, SimGdiMode gdiMode = SimGdiMode::Memory,
                              bool l1Reports = false) {
    StartSampleTarget(targetDb, SampleTargetOptions(frames, gdiMode, l1Reports), target, slave);
}

// The settings of one serial port on the pseudo terminal slave, the target
// database given.
inline void SetSampleTargetSettings(CLumbrixApp& app, const std::string& slave,
                                    const std::string& database = LUMBRIX_SAMPLE_DB) {
    RegData& s = app.m_settings;
    s.databasePath = database;
    s.comPort = DeviceToComPort(slave);
    s.gpsComPort = -1;
    s.connMode = kConnOnePort;
    s.baudRate = 921600;
    s.flowControl = 1;
    s.relayConnectNotify = 0;
}

// Settings for the pseudo terminal slave, logging mode (or the mode given),
// the sample database (or the one given), Connect; the test fails when no
// connection results.
inline void ConnectToSampleTarget(CLumbrixApp& app, QtShell& shell, const std::string& slave, int mode = 1,
                                  const std::string& database = LUMBRIX_SAMPLE_DB) {
    SetSampleTargetSettings(app, slave, database);
    app.ChooseMode(mode);
    ASSERT_NE(app.CurrentDocument(), nullptr);
    app.OnConnect();
    ASSERT_EQ(app.m_loggingState.State(), LiveState::Connected) << testing::PrintToString(shell.MessagesShown());
}

inline std::vector<std::string> InfoLines(CLumbrixDoc& doc) {
    std::vector<std::string> lines;
    const InfoTextDB& store = doc.Hub().GetSecondInfoDB();
    for (int64_t i = 0; i < store.GetCount(); ++i) {
        InfoText record;
        if (store.GetRecord(i, record))
            lines.push_back(record.text);
    }
    return lines;
}

// The program as it is built (its windows and services, as shell/main makes
// them), unattended, its main window shown and connected to the simulated
// target on slave.
struct ConnectedProgram {
    CLumbrixApp app;
    QtShell shell{app};
    std::unique_ptr<ProgramWindows> windows;

    void Start(const std::string& slave) {
        shell.SetUnattended(true);
        app.SetWindows(&shell);
        windows = std::make_unique<ProgramWindows>(app, shell);
        ASSERT_TRUE(windows->Create());
        shell.MainFrame()->resize(1300, 900);
        shell.MainFrame()->show();
        ASSERT_NO_FATAL_FAILURE(ConnectToSampleTarget(app, shell, slave));
    }
};
