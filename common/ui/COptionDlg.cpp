/*
 * Edits the window style and the per-module visibility directly in values owned by the caller.
 * SetStyleTarget and SetModuleMaps hand over the pointers before the dialog opens, OnInitDialog
 * builds the list from them, and accept writes the results back. The pointed-to objects must
 * therefore outlive the dialog's run, and they stay unchanged on Cancel.
 */
#include "COptionDlg.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <utility>
#include <vector>

#include "CChkListBox.h"
#include "ViewOptionRules.h"

COptionDlg::COptionDlg(QWidget* parent) : CommonDialog(parent) {
    setWindowTitle(QStringLiteral("Options"));
    auto* box = new QGroupBox(QStringLiteral("Style"), this);
    auto* boxLayout = new QVBoxLayout(box);
    single_ = MakeControl<QRadioButton>(IDC_SINGLE, QStringLiteral("Show all messages in single window"));
    separate_ = MakeControl<QRadioButton>(
        IDC_SEPARATE, QStringLiteral("Show all messages in separated window by each module"));
    auto* group = new QButtonGroup(this);
    group->addButton(single_, 0);
    group->addButton(separate_, 1);
    list_ = MakeControl<CChkListBox>(IDC_MODULES);
    list_->setMinimumSize(360, 220);
    boxLayout->addWidget(single_);
    boxLayout->addWidget(separate_);
    boxLayout->addWidget(list_);
    auto* grid = new QGridLayout(this);
    grid->addWidget(box, 0, 0, 3, 1);
    grid->addWidget(MakeButton(1, "OK"), 0, 1);
    grid->addWidget(MakeButton(2, "Cancel"), 1, 1);
    // These react to clicked, which setChecked does not emit, so OnInitDialog has to set the
    // list's initial enabled state itself.
    connect(single_, &QRadioButton::clicked, this, [this] { list_->setEnabled(false); });
    connect(separate_, &QRadioButton::clicked, this, [this] { list_->setEnabled(true); });
}

void COptionDlg::SetStyleTarget(int32_t* style, int32_t* second) {
    style_ = style;
    second_ = second;
    // The starting style is copied here, so a later change to *style does not affect which button
    // is checked at opening.
    startStyle_ = style ? *style : 0;
}

void COptionDlg::SetModuleMaps(const std::map<int32_t, std::string>* modules,
                               std::map<int32_t, int32_t>* windowMap) {
    modules_ = modules;
    windowMap_ = windowMap;
}

void COptionDlg::OnInitDialog() {
    (startStyle_ == 1 ? separate_ : single_)->setChecked(true);
    list_->DeleteAllItemData();
    list_->clear();
    if (!modules_ || !windowMap_)
        return;
    for (const auto& [id, name] : *modules_) {
        // A module without an entry in the window map is listed unchecked. With modules 1 and 5
        // and a map holding only 5 -> 1, row 1 starts at 0 and row 5 at 1.
        const auto it = windowMap_->find(id);
        list_->AddItem(name, ChkListRecord{id, it == windowMap_->end() ? 0 : it->second, 0xFFFFFF});
    }
    list_->setEnabled(startStyle_ != 0);
}

void COptionDlg::accept() {
    // All four pointers are tested before the first write, so an incomplete setup neither closes
    // the dialog nor leaves the caller's values half updated.
    if (!style_ || !second_ || !modules_ || !windowMap_)
        return;
    *style_ = separate_->isChecked() ? 1 : 0;
    *second_ = 10;
    std::vector<std::pair<int32_t, int>> checks;
    for (int row = 0; row < list_->count(); ++row)
        if (const auto record = list_->GetRecord(row))
            checks.emplace_back(record->value, record->checked);
    // The new style must already be stored, as it is passed on here together with the check
    // states.
    ApplyPsWindowStyle(*style_, l1Validation_, checks, *windowMap_);
    QDialog::accept();
}
