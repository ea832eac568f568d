/*
 * A tabbed modal dialog that fills each page only when it is first shown and passes OK or Cancel
 * to the pages filled so far. A page's index in pages_ is also its tab index, so both grow
 * together in AddTab. CreatePage is the one place that runs a page's OnInitDialog; showEvent,
 * SetActivePage and the tab change handler all go through it.
 */
#include "CFilterSheet.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "CL1FilterPage.h"
#include "CPSFilterPage.h"

CFilterSheet::CFilterSheet(const QString& caption, QWidget* parent, int firstPage)
    : QDialog(parent), tabs_(new QTabWidget(this)), firstPage_(firstPage) {
    setWindowTitle(caption);
    auto* buttons = new QDialogButtonBox(this);
    ok_ = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok_->setObjectName(QStringLiteral("1"));
    QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("2"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_, 1);
    layout->addWidget(buttons);
    // Adding the first tab already changes the current index, while the caller is still building
    // the sheet; the visibility test leaves that page to showEvent.
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
        if (isVisible())
            CreatePage(index);
    });
    resize(920, 560);
}

CFilterSheet::~CFilterSheet() = default;

void CFilterSheet::AddTab(QWidget* page, const Page& entry) {
    // Stored before addTab, which can emit currentChanged, so the index it reports already has an
    // entry.
    pages_.push_back(entry);
    tabs_->addTab(page, page->windowTitle());
}

void CFilterSheet::AddPage(CL1FilterPage* page) {
    AddTab(page, Page{page, nullptr, false});
}

void CFilterSheet::AddPage(CPSFilterPage* page) {
    page->SetSheet(this);
    AddTab(page, Page{nullptr, page, false});
}

CL1FilterPage* CFilterSheet::L1Page() const {
    return pages_.empty() ? nullptr : pages_.front().l1;
}

CPSFilterPage* CFilterSheet::PsPage(int index) const {
    return index >= 0 && index < PageCount() ? pages_[static_cast<size_t>(index)].ps : nullptr;
}

bool CFilterSheet::IsPageCreated(int index) const {
    return index >= 0 && index < PageCount() && pages_[static_cast<size_t>(index)].created;
}

void CFilterSheet::CreatePage(int index) {
    if (index < 0 || index >= PageCount())
        return;
    Page& page = pages_[static_cast<size_t>(index)];
    if (page.created)
        return;
    // Set before the calls, so a page that leads back here while it fills is not filled twice.
    page.created = true;
    if (page.l1)
        page.l1->OnInitDialog();
    if (page.ps)
        page.ps->OnInitDialog();
}

void CFilterSheet::SetActivePage(int index) {
    if (index < 0 || index >= PageCount())
        return;
    // Filled before the switch, so the page does not appear without its contents.
    CreatePage(index);
    tabs_->setCurrentIndex(index);
}

int CFilterSheet::ActivePage() const {
    return tabs_->currentIndex();
}

void CFilterSheet::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    const int first = firstPage_ >= 0 && firstPage_ < PageCount() ? firstPage_ : 0;
    // The first page is taken only while the current tab is not made: with firstPage 1 and
    // SetActivePage(2) called before showing, tab 2 stays.
    if (tabs_->currentIndex() != first && !IsPageCreated(tabs_->currentIndex()))
        SetActivePage(first);
    else
        CreatePage(tabs_->currentIndex());
    ok_->setFocus();
}

int CFilterSheet::DoModal() {
    return exec();
}

void CFilterSheet::accept() {
    for (Page& page : pages_) {
        if (!page.created)
            continue;
        if (page.l1)
            page.l1->OnOK();
        if (page.ps)
            page.ps->OnOK();
    }
    QDialog::accept();
}

// Escape and the close box end here too, as QDialog routes both to reject.
void CFilterSheet::reject() {
    for (Page& page : pages_) {
        if (!page.created)
            continue;
        if (page.l1)
            page.l1->OnCancel();
        if (page.ps)
            page.ps->OnCancel();
    }
    QDialog::reject();
}
