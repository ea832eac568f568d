// A comparison file (and an information file) from any bytes: the outcome
// check gives "1" or "0" (or refuses a file with an overlong line), and the
// comparison of a file with itself either fails with its text or is "Same".
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "BufMonitorFileBuilder.h"
#include "CtrlBufMonitor.h"
#include "FuzzSeeds.h"

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_seeds::WriteSeedsIfAsked([](const fuzz_seeds::Writer& write) {
        // Comparison files as cmpctrlbufinfofile writes them: the same pool,
        // and a pool after the query's own pair of buffers changed.
        const std::string folder = fuzz_seeds::ScratchFolder();
        auto info = [&folder](const std::string& name, const MonitorFileContent& c) {
            const std::vector<uint8_t> bytes = BuildMonitorFile(c);
            const std::string monitor = fuzz_seeds::ScratchFile(name + ".bin", bytes.data(), bytes.size());
            std::string report;
            CtrlBufMonitor::ConvertBufMonitorFile("qctrlbufinfo", monitor, folder + "/" + name, report);
            return folder + "/" + name;
        };
        MonitorFileContent before = SampleMonitorFileContent();
        MonitorFileContent after = before;
        after.records[0].startAddress += 0x40;
        after.records[0].ticksAlloc += 1;
        const std::string a = info("a.txt", before), b = info("b.txt", after);
        std::string report;
        CtrlBufMonitor::CompareCtrlBufInfoFiles(a, a, folder + "/same.txt", {}, report);
        write("same.txt", ReadAll(folder + "/same.txt"));
        CtrlBufMonitor::CompareCtrlBufInfoFiles(a, b, folder + "/pair.txt", {}, report);
        write("pair.txt", ReadAll(folder + "/pair.txt"));
        CtrlBufMonitor::CompareCtrlBufInfoFiles(a, b, folder + "/valid.txt", {"tst_mod_func.c"}, report);
        write("valid.txt", ReadAll(folder + "/valid.txt"));
        write("info.txt", ReadAll(a));
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536)
        return 0;
    const std::string path = fuzz_seeds::ScratchFile("result.txt", data, size);
    std::string report;
    if (CtrlBufMonitor::CheckCcbuResultFile(path, report))
        fuzz_seeds::Check(report == "1" || report == "0");
    else
        fuzz_seeds::Check(!report.empty());
    report.clear();
    const int r = CtrlBufMonitor::CompareCtrlBufInfoFiles(path, path, fuzz_seeds::ScratchFolder() + "/cmp.txt", {},
                                                          report);
    fuzz_seeds::Check(r == 1 ? !report.empty() : report == "Same");
    return 0;
}
