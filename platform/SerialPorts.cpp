#include "SerialPorts.h"

#include <cstring>

namespace {
const char* const kPrefixes[] = {"/dev/ttyS", "/dev/ttyUSB", "/dev/ttyACM", "/dev/pts/"};
constexpr int kKinds = 4;
} // namespace

std::string ComPortToDevice(int port) {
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
        if (rest.empty() || rest.size() > 3)
            return -1;
        int index = 0;
        for (char c : rest) {
            if (c < '0' || c > '9')
                return -1;
            index = index * 10 + (c - '0');
        }
        if (rest.size() > 1 && rest[0] == '0')
            return -1;
        return kind * 1000 + index;
    }
    return -1;
}
