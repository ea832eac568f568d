/*
 * Wraps a plot object that does the layout, hit testing and drawing, and feeds it records, scroll
 * positions, clicks and commands. A source is set first and a record set selected next; from then
 * on the plot is bound afresh, under the lock, before it counts, draws or handles a click. The
 * plot's position is the master: the scroll bars are set from it, and a user's scroll is passed
 * back to it.
 */
#include "CTxPowerView.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QToolTip>

#include <climits>

#include "ACriticalSection.h"
#include "ChartViewBars.h"
#include "QtChartCanvas.h"
#include "SimReportRecord.h"


CTxPowerView::CTxPowerView(QWidget* parent) : QWidget(parent) {
    // Render fills the whole widget, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(200, 150);
    hbar_ = new QScrollBar(Qt::Horizontal, this);
    vbar_ = new QScrollBar(Qt::Vertical, this);
    hbar_->setSingleStep(1);
    vbar_->setSingleStep(1);
    vbar_->setPageStep(5);
    connect(vbar_, &QScrollBar::valueChanged, this, [this](int v) {
        HideTip();
        // Setting a range or a value in SyncBars also fires this signal. Passing it on would
        // overwrite the plot's position with a half-updated bar's.
        if (syncingBars_)
            return;
        plot_.SetVerticalPos(v);
        update();
    });
    connect(hbar_, &QScrollBar::valueChanged, this, [this](int v) {
        HideTip();
        if (syncingBars_)
            return;
        plot_.SetHorizontalPos(v);
        update();
    });
}

CTxPowerView::~CTxPowerView() = default;

void CTxPowerView::SetSource(RecordSets sets, ACriticalSection* lock) {
    sets_ = std::move(sets);
    lock_ = lock ? lock : &ownLock_;
}

CTxPowerView::PointCounts CTxPowerView::CountPoints() {
    ALockGuard guard(lock_);
    if (setIndex_ >= 0 && sets_)
        plot_.Rebind(sets_(setIndex_));
    const SimReportRecord* set = plot_.RecordSet();
    // The sizes are copied while the lock is held. With no record set bound, all three are zero.
    return set ? PointCounts{set->txPower.size(), set->agc.size(), set->tac.size()} : PointCounts{};
}

void CTxPowerView::SelectRecordSet(int set) {
    setIndex_ = set;
    {
        ALockGuard guard(lock_);
        plot_.SetRecordSet(sets_ ? sets_(set) : nullptr);
    }
    Relayout(plot_.autoScroll);
    update();
}

void CTxPowerView::Relayout(bool toEnd) {
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    plot_.Layout(width() - bar, height() - bar, toEnd);
    // Comes after the layout, because the bars' ranges are read from the plot.
    SyncBars();
}

void CTxPowerView::SyncBars() {
    syncingBars_ = true;
    // The range goes first, since a scroll bar clips its value: with an old maximum of 100, a
    // position of 250 would become 100.
    vbar_->setRange(0, plot_.VerticalMax());
    vbar_->setValue(plot_.VerticalPos());
    // Record-set times are 32-bit milliseconds: the range fits an int.
    hbar_->setRange(0, static_cast<int>(std::min<int64_t>(plot_.HorizontalMax(), INT_MAX)));
    // Capped before the cast, as a double beyond the int range cannot be converted. A span of 0.4
    // casts to 0 and is raised to 1.
    hbar_->setPageStep(std::max(static_cast<int>(std::min<double>(plot_.VisibleSpan(), INT_MAX)), 1));
    hbar_->setValue(static_cast<int>(std::min<int64_t>(plot_.HorizontalPos(), INT_MAX)));
    syncingBars_ = false;
}

bool CTxPowerView::Handles(int id) const {
    return id == kCmdZoomIn || id == kCmdZoomOut || id == kCmdScroll || (id >= kCmdAllSlot && id <= kCmdSlot0 + 3);
}

void CTxPowerView::RunCommand(int id) {
    HideTip();
    if (id == kCmdZoomIn || id == kCmdZoomOut) {
        id == kCmdZoomIn ? plot_.ZoomIn() : plot_.ZoomOut();
        SyncBars();
    } else if (id == kCmdScroll) {
        plot_.autoScroll = !plot_.autoScroll;
    } else if (id >= kCmdAllSlot && id <= kCmdSlot0 + 3) {
        // "All Slot" lies one below "Slot 0", so the subtraction gives -1 for no filter; 40287
        // gives 2. Changing either constant alone breaks this.
        plot_.SetSlotFilter(menuChart_, id - kCmdSlot0);
    }
    update();
}

std::unique_ptr<QMenu> CTxPowerView::BuildContextMenu(int chart) {
    // The slot ids do not say which chart they mean, so it is kept here for RunCommand.
    menuChart_ = chart;
    auto menu = std::make_unique<QMenu>(this);
    auto add = [&](const char* text, int id, bool checked, bool enabled) {
        QAction* action = menu->addAction(QString::fromLatin1(text));
        action->setData(id);
        action->setCheckable(true);
        action->setChecked(checked);
        action->setEnabled(enabled);
        connect(action, &QAction::triggered, this, [this, id] { RunCommand(id); });
    };
    add("Scroll", kCmdScroll, plot_.autoScroll, true);
    // The TAC chart keeps the slot entries in its menu but greys them out.
    const bool withSlots = chart != TxPowerPlot::kTac;
    const int filter = plot_.SlotFilter(chart);
    add("All Slot", kCmdAllSlot, filter == -1, withSlots);
    const char* names[] = {"Slot 0", "Slot 1", "Slot 2", "Slot 3"};
    for (int i = 0; i < 4; ++i)
        add(names[i], kCmdSlot0 + i, withSlots && filter == i, withSlots);
    return menu;
}

QImage CTxPowerView::Render() {
    // A painter cannot start on an empty image, so a widget of no size still gets one pixel.
    QImage image(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QtChartCanvas canvas(painter);
    // Held until the drawing is done, so the records cannot move while the plot reads them.
    ALockGuard guard(lock_);
    // The document may have moved its record sets since the last refresh.
    if (setIndex_ >= 0 && sets_)
        plot_.Rebind(sets_(setIndex_));
    plot_.Draw(canvas);
    return image;
}

void CTxPowerView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, Render());
}

void CTxPowerView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Keeps auto-scroll out of it: a resize does not ask for a jump to the end.
    if (PlaceViewScrollBars(*this, *hbar_, *vbar_) > 0)
        Relayout(false);
}

void CTxPowerView::HideTip() {
    // Qt has one tooltip for the whole program, so it is hidden only if this view has shown one.
    if (!tip_.empty())
        QToolTip::hideText();
    tip_.clear();
}

void CTxPowerView::mousePressEvent(QMouseEvent* event) {
    QWidget::mousePressEvent(event);
    HideTip();
    const QPoint p = event->position().toPoint();
    if (event->button() == Qt::RightButton) {
        const int chart = plot_.ChartAt(p.y());
        if (chart < 0)
            return;
        std::unique_ptr<QMenu> menu = BuildContextMenu(chart);
        menu->exec(mapToGlobal(p));
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    {
        ALockGuard guard(lock_);
        if (setIndex_ >= 0 && sets_)
            plot_.Rebind(sets_(setIndex_));
        tip_ = plot_.Click(p.x(), p.y());
    }
    // Shown after the lock is released, so the writer does not wait for the window system.
    if (!tip_.empty())
        QToolTip::showText(mapToGlobal(p), QString::fromStdString(tip_), this);
    update();
}
