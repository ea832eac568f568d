/*
 * Turns a comment table into text and back. Export builds the whole text in memory and writes it
 * in one go. Import checks the header and the log position before it touches the table, then runs
 * a state machine over the lines and adds an entry once the next heading or the end of the file
 * shows that its text is complete. The keywords export writes are the ones import tests for, so
 * the two must change together.
 */
#include "CommentFile.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>

#include "StdioFile.h"

namespace {

constexpr size_t kLineBuffer = 256; // lines are read in chunks of at most 255 characters

using File = StdioFile;

void TrimRight(std::string& s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n' ||
                          s.back() == '\v' || s.back() == '\f'))
        s.pop_back();
}

bool LineStartsWith(const char* line, const char* prefix) {
    return std::strncmp(line, prefix, std::strlen(prefix)) == 0;
}

} // namespace

const char* CommentFileHeading(int32_t kind) {
    switch (kind) {
    case 0:
        return "--[Layer1 Trace]-----------------------------------------\n";
    case 1:
        return "--[System Trace]-----------------------------------------\n";
    case 2:
        return "--[Primitive]--------------------------------------------\n";
    case 3:
        return "--[Lumbrix Information]----------------------------------------\n";
    default:
        return "";
    }
}

bool ExportCommentFile(const CommentTable& table, CommentFileRecords& records, const std::string& path,
                       std::string& error) {
    File f(std::fopen(path.c_str(), "w"));
    if (!f) {
        char text[4096];
        std::snprintf(text, sizeof text, "Can't create file : %s. Error code: %d", path.c_str(), errno);
        error = text;
        return false;
    }
    // The last PS record identifies the log: with 5 records n is 4. With none the line reads "-1
    // 0", and import likewise takes 0 as the position of a negative n.
    const int64_t n = records.PsRecordCount() - 1;
    const int64_t position = n >= 0 ? records.PsLogPosition(n) : 0;
    std::string out = std::string(kCommentFileHeader) + "\n";
    out += std::to_string(n) + " " + std::to_string(position) + "\n\n";
    for (const CommentItem& original : table.Items()) {
        const char* heading = CommentFileHeading(original.kind);
        std::string lines;
        // An item without a heading or a readable record is left out, and the export still
        // succeeds.
        if (!*heading || !records.RecordLines(original, lines))
            continue;
        // The trailer goes onto a copy, so the table's own text stays without it.
        CommentItem item = original;
        AppendCommentTrailer(item);
        out += heading;
        out += "LumbrixId: " + std::to_string(item.kind) + " " + std::to_string(item.index) + " " +
               std::to_string(static_cast<int64_t>(item.localTime)) + "\n";
        out += "Message: " + item.message + "\n";
        out += lines;
        out += "Comment:\n";
        out += item.text + "\n\n";
    }
    const bool written = std::fwrite(out.data(), 1, out.size(), f.get()) == out.size();
    // Buffered data may reach the disk only in fclose, so a full disk can show up here first.
    // release() keeps f from closing the stream a second time.
    const bool closed = std::fclose(f.release()) == 0;
    if (!written || !closed) {
        char text[4096];
        std::snprintf(text, sizeof text, "Can't create file : %s. Error code: %d", path.c_str(), errno);
        error = text;
        return false;
    }
    return true;
}

bool ImportCommentFile(CommentTable& table, CommentFileRecords& records, const std::string& path,
                       std::string& error) {
    File f(std::fopen(path.c_str(), "r"));
    if (!f) {
        error = kCommentOpenFailedText;
        return false;
    }
    char line[kLineBuffer];
    if (!std::fgets(line, sizeof line, f.get()) || std::strcmp(line, (std::string(kCommentFileHeader) + "\n").c_str()) != 0) {
        error = kCommentHeaderFailedText;
        return false;
    }
    long long n = 0;
    long long position = 0;
    // Record n must exist but need not be the last, so a log that has grown since the export still
    // matches while that record keeps its position.
    if (std::fscanf(f.get(), "%lld %lld", &n, &position) != 2 || n >= records.PsRecordCount() ||
        (n >= 0 ? records.PsLogPosition(n) : 0) != position) {
        error = kCommentLogMismatchText;
        return false;
    }
    int state = 0;
    bool fault = false;
    CommentItem item;
    // The blank line that export puts after the text is trimmed before the trailer is parsed. The
    // reset matters because state 4 appends to item.text.
    auto addEntry = [&] {
        TrimRight(item.message);
        TrimRight(item.text);
        ParseCommentTrailer(item);
        table.AddComment(item.kind, item.localTime, item.index, item.message, item.text, item.time, item.group);
        item.Reset();
    };
    // State 0 looks for a heading, 1 wants the id line, 2 the message, 3 skips the record's lines
    // and 4 collects the text. The kind comes from the id line, not from the heading's words.
    while (!fault && std::fgets(line, sizeof line, f.get())) {
        switch (state) {
        case 0:
            if (LineStartsWith(line, "--["))
                state = 1;
            break;
        case 1: {
            int kind = 0;
            int index = 0;
            long long localTime = 0;
            if (std::sscanf(line, "LumbrixId: %d %d %lld", &kind, &index, &localTime) != 3 || localTime == 0 ||
                !CommentTable::IsKeptKind(kind) || index < 0 || !records.HasRecord(kind, index)) {
                fault = true;
                break;
            }
            item.kind = kind;
            item.index = index;
            // Export wrote the time as a signed number; the cast restores values above the signed
            // range that were written as negative.
            item.localTime = static_cast<uint64_t>(localTime);
            state = 2;
            break;
        }
        case 2:
            if (!LineStartsWith(line, "Message:")) {
                fault = true;
                break;
            }
            // "Message: " is 9 characters, so at most 246 of a 255-character chunk are kept; state
            // 3 passes over the rest.
            item.message = std::strlen(line) > 9 ? std::string(line + 9) : std::string();
            state = 3;
            break;
        case 3:
            if (LineStartsWith(line, "Comment:"))
                state = 4;
            break;
        case 4:
            if (LineStartsWith(line, "--[")) {
                addEntry();
                state = 1;
            } else {
                // A line of 300 characters arrives as 255 and then the rest; appending joins them
                // again.
                item.text += line;
            }
            break;
        }
    }
    if (fault) {
        error = kCommentEntryFailedText;
        return false;
    }
    // No heading follows the last entry, so it is added here.
    if (state == 4 && !item.text.empty())
        addEntry();
    return true;
}
