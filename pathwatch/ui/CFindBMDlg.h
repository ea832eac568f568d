#pragma once
// "Find" of a bus-monitor view: the search text with its history, the case
// and direction options and the find-all range by index, nothing more (the
// bus-monitor rows have no radio technology, grouping, SIM or time range).
//
// Use: the setters of the text find base, exec() (or
// GetControlChooser().RunDialog): IDOK (1) "Find &next", IDFINDALL (3)
// "&Find all", 0 "&Cancel"; then the getters. Both find buttons add the
// text to the history. The view keeps the dialog, so the range stays.
#include "CTextFindDlg.h"

class CFindBMDlg : public CTextFindDlg {
public:
    enum { IDD = 3004, IDC_CASE = 1016 };

    explicit CFindBMDlg(QWidget* parent = nullptr);

    // The view's history (most recent first).
    void SetHistory(FindHistoryList* list) { UseHistory(list, kFindHistorySize); }

protected:
    void Finish(int result) override;
};
