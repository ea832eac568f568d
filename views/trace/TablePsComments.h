/*
 * Gives the PS views access to a document's comment table through a reference, so edits land in
 * the table itself, which must outlive this object.
 */
#pragma once
// The PS views' comments (kind 2) in a document's comment table.
#include "PsViewContext.h"

class TablePsComments : public PsCommentAccess {
public:
    explicit TablePsComments(CommentTable& table) : table_(table) {}

    int FindPsComment(int64_t record) const override;
    std::vector<int64_t> PsCommentRecords() const override;
    int AddComment(const CommentItem& item) override;
    void DeleteComment(int position) override;
    std::string CommentText(int position) const override;
    void SetCommentText(int position, const std::string& text) override;
    void SetSecondsTime(int position, uint32_t seconds) override;
    std::string CurrentGroup() const override { return table_.CurrentGroup(); }

private:
    // Refuses -1, the answer of a failed FindPsComment; an empty table has no valid position.
    bool Valid(int position) const { return position >= 0 && static_cast<size_t>(position) < table_.Count(); }
    CommentTable& table_;
};
