// Common main of every test program. ctest runs the tests of one suite in one
// process (cmake/LumbrixAddTests.cmake); each test case still gets HOME and
// XDG folders of its own, made before the test and removed after it, so that
// nothing a test writes leaks into the user's files or into another test.
// A test that runs longer than LUMBRIX_TEST_TIMEOUT seconds ends the process
// with its name, so one hung test cannot hold the rest of its suite.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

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

// A fresh HOME with the XDG folders below it, the program folder and the
// shared-object scope following it.
std::unique_ptr<TempDir> MakeHome(unsigned serial) {
    auto home = std::make_unique<TempDir>("lumbrix-home");
    namespace fs = std::filesystem;
    const std::string base = home->Path();
    for (const char* sub : {"config", "data", "cache", "runtime"})
        fs::create_directories(base + "/" + sub);
    fs::permissions(base + "/runtime", fs::perms::owner_all, fs::perm_options::replace);
    setenv("HOME", base.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (base + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (base + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (base + "/cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (base + "/runtime").c_str(), 1);
    ResetProgramFolder();
    // Shared objects of parallel test processes, and of two tests of one
    // process, never meet.
    SetSharedObjectScope("t" + std::to_string(getpid()) + "-" + std::to_string(serial));
    return home;
}

// Ends the process when one test runs past its time.
class TestWatchdog {
public:
    explicit TestWatchdog(int seconds) : seconds_(seconds) {
        if (seconds_ > 0)
            thread_ = std::thread([this] { Watch(); });
    }
    ~TestWatchdog() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            quit_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable())
            thread_.join();
    }
    void Start(const std::string& name) {
        if (seconds_ <= 0)
            return;
        std::lock_guard<std::mutex> lock(mutex_);
        name_ = name;
        deadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(seconds_);
        running_ = true;
        wake_.notify_all();
    }
    void Stop() {
        std::lock_guard<std::mutex> lock(mutex_);
        running_ = false;
        wake_.notify_all();
    }

private:
    void Watch() {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!quit_) {
            if (!running_) {
                wake_.wait(lock);
                continue;
            }
            if (wake_.wait_until(lock, deadline_) == std::cv_status::timeout && running_ &&
                std::chrono::steady_clock::now() >= deadline_) {
                std::fprintf(stderr, "\nlumbrix-test: %s ran longer than %d s: stopped\n", name_.c_str(),
                             seconds_);
                std::fflush(stderr);
                std::_Exit(124);
            }
        }
    }

    const int seconds_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::thread thread_;
    std::string name_;
    std::chrono::steady_clock::time_point deadline_;
    bool running_ = false;
    bool quit_ = false;
};

class PerTestHome : public testing::EmptyTestEventListener {
public:
    explicit PerTestHome(TestWatchdog& watchdog) : watchdog_(watchdog) {}

    void OnTestStart(const testing::TestInfo& info) override {
        home_ = MakeHome(++serial_);
        watchdog_.Start(std::string(info.test_suite_name()) + "." + info.name());
    }
    void OnTestEnd(const testing::TestInfo& info) override {
        watchdog_.Stop();
        home_.reset();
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
    testing::UnitTest::GetInstance()->listeners().Append(new PerTestHome(watchdog));
    int rc = RUN_ALL_TESTS();
    home.reset();
    return rc;
}
