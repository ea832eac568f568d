#pragma once
// The "Appearance" sheet of command 32780: the "Type Color" page over the
// settings' colour map, font face and size, with OK and Cancel. OK (and only
// OK) writes the page's colours and font back to the settings.
#include "CommonDialog.h"

class CTypeColorPage;
class RegData;

class AppearanceSheet : public CommonDialog {
public:
    // The page is set up over the settings at once (its swatches exist
    // before the sheet is shown).
    explicit AppearanceSheet(RegData& settings, QWidget* parent = nullptr);
    ~AppearanceSheet() override;

    CTypeColorPage& Page() const { return *page_; }

    // Ends the sheet; the page stores its changes for QDialog::Accepted and
    // drops them otherwise.
    void done(int result) override;
    bool IsDone() const { return done_; }

private:
    CTypeColorPage* page_ = nullptr;
    bool done_ = false;
};

// Runs the sheet modally through the control chooser (GetControlChooser), so
// a test answers it; true after OK.
bool RunAppearanceSheet(QWidget* parent, RegData& settings);
