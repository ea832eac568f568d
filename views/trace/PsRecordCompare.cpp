/*
 * Writes records as text files and hands pairs of them either to a configured compare program or
 * to the showDiffs hook. Both entry points write the base file first, check ProgramReady, then
 * pass pairs to CompareFiles and end with Flush. With a program configured, each pair starts it at
 * once; without one, pairs collect in pending_ and Flush delivers them together. recordOfFile_
 * links a path back to its record, so files have to be written before they are compared.
 */
#include "PsRecordCompare.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <mutex>
#include <unordered_set>

#include "MessageStructureDump.h"
#include "PsRecordText.h"
#include "ScopedTempFolder.h"

PsRecordCompare::PsRecordCompare(Hooks hooks, CompareProgram program)
    : hooks_(std::move(hooks)), program_(std::move(program)) {}

const std::string& PsRecordCompare::CompareFolder() {
    // Made on first use by each process (a forked child makes its own and
    // leaves its parent's), removed with everything in it when that process
    // ends.
    static std::mutex lock;
    static std::unique_ptr<ScopedTempFolder> folder;
    // Held over both the test and the creation, so two threads asking at the same time cannot each
    // make a folder.
    std::lock_guard<std::mutex> guard(lock);
    if (!folder || !folder->MadeByThisProcess())
        folder = std::make_unique<ScopedTempFolder>("lumbrix-compare");
    return folder->Path();
}

bool PsRecordCompare::MakeCompareFileName(int64_t n, std::string& path) {
    const std::string& folder = CompareFolder();
    if (folder.empty()) {
        if (hooks_.showMessage)
            hooks_.showMessage("Failed to get Lumbrix path.");
        return false;
    }
    // The name depends only on the record number, so writing the same record again in this process
    // replaces its earlier file.
    path = folder + "/Cmp" + std::to_string(n) + ".tmp";
    return true;
}

bool PsRecordCompare::WriteCompareFile(int64_t n, std::string& path) {
    if (!MakeCompareFileName(n, path))
        return false;
    // The path is reported before the file is opened, so a file that is only partly written is
    // already known to the hook.
    if (hooks_.addTempFile)
        hooks_.addTempFile(path);
    FILE* file = std::fopen(path.c_str(), "w");
    if (!file) {
        std::string message;
        AppendFormat(message, kCantCreateFileText, path.c_str(), errno);
        if (hooks_.showMessage)
            hooks_.showMessage(message);
        return false;
    }
    std::string text = "Index:" + std::to_string(n) + "\n";
    if (hooks_.writeRecordText)
        hooks_.writeRecordText(text, n);
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // Buffered output can fail as late as the close, so both results count. fclose stands first in
    // the condition because a short write would otherwise skip it and leave the file open.
    if (std::fclose(file) != 0 || !written) {
        std::string message;
        AppendFormat(message, kCantCreateFileText, path.c_str(), errno);
        if (hooks_.showMessage)
            hooks_.showMessage(message);
        return false;
    }
    recordOfFile_[path] = n;
    return true;
}

bool PsRecordCompare::ProgramReady() {
    // Without a configured program there is nothing to locate, and the pairs go to the showDiffs
    // hook. Only a configured program whose path comes back empty is refused.
    if (!program_.Configured() || !program_.ProgramPath().empty())
        return true;
    std::string message;
    AppendFormat(message, kStartCompareFailedText, program_.Name().c_str());
    if (hooks_.showMessage)
        hooks_.showMessage(message);
    return false;
}

bool PsRecordCompare::CompareFiles(const std::string& first, const std::string& second) {
    if (!program_.Configured()) {
        // -1 stays for a path that WriteCompareFile did not record.
        RecordComparePair pair{first, second, -1, -1};
        if (auto it = recordOfFile_.find(first); it != recordOfFile_.end())
            pair.firstRecord = it->second;
        if (auto it = recordOfFile_.find(second); it != recordOfFile_.end())
            pair.secondRecord = it->second;
        pending_.push_back(std::move(pair));
        return true;
    }
    int error = 0;
    if (program_.Start(first, second, &error))
        return true;
    // Set for both kinds of failure, but only EAGAIN returns true. CompareAll then finds the flag
    // at its next partner and shows the "too many" message, while other errors are reported here
    // and end its loop through false.
    failed_ = true;
    // Out of processes: the next partner stops the loop with its message.
    if (error == EAGAIN)
        return true;
    std::string message;
    const std::string path = program_.ProgramPath();
    AppendFormat(message, kStartCompareFailedText, (path.empty() ? program_.Name() : path).c_str());
    if (hooks_.showMessage)
        hooks_.showMessage(message);
    return false;
}

void PsRecordCompare::Flush() {
    if (pending_.empty())
        return;
    std::vector<RecordComparePair> pairs;
    // The list is emptied before the hook runs, so a comparison started from inside the hook
    // queues into a fresh list and these pairs are not shown twice.
    pairs.swap(pending_);
    if (hooks_.showDiffs)
        hooks_.showDiffs(std::move(pairs), program_.DiffTimeoutMs());
}

void PsRecordCompare::ComparePair(int64_t first, int64_t second) {
    std::string a, b;
    if (!WriteCompareFile(first, a) || !WriteCompareFile(second, b))
        return;
    if (!ProgramReady())
        return;
    CompareFiles(a, b);
    Flush();
}

void PsRecordCompare::CompareAll(int64_t base, const std::vector<int64_t>& partners) {
    // Clears a failure left by an earlier comparison, which would otherwise stop the loop at its
    // first partner.
    failed_ = false;
    std::string baseFile;
    if (!WriteCompareFile(base, baseFile))
        return;
    std::vector<int64_t> chosen = partners;
    if (partners.size() > static_cast<size_t>(kGroupSize)) {
        // A missing hook counts as a cancelled choice, so a list larger than one group is not
        // compared without someone choosing.
        const int group = hooks_.chooseGroup ? hooks_.chooseGroup(static_cast<int>(partners.size())) : -1;
        if (group < 0)
            return;
        chosen = PartnerGroup(partners, group);
    }
    if (!ProgramReady())
        return;
    for (int64_t partner : chosen) {
        if (failed_) {
            if (hooks_.showMessage)
                hooks_.showMessage(kCompareTooManyText);
            break;
        }
        std::string file;
        if (!WriteCompareFile(partner, file))
            break;
        if (!CompareFiles(baseFile, file))
            break;
    }
    // Reached after a break as well, so pairs queued before a failure are still shown.
    Flush();
}

std::vector<int64_t> PsRecordCompare::CollectPartners(int64_t rows,
                                                      const std::function<int64_t(int64_t row)>& recordOfRow,
                                                      const std::vector<int32_t>& marks, int64_t base) {
    // The set drops repeated marks, and its size tells when the search can stop. Marks 7, 3, 7, 5
    // with base 5 leave 3 and 7; over rows holding 3, 4, 7, 9 the loop ends after the third row.
    // Partners come out in row order, and marks that no row shows are left out. Stopping by count
    // relies on a record appearing in one row only.
    std::unordered_set<int64_t> wanted(marks.begin(), marks.end());
    wanted.erase(base);
    std::vector<int64_t> partners;
    for (int64_t row = 0; row < rows && partners.size() < wanted.size(); ++row) {
        const int64_t record = recordOfRow(row);
        if (record >= 0 && wanted.count(record))
            partners.push_back(record);
    }
    return partners;
}

std::vector<int64_t> PsRecordCompare::PartnerGroup(const std::vector<int64_t>& partners, int group) {
    // A negative group is replaced by 0 before the cast so that the product cannot wrap; the next
    // test rejects it. If the group size were 10, group 2 of 25 partners would hold indexes 20 to
    // 24, and group 3 would be empty.
    const size_t first = static_cast<size_t>(group < 0 ? 0 : group) * kGroupSize;
    if (group < 0 || first >= partners.size())
        return {};
    const size_t end = std::min(first + kGroupSize, partners.size());
    return std::vector<int64_t>(partners.begin() + static_cast<long>(first), partners.begin() + static_cast<long>(end));
}
