#include "OpenAnswerChooser.h"

#include <QFileDialog>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>

OpenAnswerChooser::OpenAnswerChooser(std::string path) : OpenAnswerChooser(std::vector<std::string>{std::move(path)}) {}

OpenAnswerChooser::OpenAnswerChooser(std::vector<std::string> paths) : paths_(std::move(paths)) {
    if (paths_.empty())
        paths_.emplace_back();
    SetControlChooser(this);
}

OpenAnswerChooser::~OpenAnswerChooser() {
    SetControlChooser(nullptr);
}

int OpenAnswerChooser::RunDialog(QDialog& dialog) {
    auto* files = qobject_cast<QFileDialog*>(&dialog);
    const std::string title = dialog.windowTitle().toStdString();
    if (!files && std::find(confirmed_.begin(), confirmed_.end(), title) != confirmed_.end()) {
        // Shown first, as a person sees it: a dialog fills its controls as
        // it is shown.
        dialog.show();
        dialog.accept();
        std::fprintf(stderr, "lumbrix: %s (answered %s)\n", title.c_str(),
                     dialog.result() == QDialog::Accepted ? "OK" : "Cancel");
        return dialog.result();
    }
    if (!files || files->acceptMode() != QFileDialog::AcceptOpen)
        return QDialog::Rejected;
    // The file as the working folder names it, not the dialog's folder.
    const std::string& path = paths_[std::min(next_, paths_.size() - 1)];
    ++next_;
    const QFileInfo file(QString::fromStdString(path));
    if (files->fileMode() == QFileDialog::Directory || !file.isFile()) {
        std::fprintf(stderr, "lumbrix: %s (answered Cancel)\n", "Open");
        return QDialog::Rejected;
    }
    files->selectFile(file.absoluteFilePath());
    // The dialog's own Open decides, as for a person.
    dialog.accept();
    if (dialog.result() != QDialog::Accepted) {
        std::fprintf(stderr, "lumbrix: %s (answered Cancel)\n", "Open");
        return QDialog::Rejected;
    }
    std::fprintf(stderr, "lumbrix: %s (answered %s)\n", "Open", path.c_str());
    return QDialog::Accepted;
}
