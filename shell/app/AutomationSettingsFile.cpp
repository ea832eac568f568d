/*
 * Reads an automation .ini file into the settings and picks the mode word for the start-up.
 * ParseSettingFile checks and loads the file, then SettingFileParser takes the keys in a fixed
 * order and stops at the first wrong one, whose text becomes the return value. The workspace is
 * opened before the other keys are read, since it loads into the same settings that those keys
 * then override. The dump list is reached only when no mode word matched, and CollectDumpFiles
 * expands the folders named in it.
 */
#include "AutomationSettingsFile.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <new>

#include "CommandLineDispatch.h" // HasExactExtension
#include "IniFile.h"
#include "RegData.h"
#include "SerialPorts.h"

namespace {

constexpr char kSection[] = "Lumbrix";

constexpr char kNoSettingFile[] = "The setting file doesn't exist.";
constexpr char kSettingFileUnreadable[] = "Failed to parse setting file.\nThe setting file cannot be read.";
constexpr char kNoWorkspace[] = "Failed to parse setting file.\nThe Workspace file doesn't exist.";
constexpr char kWorkspaceUnreadable[] = "Failed to parse setting file.\nThe Workspace file cannot be read.";
constexpr char kNoDatabase[] = "Failed to parse setting file.\nThe Database doesn't exist.";
constexpr char kDatabaseTooLong[] = "Failed to parse setting file.\nThe Database path is too long.";
constexpr char kSetDatabase[] = "Failed to parse setting file.\nPlease set Database path.";
constexpr char kPortWrong[] = "Failed to parse setting file.\nThe COM port setting is wrong.";
constexpr char kNoPort[] = "Failed to parse setting file.\nThe COM port doesn't exist.";
constexpr char kBaudWrong[] = "Failed to parse setting file.\nThe Baud Rate setting is wrong.";
constexpr char kFlowWrong[] = "Failed to parse setting file.\nThe Flow Ctrl setting is wrong.";
constexpr char kGpsPortWrong[] = "Failed to parse setting file.\nThe GPS COM port setting is wrong.";
constexpr char kNoGpsPort[] = "Failed to parse setting file.\nThe GPS COM port doesn't exist.";
constexpr char kConnectModeWrong[] = "Failed to parse setting file.\nThe Connect Mode setting is wrong.";
constexpr char kSlaveDatabaseTooLong[] = "Failed to parse setting file.\nThe SlaveDatabase path is too long.";
constexpr char kDumpListNoMemory[] = "Failed to new enough size for Dump File.";

// Compared as text, so "09600" is refused although it is the same number as "9600".
constexpr const char* kBaudRates[] = {"2400",   "4800",   "9600",   "14400",  "19200",  "57600",
                                      "115200", "230400", "460800", "921600", "1500000"};

// Pairs the text accepted for "Connect Mode" with the number stored in connMode.
struct ConnectMode {
    const char* name;
    int kind;
};
// Two names share kind 2, so the stored number does not tell which name the file used.
constexpr ConnectMode kConnectModes[] = {
    {"None", 0},
    {"Split L1/PS", 1},
    {"Smart Phone Logging", 2},
    {"Smart Phone USB Logging (MD 1)", 2},
    {"Smart Phone USB Logging (MD 2)", 3},
    {"Smart Phone USB Logging (MD 2 external modem)", 4},
    {"Kiva Mode Logging (MD 1)", 5},
    {"Kiva Mode Logging (MD 2)", 6},
};

// Found without regard to case but returned in this spelling, so "dnt" in the file comes back as
// "DNT".
constexpr const char* kModeWords[] = {"UnitTestonTarget", "L1Validation", "DNT"};

// stat follows links, so a link to a regular file counts as one.
bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// True for folders and devices too. Together with IsRegularFile it separates "doesn't exist" from
// "cannot be read" for the settings file.
bool PathExists(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

// One pair of enclosing braces removed.
std::string StripBraces(const std::string& value) {
    // "{/data/my db}" becomes "/data/my db" and "{}" becomes empty. The size test also keeps
    // front() and back() away from an empty string.
    if (value.size() >= 2 && value.front() == '{' && value.back() == '}')
        return value.substr(1, value.size() - 2);
    return value;
}

// A fixed list rather than isspace, which depends on the locale and is undefined for negative char
// values.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string Trim(const std::string& text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// A value shorter than three characters compares unequal rather than throwing, so a true result
// also guarantees that ComNumber may skip three characters.
bool HasComPrefix(const std::string& value) {
    return value.compare(0, 3, "COM") == 0;
}

// Decimal conversion of the text after "COM", as atoi would do it (leading
// blanks, a sign, the digits up to the first other character; 0 without
// digits); out-of-range values are clamped and so never name a port.
int ComNumber(const std::string& value) {
    // HasComPrefix must have accepted the value first. "COM7" gives 7 and "COM" alone gives 0. The
    // two tests below matter where long is wider than int, because the plain cast could turn a
    // huge number into a valid port.
    const long number = std::strtol(value.c_str() + 3, nullptr, 10);
    if (number > INT_MAX)
        return INT_MAX;
    if (number < INT_MIN)
        return INT_MIN;
    return static_cast<int>(number);
}

// 0 stands for an unknown word, which ReadFlowControl reports as an error. The match is exact, so
// "hardware" is unknown as well.
int FlowControl(const std::string& value) {
    if (value == "Hardware")
        return 1;
    if (value == "Software")
        return 2;
    return 0;
}

// 0 means the text is not in the table, which works as a marker because no listed rate is 0.
int BaudRate(const std::string& value) {
    for (const char* rate : kBaudRates) {
        if (value == rate)
            return std::atoi(rate);
    }
    return 0;
}

// The items of a dump list: braced texts (spaces allowed) and texts up to the
// next space; what is left at the end, when not empty, is the last item.
std::vector<std::string> SplitDumpList(const std::string& list) {
    std::vector<std::string> items;
    // Example: "{/a b} /c" first finds '}' at 5 and takes "/a b", then the trimmed rest "/c" has
    // no space and becomes the last item.
    std::string rest = Trim(list);
    while (!rest.empty()) {
        size_t close = std::string::npos;
        std::string item;
        if (rest.front() == '{') {
            close = rest.find('}', 1);
            if (close != std::string::npos)
                item = rest.substr(1, close - 1);
        } else {
            // Only a space separates items. A tab inside the list stays part of its item, though
            // Trim removes it at either end.
            close = rest.find(' ');
            if (close != std::string::npos)
                item = rest.substr(0, close);
        }
        // This is also where an opening brace without a closing one ends up: the whole rest, brace
        // included, becomes one item.
        if (close == std::string::npos) {
            items.push_back(rest);
            break;
        }
        // "{}" gives an empty item, which is dropped.
        if (!item.empty())
            items.push_back(item);
        // At least the character at close is consumed in each round, so the loop comes to an end.
        rest = Trim(rest.substr(close + 1));
    }
    return items;
}

// One pass over one settings file. The members are references to the caller's objects, so a parser
// must not outlive the call that made it. The Read functions share one contract: a missing key
// returns true and leaves the target alone, a wrong value returns false with error set, and the
// target is written only after its value passed.
class SettingFileParser {
public:
    SettingFileParser(const AutomationSettingsInput& input, const IniFile& ini, RegData& settings,
                      bool& autoConnect, AutomationSettingsOutput& output)
        : input_(input), ini_(ini), settings_(settings), autoConnect_(autoConnect), output_(output) {}

    // The result is an error text, a mode word, "OpenDump" or empty, all in one string, so the
    // caller has to tell them apart by their content.
    std::string Run() {
        const std::string workspace = Value("Workspace");
        if (!workspace.empty()) {
            const std::string path = StripBraces(workspace);
            if (!PathExists(path))
                return kNoWorkspace;
            output_.workspaceChosen = true;
            if (!input_.openWorkspace || !input_.openWorkspace(path))
                return kWorkspaceUnreadable;
        }

        const std::string database = Value("Database");
        if (!database.empty()) {
            const std::string path = StripBraces(database);
            if (!IsRegularFile(path))
                return kNoDatabase;
            // "/db/main.x" gives the folder "/db", and a bare file name gives an empty folder.
            const size_t slash = path.rfind('/');
            const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
            if (!settings_.SetDatabasePath(path) || !settings_.SetDatabaseFolder(folder))
                return kDatabaseTooLong;
        } else if (Value("Dump File").empty()) {
            // The database may be left out only when the file has a dump list to read.
            return kSetDatabase;
        }

        // Only clears the flag, so any value other than "false" leaves the caller's choice
        // standing.
        if (EqualsNoCase(Value("Connect"), "false"))
            autoConnect_ = false;

        std::string error;
        // The chain stops at the first failure, so the order here decides which error the user
        // sees, and targets read before it keep their new values. Only "Port" accepts the USB
        // word.
        if (!ReadPort("Port", true, settings_.comPort, kPortWrong, kNoPort, error) ||
            !ReadPort("Port_L1", false, settings_.l1ComPort, kPortWrong, kNoPort, error) ||
            !ReadBaudRate("Baud Rate", settings_.baudRate, error) ||
            !ReadBaudRate("Baud Rate_L1", settings_.l1BaudRate, error) ||
            !ReadFlowControl("Flow Control", settings_.flowControl, error) ||
            !ReadFlowControl("Flow Control_L1", settings_.l1FlowControl, error) ||
            !ReadPort("GPS Port", false, settings_.gpsComPort, kGpsPortWrong, kNoGpsPort, error) ||
            !ReadConnectMode(error))
            return error;

        const std::string slave = Value("SlaveDatabase");
        // Whether this file exists is not tested here. CLumbrixApp::GetDatabasePath does that
        // before a document opens and asks the user when it is missing.
        if (!slave.empty() && !settings_.SetDatabasePath2(slave))
            return kSlaveDatabaseTooLong;
        // Any value but "true" leaves the flag as it was, for instance as the workspace set it.
        if (EqualsNoCase(Value("DNTTraceFcore"), "true"))
            settings_.mailrunFcore = 1;
        if (EqualsNoCase(Value("DNTTraceL2Coprocessor"), "true"))
            settings_.mailrunL2Copro = 1;

        const std::string mode = Value("Mode");
        // A match returns before the dump list is read, so with a mode word no dump files are
        // queued and conversionType stays unset.
        for (const char* word : kModeWords) {
            if (EqualsNoCase(mode, word))
                return word;
        }

        try {
            const std::string list = Value("Dump File");
            if (list.empty())
                return {};
            for (const std::string& item : SplitDumpList(list)) {
                // A single file may be a .dmp or a .ptd. Everything else is tried as a folder, so
                // a file of another kind fails there and lands among the unlisted items.
                if (IsRegularFile(item) &&
                    (HasExactExtension(item, ".dmp") || HasExactExtension(item, ".ptd"))) {
                    output_.dumpFiles.push_back(item);
                } else if (!CollectDumpFiles(item, output_.dumpFiles)) {
                    output_.unlistedDumpItems.push_back(item);
                }
            }
        } catch (const std::bad_alloc&) {
            // Running out of memory is a notice and not an error: the empty word lets the start-up
            // go on as logging, and items queued so far stay in the output.
            output_.notice = kDumpListNoMemory;
            return {};
        }

        const std::string conversion = Value("Conversion Type");
        // Case counts here, unlike in "Mode": "ps" gives 0.
        output_.conversionType = conversion == "PS" ? 1 : conversion == "L1" ? 2 : 0;
        return "OpenDump";
    }

private:
    // The value of a key; empty when it is missing (an empty value counts as
    // a missing key, as with the profile functions).
    // A value ends at a NUL byte, as the file system sees a path: a path
    // that went on behind it would name one folder to the walk and another
    // to the file system (and walk the same folder for ever).
    std::string Value(const char* key) const {
        std::string value = ini_.GetString(kSection, key, "");
        if (const size_t nul = value.find('\0'); nul != std::string::npos)
            value.resize(nul);
        return value;
    }

    bool PortExists(int port) {
        // The optional separates "not enumerated yet" from "no ports found", so a machine without
        // ports is not enumerated again for each port key.
        if (!ports_) {
            std::vector<int> ports;
            if (input_.existingPorts)
                ports = *input_.existingPorts;
            else
                EnumComPorts(ports);
            ports_ = std::move(ports);
        }
        return std::find(ports_->begin(), ports_->end(), port) != ports_->end();
    }

    bool ReadPort(const char* key, bool usbAutoConnect, int32_t& target, const char* wrongText,
                  const char* missingText, std::string& error) {
        const std::string value = Value(key);
        if (value.empty())
            return true;
        if (usbAutoConnect && EqualsNoCase(value, "USB Auto Connect")) {
            // Port 0 is how the USB choice is stored.
            target = 0;
            return true;
        }
        if (!HasComPrefix(value)) {
            error = wrongText;
            return false;
        }
        const int port = ComNumber(value);
        // The existence test also catches text without digits, since "COMx" yields 0, and the
        // clamped numbers.
        if (!PortExists(port)) {
            error = missingText;
            return false;
        }
        target = port;
        return true;
    }

    bool ReadBaudRate(const char* key, int32_t& target, std::string& error) {
        const std::string value = Value(key);
        if (value.empty())
            return true;
        const int rate = BaudRate(value);
        if (rate == 0) {
            error = kBaudWrong;
            return false;
        }
        target = rate;
        return true;
    }

    bool ReadFlowControl(const char* key, int32_t& target, std::string& error) {
        const std::string value = Value(key);
        if (value.empty())
            return true;
        const int flow = FlowControl(value);
        if (flow == 0) {
            error = kFlowWrong;
            return false;
        }
        target = flow;
        return true;
    }

    bool ReadConnectMode(std::string& error) {
        const std::string value = Value("Connect Mode");
        if (value.empty())
            return true;
        for (const ConnectMode& mode : kConnectModes) {
            // The whole name must match, including case and the text in brackets.
            if (value == mode.name) {
                settings_.connMode = mode.kind;
                return true;
            }
        }
        error = kConnectModeWrong;
        return false;
    }

    const AutomationSettingsInput& input_;
    const IniFile& ini_;
    RegData& settings_;
    bool& autoConnect_;
    AutomationSettingsOutput& output_;
    std::optional<std::vector<int>> ports_;
};

} // namespace

std::string ParseSettingFile(const AutomationSettingsInput& input, RegData& settings, bool& autoConnect,
                             AutomationSettingsOutput& output) {
    if (!PathExists(input.path))
        return kNoSettingFile;
    // Tested before opening because opening a FIFO for reading would wait until something writes
    // to it.
    if (!IsRegularFile(input.path))
        return kSettingFileUnreadable;
    std::ifstream in(input.path, std::ios::binary);
    if (!in)
        return kSettingFileUnreadable;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return kSettingFileUnreadable;
    const IniFile ini(text);
    return SettingFileParser(input, ini, settings, autoConnect, output).Run();
}

bool CollectDumpFiles(const std::string& folder, std::vector<std::string>& files) {
    // opendir and lstat stop at a NUL, so the path would name a shorter one there than in the
    // strings built from it.
    if (folder.find('\0') != std::string::npos)
        return false;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return false;
    // Names are gathered and the folder closed before any sub-folder is entered, so a deep tree
    // does not hold one open handle per level.
    std::vector<std::string> names;
    bool ok = true;
    for (;;) {
        // readdir returns null both at the end and on an error. Only errno tells them apart, so it
        // has to be cleared before each call.
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            if (errno != 0)
                ok = false;
            break;
        }
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    // After a read error none of this folder's files are queued, because the name list may be
    // incomplete.
    if (!ok)
        return false;

    std::sort(names.begin(), names.end());
    // Both "/a" and "/a/" give the prefix "/a/".
    const std::string prefix = !folder.empty() && folder.back() == '/' ? folder : folder + "/";
    for (const std::string& name : names) {
        const std::string path = prefix + name;
        struct stat st {};
        // lstat reports a link as a link, so a link to a folder never reaches the recursion below
        // and a loop of links cannot trap the walk.
        if (::lstat(path.c_str(), &st) != 0)
            continue; // gone since the listing
        if (S_ISDIR(st.st_mode)) {
            // The failure is remembered for the result while the remaining entries are still
            // collected.
            if (!CollectDumpFiles(path, files))
                ok = false;
            continue;
        }
        // For a link, stat replaces st with the target's data, so the file test below judges the
        // target. A link to a folder passes this line but is no regular file and is dropped.
        if (S_ISLNK(st.st_mode) && ::stat(path.c_str(), &st) != 0)
            continue; // a dangling link
        // Only .dmp files are taken from folders; a .ptd file has to be named in the list itself.
        if (S_ISREG(st.st_mode) && HasExactExtension(name, ".dmp"))
            files.push_back(path);
    }
    return ok;
}
