/*
 * Answers requests for a colour, a font or a modal dialog with the Qt dialogs, or with another
 * chooser while one is installed. g_installed is a plain pointer read on each GetControlChooser
 * call, so an installed chooser must be replaced or reset to null before it is destroyed.
 */
#include "ControlChooser.h"

#include <QColorDialog>
#include <QDialog>
#include <QFontDialog>

#include <cmath>

#include "ControlSupport.h"

namespace {
ControlChooser* g_installed = nullptr;
} // namespace

std::optional<ColorRef> ControlChooser::ChooseColor(QWidget* parent, ColorRef initial) {
    const QColor chosen = QColorDialog::getColor(ToQColor(initial), parent);
    if (!chosen.isValid())
        return std::nullopt;
    return ToColorRef(chosen);
}

std::optional<FontChoice> ControlChooser::ChooseFont(QWidget* parent) {
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, parent);
    if (!ok)
        return std::nullopt;
    // Rounded to the nearest tenth, so 10.5 points become 105.
    return FontChoice{font.family().toStdString(), static_cast<int>(std::lround(font.pointSizeF() * 10))};
}

int ControlChooser::RunDialog(QDialog& dialog) {
    return dialog.exec();
}

ControlChooser& GetControlChooser() {
    static ControlChooser real;
    return g_installed ? *g_installed : real;
}

void SetControlChooser(ControlChooser* chooser) {
    g_installed = chooser;
}

bool IsControlChooserInstalled() {
    return g_installed != nullptr;
}
