#pragma once
// "Set Duration": the range of the statistics (start of the log, end of the
// log or a marker), task or function statistics, and for functions one of
// three ratio definitions and whether the per-call overhead is deducted. The
// software-trace build hides the function options (hideFunctionOptions).
#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QRadioButton;
class McuMarkerList;

class CMcuTableDlg : public QDialog {
public:
    static constexpr int kIdd = 237;
    static constexpr const char* kRatio0Text =
        "Ratio = Functin time (not include context switch) / Sum of all function time";
    static constexpr const char* kRatio1Text =
        "Ratio = Functin time (not include context switch) / Start time ~ End time";
    static constexpr const char* kRatio2Text = "Ratio = Functin time (include context switch) / Start time ~ End time";

    // The load analysis's dialog.
    CMcuTableDlg(const McuMarkerList* markers, int includeIdle, int startMarker, int endMarker, int statisticsKind,
                 int ratioMode, int deductOverhead, bool overheadAvailable, QWidget* parent = nullptr);
    // The software trace's: function options hidden, ratio mode 0, no overhead.
    CMcuTableDlg(const McuMarkerList* markers, int includeIdle, int startMarker, int endMarker, int statisticsKind,
                 QWidget* parent = nullptr);

    void accept() override;

    const McuMarkerList* markers;
    int includeIdle;
    int startMarker;
    int endMarker;
    int statisticsKind;
    int ratioMode;
    int deductOverhead;
    bool overheadAvailable;
    bool hideFunctionOptions;

    QComboBox* StartCombo() const { return startCombo_; }
    QComboBox* EndCombo() const { return endCombo_; }
    QCheckBox* IdleCheck() const { return idleCheck_; }
    QCheckBox* OverheadCheck() const { return overheadCheck_; }
    QRadioButton* TaskRadio() const { return taskRadio_; }
    QRadioButton* FunctionRadio() const { return functionRadio_; }
    QRadioButton* RatioRadio(int mode) const { return ratioRadios_[mode]; }

private:
    void Build();
    void OnInitDialog();
    void ShowKindOptions(bool function);

    QComboBox* startCombo_ = nullptr;
    QComboBox* endCombo_ = nullptr;
    QCheckBox* idleCheck_ = nullptr;
    QCheckBox* overheadCheck_ = nullptr;
    QRadioButton* taskRadio_ = nullptr;
    QRadioButton* functionRadio_ = nullptr;
    QRadioButton* ratioRadios_[3] = {};
};
