#pragma once
// The "Filter" sheet: the filter pages on tabs with OK and Cancel (no
// Apply). Page 0 of a sheet with several pages is the "L1 Filter" page, page
// 1 the master "PS Filter" page, page 2 the slave one; a sheet may also hold
// one page alone. A page is made (its OnInitDialog) when it is first shown,
// as property pages are; OK runs OnOK of every page made, Cancel OnCancel.
// After showing, the OK button has the focus.
//
//   CFilterSheet sheet("Filter", parent, 1);
//   sheet.AddPage(l1Page);                  // the sheet owns its pages
//   sheet.AddPage(psPage);
//   if (sheet.DoModal() == QDialog::Accepted) ...
#include <QDialog>

#include <vector>

class CL1FilterPage;
class CPSFilterPage;
class QPushButton;
class QTabWidget;

class CFilterSheet : public QDialog {
public:
    CFilterSheet(const QString& caption, QWidget* parent, int firstPage);
    ~CFilterSheet() override;

    void AddPage(CL1FilterPage* page);
    void AddPage(CPSFilterPage* page);
    int PageCount() const { return static_cast<int>(pages_.size()); }
    // Page 0 when it is the layer-1 page, else null.
    CL1FilterPage* L1Page() const;
    // The PS page at index, or null.
    CPSFilterPage* PsPage(int index) const;
    // Whether the page at index was made (shown at least once).
    bool IsPageCreated(int index) const;
    // Shows the page at index, making it first when needed.
    void SetActivePage(int index);
    int ActivePage() const;

    // Shows the sheet modally; QDialog::Accepted after OK.
    int DoModal();

    QTabWidget* Tabs() const { return tabs_; }
    QPushButton* OkButton() const { return ok_; }

    void accept() override;
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct Page {
        CL1FilterPage* l1 = nullptr;
        CPSFilterPage* ps = nullptr;
        bool created = false;
    };
    void AddTab(QWidget* page, const Page& entry);
    void CreatePage(int index);

    QTabWidget* tabs_;
    QPushButton* ok_;
    std::vector<Page> pages_;
    int firstPage_;
};
