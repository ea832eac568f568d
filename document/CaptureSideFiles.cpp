/*
 * Looks after the files that accompany a capture: it creates and writes them while capturing,
 * moves them beside the log at a save, and deletes or recovers what is left. The ASM files (bus
 * monitor, RAZE, RARU) run from CreateAsmTempFiles through OpenNextAsmFile to SaveAsmFiles or the
 * destructor; where both locks are taken, asmLock_ comes first and recordLock_ inside it. Channel
 * dumps are separate: WriteChannelDump buffers them in dumps_ under dumpLock_ until CloseDump.
 * Moves go through CopyOrMove, which returns an errno value; failures end up in the caller's
 * notMoved list or are shown through message_.
 */
#include "CaptureSideFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "ASMTraceDB.h"
#include "ByteStream.h"
#include "CommonHelpers.h"
#include "OptionalLock.h"
#include "RecordIndexFormat.h"
#include "SegmentedArray.h"
#include "UnsavedCaptures.h"

namespace {

constexpr const char* kBmCreateFailed = "Failed to create BM tmp file";
constexpr const char* kRazeCreateFailed = "Failed to create ASM RAZE tmp file";
constexpr const char* kRaruCreateFailed = "Failed to create ASM RARU tmp file";
constexpr const char* kBmSaveFailed = "Failed to save bus monitor file";
constexpr const char* kBmOpenFailed = "Failed to open BM file";
// More "_<n>" names for one second's dumps than any channel produces.
constexpr int kMaxDumpNumber = 9999;

// The slash has to go because lstat on "name/" would follow a link at that name. "/a//" becomes
// "/a", while "/" itself stays.
std::string WithoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// A path that ends in '/' gives an empty name, which InFolderOf relies on to refuse it.
std::string BaseName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The size of what the name itself is (a link is not followed); -1 when
// nothing has the name; -2 when it is not a regular file.
int64_t RegularFileSize(const std::string& path) {
    struct stat st {};
    // Any failure of lstat gives -1, so a result of 0 or more is the test for a regular file and a
    // negative one covers every other case.
    if (::lstat(path.c_str(), &st) != 0)
        return -1;
    return S_ISREG(st.st_mode) ? static_cast<int64_t>(st.st_size) : -2;
}

// A link counts as existing even when what it points to is gone.
bool NameExists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// The name lies directly in the log's folder.
bool InFolderOf(const std::string& name, const std::string& logPath) {
    // This catches log names too short to lose four characters: "/logs/ab" is cut to "/log", and
    // "/log_bm.bin" lies in "/" instead of "/logs/". The folders are compared as text, so both
    // paths must be spelled alike.
    return FolderOfPath(name) == FolderOfPath(logPath) && !BaseName(name).empty();
}

std::string Reason(int error) {
    return std::strerror(error);
}

void AddNotMoved(std::vector<std::string>& notMoved, const std::string& path, const std::string& why) {
    notMoved.push_back(path + " (" + why + ")");
}

// A folder this program keeps: created when missing (mode 0700); an existing
// one must be a real folder, not a link to one.
bool EnsureOwnFolder(const std::string& folder) {
    const std::string path = WithoutTrailingSlash(folder);
    if (::mkdir(path.c_str(), 0700) == 0)
        return true;
    // Only an existing name gets a second look. A missing parent folder is a failure, since just
    // the last folder is created.
    if (errno != EEXIST)
        return false;
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Opens a file with open(2) flags, never through a link at its name, as a
// stdio stream of the given mode.
FILE* OpenStream(const std::string& path, int flags, const char* mode) {
    // The mode 0644 matters only with O_CREAT. O_NOFOLLOW covers the last part of the path;
    // folders on the way may still be links.
    const int fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return nullptr;
    FILE* f = ::fdopen(fd, mode);
    if (!f) {
        // close may change errno, and callers report the errno of the failed open.
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return f;
}

// write may take only part of the bytes or be interrupted by a signal, so it is repeated until all
// are out. On false, errno tells why and part of the data may have been written.
bool WriteAll(int fd, const uint8_t* bytes, size_t length) {
    while (length > 0) {
        const ssize_t n = ::write(fd, bytes, length);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

// A rename lasts through a power loss only once the folder itself is on the disk. This is an extra
// step whose failure is not reported.
void SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Copies the regular file srcName of srcDir to dstName in dstDir: into a new
// file of dstDir (never an existing one, so no link or other name of an
// existing file is written through), synced, then renamed over dstName.
// 0 or errno.
int CopyRegularFileAt(int srcDir, const char* srcName, int dstDir, const char* dstName) {
    // The type is checked on the open descriptor, so the file that was checked is the file that is
    // read, even if the name changes in between.
    const int in = ::openat(srcDir, srcName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0)
        return errno;
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return EINVAL;
    }
    char temp[64];
    int out = -1;
    // The process number and n make the temporary name; a name already taken moves on to the next
    // n, up to 100 tries, and any other error ends the search. The mode keeps the source's
    // permission bits only, less the umask.
    for (int n = 0; n < 100 && out < 0; ++n) {
        std::snprintf(temp, sizeof temp, ".lumbrix-copy-%d-%d.part", static_cast<int>(::getpid()), n);
        out = ::openat(dstDir, temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, st.st_mode & 0777);
        if (out < 0 && errno != EEXIST)
            break;
    }
    if (out < 0) {
        const int error = errno;
        ::close(in);
        return error;
    }
    int error = 0;
    uint8_t buffer[65536];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            break;
        }
        if (n == 0)
            break;
        if (!WriteAll(out, buffer, static_cast<size_t>(n))) {
            error = errno;
            break;
        }
    }
    // The data is synced and closed before the rename, so dstName does not come to stand for a
    // half-written file. The first error is kept, and a later one does not hide it.
    if (!error && ::fsync(out) != 0)
        error = errno;
    if (::close(out) != 0 && !error)
        error = errno;
    ::close(in);
    if (!error && ::renameat(dstDir, temp, dstDir, dstName) != 0)
        error = errno;
    // After a failure the temporary file goes and an existing dstName still has its old content.
    if (error)
        ::unlinkat(dstDir, temp, 0);
    else
        ::fsync(dstDir);
    return error;
}

// Opens the folder part of a path (the current folder for none).
int OpenFolderOf(const std::string& path) {
    const std::string folder = FolderOfPath(path);
    return ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

int CopyOrMove(const std::string& source, const std::string& target, bool removeSource) {
    struct stat st {};
    if (::lstat(source.c_str(), &st) != 0)
        return errno;
    // A link is refused before anything is done, since rename would move the link itself and leave
    // its contents where they are.
    if (S_ISLNK(st.st_mode))
        return ELOOP;
    if (!S_ISREG(st.st_mode))
        return EINVAL;
    // Within one file system rename replaces the target in a single step. Only EXDEV, source and
    // target on different file systems, leads on to the copy; other errors are final.
    if (removeSource) {
        if (::rename(source.c_str(), target.c_str()) == 0) {
            SyncFolder(FolderOfPath(target));
            return 0;
        }
        if (errno != EXDEV)
            return errno;
    }
    const int srcDir = OpenFolderOf(source);
    if (srcDir < 0)
        return errno;
    const int dstDir = OpenFolderOf(target);
    if (dstDir < 0) {
        const int error = errno;
        ::close(srcDir);
        return error;
    }
    int error = CopyRegularFileAt(srcDir, BaseName(source).c_str(), dstDir, BaseName(target).c_str());
    // The source is deleted only after a complete copy. If that delete fails, the error is
    // returned although the target is already in place.
    if (!error && removeSource && ::unlink(source.c_str()) != 0)
        error = errno;
    ::close(srcDir);
    ::close(dstDir);
    return error;
}

// Copies the tree below srcDir into dstDir: folders are created, regular
// files copied (replacing names), links and special files are not followed
// and count as failures. Failures are added to notMoved.
bool CopyTreeAt(int srcDir, int dstDir, const std::string& shown, std::vector<std::string>& notMoved) {
    // closedir also closes the descriptor given to fdopendir, but srcDir is still needed below and
    // belongs to the caller. The duplicate shares its read position, so srcDir must come freshly
    // opened or entries would be missed.
    const int listFd = ::dup(srcDir);
    DIR* dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!dir) {
        if (listFd >= 0)
            ::close(listFd);
        AddNotMoved(notMoved, shown, Reason(errno));
        return false;
    }
    bool ok = true;
    for (;;) {
        // readdir returns null both at the end and on an error; only errno tells them apart, so it
        // must be 0 before each call.
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            if (errno != 0) {
                AddNotMoved(notMoved, shown, Reason(errno));
                ok = false;
            }
            break;
        }
        const char* name = entry->d_name;
        if (IsDotOrDotDot(name))
            continue;
        const std::string path = shown + "/" + name;
        struct stat st {};
        if (::fstatat(srcDir, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            AddNotMoved(notMoved, path, Reason(errno));
            ok = false;
        } else if (S_ISDIR(st.st_mode)) {
            // A folder already there is merged into. If the existing name is a file or a link
            // instead, opening it with O_DIRECTORY and O_NOFOLLOW fails below and is recorded.
            if (::mkdirat(dstDir, name, 0755) != 0 && errno != EEXIST) {
                AddNotMoved(notMoved, path, Reason(errno));
                ok = false;
                continue;
            }
            const int from = ::openat(srcDir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            const int to = ::openat(dstDir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (from < 0 || to < 0) {
                AddNotMoved(notMoved, path, Reason(errno));
                ok = false;
            } else if (!CopyTreeAt(from, to, path, notMoved)) {
                // A failure deeper down does not stop the copying of the other entries, but the
                // false result makes MoveDumpFolder keep the source.
                ok = false;
            }
            if (from >= 0)
                ::close(from);
            if (to >= 0)
                ::close(to);
        } else if (S_ISREG(st.st_mode)) {
            const int error = CopyRegularFileAt(srcDir, name, dstDir, name);
            if (error) {
                AddNotMoved(notMoved, path, Reason(error));
                ok = false;
            }
        } else {
            AddNotMoved(notMoved, path, S_ISLNK(st.st_mode) ? "a link" : "not a regular file");
            ok = false;
        }
    }
    ::closedir(dir);
    return ok;
}

std::string RealPath(const std::string& path) {
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved)
        return {};
    std::string out(resolved);
    std::free(resolved);
    return out;
}

// The folder the program's side folders live in, without a trailing '/'.
std::string ProgramBaseFolder() {
    std::string base = GetLumbrixFolder();
    if (base.empty()) {
        // The form with an error code is used so that a missing temporary folder leads to "/tmp"
        // and not to an exception.
        std::error_code ec;
        base = std::filesystem::temp_directory_path(ec).string();
        if (ec || base.empty())
            base = "/tmp";
    }
    return WithoutTrailingSlash(base);
}

// A dump folder of the program as it stands: "" (and a reason) unless it is
// a real folder where it should be, reached through no link.
bool IsOwnDumpFolder(const std::string& source, std::string& why) {
    struct stat st {};
    if (::lstat(source.c_str(), &st) != 0) {
        why = Reason(errno);
        return false;
    }
    if (S_ISLNK(st.st_mode) || !S_ISDIR(st.st_mode)) {
        why = S_ISLNK(st.st_mode) ? "a link, not the program's folder" : "not a folder";
        return false;
    }
    // Both sides are resolved, so a link higher up in the path changes them alike. The folder
    // passes when its resolved path is its parent's resolved path plus its own name.
    const std::string real = RealPath(source);
    const std::string expected = RealPath(FolderOfPath(source));
    if (real.empty() || expected.empty() || real != expected + "/" + BaseName(source)) {
        why = "not the program's folder";
        return false;
    }
    return true;
}

// A folder that cannot be opened is reported as having no entries, so MoveDumpFolder leaves it
// alone without a message.
bool FolderHasEntries(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return false;
    bool any = false;
    while (const dirent* entry = ::readdir(dir)) {
        if (!IsDotOrDotDot(entry->d_name)) {
            any = true;
            break;
        }
    }
    ::closedir(dir);
    return any;
}

// A saved bus-monitor file at target made from the first count records of
// the file open at source and their time index: written into a new file of
// the target's folder, synced, then renamed over target.
bool WriteBusMonitorCopy(int source, int64_t count, const SegmentedArray<KeyValue64>& times,
                         const std::string& target) {
    // mkostemp replaces the six X characters in place with a free name. The file lies in the
    // target's folder, so the rename at the end stays within one file system.
    std::string temp = target + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    std::vector<uint8_t> chunk(1 << 20);
    const int64_t length = BusMonitorFrameOffset(count);
    bool ok = true;
    for (int64_t at = 0; ok && at < length;) {
        const size_t want = static_cast<size_t>(std::min<int64_t>(length - at, static_cast<int64_t>(chunk.size())));
        // pread leaves the file position alone. It has to, because source is a duplicate of the
        // capture's own descriptor and shares its position with the stream that is still being
        // written.
        const ssize_t n = ::pread(source, chunk.data(), want, static_cast<off_t>(at));
        if (n < 0 && errno == EINTR)
            continue;
        // Reading nothing before length is reached means the file is shorter than count says, and
        // the copy fails.
        ok = n > 0 && WriteAll(fd, chunk.data(), static_cast<size_t>(n));
        at += n > 0 ? n : 0;
    }
    // fdopen does not truncate, so the frames written through fd stay. From here the stream owns
    // fd, which is closed directly only when no stream was made.
    FILE* f = ok ? ::fdopen(fd, "wb") : nullptr;
    if (!f)
        ::close(fd);
    ok = f && ASMTraceDB::WriteSavedParts(f, count, times) && ::fsync(fileno(f)) == 0;
    // fclose stands on the left so that it runs even when an earlier step failed; its own failure
    // spoils the copy too.
    ok = (f ? std::fclose(f) == 0 : false) && ok;
    ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok)
        ::unlink(temp.c_str());
    else
        SyncFolder(FolderOfPath(target));
    return ok;
}

std::string CantCreateText(const std::string& name, int error) {
    char text[64];
    std::snprintf(text, sizeof text, ". Error code: %d", error);
    return "Can't create file : " + name + text;
}

} // namespace

// ---------------------------------------------------------------------------
// Names

std::string FolderOfPath(const std::string& path) {
    // The slash is kept, so a name can be appended directly: "/a/x.TMP" gives "/a/", and a bare
    // "x.TMP" gives an empty string.
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// "/t/Lum1A2B.TMP" gives "/t/Lumbrix", so captures in one folder share this base. An empty result
// tells callers that there is nothing to work on.
std::string CaptureNameBase(const std::string& capturePath) {
    const std::string folder = FolderOfPath(capturePath);
    return folder.empty() ? std::string() : folder + "Lumbrix";
}

// The last four characters are cut whatever they are: "/logs/run.abc" gives "/logs/run". A shorter
// path gives an empty string, and a very short name can lose part of its folder, so callers test
// for both.
std::string SavedLogNameBase(const std::string& logPath) {
    return logPath.size() < 4 ? std::string() : logPath.substr(0, logPath.size() - 4);
}

// Only the last dot counts: "/t/Lum1A2B.TMP" gives "Lum1A2B", which the ASM temporary file names
// begin with.
std::string CaptureStem(const std::string& capturePath) {
    const std::string name = BaseName(capturePath);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string ProgramSideFolder(const std::string& name) {
    return ProgramBaseFolder() + "/" + name + "/";
}

std::string AsmTempFolder() {
    return ProgramSideFolder("ASM.tmp");
}

namespace {
// The header is the magic without a terminating zero, the version in little-endian order and 1024
// zero bytes: 8 + 4 + 1024 = 1036 bytes for RAZE and 4 + 4 + 1024 = 1032 for RARU. The buffer has
// the RAZE size, so a longer magic would need a larger one.
bool WritePrefixHeader(FILE* f, const char* magic, size_t magicSize, uint32_t version) {
    if (!f)
        return false;
    uint8_t head[kRazePrefixHeaderSize] = {};
    std::memcpy(head, magic, magicSize);
    StoreLe32(head + magicSize, version);
    const size_t size = magicSize + 4 + 1024;
    return std::fwrite(head, 1, size, f) == size;
}
} // namespace

bool WriteRazePrefixHeader(FILE* f) {
    return WritePrefixHeader(f, "RAZEBINV", 8, 3);
}

bool WriteRaruPrefixHeader(FILE* f) {
    return WritePrefixHeader(f, "RARU", 4, 640);
}

int MoveFileReplacing(const std::string& source, const std::string& target) {
    return CopyOrMove(source, target, true);
}

int CopyFileReplacing(const std::string& source, const std::string& target) {
    return CopyOrMove(source, target, false);
}

// ---------------------------------------------------------------------------

CaptureSideFiles::CaptureSideFiles() : clock_([] { return GetLocalTime(); }) {}

CaptureSideFiles::~CaptureSideFiles() {
    {
        ALockGuard guard(asmLock_);
        // The outputs are released while the streams are still open; CloseAsmFiles ends them a few
        // lines on.
        if (releaseOutputs_ && outputsHanded_)
            releaseOutputs_(*this);
        // The temporary files of this capture go with it, unless its
        // capture is kept for the next start to recover; the folder only
        // when nothing else is in it (another run's capture, or one that
        // ended without closing and is still to be recovered).
        std::vector<std::string> own;
        // The names are gathered before CloseAsmFiles, which clears bmFile_ and bmTemporary_. A
        // bus-monitor file that belongs to a saved log is not temporary and stays out of the list.
        if (bmFile_ && bmTemporary_)
            own.push_back(bmPath_);
        for (const AsmSeries& series : asm_)
            own.insert(own.end(), series.names.begin(), series.names.end());
        CloseAsmFiles();
        if (!UnsavedCapturesKeptAtClose()) {
            for (const std::string& name : own)
                ::unlink(name.c_str());
        }
        // rmdir refuses a folder that has entries, and that refusal is the whole test for files of
        // other captures.
        if (asmCreated_)
            ::rmdir(WithoutTrailingSlash(AsmTempFolder()).c_str());
    }
    FlushChannelDumps();
}

void CaptureSideFiles::Show(const std::string& text) const {
    if (message_)
        message_(text);
}

// ---------------------------------------------------------------------------
// Files beside the capture

void CaptureSideFiles::MoveCaptureFiles(const std::string& oldPath, const std::string& newPath,
                                        std::vector<std::string>& notMoved) {
    // With a capture in "/t/" and a log "/logs/run.abc", the file "/t/Lumbrix_raze_0.bin" goes to
    // "/logs/run_raze_0.bin".
    const std::string c = CaptureNameBase(oldPath);
    const std::string n = SavedLogNameBase(newPath);
    if (c.empty())
        return; // no capture folder: nothing of the transport to move
    // Moves one file when it holds more than emptySize bytes, else deletes it.
    const auto moveOrDelete = [&](const std::string& from, const std::string& to, int64_t emptySize) {
        const int64_t size = RegularFileSize(from);
        if (size == -2) {
            AddNotMoved(notMoved, from, "a link or not a regular file");
            return;
        }
        // A size of -1, for a name that vanished since it was seen, also ends here, where unlink
        // simply finds nothing.
        if (size <= emptySize) {
            ::unlink(from.c_str());
            return;
        }
        if (n.empty() || !InFolderOf(to, newPath)) {
            AddNotMoved(notMoved, from, "the log's name is too short for " + BaseName(to));
            return;
        }
        // The log was saved in the capture folder under the base name, so the file is already
        // where it belongs.
        if (from == to)
            return;
        const int error = MoveFileReplacing(from, to);
        if (error)
            AddNotMoved(notMoved, from, Reason(error));
    };
    char suffix[32];
    // The series ends at the first number without a file, so the files must be numbered without
    // gaps. A link still counts as present: it is reported and the walk goes on.
    for (int i = 0;; ++i) {
        std::snprintf(suffix, sizeof suffix, "_raze_%d.bin", i);
        if (!NameExists(c + suffix))
            break;
        moveOrDelete(c + suffix, n + suffix, kRazeCaptureEmptySize);
    }
    for (const char* s : {"_L2Copro.ptd", "_Fcore.ptd"})
        if (NameExists(c + s))
            moveOrDelete(c + s, n + s, kCoprocessorEmptySize);
    if (NameExists(c + "_QBR.cqbr"))
        moveOrDelete(c + "_QBR.cqbr", n + "_QBR.cqbr", kQbrEmptySize);
}

void CaptureSideFiles::DeleteCaptureFiles(const std::string& capturePath) {
    const std::string c = CaptureNameBase(capturePath);
    // With an empty base the suffixes alone would name files of the current folder.
    if (c.empty())
        return;
    char suffix[32];
    for (int i = 0;; ++i) {
        std::snprintf(suffix, sizeof suffix, "_raze_%d.bin", i);
        if (!NameExists(c + suffix))
            break;
        ::unlink((c + suffix).c_str()); // a link goes, never what it names
    }
    for (const char* s : {"_L2Copro.ptd", "_Fcore.ptd", "_QBR.cqbr"})
        ::unlink((c + s).c_str());
}

// ---------------------------------------------------------------------------
// ASM files

void CaptureSideFiles::SetBusMonitorStore(ASMTraceDB* store, ACriticalSection* recordLock) {
    ALockGuard guard(asmLock_);
    store_ = store;
    recordLock_ = recordLock;
}

void CaptureSideFiles::CloseBusMonitorFile(bool deleteTemporary) {
    if (!bmFile_)
        return;
    // The cache works on this stream and must let go of it before it is closed. Callers hold
    // recordLock_ so that no record is stored in between.
    bmCache_.Detach();
    std::fclose(bmFile_);
    bmFile_ = nullptr;
    if (deleteTemporary && bmTemporary_)
        ::unlink(bmPath_.c_str());
    bmTemporary_ = false;
    bmWritable_ = false;
}

FILE* CaptureSideFiles::OpenAsmFile(int kind, const std::string& name) {
    AsmSeries& series = asm_[Slot(kind)];
    FILE* f = OpenStream(name, O_WRONLY | O_CREAT | O_TRUNC, "wb");
    if (!f) {
        Show(kind == kAsmRaru ? kRaruCreateFailed : kRazeCreateFailed);
        return nullptr;
    }
    // The name is noted before the header is written, so a file whose header fails is still
    // deleted with the others of its series.
    series.names.push_back(name);
    if (!(kind == kAsmRaru ? WriteRaruPrefixHeader(f) : WriteRazePrefixHeader(f))) {
        std::fclose(f);
        Show(kind == kAsmRaru ? kRaruCreateFailed : kRazeCreateFailed);
        return nullptr;
    }
    series.file = f;
    return f;
}

// Starts a series afresh: open streams are closed, files still listed are deleted and the counter
// returns to 0. With open false it stops there, which leaves AsmFile returning null for the kind.
// SaveAsmSeries empties the list, so files it has handled are not deleted here.
bool CaptureSideFiles::CreateAsmSeries(int kind, const std::string& base, bool open) {
    AsmSeries& series = asm_[Slot(kind)];
    CloseRetiredAsmFile(kind);
    if (series.file)
        std::fclose(series.file);
    series.file = nullptr;
    // The files of the last capture that no save took.
    for (const std::string& name : series.names)
        ::unlink(name.c_str());
    series.names.clear();
    series.counter = 0;
    series.base = base;
    return open && OpenAsmFile(kind, base + "_0.tmp") != nullptr;
}

bool CaptureSideFiles::CreateAsmTempFiles(const std::string& capturePath) {
    ALockGuard guard(asmLock_);
    const std::string folder = AsmTempFolder();
    const std::string stem = CaptureStem(capturePath);
    const bool folderOk = EnsureOwnFolder(folder);
    // Once set, this stays set, so a later failure does not keep the destructor from trying to
    // remove the folder.
    asmCreated_ = asmCreated_ || folderOk;
    {
        OptionalLockGuard record(recordLock_);
        CloseBusMonitorFile(true);
        const std::string path = folder + stem + "_bm.tmp";
        FILE* f = folderOk ? OpenStream(path, O_RDWR | O_CREAT | O_TRUNC, "wb+") : nullptr;
        // The file must have its header and be attached to the cache before anything is recorded;
        // otherwise it is removed and treated like one that could not be created.
        if (f && (!WriteBusMonitorFileHeader(f) || bmCache_.Attach(f) != 0)) {
            std::fclose(f);
            ::unlink(path.c_str());
            f = nullptr;
        }
        if (!f) {
            // No output of this step is made: the RAZE and RARU files of the
            // last capture are not written on either.
            Show(kBmCreateFailed);
            CreateAsmSeries(kAsmRaze, folder + stem + "_raze", false);
            CreateAsmSeries(kAsmRaru, folder + stem + "_raru", false);
            return false;
        }
        bmFile_ = f;
        bmPath_ = path;
        bmTemporary_ = true;
        bmWritable_ = true;
        // The store changes to the new file and is emptied within recordLock_, so no record of the
        // old capture refers to the new file.
        if (store_) {
            store_->SetFile(&bmCache_);
            store_->Clear();
        }
    }
    // RARU is opened only when RAZE was. Neither affects the result: a usable bus-monitor file is
    // enough for true.
    const bool raze = CreateAsmSeries(kAsmRaze, folder + stem + "_raze", true);
    CreateAsmSeries(kAsmRaru, folder + stem + "_raru", raze);
    return true;
}

FILE* CaptureSideFiles::AsmFile(int kind) const {
    return asm_[Slot(kind)].file;
}

// Switches a running series to its next file: for stem Lum1A2B, "Lum1A2B_raze_0.tmp" is followed
// by "Lum1A2B_raze_1.bin". The previous stream stays open as the retired one until the next switch
// or CloseRetiredAsmFile, so at most two are open for a kind. If the new file fails, the series
// has no current stream and further calls return null.
FILE* CaptureSideFiles::OpenNextAsmFile(int kind) {
    AsmSeries& series = asm_[Slot(kind)];
    if (!series.file)
        return nullptr;
    if (series.retired)
        std::fclose(series.retired);
    series.retired = series.file;
    series.file = nullptr;
    ++series.counter;
    return OpenAsmFile(kind, series.base + "_" + std::to_string(series.counter) + ".bin");
}

void CaptureSideFiles::CloseRetiredAsmFile(int kind) {
    AsmSeries& series = asm_[Slot(kind)];
    if (series.retired) {
        std::fflush(series.retired);
        std::fclose(series.retired);
        series.retired = nullptr;
    }
}

// Returns false only when the file cannot be opened again afterwards. Having nothing to save, or a
// failed move that was shown to the user, still gives true, so SaveAsmFiles goes on to the other
// series. The caller holds asmLock_.
bool CaptureSideFiles::SaveBusMonitorFile(const std::string& logPath, bool linkActive) {
    if (!bmFile_ || !bmWritable_ || !NameExists(bmPath_))
        return true;
    // After the link ended (a save after Disconnect) the file is saved as
    // long as it holds records: they are the capture's as much as the log's.
    if (!linkActive && (!store_ || store_->GetCount() == 0))
        return true;
    const std::string target = SavedLogNameBase(logPath) + "_bm.bin";
    OptionalLockGuard record(recordLock_);
    // The cache lets go before the store completes the file through the plain stream and the
    // stream is closed.
    bmCache_.Detach();
    const bool indexed = !store_ || store_->SaveBusMonitorFile(bmFile_);
    const bool closed = std::fclose(bmFile_) == 0;
    bmFile_ = nullptr;
    const bool inFolder = SavedLogNameBase(logPath).size() > 0 && InFolderOf(target, logPath);
    // The order matters: the file is moved only after its index is written and it is closed
    // without error, so an incomplete one is not put beside the log.
    const bool moved = indexed && closed && inFolder && MoveFileReplacing(bmPath_, target) == 0;
    if (!moved)
        Show(kBmSaveFailed);
    // A file that could not be moved is opened again where it is: the store
    // keeps its records and the next save tries again.
    const std::string path = moved ? target : bmPath_;
    // The flags have no O_TRUNC because the records in the file remain in use by the store.
    FILE* f = OpenStream(path, O_RDWR, "rb+");
    if (!f || bmCache_.Attach(f) != 0) {
        if (f)
            std::fclose(f);
        // With no open file and both flags off, later saves skip the bus monitor and the
        // destructor leaves the file on the disk.
        bmTemporary_ = false;
        bmWritable_ = false;
        Show(kBmOpenFailed);
        return false;
    }
    bmFile_ = f;
    if (moved) {
        bmPath_ = target;
        bmTemporary_ = false; // the saved log's file from now on
    }
    return true;
}

// Saves a copy while the capture goes on. The count, the time index and a descriptor are taken
// together under the locks; the long copying then runs without them, so recording is not held up.
bool CaptureSideFiles::CopyBusMonitorFile(const std::string& logPath) {
    int64_t count = 0;
    SegmentedArray<KeyValue64> times;
    int source = -1;
    {
        ALockGuard guard(asmLock_);
        if (!bmFile_ || !bmWritable_ || !store_)
            return true;
        // The records stored so far on the disk, and the store's state that
        // goes with them; later records go behind them, which the copy
        // does not read.
        OptionalLockGuard record(recordLock_);
        store_->CopySavedState(&count, &times);
        if (count == 0)
            return true;
        // pread sees only what has reached the system, so the cache is written out first and the
        // stdio buffer after it. The duplicate descriptor stays valid even if the capture closes,
        // renames or deletes its file during the copy.
        if (bmCache_.Flush() && std::fflush(bmFile_) == 0)
            source = ::fcntl(fileno(bmFile_), F_DUPFD_CLOEXEC, 0);
    }
    const std::string n = SavedLogNameBase(logPath);
    const std::string target = n + "_bm.bin";
    const bool ok =
        source >= 0 && !n.empty() && InFolderOf(target, logPath) && WriteBusMonitorCopy(source, count, times, target);
    if (source >= 0)
        ::close(source);
    if (!ok)
        Show(kBmSaveFailed);
    return ok;
}

void CaptureSideFiles::SaveAsmSeries(int kind, const std::string& logPath,
                                     std::vector<std::string>& notMoved) {
    AsmSeries& series = asm_[Slot(kind)];
    CloseRetiredAsmFile(kind);
    if (series.file) {
        std::fflush(series.file);
        std::fclose(series.file);
        series.file = nullptr;
    }
    if (!series.names.empty()) {
        const int64_t headerSize = kind == kAsmRaru ? kRaruPrefixHeaderSize : kRazePrefixHeaderSize;
        const int64_t lastSize = RegularFileSize(series.names.back());
        // Only the last file is dropped for being missing or holding nothing beyond its header.
        // Something that is not a regular file (-2) stays listed, so that the move reports it.
        if (lastSize == -1 || (lastSize >= 0 && lastSize <= headerSize)) {
            ::unlink(series.names.back().c_str());
            series.names.pop_back();
        }
        const std::string n = SavedLogNameBase(logPath);
        char suffix[32];
        for (size_t i = 0; i < series.names.size(); ++i) {
            // The number is the place in the list, so the "_0.tmp" file becomes "_raze_0.bin" and
            // the extension is ".bin" throughout.
            std::snprintf(suffix, sizeof suffix, kind == kAsmRaru ? "_raru_%zu.bin" : "_raze_%zu.bin", i);
            const std::string target = n + suffix;
            const std::string& source = series.names[i];
            if (n.empty() || !InFolderOf(target, logPath)) {
                AddNotMoved(notMoved, source, "the log's name is too short for " + BaseName(target));
                continue;
            }
            const int error = MoveFileReplacing(source, target);
            if (error)
                AddNotMoved(notMoved, source, Reason(error));
        }
    }
    // The list is emptied even when moves failed: files reported as staying where they are must
    // not be deleted by the next CreateAsmSeries or by the destructor.
    series.names.clear();
    series.counter = 0;
}

bool CaptureSideFiles::SaveAsmFiles(const std::string& logPath, bool linkActive,
                                    std::vector<std::string>& notMoved) {
    ALockGuard guard(asmLock_);
    // When the bus-monitor file is lost to the store, the save stops here and the RAZE and RARU
    // streams stay open and unmoved.
    if (!SaveBusMonitorFile(logPath, linkActive))
        return false;
    SaveAsmSeries(kAsmRaze, logPath, notMoved);
    SaveAsmSeries(kAsmRaru, logPath, notMoved);
    return true;
}

std::string CaptureSideFiles::NotMovedText(const std::vector<std::string>& notMoved) {
    std::string text = "These side files could not be moved beside the log and stay where they are:";
    for (const std::string& line : notMoved)
        text += "\n" + line;
    return text;
}

std::vector<std::string> CaptureSideFiles::LeftAsmFiles(const std::string& capturePath) {
    std::vector<std::string> left;
    // These names must match the ones CreateAsmTempFiles and OpenNextAsmFile build, or left files
    // would not be found.
    const std::string base = AsmTempFolder() + CaptureStem(capturePath);
    auto add = [&](const std::string& name) {
        if (RegularFileSize(name) >= 0)
            left.push_back(name);
    };
    add(base + "_bm.tmp");
    for (const char* kind : {"_raze", "_raru"}) {
        add(base + kind + "_0.tmp");
        for (int n = 1; RegularFileSize(base + kind + "_" + std::to_string(n) + ".bin") >= 0; ++n)
            add(base + kind + "_" + std::to_string(n) + ".bin");
    }
    return left;
}

void CaptureSideFiles::RecoverAsmFiles(const std::string& capturePath, const std::string& logPath,
                                       std::vector<std::string>& notMoved) {
    const std::string n = SavedLogNameBase(logPath);
    auto moveTo = [&](const std::string& source, const std::string& target) {
        if (n.empty() || !InFolderOf(target, logPath)) {
            AddNotMoved(notMoved, source, "the log's name is too short for " + BaseName(target));
            return;
        }
        if (const int error = MoveFileReplacing(source, target))
            AddNotMoved(notMoved, source, Reason(error));
    };
    const std::string base = AsmTempFolder() + CaptureStem(capturePath);
    const std::string bm = base + "_bm.tmp";
    const int64_t bmSize = RegularFileSize(bm);
    if (bmSize >= 0) {
        // The header says nothing while capturing: the whole frames count.
        const int64_t count = std::max<int64_t>(0, (bmSize - kBusMonitorFileHeaderSize) / kBusMonitorFrameSize);
        FILE* f = count > 0 ? OpenStream(bm, O_RDWR, "rb+") : nullptr;
        // The time index is written empty, since the one in memory went with the process that
        // captured. Cutting the file afterwards removes what remains of an incomplete last frame.
        const bool finished = f && ASMTraceDB::WriteSavedParts(f, count, SegmentedArray<KeyValue64>()) &&
                              ::ftruncate(fileno(f), BusMonitorFrameOffset(count) + 4) == 0 && ::fsync(fileno(f)) == 0;
        if (f)
            std::fclose(f);
        // The stream is closed by now. A finished file is moved, one without a whole frame is
        // deleted, and one that has frames but could not be completed stays and is reported.
        if (finished)
            moveTo(bm, n + "_bm.bin");
        else if (count == 0)
            ::unlink(bm.c_str());
        else
            AddNotMoved(notMoved, bm, "its records could not be counted into it");
    }
    for (const int kind : {kAsmRaze, kAsmRaru}) {
        const std::string series = base + (kind == kAsmRaru ? "_raru" : "_raze");
        const int64_t headerSize = kind == kAsmRaru ? kRaruPrefixHeaderSize : kRazePrefixHeaderSize;
        // The saved files get numbers of their own: if file 1 of 0, 1 and 2 holds only its header,
        // it is deleted and files 0 and 2 become 0 and 1.
        int saved = 0;
        for (int i = 0;; ++i) {
            const std::string name = series + (i == 0 ? "_0.tmp" : "_" + std::to_string(i) + ".bin");
            const int64_t size = RegularFileSize(name);
            if (size < 0)
                break;
            if (size <= headerSize) {
                ::unlink(name.c_str());
                continue;
            }
            char suffix[32];
            std::snprintf(suffix, sizeof suffix, kind == kAsmRaru ? "_raru_%d.bin" : "_raze_%d.bin", saved++);
            moveTo(name, n + suffix);
        }
    }
}

// Opens a saved log's bus-monitor file for reading. It is marked neither temporary nor writable,
// so closing does not delete it and the two save methods pass over it. On each failure the store
// is left empty and no file is open.
bool CaptureSideFiles::OpenBusMonitorFile(const std::string& path) {
    ALockGuard guard(asmLock_);
    OptionalLockGuard record(recordLock_);
    // The file that was open before is closed but stays on the disk.
    CloseBusMonitorFile(false);
    if (store_)
        store_->Clear();
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        Show(kBmOpenFailed);
        return false;
    }
    if (store_) {
        // The store checks the count and the index position against the
        // file's size before it uses them.
        const ASMTraceDB::FileStatus status = store_->LoadBusMonitorFile(f);
        if (status != ASMTraceDB::FileStatus::kOk) {
            std::fclose(f);
            store_->Clear();
            Show(ASMTraceDB::FileStatusText(status));
            return false;
        }
    }
    // The store has read the file through the plain stream; only now does the cache take it over,
    // and the store gets the cache once everything has succeeded.
    if (bmCache_.Attach(f) != 0) {
        std::fclose(f);
        if (store_)
            store_->Clear();
        Show(kBmOpenFailed);
        return false;
    }
    bmFile_ = f;
    bmPath_ = path;
    bmTemporary_ = false;
    bmWritable_ = false;
    if (store_)
        store_->SetFile(&bmCache_);
    return true;
}

void CaptureSideFiles::CloseAsmFiles() {
    {
        OptionalLockGuard record(recordLock_);
        // The store is parted from the file first, so it cannot reach a stream that is about to be
        // closed.
        if (store_ && bmFile_)
            store_->SetFile(nullptr);
        CloseBusMonitorFile(false);
    }
    // The names stay listed although the streams are closed, so the destructor or the next
    // CreateAsmSeries can still delete the files.
    for (int kind : {kAsmRaze, kAsmRaru}) {
        CloseRetiredAsmFile(kind);
        AsmSeries& series = asm_[Slot(kind)];
        if (series.file)
            std::fclose(series.file);
        series.file = nullptr;
    }
}

// ---------------------------------------------------------------------------
// Channel dumps

const char* CaptureSideFiles::DumpFolderName(int kind) {
    switch (kind) {
    case kAstDump:
        return "AST";
    case kMiniLogDump:
        return "MiniLog";
    case kVmDump:
        return "VM";
    // An empty name marks an unknown kind, and WriteChannelDump drops its data on that sign.
    default:
        return "";
    }
}

void CaptureSideFiles::SetAstRelay(RelayFn relay) {
    // The relay is also called under this lock, so once this returns the previous relay is no
    // longer running.
    ALockGuard guard(relayLock_);
    astRelay_ = std::move(relay);
}

CaptureSideFiles::DumpFileSink* CaptureSideFiles::OpenDump(int kind, const SystemTime* time) {
    const std::string folder = ProgramSideFolder(DumpFolderName(kind));
    const SystemTime t = time ? *time : clock_();
    char stamp[64];
    // Fixed widths with leading zeros make the names sort in order of time.
    std::snprintf(stamp, sizeof stamp, "%04hu-%02hu-%02hu-%02hu-%02hu-%02hu", t.year, t.month, t.day, t.hour,
                  t.minute, t.second);
    const char* extension = kind == kVmDump ? ".vm" : ".dmp";
    FILE* f = nullptr;
    std::string path;
    int error = 0;
    if (EnsureOwnFolder(folder)) {
        // A name already taken (another dump in the same second) gets the
        // next running number: an existing dump is never overwritten.
        int& counter = dumpCounters_[kind];
        path = folder + stamp + extension;
        f = OpenStream(path, O_WRONLY | O_CREAT | O_EXCL, "wb");
        if (f)
            counter = 0;
        // The counter is kept between dumps, so a third dump in one second finds the plain name
        // taken and goes straight on to "_2". A free plain name sets it back to 0. Errors other
        // than a taken name end the loop at once, as does the highest number.
        while (!f && errno == EEXIST && counter < kMaxDumpNumber) {
            ++counter;
            path = folder + stamp + "_" + std::to_string(counter) + extension;
            f = OpenStream(path, O_WRONLY | O_CREAT | O_EXCL, "wb");
        }
        if (!f)
            error = errno;
    } else {
        error = errno;
        path = folder;
    }
    if (!f) {
        // Once until a dump of the kind opens again: the channel keeps sending.
        if (!dumpOpenFailed_[kind])
            Show(CantCreateText(path, error));
        dumpOpenFailed_[kind] = true;
        return nullptr;
    }
    dumpOpenFailed_[kind] = false;
    // The sink's own buffer is the only one.
    std::setvbuf(f, nullptr, _IONBF, 0);
    // The entry is made only after the file is open, so a kind found in dumps_ has a valid stream
    // and buffer.
    DumpFileSink& sink = dumps_[kind];
    sink.kind = kind;
    sink.file = f;
    sink.buffer = std::make_unique<uint8_t[]>(kDumpBufferSize);
    sink.used = 0;
    sink.path = path;
    sink.writeFailed = false;
    if (kind == kAstDump) {
        // The version goes through the buffer like other data, so a new AST dump starts with 4
        // bytes used and DumpBuffered counts them.
        StoreLe32(sink.buffer.get(), kAstDumpVersion);
        sink.used = 4;
    }
    return &sink;
}

// After the first failed write the sink drops everything further and the message is shown once.
// The dump stays open until it is closed in the usual way.
void CaptureSideFiles::WriteOut(DumpFileSink& sink, const uint8_t* bytes, size_t length) {
    if (length == 0 || sink.writeFailed)
        return;
    if (std::fwrite(bytes, 1, length, sink.file) != length) {
        sink.writeFailed = true;
        Show("Failed to write " + sink.path + ".");
    }
}

// Writes what is still buffered, closes the file and erases the entry, after which references to
// the sink are invalid. The caller holds dumpLock_. An error of fclose is shown only when no write
// error was shown before.
void CaptureSideFiles::CloseDump(int kind) {
    const auto it = dumps_.find(kind);
    if (it == dumps_.end())
        return;
    DumpFileSink& sink = it->second;
    WriteOut(sink, sink.buffer.get(), sink.used);
    if (std::fclose(sink.file) != 0 && !sink.writeFailed)
        Show("Failed to write " + sink.path + ".");
    dumps_.erase(it);
}

void CaptureSideFiles::WriteChannelDump(int kind, const uint8_t* bytes, size_t length,
                                        const SystemTime* time) {
    if (!bytes || length == 0 || !*DumpFolderName(kind))
        return;
    if (kind == kAstDump) {
        // A relay that waits on its socket holds up only the AST channel,
        // never the flushes of the other dumps.
        ALockGuard relay(relayLock_);
        if (astRelay_)
            astRelay_(bytes, length);
    }
    ALockGuard guard(dumpLock_);
    // A chunk of exactly 4 bytes on these two channels can be a command and is then not stored.
    // Start closes a running dump and opens a new one; stop only closes and does nothing when none
    // is open. Any other 4-byte value is data.
    if ((kind == kMiniLogDump || kind == kVmDump) && length == 4) {
        const uint32_t word = LoadLe32(bytes);
        if (word == kDumpStartWord || word == kDumpStopWord) {
            CloseDump(kind);
            if (word == kDumpStartWord)
                OpenDump(kind, time);
            return;
        }
    }
    auto it = dumps_.find(kind);
    // Data without a start word opens a dump by itself, also after a stop.
    DumpFileSink* sink = it != dumps_.end() ? &it->second : OpenDump(kind, time);
    if (!sink)
        return;
    // The buffer is emptied when the chunk would not fit; one that fills it exactly stays in
    // memory. A chunk larger than the buffer always passes here first, so the older bytes reach
    // the file before it.
    if (sink->used + length > kDumpBufferSize) {
        WriteOut(*sink, sink->buffer.get(), sink->used);
        sink->used = 0;
    }
    // A chunk larger than the whole buffer goes straight to the file.
    if (length > kDumpBufferSize) {
        WriteOut(*sink, bytes, length);
        return;
    }
    std::memcpy(sink->buffer.get() + sink->used, bytes, length);
    sink->used += length;
}

void CaptureSideFiles::FlushChannelDump(int kind) {
    ALockGuard guard(dumpLock_);
    CloseDump(kind);
}

void CaptureSideFiles::FlushChannelDumps() {
    ALockGuard guard(dumpLock_);
    // CloseDump erases the entry it closes, so the loop takes the first one anew each time and
    // does not step through the map.
    while (!dumps_.empty())
        CloseDump(dumps_.begin()->first);
}

std::string CaptureSideFiles::DumpPath(int kind) const {
    ALockGuard guard(dumpLock_);
    const auto it = dumps_.find(kind);
    return it == dumps_.end() ? std::string() : it->second.path;
}

size_t CaptureSideFiles::DumpBuffered(int kind) const {
    ALockGuard guard(dumpLock_);
    const auto it = dumps_.find(kind);
    return it == dumps_.end() ? 0 : it->second.used;
}

// ---------------------------------------------------------------------------
// Beside the saved log

void CaptureSideFiles::MoveDumpFolder(const std::string& logPath, const std::string& kindName,
                                      std::vector<std::string>& notMoved) {
    for (int kind : {kAstDump, kMiniLogDump, kVmDump})
        if (kindName == DumpFolderName(kind))
            FlushChannelDump(kind); // a dump in progress goes with this log
    const std::string source = ProgramBaseFolder() + "/" + kindName;
    // An empty name would stand for the whole program folder, which the end of this method would
    // then delete; a '/' could lead to some other folder.
    if (kindName.empty() || kindName.find('/') != std::string::npos || !NameExists(source))
        return;
    std::string why;
    if (!IsOwnDumpFolder(source, why)) {
        AddNotMoved(notMoved, source, why);
        return;
    }
    if (!FolderHasEntries(source))
        return;
    const std::string logFolder = FolderOfPath(logPath);
    const std::string target = (logFolder.empty() ? std::string("./") : logFolder) + kindName;
    struct stat st {};
    // An existing target must be a real folder, since lstat does not follow a link; a missing one
    // must be possible to create. Either failure leads to the same message.
    if (::lstat(target.c_str(), &st) == 0 ? !S_ISDIR(st.st_mode) : ::mkdir(target.c_str(), 0755) != 0) {
        AddNotMoved(notMoved, source, target + " is not a folder");
        return;
    }
    const std::string realSource = RealPath(source);
    const std::string realTarget = RealPath(target);
    if (realTarget.empty() || realSource.empty()) {
        AddNotMoved(notMoved, source, Reason(errno));
        return;
    }
    if (realTarget == realSource)
        return; // the log lies in the program folder: already beside it
    // With the source "/p/VM" and a log in "/p/VM/logs/", the target "/p/VM/logs/VM" would be
    // copied into itself. The added '/' keeps a neighbour such as "/p/VM2" from matching.
    if (realTarget.compare(0, realSource.size() + 1, realSource + "/") == 0) {
        AddNotMoved(notMoved, source, "the log lies inside it");
        return;
    }
    // Both folders are opened again without following links, and the copying goes by these
    // descriptors, so a name changed after the checks does not redirect it.
    const int from = ::open(source.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const int to = ::open(target.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    bool copied = false;
    if (from < 0 || to < 0)
        AddNotMoved(notMoved, source, Reason(errno));
    else
        copied = CopyTreeAt(from, to, source, notMoved);
    if (from >= 0)
        ::close(from);
    if (to >= 0)
        ::close(to);
    // The source goes only after every entry was copied. After a partial failure it stays whole,
    // and the files that were copied exist in both places.
    if (copied)
        DeleteFolderTree(source);
}

void CaptureSideFiles::DeleteDumpFolders() {
    // Running dumps are closed first, so no stream is left writing into a folder that is being
    // deleted.
    FlushChannelDumps();
    for (int kind : {kAstDump, kMiniLogDump, kVmDump}) {
        const std::string folder = ProgramBaseFolder() + "/" + DumpFolderName(kind);
        struct stat st {};
        if (::lstat(folder.c_str(), &st) != 0)
            continue;
        // Only a real folder is emptied. A link of that name is removed itself, and what it points
        // to stays.
        if (S_ISDIR(st.st_mode))
            DeleteFolderTree(folder);
        else
            ::unlink(folder.c_str());
    }
}

void CaptureSideFiles::SetAssertWarningText(const std::string& text) {
    ALockGuard guard(dumpLock_);
    assertWarningText_ = text;
}

std::string CaptureSideFiles::AssertWarningText() const {
    ALockGuard guard(dumpLock_);
    return assertWarningText_;
}

bool CaptureSideFiles::WriteAssertWarningFile(const std::string& logPath) {
    const std::string name = SavedLogNameBase(logPath) + "_assert_war.txt";
    if (!InFolderOf(name, logPath) || SavedLogNameBase(logPath).empty()) {
        Show(CantCreateText(name, EINVAL));
        return false;
    }
    FILE* f = OpenStream(name, O_WRONLY | O_CREAT | O_TRUNC, "w");
    if (!f) {
        Show(CantCreateText(name, errno));
        return false;
    }
    // The text is copied out under dumpLock_ and written without it, so a slow disk does not hold
    // up the channel dumps.
    const std::string text = AssertWarningText();
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed) {
        Show(CantCreateText(name, errno));
        return false;
    }
    return true;
}

// Returns true only when the text now lies at its new place. False covers both a failure and the
// case that there was nothing to move or the user gave no name.
bool CaptureSideFiles::MoveMaDumpText(const std::string& logPath, const AskNameFn& askName) {
    const std::string folder = GetLumbrixFolder();
    if (folder.empty())
        return false;
    const std::string source = folder + "Lumbrix_SYS_MA.txt";
    if (RegularFileSize(source) < 0)
        return false; // nothing to move: no need to ask for a name
    std::string target = SavedLogNameBase(logPath) + "_ma_dump.txt";
    // The user is asked when the derived name is taken or does not lie beside the log. askName
    // receives target and may change it; the answer is used as given, even for another folder or
    // an existing file, which is then replaced.
    if (NameExists(target) || !InFolderOf(target, logPath) || SavedLogNameBase(logPath).empty()) {
        if (!askName || !askName(target) || target.empty())
            return false;
    }
    // The source is removed only after the copy has succeeded, so a failure leaves the text where
    // it was.
    const int error = CopyFileReplacing(source, target);
    if (error) {
        Show(CantCreateText(target, error));
        return false;
    }
    ::unlink(source.c_str());
    return true;
}
