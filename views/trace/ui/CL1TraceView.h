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

#include "CTraceDocView.h"
#include "L1Navigator.h"

class CGotoDlg;
class L1TraceRowDelegate;
class L1TraceSource;

class CL1TraceView : public CTraceDocView {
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
    static constexpr const char* kTitleBase = "L1 Trace";

    // host null: a TraceViewHost over the context.
    CL1TraceView(L1TraceSource& source, int32_t key, TraceViewContext context, TraceListHost* host = nullptr,
                 QWidget* parent = nullptr);
    ~CL1TraceView() override;

    L1TraceSource& Source() const { return source_; }
    L1Navigator& Navigator() { return *navigator_; }
    // The title: the window text and the frame's.
    void SetKeyAndTitle(const std::string& title);

    // ------------------------------------------ navigation and sync
    void OnSyncToken(const TraceSyncToken& token);
    void SendSyncToken(int64_t row) override;
    bool IsSyncing() const { return syncing_; }

    // ------------------------------------------ commands
    void RunCommand(int id) override;
    std::unique_ptr<QMenu> BuildContextMenu() override;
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
    // F2 / Shift+F2.
    void GoToNextComment(bool forward);
    void ShowDescription();
    // The description of the row's trace record ("" for none: no row, a frame
    // row, a trace without one).
    std::string DescriptionOfRow(int64_t row);
    // The post-process libraries of the menu (their paths).
    const std::vector<std::string>& PostProcessLibraries() const { return postProcess_; }

protected:
    bool HandleKey(QKeyEvent* key) override;
    void OnSelectionChanged() override;
    void OnViewScrolled() override;
    std::string CopyText(int64_t row) override;
    bool ReadCommentSubject(int64_t row, int64_t record, bool withShown, CommentSubject& subject) override;
    bool ReadLocalTime(int64_t record, FileTime& time) override;

private:
    void Report();
    bool FollowsCapture() const;
    int LoggingState() const;
    std::vector<int64_t> CommentRows() const;

    L1TraceSource& source_;
    std::unique_ptr<L1RowAccess> rows_;
    std::unique_ptr<L1Navigator> navigator_;
    L1TraceRowDelegate* delegate_ = nullptr;
    CGotoDlg* goto_ = nullptr;
    std::vector<std::string> postProcess_;
    int64_t notifiedRow_ = -1; // the row the last selection change reported
    bool selecting_ = false;
    bool syncing_ = false;
    int64_t lastSent_ = -1;
};
