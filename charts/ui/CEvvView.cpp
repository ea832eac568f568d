/*
 * Shows an EvvChart as a Qt widget: the chart holds rows, zoom and scroll position, and the view
 * turns input into calls on it and then asks for a repaint. Bars and chart both store a position,
 * so a moved bar reaches the chart through valueChanged, and chart changes go back through
 * SyncBars while syncingBars_ blocks the echo. Building rows and reporting a failed build are
 * separate steps, with build_ keeping the result until the view is visible. While a drag from here
 * runs, dragSource_ names its label, which tells dropEvent to swap two rows.
 */
#include "CEvvView.h"

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QWheelEvent>

#include "CommonHelpers.h"
#include "ChartViewBars.h"
#include "QtChartCanvas.h"

CEvvView::CEvvView(EvvRecordSource& records, TraceParser::FileSearch search, QWidget* parent)
    : QWidget(parent), chart_(records, std::move(search)) {
    // Render fills the whole image before drawing, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(200, 150);
    dnd_.SetFormatName("CF_TRACE_BLK");
    dnd_.RegisterFormat();
    hbar_ = new QScrollBar(Qt::Horizontal, this);
    hbar_->setObjectName(QString::number(kHScrollId));
    vbar_ = new QScrollBar(Qt::Vertical, this);
    vbar_->setObjectName(QString::number(kVScrollId));
    for (QScrollBar* bar : {hbar_, vbar_}) {
        bar->setSingleStep(1);
        bar->setPageStep(5);
    }
    connect(vbar_, &QScrollBar::valueChanged, this, [this](int v) {
        if (syncingBars_)
            return;
        chart_.SetFirstRow(v);
        update();
    });
    connect(hbar_, &QScrollBar::valueChanged, this, [this](int v) {
        if (syncingBars_)
            return;
        chart_.SetFirstColumn(v);
        update();
    });
    dnd_.RegisterTarget(this);
    build_ = chart_.BuildRows();
}

CEvvView::~CEvvView() = default;

// Clears reported_ so that a new failure is told again; a hidden view leaves the telling to
// showEvent. A full state table still returns true.
bool CEvvView::Reload() {
    build_ = chart_.BuildRows();
    reported_ = false;
    if (isVisible())
        ReportBuild();
    UpdateScrollRanges();
    update();
    return build_ != EvvChart::Build::NoPatternFile;
}

void CEvvView::ReportBuild() {
    if (reported_)
        return;
    // Set before the box opens, so a call that arrives while it is up returns at once.
    reported_ = true;
    if (build_ == EvvChart::Build::TableFull) {
        ShowCommonMessageBox(TraceParser::kTableFullText, "Lumbrix");
        return;
    }
    if (build_ != EvvChart::Build::NoPatternFile)
        return;
    ShowCommonMessageBox(EvvChart::kNoFileText, "Lumbrix");
    // The frame closes once the show that brought it up has ended.
    QTimer::singleShot(0, this, [this] {
        // The callback wins over the search for the nearest enclosing QMdiSubWindow; with neither,
        // nothing closes. Having this as the timer's context drops the call if the view is
        // destroyed first.
        if (closeFrame) {
            closeFrame();
            return;
        }
        for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
            if (auto* frame = qobject_cast<QMdiSubWindow*>(w)) {
                frame->close();
                return;
            }
        }
    });
}

void CEvvView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A frame shown again after a missing pattern file looks for it again.
    if (build_ == EvvChart::Build::NoPatternFile && reported_) {
        // Reload does the reporting itself, because isVisible() is already true inside showEvent.
        Reload();
        return;
    }
    ReportBuild();
}

void CEvvView::SelectL1Row(int64_t row) {
    if (!chart_.SelectL1Row(row))
        return;
    SyncBars();
    update();
}

bool CEvvView::Handles(int id) const {
    switch (id) {
    case kCmdCopy:
        return true;
    case kCmdZoomIn:
        return chart_.Zoom() < EvvChart::kMaxZoom;
    case kCmdZoomOut:
        return chart_.Zoom() > 1;
    default:
        return false;
    }
}

void CEvvView::RunCommand(int id) {
    if (!Handles(id))
        return;
    // Handles has let through three ids, so the last branch means zoom out; an id added there
    // needs its own branch here.
    if (id == kCmdCopy)
        OnEditCopy();
    else if (id == kCmdZoomIn)
        OnZoomIn();
    else
        OnZoomOut();
}

void CEvvView::OnZoomIn() {
    if (chart_.ZoomIn()) {
        SyncBars();
        update();
    }
}

void CEvvView::OnZoomOut() {
    if (chart_.ZoomOut()) {
        SyncBars();
        update();
    }
}

void CEvvView::OnEditCopy() {
    QApplication::clipboard()->setImage(Render());
}

QImage CEvvView::Render() {
    // At least 1 by 1, since QPainter cannot paint on an empty image.
    QImage image(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QtChartCanvas canvas(painter);
    chart_.Draw(canvas);
    return image;
}

void CEvvView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, Render());
}

void CEvvView::UpdateScrollRanges() {
    const EvvChart::Ranges r = chart_.UpdateScrollRanges(vbar_->value(), hbar_->value());
    // Narrowing a range can clamp the bar's value and emit valueChanged, which must not scroll the
    // chart halfway through the update.
    syncingBars_ = true;
    vbar_->setRange(0, r.rowMax);
    hbar_->setRange(0, r.columnMax);
    syncingBars_ = false;
    SyncBars();
}

void CEvvView::SyncBars() {
    syncingBars_ = true;
    const EvvChart::Ranges r = chart_.UpdateScrollRanges(chart_.FirstRow(), chart_.FirstColumn());
    // Ranges come before values because setValue clamps to the current range: with a maximum of
    // 10, a first row of 15 would end up as 10.
    vbar_->setRange(0, r.rowMax);
    hbar_->setRange(0, r.columnMax);
    vbar_->setValue(chart_.FirstRow());
    hbar_->setValue(chart_.FirstColumn());
    syncingBars_ = false;
}

void CEvvView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int bar = PlaceViewScrollBars(*this, *hbar_, *vbar_);
    if (bar == 0)
        return;
    chart_.SetArea(width() - bar, height() - bar);
    UpdateScrollRanges();
}

void CEvvView::mousePressEvent(QMouseEvent* event) {
    QWidget::mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    const int x = static_cast<int>(event->position().x());
    const int y = static_cast<int>(event->position().y());
    if (CTraceRect* label = chart_.RowLabelFromPoint(x, y)) {
        dragSource_ = label;
        Qt::DropAction effect = Qt::IgnoreAction;
        // A copy, because a drop on this view changes the label's position while DoDragDrop is
        // still running.
        const CTraceRect dragged = *label;
        dnd_.DoDragDrop(this, &dragged, &effect);
        dragSource_ = nullptr;
        return;
    }
    const bool found = chart_.Click(x, y);
    update();
    if (found && showL1Row)
        showL1Row(chart_.SelectedRow());
}

void CEvvView::wheelEvent(QWheelEvent* event) {
    // Moving the bar is enough: it clamps at its ends, and its valueChanged handler scrolls the
    // chart and repaints.
    vbar_->setValue(vbar_->value() + (event->angleDelta().y() < 0 ? 5 : -5));
    event->accept();
}

void CEvvView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_PageUp:
        vbar_->setValue(vbar_->value() - 5);
        break;
    case Qt::Key_PageDown:
        vbar_->setValue(vbar_->value() + 5);
        break;
    case Qt::Key_Up:
        vbar_->setValue(vbar_->value() - 1);
        break;
    case Qt::Key_Down:
        vbar_->setValue(vbar_->value() + 1);
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void CEvvView::dragEnterEvent(QDragEnterEvent* event) {
    dnd_.OnDragEnter(event->mimeData());
    dragMoveEvent(event);
}

void CEvvView::dragMoveEvent(QDragMoveEvent* event) {
    dnd_.AcceptDragMove(event);
}

void CEvvView::dropEvent(QDropEvent* event) {
    CTraceRect dropped;
    if (!dnd_.ReadDrop(&dropped, event->mimeData())) {
        ShowCommonMessageBox(kDropFailed, "Lumbrix");
        event->ignore();
        return;
    }
    // The dropped copy still holds the source's old position, so no temporary is needed: with the
    // source at 2 and the target at 5, the source takes 5 and the target then takes 2 from the
    // copy. A block from elsewhere finds dragSource_ null and moves nothing.
    if (dragSource_) {
        const QPoint p = event->position().toPoint();
        if (CTraceRect* target = chart_.RowLabelFromPoint(p.x(), p.y())) {
            dragSource_->CopyPosition(*target);
            target->CopyPosition(dropped);
        }
    }
    event->setDropAction(dnd_.OnDragOver(event->modifiers()));
    event->accept();
    update();
}
