// Monitor files, information files and their comparison (CtrlBufMonitor.h).
#include "CtrlBufMonitor.h"

#include <cctype>
#include <cstring>
#include <map>
#include <memory>

#include "ByteStream.h"
#include "TextFormat.h"

namespace CtrlBufMonitor {

namespace {

// Files are read a character at a time by this thread only: no stream
// locking per character.
using FilePtr = std::unique_ptr<FILE, int (*)(FILE*)>;

// A failed open gives a null pointer, for which unique_ptr does not call fclose; callers test it
// before use.
FilePtr Open(const std::string& path, const char* mode) {
    return FilePtr(std::fopen(path.c_str(), mode), &std::fclose);
}

// Leaves value untouched on failure and the stream just behind the four bytes on success.
bool Read32At(FILE* f, uint32_t position, uint32_t& value) {
    uint8_t b[4];
    if (std::fseek(f, static_cast<long>(position), SEEK_SET) != 0 || std::fread(b, 1, 4, f) != 4)
        return false;
    value = LoadLe32(b);
    return true;
}

// The next blank-separated word of an information file ("" at its end).
std::string ReadWord(FILE* f) {
    int c = getc_unlocked(f);
    while (c != EOF && std::isspace(c))
        c = getc_unlocked(f);
    std::string word;
    while (c != EOF && !std::isspace(c)) {
        word.push_back(static_cast<char>(c));
        c = getc_unlocked(f);
    }
    // The blank that ended the word is put back, so a line end after the last number is still
    // there for ReadLine, which then sees an empty rest of line.
    if (c != EOF)
        std::ungetc(c, f);
    return word;
}

// A decimal number word (as %d reads it: leading sign and digits).
bool ReadNumber(FILE* f, int& value) {
    const std::string word = ReadWord(f);
    if (word.empty())
        return false;
    // Skips one sign; a word that has no digit right after it is refused, so "-" and "]:" both
    // fail.
    size_t i = word[0] == '-' || word[0] == '+' ? 1 : 0;
    if (i >= word.size() || !std::isdigit(static_cast<unsigned char>(word[i])))
        return false;
    long long v = 0;
    // Clamping after every digit keeps the product far inside long long, whatever the length:
    // "99999999999" ends as 2147483647. Digits stop at the first other character, so "12ab" reads
    // as 12.
    for (; i < word.size() && std::isdigit(static_cast<unsigned char>(word[i])); ++i)
        v = std::min<long long>(v * 10 + (word[i] - '0'), 0x7FFFFFFFLL);
    value = static_cast<int>(word[0] == '-' ? -v : v);
    return true;
}

// One line without its line end; false at the end of the file.
bool ReadLine(FILE* f, std::string& line) {
    line.clear();
    int c = getc_unlocked(f);
    if (c == EOF)
        return false;
    while (c != EOF && c != '\n') {
        line.push_back(static_cast<char>(c));
        c = getc_unlocked(f);
    }
    return true;
}

bool IsBlank(const std::string& line) {
    for (char c : line)
        if (!std::isspace(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// The text after "== " on the first line holding key, without its line end.
bool ValueAfter(const std::string& text, const char* key, std::string& value) {
    const size_t at = text.find(key);
    if (at == std::string::npos)
        return false;
    size_t end = text.find('\n', at);
    if (end == std::string::npos)
        end = text.size();
    // The separator must lie on the key's own line. Without the eq >= end test, a key with no
    // value would take the value of a later line; instead it yields an empty value and still
    // counts as found.
    const size_t eq = text.find("== ", at);
    if (eq == std::string::npos || eq >= end) {
        value.clear();
        return true;
    }
    value = text.substr(eq + 3, end - eq - 3);
    while (!value.empty() && (value.back() == '\r' || value.back() == '\n'))
        value.pop_back();
    return true;
}

// One Used_count line of an information file: the buffer size of the level and how many of the
// buffers listed later belong to it.
struct Level {
    int size = 0;
    int count = 0;
};

// The comparison file's buffer listings.
class Listing {
public:
    explicit Listing(FILE* out) : out_(out) {}
    void Released(int size, const std::string& block) { List(size, block, true); }
    void New(int size, const std::string& block) { List(size, block, false); }
    bool Any() const { return any_; }

private:
    // Writes one block under its size. A size is met first with number 0, since the map creates it
    // so, and only then is the Buffer_size heading written; later blocks of that size follow as
    // (1), (2) and so on. Released and new buffers are numbered apart.
    void List(int size, const std::string& block, bool released) {
        int& number = (released ? released_ : new_)[size];
        if (number == 0)
            std::fprintf(out_, released ? "\nBuffer_size %d [Released]:\n" : "\nBuffer_size %d [New_allocated]:\n",
                         size);
        std::fprintf(out_, released ? "Released_buffer_info(%d): \n" : "New_allocated_buffer_info(%d): \n", number);
        std::fputs(block.c_str(), out_);
        ++number;
        any_ = true;
    }
    FILE* out_;
    std::map<int, int> released_;
    std::map<int, int> new_;
    bool any_ = false;
};

constexpr const char* kParseError = "TCL cmpctrlbufinfofile: Parse control buffer information file error! ";

} // namespace

// Gives a buffer as exactly seven lines, without its numbered heading. ReadNextBufBlock relies on
// the seven lines, ValueAfter on the "== " separators, and the comparison on equal buffers giving
// equal text, so a change of layout must be made in all of them.
std::string RecordBlock(uint32_t startAddress, const std::string& fileName, uint32_t line, uint32_t allocId,
                        uint32_t size, uint32_t ticksAlloc, uint32_t reserved) {
    const std::string indent(29, ' ');
    std::string block;
    block += indent + FormatText("start_address == 0x%x\n", startAddress);
    block += indent + "file_name     == " + fileName + "\n";
    block += indent + FormatText("line          == 0x%x\n", line);
    block += indent + FormatText("alloc_id      == 0x%x\n", allocId);
    block += indent + FormatText("size          == 0x%x\n", size);
    block += indent + FormatText("ticks_alloc   == 0x%x\n", ticksAlloc);
    block += indent + FormatText("reserved      == 0x%x\n", reserved);
    return block;
}

// Checks the header field by field, then writes the type, the levels and the buffers in the order
// in which CompareCtrlBufInfoFiles reads them. Each failure appends its reason to report and
// returns false; the files close themselves on every return.
bool ConvertBufMonitorFile(const std::string& command, const std::string& monitorPath, const std::string& infoPath,
                           std::string& report) {
    const char* cmd = command.c_str();
    const char* path = monitorPath.c_str();
    FilePtr in = Open(monitorPath, "rb");
    if (!in) {
        report += FormatText("TCL %s: Can't open file %s!\r\n", cmd, path);
        return false;
    }
    FilePtr out = Open(infoPath, "w");
    if (!out) {
        report += FormatText("TCL %s: Can't open file %s!\r\n", cmd, infoPath.c_str());
        return false;
    }
    uint8_t header[kHeaderSize];
    if (std::fread(header, 1, sizeof header, in.get()) != sizeof header) {
        report += FormatText("TCL %s: Failed to retrieve the header of the check control buffer monitor file %s!\r\n",
                         cmd, path);
        return false;
    }
    // Little-endian words in this order: pattern, type, version, header size, the positions of the
    // level total, the level table and the buffer records, and the reserved word. The positions
    // count from the start of the file.
    uint32_t h[8];
    for (int i = 0; i < 8; ++i)
        h[i] = LoadLe32(header + 4 * i);
    if (h[0] != kSpecialPattern) {
        report += FormatText(
            "TCL %s: The special pattern in the header of the check control buffer monitor file %s is incorrect!\r\n",
            cmd, path);
        return false;
    }
    if (h[1] != kCtrlBufType && h[1] != kFlc2BufType) {
        report += FormatText("TCL %s: The type in the header of the check control buffer monitor file %s is incorrect!\r\n",
                         cmd, path);
        return false;
    }
    if (h[2] != kVersion) {
        report += FormatText("TCL %s: The version %d in the header of the check control buffer monitor file %s is not 1!\r\n",
                         cmd, static_cast<int>(h[2]), path);
        return false;
    }
    if (h[3] != kHeaderSize) {
        report += FormatText(
            "TCL %s: The header size %d in the header of the check control buffer monitor file %s is not %d!\r\n", cmd,
            static_cast<int>(h[3]), path, static_cast<int>(kHeaderSize));
        return false;
    }
    if (h[7] != kReserved) {
        report += FormatText(
            "TCL %s: The reserved field in the header of the check control buffer monitor file %s is not "
            "0xFFFFFFFF!\r\n",
            cmd, path);
        return false;
    }
    FILE* o = out.get();
    std::fputs(h[1] == kCtrlBufType ? "Buffer_type: MONITOR_CTRL_BUF_TYPE\n" : "Buffer_type: MONITOR_FLC2_BUF_TYPE\n",
               o);
    uint32_t levels = 0;
    if (!Read32At(in.get(), h[4], levels)) {
        report += FormatText("TCL %s: Failed to read the total levels in the check control buffer monitor file %s!\r\n",
                         cmd, path);
        return false;
    }
    std::fprintf(o, "  total_levels: %d\n", static_cast<int>(levels));
    // Entries of 8 bytes (size, then used count) lie one after another, so one seek serves the
    // whole loop. The total comes from the file, but a short read ends the loop with a failure, so
    // a huge total cannot run beyond the file's end.
    const bool atTable = std::fseek(in.get(), static_cast<long>(h[5]), SEEK_SET) == 0;
    for (uint32_t i = 0; i < levels; ++i) {
        uint8_t entry[8];
        if (!atTable || std::fread(entry, 1, 8, in.get()) != 8) {
            report += FormatText(
                "TCL %s: Failed to read the information of level %d in the check control buffer monitor file %s!\r\n",
                cmd, static_cast<int>(i), path);
            return false;
        }
        std::fprintf(o, "  Used_count[ %d ]: %d\n", static_cast<int>(LoadLe32(entry)),
                     static_cast<int>(LoadLe32(entry + 4)));
    }
    if (std::fseek(in.get(), static_cast<long>(h[6]), SEEK_SET) == 0) {
        uint8_t r[kRecordSize];
        // Records have no count of their own: they run to the end of the file, and an incomplete
        // last one is dropped.
        for (int n = 0; std::fread(r, 1, kRecordSize, in.get()) == kRecordSize; ++n) {
            const char* name = reinterpret_cast<const char*>(r + 4);
            // The name may fill its field with no closing zero, so its length is bounded by the
            // field size.
            const std::string fileName(name, strnlen(name, kFileNameSize));
            std::fprintf(o, "  Allocated_buffer_info(%d): \n", n);
            std::fputs(RecordBlock(LoadLe32(r), fileName, LoadLe32(r + 36), LoadLe32(r + 40), LoadLe32(r + 44),
                                   LoadLe32(r + 48), LoadLe32(r + 52))
                           .c_str(),
                       o);
        }
    }
    return true;
}

// Decides whether a buffer takes part in the comparison: its file_name must be in validNames,
// where an empty set accepts every name. A block without a file_name line never counts.
bool BlockCounts(const std::string& block, const std::set<std::string>& validNames) {
    std::string name;
    if (block.empty() || !ValueAfter(block, "file_name", name))
        return false;
    return validNames.empty() || validNames.count(name) != 0;
}

// False has two meanings that callers must tell apart by text: empty means the file has ended,
// filled means a block was read but does not count. The stream has moved past the block in the
// second case, and counter grows only on true.
bool ReadNextBufBlock(FILE* file, std::string& text, const std::set<std::string>& validNames, int& counter) {
    text.clear();
    std::string line;
    // Up to the block's first line: blank lines and the numbered heading.
    for (;;) {
        if (!ReadLine(file, line))
            return false;
        if (!IsBlank(line) && line.find("Allocated_buffer_info") == std::string::npos)
            break;
    }
    text = line + "\n";
    // The first line is already held, so six more complete the seven of RecordBlock; a file that
    // ends early gives a shorter block.
    for (int i = 1; i < 7 && ReadLine(file, line); ++i)
        text += line + "\n";
    if (!BlockCounts(text, validNames))
        return false;
    ++counter;
    return true;
}

// Compares two information files as a merge over their levels. Buffers found only in the first
// file are listed as released, those only in the second as new. Returns 0 once a comparison was
// made, whatever its outcome, and 1 when a file cannot be opened or parsed.
int CompareCtrlBufInfoFiles(const std::string& path1, const std::string& path2, const std::string& savePath,
                            const std::vector<std::string>& validNames, std::string& report) {
    const std::set<std::string> valid(validNames.begin(), validNames.end());
    FilePtr f1 = Open(path1, "r"), f2 = Open(path2, "r");
    FilePtr out(nullptr, &std::fclose);
    // Both inputs are opened before the save file, because opening that one for writing empties
    // it; a missing input thus leaves an earlier result as it was.
    for (const auto& [file, path] : {std::pair{&f1, &path1}, std::pair{&f2, &path2}}) {
        if (!*file) {
            report += FormatText("%sFailed to open file %s!\r\n", kParseError, path->c_str());
            return 1;
        }
    }
    out = Open(savePath, "w");
    if (!out) {
        report += FormatText("%sFailed to open file %s!\r\n", kParseError, savePath.c_str());
        return 1;
    }
    FILE* files[2] = {f1.get(), f2.get()};
    const std::string* paths[2] = {&path1, &path2};
    std::string type[2];
    for (int k = 0; k < 2; ++k) {
        if (ReadWord(files[k]) != "Buffer_type:") {
            report += FormatText("%sFailed to find \"Buffer_type:\"in %s!\r\n", kParseError, paths[k]->c_str());
            return 1;
        }
        type[k] = ReadWord(files[k]);
    }
    if (type[0] != type[1]) {
        report += FormatText("%sThe Buffer_type is different in %s and %s!\r\n", kParseError, path1.c_str(), path2.c_str());
        return 1;
    }
    FILE* o = out.get();
    std::fprintf(o, "Compare 2 control buffer information files:\n    %s\n    %s\n", path1.c_str(), path2.c_str());
    std::fprintf(o, "Buffer_type: %s\n", type[0].c_str());
    std::vector<Level> levels[2];
    for (int k = 0; k < 2; ++k) {
        int total = 0;
        if (ReadWord(files[k]) != "total_levels:" || !ReadNumber(files[k], total)) {
            report += FormatText("%sFailed to find \"total_levels:\"in %s!\r\n", kParseError, paths[k]->c_str());
            return 1;
        }
        for (int i = 0; i < total; ++i) {
            Level level;
            const std::string word = ReadWord(files[k]);
            const bool sizeRead = ReadNumber(files[k], level.size);
            // Steps over the "]:" between the numbers: "Used_count[ 64 ]: 3" splits into the words
            // "Used_count[", "64", "]:" and "3".
            ReadWord(files[k]);
            const bool countRead = ReadNumber(files[k], level.count);
            if (word.find("Used_count") == std::string::npos || !sizeRead || !countRead) {
                report += FormatText("%sFailed to get the Used_count of level %dth in %s!\r\n", kParseError, i,
                                 paths[k]->c_str());
                return 1;
            }
            levels[k].push_back(level);
        }
    }
    if (!validNames.empty()) {
        std::fputs("Difference of the valid used buffer number:( ", o);
        for (const std::string& name : validNames)
            std::fprintf(o, "%s ", name.c_str());
        std::fputs("related): ", o);
    } else {
        std::fputs("*If:\n*1. the difference of total used buffer number is 0,\n*2. there are only 1 new allocated "
                   "buffer and 1 released buffer,\n*3. both these 2 buffers belong to \"tst_mod_func.c\" and have "
                   "the same line number,\n*the difference of total used buffer number could be equal to \"Same\" "
                   "because these 2 buffers are allocated to query control buffer information.\n",
                   o);
        std::fputs("Difference of total used buffer number: ", o);
    }
    // The outcome is known only after all buffers are read, yet belongs above them. Its position
    // is kept and 14 blanks hold the place, enough for the 11 characters of the longest int.
    const long field = std::ftell(o);
    std::fputs("              \n", o);

    // These count all accepted buffers of each file, matched ones too, so their difference is that
    // of the totals.
    int n1 = 0, n2 = 0;
    Listing listing(o);
    std::string block;
    // A used count is only a bound: every walk below stops where its file
    // ends (an empty block), however many buffers the level line claims.
    auto onlyIn = [&](int k, const Level& level) {
        // Takes a whole level that the other file lacks. Buffers that do not count must still be
        // read, since the next level's blocks start right behind them.
        for (int j = 0; j < level.count; ++j) {
            const bool counts = ReadNextBufBlock(files[k], block, valid, k == 0 ? n1 : n2);
            if (block.empty())
                break;
            if (!counts)
                continue;
            if (k == 0)
                listing.Released(level.size, block);
            else
                listing.New(level.size, block);
        }
    };
    // The merge expects sizes to ascend in both files and the blocks to follow in level order.
    // With sizes 64, 128 against 64, 256, the 64s are compared, 128 is released and 256 is new.
    size_t i = 0, k = 0;
    while (i < levels[0].size() && k < levels[1].size()) {
        const Level& a = levels[0][i];
        const Level& b = levels[1][k];
        if (a.size < b.size) {
            onlyIn(0, a);
            ++i;
        } else if (a.size > b.size) {
            onlyIn(1, b);
            ++k;
        } else {
            // b2 holds the second file's next unmatched block across turns of the loop. With A, B,
            // C against A, C: A matches A, B differs from C and is released while C stays held,
            // then C matches C. Three against two gives the outcome "1".
            std::string b2;
            bool haveB2 = false, b2Counts = false;
            int read2 = 0;
            for (int j = 0; j < a.count; ++j) {
                const bool b1Counts = ReadNextBufBlock(files[0], block, valid, n1);
                if (block.empty())
                    break;
                // Once the second file's level is used up and nothing is held, the remaining
                // blocks of the first go straight to the released list.
                if (haveB2 || read2 < b.count) {
                    if (!haveB2) {
                        b2Counts = ReadNextBufBlock(files[1], b2, valid, n2);
                        ++read2;
                        haveB2 = true;
                    }
                    if (block == b2) {
                        // Both blocks are spent, so the next turn reads a new one from each file.
                        haveB2 = false;
                        continue;
                    }
                }
                if (b1Counts)
                    listing.Released(a.size, block);
            }
            // A block still held here was read but never matched, and the loop below starts behind
            // it, so it must be listed first.
            if (haveB2 && b2Counts)
                listing.New(b.size, b2);
            for (; read2 < b.count; ++read2) {
                const bool counts = ReadNextBufBlock(files[1], b2, valid, n2);
                if (b2.empty())
                    break;
                if (counts)
                    listing.New(b.size, b2);
            }
            ++i;
            ++k;
        }
    }
    for (; i < levels[0].size(); ++i)
        onlyIn(0, levels[0][i]);
    for (; k < levels[1].size(); ++k)
        onlyIn(1, levels[1][k]);
    // Any listed buffer rules out "Same": one released and one new buffer with all others equal
    // give "0", which is_ccbu_result_same then examines in the file.
    const std::string outcome = listing.Any() ? std::to_string(n1 - n2) : "Same";
    report += outcome;
    // Overwrites blanks in place, so the buffer listings behind the field do not move.
    if (field >= 0 && std::fseek(o, field, SEEK_SET) == 0)
        std::fputs(outcome.c_str(), o);
    return 0;
}

// Judges a comparison file and appends "1" or "0" to report. "1" allows at most one released and
// one new buffer, each from tst_mod_func.c and both with the same line value. The return value
// only tells whether the file could be read, not the verdict.
bool CheckCcbuResultFile(const std::string& path, std::string& report) {
    FilePtr f = Open(path, "r");
    if (!f) {
        report += FormatText("TCL is_ccbu_result_same: Parse ccbu result file error! Failed to open file %s!\r\n",
                         path.c_str());
        return false;
    }
    int released = 0, fresh = 0;
    // seen stays false until the first buffer heading, because the explanatory text above the
    // listings also contains the word "line" and would otherwise be taken for a value.
    bool seen = false, ok = true, haveLine = false;
    std::string line, firstLine, value;
    while (ok && ReadLine(f.get(), line)) {
        if (line.size() > kMaxResultLine) {
            report += FormatText("TCL is_ccbu_result_same: Parse ccbu result file error! A line of %s is longer than %d "
                             "characters!\r\n",
                             path.c_str(), static_cast<int>(kMaxResultLine));
            return false;
        }
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.find("Released_buffer_info") != std::string::npos) {
            seen = true;
            // A second heading of the same kind makes ok false, which ends the loop with the
            // verdict "0".
            ok = ++released < 2;
        } else if (line.find("New_allocated_buffer_info") != std::string::npos) {
            seen = true;
            ok = ++fresh < 2;
        } else if (seen && line.find("file_name") != std::string::npos) {
            ValueAfter(line, "file_name", value);
            ok = value == "tst_mod_func.c";
        } else if (seen && line.find("line") != std::string::npos) {
            // The file_name test comes first in the chain, so a source name that contains "line"
            // does not reach this branch.
            ValueAfter(line, "line", value);
            // The first line value is only remembered; the other buffer's value is compared with
            // it as text, for example "0x1a" with "0x1a".
            if (!haveLine) {
                firstLine = value;
                haveLine = true;
            } else {
                ok = value == firstLine;
            }
        }
    }
    report += ok ? "1" : "0";
    return true;
}

} // namespace CtrlBufMonitor
