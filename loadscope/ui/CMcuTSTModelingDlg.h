#pragma once
// "Load Analysis Extra Info Settings": the range (start and end among the
// markers), a duration (period) with its unit, the displays wanted
// (throughput 1, percentage 2, statistics 4), the modules of the "Total"
// graph and "Only show the selected modules". OK stores them in the job
// list's extra-information settings and back into the document.
#include <QDialog>

class CEditListCtrl;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class McuJobList;
class McuMarkerList;
class RAZEUIDoc;

class CMcuTSTModelingDlg : public QDialog {
public:
    static constexpr int kIdd = 233;
    static constexpr int kDisplayThroughput = 1;
    static constexpr int kDisplayPercentage = 2;
    static constexpr int kDisplayStatistics = 4;

    CMcuTSTModelingDlg(const McuMarkerList* markers, McuJobList& list, int onlySelected, RAZEUIDoc* doc,
                       QWidget* parent = nullptr);

    void accept() override;

    QComboBox* StartCombo() const { return startCombo_; }
    QComboBox* EndCombo() const { return endCombo_; }
    QLineEdit* DurationEdit() const { return durationEdit_; }
    QComboBox* UnitCombo() const { return unitCombo_; }
    QLabel* QbitText() const { return qbitText_; }
    QComboBox* ModuleCombo() const { return moduleCombo_; }
    CEditListCtrl* ModuleList() const { return moduleList_; }
    QCheckBox* DisplayCheck(int flag) const;
    QCheckBox* OnlySelectedCheck() const { return onlySelected_; }

    void OnAdd();
    void OnRemove();
    void OnAll();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OnInitDialog(int onlySelected);
    void UpdateQbitText();
    void AppendModule(const QString& name);
    std::vector<std::string> Modules() const;

    const McuMarkerList* markers_;
    McuJobList& list_;
    RAZEUIDoc* doc_;
    QComboBox* startCombo_;
    QComboBox* endCombo_;
    QLineEdit* durationEdit_;
    QComboBox* unitCombo_;
    QLabel* qbitText_;
    QComboBox* moduleCombo_;
    CEditListCtrl* moduleList_;
    QCheckBox* throughput_;
    QCheckBox* percentage_;
    QCheckBox* statistics_;
    QCheckBox* onlySelected_;
};
