#pragma once
// A real log for the benchmarks: the simulated target (on a pseudo-terminal)
// captured by a log document through the serial transport, the splitter and
// the decoders, as the program captures, and saved as the program saves a
// capture.
#include <functional>
#include <string>

#include "ConsoleDocHost.h"
#include "DocCapture.h"
#include "LogDatabaseBlock.h"
#include "LumbrixDoc.h"
#include "SimTarget.h"
#include "SimTargetCli.h"
#include "TempDir.h"
#include "commModule.h"

struct SimCaptureRequest {
    double bytesPerSecond = 2e5; // the trace stream beside the reports and lines
    bool engineeringMode = false;
    bool wifiLines = false; // the WiFi and voice drivers' lines and scan indication
    // Captures until it answers true (or 60 s pass: a failure).
    std::function<bool(CLumbrixDoc& capturing, const CaptureCounts& counts)> enough;
};

// Captures into dir's "capture.lmg" and saves the log at path; false with
// the reason in error.
inline bool CaptureSimLog(TempDir& dir, const std::string& path, const SimCaptureRequest& request,
                          std::string& error) {
    const std::string database = DefaultSampleDatabasePath(nullptr);
    LumbrixTran targetDb;
    if (!LoadDatabaseFile(database, targetDb, &error))
        return false;
    SimTargetOptions options;
    options.bytesPerSecond = request.bytesPerSecond;
    options.wifiLines = request.wifiLines;
    SimTarget target(targetDb.primaryDb, targetDb.l1Groups, options);
    ConsoleDocHost host;
    host.quiet = true;
    host.loggingMode = 1;
    host.loggingState = 3;
    CLumbrixDoc capturing(host);
    const std::string slave = target.OpenPty(&error);
    if (slave.empty() || !target.Start() || !LoadDatabaseFile(database, capturing.Engine(), &error)) {
        error = "cannot start the simulated target: " + error;
        return false;
    }
    capturing.ConfigureSims();
    if (!capturing.StartCapture(1, dir.File("capture.lmg"))) {
        error = "cannot create the capture file";
        return false;
    }
    DocCapture capture(capturing);
    int out = 0;
    if (capture.Connect(slave) != commModule::kRunning || !capturing.Engine().SetPrimModFilter(false, &out) ||
        !capturing.Engine().generalAckEvent.Wait(10000) ||
        (request.engineeringMode && !capturing.Engine().EnableEmMode(&out))) {
        error = request.engineeringMode ? "cannot connect and enter engineering mode" : "cannot connect";
        return false;
    }
    if (!capture.counts.WaitFor([&](const CaptureCounts& c) { return request.enough(capturing, c); }, 60000)) {
        error = "the capture did not bring enough records";
        return false;
    }
    capture.Disconnect();
    target.Stop();
    capturing.SetModifiedFlag(true);
    if (!capturing.DoSave(path, true) || !capturing.WriteInfoBlock()) {
        error = "cannot save the log";
        return false;
    }
    return true;
}
