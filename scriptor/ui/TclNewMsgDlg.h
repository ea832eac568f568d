#pragma once
// "Insert a New Msg (with cinst Command) to Editor": an instance name, a base
// structure (the structures of the primary target database and the typedefs
// that alias one) and an optional parent instance of that structure; OK
// replaces the script page's selection by the skeleton of the cinst command.
#include <QDialog>

#include "InstanceDialogContext.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;

class TclNewMsgDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kTitle = "Insert a New Msg (with cinst Command) to Editor";
    static constexpr const char* kNoNameText = "Please enter the name of the Msg Inst.";

    TclNewMsgDlg(CTclDocument* document, QPlainTextEdit* target, QWidget* parent = nullptr);
    TclNewMsgDlg(InstanceDialogContext context, QPlainTextEdit* target, QWidget* parent = nullptr);

    QLineEdit* NameEdit() const { return name_; }
    QComboBox* BaseCombo() const { return base_; }
    QComboBox* ParentCombo() const { return parentCombo_; }

    void OnBaseChanged();
    void accept() override;

private:
    void Build();

    InstanceDialogContext context_;
    QPlainTextEdit* target_;
    QLineEdit* name_ = nullptr;
    QComboBox* base_ = nullptr;
    QComboBox* parentCombo_ = nullptr;
};
