/*
 * Fills the window from top to bottom in its constructor: the error, the hint, the prompt with its
 * button, then OK.
 */
#include "CDlgMemoryDumpInfo.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CDlgMemoryDumpInfo::CDlgMemoryDumpInfo(const std::string& error, const std::string& hint, QWidget* parent)
    : CommonDialog(parent) {
    setWindowTitle(kTitle);
    auto* layout = new QVBoxLayout(this);
    auto* errorText = MakeControl<QLabel>(IDC_ERROR, QString::fromStdString(error));
    auto* hintText = MakeControl<QLabel>(IDC_HINT, QString::fromStdString(hint));
    auto* prompt = MakeControl<QLabel>(IDC_PROMPT, "Start to diagnose?  (You could find the correct owner of this problem)");
    auto* diagnose = MakeControl<QPushButton>(IDC_DIAGNOSE, "Diagnose");
    errorText->setWordWrap(true);
    hintText->setWordWrap(true);
    // Lets the user mark the error text with the mouse and copy it.
    errorText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(errorText);
    layout->addWidget(hintText);
    layout->addWidget(prompt);
    layout->addWidget(diagnose);
    layout->addWidget(MakeButton(1, "OK"));
    // Hidden widgets take no room in a Qt layout, so OK moves up to just below the hint.
    prompt->hide();
    diagnose->hide();
}
