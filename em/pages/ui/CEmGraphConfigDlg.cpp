/*
 * Lets the user pick a graph item, an action, a line style and a marker shape, and keeps the
 * choice for the caller to read after exec(). The radio choices are read live from their button
 * groups, while the item id is taken only when OK runs accept(), so a new dialog that is cancelled
 * still reports id 0.
 */
#include "CEmGraphConfigDlg.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "EmGraphModel.h"

namespace {
// Ids count up from 0 in the order of texts, and callers cast them to enums, so the order of the
// strings is part of the contract: "Remove" gets 1, equal to kRemove. texts must not be empty, as
// button 0 is checked at the end.
QButtonGroup* EmGraphRadioGroup(QWidget* owner, QGroupBox* box, std::initializer_list<const char*> texts,
                                const char* name) {
    auto* group = new QButtonGroup(owner);
    group->setObjectName(QString::fromLatin1(name));
    auto* layout = new QVBoxLayout(box);
    int id = 0;
    for (const char* text : texts) {
        auto* button = new QRadioButton(QString::fromLatin1(text), box);
        group->addButton(button, id++);
        layout->addWidget(button);
    }
    group->button(0)->setChecked(true);
    return group;
}
} // namespace

CEmGraphConfigDlg::CEmGraphConfigDlg(bool tdd, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Add/Remove Series"));
    setFont(QFont(QStringLiteral("Arial"), 10));
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Value group"), this), 0, 0);
    items_ = new QComboBox(this);
    items_->setObjectName(QStringLiteral("ValueGroup"));
    // The id travels as item data, so accept() does not depend on the list's order.
    for (const EmGraphTableEntry* e : EmGraphDialogItems(tdd))
        items_->addItem(QString::fromLatin1(e->name), static_cast<int>(e->id));
    items_->setCurrentIndex(0);
    grid->addWidget(items_, 0, 1, 1, 2);

    auto* actionBox = new QGroupBox(QStringLiteral("Action"), this);
    action_ = EmGraphRadioGroup(this, actionBox, {"Add", "Remove"}, "Action");
    auto* styleBox = new QGroupBox(QStringLiteral("Line style"), this);
    lineStyle_ =
        EmGraphRadioGroup(this, styleBox, {"Direct", "Dash", "Dot", "Edge", "Edge dot", "None"}, "LineStyle");
    auto* shapeBox = new QGroupBox(QStringLiteral("Shape"), this);
    shape_ = EmGraphRadioGroup(this, shapeBox, {"Rectangle", "Circle", "Triangle", "Cross", "Bar", "None"},
                               "Shape");
    grid->addWidget(actionBox, 1, 0);
    grid->addWidget(styleBox, 1, 1);
    grid->addWidget(shapeBox, 1, 2);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // accept() is virtual, so this connection reaches the override below, which stores the item id
    // first.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    grid->addWidget(buttons, 2, 0, 1, 3);
}

int CEmGraphConfigDlg::Action() const {
    return action_->checkedId();
}
int CEmGraphConfigDlg::Shape() const {
    return shape_->checkedId();
}
int CEmGraphConfigDlg::LineStyle() const {
    return lineStyle_->checkedId();
}

void CEmGraphConfigDlg::accept() {
    itemId_ = items_->currentData().toInt();
    QDialog::accept();
}
