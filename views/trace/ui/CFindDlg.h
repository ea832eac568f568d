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

#include "CTextFindDlg.h"

class QComboBox;

class CFindDlg : public CTextFindDlg {
public:
    // The ids of the text, direction, range and buttons are the base's.
    enum {
        IDD = 161,
        IDC_CASE = 1016,
        IDC_2G = 1428,
        IDC_3G = 1429,
        IDC_NEAREST = 1432,
        IDC_GROUP_OTHER = 1884,
        IDC_SIM = 1881,
    };

    explicit CFindDlg(QWidget* parent = nullptr);

    // The application's history (most recent first) and its size.
    void SetHistory(FindHistoryList* list, size_t size = kFindHistorySize) { UseHistory(list, size); }
    // The option bits (bit 0: "2G" chosen, bit 1: "Nearest" chosen), the
    // chosen SIM (0-based) and the number of SIMs.
    void SetSimContext(int32_t* optionStore, int32_t* chosenSim, int simCount);
    int RatChoice() const { return ratChoice_; }
    int GroupingChoice() const { return groupingChoice_; }

protected:
    void LoadOptions() override;
    void PutData() override;
    void TakeData() override;
    void Finish(int result) override;

private:
    int ratChoice_ = 0;
    int groupingChoice_ = 0;
    int32_t* optionStore_ = nullptr;
    int32_t* chosenSim_ = nullptr;
    int simCount_ = 1;

    QButtonGroup* rat_;
    QButtonGroup* grouping_;
    QComboBox* sim_;
};
