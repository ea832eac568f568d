#pragma once
// Files of the build tree (stand-in plug-ins, helper programs) as the test
// and benchmark programs find them: relative to the build tree the running
// program belongs to (its executable sits in <tree>/bin). The generated path
// headers name them this way, so that they are the same in every checkout
// and the compiler cache serves the sources that include them.
#include <unistd.h>

#include <map>
#include <mutex>
#include <string>

inline const char* LumbrixBuildTreePath(const char* relative) {
    static std::mutex lock;
    static std::map<std::string, std::string> paths; // nodes stay put: c_str() lives on
    static const std::string root = [] {
        std::string exe(4096, '\0');
        const ssize_t n = ::readlink("/proc/self/exe", exe.data(), exe.size() - 1);
        exe.resize(n > 0 ? static_cast<size_t>(n) : 0);
        // <tree>/bin/<program> -> <tree>
        for (int up = 0; up < 2; ++up) {
            const size_t slash = exe.rfind('/');
            exe.resize(slash == std::string::npos ? 0 : slash);
        }
        return exe;
    }();
    std::lock_guard<std::mutex> guard(lock);
    auto [it, added] = paths.try_emplace(relative);
    if (added)
        it->second = root + "/" + relative;
    return it->second.c_str();
}
