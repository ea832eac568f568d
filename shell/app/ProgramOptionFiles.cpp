#include "ProgramOptionFiles.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "IniFile.h"
#include "ProgramFolder.h"

namespace {
constexpr char kParseL1Section[] = "[LUMBRIX_PARSE_L1]";

// The whole file; false when it cannot be read (missing: missingIsEmpty
// decides).
bool ReadFileText(const std::string& path, bool missingIsEmpty, std::string& text) {
    text.clear();
    std::error_code error;
    if (missingIsEmpty && !std::filesystem::exists(path, error) && !error)
        return true;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}
// The first position of word in text, ASCII letters compared without case.
size_t FindNoCase(const std::string& text, const std::string& word) {
    auto lower = [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); };
    const auto at = std::search(text.begin(), text.end(), word.begin(), word.end(),
                                [&](char a, char b) { return lower(static_cast<unsigned char>(a)) ==
                                                             lower(static_cast<unsigned char>(b)); });
    return at == text.end() ? std::string::npos : static_cast<size_t>(at - text.begin());
}

} // namespace

std::string UpliftSettingsPath() {
    return GetProgramFolder() + "/Uplift/Uplift.ini";
}

std::string ProgramConfigPath() {
    return GetProgramFolder() + "/config.ini";
}

std::string RewriteUpdateCheckSetting(const std::string& path, bool disabled) {
    std::string text;
    if (!ReadFileText(path, false, text))
        return "Failed to open Uplift.ini.";
    std::string out;
    out.reserve(text.size() + 32);
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t end = text.find('\n', pos);
        const std::string line = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        if (line.rfind("check_update", 0) == 0)
            out += disabled ? "check_update = never" : "check_update = 1";
        else
            out += line;
        out += '\n';
        if (end == std::string::npos)
            break;
        pos = end + 1;
    }
    if (!WriteFileAtomically(path, out))
        return "Failed to open tmp Uplift.ini.";
    return {};
}

bool RewriteParseL1Setting(const std::string& path, bool parseL1) {
    std::string text;
    if (!ReadFileText(path, true, text))
        return false;
    // Every old section goes, whatever its letter case (the profile reader
    // takes the first one): a file holding it twice would keep a stale value.
    for (size_t head; (head = FindNoCase(text, kParseL1Section)) != std::string::npos;) {
        const size_t next = text.find('[', head + sizeof(kParseL1Section) - 1);
        text = text.substr(0, head) + (next == std::string::npos ? std::string() : text.substr(next));
    }
    // One blank line before the section, however the rest ends (the one the
    // last rewrite put there included), so that a second rewrite with the
    // same value changes nothing.
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    if (!text.empty())
        text += "\n";
    text += "\n";
    text += kParseL1Section;
    text += "\n";
    text += parseL1 ? "parse_L1=1\n" : "parse_L1=0\n";
    return WriteFileAtomically(path, text);
}
