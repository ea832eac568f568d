/*
 * Finds, checks and loads the codec library that belongs to the current document, and takes the
 * database and library out of a dump file. LoadRUZIRU drives the first part: it drops the old
 * module, copies a library to a new temporary path, opens it, checks its version and passes the
 * module, or null with the error text, to the decoders and the script console. The private copies
 * and the dump temporaries share folder_, and carried_ records whether the code came with a log or
 * dump. Shutdown undoes it all.
 */
#include "RuzIruLibrary.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "ByteStream.h"
#include "CodecLibraryCheck.h"
#include "CommonHelpers.h"
#include "DumpTrailer.h"
#include "FieldFormat.h"
#include "LogFileFormat.h"
#include "MessageCodecApi.h"
#include "TargetTypeDB.h"
#include "TreeCodec.h"

namespace {

constexpr size_t kCopyChunk = 10240;

using File = std::unique_ptr<FILE, int (*)(FILE*)>;

File Open(const std::string& path, const char* mode) {
    return File(std::fopen(path.c_str(), mode), &std::fclose);
}

bool Exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// Leaves the position at the end, so a caller must seek before it reads. A failure gives a
// negative size.
int64_t FileSize(FILE* f) {
    if (fseeko(f, 0, SEEK_END) != 0)
        return -1;
    return static_cast<int64_t>(ftello(f));
}

// Copies length bytes from in's position into a new file at path, in chunks.
bool CopyBytes(FILE* in, const std::string& path, uint64_t length) {
    File out = Open(path, "wb");
    if (!out)
        return false;
    std::vector<char> chunk(kCopyChunk);
    while (length > 0) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(length, chunk.size()));
        // A short read is a failure as well: when length runs past the end of in, the partial file
        // is removed.
        if (std::fread(chunk.data(), 1, n, in) != n || std::fwrite(chunk.data(), 1, n, out.get()) != n) {
            out.reset();
            std::remove(path.c_str());
            return false;
        }
        length -= n;
    }
    // Closing writes out what is still buffered, so a full disk may show only here. release()
    // keeps the handle from being closed twice.
    if (std::fclose(out.release()) != 0) {
        std::remove(path.c_str());
        return false;
    }
    return true;
}

bool CopyFileTo(const std::string& from, const std::string& to) {
    File in = Open(from, "rb");
    if (!in)
        return false;
    const int64_t size = FileSize(in.get());
    if (size < 0 || fseeko(in.get(), 0, SEEK_SET) != 0)
        return false;
    return CopyBytes(in.get(), to, static_cast<uint64_t>(size));
}

bool ReadU32(FILE* f, uint32_t& v) {
    uint8_t b[4];
    if (std::fread(b, 1, 4, f) != 4)
        return false;
    v = LoadLe32(b);
    return true;
}

// The slash stays on, so a file name can be appended directly; a path without a slash gives "".
std::string Folder(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace

RuzIruLibrary::RuzIruLibrary(RuzIruHost& host) : host_(host) {}

RuzIruLibrary::~RuzIruLibrary() {
    Shutdown();
}

bool RuzIruLibrary::EnsureFolder() {
    if (!folder_.empty())
        return true;
    folder_ = MakePrivateTempFolder("lumbrix-ruziru");
    return !folder_.empty();
}

// The added slash keeps a sibling such as "/tmp/x10" from matching the folder "/tmp/x1". Deleting
// depends on this test, so that a library the user named elsewhere is left in place.
bool RuzIruLibrary::IsPrivateCopy(const std::string& path) const {
    return !folder_.empty() && path.rfind(folder_ + "/", 0) == 0;
}

std::string RuzIruLibrary::FolderLibraryName(const std::string& documentPath,
                                             bool (*exists)(const std::string&)) {
    const std::string folder = Folder(documentPath);
    const size_t n = documentPath.size();
    // Matches an ending like "_1_23_4", with underscores 7, 5 and 2 characters from the end:
    // "/logs/run_1_23_4" leads to "/logs/ruziru_1_23_4.so". The other characters are not checked.
    if (n >= 7 && documentPath[n - 2] == '_' && documentPath[n - 5] == '_' && documentPath[n - 7] == '_')
        return folder + "ruziru" + documentPath.substr(n - 7) + ".so";
    if (n >= 5 && documentPath.compare(n - 5, 5, "_sys2") == 0) {
        const std::string sys2 = folder + "ruziru_sys2.so";
        return exists && exists(sys2) ? sys2 : folder + "ruziru.so";
    }
    return folder + "ruziru.so";
}

void RuzIruLibrary::Unload(bool removeCopy) {
    if (module_) {
        // The shared module pointer is cleared before dlclose, because code addresses taken from
        // the library are invalid once it is unmapped.
        SetRuzIruModule(nullptr, errorText_);
        dlclose(module_);
        module_ = nullptr;
    }
    if (removeCopy && IsPrivateCopy(libraryPath_)) {
        ::unlink(libraryPath_.c_str());
        libraryPath_.clear();
    }
}

bool RuzIruLibrary::CopyRUZIRUFromLog() {
    if (!host_.HasDocument())
        return false;
    std::vector<uint8_t> bytes;
    if (!host_.ReadLogLibrary(bytes) || bytes.empty())
        return false;
    // Code the log carries is not even written out without the user's yes.
    if (!host_.AllowCarriedLibrary(host_.LogFilePath()) || libraryPath_.empty())
        return false;
    File out = Open(libraryPath_, "wb");
    if (!out)
        return false;
    for (size_t at = 0; at < bytes.size(); at += kCopyChunk) {
        const size_t n = std::min(kCopyChunk, bytes.size() - at);
        if (std::fwrite(bytes.data() + at, 1, n, out.get()) != n) {
            out.reset();
            ::unlink(libraryPath_.c_str());
            return false;
        }
    }
    if (std::fclose(out.release()) != 0) {
        ::unlink(libraryPath_.c_str());
        return false;
    }
    // Set only when the file is complete; LoadRUZIRU then applies the precheck for carried code
    // before it opens the file.
    carried_ = true;
    return true;
}

bool RuzIruLibrary::CopyRUZIRUFromFolder(const std::string& documentPath) {
    const std::string file = FolderLibraryName(documentPath, &Exists);
    if (libraryPath_.empty() || !Exists(file))
        return false;
    // The library a dump carried lies in the dump temporaries' folder.
    const bool carried = !dumpFolder_.empty() && file.rfind(dumpFolder_ + "/", 0) == 0;
    if (carried && !host_.AllowCarriedLibrary(documentPath))
        return false;
    if (!CopyFileTo(file, libraryPath_))
        return false;
    carried_ = carried;
    return true;
}

bool RuzIruLibrary::CheckVersion(bool carried) {
    auto verno = reinterpret_cast<get_ruziru_verno_fn>(dlsym(module_, "get_ruziru_verno"));
    return CheckCodecLibraryVersion(verno, host_.Database(), carried, errorText_);
}

void RuzIruLibrary::LoadRUZIRU(int source, const std::string& givenPath) {
    if (!host_.HasDocument())
        return;
    const std::string documentPath = host_.DocumentPath();
    // The decoders let go before the old module is closed, and are bound again at the end, when
    // the new one is in place.
    host_.ReleaseDetailDecoders();
    errorText_.clear();
    Unload(true);
    carried_ = false;
    // Without a private folder the path is empty, which makes both copy methods fail.
    libraryPath_ = EnsureFolder() ? GetUniqueTempFileName(folder_, "ruziru", "so") : std::string();
    switch (source) {
    case kRuzIruAuto:
        // The folder is tried whenever the log yields nothing, also when the user has declined the
        // carried library.
        if (!CopyRUZIRUFromLog())
            CopyRUZIRUFromFolder(documentPath);
        break;
    case kRuzIruFromLog:
        CopyRUZIRUFromLog();
        break;
    case kRuzIruFromFolder:
        CopyRUZIRUFromFolder(documentPath);
        break;
    case kRuzIruFromPath:
        // Used where it lies, without a copy, and carried_ stays false.
        libraryPath_ = givenPath;
        break;
    default:
        break;
    }
    // A failed copy leaves the path set but no file there, so the file's existence decides.
    // RTLD_NOW makes unresolved functions fail at the open and not at a later call; RTLD_LOCAL
    // keeps the library's symbols from serving libraries loaded later.
    if (!libraryPath_.empty() && Exists(libraryPath_)) {
        // A carried library that cannot tell its version is refused before
        // dlopen runs any of its code.
        if (carried_ && !PrecheckCarriedCodecLibrary(libraryPath_, errorText_))
            Unload(true);
        else
            module_ = dlopen(libraryPath_.c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    if (module_) {
        // The version before anything else runs in the library.
        if (!CheckVersion(carried_)) {
            Unload(true);
        } else if (auto init = reinterpret_cast<qln_init_fn>(dlsym(module_, "qln_init"))) {
            std::lock_guard guard(CodecCallMutex());
            init();
        } else {
            // A library without qln_init stays loaded; the user is only told.
            host_.ShowMessage(kQlnInitMissing);
        }
    } else if (IsPrivateCopy(libraryPath_)) {
        ::unlink(libraryPath_.c_str());
    }
    // Reached after a failure too, so that null and the reason replace whatever the previous load
    // had set.
    SetRuzIruModule(module_, errorText_);
    host_.RebindDetailDecoders();
    host_.ResetScriptConsole(module_, errorText_);
}

void RuzIruLibrary::GetDumpTempPaths(std::string& databasePath, std::string& libraryPath) {
    if (dumpFolder_.empty() && EnsureFolder()) {
        dumpFolder_ = folder_ + "/dmp.tmp.files";
        ::mkdir(dumpFolder_.c_str(), 0700);
    }
    databasePath = dumpFolder_ + "/" + kDumpDatabaseName;
    libraryPath = dumpFolder_ + "/" + kDumpLibraryName;
}

void RuzIruLibrary::RemoveDumpTempFiles() {
    if (dumpFolder_.empty())
        return;
    ::unlink((dumpFolder_ + "/" + kDumpDatabaseName).c_str());
    ::unlink((dumpFolder_ + "/" + kDumpLibraryName).c_str());
    ::rmdir(dumpFolder_.c_str());
    // The cleared name makes the next GetDumpTempPaths create the folder again.
    dumpFolder_.clear();
}

bool RuzIruLibrary::CheckDumpFileVersion(const std::string& dumpPath, std::string& databasePath) {
    std::string libraryPath;
    GetDumpTempPaths(databasePath, libraryPath);
    File in = Open(dumpPath, "rb");
    // An empty dumpFolder_ means that no temporary folder could be made, so the two paths are of
    // no use.
    if (!in || dumpFolder_.empty())
        return false;
    const int64_t size = FileSize(in.get());
    uint8_t trailer[kDumpVersionTrailerSize];
    // The trailer starts with a 4-byte tag and holds the table's position at offset 8, as 64 bits,
    // low byte first.
    if (size < kDumpVersionTrailerSize || fseeko(in.get(), size - kDumpVersionTrailerSize, SEEK_SET) != 0 ||
        std::fread(trailer, 1, sizeof trailer, in.get()) != sizeof trailer ||
        std::memcmp(trailer, kDumpVersionTag, 4) != 0)
        return false;
    const uint64_t position = LoadLe64(trailer + 8);
    const int64_t end = size - kDumpVersionTrailerSize;
    char tag[4];
    uint32_t count = 0, kind = 0, length = 0;
    // The unsigned comparison comes first, so a huge position cannot turn negative in the casts
    // after it. The 16 bytes are the tag, count, kind and length, four bytes each, and the block
    // must end before the trailer.
    if (position > static_cast<uint64_t>(end) || static_cast<int64_t>(position) + 16 > end ||
        fseeko(in.get(), static_cast<off_t>(position), SEEK_SET) != 0 || std::fread(tag, 1, 4, in.get()) != 4 ||
        std::memcmp(tag, kExtensionTableTag, 4) != 0 || !ReadU32(in.get(), count) || count == 0 ||
        !ReadU32(in.get(), kind) || !ReadU32(in.get(), length) || kind != kDumpDatabaseBlock || length == 0 ||
        static_cast<int64_t>(length) > end - static_cast<int64_t>(position) - 16)
        return false;
    // The stream now stands on the block's first byte. Once the database is written, an earlier
    // dump's library is removed, so it cannot be taken for this one's.
    if (!CopyBytes(in.get(), databasePath, length))
        return false;
    ::unlink(libraryPath.c_str());
    // A table at 1000 with a 200-byte database puts the next block at 1216, where CopyBytes has
    // left the stream. The library is optional: without it, or when its copy fails, the result is
    // still true.
    const int64_t next = static_cast<int64_t>(position) + 16 + length;
    if (count >= 2 && next + 8 <= end && ReadU32(in.get(), kind) && ReadU32(in.get(), length) &&
        kind == kDumpCodecLibrary && length > 0 && static_cast<int64_t>(length) <= end - next - 8)
        CopyBytes(in.get(), libraryPath, length);
    return true;
}

// May run twice, as the destructor calls it again. The module is closed before its file and folder
// go, and the dump files go while their folder's name is still known.
void RuzIruLibrary::Shutdown() {
    Unload(true);
    SetRuzIruModule(nullptr, "");
    RemoveDumpTempFiles();
    if (!folder_.empty()) {
        DeleteFolderTree(folder_);
        ::rmdir(folder_.c_str());
        folder_.clear();
    }
}
