#pragma once
// The program connected to the simulated target on the sample target
// database, as a person sets it up (one serial port, logging mode), and the
// lines of the document's information log.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CLumbrixApp.h"
#include "LumbrixDoc.h"
#include "QtShell.h"
#include "SerialPorts.h"

// Settings for the pseudo terminal slave, logging mode, Connect; the test
// fails when no connection results.
inline void ConnectToSampleTarget(CLumbrixApp& app, QtShell& shell, const std::string& slave) {
    RegData& s = app.m_settings;
    s.databasePath = LUMBRIX_SAMPLE_DB;
    s.comPort = DeviceToComPort(slave);
    s.gpsComPort = -1;
    s.connMode = kConnOnePort;
    s.baudRate = 921600;
    s.flowControl = 1;
    s.relayConnectNotify = 0;
    app.ChooseMode(1);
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
