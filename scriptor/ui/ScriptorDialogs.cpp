/*
 * Backs the document's dialog hooks with Qt boxes and gives callers helpers that go through those
 * hooks. The installer fills a hook only while it is empty, so one set earlier by a host or test
 * stays. The helpers look at the hook on each call and fall back on Qt, so they also work with a
 * null document.
 */
#include "ScriptorDialogs.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>

#include "CTclDocument.h"

namespace {
QString SaveFileWithDialog(QWidget* parent, const std::string& defaultName) {
    return QFileDialog::getSaveFileName(parent, "Save As", QString::fromStdString(defaultName), kTclFileFilter);
}
} // namespace

void InstallDefaultScriptorDialogs(CTclDocument& document, QWidget* parent) {
    // The hooks can outlive the window, so they hold a QPointer: once the widget is destroyed it
    // reads as null and the box opens without a parent instead of through a dangling pointer.
    QPointer<QWidget> owner(parent);
    if (!document.messageBox)
        document.messageBox = [owner](const std::string& text) {
            QMessageBox::information(owner, "Lumbrix", QString::fromStdString(text));
        };
    if (!document.askYesNo)
        document.askYesNo = [owner](const std::string& text) {
            return QMessageBox::warning(owner, "Lumbrix", QString::fromStdString(text),
                                        QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
        };
    if (!document.chooseOpenFiles)
        document.chooseOpenFiles = [owner] {
            std::vector<std::string> paths;
            for (const QString& path : QFileDialog::getOpenFileNames(owner, "Open", QString(), kTclFileFilter))
                paths.push_back(path.toStdString());
            return paths;
        };
    if (!document.chooseSaveFile)
        document.chooseSaveFile = [owner](const std::string& defaultName) {
            return SaveFileWithDialog(owner, defaultName).toStdString();
        };
}

void ScriptorMessage(CTclDocument* document, QWidget* parent, const std::string& text) {
    if (document && document->messageBox)
        document->messageBox(text);
    else
        QMessageBox::information(parent, "Lumbrix", QString::fromStdString(text));
}

std::string ScriptorChooseSaveFile(CTclDocument* document, QWidget* parent, const std::string& defaultName) {
    if (document && document->chooseSaveFile)
        return document->chooseSaveFile(defaultName);
    return SaveFileWithDialog(parent, defaultName).toStdString();
}
