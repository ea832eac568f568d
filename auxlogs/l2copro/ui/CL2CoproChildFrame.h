#pragma once
// A layer-2 coprocessor window: the record list above the detail of the
// selected record, with the window's search state. View id -1 is the file
// view (every record of the open ".l2g" file); 0, 1, ... are "Find All"
// result views. The window is the document's view of its id (registered in
// the document's coprocessor ViewIndexMap) and follows synchronisation.
//
// Keys: Ctrl+F find, F3 / Shift+F3 find next down / up, Ctrl+G go to,
// Escape ends a find next and a running find all.
//
// A find next is the list text search (FindListCtrlItem) whose list answers
// with the record search, run in slices between turns of the event loop;
// the search selects and centres the row found. A find all
// runs on a worker the window owns, stopped and joined before the window
// goes, and ends with the result view's rows and "(Finished, total:%d)".
#include <QPointer>
#include <QSplitter>

#include <atomic>
#include <memory>
#include <string>

#include "CL2CoproFindDlg.h"
#include "DocViewWindow.h"
#include "L2CoproSearch.h"
#include "ListTextSearch.h"
#include "TraceSyncToken.h"

class CL2CoproDetailView;
class CL2CoproSummaryView;
class L2CoproLogReader;
class L2CoproViewHost;
class ViewIndexMap;

class CL2CoproChildFrame : public QSplitter, public DocViewWindow, public SyncTokenReceiver {
public:
    static constexpr int kCmdFind = 57636;
    static constexpr int kCmdFindNext = 40022;
    static constexpr int kCmdFindPrevious = 40056;
    static constexpr uint32_t kMsgFindAllDone = 0x468;
    static constexpr const char* kFileViewTitle = "L2 Coprocessor Log";
    static constexpr const char* kSearchingFormat = "L2 Coprocessor Log : Find All : %s (Searching)";
    static constexpr const char* kFinishedFormat = "L2 Coprocessor Log : Find All : %s (Finished, total:%d)";
    static constexpr const char* kNotFoundText = ListFindTarget::kNotFoundText;
    static constexpr const char* kSyntaxErrorText = "Syntax error.";
    static constexpr const char* kEndQuestion =
        "You have searched up to the end of the document. Do you want to continue the search from the "
        "beginning of the document?";
    static constexpr const char* kBeginningQuestion =
        "You have searched up to the beginning of the document. Do you want to continue the search from the "
        "end of the document?";
    // Rows a find-next slice looks at before the event loop turns.
    static constexpr int64_t kSliceRows = 2000;

    // reader: the document's (null: rows stay empty); lists: its coprocessor
    // ViewIndexMap; host outlives the window.
    CL2CoproChildFrame(L2CoproLogReader* reader, ViewIndexMap& lists, std::shared_ptr<L2CoproViewHost> host,
                       QWidget* parent = nullptr);
    ~CL2CoproChildFrame() override;

    CL2CoproSummaryView* List() const { return list_; }
    CL2CoproDetailView* Detail() const { return detail_; }
    CL2CoproFindDlg& FindDialog() { return findDlg_; }

    // CL2CoproChildFrame::SetViewIdAndTitle and RefreshFileView.
    void SetViewIdAndTitle(int32_t viewId, const std::string& title);
    void RefreshFileView();
    // CL2CoproDetailView::ShowRecord.
    void ShowRecord(int64_t record);

    // Searches: the find dialog, find next in a direction (1 down, 0 up),
    // a find all with the present query.
    void OnFind();
    void FindNext(int direction);
    void FindAll();
    bool FindNextRunning() const { return findNext_ != nullptr; }
    bool FindAllRunning() const { return worker_ != nullptr; }
    void StopSearches();
    // The query the window searches with.
    L2CoproQuery& Query() { return query_; }
    int32_t LatestResultId() const { return resultId_; }

    // DocViewWindow.
    QWidget* Widget() override { return this; }
    void SetViewKey(int32_t key) override;
    void SetViewTitle(const std::string& title) override;
    void SetListFont(const QFont& font) override;
    int64_t RowCount() const override;
    void SetRowCount(int64_t rows) override;
    void Repaint() override;
    void ClearCache() override;
    // DocumentView: the reader resets. A running find all ends without a
    // result (its records go with the reader) and its result view's title
    // says it finished; a find next ends silently; the list shows no rows
    // (the records its rows showed are gone).
    void StopWorkers() override;
    // SyncTokenReceiver.
    void OnSyncToken(const TraceSyncToken& token) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void RunFindNextSlice();
    void EndFindNext();
    void OnFindAllDone();

    L2CoproLogReader* reader_;
    ViewIndexMap& lists_;
    std::shared_ptr<L2CoproViewHost> host_;
    CL2CoproSummaryView* list_;
    CL2CoproDetailView* detail_;
    CL2CoproFindDlg findDlg_;
    int32_t viewId_ = -1;
    int32_t resultId_ = 0;
    L2CoproQuery query_;
    int direction_ = 1;
    std::unique_ptr<L2CoproFindNext> findNext_;
    // The list text search waits for the record search's row.
    ListFindAnswer findAnswer_;
    std::unique_ptr<L2CoproFindAllWorker> worker_;
    // Escape in this window ends this window's find all only.
    std::atomic<bool> findAllEscape_{false};
    int32_t workerResultId_ = -1;
    // Numbers the find alls, so the queued end of one stopped by a reset
    // does not end a later one.
    uint64_t workerGeneration_ = 0;
    std::string workerText_;
};
