#pragma once
// Comparing PS records as text: each record goes into a compare file
// "Cmp<record>.tmp" ("Index:<record>" and a line end, then the record's text
// block) in a private temporary folder of the process (mode 0700, removed
// when the process ends; two running programs never share one), listed in
// the document's temporary files so the document removes it when it closes.
// The pair of files then goes to the compare program (CompareProgram), or,
// without one, to a diff whose text a window shows (one window per command;
// "Compare All" puts every partner's diff into it one after another).
//
// "Compare All" compares a base record with the compare-marked records in
// row order (never the base itself), in groups of at most 50: with more
// partners the user picks the group first.
//
// One object per command; user-interface thread.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "CompareDiffRun.h"
#include "CompareProgram.h"

inline constexpr char kCompareTooManyText[] = "Compare too many files.";

class PsRecordCompare {
public:
    static constexpr int kGroupSize = 50;

    struct Hooks {
        std::function<void(const std::string& text)> showMessage;
        // The document's temporary files.
        std::function<void(const std::string& path)> addTempFile;
        // The text block of a record (nothing for an unreadable one).
        std::function<void(std::string& out, int64_t record)> writeRecordText;
        // More than 50 partners: the group to compare (0 = the first 50);
        // -1 when the user cancelled.
        std::function<int(int partners)> chooseGroup;
        // The default comparison's pairs of one command (its window).
        std::function<void(std::vector<RecordComparePair> pairs, int timeoutMs)> showDiffs;
    };

    PsRecordCompare(Hooks hooks, CompareProgram program);

    // The process's compare folder ("" when it could not be made).
    static const std::string& CompareFolder();
    // The compare file of record n; false after the message when there is
    // no folder.
    bool MakeCompareFileName(int64_t n, std::string& path);
    // Name (added to the temporary files), then "Index:<n>" and the record's
    // text; false after the message.
    bool WriteCompareFile(int64_t n, std::string& path);
    // Compares two compare files: starts the program, or queues the pair for
    // the diff window (Flush). False when the command should end (after the
    // message); a refused start for lack of resources only sets Failed().
    bool CompareFiles(const std::string& first, const std::string& second);
    // Hands the queued diff pairs to their window.
    void Flush();
    bool Failed() const { return failed_; }

    // 40244: two records.
    void ComparePair(int64_t first, int64_t second);
    // 40245 once the base is known: the base with its partners (all of them,
    // or the group the user chose).
    void CompareAll(int64_t base, const std::vector<int64_t>& partners);

    // The partners: the records of rows 0..rows-1 in row order that are
    // marked, without the base.
    static std::vector<int64_t> CollectPartners(int64_t rows, const std::function<int64_t(int64_t row)>& recordOfRow,
                                                const std::vector<int32_t>& marks, int64_t base);
    // The partners of group g: positions 50g .. min(50g + 50, n) - 1.
    static std::vector<int64_t> PartnerGroup(const std::vector<int64_t>& partners, int group);

private:
    // Before a command: a configured program must exist.
    bool ProgramReady();

    Hooks hooks_;
    CompareProgram program_;
    bool failed_ = false;
    std::map<std::string, int64_t> recordOfFile_;
    std::vector<RecordComparePair> pending_;
};
