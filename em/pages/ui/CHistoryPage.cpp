/*
 * Shows the levels held in a decoder's measurement ring as a chart whose level axis can be zoomed
 * and panned. Refresh copies the ring and lets the model fill the chart; the buttons, the wheel
 * and dragging change the model first and then go through ChartChanged to the chart. The pane
 * draws the chart and turns its mouse events into calls on the page. The chart can be null when
 * the model fails to make one, so the methods that use it check it first.
 */
#include "CHistoryPage.h"

#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "ACriticalSection.h"
#include "CChkListBox.h"
#include "CGraph.h"
#include "DialogUnits.h"
#include "EMInfoDecoder.h"
#include "EmChartPane.h"

// The chart's area: passes the mouse on to the page.
class CHistoryPage::Pane : public EmChartPane {
public:
    Pane(CHistoryPage& page, QWidget* parent) : EmChartPane(parent), page_(page) {
        setObjectName(QStringLiteral("HistoryChart"));
    }

protected:
    void wheelEvent(QWheelEvent* event) override { page_.OnWheel(event->angleDelta().y()); }
    void mousePressEvent(QMouseEvent* event) override { page_.OnDragStart(event->position().toPoint().y()); }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (event->buttons() & Qt::LeftButton)
            page_.OnDragMove(event->position().toPoint().y());
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // The last step of the drag has to come before OnDragEnd, because OnDragMove ignores moves
        // once dragging_ is false.
        page_.OnDragMove(event->position().toPoint().y());
        page_.OnDragEnd();
    }

private:
    CHistoryPage& page_;
};

CHistoryPage::CHistoryPage(int pageKind, QWidget* parent)
    : EmPage(pageKind, EmPageOptionsOfSize(460, 270), parent) {
    setObjectName(QStringLiteral("CHistoryPage"));
    QWidget* content = Content();
    const QRect area(QPoint(0, 0), content->size());
    options_ = new QGroupBox(QStringLiteral("Options"), content);
    options_->setGeometry(MapDialogRect(QRect(370, 4, 84, 44)));
    zoomIn_ = new QPushButton(QStringLiteral("Zoom &In"), options_);
    zoomOut_ = new QPushButton(QStringLiteral("Zoom &Out"), options_);
    zoomIn_->setObjectName(QStringLiteral("ZoomIn"));
    zoomOut_->setObjectName(QStringLiteral("ZoomOut"));
    auto* buttons = new QVBoxLayout(options_);
    buttons->addWidget(zoomIn_);
    buttons->addWidget(zoomOut_);
    connect(zoomIn_, &QPushButton::clicked, this, [this] { OnZoomIn(); });
    connect(zoomOut_, &QPushButton::clicked, this, [this] { OnZoomOut(); });

    auto* listTitle = new QLabel(QStringLiteral("Visible cells"), content);
    listTitle->setGeometry(MapDialogRect(QRect(370, 52, 84, 10)));
    cellList_ = new CChkListBox(content);
    cellList_->setObjectName(QStringLiteral("VisibleCells"));
    cellList_->setGeometry(MapDialogRect(QRect(370, 62, 84, 150)));
    auto* note = new QLabel(QString::fromLatin1(kNoteText), content);
    note->setWordWrap(true);
    note->setGeometry(MapDialogRect(QRect(6, 240, 440, 24)));

    chart_ = model_.MakeChart();
    if (!chart_)
        QMessageBox::warning(this, QString(), QString::fromLatin1(kFailedText));
    // The chart ends 50 pixels left of the "Options" box's left edge + 50.
    const QRect r(QPoint(0, 5), QPoint(options_->geometry().left() - 1, area.bottom() - 50));
    pane_ = new Pane(*this, content);
    // QRect counts both corner points as inside. With the "Options" box at x = 600 the pane covers
    // columns 0 to 599, so the two touch without overlapping.
    pane_->setGeometry(r);
    pane_->SetChart(chart_.get());
    // Items are added in series order, so a row of the list has the same number as its series.
    // OnCheckList relies on this when it uses the row as a series index.
    for (int s = 0; s < HistoryPageModel::kSeriesCount; ++s) {
        const HistorySeriesEntry& e = HistoryPageModel::Series(s);
        cellList_->AddItem(e.name, ChkListRecord{s, 1, e.color});
    }
    cellList_->SetToggleCallback([this](int row, int checked) { OnCheckList(row, checked); });
    UpdateButtons();
    FinishSetUp();
}

// Defined here, where CGraph.h is included, because unique_ptr needs the complete type to delete
// the chart.
CHistoryPage::~CHistoryPage() = default;

// Pane is complete only in this source file, and the conversion to EmChartPane needs to know its
// base class.
EmChartPane* CHistoryPage::ChartPane() const {
    return pane_;
}

void CHistoryPage::Refresh() {
    const EMInfoDecoder* decoder = CurrentDecoder();
    if (!decoder || !chart_)
        return;
    // Start, count and slots under one hold of the lock: a sample written
    // between two copies would put the newest value at the oldest place.
    EMInfoDecoder::RingState state;
    EMInfoDecoder::MeasurementRing ring;
    {
        ALockGuard guard(decoder->Lock());
        state = decoder->MeasurementRingState();
        ring = decoder->CopyMeasurementRing();
    }
    // Works on the copies after the lock is released, so filling the chart does not hold up a
    // thread that waits for the decoder.
    model_.Fill(*chart_, state.start, state.count, ring);
    pane_->update();
}

// Applies the model's current levels to the chart without reading the decoder again; zooming and
// panning change the axis, not the samples.
void CHistoryPage::ChartChanged() {
    if (!chart_)
        return;
    model_.ApplyLevels(*chart_);
    pane_->update();
}

void CHistoryPage::OnZoomIn() {
    if (!chart_)
        return;
    model_.ZoomIn();
    ChartChanged();
    // Comes after the zoom step, since that step can change which buttons the model allows.
    UpdateButtons();
}

void CHistoryPage::OnZoomOut() {
    if (!chart_)
        return;
    model_.ZoomOut();
    ChartChanged();
    UpdateButtons();
}

// Also moves the keyboard focus to the button the model names. Pressing the mouse on the chart or
// ticking a cell therefore brings the focus back to the zoom buttons.
void CHistoryPage::UpdateButtons() {
    zoomIn_->setEnabled(model_.ZoomInEnabled());
    zoomOut_->setEnabled(model_.ZoomOutEnabled());
    (model_.FocusOnZoomOut() ? zoomOut_ : zoomIn_)->setFocus();
}

void CHistoryPage::OnCheckList(int row, int checked) {
    if (!chart_ || row < 0 || row >= chart_->SeriesCount())
        return;
    chart_->SetSeriesVisible(row, checked);
    pane_->update();
    UpdateButtons();
}

// The sign of delta decides, not its size: 120 and 240 both pan up by 5, and -120 pans down by 5.
void CHistoryPage::OnWheel(int delta) {
    if (delta > 0)
        model_.PanUp(5);
    else
        model_.PanDown(5);
    ChartChanged();
}

void CHistoryPage::OnDragStart(int y) {
    UpdateButtons();
    dragging_ = true;
    dragY_ = y;
}

void CHistoryPage::OnDragEnd() {
    dragging_ = false;
}

void CHistoryPage::OnDragMove(int y) {
    if (!dragging_)
        return;
    // Each step is measured from the previous move, not from the press. A press at y = 100
    // followed by moves to 104 and 110 gives the model 4 and then 6; without the update of dragY_
    // the second step would be 10.
    model_.Drag(y - dragY_);
    dragY_ = y;
    ChartChanged();
}
