#pragma once
// "Protocol Stack Global Variables": the target's global variables and the
// variable instances; Read Var and Write Var run readgv and writegv in the
// console (only while it is idle), Delete VarInst removes a variable
// instance.
#include <QDialog>

#include "InstanceDialogContext.h"

class QComboBox;
class QListWidget;

class VarInstDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kTitle = "Protocol Stack Global Variables";

    explicit VarInstDialog(InstanceDialogContext context, QWidget* parent = nullptr);

    QListWidget* Variables() const { return variables_; }
    QComboBox* Instances() const { return instances_; }

    void OnReadVar();
    void OnWriteVar();
    void OnDeleteVarInst();

private:
    void Run(const std::vector<std::string>& words);

    InstanceDialogContext context_;
    QListWidget* variables_;
    QComboBox* instances_;
};
