#pragma once
// The main frame's navigation history: up to 30 places in the record views
// of the current document, stepped through by "Backward" (40264), "Forward"
// (40265) and "Set anchor" (40273) like a browser, and listed on the arrows
// of those toolbar buttons (52000 + i for the entries behind the cursor,
// 52030 + j for those ahead of it).
//
// The views report where they stand (ReportPosition); an entry names the
// worksheet by its tab index and the view by kind and key, so a jump to a
// worksheet or view deleted since does nothing (the worksheet switch alone
// when only the view is gone) and the current position stays.
//
// The host (the main frame) gives the document's state and does the jump's
// window work. User-interface thread.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct HistoryEntry {
    int32_t worksheet = 0;
    int32_t kind = 4; // 0 PS, 1 layer-1, 2 system trace, 3 information, 4 none
    int32_t key = 0;
    int32_t selected = -1; // -1: no selected row visible
    int32_t middle = -1;
    bool operator==(const HistoryEntry&) const = default;
};
static_assert(sizeof(HistoryEntry) == 20);

class NavigationHost {
public:
    virtual bool HasDocument() const = 0;
    // The document's current worksheet index and the number of worksheet tabs.
    virtual int CurrentWorksheet() const = 0;
    virtual int WorksheetCount() const = 0;
    virtual void SwitchWorksheet(int index) = 0;
    // Shows the view of kind and key (show state 5, frame on top) and
    // selects its rows (middle record in view, the selected record selected
    // unless -1); false when that view does not exist.
    virtual bool ShowHistoryView(int kind, int key, int selected, int middle) = 0;
    // The one-line text of a record for the drop-down lists ("" when none).
    virtual std::string HistoryRecordText(int kind, int key, int record) const = 0;
    virtual void ShowMessage(const std::string& text) = 0;

protected:
    ~NavigationHost() = default;
};

class NavigationHistory {
public:
    static constexpr int kMaxEntries = 30;
    static constexpr int kKindNone = 4;
    static constexpr int kBackFirstId = 52000;
    static constexpr int kForwardFirstId = 52030;
    static constexpr const char* kBeginText = "Begin of the history list.";

    explicit NavigationHistory(NavigationHost& host) : host_(host) {}

    // A view's current position (the worksheet is the document's).
    void ReportPosition(int kind, int key, int selected, int middle);
    // The application was reset: Set anchor does nothing until a view reports.
    void ResetPosition() { current_.kind = kKindNone; }

    // 40273, and the go-to commands of the views before they jump.
    void AddHistoryEntry();
    // 40264 (false) and 40265 (true).
    void NavigateHistory(bool forward);
    // Shows entry index and makes it the current position; false when
    // nothing was shown.
    bool GoToHistoryEntry(int index);
    // 52000-52059: the entry of a drop-down item; false for another id.
    bool OnHistoryCommand(int id);

    // The drop-down lists, top to bottom: {command id, text}.
    std::vector<std::pair<int, std::string>> BackwardItems() const;
    std::vector<std::pair<int, std::string>> ForwardItems() const;
    // "[PS-1200] text": the selected record, or the middle one when none.
    std::string ItemText(const HistoryEntry& entry) const;

    // What the enabling rules read.
    int CurrentKind() const { return current_.kind; }
    bool Started() const { return started_; }
    int Cursor() const { return cursor_; }
    int Count() const { return static_cast<int>(entries_.size()); }
    bool FirstIsCurrent() const { return !entries_.empty() && IsCurrent(entries_.front()); }
    const std::vector<HistoryEntry>& Entries() const { return entries_; }
    // The current position, with the document's worksheet.
    HistoryEntry Current() const;

private:
    bool IsCurrent(const HistoryEntry& entry) const;

    NavigationHost& host_;
    HistoryEntry current_;
    std::vector<HistoryEntry> entries_;
    int cursor_ = 0;
    bool started_ = false;
};
