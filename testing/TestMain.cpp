// Common main of every test program: each test process gets its own HOME and
// XDG folders so that nothing a test writes leaks into the user's files or
// into another test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "NamedSharedMemory.h"
#include "ProgramFolder.h"
#include "TempDir.h"

namespace {
// The longest temporary folder path the tests use as it is. Paths below it
// must stay short: local sockets have room for 107 bytes and third-party
// libraries (the font configuration read by the UI tests) fail on long ones.
constexpr size_t kLongestTempPath = 32;
} // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // The tests behave alike whatever TMPDIR the machine sets: a long one is
    // replaced by /tmp for this process and its children.
    std::error_code tempError;
    const std::string temp = std::filesystem::temp_directory_path(tempError).string();
    if (!tempError && temp.size() > kLongestTempPath && access("/tmp", W_OK | X_OK) == 0)
        setenv("TMPDIR", "/tmp", 1);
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
    // Shared objects of parallel test processes never meet.
    SetSharedObjectScope("t" + std::to_string(getpid()));
    int rc = RUN_ALL_TESTS();
    home.reset();
    return rc;
}
