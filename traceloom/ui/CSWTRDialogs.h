#pragma once
// The software-trace timeline's four small dialogs:
// - CSWTRDurationDlg "Software Tracer Percentage Settings": the range (start
//   of the trace, end of the trace or a marker), the column length in units
//   and the base (task or function) of the percentage chart, written into the
//   job list on OK;
// - CSWTRFilterDlg "Filter": which tasks and task-function rows the timeline
//   shows, and their colours;
// - CSWTRFindDlg "Find ...": a task or a "[task] function" entry to find
//   (the empty first entry: the next job, whatever it is);
// - CSWTRGotoDlg "Go To ...": a unit or a layer-1 frame number.
// The timeline keeps one find and one go-to dialog for its whole life, so
// that the last choices are offered again.
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "CommonDialog.h"
#include "RARUJobList.h"
#include "SettingsTypes.h"

class CChkListBox;
class McuMarkerList;
class QButtonGroup;
class QComboBox;
class QLineEdit;

class CSWTRDurationDlg : public CommonDialog {
public:
    static constexpr int kIdd = 240;
    static constexpr int kStartCombo = 1207;
    static constexpr int kEndCombo = 1208;
    static constexpr int kDurationEdit = 1209;
    static constexpr int kTaskRadio = 1017;
    static constexpr int kFunctionRadio = 1018;

    CSWTRDurationDlg(const McuMarkerList& markers, RARUJobList& list, QWidget* parent = nullptr);

    // Fills the controls from the job list (also when the dialog shows).
    void OnInitDialog() override;
    // Stores the choice, or shows why it cannot and stays open.
    void OnOK();
    void accept() override;

    int duration = 0;
    int base = -1;

private:
    const McuMarkerList& markers_;
    RARUJobList& list_;
    QComboBox* start_;
    QComboBox* end_;
    QLineEdit* edit_;
    QButtonGroup* bases_;
};

class CSWTRFilterDlg : public CommonDialog {
public:
    static constexpr int kIdd = 239;
    static constexpr int kTaskList = 1215;
    static constexpr int kFunctionList = 1353;
    static constexpr int kTasksOn = 1354;
    static constexpr int kTasksOff = 1355;
    static constexpr int kFunctionsOn = 1356;
    static constexpr int kFunctionsOff = 1357;
    // The colour of an entry without one.
    static constexpr ColorRef kNoColor = 0xFFFF6C;

    using TaskFunction = std::pair<std::string, std::string>;
    // Any of the six may be null; the lists it feeds stay empty then.
    CSWTRFilterDlg(const std::set<std::string>* taskNames, std::vector<std::string>* visibleTasks,
                   std::map<std::string, ColorRef>* taskColor,
                   const std::set<TaskFunction, RaruTaskFunctionLess>* taskFunctions,
                   std::vector<TaskFunction>* visibleFunctions, std::map<std::string, ColorRef>* functionColor,
                   QWidget* parent = nullptr);

    void OnOK();
    void accept() override;
    // "All On" / "All Off" of one list.
    void SetAll(CChkListBox* list, bool on);
    CChkListBox* TaskList() const { return tasks_; }
    CChkListBox* FunctionList() const { return functions_; }

private:
    void Fill();

    const std::set<std::string>* taskNames_;
    std::vector<std::string>* visibleTasks_;
    std::map<std::string, ColorRef>* taskColor_;
    const std::set<TaskFunction, RaruTaskFunctionLess>* taskFunctions_;
    std::vector<TaskFunction>* visibleFunctions_;
    std::map<std::string, ColorRef>* functionColor_;
    CChkListBox* tasks_;
    CChkListBox* functions_;
};

class CSWTRFindDlg : public CommonDialog {
public:
    static constexpr int kIdd = 241;
    static constexpr int kTaskCombo = 1212;
    static constexpr int kFunctionCombo = 1089;
    static constexpr int kTaskRadio = 1017;
    static constexpr int kFunctionRadio = 1018;
    static constexpr const char* kNote = "p.s. If select NULL, it means find exactly the next one.";

    explicit CSWTRFindDlg(QWidget* parent = nullptr);

    void OnInitDialog() override;
    void OnOK();
    void accept() override;
    QComboBox* TaskCombo() const { return taskCombo_; }
    QComboBox* FunctionCombo() const { return functionCombo_; }
    // Radio choice: enables the combo of the kind.
    void SetKind(int value);

    int kind = 0; // 0 task, 1 function
    const std::set<std::string>* taskNames = nullptr;
    const std::set<std::pair<std::string, std::string>, RaruTaskFunctionLess>* taskFunctions = nullptr;
    int lastTask = 1;
    int lastFunction = 1;
    std::string result;

private:
    QComboBox* taskCombo_;
    QComboBox* functionCombo_;
    QButtonGroup* kinds_;
};

class CSWTRGotoDlg : public CommonDialog {
public:
    static constexpr int kIdd = 242;
    static constexpr int kValueEdit = 1168;
    static constexpr int kUnitRadio = 1017;
    static constexpr int kFrameRadio = 1018;

    explicit CSWTRGotoDlg(QWidget* parent = nullptr);

    void OnInitDialog() override;
    void OnOK();
    void accept() override;
    QLineEdit* Edit() const { return edit_; }

    unsigned value = 0;
    int kind = 0; // 0 unit, 1 layer-1 frame number

private:
    QLineEdit* edit_;
    QButtonGroup* kinds_;
};
