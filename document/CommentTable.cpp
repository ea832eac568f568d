/*
 * Keeps the comments of a log in one list, normally sorted by local time, kind and index, together
 * with a list of positions for each group. Those positions are indexes into the item list, so
 * inserting or deleting a comment renumbers them in every group. The comment's time and group
 * travel inside its text as a trailer, which is split off on loading and added again on writing.
 * The shown-row methods translate between rows of the selected group and item positions, and rely
 * on each group's list ascending.
 */
#include "CommentTable.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstdint>
#include <cstring>

#include "ByteStream.h"
#include "LogFileFormat.h"
#include "Time.h"

namespace {

constexpr const char* kTimeTag = "(--time):";
constexpr const char* kGroupTag = "\r\n(--group):";
constexpr size_t kTrailerBuffer = 256;

bool IsBlank(char c) {
    // isspace is undefined for negative values, which a plain char above 127 may have.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

} // namespace

bool ParseCommentTrailer(CommentItem& item) {
    // The trailer is the last "\r\n\r\n(--time):" whose tail reads as
    // "(--time):<number>\r\n(--group):<group>"; an earlier one, or one whose
    // tail does not read, belongs to the text itself.
    static const std::string kSeparator = std::string("\r\n\r\n") + kTimeTag;
    size_t at = item.text.size();
    while (at > 0) {
        // Searching from at - 1 moves on to an earlier separator after one whose tail did not
        // read.
        at = item.text.rfind(kSeparator, at - 1);
        if (at == std::string::npos)
            return false;
        const char* p = item.text.c_str() + at + kSeparator.size();
        const char* digits = p;
        uint64_t value = 0;
        // The bound stops the loop as soon as the value exceeds 32 bits, long before 64 bits could
        // overflow; such a number is then refused.
        while (*p >= '0' && *p <= '9' && value <= UINT32_MAX)
            value = value * 10 + static_cast<uint64_t>(*p++ - '0');
        if (p == digits || value > UINT32_MAX || std::strncmp(p, kGroupTag, std::strlen(kGroupTag)) != 0)
            continue;
        std::string group(p + std::strlen(kGroupTag));
        while (!group.empty() && (group.back() == '\n' || group.back() == '\r'))
            group.pop_back();
        // Blanks that ended the text itself go too. "late\r\n\r\n(--time):90\r\n(--group):A"
        // leaves the text "late", time 90 and group "A".
        item.text.erase(at);
        while (!item.text.empty() && IsBlank(item.text.back()))
            item.text.pop_back();
        item.time = static_cast<uint32_t>(value);
        if (!group.empty())
            item.group = std::move(group);
        return true;
    }
    return false;
}

void AppendCommentTrailer(CommentItem& item) {
    std::string trailer =
        "\r\n\r\n" + std::string(kTimeTag) + std::to_string(item.time) + kGroupTag + item.group;
    // The cut takes the end of the group name, never the time: with a ten-digit time, 220 bytes of
    // the name remain.
    if (trailer.size() > kTrailerBuffer - 1)
        trailer.resize(kTrailerBuffer - 1);
    item.text += trailer;
}

CommentTable::CommentTable() {
    // Makes the default group exist from the start.
    DeleteAll();
}

namespace {
// The table's key order: local time, kind, index.
bool KeyBefore(const CommentItem& a, uint64_t localTime, int32_t kind, int32_t index) {
    if (a.localTime != localTime)
        return a.localTime < localTime;
    if (a.kind != kind)
        return a.kind < kind;
    return a.index < index;
}
} // namespace

bool CommentTable::AppendLoaded(CommentItem item) {
    // Nothing is added for a refused kind, so positions count only the kept comments.
    if (!IsKeptKind(item.kind))
        return false;
    // Must run before the group is looked at, since the trailer may set it.
    ParseCommentTrailer(item);
    if (item.group.empty())
        item.group = kDefaultGroup;
    // The size before push_back is the position the item is about to get.
    groups_[item.group].push_back(static_cast<int32_t>(items_.size()));
    // Equal keys still count as ordered. One item out of order makes AddComment search linearly
    // until DeleteAll resets the flag.
    if (!items_.empty() && KeyBefore(item, items_.back().localTime, items_.back().kind, items_.back().index))
        ordered_ = false; // a log's list out of key order
    items_.push_back(std::move(item));
    return true;
}

void CommentTable::AppendLoadedList(std::vector<LogCommentEntry>& entries, LogVersion version) {
    const bool secondsTimes = !version.IsAtLeast(3, 5);
    for (LogCommentEntry& e : entries) {
        CommentItem item;
        item.kind = e.kind;
        item.localTime = e.time;
        // Only logs before 3.5 fill secondsTime, the value WriteToLog stores for those versions; a
        // time of 0 is not converted.
        if (secondsTimes && e.time != 0)
            item.secondsTime = static_cast<uint32_t>(FileTimeToUnixSeconds(LocalFileTimeToFileTime(e.time)));
        item.index = e.recordIndex;
        item.text = std::move(e.text);
        item.message = std::move(e.text2);
        AppendLoaded(std::move(item)); // kinds other than 0 to 3 are dropped
    }
}

void CommentTable::DeleteAll() {
    items_.clear();
    ordered_ = true;
    groups_.clear();
    // Indexing the map creates the default group empty, and DeleteComment never removes it.
    groups_[kDefaultGroup];
}

int32_t CommentTable::AddComment(int32_t kind, uint64_t localTime, int32_t index, const std::string& message,
                                 const std::string& text, uint32_t time, const std::string& group) {
    size_t i = 0;
    bool exists = false;
    if (ordered_) {
        // The first item not before the key, found by halving.
        const auto at = std::lower_bound(items_.begin(), items_.end(), 0, [&](const CommentItem& item, int) {
            return KeyBefore(item, localTime, kind, index);
        });
        i = static_cast<size_t>(at - items_.begin());
        exists = at != items_.end() && at->localTime == localTime && at->kind == kind && at->index == index;
    }
    // Without order, the list is walked until the key matches, a larger key is met or the list
    // ends; i is then the place to insert.
    for (; !ordered_ && i < items_.size(); ++i) {
        const CommentItem& item = items_[i];
        if (item.localTime != localTime) {
            if (item.localTime > localTime)
                break;
            continue;
        }
        if (item.kind != kind) {
            if (item.kind > kind)
                break;
            continue;
        }
        if (item.index != index) {
            if (item.index > index)
                break;
            continue;
        }
        exists = true;
        break;
    }
    const int32_t position = static_cast<int32_t>(i);
    // The group argument counts only for a new item; an existing comment keeps its group.
    if (!exists) {
        items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(i), CommentItem());
        items_[i].group = group.empty() ? std::string(kDefaultGroup) : group;
        // Every later position moves up by one (each group's list ascends).
        for (auto& [name, positions] : groups_) {
            // Inserting at 2 turns a group's list 0, 2, 5 into 0, 3, 6. The new position is added
            // only after this loop, or it would be moved up as well.
            for (auto p = std::lower_bound(positions.begin(), positions.end(), position); p != positions.end(); ++p)
                ++*p;
        }
        std::vector<int32_t>& members = groups_[items_[i].group];
        members.insert(std::upper_bound(members.begin(), members.end(), position), position);
    }
    // Taken after the insert, which may have moved the items in memory.
    CommentItem& item = items_[i];
    item.localTime = localTime;
    item.kind = kind;
    item.index = index;
    item.message = message;
    item.time = time;
    // A second comment on the same key adds its text after a blank line, while message and time
    // are replaced.
    if (item.text.empty())
        item.text = text;
    else
        item.text += "\r\n\r\n" + text;
    return position;
}

int CommentTable::DeleteComment(int32_t position) {
    // A position outside the list changes nothing and also returns 1.
    if (position < 0 || static_cast<size_t>(position) >= items_.size())
        return 1;
    // A copy, because the erase below destroys the item that holds the name.
    const std::string group = items_[static_cast<size_t>(position)].group;
    items_.erase(items_.begin() + position);
    if (auto it = groups_.find(group); it != groups_.end()) {
        std::vector<int32_t>& members = it->second;
        members.erase(std::remove(members.begin(), members.end(), position), members.end());
        if (members.empty() && group != kDefaultGroup)
            groups_.erase(it);
    }
    for (auto& [name, positions] : groups_) {
        // Deleting position 2 turns a list 0, 2, 5 into 0, 4, so the lists still ascend.
        for (int32_t& p : positions) {
            if (p > position)
                --p;
        }
    }
    return 1;
}

int CommentTable::FindComment(int32_t kind, int32_t index, int32_t& position) const {
    for (size_t i = 0; i < items_.size(); ++i) {
        const CommentItem& item = items_[i];
        // Relies on indexes rising within a kind: with 3, 7 and 9 stored, a search for 5 ends at 7
        // and returns 0, leaving position untouched.
        if (item.kind != kind || item.index < index)
            continue;
        if (item.index != index)
            return 0;
        position = static_cast<int32_t>(i);
        return 1;
    }
    return 0;
}

bool CommentTable::WriteToLog(FILE* f, LogVersion version) const {
    if (!f)
        return false;
    const bool wideTime = version.IsAtLeast(3, 5);
    std::vector<uint8_t> bytes;
    ByteWriter w(&bytes);
    w.U32(static_cast<uint32_t>(items_.size()));
    for (const CommentItem& original : items_) {
        // Works on a copy, so that the trailer goes into the file but not into the table's text.
        CommentItem item = original;
        AppendCommentTrailer(item);
        w.U32(static_cast<uint32_t>(item.kind));
        // From version 3.5 on the time takes eight bytes, before that four.
        if (wideTime)
            w.U64(item.localTime);
        else
            w.U32(item.secondsTime);
        w.U32(static_cast<uint32_t>(item.index));
        w.U32(static_cast<uint32_t>(item.text.size()));
        w.Bytes(item.text);
        w.U32(static_cast<uint32_t>(item.message.size()));
        w.Bytes(item.message);
    }
    return std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
}

// ------------------------------------------------------------------ shown rows

int32_t CommentTable::ShownCount() const {
    if (shownGroup_ == kAllGroups)
        return static_cast<int32_t>(items_.size());
    const auto it = groups_.find(shownGroup_);
    // The selected group may have been dropped with its last comment; it then shows no rows.
    return it == groups_.end() ? 0 : static_cast<int32_t>(it->second.size());
}

bool CommentTable::ShownRowToItem(int32_t row, int32_t& position) const {
    if (row < 0)
        return false;
    if (shownGroup_ == kAllGroups) {
        if (static_cast<size_t>(row) >= items_.size())
            return false;
        position = row;
        return true;
    }
    const auto it = groups_.find(shownGroup_);
    if (it == groups_.end() || static_cast<size_t>(row) >= it->second.size())
        return false;
    // With the group's list 1, 4, 6, row 2 is item 6.
    position = it->second[static_cast<size_t>(row)];
    return true;
}

bool CommentTable::ItemToShownRow(int32_t position, int32_t& row) const {
    if (position < 0 || static_cast<size_t>(position) >= items_.size())
        return false;
    if (shownGroup_ == kAllGroups) {
        row = position;
        return true;
    }
    const auto it = groups_.find(shownGroup_);
    if (it == groups_.end())
        return false;
    // The halving needs the ascending list. With 1, 4, 6, position 4 gives row 1, and 5 gives
    // false.
    const auto found = std::lower_bound(it->second.begin(), it->second.end(), position);
    if (found == it->second.end() || *found != position)
        return false;
    row = static_cast<int32_t>(found - it->second.begin());
    return true;
}

void CommentTable::SetBasePosition(int32_t position) {
    basePosition_ = position;
    // A position outside the list makes the base 0, so each difference is the item's own time.
    const uint32_t base =
        position >= 0 && static_cast<size_t>(position) < items_.size() ? items_[static_cast<size_t>(position)].time : 0;
    for (CommentItem& item : items_) {
        // Subtracting the smaller from the larger keeps the unsigned result from wrapping: with
        // base 100, times 70 and 130 both give 30.
        const uint32_t difference = item.time > base ? item.time - base : base - item.time;
        item.timeDifference = static_cast<uint64_t>(difference) * kFrameUnits;
    }
}
