#pragma once
// The lines the main program writes about the computer into the information
// log (each logged with LogLumInfo, which puts "[LumInfo] " first):
//   "Computer name: %s."                    the host name (gethostname)
//   "OS: %s."                               GetOsName
//   "Processor: %s. RAM size: %.2f GB."     the first "model name" of
//                                           <proc>/cpuinfo; the total memory
//                                           (sysinfo) / 2^30
//   "Display adapters: %s."                 the device locator's adapter list
//                                           (UsbPortLocator::GetDisplayAdapters),
//                                           handed in by the caller
//   "Driver version (sys file): %s."        a serial port's kernel driver
// A line whose source cannot be read is left out.
//
// The operating system is named by the PRETTY_NAME of <etc>/os-release and
// the kernel release (uname): "Debian GNU/Linux 12 (bookworm), kernel 6.1.0-18-amd64".
//
// A serial driver has no file version here: in-tree drivers are versioned by
// the kernel they belong to. The driver line names the driver bound to the
// port's device (<sys>/class/tty/<name>/device/driver, which for a usb-serial
// port is the usb-serial driver), the module's own version when the module
// declares one (<sys>/module/<driver>/version), and the kernel release:
//   "Driver version (sys file): ftdi_sio (kernel 6.1.0-18-amd64). Provider: FTDI."
//   "Driver version (sys file): vendor_drv 2.1 (kernel 6.1.0-18-amd64)."
// The provider is appended for a port that is not the target's own (a cable's
// converter), chosen by the driver: ftdi_sio FTDI, pl2303 Prolific; another
// driver names no provider.
//
// The file-system roots and the answers of the system calls can be replaced;
// tests point them at a fake tree.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct SystemInfoSources {
    std::string etc = "/etc";
    std::string proc = "/proc";
    std::string sys = "/sys";
    // Unset: ask the system. An empty text or 0 stands for an answer that
    // cannot be read.
    std::optional<std::string> hostName;      // gethostname
    std::optional<std::string> kernelRelease; // uname
    std::optional<uint64_t> totalMemoryBytes; // sysinfo
};

// Each "" (0) when it cannot be read.
std::string GetComputerName(const SystemInfoSources& sources = {});
std::string GetKernelRelease(const SystemInfoSources& sources = {});
std::string GetOsName(const SystemInfoSources& sources = {});
std::string GetProcessorName(const SystemInfoSources& sources = {});
uint64_t GetTotalMemoryBytes(const SystemInfoSources& sources = {});

// The computer, OS, processor (with memory) and display-adapter lines, in
// that order, without the "[LumInfo] " prefix.
std::vector<std::string> SystemInfoLines(const SystemInfoSources& sources = {},
                                         const std::string& displayAdapters = {});

// The driver line of a serial port: device is its path ("/dev/ttyUSB0") or
// tty name ("ttyUSB0"); targetPort true for the target's own port. No line
// when the device is empty or its driver cannot be read.
std::vector<std::string> DriverVersionLines(const std::string& device, bool targetPort,
                                            const SystemInfoSources& sources = {});
