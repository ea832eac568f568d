/*
 * Builds a table of serial ports from sysfs, matches their hardware ids against the prefixes in
 * config.ini, and uses the result to choose, watch, release and reopen a connection's port.
 * Refresh rebuilds ports_ and scanned_ through ReadPortDevice, and the lookups answer from that
 * last scan. SelectPort starts a cycle by setting watchedPort_ or autoConnectPending_, CheckPort
 * moves it between watched, closed and reconnected, and Forget ends it. The prefix list must be
 * loaded before a scan, because Refresh marks the auto-connect ports as it reads them.
 */
#include "UsbPortLocator.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "IniFile.h"
#include "ProgramFolder.h"
#include "SerialPorts.h"
#include "Time.h"

namespace fs = std::filesystem;

namespace {
constexpr int kPseudoTerminalPorts = 3000; // port numbers from here on are /dev/pts

std::string Upper(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

bool PathStartsWith(const std::string& text, const std::string& prefix) {
    // A text shorter than the prefix does not match; an empty prefix matches everything.
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The first line of a small attribute file, without surrounding blanks; ""
// when it cannot be read.
std::string ReadAttribute(const fs::path& file) {
    std::ifstream in(file);
    char buf[256] = {};
    // A file that did not open leaves buf all zero, which gives ""; a line longer than 255
    // characters is cut.
    in.getline(buf, sizeof buf);
    std::string text(buf);
    const size_t b = text.find_first_not_of(" \t\r");
    const size_t e = text.find_last_not_of(" \t\r");
    return b == std::string::npos ? std::string() : text.substr(b, e - b + 1);
}

// A hexadecimal attribute ("0e8d", "0x8086") as upper-case digits, at least
// width of them; "" when it is not hex.
std::string HexAttribute(const fs::path& file, int width) {
    std::string text = ReadAttribute(file);
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text.erase(0, 2);
    // The limit of 8 digits keeps stoul in range and the result within buf. "0e8d" with width 4
    // becomes "0E8D"; a bare "0x" keeps its x and is rejected here.
    if (text.empty() || text.size() > 8 || !std::all_of(text.begin(), text.end(), [](char c) {
            return std::isxdigit(static_cast<unsigned char>(c));
        }))
        return {};
    const unsigned long value = std::stoul(text, nullptr, 16);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*lX", width, value);
    return buf;
}

// The hardware id and driver of a tty's device, in the form described in the
// header. False when the device or its driver cannot be read.
bool ReadPortDevice(const std::string& sysRoot, const std::string& tty, std::string* hardwareId,
                    std::string* service) {
    std::error_code ec;
    // The class entry is a symbolic link; resolving it gives the real device directory, so that
    // parent_path below climbs the device tree. A tty without a device link fails here.
    const fs::path device = fs::canonical(fs::path(sysRoot) / "class" / "tty" / tty / "device", ec);
    if (ec)
        return false;
    const std::string driver = fs::read_symlink(device / "driver", ec).filename().string();
    if (ec || driver.empty())
        return false;
    *service = driver;

    // The USB interface is the device itself (cdc_acm) or an ancestor (the
    // usb-serial port device); the USB device is the interface's parent.
    const fs::path top = fs::canonical(sysRoot, ec);
    fs::path iface;
    fs::path p = device;
    // Looks at the device and at most three ancestors, never at the sysfs root itself. A cdc_acm
    // port matches at depth 0, a usb-serial port further up.
    for (int depth = 0; depth < 4 && !ec && p.has_parent_path() && p != top; ++depth, p = p.parent_path()) {
        if (fs::exists(p / "bInterfaceNumber", ec)) {
            iface = p;
            break;
        }
    }
    if (!iface.empty()) {
        const fs::path usb = iface.parent_path();
        const std::string vid = HexAttribute(usb / "idVendor", 4);
        const std::string pid = HexAttribute(usb / "idProduct", 4);
        if (vid.empty() || pid.empty())
            return false;
        // Ports of this driver get neither REV nor MI, so their id ends with the product id.
        if (driver == "ftdi_sio") {
            *hardwareId = "FTDIBUS\\COMPORT&VID_" + vid + "&PID_" + pid;
            return true;
        }
        *hardwareId = "USB\\VID_" + vid + "&PID_" + pid;
        const std::string rev = HexAttribute(usb / "bcdDevice", 4);
        if (!rev.empty())
            *hardwareId += "&REV_" + rev;
        const std::string interfaces = ReadAttribute(usb / "bNumInterfaces");
        const std::string number = HexAttribute(iface / "bInterfaceNumber", 2);
        // An unreadable interface count converts to 0, so the device is treated as not composite
        // and gets no MI part.
        if (!number.empty() && std::atoi(interfaces.c_str()) > 1)
            *hardwareId += "&MI_" + number;
        return true;
    }
    // Not a USB port: "platform:serial8250" becomes "platform\serial8250", which Refresh
    // upper-cases. Without a modalias the id is the bare driver name, which has no backslash, so
    // Refresh leaves that port's entry at its defaults.
    std::string alias = ReadAttribute(device / "modalias");
    if (alias.empty()) {
        *hardwareId = driver;
    } else {
        const size_t colon = alias.find(':');
        if (colon != std::string::npos)
            alias[colon] = '\\';
        *hardwareId = alias;
    }
    return true;
}

// The interface number of a composite device's port: the last two characters
// of its hardware id read as hexadecimal (leading hex digits); -1 when none.
int InterfaceNumber(const std::string& hardwareId) {
    if (hardwareId.size() < 2)
        return -1;
    int value = -1;
    for (size_t i = hardwareId.size() - 2; i < hardwareId.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(hardwareId[i]);
        if (!std::isxdigit(c))
            break;
        // The first digit replaces the -1 and the second shifts it: "&MI_12" gives 1, then 1 * 16
        // + 2 = 18.
        value = (value < 0 ? 0 : value * 16) + (std::isdigit(c) ? c - '0' : std::toupper(c) - 'A' + 10);
    }
    return value;
}
} // namespace

UsbPortLocator& UsbPortLocator::Instance() {
    static UsbPortLocator instance{Roots{}};
    return instance;
}

UsbPortLocator::UsbPortLocator(const Roots& roots) : roots_(roots) {
    const std::string config = roots_.configFile.empty() ? FindProgramFile("config.ini") : roots_.configFile;
    std::error_code ec;
    if (config.empty() || !fs::is_regular_file(config, ec))
        return;
    const std::string value = GetPrivateProfileString("LUMBRIX_USB_AUTO_CONNECT", "VIDPID", "", config);
    if (value.empty())
        return;
    // Must come before Refresh, which compares the ports with this list. When the list is empty
    // the constructor has already returned, and the table stays empty until a later Refresh.
    autoConnect_ = ParseAutoConnectList(value);
    Refresh();
    ReadSystemInformation();
}

// For example "vid_0e8d&pid_2000## VID_0403" gives VID_0403 with flag 0 and VID_0E8D&PID_2000 with
// flag 1. The map sorts by text, so the order in config.ini does not set the priority in
// FindAutoConnectPort.
std::map<std::string, int> UsbPortLocator::ParseAutoConnectList(const std::string& value) {
    std::map<std::string, int> list;
    size_t i = 0;
    while (i < value.size()) {
        const size_t b = value.find_first_not_of(" \t\r\n", i);
        if (b == std::string::npos)
            break;
        size_t e = value.find_first_of(" \t\r\n", b);
        if (e == std::string::npos)
            e = value.size();
        std::string token = value.substr(b, e - b);
        const size_t hashes = token.find("##");
        const int flag = hashes != std::string::npos ? 1 : 0;
        if (hashes != std::string::npos)
            token.resize(hashes);
        // An empty prefix would match every port.
        if (!token.empty())
            list.emplace(Upper(token), flag);
        i = e;
    }
    return list;
}

void UsbPortLocator::EnumComPorts(std::vector<int>& ports) const {
    ::EnumComPorts(ports, nullptr, roots_.sys, roots_.dev);
}

bool UsbPortLocator::Refresh() {
    // Cleared before the first possible return, so a failed scan leaves no ports from an earlier
    // one.
    ports_.clear();
    scanned_.clear();
    std::error_code ec;
    if (!fs::is_directory(roots_.sys + "/class/tty", ec))
        return false;
    std::vector<int> present;
    EnumComPorts(present);
    present.erase(
        std::remove_if(present.begin(), present.end(), [](int p) { return p >= kPseudoTerminalPorts; }),
        present.end());
    // Filled before the devices are read, so IsPortPresent knows all the scanned ports even when a
    // device below cannot be read.
    scanned_.insert(present.begin(), present.end());
    for (const int port : present) {
        // Creates the entry before the read, so the port whose device fails stays in the table
        // with default values.
        UsbPortInfo& info = ports_[port];
        std::string hardwareId, service;
        if (!ReadPortDevice(roots_.sys, fs::path(ComPortToDevice(port)).filename().string(), &hardwareId,
                            &service))
            return false;
        hardwareId = Upper(hardwareId);
        const size_t slash = hardwareId.find('\\');
        if (slash == std::string::npos)
            continue;
        // Tested on the full id, because the next line drops the part before the backslash.
        // "FTDIBUS\COMPORT&VID_0403&PID_6001" is stored as "COMPORT&VID_0403&PID_6001", so a list
        // prefix for such a port has to begin with "COMPORT".
        info.isFtdi = PathStartsWith(hardwareId, "FTDI");
        info.hardwareId = hardwareId.substr(slash + 1);
        for (const auto& entry : autoConnect_) {
            if (PathStartsWith(info.hardwareId, entry.first)) {
                info.isAutoConnect = true;
                break;
            }
        }
        info.serviceName = service;
    }
    return true;
}

// Appends to displayAdapters_ without clearing it, so a second call would list the cards twice.
void UsbPortLocator::ReadSystemInformation() {
    std::ifstream cpu(roots_.proc + "/cpuinfo");
    std::string line;
    while (std::getline(cpu, line)) {
        if (line.compare(0, 10, "model name") == 0) {
            const size_t colon = line.find(':');
            if (colon != std::string::npos) {
                const size_t b = line.find_first_not_of(" \t", colon + 1);
                processorName_ = b == std::string::npos ? std::string() : line.substr(b);
            }
            break;
        }
    }
    // Display adapters: the graphics cards in order, each as its driver and
    // PCI ids; a card that cannot be read ends the list.
    std::vector<std::string> cards;
    std::error_code ec;
    for (auto it = fs::directory_iterator(roots_.sys + "/class/drm", ec);
         !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Accepts "card0" but not connector entries such as "card0-HDMI-A-1".
        if (name.size() > 4 && name.compare(0, 4, "card") == 0 &&
            std::all_of(name.begin() + 4, name.end(), [](char c) { return c >= '0' && c <= '9'; }))
            cards.push_back(name);
    }
    std::sort(cards.begin(), cards.end(), [](const std::string& a, const std::string& b) {
        // Comparing lengths first puts card2 before card10.
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    for (const std::string& card : cards) {
        const fs::path device = fs::path(roots_.sys) / "class" / "drm" / card / "device";
        std::error_code inner;
        const std::string driver = fs::read_symlink(device / "driver", inner).filename().string();
        const std::string vendor = HexAttribute(device / "vendor", 4);
        const std::string product = HexAttribute(device / "device", 4);
        if (inner || driver.empty())
            break;
        std::string description = driver;
        if (!vendor.empty() && !product.empty())
            description += " (" + vendor + ":" + product + ")";
        displayAdapters_ += " [" + description + "]";
    }
}

// Like the two lookups below, answers from the last scan; a port not in the table gives false or
// an empty name.
bool UsbPortLocator::IsAutoConnectPort(int port) const {
    const auto it = ports_.find(port);
    return it != ports_.end() && it->second.isAutoConnect;
}

bool UsbPortLocator::IsFtdiPort(int port) const {
    const auto it = ports_.find(port);
    return it != ports_.end() && it->second.isFtdi;
}

std::string UsbPortLocator::GetServiceName(int port) const {
    const auto it = ports_.find(port);
    return it != ports_.end() ? it->second.serviceName : std::string();
}

// Tries the prefixes in text order. With flag 0 the lowest matching port wins; with flag 1 the
// port with the highest interface number does, so of port 5 with MI_00 and port 6 with MI_02 it
// returns 6.
int UsbPortLocator::FindAutoConnectPort(bool rescan) {
    for (const auto& [prefix, flag] : autoConnect_) {
        int first = -1;
        for (const auto& [port, info] : ports_) {
            if (PathStartsWith(info.hardwareId, prefix)) {
                first = port;
                break;
            }
        }
        if (first < 0)
            continue;
        if (flag == 0)
            return first;
        // A composite device: its ports may still be arriving one by one.
        if (rescan) {
            // Blocks the calling thread for the delay. Refresh then replaces ports_, so nothing
            // may hold a reference into the table across this step.
            SleepMs(static_cast<uint32_t>(rescanDelayMs_));
            if (!Refresh())
                return -1;
        }
        int best = -1, bestNumber = -1;
        for (const auto& [port, info] : ports_) {
            if (!PathStartsWith(info.hardwareId, prefix))
                continue;
            const int number = InterfaceNumber(info.hardwareId);
            // Testing best lets a port without a number (-1) be taken as the first match; on equal
            // numbers the lower port stays.
            if (best < 0 || number > bestNumber) {
                best = port;
                bestNumber = number;
            }
        }
        // The device may have vanished during the rescan; the next prefix then gets its turn.
        if (best >= 0)
            return best;
    }
    return -1;
}

bool UsbPortLocator::SelectPort(int port, int* chosenPort) {
    // The result is ignored: after a partial scan the ports that were read can still be matched.
    Refresh();
    tracking_ = false;
    if (chosenPort)
        *chosenPort = port;
    if (port != 0) {
        // A port chosen by hand is watched only if it is on the auto-connect list; any other is
        // accepted without changing watchedPort_.
        if (IsAutoConnectPort(port)) {
            watchedPort_ = port;
            tracking_ = true;
        }
        return true;
    }
    const int p = FindAutoConnectPort(false);
    if (p <= 0) {
        // Makes CheckPort look for a device on its later calls; *chosenPort keeps the 0 that was
        // passed in.
        autoConnectPending_ = true;
        return false;
    }
    watchedPort_ = p;
    if (chosenPort)
        *chosenPort = p;
    tracking_ = true;
    return true;
}

void UsbPortLocator::Forget() {
    // -1 is the value CheckPort takes as "no port watched".
    watchedPort_ = -1;
    portClosed_ = false;
    autoConnectPending_ = false;
}

bool UsbPortLocator::IsPortPresent(int port) const {
    const std::string device = ComPortToDevice(port);
    if (device.empty() || !scanned_.count(port))
        return false;
    std::error_code ec;
    // Replaces the leading "/dev" with the configured root. The node is tested at the time of the
    // call, so an unplugged port is noticed without a new scan.
    return fs::exists(roots_.dev + device.substr(4), ec);
}

void UsbPortLocator::Log(const char* format, int port) {
    char text[256];
    // The format must contain exactly one %s, which receives the device path; text beyond 255
    // characters is cut.
    std::snprintf(text, sizeof text, format, ComPortToDevice(port).c_str());
    host_->LogLumInfo(text);
}

// Leaves watchedPort_ set, since CheckPort needs it to recognise the port when it returns. Uses
// host_ unchecked, so callers must have tested it.
void UsbPortLocator::ClosePort(const char* format) {
    host_->DisconnectPrimaryDevice();
    portClosed_ = true;
    Log(format, watchedPort_);
}

void UsbPortLocator::CheckPort() {
    if (!host_ || !host_->HasCurrentDocument())
        return;
    const bool watched = watchedPort_ != -1;
    // Runs before Refresh, against the previous scan, so that a vanished node releases the device
    // even if the rescan would fail. Reopening is left to a later call.
    if (watched && !portClosed_ && !IsPortPresent(watchedPort_)) {
        ClosePort("Close USB port -- Port: %s.(LocateDevice)");
        return;
    }
    if (!Refresh())
        return;
    if (!watched) {
        if (autoConnectPending_ && FindAutoConnectPort(true) > 0) {
            // Both flags are set before the call, so whatever state the connect path leaves behind
            // is not overwritten.
            autoConnectPending_ = false;
            tracking_ = true;
            host_->ConnectWithStoredSettings();
        }
        return;
    }
    if (portClosed_) {
        if (host_->ReopenSamePort()) {
            // Waits for the port to be back in the table. Unless the reopen returns 2, portClosed_
            // stays true and the next call tries again.
            if (ports_.count(watchedPort_)) {
                host_->RecreateAsmOutputs();
                if (host_->ReopenPrimaryAndConnect(-1) == 2)
                    portClosed_ = false;
            }
        } else {
            // Here the device may come back under another port number; watchedPort_ and the stored
            // setting follow only after the reopen has succeeded.
            const int p = FindAutoConnectPort(true);
            if (p < 0)
                return;
            host_->RecreateAsmOutputs();
            if (host_->ReopenPrimaryAndConnect(p) == 2) {
                portClosed_ = false;
                watchedPort_ = p;
                host_->SetPsPortSetting(p);
            }
        }
        if (!portClosed_)
            Log("Reconnect to USB port -- Port: %s.", watchedPort_);
        return;
    }
    // Catches a port whose node passed the test above but whose tty is missing from the new scan.
    if (!ports_.count(watchedPort_))
        ClosePort("Close USB port -- Port: %s.");
}
