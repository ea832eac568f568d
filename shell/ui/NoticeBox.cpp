/*
 * Opens a modeless message box and ties the caller's callback to its destruction.
 */
#include "NoticeBox.h"

#include <QMessageBox>

QMessageBox* OpenNoticeBox(QWidget* parent, const QString& text, std::function<void()> closed) {
    auto* box = new QMessageBox(QMessageBox::Information, "Lumbrix", text, QMessageBox::Ok, parent);
    // Closing deletes the box, which emits destroyed; the returned pointer is invalid from then
    // on.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    QObject::connect(box, &QObject::destroyed, box, [closed = std::move(closed)] {
        if (closed)
            closed();
    });
    box->show();
    return box;
}
