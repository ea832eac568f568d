/*
 * Recognises capture files by name and tells those in use from orphans by an flock lock.
 * CaptureFileLock keeps an exclusive lock while its descriptor is open, and IsCaptureFileHeld
 * probes for it through a descriptor of its own. FindOrphanCaptures applies both tests to a
 * folder. The kernel drops a lock with its last descriptor, so a killed process leaves its capture
 * as an orphan without any cleanup.
 */
#include "CaptureFiles.h"
#include "UnsavedCaptures.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <thread>

#include "CaptureSideFiles.h"
#include "CommonHelpers.h"

bool CaptureFileLock::Acquire(const std::string& path) {
    // The old lock goes first, so a failed call leaves this object holding nothing.
    Release();
    // Reading rights are enough for flock. Close-on-exec keeps a program started from here from
    // inheriting the descriptor and with it the lock.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

void CaptureFileLock::Release() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

// Closing the last descriptor of a deleted file frees its blocks, which can take long for a big
// one, so a detached thread does it. fd_ is cleared beforehand, and the thread uses only its copy
// of the number.
void CaptureFileLock::ReleaseDeleted() {
    if (fd_ < 0)
        return;
    const int fd = fd_;
    fd_ = -1;
    try {
        std::thread([fd] { ::close(fd); }).detach();
    } catch (const std::system_error&) {
        ::close(fd); // no thread to be had: closed here
    }
}

bool IsCaptureFileName(const std::string& name) {
    // Lum1a2F.tmp passes: 3 letters in exact case, 4 hex digits, the dot at index 7 and an
    // extension in either case make 11 characters.
    if (name.size() != 11 || name.compare(0, 3, "Lum") != 0 || name[7] != '.')
        return false;
    for (int i = 3; i < 7; ++i) {
        if (!std::isxdigit(static_cast<unsigned char>(name[i])))
            return false;
    }
    std::string ext = name.substr(8);
    for (char& c : ext)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return ext == "TMP";
}

bool IsCaptureFilePath(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return IsCaptureFileName(slash == std::string::npos ? path : path.substr(slash + 1));
}

bool IsCaptureFileHeld(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // flock locks belong to the open file, not the process, so a capture held by this very process
    // also counts as held. Failures other than EWOULDBLOCK count as not held.
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

std::string CaptureFolder() {
    std::string folder = GetLumbrixFolder();
    if (!folder.empty())
        return folder;
    const char* tmp = std::getenv("TMPDIR");
    return tmp && *tmp ? tmp : "/tmp";
}

std::vector<OrphanCapture> FindOrphanCaptures(const std::string& folder) {
    std::vector<OrphanCapture> found;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return found;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (!IsCaptureFileName(name))
            continue;
        const std::string path = folder + (folder.empty() || folder.back() == '/' ? "" : "/") + name;
        // lstat does not follow symbolic links, so a link with a capture's name is skipped.
        struct stat st {};
        // An empty file is one being made (its writer takes the lock right
        // after) or one that never held a record.
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0)
            continue;
        if (IsCaptureFileHeld(path))
            continue;
        found.push_back({path, static_cast<int64_t>(st.st_size), static_cast<int64_t>(st.st_mtime),
                         CaptureSideFiles::LeftAsmFiles(path)});
    }
    ::closedir(dir);
    // readdir gives no particular order; sorting makes the result repeatable.
    std::sort(found.begin(), found.end(),
              [](const OrphanCapture& a, const OrphanCapture& b) { return a.path < b.path; });
    return found;
}

// ---------------------------------------------------------------------------
// Captures never saved, at close

namespace {
std::atomic<bool> g_keepUnsavedCaptures{false};
}

void KeepUnsavedCapturesAtClose(bool keep) {
    g_keepUnsavedCaptures.store(keep);
}

bool UnsavedCapturesKeptAtClose() {
    return g_keepUnsavedCaptures.load();
}
