/*
 * Two small dialogs that load their public members into the controls in OnInitDialog and store the
 * controls back in OnOK. The caller sets the members before showing a dialog and reads them after
 * it was accepted; inside the dialogs nothing but OnOK writes them. Radio buttons have group ids
 * counted from 0, and these ids are the values of target, direction and kind.
 */
#include "CMcuFindDlg.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
// A group box of radio buttons named first, first + 1, ...
QGroupBox* McuRadioGroup(QWidget* parent, const char* title, int firstId, std::initializer_list<const char*> texts,
                         QButtonGroup*& group) {
    // Each button gets two numbers: in "Search target" the second one has the object name 1018 and
    // the group id 1. The new group is handed back through the reference and belongs to parent.
    auto* box = new QGroupBox(QString::fromUtf8(title), parent);
    auto* layout = new QVBoxLayout(box);
    group = new QButtonGroup(parent);
    int k = 0;
    for (const char* text : texts) {
        auto* radio = new QRadioButton(QString::fromUtf8(text), box);
        radio->setObjectName(QString::number(firstId + k));
        group->addButton(radio, k);
        layout->addWidget(radio);
        ++k;
    }
    return box;
}

// With everything selected, the first key typed replaces the old text.
void McuSelectAllAndFocus(QLineEdit* edit) {
    edit->selectAll();
    edit->setFocus();
}
} // namespace

CMcuFindDlg::CMcuFindDlg(QWidget* parent) : CommonDialog(parent) {
    setWindowTitle("Find ...");
    auto* grid = new QGridLayout(this);
    edit_ = MakeControl<QLineEdit>(1340);
    grid->addWidget(edit_, 0, 0, 1, 2);
    grid->addWidget(McuRadioGroup(this, "Search target", 1017, {"Task name", "Function name", "Label"}, targets_), 1, 0);
    grid->addWidget(McuRadioGroup(this, "Direction", 1019, {"Up", "Down"}, directions_), 1, 1);
    grid->addWidget(new QLabel("p.s. If the input is NULL, it means find exactly the next one.", this), 2, 0, 1, 2);
    auto* ok = MakeControl<QPushButton>(1, QString("&OK"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    grid->addWidget(ok, 3, 0);
    grid->addWidget(MakeButton(2, "&Cancel"), 3, 1);
}

void CMcuFindDlg::OnInitDialog() {
    edit_->setText(text);
    // The group returns null for an id it does not have, so a value out of range leaves the
    // buttons alone.
    if (auto* b = targets_->button(target))
        b->setChecked(true);
    if (auto* b = directions_->button(direction))
        b->setChecked(true);
    McuSelectAllAndFocus(edit_);
}

void CMcuFindDlg::OnOK() {
    text = edit_->text();
    // checkedId is -1 when no button is checked, which becomes 0, the first choice.
    target = std::max(targets_->checkedId(), 0);
    direction = std::max(directions_->checkedId(), 0);
    accept();
}

CMcuGotoDlg::CMcuGotoDlg(QWidget* parent) : CommonDialog(parent) {
    setWindowTitle("Go To ...");
    auto* grid = new QGridLayout(this);
    edit_ = MakeControl<QLineEdit>(1168);
    grid->addWidget(edit_, 0, 0, 1, 2);
    grid->addWidget(McuRadioGroup(this, "", 1017, {"QBit", "L1 TimeStamp"}, kinds_), 1, 0, 1, 2);
    auto* ok = MakeControl<QPushButton>(1, QString("&OK"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    grid->addWidget(ok, 2, 0);
    grid->addWidget(MakeButton(2, "&Cancel"), 2, 1);
}

void CMcuGotoDlg::OnInitDialog() {
    edit_->setText(QString::number(value));
    if (auto* b = kinds_->button(kind))
        b->setChecked(true);
    McuSelectAllAndFocus(edit_);
}

void CMcuGotoDlg::OnOK() {
    bool ok = false;
    // Surrounding spaces are dropped. Empty text, other characters or a number beyond 64 bits make
    // the conversion fail.
    const qulonglong typed = edit_->text().trimmed().toULongLong(&ok);
    if (!ok) {
        ShowDialogMessage("Please enter an unsigned integer.");
        McuSelectAllAndFocus(edit_);
        return;
    }
    // Both members are written only after the number was read, so a rejected entry leaves the old
    // pair intact.
    value = typed;
    kind = std::max(kinds_->checkedId(), 0);
    accept();
}
