#pragma once
// The texts behind the command bars, without windows: the proprietary
// command-list file, the AT command file, the index of a proprietary command
// and the fields of a command line.
//
//   CommandList list;
//   std::vector<std::string> existing;  // names reported as duplicates
//   if (LoadCommandList(path, list, existing)) ... list.lines / list.names
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One normalised line per command (words joined by single spaces) and its
// name (the line's last word), in file order.
struct CommandList {
    std::vector<std::string> lines;
    std::vector<std::string> names;
};

// Lines are read in chunks of at most this many characters (as a 200-byte
// line buffer reads them).
constexpr size_t kCommandListChunkChars = 199;
// The AT command file's chunks (a 100-byte buffer).
constexpr size_t kAtCommandChunkChars = 99;

// Parses the text of a command-list file: tabs count as spaces, blank lines
// and lines that begin with "//" (after leading blanks) are skipped; a name
// equal to an earlier one ignoring case is appended to duplicates and its
// line is not taken.
CommandList ParseCommandList(std::string_view text, std::vector<std::string>& duplicates);
// Command files are read only up to this size.
constexpr size_t kCommandFileMaxBytes = 16u << 20;
// Reads and parses the file; false when it cannot be opened or read, is no
// regular file or is larger than kCommandFileMaxBytes (the list is then left
// alone, *error says why), and when progress->cancel is set meanwhile (the
// list left alone, no error).
// How far a command-list load has come, for a thread that shows it while
// another loads: the file's bytes read plus those parsed, of twice its size.
// cancel, set by that thread, ends the load soon (false, no error).
struct CommandListProgress {
    std::atomic<int64_t> total{0};
    std::atomic<int64_t> done{0};
    std::atomic<bool> cancel{false};
};
bool LoadCommandList(const std::string& path, CommandList& list, std::vector<std::string>& duplicates,
                     std::string* error = nullptr, CommandListProgress* progress = nullptr);
// The duplicate report for one name.
std::string CommandNameExistsText(const std::string& name);
// The one report of a load's duplicates: the text for one name when there is
// one, else their count and the first kReportedDuplicateNames different
// names ("3 command names have already existed: go, stop."), so that a list
// full of repeats gives one message rather than one each.
constexpr size_t kReportedDuplicateNames = 5;
std::string CommandNamesExistText(const std::vector<std::string>& duplicates);

// The chunks of an AT command file (each line without its final line feed,
// split into chunks of at most 99 characters) that are not yet in existing,
// compared ignoring case; empty chunks are skipped. The chunks are appended
// to existing too.
std::vector<std::string> ParseAtCommandFile(std::string_view text, std::vector<std::string>& existing);
// Reads a whole regular text file (at most maxBytes); false when it cannot be
// read, with the reason in *error (CommandFileTooLargeText when too large).
bool ReadCommandFile(const std::string& path, std::string& text, size_t maxBytes = kCommandFileMaxBytes,
                     std::string* error = nullptr);
// The report of a command file over the size limit.
std::string CommandFileTooLargeText(const std::string& path, size_t maxBytes);

// The index of a proprietary command: a whole number 0 to 255 (blanks
// around it allowed); false for anything else.
bool ParseCommandIndex(std::string_view text, int& index);

// A command line's fields: the first word is the module, the second the
// index, the words before the last the string, the last word the name. A
// single word is only the name (no module); two words are module and name.
struct CommandLineFields {
    std::string module;
    std::string index;
    std::string text;
    std::string name;
};
CommandLineFields SplitCommandLine(std::string_view line);

// Equal ignoring ASCII case.
bool SameTextNoCase(std::string_view a, std::string_view b);
