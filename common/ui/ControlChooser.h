#pragma once
// The colour, font and file choosers that the common controls open. Every
// control reaches them through the one chooser installed here, so a test (or
// a scripted run) answers them instead of a person and no modal dialog blocks.
#include <optional>
#include <string>

#include "SettingsTypes.h" // ColorRef

class QDialog;
class QWidget;

struct FontChoice {
    std::string face;
    int pointSizeTenths = 0; // tenths of a point
    bool operator==(const FontChoice&) const = default;
};

class ControlChooser {
public:
    virtual ~ControlChooser() = default;
    // The colour dialog; the chosen colour, nothing when cancelled.
    virtual std::optional<ColorRef> ChooseColor(QWidget* parent, ColorRef initial);
    // The font dialog (screen fonts, no initial font); nothing when cancelled.
    virtual std::optional<FontChoice> ChooseFont(QWidget* parent);
    // Runs a prepared file or folder dialog modally; QDialog::Accepted or
    // QDialog::Rejected.
    virtual int RunDialog(QDialog& dialog);
};

// The chooser in use: the one installed, else the real dialogs.
ControlChooser& GetControlChooser();
// Installs a chooser (not owned); null restores the real dialogs.
void SetControlChooser(ControlChooser* chooser);
// A chooser was installed (an unattended run can still have its dialogs
// answered).
bool IsControlChooserInstalled();
