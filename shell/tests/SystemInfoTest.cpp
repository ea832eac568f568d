/*
 * Checks the text lines that describe the computer and the drivers of its serial ports. The
 * fixture points the sources at a temporary tree and fixed system values; tests write files such
 * as os-release or cpuinfo there and compare the complete lines. A piece of information that
 * cannot be found leaves its line out instead of printing a gap. One test uses no fixture and asks
 * the running system.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "FakeSysfs.h"
#include "SystemInfo.h"

namespace {

using Lines = std::vector<std::string>;

// A fake /etc, /proc and /sys with fixed answers of the system calls.
struct SystemInfoFixture : testing::Test {
    SystemInfoFixture() {
        sources.etc = fake.root.File("etc");
        sources.proc = fake.proc;
        sources.sys = fake.sys;
        sources.hostName = "bench-07";
        sources.kernelRelease = "6.1.0-18-amd64";
        // A GB is 2^30 bytes here: 16 * 2^30 plus half of 2^30 is printed as "16.50 GB".
        sources.totalMemoryBytes = 17179869184ull + (1ull << 29); // 16.5 GB
    }
    void WriteOsRelease(const std::string& text) { WriteTextFile(sources.etc + "/os-release", text); }
    void WriteCpuInfo(const std::string& text) { WriteTextFile(sources.proc + "/cpuinfo", text); }

    FakeSysfs fake;
    SystemInfoSources sources;
};

// Two processors with different model names; the expected line shows the first, so the search must
// stop there.
const char* const kCpuInfo = "processor\t: 0\n"
                             "vendor_id\t: GenuineIntel\n"
                             "model name\t: Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz\n"
                             "\n"
                             "processor\t: 1\n"
                             "model name\t: second core\n";

} // namespace

TEST_F(SystemInfoFixture, LinesFromAFakeTree) {
    WriteOsRelease(
        "NAME=\"Debian GNU/Linux\"\n# a comment\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian");
    WriteCpuInfo(kCpuInfo);
    EXPECT_EQ(SystemInfoLines(sources),
              (Lines{
                  "Computer name: bench-07.",
                  "OS: Debian GNU/Linux 12 (bookworm), kernel 6.1.0-18-amd64.",
                  "Processor: Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz. RAM size: 16.50 GB.",
              }));
    // A list of adapters adds one more line at the end. Its leading space is kept, which is why
    // two spaces follow the colon.
    EXPECT_EQ(SystemInfoLines(sources, " [i915 (8086:3e92)]").back(),
              "Display adapters:  [i915 (8086:3e92)].")
        << "the device locator's list as it is";
}

// The value may stand in single quotes, double quotes or none, and \" inside double quotes becomes
// a plain quote. Without a kernel release the ", kernel" part is dropped. Without a name the
// result is empty, even though the kernel is known.
TEST_F(SystemInfoFixture, OsNameForms) {
    struct Case {
        const char* osRelease;
        const char* kernel;
        const char* name;
    } cases[] = {
        {"PRETTY_NAME='Fedora Linux 39'", "6.5.6", "Fedora Linux 39, kernel 6.5.6"},
        {"PRETTY_NAME=Alpine", "6.6.1", "Alpine, kernel 6.6.1"},
        {"PRETTY_NAME=\"Say \\\"hi\\\" OS\"", "", "Say \"hi\" OS"}, // no kernel release
        {"NAME=Nameless", "6.1", ""},                               // no PRETTY_NAME
        {"PRETTY_NAME=\"\"", "6.1", ""},
    };
    for (const Case& c : cases) {
        WriteOsRelease(c.osRelease);
        sources.kernelRelease = c.kernel;
        EXPECT_EQ(GetOsName(sources), c.name) << c.osRelease;
    }
}

TEST_F(SystemInfoFixture, MissingSourcesGiveNoLine) {
    // Nothing under etc or proc: no OS and no processor line.
    EXPECT_EQ(SystemInfoLines(sources), (Lines{"Computer name: bench-07."}));

    // The file exists now, but without a model name there is still no processor line, so the
    // computer name is the one line left.
    WriteCpuInfo("processor\t: 0\nHardware\t: some board\n");
    EXPECT_EQ(SystemInfoLines(sources).size(), 1u) << "a cpuinfo without a model name";

    WriteCpuInfo(kCpuInfo);
    sources.totalMemoryBytes = 0;
    sources.hostName = "";
    EXPECT_EQ(SystemInfoLines(sources), Lines{}) << "no memory size: no processor line; no host name";
}

// The values depend on the machine that runs the test, so it can check no more than that they are
// present.
TEST(SystemInfo, AsksTheSystemByDefault) {
    EXPECT_FALSE(GetComputerName().empty());
    EXPECT_FALSE(GetKernelRelease().empty());
    EXPECT_GT(GetTotalMemoryBytes(), 0u);
}

TEST_F(SystemInfoFixture, DriverLinesByDriver) {
    fake.AddUsbPort("ttyUSB0", "1-1", "0403", "6001", 0, 1, "ftdi_sio", true);
    fake.AddUsbPort("ttyUSB1", "1-2", "067b", "2303", 0, 1, "pl2303", true);
    fake.AddUsbPort("ttyACM0", "1-3", "0e8d", "2000", 0, 1, "cdc_acm");
    fake.AddUsbPort("ttyUSB2", "1-4", "1234", "5678", 0, 1, "vendor_drv", true);
    // No other module gets a version file here. The vendor_drv line therefore shows 2.1.4, while
    // the other drivers appear with the kernel release alone.
    WriteTextFile(fake.sys + "/module/vendor_drv/version", "2.1.4");

    // The port may be given with or without "/dev/". The provider is named for ftdi_sio and
    // pl2303, but not when targetPort is set: ttyUSB0 appears both ways. Names that lead to no
    // port, such as "/dev/" or "..", give an empty list.
    struct Case {
        const char* device;
        bool targetPort;
        Lines lines;
    } cases[] = {
        {"/dev/ttyUSB0",
         false,
         {"Driver version (sys file): ftdi_sio (kernel 6.1.0-18-amd64). Provider: FTDI."}},
        {"ttyUSB0", true, {"Driver version (sys file): ftdi_sio (kernel 6.1.0-18-amd64)."}},
        {"/dev/ttyUSB1",
         false,
         {"Driver version (sys file): pl2303 (kernel 6.1.0-18-amd64). Provider: Prolific."}},
        {"/dev/ttyACM0", false, {"Driver version (sys file): cdc_acm (kernel 6.1.0-18-amd64)."}},
        {"/dev/ttyUSB2", false, {"Driver version (sys file): vendor_drv 2.1.4 (kernel 6.1.0-18-amd64)."}},
        {"", false, {}},
        {"/dev/", false, {}},
        {"/dev/ttyUSB9", false, {}}, // no such port
        {"..", false, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DriverVersionLines(c.device, c.targetPort, sources), c.lines) << c.device;
}

TEST_F(SystemInfoFixture, DriverThatCannotBeReadGivesNoLine) {
    fake.AddUsbPort("ttyUSB0", "1-1", "0403", "6001", 0, 1, "ftdi_sio", true);
    // The port itself stays in place, so the result hangs on the driver alone; unbroken, the same
    // port gives the ftdi_sio line in the test above.
    fake.BreakDriver("ttyUSB0");
    EXPECT_EQ(DriverVersionLines("/dev/ttyUSB0", false, sources), Lines{});
}
