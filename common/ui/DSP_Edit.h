#pragma once
// An edit with its own background and text colours that hands the navigation
// keys (Enter, Page Up, Page Down and the arrows) to its parent as well and
// keeps every key from the dialog around it (Escape and Enter included).
#include <QLineEdit>

#include "SettingsTypes.h" // ColorRef

class DSP_Edit : public QLineEdit {
public:
    explicit DSP_Edit(QWidget* parent = nullptr);

    void SetBackgroundColor(ColorRef color);
    void SetTextColor(ColorRef color);
    ColorRef BackgroundColor() const { return background_; }
    ColorRef TextColor() const { return text_; }
    // White and enabled, or the button-face colour and disabled.
    void EnableEdit(bool enable);
    void SetTextMarkChanged(const std::string& text) { setText(QString::fromStdString(text)); }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ApplyColors();

    ColorRef background_ = 0xFFFFFF;
    ColorRef text_ = 0;
};
