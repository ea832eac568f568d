#pragma once
// "Find": the text find dialog of the PS log frame. Besides the text, case
// and direction it chooses which message types ("Trace", "Primitive") and
// which parts of a record ("Frame", "Time", "Source", "Destination", "Sap",
// "Message") the search looks at, and the find-all range by index or by
// time around the selected row.
//
// Use: the setters, then exec() (or GetControlChooser().RunDialog): IDOK
// (1) for "Find &Next", IDFINDALL (3) for "&Find All", 0 for cancel; then
// the getters. Both find buttons add the text to the history (or move it to
// the front) and store the eight check boxes into option bits 0..7, unless
// neither message type is checked: then "Please choose message type." is
// shown and nothing is stored, and the dialog still ends.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "CommonDialog.h"
#include "FindHistory.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;

class CPSFindDlg : public CommonDialog {
public:
    enum {
        IDD = 162,
        IDOK = 1,
        IDCANCEL = 2,
        IDFINDALL = 3,
        IDC_FIND_TEXT = 1015,
        IDC_UP = 1017,
        IDC_DOWN = 1018,
        IDC_CASE = 1020,
        IDC_TRACE = 1021,
        IDC_PRIMITIVE = 1022,
        IDC_FRAME = 1023,
        IDC_TIME = 1024,
        IDC_SOURCE = 1025,
        IDC_DESTINATION = 1026,
        IDC_SAP = 1027,
        IDC_MESSAGE = 1028,
        IDC_RANGE_INDEX = 1945,
        IDC_RANGE_TIME = 1947,
        IDC_FROM = 1559,
        IDC_TO = 1560,
        IDC_BEFORE = 1561,
        IDC_AFTER = 1562,
    };
    static constexpr int kOptionCount = 8;
    // The application's store holds this many PS option bits.
    static constexpr size_t kStoreBits = 13;
    static constexpr const char* kChooseTypeText = "Please choose message type.";

    explicit CPSFindDlg(QWidget* parent = nullptr);

    void SetSearchContext(bool findAllAllowed, bool caseSensitive, int direction, const std::string& text);
    void SetHistory(FindHistoryList* list, size_t size = kFindHistorySize + 1);
    // The application's PS option bits (bits 0..7: Trace, Primitive, Frame,
    // Time, Source, Destination, Sap, Message); grown to kStoreBits.
    void SetOptionStore(std::vector<bool>* store) { store_ = store; }
    // A range end still at the previous last row is reset; 0 becomes last.
    void SetLastIndex(int last);

    const std::string& Text() const { return text_; }
    bool CaseSensitive() const { return caseSensitive_ != 0; }
    int Direction() const { return direction_; }
    // The eight check boxes at the last OK.
    const std::array<bool, kOptionCount>& Options() const { return options_; }
    int RangeKind() const { return rangeKind_; }
    int RangeFrom() const { return rangeFrom_; }
    int RangeTo() const { return rangeTo_; }
    int TimeBefore() const { return timeBefore_; }
    int TimeAfter() const { return timeAfter_; }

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
    std::array<bool, kOptionCount> options_{true, true, true, true, true, true, true, true};
    int rangeKind_ = 0;
    int rangeFrom_ = 0;
    int rangeTo_ = 0;
    int timeBefore_ = 0;
    int timeAfter_ = 0;
    int lastIndex_ = 0;
    bool findAllAllowed_ = true;
    FindHistoryList* history_ = nullptr;
    size_t historySize_ = kFindHistorySize + 1;
    std::vector<bool>* store_ = nullptr;

    QComboBox* find_;
    QCheckBox* case_;
    QButtonGroup* directionGroup_;
    std::array<QCheckBox*, kOptionCount> checks_{};
    QButtonGroup* rangeKindGroup_;
    QLineEdit* from_;
    QLineEdit* to_;
    QLineEdit* before_;
    QLineEdit* after_;
    QPushButton* findAll_;
};
