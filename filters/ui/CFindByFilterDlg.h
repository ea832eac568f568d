#pragma once
// "Find By Filter" (dialog 210): the conditions of a find-by-filter search in
// a trace view, each with a code, and the criterion over those codes; the
// condition groups of the view kind and their file; the search options.
//
// Each trace view kind's state lives in the application; the dialog works on
// it through pointers (SetConditionStore) and FindByFilterConditions does
// the work. Use:
//
//   CFindByFilterDlg dlg(parent);
//   dlg.SetSearchContext(kind, findAllPermitted, caseSensitive, includeLost, direction, text, criterion);
//   dlg.SetConditionStore(&history, &conditions, &codes, &groups);
//   dlg.SetSettingStores(state, base, groupsFile);   // kinds 0 and 2
//   dlg.SetFindInOptions(&flags) / dlg.SetTimeOptions(&bits, &sim, sims);
//   dlg.SetLastIndex(last);
//   int result = dlg.exec();  // 1 "Find &next", 3 "&Find all", 2 "&Cancel"
//
// EvaluateCriterion runs on any thread without the window.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "CommonDialog.h"
#include "FindByFilterConditions.h"
#include "FindByFilterCriteria.h"

class CEditListBox;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;

class CFindByFilterDlg : public CommonDialog {
public:
    enum {
        IDD = 210,
        IDC_FIND = 1015,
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
        IDC_INCLUDE_LOST = 1029,
        IDC_ADD = 1176,
        IDC_ADD_NOT = 1177,
        IDC_OR_NOT = 1178,
        IDC_AND_NOT = 1179,
        IDC_CONDITIONS = 1184,
        IDC_CRITERION = 1185,
        IDC_MODIFY = 1187,
        IDC_DELETE = 1188,
        IDC_AND = 1189,
        IDC_OR = 1190,
        IDC_GROUPS = 1191,
        IDC_SAVE = 1192,
        IDC_DELETE_GROUP = 1193,
        IDC_LOAD = 1194,
        IDC_ELEMENT = 1397,
        IDC_SETTING = 1398,
        IDC_EXPORT = 1407,
        IDC_RANGE_FROM = 1559,
        IDC_RANGE_TO = 1560,
        IDC_MS_BEFORE = 1561,
        IDC_MS_AFTER = 1562,
        IDC_SIM = 1882,
        IDC_NEAREST = 1885,
        IDC_BY_SIM = 1886,
        IDC_2G = 1887,
        IDC_3G = 1888,
        IDC_BY_INDEX = 1945,
        IDC_BY_TIME = 1947,
        IDC_FIND_ALL = 3,
        kRenameMessage = 1125,
    };
    static constexpr int kFindNext = 1;
    static constexpr int kCancel = 2;
    static constexpr int kFindAll = 3;
    // The bus-monitor trace window's kind: find all, range and lost records
    // as the PS kind, no stored settings, its own groups file; at most
    // kMaxBusMonitorGroupNames new group names are tried.
    static constexpr int kBusMonitorKind = 4;
    static constexpr int kMaxBusMonitorGroupNames = 100;
    static constexpr const char* kTooManyGroupsText = "No more groups can be saved: delete one first.";

    explicit CFindByFilterDlg(QWidget* parent = nullptr);
    ~CFindByFilterDlg() override;

    // ----------------------------------------------- before exec
    void SetSearchContext(int kind, int findAllPermitted, int caseSensitive, int includeLost, int direction,
                          const std::string& findText, const std::string& criterion);
    void SetConditionStore(std::vector<std::string>* history, std::vector<std::string>* conditions,
                           std::vector<std::string>* codes, FindByFilterGroups* groups);
    // The stored settings of the kind, what a setting read from the groups
    // file starts from, and that file ("" for kinds 1 and 3).
    void SetSettingStores(const FindByFilterFileState& stores, const FindByFilterSettingBase& base,
                          const std::string& groupsFile);
    void SetFindInOptions(std::vector<bool>* findInOptions) { findInOptions_ = findInOptions; }
    void SetTimeOptions(std::vector<bool>* timeOptions, int32_t* simIndex, int simCount);
    void SetLastIndex(int32_t lastIndex);
    // Edits a stored setting in the "Filter" sheet (the program's pages):
    // kind, the setting's name, whether it exists; true on OK (stored).
    using SettingEditor = std::function<bool(int kind, const std::string& name, bool exists, bool modify)>;
    void SetSettingEditor(SettingEditor editor) { editSetting_ = std::move(editor); }
    // The Yes/No question (a Qt message box unless set).
    void SetQuestion(std::function<bool(const std::string& text)> ask) { ask_ = std::move(ask); }

    // ----------------------------------------------- after exec
    int GetCaseSensitive() const { return caseSensitive_; }
    int GetIncludeLost() const { return includeLost_; }
    int GetDirection() const { return direction_; }
    std::string GetFindText() const { return findText_; }
    void CopyFindInOptions(uint8_t* buffer, int length) const;
    std::string criterion;
    int rangeMode = 0;
    int32_t rangeFrom = 0;
    int32_t rangeTo = 0;
    int32_t msBefore = 0;
    int32_t msAfter = 0;

    // The criterion's value for record (the codes of the condition store).
    bool EvaluateCriterion(void* context, int32_t record, std::string criterionText, bool* syntaxError,
                           ConditionMatchCallback callback) const;

    void done(int result) override;

protected:
    void OnInitDialog() override;
    void keyPressEvent(QKeyEvent* event) override;
    // Enter in the rename edit ends the rename (not the dialog).
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void ArrangeForKind();
    void TakeControls();
    void PutControls();
    void FillConditions();
    void ShowCombineButtons();
    void FillHistory();
    void SaveOptions();
    bool BuildCondition(std::string& condition);
    bool BuildSettingCondition(std::string& condition);
    void OnCombine(CombineOp op);
    void OnModify();
    void OnDelete();
    void OnSaveGroup();
    void OnLoadGroup();
    void OnDeleteGroup();
    void OnExport();
    void BeginRename();
    void EndRename();
    void ReadGroupsFile();
    FindByFilterFileState FileState() const;
    bool Ask(const std::string& text);

    int kind_ = 0;
    int findAllPermitted_ = 0;
    int caseSensitive_ = 0;
    int includeLost_ = 0;
    int direction_ = 1;
    std::string findText_;
    std::vector<std::string>* history_ = nullptr;
    std::vector<std::string>* conditions_ = nullptr;
    std::vector<std::string>* codes_ = nullptr;
    FindByFilterGroups* groups_ = nullptr;
    FindByFilterFileState stores_;
    FindByFilterSettingBase base_;
    std::string groupsFile_;
    std::vector<bool>* findInOptions_ = nullptr;
    std::vector<bool>* timeOptions_ = nullptr;
    int32_t* simIndex_ = nullptr;
    int simCount_ = 1;
    int32_t lastIndex_ = 0;
    std::unique_ptr<FindByFilterConditions> work_;
    std::vector<std::string> emptyConditions_, emptyCodes_;
    FindByFilterGroups emptyGroups_;
    SettingEditor editSetting_;
    std::function<bool(const std::string&)> ask_;
    std::string oldName_;

    QTreeWidget* conditionList_ = nullptr;
    CEditListBox* groupList_ = nullptr;
    QLineEdit* nameEdit_ = nullptr;
    QComboBox* findCombo_ = nullptr;
    QLineEdit* criterionEdit_ = nullptr;
    QComboBox* simCombo_ = nullptr;
};
