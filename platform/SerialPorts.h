#pragma once
// Serial ports are stored as numbers: 1000 x kind + index, kind 0 /dev/ttyS,
// 1 /dev/ttyUSB, 2 /dev/ttyACM, 3 /dev/pts (so 1000 is /dev/ttyUSB0).
#include <string>
#include <vector>

// "" for a number that names no device kind.
std::string ComPortToDevice(int port);
// -1 for a path that is not one of the four kinds.
int DeviceToComPort(const std::string& device);
// Whether the number names a pseudo-terminal (/dev/pts/N).
inline bool IsPseudoTerminalPort(int port) {
    return port >= 3000 && port < 4000;
}

// Fills ports with the numbers of the serial ports present, in ascending
// order. With a prefix, only ports whose driver name (as the kernel reports
// it under /sys/class/tty/<name>/device/driver) or device path starts with it,
// compared without case. Pseudo-terminals are listed without a prefix only.
// sysRoot and devRoot can point elsewhere for tests.
void EnumComPorts(std::vector<int>& ports, const char* prefix = nullptr, const std::string& sysRoot = "/sys",
                  const std::string& devRoot = "/dev");
