/*
 * Splits a time into seven text fields for editing and joins them again on OK. The field index
 * ties everything together: texts_, edits_, the control ids and the separators all run in the same
 * order. The conversions both ways are done by the LocalTimeEntry helpers.
 */
#include "CDlgAdjustLocaltime.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

CDlgAdjustLocaltime::CDlgAdjustLocaltime(FileTime time, QWidget* parent)
    : CommonDialog(parent), time_(time), texts_(LocalTimeFieldTexts(time)) {
    setWindowTitle(QStringLiteral("Adjust Local Time"));
    auto* row = new QHBoxLayout;
    // "(   hour   :    minute   :    second   :  millisecond       year     /     month  /      day   )"
    const char* before[kLocalTimeFieldCount] = {"(", ":", ":", ":", "", "/", "/"};
    for (int i = 0; i < kLocalTimeFieldCount; ++i) {
        // The empty entry at index 4 means no separator label between millisecond and year.
        if (*before[i])
            row->addWidget(new QLabel(QString::fromLatin1(before[i]), this));
        // Ids are consecutive, so field 3 gets 1536 + 3 = 1539.
        edits_[i] = MakeControl<QLineEdit>(IDC_FIRST_FIELD + i);
        edits_[i]->setMaximumWidth(60);
        row->addWidget(edits_[i]);
    }
    row->addWidget(new QLabel(QStringLiteral(")"), this));
    auto* grid = new QGridLayout(this);
    grid->addLayout(row, 0, 0, 1, 3);
    grid->addWidget(MakeButton(1, "OK"), 1, 1);
    grid->addWidget(MakeButton(2, "Cancel"), 1, 2);
}

void CDlgAdjustLocaltime::OnInitDialog() {
    for (int i = 0; i < kLocalTimeFieldCount; ++i)
        edits_[i]->setText(QString::fromStdString(texts_[i]));
}

void CDlgAdjustLocaltime::accept() {
    for (int i = 0; i < kLocalTimeFieldCount; ++i)
        texts_[i] = edits_[i]->text().toStdString();
    std::vector<std::string> messages;
    // The result goes into a local first, so time_ keeps its old value until all fields have
    // passed.
    FileTime time = 0;
    const bool ok = CheckLocalTimeFields(texts_, messages, &time);
    for (const std::string& message : messages)
        ShowDialogMessage(message);
    if (!ok)
        return;
    time_ = time;
    QDialog::accept();
}
