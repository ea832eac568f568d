// The "--answer-open" chooser answers a file dialog only as a person could:
// an existing file, in a dialog that opens files, named from the working
// folder; everything else is cancelled.
#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "CommonHelpers.h"
#include "OpenAnswerChooser.h"
#include "QtTestEnvironment.h"
#include "TempDir.h"

namespace {
// The working folder for one test.
struct OacWorkingFolder {
    // The old folder is saved in the initializer, before the body changes it; the other order
    // would save the new folder and restore nothing.
    explicit OacWorkingFolder(const std::string& path) : before(std::filesystem::current_path()) {
        std::filesystem::current_path(path);
    }
    // Runs on a failed ASSERT too, since that only returns from the test, so later tests start in
    // the folder they expect.
    ~OacWorkingFolder() { std::filesystem::current_path(before); }
    std::filesystem::path before;
};

TEST(OpenAnswerChooserTest, AnswersOnlyWhatAPersonCouldPick) {
    TempDir work;
    TempDir elsewhere; // the dialogs open here
    ASSERT_TRUE(WriteWholeFile(work.File("answer.bin"), "x"));
    // The same name with other content in the dialog's own folder: an answer resolved against that
    // folder would also find a file, and only the path comparison below tells the two apart.
    ASSERT_TRUE(WriteWholeFile(elsewhere.File("answer.bin"), "y"));
    std::filesystem::create_directory(work.File("folder"));
    // Declared after both temporary folders, so it is destroyed first and the process has left the
    // folder before its TempDir goes.
    const OacWorkingFolder cwd(work.Path());
    const QString folder = QString::fromStdString(elsewhere.Path());

    // One row of the table. chosen is compared only when result is Accepted, so the rejected rows
    // leave it empty.
    struct Case {
        const char* what;
        std::string answer;
        // A factory, so each dialog is built in the loop while that row's chooser is installed;
        // the caller owns what it returns.
        std::function<QDialog*()> make;
        int result;
        std::string chosen; // the dialog's selection after an answer
    };
    // The returned lambda copies mode, which ends with this call, but may refer to folder, which
    // lives as long as the test.
    auto openFile = [&](QFileDialog::FileMode mode) {
        return [&folder, mode]() -> QDialog* {
            auto* dialog = new QFileDialog(nullptr, "Open", folder);
            dialog->setFileMode(mode);
            return dialog;
        };
    };
    auto saveFile = [&folder]() -> QDialog* {
        auto* dialog = new QFileDialog(nullptr, "Save As", folder);
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        return dialog;
    };
    // Compared as text with selectedFiles(), so the path is put into Qt's absolute spelling first.
    const std::string picked = QDir(QString::fromStdString(work.File("answer.bin"))).absolutePath().toStdString();
    const Case cases[] = {
        {"an existing file, named from the working folder", "answer.bin", openFile(QFileDialog::ExistingFile),
         QDialog::Accepted, picked},
        {"the same by its full path, several files allowed", work.File("answer.bin"),
         openFile(QFileDialog::ExistingFiles), QDialog::Accepted, picked},
        {"a file that does not exist", "missing.bin", openFile(QFileDialog::ExistingFile), QDialog::Rejected, ""},
        {"a folder where a file is asked", "folder", openFile(QFileDialog::ExistingFile), QDialog::Rejected, ""},
        {"a file where a folder is asked", "answer.bin", openFile(QFileDialog::Directory), QDialog::Rejected, ""},
        {"a save dialog", "answer.bin", saveFile, QDialog::Rejected, ""},
        {"a dialog of another kind", "answer.bin", [] { return new QDialog; }, QDialog::Rejected, ""},
    };
    for (const Case& c : cases) {
        // A new chooser for each row: constructing it installs it, and the end of the iteration
        // removes it, which the check after the loop relies on.
        const OpenAnswerChooser chooser(c.answer);
        ASSERT_TRUE(IsControlChooserInstalled());
        std::unique_ptr<QDialog> dialog(c.make());
        EXPECT_EQ(GetControlChooser().RunDialog(*dialog), c.result) << c.what;
        if (c.result == QDialog::Accepted) {
            // The cast holds because the accepted rows all get their dialog from openFile.
            const QStringList chosen = static_cast<QFileDialog*>(dialog.get())->selectedFiles();
            ASSERT_EQ(chosen.size(), 1) << c.what;
            EXPECT_EQ(chosen.front().toStdString(), c.chosen) << c.what;
        }
    }
    EXPECT_FALSE(IsControlChooserInstalled());
}

TEST(OpenAnswerChooserTest, ConfirmsTheDialogsNamedAsShown) {
    OpenAnswerChooser chooser("");
    chooser.ConfirmAsShown({"Set Duration"});
    QDialog named;
    named.setWindowTitle("Set Duration");
    EXPECT_EQ(GetControlChooser().RunDialog(named), QDialog::Accepted);
    QDialog other;
    other.setWindowTitle("Something else");
    EXPECT_EQ(GetControlChooser().RunDialog(other), QDialog::Rejected);
    // A dialog that fills its controls as it is shown is confirmed with
    // what it showed, as a person's OK.
    struct FilledWhenShown : QDialog {
        // Set only by showEvent, and accept() does nothing without it, so an Accepted result
        // proves the dialog was shown before it was confirmed.
        bool filled = false;
        void showEvent(QShowEvent* event) override {
            filled = true;
            QDialog::showEvent(event);
        }
        void accept() override {
            if (filled)
                QDialog::accept();
        }
    } filledWhenShown;
    // The title was already confirmed once above, so this also checks that a name is not used up
    // by its first dialog.
    filledWhenShown.setWindowTitle("Set Duration");
    EXPECT_EQ(GetControlChooser().RunDialog(filledWhenShown), QDialog::Accepted);
    EXPECT_FALSE(filledWhenShown.isVisible());
}
} // namespace

TEST(OpenAnswerChooserTest, SeveralFilesAnswerTheQuestionsInTurn) {
    TempDir work;
    ASSERT_TRUE(WriteWholeFile(work.File("image.elf"), "e"));
    ASSERT_TRUE(WriteWholeFile(work.File("trace.bin"), "t"));
    const OpenAnswerChooser chooser(std::vector<std::string>{work.File("image.elf"), work.File("trace.bin")});
    const QString folder = QString::fromStdString(work.Path());
    std::vector<std::string> chosen;
    // One round more than there are files, each with a new dialog, so the position in the list has
    // to be kept by the chooser.
    for (int i = 0; i < 3; ++i) {
        QFileDialog dialog(nullptr, "Open", folder);
        dialog.setFileMode(QFileDialog::ExistingFile);
        ASSERT_EQ(GetControlChooser().RunDialog(dialog), QDialog::Accepted);
        chosen.push_back(QFileInfo(dialog.selectedFiles().front()).fileName().toStdString());
    }
    // The last file answers every further question.
    EXPECT_EQ(chosen, (std::vector<std::string>{"image.elf", "trace.bin", "trace.bin"}));
}
