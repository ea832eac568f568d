#pragma once
// Test support of the dialog tests: the common message box recorded instead
// of shown, and a control chooser that answers file, folder and nested
// dialogs from a script so that nothing modal ever blocks.
#include <QCoreApplication>
#include <QDialog>
#include <QFileDialog>
#include <QTest>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "CommonHelpers.h"
#include "ControlChooser.h"

struct RecordedBoxes {
    std::vector<std::string> texts;
    std::vector<std::string> captions;
    RecordedBoxes() {
        SetCommonMessageBox([this](std::string_view text, std::string_view caption) {
            texts.emplace_back(text);
            captions.emplace_back(caption);
        });
    }
    ~RecordedBoxes() { SetCommonMessageBox(nullptr); }
};

class ScriptedChooser : public ControlChooser {
public:
    using Answer = std::function<int(QDialog&)>;
    ScriptedChooser() { SetControlChooser(this); }
    ~ScriptedChooser() override { SetControlChooser(nullptr); }

    // Answers in order; a dialog without an answer left is cancelled.
    void Then(Answer answer) { answers_.push_back(std::move(answer)); }
    // A file or folder chooser answered with a path (one or several files of
    // one folder); the dialog is remembered for checks.
    void ThenFile(const std::string& path) {
        Then([this, path](QDialog& d) {
            auto& fd = dynamic_cast<QFileDialog&>(d);
            RememberFileDialog(fd);
            fd.selectFile(QString::fromStdString(path));
            return int(QDialog::Accepted);
        });
    }
    void ThenFiles(const std::string& folder, const std::vector<std::string>& names) {
        Then([this, folder, names](QDialog& d) {
            auto& fd = dynamic_cast<QFileDialog&>(d);
            RememberFileDialog(fd);
            fd.setDirectory(QString::fromStdString(folder));
            QString typed;
            for (const std::string& name : names)
                typed += '"' + QString::fromStdString(name) + "\" ";
            fd.selectFile(typed.trimmed());
            return int(QDialog::Accepted);
        });
    }
    void ThenCancel() {
        Then([this](QDialog& d) {
            if (auto* fd = dynamic_cast<QFileDialog*>(&d))
                RememberFileDialog(*fd);
            return int(QDialog::Rejected);
        });
    }
    int RunDialog(QDialog& dialog) override {
        ++runs;
        if (answers_.empty())
            return QDialog::Rejected;
        Answer answer = std::move(answers_.front());
        answers_.pop_front();
        return answer(dialog);
    }

    int runs = 0;
    // What the last file chooser offered.
    QString lastDirectory;
    QStringList lastFilters;
    QString lastSuffix;
    QFileDialog::AcceptMode lastAcceptMode = QFileDialog::AcceptOpen;
    QFileDialog::FileMode lastFileMode = QFileDialog::AnyFile;
    QString lastTitle;

private:
    void RememberFileDialog(QFileDialog& fd) {
        lastDirectory = fd.directory().absolutePath();
        lastFilters = fd.nameFilters();
        lastSuffix = fd.defaultSuffix();
        lastAcceptMode = fd.acceptMode();
        lastFileMode = fd.fileMode();
        lastTitle = fd.windowTitle();
    }
    std::deque<Answer> answers_;
};

// Runs the event loop until the condition holds (at most 30 s).
inline bool WaitUntil(const std::function<bool()>& done) {
    return QTest::qWaitFor(done, 30000);
}
