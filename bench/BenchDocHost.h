#pragma once
// A document for the benchmarks, capturing into a file of a temporary
// folder: a host that answers with the program's defaults and says nothing.
#include <stdexcept>
#include <string>

#include "LumbrixDoc.h"
#include "RegData.h"
#include "TempDir.h"

class BenchDocHost : public LumbrixDocHost {
public:
    RegData settings;
    RegData& Settings() override { return settings; }
    int LoggingMode() const override { return 1; }
    void ShowMessage(const std::string&) override {}
    void SetMainWindowText(const std::string&) override {}
};

// A capture started in its own folder (no frames kept beside the records).
struct BenchCapture {
    explicit BenchCapture(const char* folder) : dir(folder), doc(host) {
        doc.Container().host.frameStoredLogs = false;
        if (!doc.StartCapture(1, dir.Path() + "/bench.lmg"))
            throw std::runtime_error("capture did not start");
    }
    TempDir dir;
    BenchDocHost host;
    CLumbrixDoc doc;
};
