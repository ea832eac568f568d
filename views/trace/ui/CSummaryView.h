#pragma once
// The PS primitive log view: the list of one view key's PS records (-1
// every record, a module id that module's records, -50 the TracePeer view
// of air-message traces, filter and find-all keys their hits), on the
// trace list base. It paints the rows of every record kind with their
// images, colours, comment and compare marks; follows and sends sync
// tokens; moves by record, local time and time stamp; and offers the PS
// commands of menu 163 (auto-scroll, saves to a new log, decimal output,
// customisation, Unicode display, local-time adjustment, comments and
// compare marks).
//
// Keys (besides the base's): Home / End the first / last row, Space toggles
// the compare marks of the selected rows, F2 / Shift+F2 the next / previous
// PS comment, Ctrl+F2 adds or deletes comments, Ctrl+G go to, Ctrl+F and
// Ctrl+R the frame's find dialogs. Typed characters go to the debug dump's
// keyword switch while the debug setting allows it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CTraceListView.h"
#include "DecodedRecords.h"
#include "PsNavigator.h"
#include "PsRecordText.h"
#include "PsViewContext.h"
#include "PsViewRules.h"

class CGotoDlg;
class PsRowFormatter;
class PsTraceSource;
class QMenu;
struct PsFormatOptions;

// The parts the base view needs before it is made (its source and host).
class CSummaryViewParts {
protected:
    CSummaryViewParts(PsViewContext& context, int32_t key, TraceListHost* outerHost);
    ~CSummaryViewParts();
    std::unique_ptr<PsTraceSource> psSource_;
    std::unique_ptr<class PsSummaryHost> psHost_;
};

class CSummaryView : private CSummaryViewParts, public CTraceListView, public PsColumnView {
public:
    static constexpr const char* kNoDocumentText = "CLumbrix Document doesn't exist.";
    static constexpr const char* kNoSelectionText = "No items were selected.";
    static constexpr const char* kNoMsgTimeText = "Failed to get msg time.";
    static constexpr const char* kNoLocalTimeText = "Failed to get msg local time.";
    static constexpr const char* kTimeInvalidText = "The information of local time is invalid.";
    static constexpr const char* kReadOnlyCommentText =
        "The log file is read-only.\n\nThe \"comment\" functionality is disable.";
    // Logging states in which the list follows the capture.
    static constexpr int kStateConnected = 3;
    static constexpr int kStateValidation = 4;

    // outerHost: messages and questions (null: the program's message boxes).
    CSummaryView(PsViewContext& context, int32_t key, TraceListHost* outerHost = nullptr,
                 QWidget* parent = nullptr);
    ~CSummaryView() override;

    PsViewContext& Context() const { return context_; }
    PsTraceSource& PsSource() const { return *psSource_; }
    int32_t ViewKey() const;
    bool IsTracePeerView() const override;
    // The frame's commands that the view's keys open (Ctrl+F, Ctrl+R).
    void SetFindHooks(std::function<void()> find, std::function<void()> findByFilter) {
        findHook_ = std::move(find);
        findByFilterHook_ = std::move(findByFilter);
    }

    // The frame's detail pane: told the record of every selection change;
    // its peer-decoding mode chooses how the text exports write peers.
    void SetDetailHook(std::function<void(int64_t record)> hook) { detailHook_ = std::move(hook); }
    void SetDetailModeSource(std::function<int()> mode) { detailMode_ = std::move(mode); }

    // ---------------------------------------------------------- text exports
    // The text exports of the PS records (peer mode and "Save in Decimal" of
    // this view).
    PsRecordText MakeRecordText();
    // 40020: the text blocks of the selected rows into path; 40316 the
    // summary lines. False after a message.
    bool SaveSelectionAsText(const std::string& path, bool infoOnly);
    // Every PS record of the document as text (the document's export).
    bool WriteAllRowsText(FILE* file, const std::function<bool(int64_t done)>& progress);
    // The clipboard texts of 57634, 40193, 40255 and 40261 over the selected
    // rows; false (nothing to copy) after a message or an unreadable row.
    bool CopyText(int command, std::string& text);
    // 40353 / 40431: the selected records into a temporary log, the marker and
    // its path on the clipboard. The log is removed when the next copy is made
    // and when the view goes.
    bool CopyToMscComposer(const std::string& marker, std::string& clipboardText);

    // ---------------------------------------------------------- life cycle
    void SetTitle(const std::string& title);
    const std::string& Title() const { return title_; }
    void SetRecordCount(int64_t total, bool follow);
    void ClearCache();
    // The document went: nothing is read any more.
    void DetachDocument();
    bool HasDocument() const { return !documentGone_; }
    // The detail pane (the lower pane of the frame's splitter).
    QWidget* GetDetailView();

    // ---------------------------------------------------------- names
    std::string GetModuleName(int32_t id, bool warn);
    std::string GetSapName(int32_t id, bool warn);
    std::string GetTraceClassName(int32_t moduleId, int classIndex);
    std::string GetMessageName(int32_t id, bool warn);
    std::string GetFrameNumberText(const PS_Trc_Prim& record);
    std::string GetGpdSuffix(const PS_Trc_Prim& record);
    // The text of a cell of the record a row shows.
    std::string CellText(int64_t row, int column);

    // ---------------------------------------------------------- navigation
    void SendSyncToken(int64_t row);
    void OnSyncToken(const TraceSyncToken& token);
    bool SyncGuard() const { return syncGuard_ != 0; }
    void SyncByIndex(int64_t record);
    void SyncByTime(uint64_t localTime, int64_t stamp);
    void SyncByFrame(uint32_t stamp);
    // A navigator over the view's rows (for one operation).
    PsNavigator Navigator() const;
    void BootSegmentRange(int segment, int64_t& first, int64_t& last);
    void BootSegmentOfTime(uint64_t time, int64_t& first, int64_t& last);
    // The rows of the time window around the first selected row; false after
    // the message ("No items were selected.", "Failed to get msg time.",
    // "Failed to get msg local time.").
    bool RowsAroundSelection(int32_t msBefore, int32_t msAfter, int64_t& first, int64_t& last);
    // Find next with the view's criteria through the list (the frame's find
    // next).
    void FindText(bool down);
    // The script's search: the frame's settings for a text search of every
    // option, then FindNextRow from a start row (-2: the total); -1 when not
    // found (no question is asked).
    void SetFindSettings(int direction, const std::string& text);
    int64_t FindNextRow(int64_t start);
    // The rows of the list and a row's text in the saved-text form ("" for
    // a row that shows no record).
    int64_t RowTotal();
    std::string RowSavedText(int64_t row);
    // Go to (40102).
    void OnGotoPs();

    // ---------------------------------------------------------- commands
    void OnCommand(int id);
    // The text exports and copies (40020, 40316, 57634, 40193, 40255, 40261,
    // 40353, 40431).
    void OnTextCommand(int id);
    std::vector<PsMenuState> ContextMenuStates();
    // The popup of menu 163 with its states (the caller runs and deletes it).
    QMenu* BuildContextMenu();
    void ToggleCompareMark(int64_t row);
    void AddOrDeleteComment();
    void ModifyComment();
    // F2 (forward) and Shift+F2.
    void GoToNextComment(bool forward);
    bool SaveInDecimal() const { return saveInDecimal_; }
    // The first and last selected rows' records and local times; false after
    // "The information of local time is invalid.".
    bool GetSelectionTimes(int64_t& first, int64_t& last, FileTime& firstTime, FileTime& lastTime);

    // ---------------------------------------------------------- compare
    // The compare file of record n ("Cmp<n>.tmp" in the process's private
    // compare folder); false after the message.
    bool MakeCompareFileName(int64_t n, std::string& path);
    // Compares two compare files with the configured program, else in a
    // diff window.
    void CompareFiles(const std::string& first, const std::string& second);
    // 40244: the two selected records; 40245: a base record (asked for) with
    // every compare-marked record.
    void OnCompare();
    void OnCompareAll();
    // The last comparison could not start a program.
    bool CompareFailed() const { return compareFailed_; }

    // ---------------------------------------------------------- columns
    void ApplyColumnWidths(const std::vector<int32_t>& widths) override;
    // The user resized a column: the width list of the kind, then every
    // open view of the kind.
    void OnColumnResized(int column, int width);
    void SetColumnWidth(int column, int width);
    int ColumnWidth(int column) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class PsSummaryHost;
    void OnCurrentRowChanged();
    void OnScrolled();
    bool HandlePsKey(class QKeyEvent* key);
    void OnListClick(const QPoint& position);
    bool Following() const;
    bool ReadRowRecord(int64_t row, int64_t& record, PS_Trc_Prim& out);
    void ShowMessage(const std::string& text);
    // A shown cell's name lookup failed: the database warning comes once
    // the paint or read that noticed it is over (one at a time).
    void PostDatabaseWarning();
    void Repaint();
    void AskYesNo(const std::string& text, std::function<void(bool)> answer);
    void WrapToComment(bool forward);
    PsFormatOptions MessageColumnOptions() const;
    class PsRecordCompare MakeRecordCompare();

    PsViewContext& context_;
    int syncGuard_ = 0;
    bool saveInDecimal_ = false;
    bool documentGone_ = false;
    bool warningPosted_ = false;
    bool applyingWidths_ = false;
    bool scrollQueued_ = false;
    int64_t lastChangedRow_ = -1;
    std::string title_;
    CGotoDlg* gotoDlg_ = nullptr;
    std::function<void()> findHook_;
    std::function<void()> findByFilterHook_;
    std::function<void(int64_t)> detailHook_;
    std::function<int()> detailMode_;
    std::unique_ptr<class ScopedTempFolder> mscFolder_;
    bool compareFailed_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
