#pragma once
// The layer-1 trace view: one list of the document's L1ViewIndexMap (key 2
// the complete trace, 3..22 the filter views, 99 one mode's list, 23 and
// above find-all results) on the trace list base, with frame rows and their
// trace lines, the layer-1 colours, find and find all grouped by frame, find
// by filter, go to by index or frame number, sync tokens in and out, save to
// text and to log, comments, local-time adjustment, the description tool
// tip and the post-process libraries.
//
// The view reads its records through an L1TraceSource; everything else
// comes through its TraceViewContext (empty parts grey their commands).
#include <memory>
#include <string>
#include <vector>

#include "CTraceListView.h"
#include "L1Navigator.h"
#include "TraceViewContext.h"

class CGotoDlg;
class L1TraceRowDelegate;
class L1TraceSource;
class QMenu;

class CL1TraceView : public CTraceListView {
public:
    enum Command : int {
        ID_SCROLL = 40018,
        ID_SAVE_TEXT = 40020,
        ID_SAVE_ALL_TEXT = 40057,
        ID_SAVE_LMG = 40126,
        ID_SAVE_SELECTED_LMG = 40215,
        ID_COPY = 57634,
        ID_SELECT_ALL = 57642,
        ID_FIND = 57636,
        ID_FIND_NEXT = 40022,
        ID_FIND_PREVIOUS = 40056,
        ID_FIND_BY_FILTER = 40170,
        ID_GOTO = 40102,
        ID_COMMENT = 40158,
        ID_MODIFY_COMMENT = 40160,
        ID_ADJUST_LOCAL_TIME = 40429,
        ID_DESCRIPTION = 40439,
        ID_POST_PROCESS_FIRST = 61452,
        ID_POST_PROCESS_LAST = 61461,
    };
    static constexpr int kContextMenu = 362;
    static constexpr const char* kLocalTimeInvalidText = "The information of local time is invalid.";
    static constexpr const char* kReadOnlyText =
        "The log file is read-only.\n\nThe \"comment\" functionality is disable.";
    static constexpr const char* kTitleBase = "L1 Trace";

    // host null: a TraceViewHost over the context.
    CL1TraceView(L1TraceSource& source, int32_t key, TraceViewContext context, TraceListHost* host = nullptr,
                 QWidget* parent = nullptr);
    ~CL1TraceView() override;

    // Something the view keeps alive until its workers have stopped (the
    // source's document adapter).
    void Adopt(std::shared_ptr<void> owned) { owned_.push_back(std::move(owned)); }
    // The document closes before the view: the workers stop, and nothing of
    // the document is read or changed any more.
    void DetachDocument();
    bool IsDetached() const { return detached_; }
    int32_t Key() const;
    L1TraceSource& Source() const { return source_; }
    TraceViewContext& Context() { return context_; }
    L1Navigator& Navigator() { return *navigator_; }
    // The title: the window text and the frame's.
    void SetKeyAndTitle(const std::string& title);

    // ------------------------------------------ navigation and sync
    void OnSyncToken(const TraceSyncToken& token);
    void SendSyncToken(int64_t row);
    bool IsSyncing() const { return syncing_; }

    // ------------------------------------------ commands
    // Runs a command of the view's menu or keys.
    void RunCommand(int id);
    // The context menu as it would show now (ids as the actions' data).
    std::unique_ptr<QMenu> BuildContextMenu();
    // The find dialog, the find-by-filter dialog and the go-to dialog.
    void OnFindL1();
    void OnFindByFilter();
    void OnGotoL1();
    // The frame-grouped find all over rows from..to with the criteria.
    bool StartFindAll(const FindCriteria& criteria, int64_t from, int64_t to);
    // Save to text: rows (all: every row) with or without the "[SIM2]"
    // prefix; the selected rows' notes too. True when written whole.
    bool SaveToTextFile(const std::string& path, bool allRows, bool slavePrefix);
    bool SaveRangeToLog();
    bool SaveSelectedToLog();
    void AddOrDeleteComment();
    void ModifyComment();
    // F2 / Shift+F2.
    void GoToNextComment(bool forward);
    void AdjustLocalTime();
    void ShowDescription();
    // The post-process libraries of the menu (their paths).
    const std::vector<std::string>& PostProcessLibraries() const { return postProcess_; }

protected:
    bool HandleKey(QKeyEvent* key) override;
    void OnSelectionChanged() override;
    void OnViewScrolled() override;
    void OnContextMenu(const QPoint& position) override;
    std::string CopyText(int64_t row) override;

private:
    void Report();
    bool FollowsCapture() const;
    int64_t RecordOf(int64_t row) const;
    int LoggingState() const;
    bool HasCommentAt(int item) const;
    std::vector<int64_t> CommentRows() const;

    L1TraceSource& source_;
    TraceViewContext context_;
    std::unique_ptr<TraceListHost> ownHost_;
    std::unique_ptr<L1RowAccess> rows_;
    std::unique_ptr<L1Navigator> navigator_;
    L1TraceRowDelegate* delegate_ = nullptr;
    CGotoDlg* goto_ = nullptr;
    std::vector<std::string> postProcess_;
    std::vector<std::shared_ptr<void>> owned_;
    bool detached_ = false;
    int64_t notifiedRow_ = -1; // the row the last selection change reported
    bool selecting_ = false;
    bool syncing_ = false;
    int64_t lastSent_ = -1;
};
