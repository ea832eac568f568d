/*
 * Converts between stored port numbers and device paths, and lists the ports present. Both
 * conversions use one prefix table in which a prefix's position is the thousands part of the
 * number, so the table's order is part of the stored format. The enumeration passes directory
 * names through DeviceToComPort and skips those it refuses.
 */
#include "SerialPorts.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "IniFile.h"

namespace {
const char* const kPrefixes[] = {"/dev/ttyS", "/dev/ttyUSB", "/dev/ttyACM", "/dev/pts/"};
constexpr int kKinds = 4;
} // namespace

std::string ComPortToDevice(int port) {
    // The sign needs its own test: -5 / 1000 truncates to 0 and would pass for the first kind.
    if (port < 0 || port / 1000 >= kKinds)
        return {};
    return kPrefixes[port / 1000] + std::to_string(port % 1000);
}

int DeviceToComPort(const std::string& device) {
    for (int kind = kKinds - 1; kind >= 0; --kind) {
        const size_t n = std::strlen(kPrefixes[kind]);
        if (device.compare(0, n, kPrefixes[kind]) != 0)
            continue;
        const std::string rest = device.substr(n);
        // At most three digits keep the index below 1000, so it cannot run into the next kind;
        // /dev/ttyUSB12 gives 1 * 1000 + 12 = 1012.
        if (rest.empty() || rest.size() > 3)
            return -1;
        int index = 0;
        for (char c : rest) {
            if (c < '0' || c > '9')
                return -1;
            index = index * 10 + (c - '0');
        }
        // With a leading zero, ttyS01 would share number 1 with ttyS1 and convert back to a
        // different path.
        if (rest.size() > 1 && rest[0] == '0')
            return -1;
        return kind * 1000 + index;
    }
    return -1;
}

namespace {
bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}
} // namespace

void EnumComPorts(std::vector<int>& ports, const char* prefix, const std::string& sysRoot,
                  const std::string& devRoot) {
    namespace fs = std::filesystem;
    ports.clear();
    std::error_code ec;
    const std::string pre = prefix ? prefix : "";
    for (auto it = fs::directory_iterator(sysRoot + "/class/tty", ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const int port = DeviceToComPort("/dev/" + name);
        if (port < 0 || port >= 3000)
            continue;
        // Only devices backed by hardware; legacy 8250 slots with no UART report type 0.
        std::error_code inner;
        if (!fs::exists(it->path() / "device", inner))
            continue;
        if (port < 1000) {
            // Only a type that reads as 0 drops the port; one that cannot be read keeps it.
            std::ifstream type((it->path() / "type").string());
            int t = 0;
            if (type >> t && t == 0)
                continue;
        }
        if (!pre.empty()) {
            // An unreadable driver link gives an empty name, which leaves the device path to
            // match.
            const std::string driver =
                fs::read_symlink(it->path() / "device" / "driver", inner).filename().string();
            if (!StartsWithNoCase(driver, pre) && !StartsWithNoCase("/dev/" + name, pre))
                continue;
        }
        ports.push_back(port);
    }
    if (pre.empty()) {
        for (auto it = fs::directory_iterator(devRoot + "/pts", ec); !ec && it != fs::directory_iterator();
             it.increment(ec)) {
            const int port = DeviceToComPort("/dev/pts/" + it->path().filename().string());
            if (port >= 0)
                ports.push_back(port);
        }
    }
    std::sort(ports.begin(), ports.end());
}
