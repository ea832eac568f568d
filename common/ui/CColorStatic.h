#pragma once
// A colour swatch (the appearance page, the snapshot views). While colour
// picking is on, a click lets the user choose a new colour; the owner hears
// of it through its callback.
#include <QWidget>

#include <functional>

#include "SettingsTypes.h" // ColorRef

class CColorStatic : public QWidget {
public:
    explicit CColorStatic(QWidget* parent = nullptr);

    // Stores color & 0xFFFFFF (the owner repaints when it wants to).
    void SetColor(ColorRef color) { color_ = color & 0xFFFFFF; }
    ColorRef GetColor() const { return color_; }
    void EnableColorPick(bool enable) { colorPick_ = enable; }
    // Called after the user chose a new colour.
    void SetColorChangedCallback(std::function<void()> callback) { changed_ = std::move(callback); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    ColorRef color_ = 0xFF0000;
    bool colorPick_ = true;
    std::function<void()> changed_;
};
