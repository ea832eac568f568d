#pragma once
// A fake /sys, /dev and /proc for the port discovery: USB-serial ports laid
// out as the kernel lays them out (the tty's device is the USB interface for
// cdc_acm, a port device below the interface for the usb-serial drivers; the
// USB device above the interface carries the ids), and plain serial ports.
#include <string>
#include <vector>

#include "TempDir.h"
#include "UsbPortLocator.h"

class FakeSysfs {
public:
    FakeSysfs();

    // A port of a USB device at bus position busPort ("1-1"); vid and pid in
    // hex as sysfs writes them ("0e8d").
    void AddUsbPort(const std::string& tty, const std::string& busPort, const char* vid, const char* pid,
                    int interfaceNumber, int interfaces, const std::string& driver, bool usbSerial = false);
    // A built-in UART ("ttyS0").
    void AddPlainPort(const std::string& tty);
    // The device is gone from the device class and from the serial-port map.
    void Unplug(const std::string& tty);
    // Gone from the device class only (its device node is still there).
    void RemoveFromClass(const std::string& tty);
    // The tty's device loses its driver link (a device that cannot be read).
    void BreakDriver(const std::string& tty);
    // Roots of a locator over this tree, with a config.ini holding VIDPID.
    UsbPortLocator::Roots Roots(const std::string& vidpid);

    TempDir root;
    std::string sys, dev, proc;

private:
    void Link(const std::string& device, const std::string& driver, const std::string& tty);
};

// The program side of the port watch, recording what it was asked.
struct FakePortWatchHost : UsbPortWatchHost {
    bool HasCurrentDocument() override { return hasDocument; }
    void DisconnectPrimaryDevice() override { calls.push_back("disconnect"); }
    void RecreateAsmOutputs() override { calls.push_back("asm"); }
    int ReopenPrimaryAndConnect(int port) override {
        calls.push_back("reopen " + std::to_string(port));
        return reopenResult;
    }
    bool ReopenSamePort() override { return sameOnly; }
    void SetPsPortSetting(int port) override { calls.push_back("psPort " + std::to_string(port)); }
    void ConnectWithStoredSettings() override { calls.push_back("connect"); }
    void LogLumInfo(const std::string& text) override { calls.push_back(text); }
    std::vector<std::string> Take() {
        std::vector<std::string> out;
        out.swap(calls);
        return out;
    }
    bool hasDocument = true;
    bool sameOnly = true;
    int reopenResult = 2;
    std::vector<std::string> calls;
};

// Writes a text file (and a line end), creating its folders.
void WriteTextFile(const std::string& path, const std::string& text);
