/*
 * Exercises port discovery and the port watch against a fake sysfs tree, with no real hardware.
 * The tests put ports into the tree, let the locator build its table from it, and check which port
 * the auto-connect list picks. For the watch they call CheckPort by hand as the timer tick:
 * SelectPort must first set the watched or pending state, and each tick then compares that state
 * with the tree. What the locator asks of the program is recorded by the fake host as strings, and
 * Take returns and empties that record, so each check sees just the calls since the last one. The
 * final test feeds raw device notices to the notifier's filter.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "DeviceChangeNotifier.h"
#include "FakeSysfs.h"
#include "UsbPortLocator.h"

namespace fs = std::filesystem;

namespace {
// A locator over a fake tree with ttyACM0, the port of a handset in the
// auto-connect list, and the program side of the watch.
struct WatchFixture : testing::Test {
    WatchFixture() {
        // After the tty name come the USB location, vendor, product, interface number, number of
        // interfaces and driver. With a single interface the hardware id gets no MI_ part.
        s.AddUsbPort("ttyACM0", "1-1", "0e8d", "2000", 0, 1, "cdc_acm");
        loc = std::make_unique<UsbPortLocator>(s.Roots("VID_0E8D"));
        loc->SetHost(&host);
        loc->SetRescanDelayMs(0);
    }
    FakeSysfs s;
    FakePortWatchHost host;
    // Declared last so that it is destroyed first, while the host it holds a pointer to still
    // exists.
    std::unique_ptr<UsbPortLocator> loc;
};

// A port number is a base for the kind of tty plus its index: ttyACM5 is 2000 + 5, ttyUSB0 is 1000
// + 0 and ttyS0 is plain 0. SelectPort also takes 0 as the request for an auto-connect port.
constexpr int kAcm0 = 2000, kAcm1 = 2001, kAcm5 = 2005, kUsb0 = 1000, kS0 = 0;
} // namespace

TEST(UsbPortLocator, ParsesTheAutoConnectList) {
    // Spaces, tabs and line ends all separate entries, and text after '##' is discarded:
    // VID_1234##xyz is stored as VID_1234 with flag 1.
    const auto list = UsbPortLocator::ParseAutoConnectList(
        " VID_0E8D&PID_2000  vid_0e8d&pid_2000&mi_02##\r\n\tVID_1234##xyz VID_0E8D&PID_2000## ## ");
    EXPECT_EQ(list, (std::map<std::string, int>{
                        {"VID_0E8D&PID_2000", 0}, {"VID_0E8D&PID_2000&MI_02", 1}, {"VID_1234", 1}}))
        << "upper-cased, '##' gives flag 1, the first occurrence keeps its flag, an empty prefix is dropped";
    EXPECT_TRUE(UsbPortLocator::ParseAutoConnectList("").empty());
}

TEST(UsbPortLocator, BuildsThePortTableFromSysfs) {
    FakeSysfs s;
    s.AddUsbPort("ttyACM0", "1-1", "0e8d", "2000", 2, 3, "cdc_acm");
    s.AddUsbPort("ttyUSB0", "1-2", "0403", "6001", 0, 1, "ftdi_sio", true);
    s.AddUsbPort("ttyACM1", "1-3", "1234", "abcd", 0, 1, "cdc_acm");
    s.AddPlainPort("ttyS0");
    // The lower-case entry must still match the upper-case ids in the table. The FTDI entry is
    // listed on purpose: an entry has to match from the start of the id, so finding its text after
    // COMPORT& is not enough.
    UsbPortLocator loc(s.Roots("vid_0e8d VID_0403&PID_6001"));

    const auto& table = loc.PortTable();
    ASSERT_EQ(table.size(), 4u);
    EXPECT_EQ(table.at(kAcm0).hardwareId, "VID_0E8D&PID_2000&REV_0100&MI_02");
    EXPECT_EQ(table.at(kAcm1).hardwareId, "VID_1234&PID_ABCD&REV_0100")
        << "no interface on a single-interface device";
    EXPECT_EQ(table.at(kUsb0).hardwareId, "COMPORT&VID_0403&PID_6001");
    EXPECT_EQ(table.at(kS0).hardwareId, "SERIAL8250");
    EXPECT_TRUE(loc.IsAutoConnectPort(kAcm0));
    EXPECT_FALSE(loc.IsAutoConnectPort(kUsb0)) << "an FTDI port's id begins with COMPORT";
    EXPECT_FALSE(loc.IsAutoConnectPort(kAcm1));
    EXPECT_TRUE(loc.IsFtdiPort(kUsb0));
    EXPECT_FALSE(loc.IsFtdiPort(kAcm0));
    EXPECT_EQ(loc.GetServiceName(kAcm0), "cdc_acm");
    EXPECT_EQ(loc.GetServiceName(kUsb0), "ftdi_sio");
    EXPECT_EQ(loc.GetServiceName(kS0), "serial8250");
    // An unknown port number is a normal query: it gives an empty name or false, not an error.
    EXPECT_EQ(loc.GetServiceName(2099), "");
    EXPECT_FALSE(loc.IsAutoConnectPort(2099));
}

TEST(UsbPortLocator, AScanStopsAtADeviceThatCannotBeRead) {
    FakeSysfs s;
    s.AddUsbPort("ttyACM0", "1-1", "0e8d", "2000", 0, 1, "cdc_acm");
    s.AddUsbPort("ttyACM1", "1-2", "0e8d", "2000", 0, 1, "cdc_acm");
    UsbPortLocator loc(s.Roots("VID_0E8D"));
    EXPECT_TRUE(loc.Refresh());
    s.BreakDriver("ttyACM1");
    EXPECT_FALSE(loc.Refresh());
    // The size alone does not show the failure. Both devices carry the same listed id, so the
    // second one no longer matching is what proves that its entry was cleared.
    EXPECT_EQ(loc.PortTable().size(), 2u) << "the ports read so far, the failing one zeroed";
    EXPECT_TRUE(loc.IsAutoConnectPort(kAcm0));
    EXPECT_FALSE(loc.IsAutoConnectPort(kAcm1));
}

TEST(UsbPortLocator, FindsTheAutoConnectPort) {
    FakeSysfs s;
    // One composite device with interfaces 00 and 02, another device on two plain ports.
    s.AddUsbPort("ttyACM1", "1-1", "0e8d", "2000", 2, 3, "cdc_acm");
    // The higher interface sits on the higher port number, so the '##' rule (highest interface,
    // ttyACM1) and the plain rule (lowest port, ttyACM0) give different answers.
    s.AddUsbPort("ttyACM0", "1-1", "0e8d", "2000", 0, 3, "cdc_acm");
    // As text ttyACM12 sorts before ttyACM5, and it is also added first; expecting 2005 over 2012
    // shows that ports are compared as numbers.
    s.AddUsbPort("ttyACM12", "1-2", "22b8", "0001", 0, 1, "cdc_acm");
    s.AddUsbPort("ttyACM5", "1-3", "22b8", "0001", 0, 1, "cdc_acm");
    const struct {
        const char* vidpid;
        int expected;
    } cases[] = {
        {"VID_0E8D&PID_2000##", kAcm1},          // highest interface number
        {"VID_0E8D&PID_2000", kAcm0},            // first (lowest) matching port
        {"VID_22B8", kAcm5},                     // COM12 and COM5: the lower number
        {"VID_22B8##", kAcm5},                   // equal interface numbers: the first such port
        {"VID_0001 VID_22B8", kAcm5},            // a prefix that matches nothing is passed
        {"VID_0E8D&PID_2000## VID_22B8", kAcm1}, // prefixes in text order
        {"VID_9999", -1},
    };
    for (const auto& c : cases) {
        UsbPortLocator loc(s.Roots(c.vidpid));
        loc.SetRescanDelayMs(0);
        // Either value of the argument must lead to the same port, and to -1 when nothing matches.
        EXPECT_EQ(loc.FindAutoConnectPort(false), c.expected) << c.vidpid;
        EXPECT_EQ(loc.FindAutoConnectPort(true), c.expected) << c.vidpid;
    }
}

TEST(UsbPortLocator, SelectPortWatchesOnlyAutoConnectPorts) {
    FakeSysfs s;
    s.AddUsbPort("ttyACM0", "1-1", "0e8d", "2000", 0, 1, "cdc_acm");
    s.AddUsbPort("ttyACM1", "1-2", "1111", "2222", 0, 1, "cdc_acm");
    UsbPortLocator loc(s.Roots("VID_0E8D"));
    // A value no call here returns, so a result that was never written would show.
    int chosen = -5;
    // A port outside the list can still be chosen; it just starts no watch.
    EXPECT_TRUE(loc.SelectPort(kAcm1, &chosen));
    EXPECT_EQ(chosen, kAcm1);
    EXPECT_FALSE(loc.IsTracking());
    EXPECT_EQ(loc.WatchedPort(), -1);

    EXPECT_TRUE(loc.SelectPort(kAcm0, &chosen));
    EXPECT_EQ(chosen, kAcm0);
    EXPECT_TRUE(loc.IsTracking());
    EXPECT_EQ(loc.WatchedPort(), kAcm0);
    loc.Forget();
    EXPECT_EQ(loc.WatchedPort(), -1);

    // With 0 the locator looks for the port itself and writes the real number, 2000, to chosen. As
    // one was found, nothing is left pending.
    EXPECT_TRUE(loc.SelectPort(0, &chosen));
    EXPECT_EQ(chosen, kAcm0);
    EXPECT_EQ(loc.WatchedPort(), kAcm0);
    EXPECT_FALSE(loc.IsAutoConnectPending());
}

TEST(UsbPortLocator, APendingAutoConnectStartsWhenTheDeviceArrives) {
    FakeSysfs s;
    FakePortWatchHost host;
    UsbPortLocator loc(s.Roots("VID_0E8D"));
    loc.SetHost(&host);
    loc.SetRescanDelayMs(0);
    int chosen = -5;
    // Failure here is not final: chosen is set to 0 and the request stays pending for later ticks.
    EXPECT_FALSE(loc.SelectPort(0, &chosen));
    EXPECT_EQ(chosen, 0);
    EXPECT_TRUE(loc.IsAutoConnectPending());
    loc.CheckPort();
    EXPECT_TRUE(host.Take().empty()) << "no device yet";

    s.AddUsbPort("ttyACM0", "1-1", "0e8d", "2000", 0, 1, "cdc_acm");
    // The tick without a document must not use up the pending request, or the connect expected
    // below would never come.
    host.hasDocument = false;
    loc.CheckPort();
    EXPECT_TRUE(host.Take().empty()) << "nothing happens without a current document";
    host.hasDocument = true;
    loc.CheckPort();
    // The tick only asks the program to connect. It ends the pending state and turns tracking on,
    // but the watched port is set by the SelectPort call that follows.
    EXPECT_EQ(host.Take(), (std::vector<std::string>{"connect"}));
    EXPECT_FALSE(loc.IsAutoConnectPending());
    EXPECT_TRUE(loc.IsTracking());
    // The connect path selects the port again and the watch begins.
    EXPECT_TRUE(loc.SelectPort(0, &chosen));
    EXPECT_EQ(loc.WatchedPort(), kAcm0);
    loc.CheckPort();
    EXPECT_TRUE(host.Take().empty()) << "a watched port that is present: nothing";
}

using UsbPortWatch = WatchFixture;

TEST_F(UsbPortWatch, AWatchedPortIsReleasedAndReopenedOnTheSamePort) {
    int chosen;
    ASSERT_TRUE(loc->SelectPort(kAcm0, &chosen));

    s.Unplug("ttyACM0");
    loc->CheckPort();
    EXPECT_EQ(host.Take(), (std::vector<std::string>{"disconnect",
                                                     "Close USB port -- Port: /dev/ttyACM0.(LocateDevice)"}));
    EXPECT_TRUE(loc->IsPortClosed());
    loc->CheckPort();
    EXPECT_TRUE(host.Take().empty()) << "closed and still absent: wait";

    s.AddUsbPort("ttyACM0", "1-1", "0e8d", "2000", 0, 1, "cdc_acm");
    // Result 1 counts as a failed reopen and leaves the port closed; result 2 further down counts
    // as success and ends the closed state.
    host.reopenResult = 1;
    loc->CheckPort();
    // The -1 means that no new port number is passed, as the device is back on its old port; a
    // move to ttyACM1 gives "reopen 2001" instead.
    EXPECT_EQ(host.Take(), (std::vector<std::string>{"asm", "reopen -1"}));
    EXPECT_TRUE(loc->IsPortClosed()) << "a failed reopen is tried again at the next tick";
    host.reopenResult = 2;
    loc->CheckPort();
    EXPECT_EQ(host.Take(),
              (std::vector<std::string>{"asm", "reopen -1", "Reconnect to USB port -- Port: /dev/ttyACM0."}));
    EXPECT_FALSE(loc->IsPortClosed());
    EXPECT_EQ(loc->WatchedPort(), kAcm0);
}

TEST_F(UsbPortWatch, AWatchedPortComingBackElsewhereIsFollowed) {
    host.sameOnly = false;
    int chosen;
    ASSERT_TRUE(loc->SelectPort(0, &chosen));
    s.Unplug("ttyACM0");
    loc->CheckPort();
    // Empties the record of the disconnect, so that the next check covers only the tick with the
    // device absent.
    host.Take();
    loc->CheckPort();
    EXPECT_TRUE(host.Take().empty());

    s.AddUsbPort("ttyACM1", "1-1", "0e8d", "2000", 0, 1, "cdc_acm");
    loc->CheckPort();
    // The order matters: the port is reopened under its new number, then that number is handed to
    // the program, and the message comes last. The watch moves along to 2001.
    EXPECT_EQ(host.Take(), (std::vector<std::string>{"asm", "reopen 2001", "psPort 2001",
                                                     "Reconnect to USB port -- Port: /dev/ttyACM1."}));
    EXPECT_EQ(loc->WatchedPort(), kAcm1);
    EXPECT_FALSE(loc->IsPortClosed());
}

TEST_F(UsbPortWatch, APortLeftInTheSerialMapButGoneFromTheClassIsClosedByTheScan) {
    int chosen;
    ASSERT_TRUE(loc->SelectPort(kAcm0, &chosen));
    EXPECT_TRUE(loc->IsPortPresent(kAcm0));
    s.RemoveFromClass("ttyACM0");
    EXPECT_TRUE(loc->IsPortPresent(kAcm0)) << "the last scan saw it and its node is still there";
    loc->CheckPort();
    // The message lacks the "(LocateDevice)" ending seen after a full unplug, which tells the two
    // ways of closing apart. The same tick rescans, so the port then counts as absent although its
    // node remains.
    EXPECT_EQ(host.Take(), (std::vector<std::string>{"disconnect", "Close USB port -- Port: /dev/ttyACM0."}));
    EXPECT_TRUE(loc->IsPortClosed());
    EXPECT_FALSE(loc->IsPortPresent(kAcm0));
}

TEST(UsbPortLocator, ReadsNothingWithoutAnAutoConnectList) {
    FakeSysfs s;
    s.AddUsbPort("ttyACM0", "1-1", "0e8d", "2000", 0, 1, "cdc_acm");
    WriteTextFile(s.proc + "/cpuinfo",
                  "processor\t: 0\nmodel name\t: Test CPU @ 1.00GHz\nmodel name\t: second\n");
    // Created in reverse, yet card0 is expected first in the result, so the order comes from the
    // names. The ids lose their 0x and are upper-cased: 0x46a6 becomes 46A6.
    for (const char* card : {"card1", "card0"}) {
        const std::string device = s.sys + "/devices/pci/" + card;
        WriteTextFile(device + "/vendor", "0x8086");
        WriteTextFile(device + "/device", card[4] == '0' ? "0x46a6" : "0x1234");
        fs::create_directories(s.sys + "/bus/drivers/i915");
        fs::create_directory_symlink(s.sys + "/bus/drivers/i915", device + "/driver");
        fs::create_directories(s.sys + "/class/drm/" + card);
        fs::create_directory_symlink(device, s.sys + "/class/drm/" + card + "/device");
    }
    // A connector entry without a device link; it must not appear as an adapter.
    fs::create_directories(s.sys + "/class/drm/card0-HDMI-A-1");

    // The tree holds a port and a processor name, so the empty results come from the missing list
    // and not from missing data.
    UsbPortLocator none(s.Roots(""));
    EXPECT_TRUE(none.AutoConnectList().empty());
    EXPECT_TRUE(none.PortTable().empty());
    EXPECT_EQ(none.GetProcessorName(), "");
    int chosen;
    EXPECT_FALSE(none.SelectPort(0, &chosen)) << "no list: no auto-connect port";

    UsbPortLocator loc(s.Roots("VID_0E8D"));
    EXPECT_EQ(loc.PortTable().size(), 1u);
    EXPECT_EQ(loc.GetProcessorName(), "Test CPU @ 1.00GHz");
    EXPECT_EQ(loc.GetDisplayAdapters(), " [i915 (8086:46A6)] [i915 (8086:1234)]");
}

TEST(DeviceChangeNotifier, RecognisesPortNotices) {
    // Joins the parts as the kernel does, each followed by a zero byte; hence the + 1.
    auto notice = [](std::initializer_list<const char*> parts) {
        std::string m;
        for (const char* p : parts)
            m.append(p, std::strlen(p) + 1);
        return m;
    };
    // A notice counts when its header starts with add, remove or bind and a SUBSYSTEM pair names
    // tty, usb or usb-serial in full, so ttyX fails. The bind case has no ACTION pair, so the
    // header alone must be enough. In the last case the length 20 is 6 + 1 + 13; without it the
    // string would end at the inner zero.
    const struct {
        std::string message;
        bool relevant;
    } cases[] = {
        {notice(
             {"add@/devices/usb1/1-1/1-1:1.0/tty/ttyACM0", "ACTION=add", "SUBSYSTEM=tty", "DEVNAME=ttyACM0"}),
         true},
        {notice({"remove@/devices/usb1/1-1", "ACTION=remove", "SUBSYSTEM=usb"}), true},
        {notice({"bind@/devices/usb1/1-1/1-1:1.0/ttyUSB0", "SUBSYSTEM=usb-serial"}), true},
        {notice({"change@/devices/usb1/1-1/1-1:1.0/tty/ttyACM0", "SUBSYSTEM=tty"}), false},
        {notice({"add@/devices/virtual/net/tun0", "SUBSYSTEM=net"}), false},
        {notice({"add@/x", "SUBSYSTEM=ttyX"}), false},
        {std::string("add@/x"), false},
        {std::string("SUBSYSTEM=tty"), false},
        {std::string(), false},
        {std::string("add@/x\0SUBSYSTEM=tty", 20), true}, // the last pair without its zero
    };
    for (const auto& c : cases)
        EXPECT_EQ(DeviceChangeNotifier::IsPortNotice(c.message.data(), c.message.size()), c.relevant)
            << c.message;

    DeviceChangeNotifier notifier;
    // Open may fail on the test machine. The checks after Close hold either way: the descriptor is
    // -1 and reading reports false.
    if (notifier.Open()) {
        EXPECT_GE(notifier.Fd(), 0);
        notifier.ReadNotices(); // never blocks
    }
    notifier.Close();
    EXPECT_EQ(notifier.Fd(), -1);
    EXPECT_FALSE(notifier.ReadNotices());
}
