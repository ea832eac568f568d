#pragma once
// The system trace view: one list of the document's system-trace view index
// map (key 0 the whole trace, 100 and above find-all hits) on the trace list
// base, with the frame numbers of the per-SIM time maps, find next on a
// worker (FindThread), find all into the first free key from 100, find by
// filter, save to text and to log, copy, the caller-address conversion,
// local-time adjustment, comments, and sync tokens in and out.
#include <memory>
#include <string>
#include <vector>

#include "CTraceDocView.h"
#include "SysNavigator.h"

class SysTraceSource;

class CSysTraceView : public CTraceDocView {
public:
    enum Command : int {
        ID_SCROLL = 40018,
        ID_SAVE_SELECTED_LMG = 40215,
        ID_SAVE_LMG = 40126,
        ID_SAVE_TEXT = 40020,
        ID_SAVE_ALL_TEXT = 40057,
        ID_CONVERT_CALLER = 40354,
        ID_COMMENT = 40158,
        ID_MODIFY_COMMENT = 40160,
        ID_ADJUST_LOCAL_TIME = 40429,
        ID_FIND = 57636,
        ID_FIND_NEXT = 40022,
        ID_FIND_PREVIOUS = 40056,
        ID_FIND_BY_FILTER = 40170,
        ID_COPY = 57634,
        ID_SELECT_ALL = 57642,
    };
    static constexpr int kContextMenu = 145;
    static constexpr const char* kTitle = "Sys Trace";

    CSysTraceView(SysTraceSource& source, int32_t key, TraceViewContext context,
                  TraceListHost* host = nullptr, QWidget* parent = nullptr);
    ~CSysTraceView() override;

    SysTraceSource& Source() const { return source_; }
    SysNavigator& Navigator() { return *navigator_; }

    // The document's cache reset (the store was reset or refiltered).
    void ClearCache() { ResetRows(false); }
    // The main frame's script search: the parameters, then FindNextRow.
    void SetFindParameters(int direction, const std::string& text, int mode);
    int64_t FindNextRow(int64_t start, bool prompt);
    // Sync tokens of other views; the row of a record or a time.
    void SyncFromToken(const TraceSyncToken& token);
    void GoToRecord(int64_t record);
    void GoToTime(FileTime localTime, int64_t time);

    void RunCommand(int id) override;
    std::unique_ptr<QMenu> BuildContextMenu() override;
    // Find next (down) / previous through the FindThread; false when one runs.
    bool FindNextOnWorker(bool down);
    // Find all over every row into the first free key from 100.
    bool StartFindAll(const FindCriteria& criteria);
    bool SaveToTextFile(const std::string& path, bool allRows);
    bool SaveRangeToLog();
    // The caller-address conversion of the first selected row; false when
    // the command is greyed (no readable row, a malformed text).
    bool ConvertCallerAddress();
    void GoToNextComment(bool forward);
    void OnFindSys();
    void OnFindByFilter();

protected:
    bool HandleKey(QKeyEvent* key) override;
    void OnSelectionChanged() override;
    void OnViewScrolled() override;
    bool ReadCommentSubject(int64_t row, int64_t record, bool withShown, CommentSubject& subject) override;
    bool ReadLocalTime(int64_t record, FileTime& time) override;
    void SendSyncToken(int64_t row) override;

private:
    void SelectAndCenter(int64_t row);

    SysTraceSource& source_;
    std::unique_ptr<SysRowAccess> rows_;
    std::unique_ptr<SysNavigator> navigator_;
    int64_t notifiedRow_ = -1; // the row the last selection change reported
    bool wholeWord_ = false;
    int guard_ = 0;
};
