/*
 * Ties a temporary folder to an object's lifetime; the process id taken at construction decides
 * whether the destructor deletes it.
 */
#include "ScopedTempFolder.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "CommonHelpers.h"

ScopedTempFolder::ScopedTempFolder(const std::string& prefix) : maker_(::getpid()) {
    path_ = MakePrivateTempFolder(prefix);
}

bool ScopedTempFolder::MadeByThisProcess() const {
    return maker_ == ::getpid();
}

ScopedTempFolder::~ScopedTempFolder() {
    if (path_.empty() || !MadeByThisProcess())
        return;
    // The error_code overload reports file system errors without throwing from the destructor.
    std::error_code error;
    std::filesystem::remove_all(path_, error);
}
