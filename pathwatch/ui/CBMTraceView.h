#pragma once
// The bus-monitor trace list: the view of all records (module -1) or a
// find-all result (module 0, 1, ...), over the shared trace list (its table,
// row window and scroll bar, find next in slices, find all with its
// worker) reading the rows through BmRecordSource. Columns "Index", "Time",
// "Local Time", "Message", "Post Process", coloured by record type.
//
// Keys: Home / End the first / last row, Ctrl+F find, Ctrl+R find by filter,
// Ctrl+G go to, F3 / Shift+F3 find next / previous, Esc stops a search,
// Shift+F1 runs the first post-process plug-in. The context menu holds
// "&Scroll", "Save to &Text ...", "Save All to Text...", "&Go To ..." and
// the "Post Process" plug-ins.
//
// The view of all records follows the count the document gives
// (SetDefaultViewItemCountEx, each stored record) on a short timer, so it
// runs live while capturing.
#include <QColor>

#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BmRecordSource.h"
#include "BmViewSync.h"
#include "CTraceListView.h"
#include "FindByFilterGroupFile.h"

class CBMChildFrame;
class CFindBMDlg;
class CFindByFilterBMDlg;
class CGotoBMDlg;
class QTimer;
class TraceListHost;

// The source and host the shared list reads: constructed before it and
// destroyed after it (its searches end first).
struct BmViewParts {
    explicit BmViewParts(BM_DLL_Shared_Data_T& shared);
    ~BmViewParts();
    std::unique_ptr<BmRecordSource> source_;
    std::unique_ptr<TraceListHost> host_;
};

class CBMTraceView : private BmViewParts, public CTraceListView {
public:
    // Post-process plug-in commands 61462 .. 61471.
    static constexpr unsigned kFirstPostProcessCommand = 61462;
    static constexpr int kMaxPostProcess = 10;
    // How often the view of all records looks at the document's count.
    static constexpr int kFollowMs = 200;

    CBMTraceView(BM_DLL_Shared_Data_T& shared, int module, QWidget* parent = nullptr);
    ~CBMTraceView() override;

    int ModuleId() const { return m_nModuleID; }
    // The row of the current item, -1 when none.
    using CTraceListView::CurrentRow;
    BmRecordSource& Source() { return *source_; }
    BmViewSync& Sync() { return sync_; }

    // The view has count rows (scroll: the last one shown).
    void SetItemCountEx(int count, bool scroll);
    // Takes the module's count when it changed (the follow timer).
    void FollowCount();
    void SelectItem(int position);
    // A token from another window: the matching row is selected.
    void SyncBySyncToken(const SyncToken_Struct& token);

    // Commands.
    void OnViewScroll();
    void OnViewSavetext();
    void OnViewSavetextAll();
    void OnEditGoto();
    void OnEditFind();
    void OnEditFindbyfilter();
    void OnBMPostProcess(unsigned command);
    // Go To with a number already chosen (the dialog's OK): false with the
    // message when it is out of range.
    bool GotoIndex(int value, std::string& message);
    // The rows written to path ("Save to Text" of rows, all when empty).
    bool SaveRows(const std::string& path, const std::vector<int64_t>& positions, std::string& message);

    // The find-by-filter state of the view.
    std::vector<std::string> m_Conditions;
    std::vector<std::string> m_Codes;
    std::string m_strCriterion;
    FindByFilterGroups m_Groups;
    std::vector<std::string> m_FindHistory;
    int32_t m_bCaseSensitive = 0;
    int m_bIncludeLost = 0;

protected:
    bool HandleKey(QKeyEvent* key) override;
    void OnSelectionChanged() override;
    void OnContextMenu(const QPoint& position) override;

private:
    BM_DLL_Shared_Data_T& shared_;
    int m_nModuleID;
    BmViewSync sync_;
    QTimer* follow_ = nullptr;
    bool m_bSyncing = false;
    // Kept for the view's life, so their fields stay between openings.
    CFindBMDlg* findDlg_ = nullptr;
    CGotoBMDlg* gotoDlg_ = nullptr;
};

// Shows the view of module with title: an existing view is brought up
// with its rows, else a new frame and view are made in the windows' area
// ("Failed to create BM frame." when there is none).
CBMTraceView* ShowFindBMTraceView(int module, const std::string& title);
