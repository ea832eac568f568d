#pragma once
// The application object in the logging mode on the sample target database,
// with faked windows, timers and neighbours, a USB port locator over an
// empty fake device tree, and documents opened for real (the database file
// is read, a capture file made).
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "CLumbrixApp.h"
#include "DecodedRecords.h"
#include "FakeAppWindows.h"
#include "FakeShellServices.h"
#include "FakeSysfs.h"
#include "FakeTimerService.h"
#include "LumbrixDoc.h"
#include "SerialPorts.h"
#include "ShellDocHost.h"
#include "UsbPortLocator.h"

struct ConnectRig {
    FakeSysfs sysfs;
    UsbPortLocator locator{sysfs.Roots("")};
    FakeTimerService timers;
    FakeShellServices services;
    CLumbrixApp app;
    ShellDocHost host{app};
    FakeAppWindows windows;

    ConnectRig() {
        app.SetWindows(&windows);
        app.SetTimers(&timers);
        app.SetServices(&services.services);
        app.SetUsbPortLocator(&locator);
        windows.openingHost = &host;
        windows.timers = &timers;
        RegData& s = app.m_settings;
        s.databasePath = LUMBRIX_SAMPLE_DB;
        s.comPort = -1;
        s.gpsComPort = -1;
        s.connMode = kConnOnePort;
        s.baudRate = 921600;
        s.flowControl = 1;
        s.relayConnectNotify = 0;
    }
    // The documents go with the windows: nothing of the application may go
    // on writing into them.
    ~ConnectRig() { app.ForgetDocument(app.CurrentDocument()); }

    // The logging mode with its document; false when it did not open.
    bool ChooseLogging() {
        app.ChooseMode(1);
        windows.calls.clear();
        return app.CurrentDocument() != nullptr;
    }
    CLumbrixDoc& Doc() { return *app.CurrentDocument(); }

    std::vector<std::string> Messages() const {
        std::vector<std::string> m;
        for (const std::string& c : windows.calls)
            if (c.rfind("ShowMessage ", 0) == 0)
                m.push_back(c.substr(12));
        return m;
    }
    bool Called(const std::string& call) const { return windows.Called(call); }

    // The document's information lines (without the "[LumInfo] " mark).
    std::vector<std::string> InfoLines() {
        std::vector<std::string> lines;
        const InfoTextDB& store = Doc().Hub().GetInfoDB();
        for (int64_t i = 0; i < store.GetCount(); ++i) {
            InfoText record;
            if (store.GetRecord(i, record))
                lines.push_back(record.text.rfind("[LumInfo] ", 0) == 0 ? record.text.substr(10) : record.text);
        }
        return lines;
    }
    bool Logged(const std::string& line) {
        const std::vector<std::string> lines = InfoLines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    // The first line that starts so ("" when none).
    std::string LoggedStartingWith(const std::string& start) {
        for (const std::string& line : InfoLines())
            if (line.rfind(start, 0) == 0)
                return line;
        return {};
    }
};

// A pseudo-terminal nobody answers on (a GPS port that stays silent): its
// slave side as a port number of the settings.
struct SilentPty {
    int master = -1;
    int port = -1;
    std::string device;
    SilentPty() {
        master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        char name[128];
        if (master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0 &&
            ::ptsname_r(master, name, sizeof name) == 0) {
            device = name;
            port = DeviceToComPort(device);
        }
    }
    ~SilentPty() {
        if (master >= 0)
            ::close(master);
    }
    SilentPty(const SilentPty&) = delete;
    SilentPty& operator=(const SilentPty&) = delete;
};
