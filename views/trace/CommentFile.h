#pragma once
// The comment file: the comments of a log as text, written by the comment
// view's "Export to Text File..." and read back by "Import From Text File...".
//
//   ==[Lumbrix Comment File]==
//   <PS record count - 1> <log position of that PS record>
//
//   --[System Trace]-----------------------------------------
//   LumbrixId: <kind> <index> <local time>
//   Message: <message>
//   <the record's own lines>
//   Comment:
//   <text with its time and group trailer>
//
// The second line ties the file to its log: an import into a log whose PS
// record n lies elsewhere is refused.
#include <cstdint>
#include <string>

#include "CommentTable.h"

// What the comment file reads of the log the comments belong to.
class CommentFileRecords {
public:
    virtual ~CommentFileRecords() = default;
    virtual int64_t PsRecordCount() = 0;
    // The position in the log of PS record n; 0 when there is none.
    virtual int64_t PsLogPosition(int64_t n) = 0;
    // Appends the record lines of the item's record (each ending "\n");
    // false when the record cannot be read.
    virtual bool RecordLines(const CommentItem& item, std::string& out) = 0;
    // The record index is a record of the kind's store.
    virtual bool HasRecord(int32_t kind, int32_t index) = 0;
};

inline constexpr const char* kCommentFileHeader = "==[Lumbrix Comment File]==";
inline constexpr const char* kCommentOpenFailedText = "Can't open file.";
inline constexpr const char* kCommentHeaderFailedText = "Failed to import comment: incorrect comment file header.";
inline constexpr const char* kCommentLogMismatchText = "Failed to import comment: LMG and comment file not matched.";
inline constexpr const char* kCommentEntryFailedText = "Failed to import comment: incorrect ID/Message.";

// The heading line of a kind ("" for kinds the file does not hold).
const char* CommentFileHeading(int32_t kind);

// Writes every item whose record can be read. False with the message
// ("Can't create file : %s. Error code: %d") when the file cannot be made
// or a write fails.
bool ExportCommentFile(const CommentTable& table, CommentFileRecords& records, const std::string& path,
                       std::string& error);

// Adds the file's comments to the table. False with the message for the
// user on the first fault (the entries added before it stay); an entry
// whose kind is not 0 to 3, whose index is not a record of its store or
// whose local time is 0 is a fault.
bool ImportCommentFile(CommentTable& table, CommentFileRecords& records, const std::string& path,
                       std::string& error);
