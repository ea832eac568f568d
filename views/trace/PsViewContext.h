#pragma once
// The state the PS log views of one document share, and how they reach the
// document, the application and the main frame: the PS record source, the
// settings, the compare-mark list, the database warning (shown at most three
// times per document), the comments, the column widths of the open views of
// each kind, and hooks for what lives in the shell or in windows of other
// parts (the warning window, the detail pane, the sync switch, the Unicode
// panel, the result windows of find all, the find-by-filter dialog and its
// criterion evaluation, the comment dialog...). A hook that is not set does
// nothing (or answers the neutral value noted).
//
// One per document, made before its first PS view and kept until the last
// one is gone. User-interface thread, except the hooks a find-all worker
// calls (evaluateCriterion, operandAt, savedFilter), which must be safe to
// call from it.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "CommentTable.h"
#include "Time.h"
#include "TraceSyncToken.h"
#include "TraceViewTypes.h"

class FieldFormat;
class LumbrixTran;
class PsRecordSource;
class RegData;
struct FilterSetting;

// The document's comments on PS records (kind 2 items of its comment table).
class PsCommentAccess {
public:
    virtual ~PsCommentAccess() = default;
    // The position of the PS comment of a record; -1 when it has none.
    virtual int FindPsComment(int64_t record) const = 0;
    // The records of the PS comments in table order.
    virtual std::vector<int64_t> PsCommentRecords() const = 0;
    // Adds a comment (joined with an existing one of the same record); its
    // position.
    virtual int AddComment(const CommentItem& item) = 0;
    virtual void DeleteComment(int position) = 0;
    virtual std::string CommentText(int position) const = 0;
    virtual void SetCommentText(int position, const std::string& text) = 0;
    virtual void SetSecondsTime(int position, uint32_t seconds) = 0;
    // The table's current group ("" means "Default").
    virtual std::string CurrentGroup() const { return {}; }
};

// A PS view as the column widths reach it.
class PsColumnView {
public:
    virtual ~PsColumnView() = default;
    virtual bool IsTracePeerView() const = 0;
    // Width i to column i (0 hides it).
    virtual void ApplyColumnWidths(const std::vector<int32_t>& widths) = 0;
};

// What the find-by-filter dialog is given and gives back.
struct PsFilterFindRequest {
    bool findAllIdle = true;
    bool caseSensitive = false;
    bool includeLost = false;
    int32_t direction = 1;
    std::string criterion;
    std::string group;
    int64_t lastRow = -1;
};
struct PsFilterFindAnswer {
    static constexpr int kFindNext = 1;
    static constexpr int kFindAll = 3;
    int code = 0; // anything else: nothing to do
    bool caseSensitive = false;
    bool includeLost = false;
    int32_t direction = 1;
    std::string criterion;
    std::string group;
    bool byTime = false;
    int64_t fromRow = 0;
    int64_t toRow = -1;
    int32_t msBefore = 0;
    int32_t msAfter = 0;
};

struct PsViewHooks {
    // ---- document and application state (neutral: 0 / false)
    std::function<int()> loggingState;
    std::function<bool()> readOnly;
    std::function<bool()> frameStoredLog; // the newer log container
    std::function<bool()> logAtLeast33;
    std::function<bool()> compareMarkMode; // the application's byte setting
    std::function<bool()> debugDumpKeys;   // the typed-keyword debug switch is on
    std::function<int32_t(int32_t key)> autoScroll;
    std::function<void(int32_t key)> toggleAutoScroll;
    std::function<void()> markModified;
    // ---- windows of other parts
    std::function<void()> showDatabaseWarning; // creates and shows the warning window
    std::function<bool()> databaseWarningOpen;
    std::function<void(const std::string& text)> reportInfoText;
    std::function<void(int32_t key, int64_t record)> showDetail;
    std::function<void(const TraceSyncToken& token)> sendSyncToken;
    std::function<void(const uint8_t* bytes, int length)> showUnicodeText;
    std::function<void(const TracePosition& position)> reportPosition;
    std::function<void()> recordNavigation; // the main frame's navigation history
    std::function<void()> updateCommentFrame;
    // The comment dialog on text; true on OK (text changed).
    std::function<bool(std::string& text)> runCommentDialog;
    // The find-by-filter dialog (code 0 when not set).
    std::function<PsFilterFindAnswer(const PsFilterFindRequest& request)> runFindByFilter;
    // ---- find by filter (may be called by a find-all worker)
    std::function<bool(const std::string& criterion, const std::function<bool(int32_t operand)>& match,
                       bool& syntaxError)>
        evaluateCriterion;
    std::function<bool(int32_t index, std::string& operand)> operandAt;
    std::function<const FilterSetting*(const std::string& operand)> savedFilter;
    // ---- the document's windows and saves
    std::function<void(int32_t key, const std::string& title)> showResultView;
    std::function<void(int32_t key)> refreshResultView;
    // The detail-tree column widths of the settings changed: every PS
    // frame's detail tree takes them (without it, only the tree that changed).
    std::function<void()> detailHeadersChanged;
    // A PS frame was closed by key (entry cleared as the close rule says);
    // the document then checks whether a view is left.
    std::function<void(int32_t key, bool forgetWindow)> frameClosed;
    std::function<void(int64_t offset)> adjustLocalTime;
    // 40126: records first..last with their local times; 40215: the numbers.
    std::function<bool(int64_t first, int64_t last, FileTime start, FileTime end)> saveRangeAsLmg;
    std::function<bool(const std::vector<int32_t>& records)> saveSelectedAsLmg;
    // ---- the detail pane and the text exports
    // The document's engine (its type databases); null: none.
    std::function<const LumbrixTran*()> engine;
    // The document's variable table: the type record of a variable name.
    std::function<const FieldFormat*(const std::string& name)> variableType;
    // Writes the records into a new log at path (the MSC composer copy).
    std::function<bool(const std::vector<int32_t>& records, const std::string& path)> saveRecordsAsLmgTo;
    // Lists a file among the document's temporary files (removed when the
    // document closes).
    std::function<void(const std::string& path)> addTempFile;
};

class PsViewContext {
public:
    static constexpr int kMaxWarnings = 3;

    PsViewContext(PsRecordSource& source, RegData& settings);
    PsViewContext(const PsViewContext&) = delete;
    PsViewContext& operator=(const PsViewContext&) = delete;

    PsRecordSource& Source() const { return source_; }
    RegData& Settings() const { return settings_; }
    PsViewHooks& Hooks() { return hooks_; }
    const PsViewHooks& Hooks() const { return hooks_; }

    // ---- compare marks: record numbers in the order marked
    const std::vector<int32_t>& CompareMarks() const { return marks_; }
    bool IsMarked(int64_t record) const;
    // Removes a marked record, appends an unmarked one; true when now marked.
    bool ToggleMark(int32_t record);
    void ClearMarks() { marks_.clear(); }
    bool CompareMarkMode() const { return hooks_.compareMarkMode && hooks_.compareMarkMode(); }

    // ---- the database warning: shows the window when it is not open and
    // has been shown fewer than three times; true when it was shown now.
    bool WarnDatabase();
    int WarningsShown() const { return warningsShown_; }

    // ---- comments (null: the comment commands do nothing)
    PsCommentAccess* Comments() const { return comments_; }
    void SetComments(PsCommentAccess* comments) { comments_ = comments; }

    // ---- column widths
    void RegisterView(PsColumnView* view);
    void UnregisterView(PsColumnView* view);
    // The settings' width list of the kind to every registered view of that
    // kind (CLumbrixDoc::ApplyPSColumnWidths).
    void ApplyPSColumnWidths(bool tracePeer);

    // Small helpers over the hooks.
    int LoggingState() const { return hooks_.loggingState ? hooks_.loggingState() : 0; }
    bool AutoScroll(int32_t key) const { return hooks_.autoScroll && hooks_.autoScroll(key) != 0; }
    bool IsReadOnly() const { return hooks_.readOnly && hooks_.readOnly(); }

private:
    PsRecordSource& source_;
    RegData& settings_;
    PsViewHooks hooks_;
    std::vector<int32_t> marks_;
    int warningsShown_ = 0;
    PsCommentAccess* comments_ = nullptr;
    std::vector<PsColumnView*> views_;
};
