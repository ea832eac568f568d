/*
 * Resolves the program's folders and files, fills the writable folder from the installed defaults,
 * and forwards profile access to the ini functions. The writable path is worked out once and
 * cached under a mutex; file lookups and the profile calls go through GetProgramFolder, so
 * SetProgramFolder redirects them together. The mutex is not recursive and is held while seeding,
 * so SeedFrom and GetDefaultsFolder must not call GetProgramFolder. The runtime folder is separate
 * and is checked again on each call.
 */
#include "ProgramFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "IniFile.h"

namespace fs = std::filesystem;

namespace {
std::mutex& FolderLock() {
    static std::mutex m;
    return m;
}
std::string& CachedFolder() {
    static std::string folder;
    return folder;
}

// An empty variable counts as unset, so an empty XDG_CONFIG_HOME falls back to HOME.
std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? std::string(v) : std::string();
}

void SeedFrom(const std::string& defaults, const std::string& target) {
    std::error_code ec;
    if (defaults.empty() || !fs::is_directory(defaults, ec))
        return;
    // The iterator yields a folder before its contents, so the target folder is created before its
    // files are copied. A failed copy does not end the walk, because increment sets ec anew.
    for (auto it = fs::recursive_directory_iterator(defaults, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        fs::path rel = fs::relative(it->path(), defaults, ec);
        fs::path dst = fs::path(target) / rel;
        if (it->is_directory(ec))
            fs::create_directories(dst, ec);
        else if (!fs::exists(dst, ec))
            fs::copy_file(it->path(), dst, ec);
    }
}
} // namespace

std::string GetExecutableFolder() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec)
        return ".";
    return exe.parent_path().string();
}

std::string GetDefaultsFolder() {
    std::error_code ec;
    const std::string exe = GetExecutableFolder();
    // With the executable in /usr/bin the first candidate resolves to /usr/share/lumbrix/defaults;
    // it wins over a folder beside the executable.
    for (const std::string& candidate : {exe + "/../share/lumbrix/defaults", exe + "/defaults"}) {
        if (fs::is_directory(candidate, ec))
            return fs::weakly_canonical(candidate, ec).string();
    }
    return {};
}

std::string GetProgramFolder() {
    std::lock_guard<std::mutex> lock(FolderLock());
    std::string& folder = CachedFolder();
    if (!folder.empty())
        return folder;
    std::string base = Env("XDG_CONFIG_HOME");
    if (base.empty()) {
        std::string home = Env("HOME");
        base = (home.empty() ? std::string("/tmp") : home) + "/.config";
    }
    folder = base + "/Korvane/Lumbrix";
    std::error_code ec;
    // Must be read before create_directories, after which the folder exists and would not be
    // seeded. An existing folder is left as it is, even if files are missing.
    const bool fresh = !fs::exists(folder, ec);
    fs::create_directories(folder, ec);
    if (fresh)
        SeedFrom(GetDefaultsFolder(), folder);
    return folder;
}

// Does not seed the folder. An empty argument clears the cache, so the next GetProgramFolder reads
// the environment.
void SetProgramFolder(const std::string& folder) {
    std::lock_guard<std::mutex> lock(FolderLock());
    std::error_code ec;
    fs::create_directories(folder, ec);
    CachedFolder() = folder;
}

void ResetProgramFolder() {
    std::lock_guard<std::mutex> lock(FolderLock());
    CachedFolder().clear();
}

std::string ProgramFilePath(const std::string& name) {
    std::string n = name;
    for (char& c : n)
        if (c == '\\')
            c = '/';
    return GetProgramFolder() + "/" + n;
}

std::string FindProgramFile(const std::string& name) {
    std::string n = name;
    for (char& c : n)
        if (c == '\\')
            c = '/';
    std::error_code ec;
    std::string defaults = GetDefaultsFolder();
    // Building this list calls GetProgramFolder, so even a lookup can create and seed that folder.
    for (const std::string& dir : {GetProgramFolder(), GetExecutableFolder(), defaults}) {
        if (dir.empty())
            continue;
        fs::path p = fs::path(dir) / n;
        if (fs::is_regular_file(p, ec))
            return p.string();
    }
    return {};
}

bool SeedProgramFile(const std::string& name) {
    std::string n = name;
    for (char& c : n)
        if (c == '\\')
            c = '/';
    const fs::path target = fs::path(GetProgramFolder()) / n;
    std::error_code ec;
    for (const std::string& dir : {GetExecutableFolder(), GetDefaultsFolder()}) {
        if (dir.empty())
            continue;
        const fs::path source = fs::path(dir) / n;
        if (fs::is_directory(source, ec)) {
            fs::create_directories(target, ec);
            SeedFrom(source.string(), target.string());
            // The first folder that has the name ends the search; the installed defaults are not
            // merged in.
            break;
        }
        if (fs::is_regular_file(source, ec)) {
            if (!fs::exists(target, ec))
                fs::copy_file(source, target, ec);
            break;
        }
    }
    return fs::exists(target, ec);
}

std::string GetRuntimeFolder() {
    std::string base = Env("XDG_RUNTIME_DIR");
    std::string folder =
        base.empty() ? "/tmp/lumbrix-" + std::to_string(static_cast<unsigned>(getuid())) : base + "/lumbrix";
    // The result is ignored because the folder may exist already; lstat below decides, and as it
    // does not follow links, a symbolic link is refused.
    mkdir(folder.c_str(), 0700);
    struct stat st {};
    // Only a folder of our own with no access for others is used.
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid())
        return {};
    // For example 0755 & 077 is 055, so the mode is tightened to 0700.
    if ((st.st_mode & 077) != 0)
        chmod(folder.c_str(), 0700);
    return folder;
}

std::string ProfilePath() {
    return ProgramFilePath("profile.ini");
}

std::string GetProfileString(const std::string& section, const std::string& key, const std::string& def) {
    return GetPrivateProfileString(section, key, def, ProfilePath());
}

int GetProfileInt(const std::string& section, const std::string& key, int def) {
    return GetPrivateProfileInt(section, key, def, ProfilePath());
}

bool WriteProfileString(const std::string& section, const std::string& key, const std::string& value) {
    return WritePrivateProfileString(section, key.c_str(), value.c_str(), ProfilePath());
}

bool WriteProfileInt(const std::string& section, const std::string& key, int value) {
    return WriteProfileString(section, key, std::to_string(value));
}
