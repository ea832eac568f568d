#pragma once
// The windows of one document: the list views the document knows by view
// key, the frames of the other windows it keeps, and the worksheet layouts.
// The document itself (CLumbrixDoc) holds the view tables and no windows;
// this object does its window work on them, one per document, on the
// user-interface thread.
//
// View keys of the trace views (the view-state map):
//   0 system trace "Sys Trace", 1 information "Lumbrix Information", 2 layer-1
//   trace "L1 Trace", -1 the document's first frame "Default", 3 to 22 the
//   layer-1 views of the named filters "L1 : Filter (name)", above 22 further
//   layer-1 views (find results), 100 and above further system-trace views.
// Keys of the PS log views (the PS module table):
//   -1 "Integrated", -50 "TracePeer Window for Air Message Trace Only.",
//   -2 to -21 the named filters "Filter (name)", 0 and above "Module name",
//   below -99 further PS views (find results).
// The layer-2 coprocessor views: -1 the file view of an ".l2g" log.
//
// Worksheets: element i of each of the settings' four lists of window maps
// belongs to worksheet i; the document's current worksheet index picks them.
// Every operation on them first checks that the four lists have the same,
// non-zero length and that the index lies inside them, and otherwise refuses
// with a message.
#include <QFont>
#include <QPointer>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DocWindowHost.h"
#include "ViewIndexMaps.h"

class CDBWarningDlg;
class CLumbrixDoc;
class QMdiSubWindow;
class QTimer;
class RegData;

class LumbrixDocViews {
public:
    static constexpr int kDefaultKey = -1;
    static constexpr int kSysTraceKey = 0;
    static constexpr int kInfoKey = 1;
    static constexpr int kL1TraceKey = 2;
    static constexpr int kFirstL1FilterKey = 3;
    static constexpr int kLastL1FilterKey = 22;
    static constexpr int kFirstExtraSysKey = 100;
    static constexpr int kPsIntegratedKey = -1;
    static constexpr int kPsTracePeerKey = -50;
    static constexpr int kFirstPsFilterKey = -2;
    static constexpr int kLastPsFilterKey = -21;
    static constexpr int kL2CoproFileKey = -1;
    // Main-window commands and messages.
    static constexpr int kCmdShowSysTrace = 40040;
    static constexpr int kCmdFileClose = 57602;
    static constexpr uint32_t kMsgRestoreEmLayout = 1157;
    static constexpr uint32_t kMsgSaveEmLayout = 1158;
    static constexpr uint32_t kMsgLeaveEngineeringMode = 1145;
    // The target capability that keeps the main frame's engineering mode alone.
    static constexpr uint32_t kCapabilityKeepsEmMode = 4;
    // Information records.
    static constexpr const char* kDatabaseWarningMark = "Database WARNING";
    static constexpr int kMaxWarningDialogs = 3;
    static constexpr const char* kInfoReadErrorText = "Error : Can't get message from database.";

    LumbrixDocViews(CLumbrixDoc& doc, DocWindowHost& host);
    ~LumbrixDocViews();
    LumbrixDocViews(const LumbrixDocViews&) = delete;
    LumbrixDocViews& operator=(const LumbrixDocViews&) = delete;

    CLumbrixDoc& Document() { return doc_; }
    // The layer-1 views by key (the document's layer-1 index map): 2, the
    // filter views 3 to 22, the further views above 22; null when none.
    DocViewWindow* L1View(int key) const;

    // ------------------------------------------------------------ titles
    // The title of a trace key (empty for keys the opener titles).
    static std::string TraceViewTitle(int key, const RegData& settings);
    std::string PSViewTitle(int key) const;

    // ------------------------------------------------------------ set-up
    // A frame a template just made: the view is registered under the key,
    // titled and given the fonts; trace frames of the fixed keys are shown
    // with showCmd (other keys stay as they are).
    void SetUpViewWindow(int key, QMdiSubWindow* frame, int showCmd);
    // frame may be null: a PS table entry without window. A list
    // registered after records were stored (an opened log) gets them: at
    // once, or with Later when FillPendingPsLists runs, so that the lists
    // registered one after the other are filled in one pass.
    enum class PsListFilling { Now, Later };
    void SetUpPSModuleView(int key, QMdiSubWindow* frame, int showCmd,
                           PsListFilling filling = PsListFilling::Now);
    // One pass over the stored PS records for every list set up Later since
    // the last call: it runs on a thread of its own behind the document's
    // progress window, and the call returns at once (off the user-interface
    // thread the pass runs in place). Every kPsFillPollMs the window shows
    // how far it is; when it ended, the PS windows take their rows and
    // follow them (RefreshPSModuleViews).
    static constexpr int kPsFillPollMs = 100;
    void FillPendingPsLists();
    // That pass runs, or its windows have not taken their rows yet.
    bool PsListsFilling() const;

    // ------------------------------------------------------------ showing
    // The window of the key shown and activated, made from its template when
    // there is none; false when no frame could be made.
    bool ShowL1View(int key, const std::string& title);
    bool ShowSysView(int key, const std::string& title);
    bool ShowPSModuleView(int key, const std::string& title);
    bool ShowL2CoproView(int key, const std::string& title);
    // The PS windows follow their table entries (module windows are made and
    // closed; the fixed ones shown and hidden).
    void SyncPSModuleViews();
    void ApplyTraceViewShowStates();
    // The View menu's toggles.
    void ToggleTraceView(int key);
    void TogglePSView(int key);
    void ShowExtraL1Views();
    void ShowExtraPSViews();

    // ------------------------------------------------------------ find results
    // The windows of find-all results open now, layer-1 results (keys above
    // 22 but 99) before PS results (keys below -99), each in key order with
    // its frame's title.
    struct FindResultWindow {
        int32_t key = 0;
        std::string title;
    };
    std::vector<FindResultWindow> FindResultWindows() const;
    // The record numbers of a result's list, in row order.
    std::vector<uint32_t> FindResultRecords(int32_t key) const;
    // The find results the opened log carries: each result window made
    // again with its title and its records (numbers past the log's records
    // are left out). Keys that already hold a list get the records appended.
    void ShowSavedFindResults();

    // ------------------------------------------------------------ refresh
    // The 300 ms refresh: new rows, new information records, the hidden
    // system trace view asked for when new records arrived.
    void RefreshAllViews(bool repaint);
    // Every PS window's row count, and the windows that auto-scroll follow
    // (not while FillPendingPsLists's pass runs); repaint (may be null) is
    // repainted too.
    void RefreshPSModuleViews(DocViewWindow* repaint);
    void RefreshSysView(int key);
    void RefreshL2CoproView(int key);
    // A layer-2 coprocessor frame closes: its view's id leaves the map.
    void OnL2CoproFrameClosed(DocViewWindow* view);
    void ResetTraceViews();
    void ResetPSViews();
    void FillInformationView();
    void AppendInformationRows();
    void ClearTraceViewCaches();
    void ClearPSViewCaches();
    void InvalidateTraceViews();
    void InvalidatePSModuleViews();
    // "Database WARNING" dialogs shown since the document was made.
    int WarningDialogsShown() const { return warningsShown_; }
    CDBWarningDlg* WarningDialog() const;

    // ------------------------------------------------------------ appearance
    // The list font from the settings' fontName and fontSize (tenths of a
    // point) and "Courier New" of that size, to every window.
    void ApplyFont();
    void SendFontToView(DocViewWindow* view);
    const QFont& ListFont() const { return listFont_; }
    const QFont& FixedFont() const { return fixedFont_; }
    // The settings' psKeyColumns to the view of key -50 (tracePeer), else
    // psColumns to every other PS view.
    void ApplyPSColumnWidths(bool tracePeer);
    void ApplyDetailViewHeaders();
    void ReleaseDetailDecoders();
    void RebindDetailDecoders();

    // ------------------------------------------------------------ time
    // Command 40429: the document's local times move by offset (100 ns
    // units); the windows show the new times (also OnLocalTimeAdjusted, when
    // the document itself reports the shift).
    void AdjustLocalTime(int64_t offset);
    void OnLocalTimeAdjusted();

    // ------------------------------------------------------------ worksheets
    // The current worksheet's arrangement applied: 1, or 0 after a message
    // (an empty list, lists that do not match).
    int ApplyWindowMap();
    void RecordWindowPlacements();
    void RestoreWindowPlacements();
    void RestorePSViewPlacement(int key);
    void StoreLoadscopeWindowMap();
    // Records the placements, then closes the document (File Close posted to
    // the main window) when no window of any worksheet is left open.
    void CloseWhenNoViewLeft();
    // Why the worksheets cannot be used now ("" when they can), and the
    // check that tells the user (false: refused).
    std::string WorksheetProblem() const;
    bool CheckWorksheets();

    // ------------------------------------------------------------ frames
    // The frames of the auxiliary kinds (0 to 8, not 3) and of the
    // engineering-mode windows (kinds 1 to 16, graphs 0x10000 + n); a frame
    // that goes away leaves null behind.
    void SetAuxFrame(int kind, QMdiSubWindow* frame);
    QMdiSubWindow* AuxFrame(int kind) const;
    void SetEmFrame(int32_t id, QMdiSubWindow* frame);
    QMdiSubWindow* EmFrame(int32_t id) const;
    // The list windows by key, and their frames.
    static DocViewWindow* AsWindow(DocumentView* view);
    DocViewWindow* TraceView(int key) const;
    DocViewWindow* PSView(int key) const;
    static QMdiSubWindow* FrameOf(DocumentView* view);
    // A trace frame's close button: registrations of the keys that go away
    // with their frame are erased (closing), and every trace window takes
    // its stored show state again.
    void OnTraceFrameClosed(int key, bool closing);
    // A PS frame's close button: the fixed views are hidden, a module view
    // or a further view goes with its frame.
    void OnPSFrameClosed(int key);

private:
    std::vector<int32_t> pendingPsFills_;
    std::unique_ptr<QTimer> psFillPoll_;
    RegData& Settings() const;
    int LoggingState() const;
    int LoggingMode() const;
    void Activate(QMdiSubWindow* frame);
    void SetViewCount(DocViewWindow* view, int64_t count, bool autoScroll);
    int64_t L1RowCount(int key) const;
    // Information rows from the view's row count on; warnings: the dialog
    // rule of the refresh.
    void AppendInfoRows(DocViewWindow* view, bool warnings);
    // Records from..to of the information store looked at for the warning mark.
    void ScanForDatabaseWarnings(int64_t from, int64_t to);
    void OnDatabaseWarning();
    void HideEmFrames();
    bool AnyFurtherViewOpen() const;

    CLumbrixDoc& doc_;
    DocWindowHost& host_;
    QFont listFont_;
    QFont fixedFont_;
    int warningsShown_ = 0;
    int64_t warningScanned_ = 0; // information records looked at for warnings
    QPointer<CDBWarningDlg> warning_;
    std::map<int, QPointer<QMdiSubWindow>> auxFrames_;
    std::map<int32_t, QPointer<QMdiSubWindow>> emFrames_;
};
