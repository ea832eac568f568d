#pragma once
// The comments users attach to single records of a log, as the document
// keeps them: the items in table order with their groups, filled from the
// info block of an opened log and written back into the info block.
//
// Inside a log an item's text carries its record's target time and its group
// behind it: "\r\n\r\n(--time):%u\r\n(--group):%s".
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "LogFormatVersion.h"

struct LogCommentEntry;

struct CommentItem {
    // Kinds: 0 layer-1 trace, 1 system trace, 2 PS, 3 information record.
    int32_t kind = 1;
    uint32_t secondsTime = 0; // written to logs older than 3.5
    uint64_t localTime = 0;   // FILETIME
    int32_t index = 0;        // the record number in its store
    std::string text;
    std::string message; // the record's text when it was commented
    uint32_t time = 0;   // the record's target time
    std::string group;
    uint64_t timeDifference = 0;

    // Kind 1, every number 0, every text empty.
    void Reset() { *this = CommentItem(); }
    bool operator==(const CommentItem&) const = default;
};

// Splits the trailer off the text into time and group: the trailer is the
// last "\r\n\r\n(--time):" whose tail reads as a number, "\r\n(--group):" and
// the group (the rest, its line end trimmed), so texts holding "(--time):"
// and groups with blanks survive. False, nothing changed, without one.
bool ParseCommentTrailer(CommentItem& item);
// Appends the trailer to the text (cut to 255 characters).
void AppendCommentTrailer(CommentItem& item);

class CommentTable {
public:
    static constexpr const char* kDefaultGroup = "Default";
    // The shown group that lists every item.
    static constexpr const char* kAllGroups = "(All)";
    // 100-ns units per layer-1 frame (time differences).
    static constexpr uint64_t kFrameUnits = 46150;
    // The kinds a table keeps.
    static bool IsKeptKind(int32_t kind) { return kind >= 0 && kind <= 3; }

    CommentTable();

    // An item read from a log, in the log's order: its trailer is parsed, an
    // empty group becomes "Default", and its position joins its group.
    // Items of other kinds than 0 to 3 are dropped (false).
    bool AppendLoaded(CommentItem item);
    // The comment list of a log of that version, in its order (4-byte times
    // of logs before 3.5 are kept as the seconds time, so that the list is
    // written back as it was read).
    void AppendLoadedList(std::vector<LogCommentEntry>& entries, LogVersion version);
    // Every item gone; only the group "Default" (empty) stays.
    void DeleteAll();

    // A comment of the views: the item of (local time, kind, index) gets the
    // text (appended after "\r\n\r\n" when it has one) and the message
    // and time; a new item is inserted at its place in the key order (local
    // time, kind, index) and joins group (empty: "Default"), an existing one
    // keeps its group. The item's position.
    int32_t AddComment(int32_t kind, uint64_t localTime, int32_t index, const std::string& message,
                       const std::string& text, uint32_t time, const std::string& group);
    // Removes the item at position (a group other than "Default" left empty
    // goes too); a position beyond the table does nothing. Returns 1.
    int DeleteComment(int32_t position);
    // 1 and the position when an item of kind and index exists, else 0.
    int FindComment(int32_t kind, int32_t index, int32_t& position) const;
    // The item at position for its text and seconds time (the key fields
    // must not change).
    CommentItem& MutableAt(size_t position) { return items_.at(position); }
    // The group new comments of the views join.
    const std::string& CurrentGroup() const { return currentGroup_; }
    void SetCurrentGroup(const std::string& group) { currentGroup_ = group; }

    // The group the comment view lists ("(All)": every item).
    const std::string& ShownGroup() const { return shownGroup_; }
    void SetShownGroup(const std::string& group) { shownGroup_ = group; }
    void ResetShownGroup() { shownGroup_ = kAllGroups; }
    void ResetCurrentGroup() { currentGroup_ = kDefaultGroup; }

    // Rows of the comment view: every item with "(All)", else the shown
    // group's positions (0 when that group is gone).
    int32_t ShownCount() const;
    // False when the row is not one of the shown rows.
    bool ShownRowToItem(int32_t row, int32_t& position) const;
    // False when the item is not shown.
    bool ItemToShownRow(int32_t position, int32_t& row) const;

    // The item the time differences are measured from: every item's time
    // difference becomes |time - base time| x 46150 (base time 0 when the
    // position is outside the table).
    void SetBasePosition(int32_t position);
    int32_t BasePosition() const { return basePosition_; }

    size_t Count() const { return items_.size(); }
    const CommentItem& At(size_t position) const { return items_.at(position); }
    const std::vector<CommentItem>& Items() const { return items_; }
    // Group name -> ascending item positions.
    const std::map<std::string, std::vector<int32_t>>& Groups() const { return groups_; }

    // The comment list of the info block (count, then per item kind, time,
    // index, text with its trailer, message) in the layout of a log of that
    // version: 8-byte local times from 3.5, 4-byte seconds before. False on a
    // short write.
    bool WriteToLog(FILE* f, LogVersion version) const;

private:
    std::vector<CommentItem> items_;
    // The items are in key order (a log's list may not be): new items are
    // placed by halving instead of a walk.
    bool ordered_ = true;
    std::map<std::string, std::vector<int32_t>> groups_;
    std::string currentGroup_ = kDefaultGroup;
    std::string shownGroup_ = kAllGroups;
    int32_t basePosition_ = 0;
};
