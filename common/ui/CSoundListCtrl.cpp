/*
 * Lists sound rules with a check box each. The on/off state lives in on_, indexed by row, and
 * SetRuleOn mirrors it into the first cell's check state for drawing. Rows and on_ must therefore
 * grow together, as AddRule does, and keep the same order.
 */
#include "CSoundListCtrl.h"

#include <QHeaderView>
#include <QMouseEvent>

#include "ControlSupport.h"

CSoundListCtrl::CSoundListCtrl(QWidget* parent) : QTableWidget(0, 2, parent) {
    ApplyReportListStyle(this, 18);
    horizontalHeader()->setStretchLastSection(false);
    setHorizontalHeaderLabels({"Name", "Sound File"});
    for (int column = 0; column < 2; ++column)
        horizontalHeaderItem(column)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setColumnWidth(0, 300);
    setColumnWidth(1, 100);
}

int CSoundListCtrl::AddRule(const std::string& name, const std::string& soundFile, bool on) {
    const int row = rowCount();
    insertRow(row);
    auto* nameItem = new QTableWidgetItem(QString::fromStdString(name));
    // Without the user-checkable flag Qt does not toggle the box itself, which leaves
    // mousePressEvent in charge of clicks.
    nameItem->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    setItem(row, 0, nameItem);
    auto* fileItem = new QTableWidgetItem(QString::fromStdString(soundFile));
    fileItem->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    setItem(row, 1, fileItem);
    // Must precede SetRuleOn, which ignores rows beyond the end of on_.
    on_.push_back(on);
    SetRuleOn(row, on);
    return 1;
}

bool CSoundListCtrl::IsRuleOn(int row) const {
    return row >= 0 && static_cast<size_t>(row) < on_.size() && on_[static_cast<size_t>(row)];
}

void CSoundListCtrl::SetRuleOn(int row, bool on) {
    if (row < 0 || static_cast<size_t>(row) >= on_.size())
        return;
    on_[static_cast<size_t>(row)] = on;
    if (QTableWidgetItem* cell = item(row, 0))
        cell->setData(Qt::CheckStateRole, on ? Qt::Checked : Qt::Unchecked);
}

void CSoundListCtrl::AllOn() {
    for (int row = 0; row < rowCount(); ++row)
        SetRuleOn(row, true);
}

void CSoundListCtrl::AllOff() {
    for (int row = 0; row < rowCount(); ++row)
        SetRuleOn(row, false);
}

void CSoundListCtrl::mousePressEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    // The event position is relative to the viewport, while the check column is measured from the
    // control's edge. With a 2-pixel frame, viewport x 15 becomes 17 and counts, but 17 becomes 19
    // and does not. indexAt below still needs the unmapped position.
    const int x = viewport()->mapTo(this, pos).x();
    if (event->button() == Qt::LeftButton && x <= kCheckColumnWidth) {
        // The check box column: the selection stays as it is.
        const QModelIndex index = indexAt(pos);
        // A click below the last row gives an invalid index and toggles nothing, yet it is still
        // consumed so the base class cannot change the selection.
        if (index.isValid() && selectionModel()->hasSelection())
            SetRuleOn(index.row(), !IsRuleOn(index.row()));
        event->accept();
        return;
    }
    QTableWidget::mousePressEvent(event);
}
