#pragma once
// The comment frame: the comment list above, the text of the selected
// comment below (edited in place), in a vertical splitter. It lives for its
// document; closing hides it.
#include <QWidget>

#include <memory>

#include "CCommentView.h"

class QPlainTextEdit;
class QSplitter;

class CCommentChildFrame : public QWidget {
public:
    explicit CCommentChildFrame(CommentFrameContext context, QWidget* parent = nullptr);
    ~CCommentChildFrame() override;

    // See CCommentView::UpdateCommentList.
    void UpdateCommentList(int32_t row);
    CCommentView* View() const { return view_; }
    QPlainTextEdit* EditView() const { return edit_; }
    QSplitter* Splitter() const { return splitter_; }
    // The comment the edit pane shows (-1: none).
    int32_t EditPosition() const { return editPosition_; }

    // The frame keeps the comment file's record reader it was given.
    void Adopt(std::unique_ptr<CommentFileRecords> records);

    // Every comment frame of the table (the views call it after they changed
    // comments): refreshed with row.
    static void UpdateFramesOf(const CommentTable* table, int32_t row);
    // The comment frame of the table that is shown (null: none, or hidden).
    static CCommentChildFrame* VisibleFrameOf(const CommentTable* table);

private:
    void ShowText(int32_t position);

    CommentFrameContext context_;
    std::unique_ptr<CommentFileRecords> records_;
    QSplitter* splitter_;
    CCommentView* view_;
    QPlainTextEdit* edit_;
    int32_t editPosition_ = -1;
    bool filling_ = false;
};
