#pragma once
// "Split  Load Analysis File": read the whole raw data of a large RAZE file
// or one unit of it. "Split" lists the units as frame-number intervals; OK
// returns the chosen unit's byte range (and its frame number and counter in
// the header), or the whole data.
#include <QDialog>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "McuSplitScan.h"

class QButtonGroup;
class QLineEdit;
class QListWidget;
class QPushButton;

class CMcuSplitFileDlg : public QDialog {
public:
    CMcuSplitFileDlg(const std::string& path, FILE* file, int64_t units, int64_t dataStart, int64_t dataEnd,
                     HeaderInfo& info, int mode, const std::string& unitSize, QWidget* parent = nullptr);

    // 0 the whole file, 1 one unit.
    int Mode() const;
    std::string UnitSize() const;
    int64_t ChosenStart() const { return chosenStart_; }
    int64_t ChosenEnd() const { return chosenEnd_; }
    const std::vector<SplitUnitInfo>& Units() const { return units_; }
    QListWidget* List() const { return list_; }

    void SetMode(int mode);
    void SetUnitSize(const std::string& text);
    // The "Split" button.
    void OnSplit();
    void accept() override;

private:
    void EnableUnitControls();

    FILE* file_;
    int64_t dataStart_;
    int64_t dataEnd_;
    HeaderInfo& info_;
    int64_t chosenStart_;
    int64_t chosenEnd_;
    std::vector<SplitUnitInfo> units_;
    QButtonGroup* modes_;
    QLineEdit* unitSize_;
    QPushButton* split_;
    QListWidget* list_;
};

// The job list's split chooser over the dialog: the remembered mode and
// unit size, the checkpoint walk, the dialog run through the control
// chooser; askPerson false (an unattended run) takes the whole data.
class McuSplitDialogChooser : public SplitRangeChooser {
public:
    McuSplitDialogChooser(std::function<QWidget*()> parent, std::function<bool()> askPerson)
        : parent_(std::move(parent)), askPerson_(std::move(askPerson)) {}
    bool ChooseRange(const std::string& path, FILE* file, int64_t units, HeaderInfo& info, int64_t checkpoint,
                     int& mode, std::string& unitSize, int64_t& start, int64_t& end) override;

private:
    std::function<QWidget*()> parent_;
    std::function<bool()> askPerson_;
};
