#pragma once
// "Find" of the layer-2 coprocessor lists: the text or raw-data query, its
// direction, case and "Exist"/"Not Exist", the columns a text search looks
// at (greyed while "Find raw data (ex: [2]=0x020000)" is ticked) and the
// history of search texts. Ends with IDOK ("Find Next") or kFindAll; the
// history and the column store (bits 0-3: Type, Time, Length, Description)
// are the program's and are updated when it ends so.
#include <string>
#include <vector>

#include "CommonDialog.h"

class QCheckBox;
class QComboBox;
class QRadioButton;

class CL2CoproFindDlg : public CommonDialog {
public:
    enum {
        IDD = 310,
        IDC_TEXT = 1015,
        IDC_CASE = 1020,
        IDC_UP = 1017,
        IDC_DOWN = 1018,
        IDC_EXIST = 1210,
        IDC_NOT_EXIST = 1663,
        IDC_TYPE = 1803,
        IDC_TIME = 1024,
        IDC_LENGTH = 1416,
        IDC_DESCRIPTION = 1805,
        IDC_RAW = 1840,
        IDC_FIND_ALL = 3,
    };
    static constexpr int kFindAll = 3;

    explicit CL2CoproFindDlg(QWidget* parent = nullptr);

    // Set before the dialog runs, read after.
    int caseSensitive = 0;
    int direction = 1; // 1 down, 0 up
    int notExist = 0;
    std::string text;
    int columns[4] = {1, 1, 1, 1};
    int rawData = 0;
    std::vector<std::string>* history = nullptr;
    std::vector<bool>* columnStore = nullptr;

protected:
    void OnInitDialog() override;

private:
    void ApplyRawRule();
    void TakeData();
    void Finish(int result);

    QComboBox* combo_;
    QCheckBox* case_;
    QRadioButton* up_;
    QRadioButton* down_;
    QRadioButton* exist_;
    QRadioButton* notExist_;
    QCheckBox* columnBoxes_[4];
    QCheckBox* raw_;
};
