/*
 * Fills a dialog when the program shows it, wires its buttons to accept or reject, and sends
 * messages to a replaceable message box. InstallQtCommonMessageBox registers the Qt handler, which
 * picks the icon from the caption and shows the box on the application's thread.
 */
#include "CommonDialog.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QShowEvent>
#include <QThread>

#include "CommonHelpers.h"
#include "ThreadHandOver.h"

CommonDialog::CommonDialog(QWidget* parent) : QDialog(parent) {}

void CommonDialog::showEvent(QShowEvent* event) {
    // A spontaneous show comes from the window system, as when a minimized window is restored;
    // filling the controls again then would overwrite what the user has entered.
    if (!event->spontaneous())
        OnInitDialog();
    QDialog::showEvent(event);
}

QPushButton* CommonDialog::MakeButton(int id, const char* text) {
    auto* button = MakeControl<QPushButton>(id, QString::fromUtf8(text));
    if (id == 1) {
        button->setDefault(true);
        connect(button, &QPushButton::clicked, this, [this] { accept(); });
    } else {
        // Push buttons in a QDialog are auto-default, so Enter would press this one while it has
        // the focus.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this] { reject(); });
    }
    return button;
}

void ShowDialogMessage(std::string_view text, std::string_view caption) {
    ShowCommonMessageBox(text, caption);
}

void InstallQtCommonMessageBox() {
    SetCommonMessageBox([](std::string_view text, std::string_view caption) {
        // The views may point into storage of the caller, so both texts are copied before the
        // closure can outlive this call.
        const QString title = QString::fromUtf8(caption.data(), static_cast<int>(caption.size()));
        const QString body = QString::fromUtf8(text.data(), static_cast<int>(text.size()));
        const bool error = caption == "Error" || caption == "ERROR";
        auto show = [title, body, error] {
            QWidget* parent = QApplication::activeWindow();
            if (error)
                QMessageBox::critical(parent, title, body);
            else
                QMessageBox::information(parent, title, body);
        };
        QCoreApplication* app = QCoreApplication::instance();
        if (!app)
            return;
        // A box belongs to the user-interface thread; from any other thread
        // it is handed over without waiting.
        if (QThread::currentThread() == app->thread())
            show();
        else
            QMetaObject::invokeMethod(app, HandedOver(std::move(show)), Qt::QueuedConnection);
    });
}
