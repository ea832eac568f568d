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

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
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
