#pragma once
// Capture files ("LumNNNN.TMP", made by GetTempFileNameInTempPath in the
// program folder, or in the temporary folder without one): the lock a
// document holds on its capture file while it writes it, and the capture
// files that no running instance holds (left by a process that was killed
// or crashed), which the program offers to recover at start-up.
//
// The lock is an exclusive flock on a descriptor of the file's own: it
// follows the file through a rename, and the system drops it when the
// process ends in any way, so a file that nobody holds is one whose writer
// is gone.
#include <cstdint>
#include <string>
#include <vector>

class CaptureFileLock {
public:
    CaptureFileLock() = default;
    ~CaptureFileLock() { Release(); }
    CaptureFileLock(const CaptureFileLock&) = delete;
    CaptureFileLock& operator=(const CaptureFileLock&) = delete;

    // Takes the lock on the file at path (the one held before is dropped);
    // false when the file cannot be opened or another holder has it.
    bool Acquire(const std::string& path);
    void Release();
    // Release for a file already deleted: the descriptor, likely the file's
    // last, is closed on a thread of its own, since that close frees the
    // file's blocks, which takes long for a large file on some file
    // systems (about a second a gigabyte seen).
    void ReleaseDeleted();
    bool Held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// "Lum" followed by four hexadecimal digits and ".TMP" (the extension in
// any case): the name of a capture file, without its folder.
bool IsCaptureFileName(const std::string& name);
// The file name part of path is a capture file's name.
bool IsCaptureFilePath(const std::string& path);
// Some running process holds the capture file's lock.
bool IsCaptureFileHeld(const std::string& path);
// The folder new capture files are made in.
std::string CaptureFolder();

struct OrphanCapture {
    std::string path;
    int64_t size = 0;
    int64_t modified = 0; // seconds since the epoch
    // The capture's files in the ASM temporary folder (bus monitor, RAZE,
    // RARU), recovered or deleted with it (CaptureSideFiles::LeftAsmFiles).
    std::vector<std::string> sideFiles;
};
// The capture files in folder that have data and that no process holds,
// by name.
std::vector<OrphanCapture> FindOrphanCaptures(const std::string& folder);
