/*
 * Checks the mapping between port numbers and Linux device paths, the listing of ports from a /sys
 * and /dev tree, and the text for system errors. The listing runs on a small imitation tree in a
 * temporary folder, so the result does not depend on the hardware present.
 */
#include <gtest/gtest.h>

#include "SerialPorts.h"

TEST(SerialPorts, NumbersAndDevicesConvertBothWays) {
    // The thousands choose the kind of device and the rest is its number: 1012 is 1000 + 12, so
    // ttyUSB12.
    const struct {
        int port;
        const char* device;
    } cases[] = {{0, "/dev/ttyS0"},       {3, "/dev/ttyS3"},      {1000, "/dev/ttyUSB0"},
                 {1012, "/dev/ttyUSB12"}, {2001, "/dev/ttyACM1"}, {3007, "/dev/pts/7"}};
    for (const auto& c : cases) {
        EXPECT_EQ(ComPortToDevice(c.port), c.device);
        EXPECT_EQ(DeviceToComPort(c.device), c.port);
    }
}

TEST(SerialPorts, RejectsForeignNames) {
    // A number must be plain decimal without a leading zero. ttyS1234 is refused because 1234
    // would fall in the ttyUSB range.
    for (const char* bad :
         {"/dev/ttyX0", "/dev/ttyUSB", "/dev/ttyUSBa", "/dev/pts/01", "ttyS0", "/dev/ttyS1234"})
        EXPECT_EQ(DeviceToComPort(bad), -1) << bad;
    EXPECT_EQ(ComPortToDevice(-1), "");
    EXPECT_EQ(ComPortToDevice(4000), "");
}

#include <filesystem>
#include <fstream>

#include "SystemError.h"
#include "TempDir.h"

namespace {
// A fake /sys and /dev: tty entries with or without a device link and driver.
void AddTty(const std::string& sys, const std::string& name, const char* driver, int type = -1) {
    namespace fs = std::filesystem;
    fs::create_directories(sys + "/class/tty/" + name);
    if (driver) {
        fs::create_directories(sys + "/drivers/" + driver);
        fs::create_directories(sys + "/devices/" + name);
        fs::create_directory_symlink(sys + "/devices/" + name, sys + "/class/tty/" + name + "/device");
        fs::create_directory_symlink(sys + "/drivers/" + driver, sys + "/devices/" + name + "/driver");
    }
    // The default of -1 writes no type file at all, which differs from a type of 0.
    if (type >= 0)
        std::ofstream(sys + "/class/tty/" + name + "/type") << type << "\n";
}
} // namespace

TEST(SerialPorts, EnumComPortsListsHardwareAndPseudoTerminals) {
    TempDir root;
    const std::string sys = root.File("sys"), dev = root.File("dev");
    AddTty(sys, "ttyS0", "serial8250", 4);
    AddTty(sys, "ttyS1", "serial8250", 0); // an empty legacy slot
    AddTty(sys, "ttyUSB1", "ftdi_sio");
    AddTty(sys, "ttyACM0", "cdc_acm");
    AddTty(sys, "tty5", nullptr);    // a virtual console
    AddTty(sys, "ttyUSB0", nullptr); // no device behind it
    std::filesystem::create_directories(dev + "/pts");
    std::ofstream(dev + "/pts/3").put('x');
    // Not a number, so it must not be listed as a terminal.
    std::ofstream(dev + "/pts/ptmx").put('x');

    // The 99 must vanish: each call replaces the list.
    std::vector<int> ports{99};
    EnumComPorts(ports, nullptr, sys, dev);
    EXPECT_EQ(ports, (std::vector<int>{0, 1001, 2000, 3003}));
    EnumComPorts(ports, "FTDI", sys, dev);
    EXPECT_EQ(ports, (std::vector<int>{1001})) << "prefix compared with the driver name, without case";
    // The filter also matches the start of the device path.
    EnumComPorts(ports, "/dev/ttyACM", sys, dev);
    EXPECT_EQ(ports, (std::vector<int>{2000}));
    EnumComPorts(ports, "nothing", sys, dev);
    EXPECT_TRUE(ports.empty());
}

TEST(SystemError, TextNamesCodeInHexAndTheSystemText) {
    // The code is printed in hexadecimal, as 13 shows below with D.
    EXPECT_EQ(SystemErrorText(2), "[ERROR] Code 2, No such file or directory");
    EXPECT_EQ(SystemErrorText(13).substr(0, 16), "[ERROR] Code D, ");
}
