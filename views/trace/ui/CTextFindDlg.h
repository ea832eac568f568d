#pragma once
// The base of the text find dialogs of the trace views ("Find"): the search
// text with the history, the case and direction options, the find-all range
// by index or by time around the current row, and the "find next", "find
// all" and cancel buttons. The dialogs built on it add their own options
// and lay the parts out.
//
// Results: IDOK (1) for find next, IDFINDALL (3) for find all, 0 for
// cancel.
#include <cstdint>
#include <string>

#include "CommonDialog.h"
#include "FindHistory.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QLineEdit;
class QRadioButton;
class QVBoxLayout;

class CTextFindDlg : public CommonDialog {
public:
    enum {
        IDOK = 1,
        IDCANCEL = 2,
        IDFINDALL = 3,
        IDC_FIND_TEXT = 1015,
        IDC_UP = 1017,
        IDC_DOWN = 1018,
        IDC_RANGE_INDEX = 1945,
        IDC_RANGE_TIME = 1947,
        IDC_FROM = 1559,
        IDC_TO = 1560,
        IDC_BEFORE = 1561,
        IDC_AFTER = 1562,
    };

    // findAllAllowed: the caller's find-all idle flag (false disables the
    // find-all button); direction 1 down, 0 up.
    void SetSearchContext(bool findAllAllowed, bool caseSensitive, int direction, const std::string& text);
    // The caller's last row: a range end still at the previous last row is
    // reset, a range end of 0 becomes last.
    void SetLastIndex(int last);

    const std::string& Text() const { return text_; }
    bool CaseSensitive() const { return caseSensitive_ != 0; }
    int Direction() const { return direction_; }
    int RangeKind() const { return rangeKind_; }
    int RangeFrom() const { return rangeFrom_; }
    int RangeTo() const { return rangeTo_; }
    int TimeBefore() const { return timeBefore_; }
    int TimeAfter() const { return timeAfter_; }

    void OnFindNext();
    void OnFindAll();

protected:
    explicit CTextFindDlg(QWidget* parent);

    // The application's history (most recent first) and its size.
    void UseHistory(FindHistoryList* list, size_t size);
    // The "Find :" text, the case option (control caseId) and the
    // direction on rows 0 and 1 of a new grid of four columns.
    QGridLayout* MakeTextGrid(int caseId);
    // The range kind radios ("Index", "From current time") and the four
    // range edits; the caller lays them out.
    struct RangeControls {
        QRadioButton* byIndex;
        QRadioButton* byTime;
        QLineEdit* from;
        QLineEdit* to;
        QLineEdit* before;
        QLineEdit* after;
    };
    RangeControls MakeRangeControls();
    // Only the two index edits of the range (a dialog without the time
    // range): the range is always by index.
    struct IndexRangeEdits {
        QLineEdit* from;
        QLineEdit* to;
    };
    IndexRangeEdits MakeIndexRangeEdits();
    // The button column: find next (default), find all, cancel; then the
    // grid and the buttons side by side as the dialog's layout.
    void ArrangeWithButtons(QGridLayout* grid, const char* findNextText, const char* findAllText,
                            const char* cancelText);

    void OnInitDialog() override;
    // The dialogs' own options as the dialog opens.
    virtual void LoadOptions() {}
    // The fields to the controls and back.
    virtual void PutData();
    virtual void TakeData();
    // Ends the dialog with result (after TakeData and the dialog's checks).
    virtual void Finish(int result) = 0;
    // Adds the text to the history or moves it to the front.
    void RememberText();

    std::string text_;
    int caseSensitive_ = 0;
    int direction_ = 1;

private:
    void ApplyRangeKind();

    int rangeKind_ = 0;
    int rangeFrom_ = 0;
    int rangeTo_ = 0;
    int timeBefore_ = 0;
    int timeAfter_ = 0;
    int lastIndex_ = 0;
    bool findAllAllowed_ = true;
    FindHistoryList* history_ = nullptr;
    size_t historySize_ = kFindHistorySize;

    QComboBox* find_ = nullptr;
    QCheckBox* case_ = nullptr;
    QButtonGroup* directionGroup_ = nullptr;
    QButtonGroup* rangeKindGroup_ = nullptr;
    QLineEdit* from_ = nullptr;
    QLineEdit* to_ = nullptr;
    QLineEdit* before_ = nullptr;
    QLineEdit* after_ = nullptr;
    QPushButton* findAll_ = nullptr;
};
