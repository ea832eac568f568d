#include "CReadDumpFileDlg.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "CommonDialog.h"
#include "DumpFileNames.h"
#include "DumpFileReading.h"
#include "TargetToolWidgets.h"
#include "ThreadHandOver.h"

CReadDumpFileDlg::CReadDumpFileDlg(DumpFileReading& reading, QWidget* parent) : QDialog(parent), reading_(reading) {
    setWindowTitle(kTitle);
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    status_ = NamedControl<QLabel>(this, IDC_STATUS);
    status_->setText(QString::fromStdString(ParsingStatusText(reading.Path(), true)));
    layout->addWidget(status_);
    cancel_ = NamedControl<QPushButton>(this, IDC_CANCEL, "&Cancel");
    layout->addWidget(cancel_, 0, Qt::AlignHCenter);
    connect(cancel_, &QPushButton::clicked, this, [this] { OnCancelButton(); });
}

CReadDumpFileDlg::~CReadDumpFileDlg() {
    // No report may reach a dialog that is gone.
    reading_.SetDoneCallback(nullptr);
}

std::string CReadDumpFileDlg::StatusText() const {
    return status_->text().toStdString();
}

void CReadDumpFileDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (watching_)
        return;
    watching_ = true;
    // The end is reported on the reading's thread: it reaches the dialog as
    // a queued call (posted, never sent).
    QPointer<CReadDumpFileDlg> self(this);
    reading_.SetDoneCallback([self](bool parsed) {
        QMetaObject::invokeMethod(
            self.data(),
            HandedOver([self, parsed] {
                if (self)
                    self->OnParseDone(parsed ? 1 : 0);
            }),
            Qt::QueuedConnection);
    });
}

void CReadDumpFileDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(event);
}

void CReadDumpFileDlg::OnCancelButton() {
    cancelled_ = true;
    cancel_->setEnabled(false);
    // The document's channel is stopped until the reading returns; its end
    // then arrives as usual.
    reading_.Stop();
}

void CReadDumpFileDlg::OnParseDone(int parsed) {
    parsed_ = parsed != 0;
    if (!parsed_) {
        if (showMessage)
            showMessage(kParseFailedText);
        else
            QMessageBox::warning(this, kMessageCaption, kParseFailedText);
    }
    done(parsed_ ? QDialog::Accepted : QDialog::Rejected);
}
