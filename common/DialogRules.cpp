/*
 * Holds the decisions of several dialogs as functions of their arguments, with no window access
 * and no shared state. Typed text is read in two ways: the sscanf parsers take a leading number
 * and ignore what follows, while the range parsers go through WholeNumber and refuse any leftover
 * character. The check functions answer with an empty string for acceptable input, and the result
 * functions turn a command's outcome into fixed text.
 */
#include "DialogRules.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

// The integer division gives the full blocks and the remainder the tail: 30 messages make no block
// and the single item "1 - 30", while 100 make two blocks and no tail. Zero or a negative count
// gives an empty list.
std::vector<std::string> CompareRangeItems(int messageCount) {
    std::vector<std::string> items;
    if (messageCount <= 0)
        return items;
    const int blocks = messageCount / 50;
    for (int i = 0; i < blocks; ++i)
        items.push_back(std::to_string(50 * i + 1) + " - " + std::to_string(50 * i + 50));
    if (messageCount % 50 != 0)
        items.push_back(std::to_string(50 * blocks + 1) + " - " + std::to_string(messageCount));
    return items;
}

int PartialLoggingValue(int sizeChoice, int local, int peer) {
    if (sizeChoice == 0)
        return 0;
    // Choice 3 with only local set gives 0x80 | (2 << 3) = 0x90. The size takes bits 3 to 5, so
    // choices 1 to 8 fit; choice 9 would already run into the peer bit 0x40.
    return (local ? 0x80 : 0) | (peer ? 0x40 : 0) | ((sizeChoice - 1) << 3);
}

uint32_t ParseHexWord(const std::string& text) {
    unsigned int value = 0;
    // Reading stops at the first non-hex character, so "1Fz" gives 0x1F. A result of 0 means
    // either a typed zero or text that did not parse.
    if (std::sscanf(text.c_str(), "%x", &value) != 1)
        return 0;
    return value;
}

std::optional<int> ParseDecimalInt(const std::string& text) {
    int value = 0;
    if (std::sscanf(text.c_str(), "%d", &value) != 1)
        return std::nullopt;
    return value;
}

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// The text without blanks around it; false when a sign or digit is missing or
// something follows the digits.
bool WholeNumber(const std::string& text, bool allowMinus, long long* value) {
    size_t begin = 0, end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    const std::string core = text.substr(begin, end - begin);
    if (core.empty())
        return false;
    // A plus sign is accepted even where minus is not, so "+5" is a valid unsigned entry but "-0"
    // is refused.
    size_t i = (core[0] == '-' || core[0] == '+') ? 1 : 0;
    if (core[0] == '-' && !allowMinus)
        return false;
    if (i == core.size())
        return false;
    for (size_t k = i; k < core.size(); ++k)
        if (core[k] < '0' || core[k] > '9')
            return false;
    // strtoll reports overflow only through errno and leaves it alone on success, so an old value
    // must be cleared first.
    errno = 0;
    *value = std::strtoll(core.c_str(), nullptr, 10);
    return errno == 0;
}

std::string RangePrompt(long long low, long long high) {
    return "Please enter an integer between " + std::to_string(low) + " and " + std::to_string(high) + ".";
}

} // namespace

std::optional<uint32_t> ParseUnsignedInRange(const std::string& text, uint32_t low, uint32_t high,
                                             std::string* prompt) {
    long long value = 0;
    if (!WholeNumber(text, false, &value)) {
        if (prompt)
            *prompt = "Please enter an unsigned integer.";
        return std::nullopt;
    }
    // Compared as long long before narrowing, so 4294967296 is refused as too large and does not
    // wrap to 0. The prompt is written only on failure and may be null.
    if (value < low || value > high) {
        if (prompt)
            *prompt = RangePrompt(low, high);
        return std::nullopt;
    }
    return static_cast<uint32_t>(value);
}

std::optional<int> ParseIntInRange(const std::string& text, int low, int high, std::string* prompt) {
    long long value = 0;
    if (!WholeNumber(text, true, &value)) {
        if (prompt)
            *prompt = "Please enter an integer.";
        return std::nullopt;
    }
    if (value < low || value > high) {
        if (prompt)
            *prompt = RangePrompt(low, high);
        return std::nullopt;
    }
    return static_cast<int>(value);
}

std::string BusMonitorResultText(bool start, bool ok, int status) {
    const std::string verb = start ? "Start" : "Stop";
    // Status 3 counts as a failure even with ok set and falls to the default text, together with
    // status 0. With ok set, any other status reports success.
    if (ok && status != 3)
        return verb + " BM succeed.";
    switch (status) {
    case 1:
        return verb + " BM failed. Receive wrong report data.\r\n";
    case 2:
        return verb + " BM failed. Timeout. The operation may be not successful.\r\n";
    default:
        return verb +
               " BM failed. Can't send Config BM command. \nPlease see [View] -> [Lumbrix information]";
    }
}

std::string SpConfigCheck(int threshold, int interval) {
    if (threshold == 0 && interval == 0)
        return "buffer size or time can't be 0.";
    if (threshold < 1 || threshold > 100)
        return "buffer size should be 1~100.";
    return {};
}

std::string SpConfigResultText(bool ok, int status) {
    if (ok && status != 3)
        return "Config smart phone succeeded.";
    switch (status) {
    case 1:
        return "Config smart phone failed. Received wrong report data.\r\nPlease see the return_code in "
               "[View] -> "
               "[Lumbrix information].\r\n";
    case 2:
        return "Config smart phone failed. Timeout. The operation may be not successful.\r\nPlease set "
               "filter all "
               "off and try again.\r\n";
    default:
        return "Config smart phone failed. Can't to send command.\r\nPlease see [View] -> [Lumbrix "
               "information].\r\n";
    }
}

std::string CutExtension(const std::string& path) {
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    // The dot counts only after the last slash: "/a.b/log" stays whole, while "/a.b/x.lmg" becomes
    // "/a.b/x".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path;
    return path.substr(0, dot);
}

std::string InitialFolderOf(const std::string& text) {
    const size_t slash = text.rfind('/');
    // A slash at position 0 is treated like none, so "/a.txt" comes back whole, whereas
    // "/logs/a.txt" gives "/logs/".
    if (slash == std::string::npos || slash == 0)
        return text;
    return text.substr(0, slash + 1);
}

std::string ExportFilterCheck(int kind, const std::string& name, const std::string& path) {
    if (kind == 0 && name.empty())
        return "Invalid filter name.";
    if (path.empty())
        return "Invalid output path.";
    return {};
}

std::string ExportFilterIniName(const std::string& name) {
    if (name.empty())
        return {};
    // The limit applies to the name alone, so the result can reach 259 bytes with its ending.
    return name.substr(0, kMaxExportFilterName) + ".ini";
}

bool CodecLibraryReloadNeeded(int oldSource, const std::string& oldPath, int newSource,
                              const std::string& newPath) {
    // The paths are compared as text, so two spellings of the same file also ask for a reload.
    return oldSource != newSource || oldPath != newPath;
}
