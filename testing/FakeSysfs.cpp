/*
 * Builds a small device tree of real folders, files and symlinks under a temporary root. The Add
 * methods write a device's attribute files and then call Link, which ties the device folder to its
 * driver and to the tty's class entry and creates the device node. Other methods take single
 * pieces away again, and Roots points a locator at the result.
 */
#include "FakeSysfs.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

void WriteTextFile(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << text << "\n";
}

FakeSysfs::FakeSysfs() : sys(root.File("sys")), dev(root.File("dev")), proc(root.File("proc")) {
    fs::create_directories(sys + "/class/tty");
    fs::create_directories(dev);
}

void FakeSysfs::AddUsbPort(const std::string& tty, const std::string& busPort, const char* vid,
                           const char* pid, int interfaceNumber, int interfaces, const std::string& driver,
                           bool usbSerial) {
    const std::string usb = sys + "/devices/usb1/" + busPort;
    WriteTextFile(usb + "/idVendor", vid);
    WriteTextFile(usb + "/idProduct", pid);
    WriteTextFile(usb + "/bcdDevice", "0100");
    // The count is padded to two characters: 2 becomes " 2" and 12 stays "12".
    std::string count = interfaces < 10 ? " " : "";
    count += std::to_string(interfaces);
    WriteTextFile(usb + "/bNumInterfaces", count);
    char name[64];
    std::snprintf(name, sizeof name, "%s:1.%d", busPort.c_str(), interfaceNumber);
    const std::string iface = usb + "/" + name;
    // Hexadecimal here but decimal in the folder name: interface 10 of "1-1" lies in "1-1:1.10"
    // and holds "0a".
    char number[8];
    std::snprintf(number, sizeof number, "%02x", interfaceNumber);
    WriteTextFile(iface + "/bInterfaceNumber", number);
    Link(usbSerial ? iface + "/" + tty : iface, driver, tty);
}

void FakeSysfs::AddPlainPort(const std::string& tty) {
    const std::string device = sys + "/devices/platform/serial8250." + tty;
    WriteTextFile(device + "/modalias", "platform:serial8250");
    Link(device, "serial8250", tty);
    WriteTextFile(sys + "/class/tty/" + tty + "/type", "4");
}

void FakeSysfs::Unplug(const std::string& tty) {
    RemoveFromClass(tty);
    fs::remove(dev + "/" + tty);
}

void FakeSysfs::RemoveFromClass(const std::string& tty) {
    // Removes the device symlink without following it, so the folder under devices stays.
    fs::remove_all(sys + "/class/tty/" + tty);
}

void FakeSysfs::BreakDriver(const std::string& tty) {
    fs::remove(sys + "/class/tty/" + tty + "/device/driver");
}

UsbPortLocator::Roots FakeSysfs::Roots(const std::string& vidpid) {
    UsbPortLocator::Roots r;
    r.sys = sys;
    r.dev = dev;
    r.proc = proc;
    r.configFile = root.File("config.ini");
    WriteTextFile(r.configFile, "[LUMBRIX_USB_AUTO_CONNECT]\nVIDPID=" + vidpid);
    return r;
}

void FakeSysfs::Link(const std::string& device, const std::string& driver, const std::string& tty) {
    fs::create_directories(device);
    fs::create_directories(sys + "/bus/drivers/" + driver);
    // Creating a symlink over an existing name throws, so an earlier driver link goes first. The
    // class link below has no such step: a tty must leave the class before it is added again.
    fs::remove(device + "/driver");
    fs::create_directory_symlink(sys + "/bus/drivers/" + driver, device + "/driver");
    fs::create_directories(sys + "/class/tty/" + tty);
    fs::create_directory_symlink(device, sys + "/class/tty/" + tty + "/device");
    WriteTextFile(dev + "/" + tty, "");
}
