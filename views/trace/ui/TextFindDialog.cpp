/*
 * Shows a find dialog filled from the caller's text, case flag and direction, and writes the
 * user's choices back through the same three references only when the dialog was accepted.
 */
#include "TextFindDialog.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "ControlChooser.h"

bool RunTextFindDialog(QWidget* parent, std::string& text, bool& caseSensitive, bool& down) {
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Find"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* edit = new QLineEdit(QString::fromStdString(text), &dialog);
    edit->setObjectName(QStringLiteral("1152"));
    auto* match = new QCheckBox(QStringLiteral("Match &case"), &dialog);
    match->setChecked(caseSensitive);
    auto* up = new QRadioButton(QStringLiteral("&Up"), &dialog);
    // Both radio buttons have the dialog as parent, so Qt keeps them exclusive: checking one
    // clears the other, and reading downButton alone gives the direction at the end.
    auto* downButton = new QRadioButton(QStringLiteral("&Down"), &dialog);
    (down ? downButton : up)->setChecked(true);
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(QStringLiteral("&Find Next"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(edit);
    layout->addWidget(match);
    layout->addWidget(up);
    layout->addWidget(downButton);
    layout->addWidget(buttons);
    // On anything but Accepted the references stay untouched, so the caller can pass its
    // remembered search and keep it after a Cancel.
    if (GetControlChooser().RunDialog(dialog) != QDialog::Accepted)
        return false;
    text = edit->text().toStdString();
    caseSensitive = match->isChecked();
    down = downButton->isChecked();
    return true;
}
