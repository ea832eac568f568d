/*
 * Serves the PS views' comment requests from a comment table that may hold other kinds too, fixing
 * the kind on lookup and addition, while positions count through the whole table and not just the
 * PS comments.
 */
#include "TablePsComments.h"

namespace {
constexpr int32_t kPsKind = 2;
}

int TablePsComments::FindPsComment(int64_t record) const {
    int32_t position = -1;
    // The table takes 32-bit record numbers, so a larger one is refused here before the cast could
    // turn it into another record's number.
    if (record < 0 || record > INT32_MAX || table_.FindComment(kPsKind, static_cast<int32_t>(record), position) != 1)
        return -1;
    return position;
}

std::vector<int64_t> TablePsComments::PsCommentRecords() const {
    std::vector<int64_t> records;
    for (const CommentItem& item : table_.Items()) {
        if (item.kind == kPsKind)
            records.push_back(item.index);
    }
    return records;
}

int TablePsComments::AddComment(const CommentItem& item) {
    // The item's own kind is not used.
    return table_.AddComment(kPsKind, item.localTime, item.index, item.message, item.text, item.time, item.group);
}

void TablePsComments::DeleteComment(int position) {
    table_.DeleteComment(position);
}

std::string TablePsComments::CommentText(int position) const {
    return Valid(position) ? table_.At(static_cast<size_t>(position)).text : std::string();
}

void TablePsComments::SetCommentText(int position, const std::string& text) {
    if (Valid(position))
        table_.MutableAt(static_cast<size_t>(position)).text = text;
}

void TablePsComments::SetSecondsTime(int position, uint32_t seconds) {
    if (Valid(position))
        table_.MutableAt(static_cast<size_t>(position)).secondsTime = seconds;
}
