#include "CommandBarText.h"

#include <cctype>
#include <fstream>
#include <sstream>

namespace {
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::vector<std::string> Words(std::string_view text) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && IsBlank(text[i]))
            ++i;
        const size_t start = i;
        while (i < text.size() && !IsBlank(text[i]))
            ++i;
        if (i > start)
            words.emplace_back(text.substr(start, i - start));
    }
    return words;
}

// The pieces a line buffer of piece + 1 bytes reads: each ends after a line
// feed or after piece characters.
template <class Fn> void ForEachPiece(std::string_view text, size_t piece, Fn fn) {
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t lf = text.find('\n', pos);
        const size_t lineEnd = lf == std::string_view::npos ? text.size() : lf + 1;
        const size_t end = std::min(lineEnd, pos + piece);
        fn(text.substr(pos, end - pos));
        pos = end;
    }
}
} // namespace

bool SameTextNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

std::string CommandNameExistsText(const std::string& name) {
    return "Command Name : " + name + " has already existed.";
}

CommandList ParseCommandList(std::string_view text, std::vector<std::string>& duplicates) {
    CommandList list;
    ForEachPiece(text, kCommandListPieceChars, [&](std::string_view piece) {
        const std::string_view line = Trim(piece);
        if (line.empty() || line.substr(0, 2) == "//")
            return;
        const std::vector<std::string> words = Words(line);
        std::string normalised;
        for (size_t i = 0; i < words.size(); ++i)
            normalised += (i ? " " : "") + words[i];
        const std::string& name = words.back();
        for (const std::string& existing : list.names) {
            if (SameTextNoCase(existing, name)) {
                duplicates.push_back(name);
                return;
            }
        }
        list.lines.push_back(std::move(normalised));
        list.names.push_back(name);
    });
    return list;
}

bool ReadCommandFile(const std::string& path, std::string& text, size_t maxBytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::string data;
    char buffer[65536];
    while (in) {
        in.read(buffer, sizeof buffer);
        data.append(buffer, static_cast<size_t>(in.gcount()));
        if (data.size() > maxBytes)
            return false;
    }
    if (in.bad())
        return false;
    text = std::move(data);
    return true;
}

bool LoadCommandList(const std::string& path, CommandList& list, std::vector<std::string>& duplicates) {
    std::string text;
    if (!ReadCommandFile(path, text))
        return false;
    list = ParseCommandList(text, duplicates);
    return true;
}

std::vector<std::string> ParseAtCommandFile(std::string_view text, std::vector<std::string>& existing) {
    std::vector<std::string> added;
    ForEachPiece(text, kAtCommandPieceChars, [&](std::string_view piece) {
        if (!piece.empty() && piece.back() == '\n')
            piece.remove_suffix(1);
        if (!piece.empty() && piece.back() == '\r')
            piece.remove_suffix(1);
        if (piece.empty())
            return;
        for (const std::string& entry : existing) {
            if (SameTextNoCase(entry, piece))
                return;
        }
        existing.emplace_back(piece);
        added.emplace_back(piece);
    });
    return added;
}

bool ParseCommandIndex(std::string_view text, int& index) {
    text = Trim(text);
    if (text.empty() || text.size() > 3)
        return false;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    if (value > 255)
        return false;
    index = value;
    return true;
}

CommandLineFields SplitCommandLine(std::string_view line) {
    CommandLineFields fields;
    const std::vector<std::string> words = Words(line);
    if (words.empty())
        return fields;
    fields.name = words.back();
    if (words.size() >= 2)
        fields.module = words[0];
    if (words.size() >= 3)
        fields.index = words[1];
    for (size_t i = 2; i + 1 < words.size(); ++i)
        fields.text += (i > 2 ? " " : "") + words[i];
    return fields;
}
