#include "CCheckComboBox.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyledItemDelegate>

namespace {
constexpr int kComboValueRole = Qt::UserRole + 1;

// Every row shows a check box, unchecked while the row has no check state.
class CheckRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        option->features |= QStyleOptionViewItem::HasCheckIndicator;
        option->checkState =
            index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? Qt::Checked : Qt::Unchecked;
    }
};
} // namespace

CCheckComboBox::CCheckComboBox(QWidget* parent) : QComboBox(parent) {
    setEditable(false);
    setItemDelegate(new CheckRowDelegate(this));
    // Installed after the list's own filters, so these run first.
    view()->installEventFilter(this);
    view()->viewport()->installEventFilter(this);
}

int CCheckComboBox::GetCheck(int row) const {
    if (row < 0 || row >= count())
        return 0;
    return itemData(row, Qt::CheckStateRole).toInt() == Qt::Checked ? 1 : 0;
}

int CCheckComboBox::SetCheck(int row, int checked) {
    if (row < 0 || row >= count())
        return -1;
    setItemData(row, checked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    update();
    return 1;
}

int CCheckComboBox::GetItemValue(int row) const {
    if (row < 0 || row >= count())
        return 0;
    return itemData(row, kComboValueRole).toInt();
}

int CCheckComboBox::SetItemValue(int row, int value) {
    if (row < 0 || row >= count())
        return -1;
    setItemData(row, value, kComboValueRole);
    return 1;
}

void CCheckComboBox::Toggle(int row) {
    if (row < 0 || row >= count())
        return;
    SetCheck(row, GetCheck(row) ? 0 : 1);
    view()->viewport()->update();
    if (selChange_)
        selChange_(row);
}

void CCheckComboBox::CloseUp() {
    for (int row = 0; row < count(); ++row) {
        if (GetCheck(row)) {
            setCurrentIndex(row);
            return;
        }
    }
    if (count() > 0) {
        SetCheck(0, 1);
        setCurrentIndex(0);
    } else {
        setCurrentIndex(-1);
    }
}

void CCheckComboBox::hidePopup() {
    const bool wasOpen = view()->window()->isVisible();
    QComboBox::hidePopup();
    if (wasOpen)
        CloseUp();
}

void CCheckComboBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        Toggle(currentIndex());
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

bool CCheckComboBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view()->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton) {
                const QModelIndex index = view()->indexAt(mouse->position().toPoint());
                if (index.isValid())
                    Toggle(index.row());
            }
            return false; // the list still moves its current row
        }
        case QEvent::MouseButtonRelease:
            // The release would pick the row and close the list: it stays open.
            return static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
        default:
            return false;
        }
    }
    if (watched == view() && event->type() == QEvent::ShortcutOverride) {
        // The list takes Return before it comes as a key press: it closes
        // up, then makes its current row the combo's, which would replace the
        // first checked row the close-up chose. Return closes it as Escape does.
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            hidePopup();
            event->accept();
            return true;
        }
    }
    if (watched == view() && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
            Toggle(view()->currentIndex().row());
            return true;
        }
    }
    return QComboBox::eventFilter(watched, event);
}
