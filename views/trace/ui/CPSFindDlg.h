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
#include <vector>

#include "CTextFindDlg.h"

class QCheckBox;

class CPSFindDlg : public CTextFindDlg {
public:
    // The ids of the text, direction, range and buttons are the base's.
    enum {
        IDD = 162,
        IDC_CASE = 1020,
        IDC_TRACE = 1021,
        IDC_PRIMITIVE = 1022,
        IDC_FRAME = 1023,
        IDC_TIME = 1024,
        IDC_SOURCE = 1025,
        IDC_DESTINATION = 1026,
        IDC_SAP = 1027,
        IDC_MESSAGE = 1028,
    };
    static constexpr int kOptionCount = 8;
    // The application's store holds this many PS option bits.
    static constexpr size_t kStoreBits = 13;
    static constexpr const char* kChooseTypeText = "Please choose message type.";

    explicit CPSFindDlg(QWidget* parent = nullptr);

    void SetHistory(FindHistoryList* list, size_t size = kFindHistorySize + 1) { UseHistory(list, size); }
    // The application's PS option bits (bits 0..7: Trace, Primitive, Frame,
    // Time, Source, Destination, Sap, Message); grown to kStoreBits.
    void SetOptionStore(std::vector<bool>* store) { store_ = store; }
    // The eight check boxes at the last OK.
    const std::array<bool, kOptionCount>& Options() const { return options_; }

protected:
    void LoadOptions() override;
    void PutData() override;
    void Finish(int result) override;

private:
    std::array<bool, kOptionCount> options_{true, true, true, true, true, true, true, true};
    std::vector<bool>* store_ = nullptr;

    std::array<QCheckBox*, kOptionCount> checks_{};
};
