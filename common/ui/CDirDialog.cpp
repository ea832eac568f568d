/*
 * Runs Qt's folder dialog and keeps the confirmed folder in path_. DoBrowse tidies the start
 * folder, then asks the virtual SelChanged about each folder the dialog reports as current and
 * lets the verdict control the OK button. After acceptance a folder typed by hand takes precedence
 * and is put to SelChanged again. Callers tell a choice from a cancel by Confirmed, as the return
 * value is the same for both.
 */
#include "CDirDialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "ControlChooser.h"

namespace {
// The folder dialog: OK follows the owner's verdict on the current folder.
class FolderDialog : public QFileDialog {
public:
    FolderDialog(QWidget* owner, const QString& title, const QString& folder)
        : QFileDialog(owner, title, folder) {
        // Qt's own widget dialog is required: the button box, the name edit and the grid layout
        // looked up in this file do not exist as child widgets in a native dialog.
        setOption(QFileDialog::DontUseNativeDialog, true);
        setFileMode(QFileDialog::Directory);
        setOption(QFileDialog::ShowDirsOnly, true);
    }
    void SetAllowed(bool allowed) {
        allowed_ = allowed;
        if (auto* box = findChild<QDialogButtonBox*>())
            if (QPushButton* ok = box->button(QDialogButtonBox::Open))
                ok->setEnabled(allowed);
    }
    void accept() override {
        // A disabled button does not stop other routes to accept, so the verdict is tested here as
        // well.
        if (allowed_)
            QFileDialog::accept();
    }

private:
    bool allowed_ = true;
};
// The existing folder the name box of the dialog names (a full path, "~/..."
// or a name in the folder shown), else empty.
QString TypedFolder(const QFileDialog& dialog) {
    // This is the object name Qt gives its name box; if it is not found, the text stays empty and
    // DoBrowse falls back to selectedFiles.
    const auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QString text = name ? name->text().trimmed() : QString();
    if (text.isEmpty() || text.contains(u'"'))
        return {};
    // Only the user's own home is expanded: "~/logs" becomes the home path plus "/logs", while
    // "~name/logs" is taken as a relative name.
    if (text == u'~' || text.startsWith(QStringLiteral("~/")))
        text = QDir::homePath() + text.mid(1);
    const QFileInfo folder(dialog.directory().absoluteFilePath(text));
    if (!folder.isDir())
        return {};
    return QDir::cleanPath(folder.absoluteFilePath());
}
} // namespace

CDirDialog::CDirDialog(const std::string& title, const std::string& initialFolder, bool statusText,
                       QWidget* owner)
    : title_(title), path_(initialFolder), statusText_(statusText), owner_(owner) {}

std::string CDirDialog::NormaliseFolder(std::string path) {
    while (!path.empty() &&
           (path.back() == ' ' || path.back() == '\t' || path.back() == '\r' || path.back() == '\n'))
        path.pop_back();
    // Blanks go first so that a separator in front of them is seen: "/data/logs/ " becomes
    // "/data/logs". The size test keeps "/" whole, and only one separator is removed, so "/a//"
    // becomes "/a/".
    if (path.size() > 1 && (path.back() == '/' || path.back() == '\\'))
        path.pop_back();
    return path;
}

bool CDirDialog::SelChanged(const std::string&, std::string& statusText) {
    statusText.clear();
    return true;
}

int CDirDialog::DoBrowse() {
    path_ = NormaliseFolder(path_);
    // Reset on each run, or a cancel after an earlier confirmed browse would still count as
    // confirmed.
    confirmed_ = false;
    FolderDialog dialog(owner_, QString::fromStdString(title_), QString::fromStdString(path_));
    QLabel* status = nullptr;
    if (statusText_) {
        status = new QLabel(&dialog);
        if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
            grid->addWidget(status, grid->rowCount(), 0, 1, grid->columnCount());
    }
    QObject::connect(&dialog, &QFileDialog::currentChanged, &dialog,
                     [this, &dialog, status](const QString& path) {
                         std::string text;
                         const bool allowed = SelChanged(path.toStdString(), text);
                         if (status)
                             status->setText(QString::fromStdString(text));
                         dialog.SetAllowed(allowed);
                     });
    if (GetControlChooser().RunDialog(dialog) == QDialog::Accepted) {
        QString chosen = dialog.selectedFiles().value(0);
        // A folder typed into the name box is the choice: Qt's folder dialog
        // can answer the folder it shows instead of a full path typed there.
        const QString typed = TypedFolder(dialog);
        if (!typed.isEmpty()) {
            std::string status;
            // Typing a path need not make it the current folder, so SelChanged may not have seen
            // it yet. A refusal ends the browse with path_ unchanged and confirmed_ false.
            if (!SelChanged(typed.toStdString(), status))
                return 1;
            chosen = typed;
        }
        if (!chosen.isEmpty()) {
            path_ = chosen.toStdString();
            confirmed_ = true;
        }
    }
    return 1;
}
