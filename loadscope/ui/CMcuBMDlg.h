#pragma once
// "EMI Usage Ratio Settings" (mode 0 average, 1 task/function) and "IPC
// Usage Ratio" (mode 2): the range by markers, all or the listed extra
// information, and for modes 1 and 2 the task or function granularity and
// whether a function counts only while its own task runs. OK stores the
// mode's settings in the job list.
#include "CommonDialog.h"

class CEditListCtrl;
class McuJobList;
class McuMarkerList;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

class CMcuBMDlg : public CommonDialog {
public:
    enum {
        IDD = 298,
        IDC_START_LABEL = 1575,
        IDC_START = 1015,
        IDC_END_LABEL = 1576,
        IDC_END = 1016,
        IDC_ALL_INFO = 1827,
        IDC_USER_INFO = 1828,
        IDC_INFO = 1831,
        IDC_ADD = 1176,
        IDC_REMOVE = 1177,
        IDC_ADD_ALL = 1178,
        IDC_INFOS = 1832,
        IDC_GRANULARITY_GROUP = 1833,
        IDC_TASK = 1829,
        IDC_FUNCTION = 1830,
        IDC_FUNCTION_GROUP = 1837,
        IDC_CONSIDER_TASK = 1834,
        IDC_NOT_CONSIDER_TASK = 1835,
        IDC_NOTE = 1836,
    };
    static constexpr const char* kOwnTaskNote = "Function executime time is in the running task only";
    static constexpr const char* kWholeCallNote =
        "Function executime time is from function start time to function end time (not only in the running task)";

    CMcuBMDlg(McuMarkerList& markers, McuJobList& list, int mode, QWidget* parent = nullptr);

    void OnAllInfo();
    void OnUserInfo();
    void OnAdd();
    void OnRemove();
    void OnAddAll();
    void OnTask();
    void OnFunction();
    void OnConsiderTask();
    void OnNotConsiderTask();
    int Selection() const { return selection_; }
    int Granularity() const { return granularity_; }
    int FunctionTime() const { return functionTime_; }
    void accept() override;

protected:
    void OnInitDialog() override;

private:
    void EnableInfoControls(bool enable);

    McuMarkerList& markers_;
    McuJobList& list_;
    int mode_;
    int selection_ = 0;
    int granularity_ = 0;
    int functionTime_ = 0;
    QComboBox* start_;
    QComboBox* end_;
    QRadioButton* allInfo_;
    QRadioButton* userInfo_;
    QComboBox* info_;
    QPushButton* add_;
    QPushButton* remove_;
    QPushButton* addAll_;
    CEditListCtrl* infos_;
    QGroupBox* granularityGroup_;
    QRadioButton* task_;
    QRadioButton* function_;
    QGroupBox* functionGroup_;
    QRadioButton* considerTask_;
    QRadioButton* notConsiderTask_;
    QLabel* note_;
};
