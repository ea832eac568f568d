/*
 * Keeps the pixel width of the widest row up to date as rows come and go, and handles a few keys
 * and the tool tip itself. Only AddString and DeleteString maintain that width, so rows added or
 * removed by other means leave it unchanged.
 */
#include "CEditListBox.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QToolTip>

#include <algorithm>

#include "ControlSupport.h"

CEditListBox::CEditListBox(QWidget* parent) : QListWidget(parent) {}

int CEditListBox::TextExtent(const QString& text) const {
    return fontMetrics().horizontalAdvance(text) + 3; // three one-pixel borders
}

int CEditListBox::AddString(const std::string& text) {
    const QString value = QString::fromStdString(text);
    addItem(value);
    extent_ = std::max(extent_, TextExtent(value));
    return count() - 1;
}

int CEditListBox::DeleteString(int row) {
    if (row < 0 || row >= count())
        return -1;
    // takeItem hands ownership to the caller, so the item must be deleted here.
    delete takeItem(row);
    // The removed row may have been the widest, so the rest are measured anew; an emptied list
    // ends at 0.
    extent_ = 0;
    for (int i = 0; i < count(); ++i)
        extent_ = std::max(extent_, TextExtent(item(i)->text()));
    return count();
}

void CEditListBox::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Delete:
        ForwardKeyToParent(this, event->key());
        QListWidget::keyPressEvent(event);
        // Accepting stops Qt from propagating the key to the parent a second time.
        event->accept(); // the parent has it already
        return;
    case Qt::Key_F2:
        if (rename_)
            rename_();
        event->accept(); // instead of the key
        return;
    default:
        break;
    }
    QListWidget::keyPressEvent(event);
}

bool CEditListBox::viewportEvent(QEvent* event) {
    if (event->type() != QEvent::ToolTip)
        return QListWidget::viewportEvent(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const QListWidgetItem* row = itemAt(help->pos());
    if (!row) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    // Given the row's rectangle, Qt hides the tip when the pointer leaves that row.
    QToolTip::showText(help->globalPos(), kToolTip, viewport(), visualItemRect(row));
    return true;
}
