#pragma once
// The frame of every PS log window ("Primitive Log"): the PS list
// (CSummaryView) above the detail pane in a two-row splitter. It owns the PS
// find dialog and runs find next through the list, find all on a worker
// into a PS result list (keys from -100 downward), find by filter with the
// PS operand match, and decides on close whether it is hidden or destroyed.
//
// The detail pane (CDetailView) shows the record selected in the list.
// Closing the frame while its find all runs stops and joins the worker
// first; closing the result window meanwhile is safe too (the hits of a key
// that is gone are dropped).
//
// As a window of the document it offers what the document's window
// operations ask of a PS view (title, rows, repaint, cache, column widths,
// fonts); the program's frame adapter passes them on.
#include <QWidget>

#include <array>
#include <cstdint>
#include <string>

#include "PsViewRules.h"

class CDetailView;
class CPSFindDlg;
class CSummaryView;
class PsViewContext;
class QSplitter;
class TraceListHost;

class CPSChildFrame : public QWidget {
public:
    static constexpr const char* kTitlePrefix = "Primitive Log : ";
    static constexpr int kFirstPaneId = 0xE900;

    CPSChildFrame(PsViewContext& context, int32_t key, TraceListHost* host = nullptr, QWidget* parent = nullptr);
    ~CPSChildFrame() override;

    CSummaryView* ListView() const { return list_; }
    QWidget* DetailPane() const;
    CDetailView* Detail() const { return detail_; }
    QSplitter* Splitter() const { return splitter_; }
    int32_t Key() const { return key_; }
    // The key of the last find all's results (0 before one).
    int32_t ResultKey() const;

    // "Primitive Log : " followed by the title, to the frame and the list.
    void SetTitle(const std::string& title);

    // ---------------------------------------------------------- find
    // 57636: the PS find dialog, then find next or find all.
    void OnFind();
    // 40022 / 40056 (F3 / Shift+F3): find next down or up with the last
    // settings.
    void OnFindNext(bool down);
    // 40170: the find-by-filter dialog (through the context's hook).
    void OnFindByFilter();
    // Find all over rows from..to with the current criteria; false after
    // "The range is wrong." or while a find all runs.
    bool FindAll(int64_t from, int64_t to);
    // The frame's find settings (as the dialogs leave them).
    const std::string& SearchText() const { return text_; }
    int Direction() const { return direction_; }
    int FindModeValue() const { return findMode_; }
    const std::array<uint8_t, 8>& FindOptions() const { return options_; }
    // A text search with the given options (bits 0..7 Trace ... Message).
    void SetTextSearch(const std::string& text, bool caseSensitive, int direction, uint8_t options);
    void SetFilterSearch(const std::string& criterion, bool caseSensitive, bool includeLost, int direction);

    // ---------------------------------------------------------- closing
    // A filter window whose filter was deleted closes for good.
    void SetMarkedForRemoval(bool marked) { markedForRemoval_ = marked; }
    // The document's side of a close (its PS map, the result list, the
    // check for a view left); the action the window then takes.
    PsCloseAction HandleClose();

    // ---------------------------------------------------------- the document's operations
    int64_t RowCount() const;
    void SetRowCount(int64_t rows, bool follow);
    void ScrollToEnd();
    void Repaint();
    void ClearCache();
    void ClearDetail();
    void SetColumnWidth(int column, int width);
    int ColumnWidth(int column) const;
    void SetListFont(const QFont& font);

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ApplyCriteria();
    void StartFindAllOnRange(bool byTime, int64_t from, int64_t to, int32_t msBefore, int32_t msAfter);

    PsViewContext& context_;
    const int32_t key_;
    QSplitter* splitter_ = nullptr;
    CSummaryView* list_ = nullptr;
    CDetailView* detail_ = nullptr;
    CPSFindDlg* findDlg_ = nullptr;
    std::string text_;
    int direction_ = 1;
    int findMode_ = 0; // 0 text, 1 filter
    std::array<uint8_t, 8> options_{1, 1, 1, 1, 1, 1, 1, 1};
    std::string criterion_;
    std::string criterionGroup_;
    bool includeLost_ = false;
    bool caseSensitive_ = false;
    bool markedForRemoval_ = false;
};
