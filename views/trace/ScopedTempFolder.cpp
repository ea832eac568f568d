#include "ScopedTempFolder.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

ScopedTempFolder::ScopedTempFolder(const std::string& prefix) : maker_(::getpid()) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + prefix + "-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    if (::mkdtemp(buffer.data())) // made with mode 0700
        path_ = buffer.data();
}

bool ScopedTempFolder::MadeByThisProcess() const {
    return maker_ == ::getpid();
}

ScopedTempFolder::~ScopedTempFolder() {
    if (path_.empty() || !MadeByThisProcess())
        return;
    std::error_code error;
    std::filesystem::remove_all(path_, error);
}
