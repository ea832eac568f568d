#pragma once
// "Load Analysis Usage History Settings": the range (by markers), the
// duration of one period and which tasks the usage history (mode 0) or the
// usage distribution (mode 1, with its extra-information overlay) shows.
// OK stores the settings in the job list and the remembered choices in the
// document.
#include "CommonDialog.h"

class CEditListCtrl;
class McuJobList;
class McuMarkerList;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class RAZEUIDoc;

class CMcuUsageDlg : public CommonDialog {
public:
    enum {
        IDD = 216,
        IDC_START = 1207,
        IDC_END = 1208,
        IDC_DURATION = 1209,
        IDC_UNIT = 1211,
        IDC_QBITS = 1213,
        IDC_IDLE = 1017,
        IDC_ALL_TASKS = 1018,
        IDC_USER_TASKS = 1210,
        IDC_TASK = 1212,
        IDC_ADD = 1176,
        IDC_REMOVE = 1177,
        IDC_ADD_ALL = 1178,
        IDC_TASKS = 1215,
        IDC_INFO_LABEL = 1154,
        IDC_INFO = 1214,
    };

    CMcuUsageDlg(McuMarkerList& markers, McuJobList& list, int mode, RAZEUIDoc& doc, QWidget* parent = nullptr);

    // The statistic-type radio buttons.
    void OnStatisticType(int type);
    void OnAdd();
    void OnRemove();
    void OnAddAll();
    // "(= %u QBit )" for the typed duration and unit.
    void UpdateQbits();
    int StatisticType() const { return type_; }
    void accept() override;

protected:
    void OnInitDialog() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    McuMarkerList& markers_;
    McuJobList& list_;
    int mode_;
    RAZEUIDoc& doc_;
    int type_ = 0;
    QComboBox* start_;
    QComboBox* end_;
    QLineEdit* duration_;
    QComboBox* unit_;
    QLabel* qbits_;
    QRadioButton* idle_;
    QRadioButton* allTasks_;
    QRadioButton* userTasks_;
    QComboBox* task_;
    QPushButton* add_;
    QPushButton* remove_;
    QPushButton* addAll_;
    CEditListCtrl* tasks_;
    QLabel* infoLabel_;
    QComboBox* info_;
};

// The rows of a one-column list, in order.
std::vector<std::string> ListRows(const CEditListCtrl* list);
void SetListRows(CEditListCtrl* list, const std::vector<std::string>& rows);
void AppendListRow(CEditListCtrl* list, const std::string& text);
// Empties the list and appends every non-empty item of the combo.
void SetListRowsFromCombo(CEditListCtrl* list, const QComboBox* combo);
// Removes every selected row.
void RemoveSelectedRows(CEditListCtrl* list);
// The report list of one column as wide as the list less 17 pixels.
void SetupOneColumnList(CEditListCtrl* list, const char* column);
