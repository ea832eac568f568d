// The program option files (shell/app/ProgramOptionFiles.cpp) on arbitrary
// bytes: the updater's settings file and the configuration file rewritten
// by their toggles. The first byte picks the values. The updater's file
// keeps its line count and every "check_update" line becomes the setting;
// the configuration file ends with its section and value, and a second
// rewrite with the same value changes nothing.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "FuzzSeeds.h"
#include "IniFile.h"
#include "ProgramOptionFiles.h"

namespace {

using fuzz_seeds::Check;

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

size_t Lines(const std::string& text) {
    size_t n = 0, pos = 0;
    while (pos < text.size()) {
        const size_t end = text.find('\n', pos);
        ++n;
        if (end == std::string::npos)
            break;
        pos = end + 1;
    }
    return n;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Files as the toggles leave them (the first byte: the values).
    fuzz_seeds::WriteSeedsIfAsked([](const fuzz_seeds::Writer& write) {
        const std::string uplift = fuzz_seeds::ScratchFile("Uplift.ini", std::string("[Uplift]\ncheck_update=1\nurl=x\n"));
        RewriteUpdateCheckSetting(uplift, true);
        write("uplift", std::string(1, '\x01') + Read(uplift));
        IniFile config;
        config.Set("LUMBRIX_TRACE", "l1", "1");
        const std::string path = fuzz_seeds::ScratchFile("config.ini", config.Text());
        RewriteParseL1Setting(path, true);
        write("config", std::string(1, '\x02') + Read(path));
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const bool disabled = data[0] & 1, parseL1 = data[0] & 2;
    const std::string before(reinterpret_cast<const char*>(data + 1), size - 1);

    const std::string uplift = fuzz_seeds::ScratchFile("Uplift.ini", before);
    Check(RewriteUpdateCheckSetting(uplift, disabled).empty());
    const std::string after = Read(uplift);
    Check(Lines(after) == Lines(before));
    for (size_t pos = 0; pos < after.size();) {
        const size_t end = after.find('\n', pos);
        Check(end != std::string::npos);
        const std::string line = after.substr(pos, end - pos);
        if (line.rfind("check_update", 0) == 0)
            Check(line == (disabled ? "check_update = never" : "check_update = 1"));
        pos = end + 1;
    }

    const std::string config = fuzz_seeds::ScratchFile("config.ini", before);
    Check(RewriteParseL1Setting(config, parseL1));
    const std::string once = Read(config);
    const std::string tail = std::string("[LUMBRIX_PARSE_L1]\n") + (parseL1 ? "parse_L1=1\n" : "parse_L1=0\n");
    Check(once.size() >= tail.size() && once.compare(once.size() - tail.size(), tail.size(), tail) == 0);
    Check(RewriteParseL1Setting(config, parseL1));
    Check(Read(config) == once);
    return 0;
}
