#pragma once
// Answers the choosers of the common controls in tests: a set colour or font
// (or a cancel), and a function that acts on a file or folder dialog as the
// user would before it returns.
#include <QDialog>

#include <functional>
#include <optional>

#include "ControlChooser.h"

struct FakeControlChooser : ControlChooser {
    FakeControlChooser() { SetControlChooser(this); }
    ~FakeControlChooser() override { SetControlChooser(nullptr); }

    std::optional<ColorRef> ChooseColor(QWidget*, ColorRef) override {
        ++colorCalls;
        return color;
    }
    std::optional<FontChoice> ChooseFont(QWidget*) override {
        ++fontCalls;
        return font;
    }
    int RunDialog(QDialog& dialog) override {
        ++dialogCalls;
        if (dialogAnswer)
            dialogAnswer(dialog);
        else
            dialog.reject();
        return dialog.result();
    }

    std::optional<ColorRef> color; // nothing: the user cancels
    std::optional<FontChoice> font;
    std::function<void(QDialog&)> dialogAnswer; // unset: the user cancels
    int colorCalls = 0;
    int fontCalls = 0;
    int dialogCalls = 0;
};
