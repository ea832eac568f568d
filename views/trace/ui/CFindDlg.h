#pragma once
// "Find": the text find dialog of the layer-1 trace view. It edits the
// search text with the history, the case and direction options, the
// find-all range by index or by time around the current one, the layer-1
// grouping options and the SIM.
//
// Use: the setters, then exec() (or GetControlChooser().RunDialog):
// IDOK (1) for "Find &next", IDFINDALL (3) for "&Find all", 0 for
// "&Cancel"; then the getters. Both find buttons add the text to the
// history (or move it to the front) and store the option bits and SIM.
#include <cstdint>
#include <string>

#include "CommonDialog.h"
#include "FindHistory.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;

class CFindDlg : public CommonDialog {
public:
    enum {
        IDD = 161,
        IDOK = 1,
        IDCANCEL = 2,
        IDFINDALL = 3,
        IDC_FIND_TEXT = 1015,
        IDC_CASE = 1016,
        IDC_UP = 1017,
        IDC_DOWN = 1018,
        IDC_2G = 1428,
        IDC_3G = 1429,
        IDC_NEAREST = 1432,
        IDC_GROUP_OTHER = 1884,
        IDC_SIM = 1881,
        IDC_RANGE_INDEX = 1945,
        IDC_RANGE_TIME = 1947,
        IDC_FROM = 1559,
        IDC_TO = 1560,
        IDC_BEFORE = 1561,
        IDC_AFTER = 1562,
    };

    explicit CFindDlg(QWidget* parent = nullptr);

    // findAllAllowed: the caller's find-all idle flag (false disables
    // "&Find all"); direction 1 down, 0 up.
    void SetSearchContext(bool findAllAllowed, bool caseSensitive, int direction, const std::string& text);
    // The application's history (most recent first) and its size.
    void SetHistory(FindHistoryList* list, size_t size = kFindHistorySize);
    // The option bits (bit 0: "2G" chosen, bit 1: "Nearest" chosen), the
    // chosen SIM (0-based) and the number of SIMs.
    void SetSimContext(int32_t* optionStore, int32_t* chosenSim, int simCount);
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
    int RatChoice() const { return ratChoice_; }
    int GroupingChoice() const { return groupingChoice_; }

    // "Find &next" and "&Find all".
    void OnFindNext();
    void OnFindAll();

protected:
    void OnInitDialog() override;

private:
    void TakeData();
    void PutData();
    void ApplyRangeKind();
    void Finish(int result);

    std::string text_;
    int caseSensitive_ = 0;
    int direction_ = 1;
    int ratChoice_ = 0;
    int groupingChoice_ = 0;
    int rangeKind_ = 0;
    int rangeFrom_ = 0;
    int rangeTo_ = 0;
    int timeBefore_ = 0;
    int timeAfter_ = 0;
    bool findAllAllowed_ = true;
    FindHistoryList* history_ = nullptr;
    size_t historySize_ = kFindHistorySize;
    int32_t* optionStore_ = nullptr;
    int32_t* chosenSim_ = nullptr;
    int simCount_ = 1;
    int lastIndex_ = 0;

    QComboBox* find_;
    QCheckBox* case_;
    QButtonGroup* directionGroup_;
    QButtonGroup* rat_;
    QButtonGroup* grouping_;
    QComboBox* sim_;
    QButtonGroup* rangeKindGroup_;
    QLineEdit* from_;
    QLineEdit* to_;
    QLineEdit* before_;
    QLineEdit* after_;
    QPushButton* findAll_;
};
