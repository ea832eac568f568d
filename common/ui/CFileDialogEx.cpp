/*
 * Extends Qt's file dialog with an optional check box whose state outlives the confirmation. The
 * box exists only after AddSettingsCheckBox, which has to come before DoModal; without it
 * GetCheckState returns the constructor's value.
 */
#include "CFileDialogEx.h"

#include <QCheckBox>
#include <QGridLayout>

#include "ControlChooser.h"

CFileDialogEx::CFileDialogEx(bool openFileDialog, const std::string& defaultExtension,
                             const std::string& fileName, const std::string& filter, QWidget* parent,
                             bool checked)
    : QFileDialog(parent), checked_(checked) {
    // Qt's own dialog: the check box goes into its layout.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setAcceptMode(openFileDialog ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    setFileMode(openFileDialog ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    setDefaultSuffix(QString::fromStdString(defaultExtension));
    if (!filter.empty())
        setNameFilters(FilterFromPairs(filter).split(";;"));
    if (!fileName.empty())
        selectFile(QString::fromStdString(fileName));
}

void CFileDialogEx::AddSettingsCheckBox() {
    if (box_)
        return;
    box_ = new QCheckBox(kCheckBoxText, this);
    box_->setChecked(checked_);
    // rowCount() is the first row past the existing ones, so the box gets a line of its own across
    // all columns.
    if (auto* grid = qobject_cast<QGridLayout*>(layout()))
        grid->addWidget(box_, grid->rowCount(), 0, 1, grid->columnCount());
    else if (layout())
        layout()->addWidget(box_);
}

int CFileDialogEx::DoModal() {
    const int result = GetControlChooser().RunDialog(*this);
    // A chooser may confirm without going through accept(): the box then
    // still counts as read at the final OK.
    if (result == QDialog::Accepted && box_)
        checked_ = box_->isChecked();
    return result;
}

void CFileDialogEx::accept() {
    if (box_)
        checked_ = box_->isChecked();
    QFileDialog::accept();
}

QString CFileDialogEx::FilterFromPairs(const std::string& filter) {
    const QStringList parts = QString::fromStdString(filter).split('|');
    QStringList filters;
    // Parts are taken in twos. "Lmg file (*.lmg)|*.lmg||" splits into four: the first pair gives a
    // filter, and the second, both empty, ends the loop.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString description = parts[i];
        const QString pattern = parts[i + 1];
        if (description.isEmpty() && pattern.isEmpty())
            break;
        const QString patterns = QString(pattern).replace(';', ' ');
        // The pattern is removed in its original spelling, before ";" became a blank, so it isn't
        // shown twice: "Text (*.a;*.b)" with "*.a;*.b" becomes "Text (*.a *.b)".
        const QString name = QString(description).remove('(' + pattern + ')').trimmed();
        filters << name + " (" + patterns + ")";
    }
    return filters.join(";;");
}
