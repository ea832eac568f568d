#pragma once
// Serial ports are stored as numbers: 1000 x kind + index, kind 0 /dev/ttyS,
// 1 /dev/ttyUSB, 2 /dev/ttyACM, 3 /dev/pts (so 1000 is /dev/ttyUSB0).
#include <string>

// "" for a number that names no device kind.
std::string ComPortToDevice(int port);
// -1 for a path that is not one of the four kinds.
int DeviceToComPort(const std::string& device);
