// Common main of every test program. ctest runs the tests of one suite in one
// process (cmake/LumbrixAddTests.cmake); each test case still gets HOME and
// XDG folders of its own, made before the test and removed after it, so that
// nothing a test writes leaks into the user's files or into another test.
// A test that runs longer than LUMBRIX_TEST_TIMEOUT seconds ends the process
// with its name, so one hung test cannot hold the rest of its suite.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include <unistd.h>

#include "NamedSharedMemory.h"
#include "ProgramFolder.h"
#include "TempDir.h"

namespace {
// The longest temporary folder path the tests use as it is. Paths below it
// must stay short: local sockets have room for 107 bytes and third-party
// libraries (the font configuration read by the UI tests) fail on long ones.
constexpr size_t kLongestTempPath = 32;

// Printed when every test the process ran was skipped: ctest then shows the
// run as skipped (its SKIP_REGULAR_EXPRESSION) instead of passed.
constexpr const char* kAllSkipped = "lumbrix-test: every test skipped";

// Points HOME and the XDG folders at base's, the program folder and the
// shared-object scope following them.
void UseHome(const std::string& base, unsigned serial) {
    setenv("HOME", base.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (base + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (base + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (base + "/cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (base + "/runtime").c_str(), 1);
    ResetProgramFolder();
    // Shared objects of parallel test processes, and of two tests of one
    // process, never meet.
    SetSharedObjectScope("t" + std::to_string(getpid()) + "-" + std::to_string(serial));
}

// A fresh HOME with the XDG folders below it, in use from now on.
std::unique_ptr<TempDir> MakeHome(unsigned serial) {
    auto home = std::make_unique<TempDir>("lumbrix-home");
    namespace fs = std::filesystem;
    const std::string base = home->Path();
    for (const char* sub : {"config", "data", "cache", "runtime"})
        fs::create_directories(base + "/" + sub);
    fs::permissions(base + "/runtime", fs::perms::owner_all, fs::perm_options::replace);
    UseHome(base, serial);
    return home;
}

// Ends the process when one test runs past its time. A timer signal rather
// than a thread: tests that fork a child which starts threads need a parent
// of a single thread (ThreadSanitizer refuses the child otherwise).
char g_overrunMessage[512];
size_t g_overrunLength = 0;

extern "C" void OnTestOverrun(int) {
    (void)!::write(STDERR_FILENO, g_overrunMessage, g_overrunLength);
    ::_exit(124);
}

class TestWatchdog {
public:
    explicit TestWatchdog(int seconds) : seconds_(seconds) {
        if (seconds_ <= 0)
            return;
        struct sigaction action {};
        action.sa_handler = OnTestOverrun;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGALRM, &action, nullptr);
    }
    void Start(const std::string& name) {
        if (seconds_ <= 0)
            return;
        const int n = std::snprintf(g_overrunMessage, sizeof g_overrunMessage,
                                    "\nlumbrix-test: %s ran longer than %d s: stopped\n", name.c_str(), seconds_);
        g_overrunLength = n < 0 ? 0 : std::min(static_cast<size_t>(n), sizeof g_overrunMessage - 1);
        ::alarm(static_cast<unsigned>(seconds_));
    }
    void Stop() {
        if (seconds_ > 0)
            ::alarm(0);
    }

private:
    const int seconds_;
};

class PerTestHome : public testing::EmptyTestEventListener {
public:
    PerTestHome(TestWatchdog& watchdog, std::string programHome)
        : watchdog_(watchdog), programHome_(std::move(programHome)) {}

    void OnTestStart(const testing::TestInfo& info) override {
        home_ = MakeHome(++serial_);
        watchdog_.Start(std::string(info.test_suite_name()) + "." + info.name());
    }
    void OnTestEnd(const testing::TestInfo& info) override {
        watchdog_.Stop();
        home_.reset();
        // What runs between the tests (a suite's set-up and tear-down, the
        // global environments) has the program's own HOME again.
        UseHome(programHome_, 0);
        ++ran_;
        if (info.result() != nullptr && info.result()->Skipped())
            ++skipped_;
    }
    void OnTestProgramEnd(const testing::UnitTest&) override {
        if (ran_ > 0 && skipped_ == ran_)
            std::printf("%s\n", kAllSkipped);
    }

private:
    TestWatchdog& watchdog_;
    const std::string programHome_;
    std::unique_ptr<TempDir> home_;
    unsigned serial_ = 0;
    unsigned ran_ = 0;
    unsigned skipped_ = 0;
};
} // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // The tests behave alike whatever TMPDIR the machine sets: a long one is
    // replaced by /tmp for this process and its children.
    std::error_code tempError;
    const std::string temp = std::filesystem::temp_directory_path(tempError).string();
    if (!tempError && temp.size() > kLongestTempPath && access("/tmp", W_OK | X_OK) == 0)
        setenv("TMPDIR", "/tmp", 1);
    // The program's own HOME serves what runs outside a test (global
    // environments, a suite's shared set-up).
    auto home = MakeHome(0);
    const char* timeout = std::getenv("LUMBRIX_TEST_TIMEOUT");
    TestWatchdog watchdog(timeout != nullptr ? std::atoi(timeout) : 0);
    testing::UnitTest::GetInstance()->listeners().Append(new PerTestHome(watchdog, home->Path()));
    int rc = RUN_ALL_TESTS();
    home.reset();
    return rc;
}
