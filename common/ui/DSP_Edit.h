#pragma once
// An edit with its own background and text colours that hands the navigation
// keys (Enter, Page Up, Page Down and the arrows) to its parent as well and
// keeps every key from the dialog around it (Escape and Enter included).
#include <QLineEdit>

#include "SettingsTypes.h" // ColorRef

class DSP_Edit : public QLineEdit {
public:
    // markChanges: SetTextMarkChanged draws a changed text red.
    explicit DSP_Edit(QWidget* parent = nullptr, bool markChanges = false);

    void SetBackgroundColor(ColorRef color);
    void SetTextColor(ColorRef color);
    ColorRef BackgroundColor() const { return background_; }
    ColorRef TextColor() const { return text_; }
    // White and enabled, or the button-face colour and disabled.
    void EnableEdit(bool enable);
    // Shows the text; with change marking on, a text that differs from the
    // shown one without regard to case is drawn red, any other black.
    void SetTextMarkChanged(const std::string& text);
    bool MarksChanges() const { return markChanges_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ApplyColors();

    ColorRef background_ = 0xFFFFFF;
    ColorRef text_ = 0;
    bool markChanges_ = false;
};
