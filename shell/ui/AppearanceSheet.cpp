/*
 * Builds the appearance dialog around one page and makes sure that page is told exactly once how
 * the dialog ended. The result runs from the chooser through done to the page's OnOK or OnCancel.
 */
#include "AppearanceSheet.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "CTypeColorPage.h"
#include "ControlChooser.h"
#include "RegData.h"

AppearanceSheet::AppearanceSheet(RegData& settings, QWidget* parent) : CommonDialog(parent) {
    setWindowTitle(QStringLiteral("Appearance"));
    auto* layout = new QVBoxLayout(this);
    auto* tabs = new QTabWidget(this);
    page_ = new CTypeColorPage(tabs);
    tabs->addTab(page_, page_->windowTitle());
    layout->addWidget(tabs);

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(MakeButton(1, "OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(MakeButton(2, "Cancel"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);

    // The page gets the addresses of the settings' own fields before it is initialised, so the
    // settings must outlive the sheet.
    page_->SetFont(&settings.fontName, &settings.fontSize);
    page_->SetColorMap(&settings.colorTable);
    page_->OnInitDialog();
}

AppearanceSheet::~AppearanceSheet() = default;

void AppearanceSheet::done(int result) {
    done_ = true;
    if (result == QDialog::Accepted)
        page_->OnOK();
    else
        page_->OnCancel();
    CommonDialog::done(result);
}

bool RunAppearanceSheet(QWidget* parent, RegData& settings) {
    AppearanceSheet sheet(settings, parent);
    const int result = GetControlChooser().RunDialog(sheet);
    // A chooser may answer without ending the sheet itself.
    if (!sheet.IsDone())
        sheet.done(result);
    return result == QDialog::Accepted;
}
