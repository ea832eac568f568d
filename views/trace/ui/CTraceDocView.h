#pragma once
// The base of the layer-1 and system trace views: a trace list view over a
// document's records that owns the view context, its default host and the
// document-side objects it keeps alive, and holds what the two views share:
// the record of a row, detaching from a closing document, the comments of
// one comment kind (mark, add / delete, modify), local-time adjustment and
// the "Save As" text file. The views supply how a record is read.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CTraceListView.h"
#include "TraceViewContext.h"

class QAction;
class QMenu;

class CTraceDocView : public CTraceListView {
public:
    static constexpr const char* kLocalTimeInvalidText = "The information of local time is invalid.";
    static constexpr const char* kReadOnlyText =
        "The log file is read-only.\n\nThe \"comment\" functionality is disable.";

    ~CTraceDocView() override;

    // Something the view keeps alive until its workers have stopped (the
    // source's document adapter).
    void Adopt(std::shared_ptr<void> owned) { owned_.push_back(std::move(owned)); }
    // The document closes before the view: the workers stop, and nothing of
    // the document is read or changed any more.
    void DetachDocument();
    bool IsDetached() const { return detached_; }
    int32_t Key() const;
    TraceViewContext& Context() { return context_; }

    // Runs a command of the view's menu or keys.
    virtual void RunCommand(int id) = 0;
    // The context menu as it would show now (ids as the actions' data);
    // null when it shows nothing.
    virtual std::unique_ptr<QMenu> BuildContextMenu() = 0;

    // Ctrl+F2: one selected row with a comment loses it; otherwise every
    // selected row gets the text asked for once.
    void AddOrDeleteComment();
    void ModifyComment();
    void AdjustLocalTime();

protected:
    // What a comment on a record keeps; shown is what the editor shows.
    struct CommentSubject {
        FileTime localTime = 0;
        std::string message;
        std::string shown;
        uint32_t time = 0;
        std::optional<uint32_t> secondsTime;
    };
    struct Options {
        int commentKind = 0;
        // Modify Comment marks the document modified before the editor
        // opens (even when it is cancelled), not after a change.
        bool modifyMarksFirst = false;
    };

    // host null: a TraceViewHost over the context.
    CTraceDocView(TraceViewKind kind, int32_t key, TraceRecordSource& source, Options options,
                  TraceViewContext context, TraceListHost* host, QWidget* parent);

    // The workers stop and the list goes back to the source; the views call
    // it first in their destructors, while what the workers read still lives.
    void StopAndRelease();
    int64_t RecordOf(int64_t row) const;
    // True when the record (-1: none) has a comment of the view's kind.
    bool HasCommentOn(int64_t record) const;
    // The item's row has a comment (the row delegate's mark).
    bool HasCommentAt(int item) const;
    // The stored column widths, the defaults filling what is missing.
    std::vector<int32_t> ColumnWidths(const int32_t* defaults, int count, std::vector<int32_t>* stored) const;
    // Asks for a text file to save to; empty when cancelled.
    std::string AskTextFile();
    // Writes count lines to a new file; the message of a file that cannot
    // be made. True when written whole.
    bool WriteTextLines(const std::string& path, int64_t count,
                        const std::function<std::string(int64_t i)>& line);

    // Hooks of the views: the record's comment subject (with shown only
    // when withShown), its local time, the sync token of a row.
    // The context menu at a point of the table's viewport; the chosen
    // command runs.
    void OnContextMenu(const QPoint& position) override;
    // A command of a menu (its id as the action's data).
    static QAction* AddCommand(QMenu* menu, const char* text, int id, bool enabled = true);
    // The checkable "&Scroll" command, checked while the view follows.
    void AddScrollCommand(QMenu* menu, int id);
    // "Add / Delete Comment..." (with a selection in a writable document)
    // and "Modify Comment..." (record has a comment).
    void AddCommentCommands(QMenu* menu, int addId, int modifyId, bool selected, int64_t record);

    virtual bool ReadCommentSubject(int64_t row, int64_t record, bool withShown, CommentSubject& subject) = 0;
    virtual bool ReadLocalTime(int64_t record, FileTime& time) = 0;
    virtual void SendSyncToken(int64_t row) = 0;

    TraceViewContext context_;
    bool detached_ = false;

private:
    TraceRecordSource& source_;
    Options options_;
    std::unique_ptr<TraceListHost> ownHost_;
    std::vector<std::shared_ptr<void>> owned_;
};
