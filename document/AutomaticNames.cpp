/*
 * Finds the first unused numbered name for a log or a raw dump, and supplies the base path for
 * dumps. Both finders share one search and differ only in the extension; nothing is created on
 * disk.
 */
#include "AutomaticNames.h"

#include <sys/stat.h>

#include <cstdlib>

#include "CommonHelpers.h"

namespace {
constexpr int kLastAutomaticNumber = 9999;

// Sets name only on success; when all numbers are taken it keeps its old value.
bool FindFreeName(const std::string& base, const char* extension, std::string& name) {
    for (int n = 1; n <= kLastAutomaticNumber; ++n) {
        std::string candidate = base + "_" + std::to_string(n) + extension;
        struct stat info {};
        // Anything of that name (file, folder, dangling link) takes the number.
        if (::lstat(candidate.c_str(), &info) != 0) {
            name = std::move(candidate);
            return true;
        }
    }
    return false;
}
} // namespace

bool FindAutomaticLogName(const std::string& base, std::string& name) {
    return FindFreeName(base, ".lmg", name);
}

bool FindAutomaticDumpName(const std::string& base, std::string& name) {
    return FindFreeName(base, ".dmp", name);
}

std::string AutomaticDumpBase() {
    std::string folder = GetLumbrixFolder();
    if (folder.empty()) {
        // No program folder: the temporary folder takes its place.
        const char* tmp = std::getenv("TMPDIR");
        folder = tmp && *tmp ? tmp : "/tmp";
    }
    // A folder "/tmp/" thus gives "/tmp/Lumbrix_Raw", without a double slash.
    if (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    return folder + "/Lumbrix_Raw";
}
