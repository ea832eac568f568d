/*
 * Shows two read-only tables side by side whose rows come from a tracker. SetDocument and
 * ShowPanel go through ResetLists, which rebuilds the tracker's rows for the open document, writes
 * them to the tables and then calls UpdatePanel. UpdatePanel passes the source view's top record
 * to the tracker and rewrites the tables only when the tracker reports a change. The shown flag
 * lives in the shared settings, and while it is zero no update happens.
 */
#include "CDlgTimePanel.h"

#include <QDockWidget>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>

#include "ControlSupport.h"
#include "RegData.h"

namespace {
QTableWidget* MakeList(QWidget* parent, int id, const char* firstColumn, ColorRef background) {
    auto* list = new QTableWidget(0, 3, parent);
    list->setObjectName(QString::number(id));
    list->setHorizontalHeaderLabels(
        {QString::fromLatin1(firstColumn), QStringLiteral("Frame #"), QStringLiteral("Time")});
    list->verticalHeader()->hide();
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->horizontalHeader()->setStretchLastSection(true);
    QPalette palette = list->palette();
    palette.setColor(QPalette::Text, ToQColor(0xFF0000)); // blue
    palette.setColor(QPalette::Base, ToQColor(background));
    list->setPalette(palette);
    return list;
}
} // namespace

CDlgTimePanel::CDlgTimePanel(RegData& settings, QWidget* parent) : QWidget(parent), settings_(settings) {
    setObjectName(QString::number(IDD));
    gsm_ = MakeList(this, IDC_GSM, "GSM: Index", 0xEEEEEE);
    umts_ = MakeList(this, IDC_UMTS, "UMTS:  Index", 0xDDDDEE);
    close_ = new QPushButton(QStringLiteral("x"), this);
    close_->setObjectName(QString::number(IDC_CLOSE));
    connect(close_, &QPushButton::clicked, this, [this] {
        if (onClose_)
            onClose_();
        else
            HidePanel();
    });
    setMinimumHeight(90);
}

void CDlgTimePanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int w = width();
    const int h = height();
    // The 43 pixels are four 7-pixel gaps (left, between the lists, before the button, right) plus
    // the 15-pixel button. At width 443 each list gets 200: the second spans 214 to 414 and the
    // button starts at 421.
    const int listWidth = (w - 43) / 2;
    gsm_->setGeometry(7, 7, listWidth, h - 14);
    umts_->setGeometry(listWidth + 14, 7, listWidth, h - 14);
    close_->setGeometry(w - 22, 7, 15, 15);
}

QWidget* CDlgTimePanel::Host() {
    // QDockWidget::setWidget makes the dock the parent. Hiding only the panel would leave an empty
    // dock on screen.
    if (auto* dock = qobject_cast<QDockWidget*>(parentWidget()))
        return dock;
    return this;
}

void CDlgTimePanel::SetDocument(TimePanelDocument* document) {
    // The pointer is kept, not owned: the document must outlive the panel or be replaced by null
    // first.
    document_ = document;
    ResetLists();
}

void CDlgTimePanel::SetSourceView(std::function<int64_t()> topRecord) {
    topRecord_ = std::move(topRecord);
}

void CDlgTimePanel::ShowPanel() {
    // Set before ResetLists, because UpdatePanel returns at once while the flag is zero.
    settings_.timePanelShown = 1;
    Host()->show();
    show();
    ResetLists();
}

void CDlgTimePanel::HidePanel() {
    settings_.timePanelShown = 0;
    Host()->hide();
}

void CDlgTimePanel::ResetLists() {
    const int gsmCount = document_ ? document_->GsmInstanceCount() : 0;
    const int umtsCount = document_ ? document_->UmtsInstanceCount() : 0;
    tracker_.Reset(gsmCount, umtsCount, settings_.gsmInstanceShown.data(),
                   settings_.umtsInstanceShown.data());
    // Written before the update, since UpdatePanel may return early or find no change, and the
    // tables would then keep the old rows.
    ShowRows();
    UpdatePanel();
}

void CDlgTimePanel::UpdatePanel() {
    if (!settings_.timePanelShown || !document_ || !topRecord_)
        return;
    if (tracker_.Update(topRecord_(), *document_))
        ShowRows();
}

void CDlgTimePanel::ShowRows() {
    auto fill = [](QTableWidget* list, const std::vector<TimePanelTracker::Row>& rows) {
        list->setRowCount(static_cast<int>(rows.size()));
        for (int r = 0; r < static_cast<int>(rows.size()); ++r)
            for (int c = 0; c < 3; ++c) {
                const QString text = QString::fromStdString(rows[static_cast<size_t>(r)].texts[c]);
                // Existing cells are reused and only get new text; a new item belongs to the table
                // once set.
                if (QTableWidgetItem* item = list->item(r, c))
                    item->setText(text);
                else
                    list->setItem(r, c, new QTableWidgetItem(text));
            }
    };
    fill(gsm_, tracker_.GsmRows());
    fill(umts_, tracker_.UmtsRows());
}
