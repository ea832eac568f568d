/*
 * Collects facts about the computer from system calls and small system files and formats them as
 * log lines. The getters report a failure as an empty text or 0 rather than by an error, and
 * SystemInfoLines and DriverVersionLines test for that and drop the line or the part concerned. A
 * value set in SystemInfoSources takes the place of the matching system call, even when it is
 * empty or 0. Nothing is cached, so each call reads its sources again.
 */
#include "SystemInfo.h"

#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

std::string TrimBlanks(const std::string& text) {
    const size_t b = text.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return {};
    const size_t e = text.find_last_not_of(" \t\r\n");
    return text.substr(b, e - b + 1);
}

// A value of os-release: shell-style, optionally in single or double quotes
// (in double quotes a backslash escapes the next character).
std::string UnquoteOsReleaseValue(const std::string& raw) {
    const std::string v = TrimBlanks(raw);
    // The size test keeps a lone quote from counting as both the opening and the closing one.
    if (v.size() >= 2 && v.front() == '\'' && v.back() == '\'')
        return v.substr(1, v.size() - 2);
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') {
        std::string out;
        for (size_t i = 1; i + 1 < v.size(); ++i) {
            // The bound stops a backslash from taking the closing quote as its escaped character.
            // In "a\" the backslash stands right before the end and is kept as text, while in
            // "a\"b" it is dropped and the inner quote stays.
            if (v[i] == '\\' && i + 2 < v.size())
                ++i;
            out += v[i];
        }
        return out;
    }
    return v;
}

// The first line of a small file, trimmed; "" when it cannot be read.
std::string ReadFirstLine(const fs::path& path) {
    std::ifstream in(path);
    std::string line;
    if (!in || !std::getline(in, line))
        return {};
    return TrimBlanks(line);
}

const char* ProviderOfDriver(const std::string& driver) {
    if (driver == "ftdi_sio")
        return " Provider: FTDI.";
    if (driver == "pl2303")
        return " Provider: Prolific.";
    return "";
}

} // namespace

std::string GetComputerName(const SystemInfoSources& sources) {
    if (sources.hostName)
        return *sources.hostName;
    // The zeroed buffer and the size less one keep the name terminated even if gethostname cuts it
    // short without writing a terminator.
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}

std::string GetKernelRelease(const SystemInfoSources& sources) {
    if (sources.kernelRelease)
        return *sources.kernelRelease;
    utsname u{};
    if (uname(&u) != 0)
        return {};
    return u.release;
}

std::string GetOsName(const SystemInfoSources& sources) {
    std::ifstream in(fs::path(sources.etc) / "os-release");
    std::string line;
    std::string pretty;
    while (std::getline(in, line)) {
        const std::string l = TrimBlanks(line);
        // 12 is the length of "PRETTY_NAME=", both for the comparison and for cutting off the key.
        if (l.compare(0, 12, "PRETTY_NAME=") == 0) {
            pretty = UnquoteOsReleaseValue(l.substr(12));
            break;
        }
    }
    // Without a pretty name the result is empty even if the kernel release is known; a missing
    // release only drops the ", kernel" part.
    if (pretty.empty())
        return {};
    const std::string release = GetKernelRelease(sources);
    return release.empty() ? pretty : pretty + ", kernel " + release;
}

std::string GetProcessorName(const SystemInfoSources& sources) {
    std::ifstream in(fs::path(sources.proc) / "cpuinfo");
    std::string line;
    while (std::getline(in, line)) {
        // The line is split at its first colon, so further colons stay in the value. The key is
        // trimmed because cpuinfo pads it with tabs before the colon.
        const size_t colon = line.find(':');
        if (colon != std::string::npos && TrimBlanks(line.substr(0, colon)) == "model name")
            return TrimBlanks(line.substr(colon + 1));
    }
    return {};
}

uint64_t GetTotalMemoryBytes(const SystemInfoSources& sources) {
    if (sources.totalMemoryBytes)
        return *sources.totalMemoryBytes;
    struct sysinfo info {};
    if (sysinfo(&info) != 0)
        return 0;
    // totalram counts units of mem_unit bytes, and a unit of 0 is taken as 1. The cast comes first
    // so that the product is formed in 64 bits.
    return static_cast<uint64_t>(info.totalram) * (info.mem_unit ? info.mem_unit : 1);
}

std::vector<std::string> SystemInfoLines(const SystemInfoSources& sources,
                                         const std::string& displayAdapters) {
    std::vector<std::string> lines;
    if (const std::string name = GetComputerName(sources); !name.empty())
        lines.push_back("Computer name: " + name + ".");
    if (const std::string os = GetOsName(sources); !os.empty())
        lines.push_back("OS: " + os + ".");
    const std::string processor = GetProcessorName(sources);
    const uint64_t memory = GetTotalMemoryBytes(sources);
    // The line needs both values; if either is missing, the other is not reported alone.
    if (!processor.empty() && memory != 0) {
        char size[64];
        // 8589934592 bytes divided by 2^30 print as "8.00".
        std::snprintf(size, sizeof size, "%.2f",
                      static_cast<double>(memory) / static_cast<double>(1ull << 30));
        lines.push_back("Processor: " + processor + ". RAM size: " + size + " GB.");
    }
    if (!displayAdapters.empty())
        lines.push_back("Display adapters: " + displayAdapters + ".");
    return lines;
}

std::vector<std::string> DriverVersionLines(const std::string& device, bool targetPort,
                                            const SystemInfoSources& sources) {
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so "ttyUSB0" is taken whole. A
    // path ending in a slash gives an empty name and no line.
    const std::string tty = device.substr(device.rfind('/') + 1);
    // These two names would lead the path below to a directory other than a tty's own.
    if (tty.empty() || tty == "." || tty == "..")
        return {};
    // The tty's device link leads to the port device; its driver link to the
    // driver (for a usb-serial port, the usb-serial driver).
    std::error_code ec;
    const fs::path driverLink = fs::path(sources.sys) / "class" / "tty" / tty / "device" / "driver";
    // The last component of the link's target is the driver's name. With ec a missing link is
    // reported there instead of being thrown.
    const std::string driver = fs::read_symlink(driverLink, ec).filename().string();
    if (ec || driver.empty())
        return {};
    std::string text = driver;
    if (const std::string version = ReadFirstLine(fs::path(sources.sys) / "module" / driver / "version");
        !version.empty())
        text += " " + version;
    if (const std::string release = GetKernelRelease(sources); !release.empty())
        text += " (kernel " + release + ")";
    std::string line = "Driver version (sys file): " + text + ".";
    if (!targetPort)
        line += ProviderOfDriver(driver);
    return {line};
}
