#include "CompareDiffWindow.h"

#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "ThreadHandOver.h"

CompareDiffWindow::CompareDiffWindow(std::vector<RecordComparePair> pairs, int timeoutMs, QWidget* parent)
    : QWidget(parent, Qt::Window) {
    setAttribute(Qt::WA_DeleteOnClose);
    QString title = QStringLiteral("Compare");
    if (pairs.size() == 1)
        title += QStringLiteral(" %1 : %2").arg(pairs.front().firstRecord).arg(pairs.front().secondRecord);
    else if (!pairs.empty())
        title += QStringLiteral(" %1 : %2 records").arg(pairs.front().firstRecord).arg(pairs.size());
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    text_ = new QPlainTextEdit(this);
    text_->setReadOnly(true);
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    text_->setPlainText(QString::fromUtf8(kWaitingText));
    layout->addWidget(text_);
    resize(760, 520);
    // The text comes on the worker; the window takes it on its own thread
    // (a window already gone drops it). The queued call hands the text over.
    run_ = std::make_unique<CompareDiffRun>(std::move(pairs), timeoutMs, [this](const std::string& text) {
        QMetaObject::invokeMethod(
            this,
            HandedOver([this, text = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))] {
                text_->setPlainText(text);
                shown_ = true;
            }),
            Qt::QueuedConnection);
    });
}

CompareDiffWindow::~CompareDiffWindow() {
    // Stop the worker before the widgets go.
    run_.reset();
}
