#pragma once
// The chooser of an unattended run started with "--answer-open FILE": a
// dialog that asks for a file to open is answered with FILE as a person
// would pick it there - only when FILE names an existing file, never in a
// folder dialog, and through the dialog's own Open (a relative FILE names a
// file of the program's working folder). With several files the questions
// are answered with them in turn, the last one for every further question.
// A dialog whose title is among the titles given to ConfirmAsShown is
// confirmed with its initial choices, as a person pressing OK
// ("--answer-ok"). Every other dialog run through the chooser is cancelled.
// Installed while the object lives.
#include <cstddef>
#include <string>
#include <vector>

#include "ControlChooser.h"

class OpenAnswerChooser : public ControlChooser {
public:
    explicit OpenAnswerChooser(std::string path);
    explicit OpenAnswerChooser(std::vector<std::string> paths);
    ~OpenAnswerChooser() override;
    OpenAnswerChooser(const OpenAnswerChooser&) = delete;
    OpenAnswerChooser& operator=(const OpenAnswerChooser&) = delete;

    int RunDialog(QDialog& dialog) override;
    void ConfirmAsShown(std::vector<std::string> titles) { confirmed_ = std::move(titles); }

private:
    std::vector<std::string> paths_;
    size_t next_ = 0;
    std::vector<std::string> confirmed_;
};
