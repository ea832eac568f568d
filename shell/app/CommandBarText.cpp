/*
 * Parses command-list and AT command text into commands and filters out repeats. A load reads the
 * whole file into memory, parses it chunk by chunk, and hands the list over only if neither step
 * was cancelled. Duplicate detection keys a hash set by lower-cased text, while the results keep
 * the file's own spelling. An optional progress object is shared with another thread through
 * relaxed atomics: this code adds to done and polls cancel. The public parse and read functions
 * run the same code with a null progress.
 */
#include "CommandBarText.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <unordered_set>

#include <sys/stat.h>

#include "RegularFile.h"

namespace {
bool IsLineBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsLineBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsLineBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The words of text (runs of non-blanks) as views into it; words is
// emptied first, its room kept for the next line.
void SplitWords(std::string_view text, std::vector<std::string_view>& words) {
    words.clear();
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && IsLineBlank(text[i]))
            ++i;
        const size_t start = i;
        while (i < text.size() && !IsLineBlank(text[i]))
            ++i;
        if (i > start)
            words.push_back(text.substr(start, i - start));
    }
}

std::vector<std::string> Words(std::string_view text) {
    std::vector<std::string_view> views;
    SplitWords(text, views);
    return {views.begin(), views.end()};
}

// The key two texts equal ignoring ASCII case share.
std::string FoldedKey(std::string_view text) {
    std::string key(text);
    for (char& c : key)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

// The chunks a line buffer of chunk + 1 bytes reads: each ends after a line
// feed or after chunk characters.
template <class Fn> void ForEachChunk(std::string_view text, size_t chunk, Fn fn) {
    // With chunk 199, a 250-character line and its line feed come out as 199 and 52 characters, so
    // the rest of an overlong line reaches fn as a line of its own. A line of exactly 199
    // characters is followed by a chunk holding just its line feed. The line feed stays in the
    // chunk, so pos moves on each round as long as chunk is above zero.
    size_t pos = 0;
    while (pos < text.size()) {
        // The line feed is looked for within the chunk only: a long line
        // costs its length once, not once per chunk.
        const std::string_view window = text.substr(pos, chunk);
        const size_t lf = window.find('\n');
        const size_t end = lf == std::string_view::npos ? pos + window.size() : pos + lf + 1;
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

std::string CommandNamesExistText(const std::vector<std::string>& duplicates) {
    if (duplicates.size() == 1)
        return CommandNameExistsText(duplicates.front());
    std::vector<std::string> first;
    bool more = false;
    for (const std::string& name : duplicates) {
        // At most kReportedDuplicateNames entries are kept, so this linear search stays cheap on a
        // long list. The comparison is exact: go and Go are two different names here.
        if (std::find(first.begin(), first.end(), name) != first.end())
            continue;
        if (first.size() == kReportedDuplicateNames) {
            more = true;
            break;
        }
        first.push_back(name);
    }
    std::string text = std::to_string(duplicates.size()) + " command names have already existed: ";
    for (size_t i = 0; i < first.size(); ++i)
        text += (i ? ", " : "") + first[i];
    return text + (more ? ", ..." : ".");
}

namespace {
// Progress is counted in steps of this many bytes.
constexpr int64_t kProgressStepBytes = 64 * 1024;

bool Cancelled(const CommandListProgress* progress) {
    return progress && progress->cancel.load(std::memory_order_relaxed);
}

CommandList ParseCommandListCounted(std::string_view text, std::vector<std::string>& duplicates,
                                    CommandListProgress* progress) {
    CommandList list;
    std::unordered_set<std::string> taken; // the names so far, folded
    int64_t uncounted = 0;
    bool cancelled = false;
    std::vector<std::string_view> words; // one line's, its room kept
    ForEachChunk(text, kCommandListChunkChars, [&](std::string_view chunk) {
        if (cancelled)
            return;
        // Bytes are gathered in uncounted so that the shared counter is touched about once per 64
        // KB rather than once per chunk. The cancel flag is polled at the same point; once it is
        // seen, the remaining chunks return at the top of the lambda.
        if (progress && (uncounted += static_cast<int64_t>(chunk.size())) >= kProgressStepBytes) {
            progress->done.fetch_add(uncounted, std::memory_order_relaxed);
            uncounted = 0;
            cancelled = Cancelled(progress);
        }
        const std::string_view line = Trim(chunk);
        if (line.empty() || line.substr(0, 2) == "//")
            return;
        SplitWords(line, words);
        std::string normalised;
        normalised.reserve(line.size());
        for (size_t i = 0; i < words.size(); ++i) {
            if (i)
                normalised += ' ';
            normalised += words[i];
        }
        const std::string_view name = words.back();
        // The first spelling wins: after go, a later GO goes to duplicates and adds neither a line
        // nor a name, which keeps lines and names the same length.
        if (!taken.insert(FoldedKey(name)).second) {
            duplicates.emplace_back(name);
            return;
        }
        list.lines.push_back(std::move(normalised));
        list.names.emplace_back(name);
    });
    // Adds what is left below the last full step; without it, a file under 64 KB would show no
    // parsing progress.
    if (progress)
        progress->done.fetch_add(uncounted, std::memory_order_relaxed);
    return list;
}

bool ReadCommandFileCounted(const std::string& path, std::string& text, size_t maxBytes, std::string* error,
                            CommandListProgress* progress) {
    std::string reason;
    std::unique_ptr<FILE, int (*)(FILE*)> in(OpenRegularFile(path, &reason), &std::fclose);
    if (!in) {
        if (error)
            *error = reason;
        return false;
    }
    struct stat st {};
    // Reading and parsing each count the bytes once, so a 1000-byte file has a total of 2000 and
    // stands at 1000 when reading ends. If fstat fails, total keeps its earlier value.
    if (progress && ::fstat(::fileno(in.get()), &st) == 0)
        progress->total.store(2 * static_cast<int64_t>(st.st_size), std::memory_order_relaxed);
    std::string data;
    char buffer[65536];
    for (;;) {
        const size_t got = std::fread(buffer, 1, sizeof buffer, in.get());
        data.append(buffer, got);
        if (progress)
            progress->done.fetch_add(static_cast<int64_t>(got), std::memory_order_relaxed);
        if (Cancelled(progress))
            return false;
        // The limit applies to the bytes actually read, not to the size fstat gave. Exactly
        // maxBytes passes, and data can exceed the limit by at most one buffer before the read
        // stops.
        if (data.size() > maxBytes) {
            if (error)
                *error = CommandFileTooLargeText(path, maxBytes);
            return false;
        }
        // A short read means end of file or an error; ferror tells them apart after the loop,
        // before text is touched.
        if (got < sizeof buffer)
            break;
    }
    if (std::ferror(in.get())) {
        if (error)
            *error = path + ": read error";
        return false;
    }
    text = std::move(data);
    return true;
}
} // namespace

CommandList ParseCommandList(std::string_view text, std::vector<std::string>& duplicates) {
    return ParseCommandListCounted(text, duplicates, nullptr);
}

bool ReadCommandFile(const std::string& path, std::string& text, size_t maxBytes, std::string* error) {
    return ReadCommandFileCounted(path, text, maxBytes, error, nullptr);
}

std::string CommandFileTooLargeText(const std::string& path, size_t maxBytes) {
    return "The command file " + path + " is larger than " + std::to_string(maxBytes >> 20) +
           " MB and was not loaded.";
}

bool LoadCommandList(const std::string& path, CommandList& list, std::vector<std::string>& duplicates,
                     std::string* error, CommandListProgress* progress) {
    std::string text;
    if (!ReadCommandFileCounted(path, text, kCommandFileMaxBytes, error, progress))
        return false;
    CommandList parsed = ParseCommandListCounted(text, duplicates, progress);
    // A cancel during parsing leaves a partial result, so it is dropped here. duplicates may
    // already have grown by then.
    if (Cancelled(progress))
        return false;
    list = std::move(parsed);
    return true;
}

std::vector<std::string> ParseAtCommandFile(std::string_view text, std::vector<std::string>& existing) {
    std::vector<std::string> added;
    std::unordered_set<std::string> taken;
    for (const std::string& entry : existing)
        taken.insert(FoldedKey(entry));
    ForEachChunk(text, kAtCommandChunkChars, [&](std::string_view chunk) {
        if (!chunk.empty() && chunk.back() == '\n')
            chunk.remove_suffix(1);
        // The line feed has to go first for a CRLF ending to expose the carriage return. Other
        // blanks are kept, so a chunk of spaces counts as an entry.
        if (!chunk.empty() && chunk.back() == '\r')
            chunk.remove_suffix(1);
        if (chunk.empty())
            return;
        if (!taken.insert(FoldedKey(chunk)).second)
            return;
        existing.emplace_back(chunk);
        added.emplace_back(chunk);
    });
    return added;
}

bool ParseCommandIndex(std::string_view text, int& index) {
    text = Trim(text);
    // With at most three characters value cannot exceed 999, so the sum below cannot overflow. 007
    // gives 7, while 0255 is refused for its length and 256 by the range check; index is written
    // only on success.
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
    // For the line "m 5 a b go" this joins a and b into text; with three words or fewer the loop
    // does not run.
    for (size_t i = 2; i + 1 < words.size(); ++i)
        fields.text += (i > 2 ? " " : "") + words[i];
    return fields;
}
