#pragma once
// A capture of the simulated target opened for replay as the program opens
// one: the log document's replay preparation answered with a replay of the
// caller's, its records going to the caller's receivers.
#include <chrono>
#include <string>

#include "ReplayThread.h"
#include "SimCaptureLog.h"

struct SimReplayHost final : ConsoleDocHost {
    ReplayThread* replay = nullptr;
    ReplayReceivers receivers;
    int64_t firstIndexMap = -1;
    int gpsPort = -2;
    bool StartLogReplay(CLumbrixDoc& doc, const std::string& path, int64_t first, int port) override {
        firstIndexMap = first;
        gpsPort = port;
        return replay->Init(path, first, &doc.Engine(), nullptr, receivers);
    }
};

// Captures at least `seconds` of the target's streams with at least l1
// layer-1 records and primitives primitives into path.
inline bool CaptureSimLogFor(TempDir& dir, const std::string& path, std::chrono::seconds seconds,
                             double bytesPerSecond, uint64_t l1, uint64_t primitives, std::string& error) {
    SimCaptureRequest request;
    request.bytesPerSecond = bytesPerSecond;
    const auto begun = std::chrono::steady_clock::now();
    request.enough = [=](CLumbrixDoc&, const CaptureCounts& c) {
        return std::chrono::steady_clock::now() - begun >= seconds && c.l1 >= l1 && c.primitives >= primitives;
    };
    return CaptureSimLog(dir, path, request, error);
}

// A document in replay mode over the log at path, the replay's records to
// receivers; false with the reason in error.
inline bool OpenSimLogForReplay(SimReplayHost& host, std::unique_ptr<CLumbrixDoc>& doc, const std::string& path,
                                std::string& error) {
    host.quiet = true;
    host.loggingMode = 6;
    doc = std::make_unique<CLumbrixDoc>(host);
    if (!LoadDatabaseFile(DefaultSampleDatabasePath(nullptr), doc->Engine(), &error))
        return false;
    if (!doc->OnOpenDocument(path)) {
        error = "the log did not open for replay" + (host.messages.empty() ? std::string() : ": " + host.messages.back());
        return false;
    }
    return true;
}
