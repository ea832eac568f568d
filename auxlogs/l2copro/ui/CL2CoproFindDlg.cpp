/*
 * Builds the find dialog and moves its state between public fields and controls. OnInitDialog
 * fills the controls from the fields, the column store and the history. The two find buttons lead
 * to Finish, which reads the controls back, closes the dialog with its result code and then
 * updates the caller's history and column store. Both of those are borrowed pointers that may be
 * null, and each use is guarded for that.
 */
#include "CL2CoproFindDlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "FindHistory.h"

CL2CoproFindDlg::CL2CoproFindDlg(QWidget* parent) : CommonDialog(parent) {
    setWindowTitle("Find");
    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel("Find what:", this), 0, 0);
    combo_ = MakeControl<QComboBox>(IDC_TEXT);
    combo_->setEditable(true);
    combo_->setMinimumWidth(260);
    layout->addWidget(combo_, 0, 1, 1, 2);

    auto* direction = new QGroupBox("Direction", this);
    auto* dl = new QVBoxLayout(direction);
    up_ = new QRadioButton("Up", direction);
    up_->setObjectName(QString::number(IDC_UP));
    down_ = new QRadioButton("Down", direction);
    down_->setObjectName(QString::number(IDC_DOWN));
    dl->addWidget(up_);
    dl->addWidget(down_);
    // Radio buttons exclude each other among the children of one parent, so this pair needs a box
    // of its own. Under the same parent as Up and Down, choosing Exist would clear the direction.
    auto* exist = new QGroupBox(this);
    auto* el = new QVBoxLayout(exist);
    exist_ = new QRadioButton("Exist", exist);
    exist_->setObjectName(QString::number(IDC_EXIST));
    notExist_ = new QRadioButton("Not Exist", exist);
    notExist_->setObjectName(QString::number(IDC_NOT_EXIST));
    el->addWidget(exist_);
    el->addWidget(notExist_);
    auto* type = new QGroupBox("Find type", this);
    auto* tl = new QVBoxLayout(type);
    const int ids[4] = {IDC_TYPE, IDC_TIME, IDC_LENGTH, IDC_DESCRIPTION};
    const char* names[4] = {"Type", "Time", "Length", "Description"};
    for (int i = 0; i < 4; ++i) {
        columnBoxes_[i] = new QCheckBox(names[i], type);
        columnBoxes_[i]->setObjectName(QString::number(ids[i]));
        tl->addWidget(columnBoxes_[i]);
    }
    layout->addWidget(direction, 1, 0);
    layout->addWidget(exist, 1, 1);
    layout->addWidget(type, 1, 2);
    case_ = MakeControl<QCheckBox>(IDC_CASE, "Case sensitive");
    raw_ = MakeControl<QCheckBox>(IDC_RAW, "Find raw data (ex: [2]=0x020000)");
    layout->addWidget(case_, 2, 0);
    layout->addWidget(raw_, 2, 1, 1, 2);
    // clicked is emitted for the user's clicks but not for setChecked, so code that sets the box
    // has to call ApplyRawRule itself, as OnInitDialog does.
    connect(raw_, &QCheckBox::clicked, this, [this] { ApplyRawRule(); });

    auto* next = new QPushButton("Find &Next", this);
    next->setObjectName("1");
    next->setDefault(true);
    auto* all = new QPushButton("&Find All", this);
    all->setObjectName(QString::number(IDC_FIND_ALL));
    auto* cancel = MakeButton(2, "&Cancel");
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(next);
    buttons->addWidget(all);
    buttons->addWidget(cancel);
    buttons->addStretch();
    layout->addLayout(buttons, 0, 3, 3, 1);
    connect(next, &QPushButton::clicked, this, [this] { Finish(QDialog::Accepted); });
    connect(all, &QPushButton::clicked, this, [this] { Finish(kFindAll); });
}

void CL2CoproFindDlg::OnInitDialog() {
    case_->setChecked(caseSensitive != 0);
    (direction ? down_ : up_)->setChecked(true);
    (notExist ? notExist_ : exist_)->setChecked(true);
    // The store wins over the columns array, and places it lacks count as off: a store of {true,
    // false} gives 1, 0, 0, 0.
    if (columnStore) {
        for (size_t i = 0; i < 4; ++i)
            columns[i] = i < columnStore->size() && (*columnStore)[i] ? 1 : 0;
    }
    for (int i = 0; i < 4; ++i)
        columnBoxes_[i]->setChecked(columns[i] != 0);
    raw_->setChecked(rawData != 0);
    ApplyRawRule();
    combo_->clear();
    if (history) {
        for (const std::string& entry : *history)
            combo_->addItem(QString::fromStdString(entry));
        if (!history->empty())
            combo_->setCurrentIndex(0);
    }
    // The text field is shown only without a history; otherwise the first history entry fills the
    // edit line.
    if (history == nullptr || history->empty())
        combo_->setEditText(QString::fromStdString(text));
    combo_->lineEdit()->selectAll();
    combo_->setFocus();
}

void CL2CoproFindDlg::ApplyRawRule() {
    // The boxes are disabled but keep their ticks, so TakeData still reads the column choice
    // during a raw search.
    const bool enabled = !raw_->isChecked();
    for (QCheckBox* box : columnBoxes_)
        box->setEnabled(enabled);
}

void CL2CoproFindDlg::TakeData() {
    caseSensitive = case_->isChecked() ? 1 : 0;
    direction = down_->isChecked() ? 1 : 0;
    notExist = notExist_->isChecked() ? 1 : 0;
    text = combo_->currentText().toStdString();
    for (int i = 0; i < 4; ++i)
        columns[i] = columnBoxes_[i]->isChecked() ? 1 : 0;
    rawData = raw_->isChecked() ? 1 : 0;
}

void CL2CoproFindDlg::Finish(int result) {
    // The fields are filled before done, so they already hold the new query when the dialog
    // reports its result.
    TakeData();
    done(result);
    if (history) {
        bool listed = false;
        for (int i = 0; i < combo_->count() && !listed; ++i)
            listed = combo_->itemText(i).toStdString().rfind(text, 0) == 0;
        if (listed)
            PromoteInHistoryList(*history, text);
        else
            AddToHistoryList(*history, text);
    }
    if (columnStore) {
        // The store grows to at least eight flags, new ones false. Only the first four are written
        // below; later ones keep their value.
        if (columnStore->size() < 8)
            columnStore->resize(8, false);
        for (size_t i = 0; i < 4; ++i)
            (*columnStore)[i] = columns[i] != 0;
    }
}
