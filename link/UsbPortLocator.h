#pragma once
// Which serial ports belong to USB devices: the port table of the present
// ports, the handsets listed in config.ini (section "LUMBRIX_USB_AUTO_CONNECT",
// key "VIDPID") recognised by the start of their hardware id, the port to use
// for "USB Auto Connect", and the watch of a running connection's port (the
// device is released when the handset is unplugged and reopened when it
// comes back).
//
// Ports come from sysfs (<sysRoot>/class/tty and the USB device attributes
// above each tty); tests point the roots at a fake tree. A port's hardware id
// is written as the device manager of the other platform writes it, so that
// the VIDPID lists of existing config.ini files keep working:
//   USB\VID_0E8D&PID_2000&REV_0100&MI_02   (a USB interface; "&MI_xx" only on
//                                           composite devices)
//   FTDIBUS\COMPORT&VID_0403&PID_6001      (a port of the ftdi_sio driver)
//   PLATFORM\SERIAL8250                    (others: the device's modalias)
// The stored hardwareId is the text after the first backslash, upper-cased;
// the service name is the kernel driver of the port's device.
//
// A port is "listed in the serial-port map" while its device node exists
// under <devRoot>; it is "in the Ports set" while the last scan saw its tty.
//
// CheckPort runs from a 1 s timer and from every device-change notice
// (DeviceChangeNotifier); it is idempotent, so a missed notice cannot strand
// an automatic reconnect. All operations run on the user-interface thread.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

struct UsbPortInfo {
    bool isAutoConnect = false; // hardwareId starts with a prefix of the auto-connect list
    std::string hardwareId;     // upper-cased, from the character after the first backslash
    std::string serviceName;    // the device's driver
    bool isFtdi = false;        // the full upper-cased hardware id starts with "FTDI"
};

// What the port watch asks of the program (the main program implements it).
class UsbPortWatchHost {
public:
    // CheckPort does nothing while the program has no current document.
    virtual bool HasCurrentDocument() = 0;
    // Releases channel 0's device (the engine's DisconnectPrimaryDevice).
    virtual void DisconnectPrimaryDevice() = 0;
    // Re-creates the document's ASM outputs before a reopen.
    virtual void RecreateAsmOutputs() = 0;
    // Reopens channel 0 on a port (-1: its current port) and reconnects;
    // 2 when running (the engine's ReopenPrimaryAndConnect).
    virtual int ReopenPrimaryAndConnect(int port) = 0;
    // The program's setting to reopen the same port when it comes back.
    virtual bool ReopenSamePort() = 0;
    // Stores a new PS port in the program's connection settings.
    virtual void SetPsPortSetting(int port) = 0;
    // Starts a connection with the stored settings, without asking (the
    // same path as the connect command).
    virtual void ConnectWithStoredSettings() = 0;
    // Appends "[LumInfo] " + text to the information log.
    virtual void LogLumInfo(const std::string& text) = 0;

protected:
    ~UsbPortWatchHost() = default;
};

class UsbPortLocator {
public:
    struct Roots {
        std::string sys = "/sys";
        std::string dev = "/dev";
        std::string proc = "/proc";
        // config.ini; empty: the program's config.ini (FindProgramFile).
        std::string configFile;
    };

    // The process-wide instance, built on first use with the system's roots.
    static UsbPortLocator& Instance();
    // A locator over other roots (tests, tools). Reads the auto-connect list
    // and, when it is not empty, scans the ports and the system information.
    explicit UsbPortLocator(const Roots& roots);
    UsbPortLocator(const UsbPortLocator&) = delete;
    UsbPortLocator& operator=(const UsbPortLocator&) = delete;

    void SetHost(UsbPortWatchHost* host) { host_ = host; }

    // Rescans the port table; false when a port's device cannot be read (the
    // table then holds the ports read so far).
    bool Refresh();
    bool IsAutoConnectPort(int port) const;
    bool IsFtdiPort(int port) const;
    std::string GetServiceName(int port) const;
    // The port for "USB Auto Connect", or -1.
    int FindAutoConnectPort(bool rescan);
    // For a new connection; 0 asks for "USB Auto Connect". False when no
    // auto-connect device is present (the connection then waits for one).
    bool SelectPort(int port, int* chosenPort);
    // The port watch's tick (timer and device-change notices).
    void CheckPort();
    // At the end of a connection.
    void Forget();
    bool IsPortPresent(int port) const;
    std::string GetProcessorName() const { return processorName_; }
    std::string GetDisplayAdapters() const { return displayAdapters_; }

    // The serial ports present, in ascending order (the dialogs' lists).
    void EnumComPorts(std::vector<int>& ports) const;

    // State, for the program and tests.
    bool IsTracking() const { return tracking_; }
    int WatchedPort() const { return watchedPort_; }
    bool IsPortClosed() const { return portClosed_; }
    bool IsAutoConnectPending() const { return autoConnectPending_; }
    const std::map<int, UsbPortInfo>& PortTable() const { return ports_; }
    const std::map<std::string, int>& AutoConnectList() const { return autoConnect_; }
    // The pause before a rescan for a composite device (50 ms); tests shorten it.
    void SetRescanDelayMs(int ms) { rescanDelayMs_ = ms; }

    // Parses a VIDPID value: prefixes separated by blanks or line breaks,
    // upper-cased; "##" after a prefix (the text from "##" on is dropped)
    // gives flag 1; the first occurrence of a prefix keeps its flag.
    static std::map<std::string, int> ParseAutoConnectList(const std::string& value);

private:
    void ReadSystemInformation();
    void ClosePort(const char* format);
    void Log(const char* format, int port);

    Roots roots_;
    UsbPortWatchHost* host_ = nullptr;
    bool tracking_ = false;
    std::string processorName_;
    std::string displayAdapters_;
    int watchedPort_ = -1;
    bool portClosed_ = false;
    bool autoConnectPending_ = false;
    std::map<int, UsbPortInfo> ports_;
    std::map<std::string, int> autoConnect_;
    std::set<int> scanned_; // ports of the last scan's device set
    int rescanDelayMs_ = 50;
};
