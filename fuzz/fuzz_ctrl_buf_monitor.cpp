// The control-buffer monitor file from any bytes: the conversion to an
// information file must end without a crash, and an information file it
// wrote must compare with itself as "Same".
#include <cstddef>
#include <cstdint>
#include <string>

#include "BufMonitorFileBuilder.h"
#include "CtrlBufMonitor.h"
#include "FuzzSeeds.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_seeds::WriteSeedsIfAsked([](const fuzz_seeds::Writer& write) {
        auto put = [&write](const std::string& name, const MonitorFileContent& c) {
            const std::vector<uint8_t> bytes = BuildMonitorFile(c);
            write(name, std::string(bytes.begin(), bytes.end()));
        };
        MonitorFileContent c = SampleMonitorFileContent();
        put("sample.bin", c);
        c.bufferType = 0x464C4332u;
        put("flc2.bin", c);
        c.records.clear();
        put("no_records.bin", c);
        c.levels.clear();
        put("empty_pool.bin", c);
        c = SampleMonitorFileContent();
        c.version = 2;
        put("version2.bin", c);
        // A level that claims far more buffers than the file holds.
        c = SampleMonitorFileContent();
        c.levels[0].second = 0x7FFFFFFFu;
        put("claimed_count.bin", c);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536)
        return 0;
    const std::string monitor = fuzz_seeds::ScratchFile("monitor.bin", data, size);
    const std::string info = fuzz_seeds::ScratchFolder() + "/info.txt";
    std::string report;
    if (!CtrlBufMonitor::ConvertBufMonitorFile("qctrlbufinfo", monitor, info, report)) {
        fuzz_seeds::Check(!report.empty());
        return 0;
    }
    report.clear();
    const int r = CtrlBufMonitor::CompareCtrlBufInfoFiles(info, info, fuzz_seeds::ScratchFolder() + "/cmp.txt", {},
                                                          report);
    fuzz_seeds::Check(r == 0 && report == "Same");
    return 0;
}
