/*
 * Edits the reader's filter groups and length filters through a check tree and a column of number
 * fields. OnInitDialog fills the controls from the reader, and accept writes them back by
 * position, so the reader's lists must keep their order while the dialog is open. filling_ is set
 * whenever the code itself changes checks, which keeps the tree's change signal from being taken
 * for a user's click.
 */
#include "CL2CoproFilterDlg.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "L2CoproLogReader.h"

namespace {
// A length field's value as C's atoi reads it (leading digits, 0 for none),
// a number past the int range held at its end, so it fails the range check
// instead of wrapping into it.
int L2CoproFilterFieldValue(const std::string& text) {
    // The wider type is what makes the clamp work: 4294967301 is held at 2147483647, where a plain
    // cast to a 32-bit int would give 5. strtoll itself stops at the ends of its own range, so
    // longer numbers are clamped as well.
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}
} // namespace

CL2CoproFilterDlg::CL2CoproFilterDlg(L2CoproLogReader* reader, QWidget* parent)
    : CommonDialog(parent), reader_(reader) {
    setWindowTitle("L2 Coprocessor Filter");
    auto* layout = new QHBoxLayout(this);
    auto* filters = new QGroupBox("Filter setting", this);
    auto* fl = new QVBoxLayout(filters);
    auto* onOff = new QHBoxLayout;
    auto* allOn = new QPushButton("All On", filters);
    allOn->setObjectName(QString::number(IDC_ALL_ON));
    auto* allOff = new QPushButton("All Off", filters);
    allOff->setObjectName(QString::number(IDC_ALL_OFF));
    onOff->addWidget(allOn);
    onOff->addWidget(allOff);
    fl->addLayout(onOff);
    tree_ = new QTreeWidget(filters);
    tree_->setObjectName(QString::number(IDC_TREE));
    tree_->setHeaderHidden(true);
    // The length fields set the dialog's height; the tree fills what is left.
    tree_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    tree_->setMinimumSize(220, 120);
    fl->addWidget(tree_);
    connect(allOn, &QPushButton::clicked, this, [this] { SetAll(true); });
    connect(allOff, &QPushButton::clicked, this, [this] { SetAll(false); });
    // Only a user's change to a group goes on to OnGroupChecked. An item with a parent is a single
    // filter, and changing it leaves the group's check as it is.
    connect(tree_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) {
        if (!filling_ && item && !item->parent())
            OnGroupChecked(item);
    });

    lengthGroup_ = new QGroupBox("Length setting", this);
    lengthGroup_->setObjectName(QString::number(IDC_LENGTH_GROUP));
    auto* ll = new QGridLayout(lengthGroup_);
    // All rows are created once, and OnInitDialog shows as many as the reader has length filters.
    for (int i = 0; i < kMaxLengthFilters; ++i) {
        labels_[i] = new QLabel(lengthGroup_);
        labels_[i]->setObjectName(QString::number(IDC_FIRST_LABEL + i));
        fields_[i] = new QLineEdit(lengthGroup_);
        fields_[i]->setObjectName(QString::number(IDC_FIRST_FIELD + i));
        ll->addWidget(labels_[i], i, 0);
        ll->addWidget(fields_[i], i, 1);
    }
    auto* right = new QVBoxLayout;
    right->addWidget(lengthGroup_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(MakeButton(1, "OK"));
    buttons->addWidget(MakeButton(2, "Cancel"));
    right->addLayout(buttons);
    right->addStretch();
    layout->addWidget(filters, 1);
    layout->addLayout(right);
}

void CL2CoproFilterDlg::OnInitDialog() {
    if (!reader_)
        return;
    // The fetch is tried once per reader state: the flag is set even if GetFilterInfo fails. Later
    // openings then show what the reader holds, including values stored by accept, instead of
    // fetching over them.
    if (!reader_->FilterInfoFetched()) {
        uint8_t block[L2CoproLogReader::kFilterBlockSize] = {};
        if (reader_->GetFilterInfo(block))
            reader_->ParseFilterInfo(block);
        reader_->SetFilterInfoFetched(true);
    }
    // Without this flag, checking a group below would copy its state to its items: with states 1
    // and 0 the group is checked, and the second item would be switched on.
    filling_ = true;
    tree_->clear();
    for (const L2CoproFilterGroup& group : reader_->FilterGroups()) {
        auto* top = new QTreeWidgetItem(tree_, QStringList(QString::fromStdString(group.name)));
        top->setFlags(top->flags() | Qt::ItemIsUserCheckable);
        bool any = false;
        for (const L2CoproFilterItem& item : group.items) {
            auto* child = new QTreeWidgetItem(top, QStringList(QString::fromStdString(item.name)));
            child->setFlags(child->flags() | Qt::ItemIsUserCheckable);
            child->setCheckState(0, item.state ? Qt::Checked : Qt::Unchecked);
            any = any || item.state != 0;
        }
        // A group is checked when at least one item is on, so 0, 1, 0 gives a checked group and an
        // empty group is unchecked.
        top->setCheckState(0, any ? Qt::Checked : Qt::Unchecked);
        top->setExpanded(true);
    }
    if (tree_->topLevelItemCount() > 0)
        tree_->scrollToItem(tree_->topLevelItem(0));
    filling_ = false;
    const auto& lengths = reader_->LengthFilters();
    const int n = std::min<int>(static_cast<int>(lengths.size()), kMaxLengthFilters);
    // Runs over all rows, not just the used ones, so rows left visible by an earlier opening are
    // hidden again. Length filters past kMaxLengthFilters get no field.
    for (int i = 0; i < kMaxLengthFilters; ++i) {
        const bool used = i < n;
        labels_[i]->setVisible(used);
        fields_[i]->setVisible(used);
        if (!used)
            continue;
        const L2CoproLengthFilter& f = lengths[static_cast<size_t>(i)];
        char label[300];
        std::snprintf(label, sizeof label, "%s(%d~%d)", f.name.c_str(), f.minimum, f.maximum);
        labels_[i]->setText(label);
        fields_[i]->setText(QString::number(f.value));
    }
    // The hidden rows take no room: the dialog shrinks by their height.
    lengthGroup_->layout()->invalidate();
    // The layout has to be recalculated before sizeHint is read, or the height would still count
    // the rows just hidden. The width is kept.
    layout()->activate();
    resize(width(), sizeHint().height());
}

void CL2CoproFilterDlg::OnGroupChecked(QTreeWidgetItem* item) {
    filling_ = true;
    const Qt::CheckState state = item->checkState(0);
    for (int i = 0; i < item->childCount(); ++i)
        item->child(i)->setCheckState(0, state);
    filling_ = false;
}

// Sets groups and items alike, so it does not depend on OnGroupChecked, which is muted meanwhile.
void CL2CoproFilterDlg::SetAll(bool on) {
    filling_ = true;
    const Qt::CheckState state = on ? Qt::Checked : Qt::Unchecked;
    for (int g = 0; g < tree_->topLevelItemCount(); ++g) {
        QTreeWidgetItem* top = tree_->topLevelItem(g);
        top->setCheckState(0, state);
        for (int i = 0; i < top->childCount(); ++i)
            top->child(i)->setCheckState(0, state);
    }
    filling_ = false;
}

void CL2CoproFilterDlg::accept() {
    if (!reader_) {
        QDialog::accept();
        return;
    }
    auto& groups = reader_->FilterGroups();
    // Both loops are bounded by the tree and by the reader's list, so differing counts cannot
    // index past either. A group's own check is not stored, as it is worked out from the items at
    // each opening.
    for (int g = 0; g < tree_->topLevelItemCount() && g < static_cast<int>(groups.size()); ++g) {
        QTreeWidgetItem* top = tree_->topLevelItem(g);
        auto& items = groups[static_cast<size_t>(g)].items;
        for (int i = 0; i < top->childCount() && i < static_cast<int>(items.size()); ++i)
            items[static_cast<size_t>(i)].state = top->child(i)->checkState(0) == Qt::Checked ? 1 : 0;
    }
    auto& lengths = reader_->LengthFilters();
    for (size_t i = 0; i < lengths.size() && i < kMaxLengthFilters; ++i) {
        L2CoproLengthFilter& f = lengths[i];
        QLineEdit* field = fields_[i];
        const int value = L2CoproFilterFieldValue(field->text().toStdString());
        // Both ends are allowed: for 0~100, 100 passes and 101 does not. An empty field reads as 0
        // and is judged like any number. On a refusal the field returns to the stored value and
        // the dialog stays open.
        if (value < f.minimum || value > f.maximum) {
            char text[400];
            std::snprintf(text, sizeof text, kRangeFormat, f.name.c_str(), f.minimum, f.maximum, f.value);
            ShowDialogMessage(text);
            field->setText(QString::number(f.value));
            return;
        }
        f.value = value;
    }
    // Reached only after the length checks have passed, so a refused value ends the call before
    // the settings are passed on.
    reader_->SetFilterInfo();
    QDialog::accept();
}
