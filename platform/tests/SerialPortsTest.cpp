#include <gtest/gtest.h>

#include "SerialPorts.h"

TEST(SerialPorts, NumbersAndDevicesConvertBothWays) {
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
    for (const char* bad :
         {"/dev/ttyX0", "/dev/ttyUSB", "/dev/ttyUSBa", "/dev/pts/01", "ttyS0", "/dev/ttyS1234"})
        EXPECT_EQ(DeviceToComPort(bad), -1) << bad;
    EXPECT_EQ(ComPortToDevice(-1), "");
    EXPECT_EQ(ComPortToDevice(4000), "");
}
