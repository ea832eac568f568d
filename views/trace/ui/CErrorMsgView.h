#pragma once
// The information view ("Lumbrix Information", view id 1 of the document's
// view-state map): the document's information records in three columns
// ("Index", "Local Time", "Message"), row r being record r. The rows are
// read from the information store only when they are shown (the model
// keeps a small cache), so the document's refresh only tells the view how
// many records there are: a million "[Lost]" lines cost nothing per line.
//
// Text colours by the message's start ("[LumInfo]" black, "[Lost]" purple,
// others red), the comment mark of kind-3 comments, find next and previous
// (F3, Shift+F3) and the find dialog, save to text, comments (Ctrl+F2, F2
// navigation), sync tokens in and out, and the position report.
#include <QTableView>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "TraceSyncToken.h"
#include "TraceViewContext.h"
#include "TraceViewTypes.h"

class CommentTable;
class InfoRecordSource;
class QMenu;

// What the information view needs of its document and the program; every
// part optional.
struct InfoViewContext {
    InfoRecordSource* source = nullptr;
    // The application's synchronisation switch.
    TraceSyncSender* sync = nullptr;
    // The document's comments (kind 3, the row as the record index).
    CommentTable* comments = nullptr;
    bool readOnly = false;
    // The comment dialog (the record's text shown, the comment edited; true
    // on OK) and the comment frame's refresh.
    std::function<bool(const std::string& recordText, std::string& text)> editComment;
    std::function<void()> commentsChanged;
    // The main frame's record of the position.
    std::function<void(const TracePosition& position)> reportPosition;
    int32_t documentId = 0;
    // The auto-scroll flag of view id 1 and its toggle (40018).
    std::function<bool()> autoScroll;
    std::function<void()> toggleScroll;
    // The application's case option of this view (null: a flag of the view).
    bool* caseSensitive = nullptr;
    // Messages and questions (defaults: the common message box, a Qt question).
    std::function<void(const std::string& text)> showMessage;
    std::function<bool(const std::string& question)> askYesNo;
    // The save dialog of "Save All to Text..." and "Save to Text..." (empty: cancelled).
    std::function<std::string()> askSavePath;
    // The document's hooks the list views share: save to log (kind 3),
    // the local-time adjustment and the rules that grey them.
    TraceDocumentAccess document;
    // Find by filter (40170) and the application's last criterion.
    TraceFilterServices* filters = nullptr;
    std::string* lastCriterion = nullptr;
    // The local-time dialog (the record's time in, the new time out; false:
    // cancelled); null opens the common one.
    std::function<bool(FileTime current, FileTime& chosen)> askLocalTime;
};

class CErrorMsgView : public QTableView {
public:
    enum Command : int {
        ID_SCROLL = 40018,
        ID_SAVE_TEXT = 40020,
        ID_SAVE_ALL_TEXT = 40057,
        ID_COMMENT = 40158,
        ID_FIND = 57636,
        ID_FIND_NEXT = 40022,
        ID_FIND_PREVIOUS = 40056,
        ID_FIND_BY_FILTER = 40170,
        ID_SAVE_LMG = 40126,
        ID_SAVE_SELECTED_LMG = 40215,
        ID_ADJUST_LOCAL_TIME = 40429,
    };
    static constexpr int32_t kViewId = 1;
    static constexpr int32_t kCommentKind = 3;
    static constexpr const char* kTitle = "Lumbrix Information";
    static constexpr const char* kNotFoundText = "Search string not found.";
    static constexpr const char* kCreateFileText = "Can't create file : %s. Error code: %d";
    static constexpr std::array<int, 3> kDefaultWidths = {100, 100, 500};

    explicit CErrorMsgView(InfoViewContext context, QWidget* parent = nullptr);
    ~CErrorMsgView() override;

    InfoViewContext& Context() { return context_; }
    // The view keeps the source it reads (the context points to it).
    void Adopt(std::shared_ptr<InfoRecordSource> source) {
        ownedSource_ = std::move(source);
        context_.source = ownedSource_.get();
    }
    // The document closes while the view stays: it reads nothing more.
    void DetachDocument();

    // ---- what the document does (a row-count update, never a row each)
    int64_t RowCount() const;
    // The rows shown become the first rows of the store; new rows are
    // followed when the view scrolls automatically.
    void SetRowCount(int64_t rows);
    void ScrollToEnd();
    // Forgets the rows it read (the local times were adjusted).
    void ClearCache();

    // ---- texts and colours as drawn (0x00BBGGRR)
    std::string CellText(int64_t row, int column) const;
    uint32_t RowTextColor(int64_t row) const;
    bool HasCommentMark(int64_t row) const;

    // ---- find
    void SetFindParameters(int direction, const std::string& text, int mode);
    // From start (-1: from the top) in the direction; the row found or -1.
    int64_t FindNextRow(int64_t start, bool prompt);
    // F3 (down) and Shift+F3 (up) on the selection.
    void FindNext(bool down);
    const FindCriteria& Criteria() const { return criteria_; }
    // 40170: the find-by-filter dialog, then find next or previous.
    void OnFindByFilter();

    // ---- save to text
    bool SaveAllRowsToText(const std::string& path, bool report);
    bool SaveSelectedRowsToText(const std::string& path);

    // ---- save to log and local time (the document's hooks)
    // 40126: first..last selected record with their local times.
    bool SaveRangeToLog();
    // 40215: the selected records in row order.
    bool SaveSelectedToLog();
    // 40429: shifts the log by the chosen time - the first selected record's.
    void AdjustLocalTime();

    // ---- comments
    void ToggleComment();
    void GoToNextComment(bool forward);

    // ---- synchronisation
    void SyncFromToken(const TraceSyncToken& token);
    void SendSyncToken(int64_t row);

    void RunCommand(int id);
    std::unique_ptr<QMenu> BuildContextMenu();
    // The selected rows in ascending order; the first (-1: none).
    std::vector<int64_t> SelectedRows() const;
    int64_t FirstSelectedRow() const;
    void SelectAndCenter(int64_t row);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    class Model;
    void ReportPosition();
    void Show(const std::string& text) const;
    bool Ask(const std::string& question) const;
    bool CaseSensitive() const;
    bool WriteRows(const std::string& path, const std::vector<int64_t>& rows, bool report);

    InfoViewContext context_;
    std::shared_ptr<InfoRecordSource> ownedSource_;
    std::unique_ptr<Model> model_;
    FindCriteria criteria_;
    bool ownCaseSensitive_ = false;
    int selecting_ = 0;
};
