/*
 * Joins the comment list and the edit pane: the view reports a selected comment through showText,
 * which fills the pane, and typing in the pane goes straight back into the table. A list of living
 * frames lets the static functions find those of a given table, so a change made elsewhere reaches
 * them.
 */
#include "CCommentChildFrame.h"

#include <QPlainTextEdit>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

#include "CommentFile.h"
#include "CommentTable.h"

namespace {
// The frames alive (user-interface thread only).
std::vector<CCommentChildFrame*>& Frames() {
    static std::vector<CCommentChildFrame*> frames;
    return frames;
}
constexpr int kEditHeight = 100;
constexpr int kDefaultListHeight = 300;
} // namespace

CCommentChildFrame::CCommentChildFrame(CommentFrameContext context, QWidget* parent)
    : QWidget(parent), context_(std::move(context)) {
    setWindowTitle(QStringLiteral("Comments"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    splitter_ = new QSplitter(Qt::Vertical, this);
    view_ = new CCommentView(context_, splitter_);
    edit_ = new QPlainTextEdit(splitter_);
    splitter_->addWidget(view_);
    splitter_->addWidget(edit_);
    // A missing or non-positive stored height falls back to the default.
    const int listHeight = context_.listHeight && *context_.listHeight > 0 ? *context_.listHeight : kDefaultListHeight;
    splitter_->setSizes({listHeight, kEditHeight});
    layout->addWidget(splitter_);
    connect(splitter_, &QSplitter::splitterMoved, this, [this] {
        if (context_.listHeight)
            *context_.listHeight = splitter_->sizes().value(0);
    });
    view_->showText = [this](int32_t position) { ShowText(position); };
    connect(edit_, &QPlainTextEdit::textChanged, this, [this] {
        // setPlainText also emits textChanged. Without this flag, merely selecting a comment would
        // mark the document modified.
        if (filling_)
            return;
        CommentTable* table = context_.table;
        // The table may have shrunk since the comment was shown, so the position is checked at
        // each edit.
        if (table && editPosition_ >= 0 && static_cast<size_t>(editPosition_) < table->Count()) {
            table->MutableAt(static_cast<size_t>(editPosition_)).text = edit_->toPlainText().toStdString();
            view_->viewport()->update();
        }
        if (context_.setModified)
            context_.setModified();
    });
    Frames().push_back(this);
}

CCommentChildFrame::~CCommentChildFrame() {
    // A frame left in the list would be a dangling pointer for the static functions.
    auto& frames = Frames();
    frames.erase(std::remove(frames.begin(), frames.end(), this), frames.end());
}

void CCommentChildFrame::Adopt(std::unique_ptr<CommentFileRecords> records) {
    records_ = std::move(records);
    // The view was given context_ by reference, and the reader arrives after it was built. The
    // frame owns the reader, the context only points to it.
    context_.records = records_.get();
}

void CCommentChildFrame::ShowText(int32_t position) {
    CommentTable* table = context_.table;
    // A position the table does not have is shown as none, with an empty pane.
    if (!table || position < 0 || static_cast<size_t>(position) >= table->Count())
        position = -1;
    editPosition_ = position;
    filling_ = true;
    edit_->setPlainText(position < 0 ? QString()
                                     : QString::fromStdString(table->At(static_cast<size_t>(position)).text));
    filling_ = false;
}

void CCommentChildFrame::UpdateCommentList(int32_t row) {
    view_->UpdateCommentList(row);
}

void CCommentChildFrame::UpdateFramesOf(const CommentTable* table, int32_t row) {
    // Iterates over a copy, since a frame made during a refresh would grow the list and invalidate
    // its iterators.
    const std::vector<CCommentChildFrame*> frames = Frames();
    for (CCommentChildFrame* frame : frames) {
        if (frame->context_.table == table)
            frame->UpdateCommentList(row);
    }
}

CCommentChildFrame* CCommentChildFrame::VisibleFrameOf(const CommentTable* table) {
    for (CCommentChildFrame* frame : Frames()) {
        if (frame->context_.table == table && frame->isVisible())
            return frame;
    }
    return nullptr;
}
