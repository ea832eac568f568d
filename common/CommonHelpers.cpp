/*
 * Copies and deletes folder trees, makes temporary names, formats times and ids, shortens texts to
 * a width, tests COM ports and shows error boxes. Failures come back as 0, -1, false or an empty
 * string; the functions that make temporary file names also report them through
 * ShowCommonMessageBox, which calls the installed hook or writes to the debugger output. The hook
 * is guarded by a mutex, while the name probe and the L1 item texts are plain statics that live as
 * long as the process. The tree functions recurse and do not descend through symbolic links.
 */
#include "CommonHelpers.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "DebugOutput.h"
#include "LogFormatVersion.h"
#include "NumberText.h"
#include "ProgramFolder.h"
#include "SerialPorts.h"
#include "SystemError.h"
#include "TargetTypeDB.h"
#include "TraceFilterSet.h"

namespace {

constexpr char kTempNameFailed[] = "Failed to get temp file name.";
constexpr char kErrorCaption[] = "ERROR";
// The last number both temp-name functions try; it is 270F in the hex names.
constexpr int kMaxNameNumber = 9999;

// A static inside a function is built on first use, so the hook also works when it is set during
// the start-up of another source file.
std::mutex& BoxMutex() {
    static std::mutex m;
    return m;
}
// Read or change the hook only while holding BoxMutex.
CommonMessageBox& BoxHook() {
    static CommonMessageBox box;
    return box;
}

// Keeps a single slash between the parts: "/tmp/" and "a" give "/tmp/a", as "/tmp" and "a" do.
std::string JoinPath(const std::string& folder, const std::string& name) {
    if (!folder.empty() && folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

// Copies one regular file over target (created or truncated); false on any failure.
bool CopyOneFile(const std::string& source, const std::string& target) {
    // open follows a symbolic link, which is how CopyFolderTree copies a link as the file it
    // names.
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat st {};
    // The check is made on the open descriptor, so it concerns the very file that will be read. It
    // also turns away folders, which can be opened for reading.
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return false;
    }
    // The source's permission bits, narrowed by the umask, apply only when the target is created;
    // an existing target keeps its own.
    const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, st.st_mode & 0777);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = true;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(in, buf, sizeof buf);
        if (n == 0)
            break;
        if (n < 0) {
            // A signal interrupted the call before any data came; the read is simply repeated.
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        // write may take less than it was given. If 40000 of 65536 bytes go out, the next round
        // writes the other 25536 from offset 40000.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buf + done, static_cast<size_t>(n - done));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                ok = false;
                break;
            }
            done += w;
        }
        // The break after a write error leaves only the inner loop, so the outer one has to be
        // ended here.
        if (!ok)
            break;
    }
    ::close(in);
    // Some file systems report a write error only on close, so its result counts too. After a
    // failure the partly written target stays in place.
    if (::close(out) != 0)
        ok = false;
    return ok;
}

} // namespace

// ----------------------------------------------------------- message boxes

void SetCommonMessageBox(CommonMessageBox box) {
    std::lock_guard<std::mutex> lock(BoxMutex());
    BoxHook() = std::move(box);
}

void ShowCommonMessageBox(std::string_view text, std::string_view caption) {
    CommonMessageBox box;
    {
        std::lock_guard<std::mutex> lock(BoxMutex());
        // The hook is copied under the lock and called after it is released. A modal box can stay
        // open for long, and a hook that itself sets or shows a box would otherwise block on the
        // mutex.
        box = BoxHook();
    }
    if (box) {
        box(text, caption);
        return;
    }
    std::string line(caption);
    line += ": ";
    line += text;
    line += '\n';
    OutputDebugString(line);
}

void ShowLastSystemError() {
    // The error text is fetched before anything else, because later calls could change the
    // thread's error code.
    const std::string text = LastSystemErrorText();
    ShowCommonMessageBox(text, kErrorCaption);
}

// ------------------------------------------------------- files and folders

int FileExists(const std::string& path) {
    struct stat st {};
    // stat follows links, so a link whose target is gone counts as missing.
    return !path.empty() && ::stat(path.c_str(), &st) == 0 ? 1 : 0;
}

int IsDotOrDotDot(std::string_view name) {
    return name == "." || name == ".." ? 1 : 0;
}

// A failure does not stop the copy: the remaining entries are still tried, and 0 only says that at
// least one step failed.
int CopyFolderTree(const std::string& source, const std::string& target) {
    DIR* dir = ::opendir(source.c_str());
    if (!dir)
        return 0;
    bool ok = true;
    for (;;) {
        // readdir returns null both at the end and on an error; errno tells them apart, but only
        // if it was zero before the call.
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            if (errno != 0)
                ok = false; // a listing error ends the listing
            break;
        }
        if (IsDotOrDotDot(entry->d_name))
            continue;
        const std::string from = JoinPath(source, entry->d_name);
        const std::string to = JoinPath(target, entry->d_name);
        struct stat st {};
        // lstat looks at the link itself, so a link to a folder is never entered and cannot lead
        // the recursion in circles.
        if (::lstat(from.c_str(), &st) != 0) {
            ok = false;
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            struct stat existing {};
            // A subfolder that is already there is merged into, but a file of that name is a
            // failure. errno is tested before stat, which could overwrite it.
            if (::mkdir(to.c_str(), 0777) != 0 &&
                !(errno == EEXIST && ::stat(to.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode))) {
                ok = false;
                continue;
            }
            if (!CopyFolderTree(from, to))
                ok = false;
        } else if (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) {
            // A link is copied as the file it names; a link to anything else fails.
            if (!CopyOneFile(from, to))
                ok = false;
        } else {
            ok = false;
        }
    }
    ::closedir(dir);
    return ok ? 1 : 0;
}

// Errors below the folder need no bookkeeping: whatever could not be deleted makes the final rmdir
// fail, since that removes only an empty folder.
int DeleteFolderTree(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir) {
        for (;;) {
            const dirent* entry = ::readdir(dir);
            if (!entry)
                break;
            if (IsDotOrDotDot(entry->d_name))
                continue;
            const std::string path = JoinPath(folder, entry->d_name);
            struct stat st {};
            // With lstat a link to a folder is not taken for a folder, so it is unlinked and its
            // target is left alone.
            if (::lstat(path.c_str(), &st) != 0)
                continue;
            if (S_ISDIR(st.st_mode))
                DeleteFolderTree(path);
            else
                ::unlink(path.c_str());
        }
        ::closedir(dir);
    }
    return ::rmdir(folder.c_str()) == 0 ? 1 : 0;
}

int32_t GetFileSizeByName(const std::string& path) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return -1;
    // The casts keep the low 32 bits: 5 GiB gives 1073741824, and 3 GiB gives -1073741824 because
    // the top bit becomes the sign.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(st.st_size)));
}

int GetModuleFolder(std::string& folder) {
    std::string f = GetExecutableFolder();
    if (f.empty())
        return 0;
    // Stops at one character so that the root folder stays "/". The caller's string is written
    // only on success.
    while (f.size() > 1 && f.back() == '/')
        f.pop_back();
    folder = f;
    return 1;
}

std::string GetLumbrixFolder() {
    std::string f = GetProgramFolder();
    if (f.empty())
        return {};
    if (f.back() != '/')
        f += '/';
    return f;
}

// Holds the probe, which returns true when a name is taken; an empty one makes
// GetUniqueTempFileName ask FileExists.
std::function<bool(const std::string&)>& UniqueTempNameProbe() {
    static std::function<bool(const std::string&)> probe;
    return probe;
}

void SetUniqueTempNameProbe(std::function<bool(const std::string& path)> probe) {
    UniqueTempNameProbe() = std::move(probe);
}

std::string MakePrivateTempFolder(const std::string& prefix) {
    const char* base = std::getenv("TMPDIR");
    // A TMPDIR that is set but empty counts as unset. mkdtemp replaces the six X in place, so it
    // needs this writable string.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + prefix + "-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        return {};
    // mkdtemp asks for 0700, which the umask could narrow.
    ::chmod(pattern.c_str(), 0700);
    return pattern;
}

// Returns a name without making the file: folder "/tmp", base "log" and ext "txt" give
// "/tmp/log_0.txt", or "/tmp/log_1.txt" if the first is taken.
std::string GetUniqueTempFileName(const std::string& folder, const std::string& base,
                                  const std::string& ext) {
    const auto& probe = UniqueTempNameProbe();
    for (int n = 0; n <= kMaxNameNumber; ++n) {
        std::string name = JoinPath(folder, base + "_" + std::to_string(n) + "." + ext);
        if (probe ? !probe(name) : !FileExists(name))
            return name;
    }
    ShowCommonMessageBox(kTempNameFailed, kErrorCaption);
    return {};
}

int GetTempFileNameInTempPath(std::string& path) {
    std::string folder = GetLumbrixFolder();
    // The temporary folder is used only when the program folder is unknown.
    if (folder.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        folder = tmp && *tmp ? tmp : "/tmp";
        struct stat st {};
        if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            ShowCommonMessageBox("Failed to get Lumbrix path.", kErrorCaption);
            return 0;
        }
    }
    for (int n = 0; n <= kMaxNameNumber; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "Lum%04X.TMP", static_cast<unsigned>(n));
        const std::string candidate = JoinPath(folder, name);
        // O_EXCL makes the check and the creation a single step, so two processes cannot get the
        // same file. Mode 0600 keeps it to its owner.
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            path = candidate;
            return 1;
        }
    }
    ShowCommonMessageBox(kTempNameFailed, kErrorCaption);
    return 0;
}

// ------------------------------------------------------ time and numbers

void FileTimeToText(FileTime time, std::string& text, bool withDate) {
    // Cleared first, so both early returns leave an empty text and not the caller's old one.
    text.clear();
    if (!LogFormatVersion().IsAtLeast(3, 3))
        return;
    SystemTime st;
    if (!FileTimeToSystemTime(time, &st))
        return;
    // "%02hu:%02hu:%02hu:%03hu" and with the date " %04hu/%02hu/%02hu",
    // written without printf (every converted record's line has one).
    const struct {
        uint16_t value;
        int width;
        // The separator written ahead of the number; 0 writes none, as for the hour.
        char before;
    } parts[] = {{st.hour, 2, 0},   {st.minute, 2, ':'}, {st.second, 2, ':'}, {st.milliseconds, 3, ':'},
                 {st.year, 4, ' '}, {st.month, 2, '/'},  {st.day, 2, '/'}};
    // The first four parts are the time, as in "09:05:07:042"; the date adds the other three.
    for (size_t i = 0; i < (withDate ? 7u : 4u); ++i) {
        if (parts[i].before)
            text.push_back(parts[i].before);
        AppendUnsignedText(text, parts[i].value, parts[i].width);
    }
}

// The comparisons also catch an index beyond the end it moves towards: with maximum 3, forward
// from 3 or from 7 gives 0, and backward from 0 or from -2 gives 3.
void CycleIndex(bool forward, int maximum, int& index) {
    if (forward)
        index = index >= maximum ? 0 : index + 1;
    else
        index = index <= 0 ? maximum : index - 1;
}

int TestFlagByIndex(int index, uint8_t flags) {
    if (index < 0 || index > 2)
        return 0;
    // Flags 6 (binary 110) give 0, 1 and 1 for index 0, 1 and 2.
    return (flags >> index) & 1;
}

bool IsCheckedState(int state) {
    // Only 1 counts as checked; any other value, 2 included, does not.
    return state == 1;
}

// Both ends belong to a range, and no ranges means no restriction. The value stays 64 bits wide,
// so one too large for int32 matches nothing instead of wrapping into a range.
int IsInAnyRange(int64_t value, const std::vector<ValueRange>& ranges) {
    if (ranges.empty())
        return 1;
    for (const ValueRange& r : ranges)
        if (r.minimum <= value && value <= r.maximum)
            return 1;
    return 0;
}

// An empty list of choices stays empty here and so accepts every value, as in the other overload.
int IsInAnyRange(int64_t value, const std::vector<L1ParameterChoice>& choices) {
    std::vector<ValueRange> ranges;
    ranges.reserve(choices.size());
    for (const L1ParameterChoice& c : choices)
        ranges.push_back({static_cast<int32_t>(c.min), static_cast<int32_t>(c.max)});
    return IsInAnyRange(value, ranges);
}

// A null database, a missing enumeration and an unknown id all end in the same fallback, such as
// "MsgID = 25".
std::string GetMessageIdText(const TargetTypeDB* db, int32_t messageId) {
    if (db) {
        if (const EnumContent* e = db->GetMsgTypeEnum()) {
            std::string name;
            if (e->GetName(messageId, name))
                return name;
        }
    }
    return "MsgID = " + std::to_string(messageId);
}

std::vector<std::string>& L1ParamItemTexts() {
    static std::vector<std::string> texts;
    return texts;
}

// On false the caller's text is left as it was.
bool GetL1ParamItemText(int index, std::string& text) {
    const auto& texts = L1ParamItemTexts();
    if (index < 0 || static_cast<size_t>(index) >= texts.size())
        return false;
    text = texts[static_cast<size_t>(index)];
    return true;
}

void IntStringMapInsert(IntStringMap& map, int32_t key, const std::string& value) {
    // emplace does nothing for a key already present; operator[] with an assignment would
    // overwrite the stored value.
    map.emplace(key, value);
}

void IntStringMapErase(IntStringMap& map, int32_t key) {
    map.erase(key);
}

int IntStringMapLookup(const IntStringMap& map, int32_t key, std::string& value) {
    auto it = map.find(key);
    if (it == map.end())
        return 0;
    value = it->second;
    return 1;
}

// ----------------------------------------------------------------- strings

int StringEndsWith(const std::string& text, const std::string& suffix) {
    // The size test must come first, or the subtraction would wrap below zero. An empty suffix
    // ends every text.
    return text.size() >= suffix.size() &&
                   text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0
               ? 1
               : 0;
}

void ToLowerAscii(std::string& text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
}

// Works byte by byte, so "ab1K" becomes "011K". The result cannot be turned back: "k" and "ba"
// both give "10".
void ConvertLettersToIndices(std::string& text) {
    std::string out;
    // A letter becomes at most two digits ("z" gives "25"), so twice the length is enough.
    out.reserve(text.size() * 2);
    for (char c : text) {
        if (c >= 'a' && c <= 'z')
            out += std::to_string(c - 'a');
        else
            out += c;
    }
    text.swap(out);
}

// The result is either the caller's own pointer or the thread's buffer, so use or copy it before
// the next call on this thread. A null text is measured as empty and comes back as null if the
// margin fits.
const char* FitTextWithEllipsis(const TextWidthFunction& measure, const char* text, int width, int margin) {
    constexpr size_t kMaxPrefix = 4092;
    static thread_local std::string buffer;
    const std::string_view whole(text ? text : "");
    if (measure(whole) + margin <= width)
        return text;
    const int dots = measure("...");
    // Cuts fall on UTF-8 character starts; widths grow with the prefix, so
    // the longest fitting prefix is found by bisection (the empty prefix is
    // taken when nothing fits).
    auto isStart = [&](size_t n) {
        // UTF-8 continuation bytes have the bits 10xxxxxx, so every other byte starts a character,
        // and so does the end of the text.
        return n == 0 || n >= whole.size() || (static_cast<unsigned char>(whole[n]) & 0xC0) != 0x80;
    };
    auto startAtOrBefore = [&](size_t n) {
        while (!isStart(n))
            --n;
        return n;
    };
    auto fits = [&](size_t n) { return measure(whole.substr(0, n)) + dots + margin <= width; };
    // Both bounds stay on character starts. lo is a prefix that fits, or 0; no prefix longer than
    // hi has to be considered any more.
    size_t lo = 0;
    size_t hi = startAtOrBefore(std::min(whole.size(), kMaxPrefix));
    while (lo < hi) {
        // Rounds up so that mid can reach hi: with lo 4 and hi 5, rounding down would give 4 again
        // and the loop would not end.
        size_t mid = startAtOrBefore(lo + (hi - lo + 1) / 2);
        // Moving back to a character start can land on lo, so the next start is taken. For one
        // three-byte character, lo 0 and hi 3 give 2, back to 0, then on to 3. It cannot pass hi,
        // which is itself a start.
        if (mid == lo) {
            mid = lo + 1;
            while (!isStart(mid))
                ++mid;
        }
        if (fits(mid))
            lo = mid;
        else
            hi = startAtOrBefore(mid - 1);
    }
    buffer.assign(whole.substr(0, lo));
    buffer += "...";
    return buffer.c_str();
}

// --------------------------------------------------------------- COM ports

bool IsUsbModemComPort(int port, const std::string& sysRoot) {
    const std::string device = ComPortToDevice(port);
    // Ports 3000 to 3999 are never taken for modems, whatever driver they have.
    if (device.empty() || port / 1000 == 3)
        return false;
    // Keeps the part after the last slash. Without a slash, rfind returns npos, adding 1 gives 0,
    // and the whole name is used.
    const std::string tty = device.substr(device.rfind('/') + 1);
    char target[PATH_MAX];
    const std::string link = sysRoot + "/class/tty/" + tty + "/device/driver";
    // readlink writes no terminator, so one byte is held back for the zero set below.
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
    if (n <= 0)
        return false;
    target[n] = '\0';
    // The link holds a path to the driver's folder; only its last part, the driver's name, is
    // compared.
    const char* slash = std::strrchr(target, '/');
    return std::strcmp(slash ? slash + 1 : target, "cdc_acm") == 0;
}

bool IsUsbDiagComPort(int port, const std::string& sysRoot, const std::string& devRoot) {
    for (const char* prefix : {"VOREDARA", "RUVADAZ"}) {
        // A fresh list for each prefix, so the ports of one driver do not mix with those of the
        // other.
        std::vector<int> ports;
        EnumComPorts(ports, prefix, sysRoot, devRoot);
        for (int p : ports)
            if (p == port)
                return true;
    }
    return false;
}
