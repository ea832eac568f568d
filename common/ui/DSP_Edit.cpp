/*
 * Keeps the edit's two colours as packed values and writes both into the palette whenever a setter
 * changes one. Key presses reach the parent first for the navigation keys and then the edit
 * itself, which accepts them all.
 */
#include "DSP_Edit.h"

#include <QKeyEvent>

#include "ControlSupport.h"

DSP_Edit::DSP_Edit(QWidget* parent, bool markChanges) : QLineEdit(parent), markChanges_(markChanges) {
    ApplyColors();
}

void DSP_Edit::SetTextMarkChanged(const std::string& text) {
    const QString value = QString::fromStdString(text);
    if (markChanges_) {
        constexpr ColorRef kRed = 0x0000FF;
        // Compared with the text still shown, so the colour must be chosen before setText. "Abc"
        // over "abc" is drawn black though the text is replaced, and setting the same text again
        // turns red back to black.
        const ColorRef color = value.compare(this->text(), Qt::CaseInsensitive) != 0 ? kRed : 0;
        if (color != text_)
            SetTextColor(color);
    }
    if (value != this->text())
        setText(value);
}

void DSP_Edit::ApplyColors() {
    QPalette colors = palette();
    // The disabled group gets the same colours, so disabling the edit does not change them by
    // itself.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        colors.setColor(group, QPalette::Base, ToQColor(background_));
        colors.setColor(group, QPalette::Text, ToQColor(text_));
    }
    setPalette(colors);
    repaint();
}

void DSP_Edit::SetBackgroundColor(ColorRef color) {
    background_ = color & 0xFFFFFF;
    ApplyColors();
}

void DSP_Edit::SetTextColor(ColorRef color) {
    text_ = color & 0xFFFFFF;
    ApplyColors();
}

void DSP_Edit::EnableEdit(bool enable) {
    SetBackgroundColor(enable ? 0xFFFFFF : ToColorRef(palette().color(QPalette::Active, QPalette::Button)));
    setEnabled(enable);
}

void DSP_Edit::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
        ForwardKeyToParent(this, event->key());
        break;
    default:
        break;
    }
    QLineEdit::keyPressEvent(event);
    event->accept(); // the edit wants every key
}
