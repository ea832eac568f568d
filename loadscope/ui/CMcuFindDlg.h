#pragma once
// The timeline's find dialog ("Find ...": a task, function or label name and
// a direction) and go-to dialog ("Go To ...": a QBit time or a layer-1 frame
// number). Each command shows a fresh dialog from the settings the timeline
// remembers and copies them back after OK.
#include <QString>

#include <cstdint>

#include "CommonDialog.h"

class QButtonGroup;
class QLineEdit;

class CMcuFindDlg : public CommonDialog {
public:
    static constexpr int kIdd = 235;
    explicit CMcuFindDlg(QWidget* parent = nullptr);

    int target = 0;    // 0 "Task name", 1 "Function name", 2 "Label"
    int direction = 1; // 0 "Up", 1 "Down"
    QString text;

protected:
    void OnInitDialog() override;

private:
    void OnOK();
    QLineEdit* edit_;
    QButtonGroup* targets_;
    QButtonGroup* directions_;
};

class CMcuGotoDlg : public CommonDialog {
public:
    static constexpr int kIdd = 201;
    explicit CMcuGotoDlg(QWidget* parent = nullptr);

    uint64_t value = 0;
    int kind = 0; // 0 "QBit", 1 "L1 TimeStamp"

protected:
    void OnInitDialog() override;

private:
    // A value that is not an unsigned number keeps the dialog open.
    void OnOK();
    QLineEdit* edit_;
    QButtonGroup* kinds_;
};
