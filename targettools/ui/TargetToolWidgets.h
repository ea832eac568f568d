#pragma once
// Chunks the target-tool dialogs share: controls named after their resource
// ids, and the "&Assert" question.
#include <QMessageBox>
#include <QWidget>

#include <string>
#include <utility>

#include "CommonDialog.h"
#include "TargetToolHooks.h"

// A control of parent named after its resource id.
template <class T, class... Args> T* NamedControl(QWidget* parent, int id, Args&&... args) {
    T* control = new T(std::forward<Args>(args)..., parent);
    control->setObjectName(QString::number(id));
    return control;
}

// "This will force to assert target. ..." (Yes/No/Cancel): true for Yes.
inline bool AskForceAssert(QWidget* parent, const TargetToolHooks& hooks) {
    static const std::string question = "This will force to assert target. \r\n Are you sure what you are doing?";
    if (hooks.askYesNo)
        return hooks.askYesNo(question);
    return QMessageBox::question(parent, kMessageCaption, QString::fromStdString(question),
                                 QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel) == QMessageBox::Yes;
}
