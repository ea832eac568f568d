#pragma once
// The GSM/UMTS time panel: a bar along the top of the main window that
// follows the layer-1 view and shows, for every shown GSM and UMTS layer-1
// instance, the last timing record before the view's top row (its number,
// frame and time). The widget goes into the main frame's dock
// "CDlgTimePanel"; showing and hiding the panel shows and hides that dock.
//
// Use (main frame): panel = new CDlgTimePanel(settings); dock->setWidget(panel);
// panel->SetDocument(&doc adapter); panel->SetSourceView([view] { return
// view->TopRecord(); }); panel->ShowPanel() / HidePanel(); call UpdatePanel()
// whenever the layer-1 view scrolls or grows. "x" calls the close handler
// (HidePanel when none is set).
#include <cstdint>
#include <functional>

#include <QWidget>

#include "TimePanelTracker.h"

class QTableWidget;
class QPushButton;
class RegData;

class CDlgTimePanel : public QWidget {
public:
    enum { IDD = 361, IDC_GSM = 1939, IDC_UMTS = 1940, IDC_CLOSE = 1942 };

    // Reads timePanelShown, gsmInstanceShown and umtsInstanceShown of the settings.
    explicit CDlgTimePanel(RegData& settings, QWidget* parent = nullptr);

    // The open log (null: none); refills the lists.
    void SetDocument(TimePanelDocument* document);
    // The record number of the layer-1 view's top visible row (empty: no view).
    void SetSourceView(std::function<int64_t()> topRecord);
    void SetCloseHandler(std::function<void()> onClose) { onClose_ = std::move(onClose); }

    // Sets timePanelShown, shows the panel (its dock) and refills the lists.
    void ShowPanel();
    // Clears timePanelShown and hides the panel.
    void HidePanel();
    // One row per shown instance of the open log, all "N/A", then an update.
    void ResetLists();
    // Follows the source view's top row (nothing while hidden or without a
    // document or view).
    void UpdatePanel();

    QTableWidget* GsmList() const { return gsm_; }
    QTableWidget* UmtsList() const { return umts_; }
    QPushButton* CloseButton() const { return close_; }
    const TimePanelTracker& Tracker() const { return tracker_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* Host();
    void ShowRows();

    RegData& settings_;
    TimePanelDocument* document_ = nullptr;
    std::function<int64_t()> topRecord_;
    std::function<void()> onClose_;
    TimePanelTracker tracker_;
    QTableWidget* gsm_;
    QTableWidget* umts_;
    QPushButton* close_;
};
