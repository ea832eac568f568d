/*
 * Charts the share of each task per period of the job list. CMcuUsageView draws one line chart per
 * row of table.ratios, one below the other, while CMcuAreaView piles the rows into coloured bands
 * with a legend and an optional extra-information curve. CalculateUsage fills the table,
 * UpdateScrollSizes derives plot size and scroll limits from it, and Render reads both, so new
 * data needs a new layout before it is painted. Both views share firstVisible, sampleStep and
 * selectedSample. A click or jump key sends the selected period's time to other windows, and
 * SyncToToken turns a received time back into a selection.
 */
#include "CMcuUsageView.h"

#include <QAction>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

#include "CMcuView.h" // McuQColor
#include "CommonDialog.h"
#include "McuChartGeometry.h"
#include "McuChartPaint.h"
#include "McuChartSync.h"
#include "LoadscopeSharedData.h"
#include "RazeUiDoc.h"
#include "TraceSyncToken.h"

namespace {

// J counts with any modifiers, but the asterisk only from the keypad.
bool IsJumpKey(const QKeyEvent* event) {
    return event->key() == Qt::Key_J || (event->key() == Qt::Key_Asterisk && (event->modifiers() & Qt::KeypadModifier));
}

} // namespace

CMcuUsageView::CMcuUsageView(McuJobList& list, RAZEUIDoc& doc, QWidget* parent)
    : QWidget(parent), list_(list), doc_(doc), hBar_(new QScrollBar(Qt::Horizontal, this)),
      vBar_(new QScrollBar(Qt::Vertical, this)) {
    setFocusPolicy(Qt::StrongFocus);
    // Qt no longer erases the background before painting, so Render has to cover the client area
    // itself; both versions begin with a white fill.
    setAttribute(Qt::WA_OpaquePaintEvent);
    for (QScrollBar* bar : {hBar_, vBar_}) {
        bar->setSingleStep(1);
        bar->setPageStep(5);
        bar->setRange(0, 0);
    }
    connect(hBar_, &QScrollBar::valueChanged, this, [this](int value) {
        // Setting a range or value from code also emits valueChanged. The flag stops such a signal
        // from writing a half-updated position back into firstVisible or verticalPos.
        if (syncingBars_)
            return;
        firstVisible = std::clamp(value, 0, horizontalMax);
        update();
    });
    connect(vBar_, &QScrollBar::valueChanged, this, [this](int value) {
        if (syncingBars_)
            return;
        verticalPos = std::clamp(value, 0, verticalMax);
        update();
    });
    auto* zoomIn = new QAction("Zoom in", this);
    zoomIn->setStatusTip("Zoom in");
    zoomIn->setShortcuts({QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Plus)), QKeySequence(Qt::CTRL | Qt::Key_Plus)});
    zoomIn->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    zoomIn->setData(kZoomInCommand);
    connect(zoomIn, &QAction::triggered, this, [this] { ZoomIn(); });
    auto* zoomOut = new QAction("Zoom out", this);
    zoomOut->setStatusTip("Zoom out");
    zoomOut->setShortcuts({QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Minus)), QKeySequence(Qt::CTRL | Qt::Key_Minus)});
    zoomOut->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    zoomOut->setData(kZoomOutCommand);
    connect(zoomOut, &QAction::triggered, this, [this] { ZoomOut(); });
    addAction(zoomIn);
    addAction(zoomOut);
    // Qt builds the context menu from the widget's actions, so any action added to this view also
    // shows up there.
    setContextMenuPolicy(Qt::ActionsContextMenu);
}

// JumpToSelected, SyncToToken and the sample axis ask for the range here instead of reading
// usageHistory, because CMcuAreaView has its own Span over the distribution settings.
McuUsageSpan CMcuUsageView::Span() const {
    const UsageHistorySettings& s = list_.usageHistory;
    return {s.period, s.rangeStart, s.rangeEnd};
}

QSize CMcuUsageView::ClientSize() const {
    // Room for both bars is subtracted even when there is nothing to scroll, so the layout does
    // not depend on the scroll ranges. A widget smaller than its bars gives 0, not a negative
    // size.
    return QSize(std::max(0, width() - vBar_->sizeHint().width()), std::max(0, height() - hBar_->sizeHint().height()));
}

void CMcuUsageView::CalculateUsage(uint64_t period, int type, const std::vector<std::string>& tasks, uint64_t start,
                                   uint64_t end, int extraInfoIndex) {
    // Position and selection are indexes into the old table and could lie beyond the end of the
    // new one, so they go back to 0. The bars must be reset too, since ApplyScroll may take
    // firstVisible from the horizontal bar.
    verticalPos = 0;
    firstVisible = 0;
    selectedSample = 0;
    syncingBars_ = true;
    hBar_->setValue(0);
    vBar_->setValue(0);
    syncingBars_ = false;
    McuCalculateUsage(list_, period, type, tasks, start, end, extraInfoIndex, table);
}

void CMcuUsageView::OnInitialUpdate() {
    Recalculate();
}

void CMcuUsageView::Recalculate() {
    const UsageHistorySettings& s = list_.usageHistory;
    // The -1 asks for no extra information; only the distribution view passes an index.
    CalculateUsage(s.period, s.type, s.tasks, s.rangeStart, s.rangeEnd, -1);
    initialised = true;
    const QSize c = ClientSize();
    UpdateScrollSizes(c.width(), c.height(), false, false);
    update();
}

// The unnamed flag is the request to fit all samples into the width, which this layout ignores:
// sampleStep goes in and is not changed. CMcuAreaView uses it.
void CMcuUsageView::UpdateScrollSizes(int cx, int cy, bool, bool keepFirstVisible) {
    const McuHistoryLayout l = McuHistoryLayoutOf(cx, cy, static_cast<int>(table.ratios.size()), table.sampleCount,
                                                  sampleStep);
    plotWidth = l.plotWidth;
    // Without rows, rowHeight keeps its last value.
    if (!table.ratios.empty())
        rowHeight = l.rowHeight;
    verticalMax = l.verticalMax;
    horizontalMax = l.horizontalMax;
    ApplyScroll(keepFirstVisible);
}

void CMcuUsageView::ApplyScroll(bool keepFirstVisible) {
    verticalPos = std::clamp(verticalPos, 0, verticalMax);
    // The bar is the source of the position unless the caller has just computed firstVisible
    // itself, as ZoomTo does; the bar then still holds the position from before the zoom.
    if (!keepFirstVisible)
        firstVisible = std::clamp(hBar_->value(), 0, horizontalMax);
    firstVisible = std::clamp(firstVisible, 0, horizontalMax);
    syncingBars_ = true;
    // The range has to come before the value, because a scroll bar clamps its value to the current
    // range: with an old maximum of 10, setting 50 first would leave it at 10.
    vBar_->setRange(0, verticalMax);
    vBar_->setValue(verticalPos);
    hBar_->setRange(0, horizontalMax);
    hBar_->setValue(firstVisible);
    syncingBars_ = false;
    update();
}

float CMcuUsageView::RatioAt(const std::vector<float>& row, int sample) const {
    // A row may be shorter than sampleCount, and callers also ask for the selected sample without
    // checking it; a missing period reads as a ratio of 0.
    return sample >= 0 && sample < static_cast<int>(row.size()) ? row[static_cast<size_t>(sample)] : 0.0f;
}

bool CMcuUsageView::SelectedVisible() const {
    // With plotWidth 600, sampleStep 10 and firstVisible 5, samples 5 to 65 count as visible, both
    // ends included.
    return selectedSample >= firstVisible && selectedSample <= firstVisible + plotWidth / std::max(sampleStep, 1);
}

void CMcuUsageView::DrawSelection(QPainter& p, int y0, int y1) {
    if (!SelectedVisible())
        return;
    const int x = kMcuChartLeft + (selectedSample - firstVisible) * sampleStep;
    p.setPen(QPen(QColor(255, 0, 0), 1));
    p.drawLine(x, y0, x, y1);
}

void CMcuUsageView::DrawSampleAxis(QPainter& p, int b, int r) {
    const QFontMetrics fm(p.font());
    const int count = table.sampleCount;
    const int lastVisible = std::min(count - 1, plotWidth / std::max(sampleStep, 1) + firstVisible);
    // The last visible number is the widest, so its width plus 2 pixels decides how far apart
    // labels must be. The step is applied to the absolute sample number, so while scrolling the
    // labels stay on the same samples instead of jumping.
    const int k = McuLabelStep(sampleStep, fm.horizontalAdvance(QString::number(std::max(lastVisible, 0))) + 2);
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(kMcuChartLeft, b, r, b);
    for (int j = firstVisible; j < count; ++j) {
        const int x = kMcuChartLeft + (j - firstVisible) * sampleStep;
        if (x > r)
            break;
        p.drawLine(x, b, x, b + 5);
        if (j % k == 0) {
            p.drawLine(x, b - 3, x, b + 10);
            McuDrawText(p, x, b + 10, QString::number(j), Qt::AlignHCenter);
        }
        // Stops before a tick would land on the right end, where the arrow head starts. With a
        // step of 10 and 100 pixels of axis, the last tick is at 90.
        if (x + sampleStep >= r)
            break;
    }
    McuDrawArrow(p, QPoint(r + 10, b), QPoint(r, b - 5), QPoint(r, b + 5));
    McuDrawText(p, r, b + 25, QString::asprintf("Base(%llu QBits)", static_cast<unsigned long long>(Span().period)),
           Qt::AlignRight);
}

void CMcuUsageView::Render(QPainter& p, const QSize& client) {
    p.fillRect(QRect(QPoint(0, 0), client), Qt::white);
    if (table.ratios.empty())
        return;
    p.save();
    // From here on y is a position in the whole scrolled content, so the visibility tests below
    // compare it with verticalPos rather than with 0.
    p.translate(0, -verticalPos);
    const QFontMetrics fm(p.font());
    const int textHeight = fm.height();
    const int right = kMcuChartLeft + plotWidth;
    int y0 = 20;
    for (const auto& [name, row] : table.ratios) {
        // Rows scrolled out of the client are not drawn at all.
        const int reach = textHeight + 10;
        // Rows run downwards, so once one starts below the client area the rest do too and the
        // loop can end. A row above it is only skipped, and y0 must still advance.
        if (y0 - reach >= verticalPos + client.height())
            break;
        if (!McuHistoryRowVisible(y0, rowHeight, reach, verticalPos, client.height())) {
            y0 += rowHeight;
            continue;
        }
        // Of the row's height 50 pixels lie below the baseline for the sample axis and 10 above
        // the plot. A row of 260 at y0 = 20 gives h = 200, a baseline b of 230, a plot top of 30
        // and 2 pixels per percent.
        const int h = rowHeight - 60;
        const int b = y0 + rowHeight - 50;
        const int unit = h / 100;
        const ColorRef colour = doc_.taskColors.ColorOf(name);
        // The task's line.
        QPolygon line;
        bool drawnSelected = false;
        for (int j = firstVisible; j < table.sampleCount; ++j) {
            const int x = kMcuChartLeft + (j - firstVisible) * sampleStep;
            if (j != firstVisible && x >= right)
                break;
            // With unit 2, a ratio of 0.25 lies 50 pixels above the baseline.
            const int y = b - static_cast<int>(RatioAt(row, j) * static_cast<float>(unit) * 100.0f);
            line << QPoint(x, y);
            drawnSelected = drawnSelected || j == selectedSample;
        }
        // A single point draws no line, so a lone period is stretched level across the plot.
        if (table.sampleCount == 1 && !line.isEmpty())
            line << QPoint(right, line.back().y());
        p.setPen(QPen(colour ? McuQColor(colour) : QColor(Qt::black), 2));
        p.drawPolyline(line);
        // Name and the selected period's ratio.
        p.setPen(Qt::black);
        const QString label = QString::fromStdString(name);
        const int h1 = fm.height();
        const int nameTop = b - h / 2 - textHeight;
        McuDrawText(p, std::max(0, kMcuChartLeft - h1 - fm.horizontalAdvance(label)) / 2, nameTop, label, Qt::AlignLeft);
        // The selected period's figure is shown only if its point was among those just drawn; when
        // it is scrolled out of the plot, the text is 0.00 %.
        const QString ratio = drawnSelected ? QString::asprintf("%.2f %%", RatioAt(row, selectedSample) * 100.0)
                                            : QString("0.00 %");
        McuDrawText(p, std::max(0, kMcuChartLeft - h1 - fm.horizontalAdvance(ratio)) / 2, nameTop + textHeight, ratio,
               Qt::AlignLeft);
        DrawSelection(p, y0, y0 + rowHeight);
        // The ratio axis.
        p.setPen(QPen(Qt::black, 1));
        // A plot lower than 100 pixels makes unit 0. At least 1 keeps the label step calculation
        // and the axis pieces from working with zero pixels per percent.
        const int u = std::max(1, unit);
        const int s = McuLabelStep(u, textHeight);
        for (int v = 0; v < 100; v += s) {
            const int y = b - v * u;
            p.drawLine(kMcuChartLeft, y, kMcuChartLeft - 5, y);
            McuDrawText(p, 95, y - textHeight / 2, QString::number(v), Qt::AlignRight);
            // The last piece of the axis is cut off at the plot's top. With h = 200, u = 2 and s =
            // 30, the piece from 90 would end 240 pixels up and is held at 200.
            const int next = std::max(b - h, y - s * u);
            p.drawLine(kMcuChartLeft, y, kMcuChartLeft, next);
        }
        McuDrawText(p, 95, b - h - textHeight / 2, "100", Qt::AlignRight);
        McuDrawArrow(p, QPoint(kMcuChartLeft, b - h - 10), QPoint(kMcuChartLeft - 5, b - h),
                  QPoint(kMcuChartLeft + 5, b - h));
        McuDrawText(p, kMcuChartLeft, b - h - 10 - 10 - textHeight, "Ratio (%)", Qt::AlignHCenter);
        DrawSampleAxis(p, b, right);
        y0 += rowHeight;
    }
    p.restore();
}

void CMcuUsageView::SelectAt(int x) {
    if (table.sampleCount <= 0)
        return;
    // Only x matters, since all rows share one sample axis and a click in any of them selects the
    // same period.
    selectedSample = McuSampleAt(x, plotWidth, sampleStep, firstVisible, table.sampleCount);
    update();
}

void CMcuUsageView::ZoomTo(int newStep) {
    // The centre must be worked out with the old step, before the next line replaces it;
    // firstVisible then follows from the new step. Passing true for keepFirstVisible below makes
    // ApplyScroll clamp this position instead of replacing it with the bar's.
    const int centre = McuZoomCentre(selectedSample, firstVisible, plotWidth, sampleStep);
    sampleStep = std::max(newStep, 1);
    firstVisible = McuZoomFirstVisible(centre, plotWidth, sampleStep);
    const QSize c = ClientSize();
    UpdateScrollSizes(c.width(), c.height(), false, true);
    update();
}

void CMcuUsageView::ZoomIn() {
    ZoomTo(McuHistoryZoomIn(sampleStep));
}

void CMcuUsageView::ZoomOut() {
    ZoomTo(McuHistoryZoomOut(sampleStep));
}

void CMcuUsageView::JumpToSelected() {
    const McuUsageSpan span = Span();
    // Without a period or samples there is no time to send.
    if (span.period == 0 || table.sampleCount <= 0)
        return;
    // The last QBit of the selected period; a last period held at the end
    // of the time range ends one before it.
    const uint64_t begin = span.start + static_cast<uint64_t>(selectedSample) * span.period;
    // With start 1000, period 500 and sample 3, begin is 2500 and the token carries 2999. The
    // comparison is made by subtraction, because begin + period itself could wrap around.
    McuChartSendSyncToken(span.period > UINT64_MAX - begin ? UINT64_MAX - 1 : begin + span.period - 1);
}

void CMcuUsageView::SyncToToken(const SyncToken_Struct& token) {
    // Tested before the token's contents, so a view with synchronisation switched off stays silent
    // instead of showing the message.
    if (!loadscope_shared_data.syncSwitch)
        return;
    if (!token.Has(SyncToken_Struct::kQbitTime)) {
        ShowDialogMessage(kMcuSyncNotEnabled);
        return;
    }
    const int sample = McuSampleOfTime(token.Value(SyncToken_Struct::kQbitTime), Span().start, Span().end, Span().period,
                                       table.sampleCount);
    // A negative result means no sample matches the time; selection and scroll position stay as
    // they were.
    if (sample < 0)
        return;
    selectedSample = sample;
    const int visible = plotWidth / std::max(sampleStep, 1);
    // The view scrolls only if the sample is outside it, and then centres it: with 60 visible
    // samples, sample 100 sets firstVisible to 70, limited to horizontalMax.
    if (sample < firstVisible || sample >= firstVisible + visible) {
        firstVisible = std::clamp(sample - visible / 2, 0, horizontalMax);
        syncingBars_ = true;
        hBar_->setValue(firstVisible);
        syncingBars_ = false;
    }
    update();
}

void CMcuUsageView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    Render(p, ClientSize());
}

void CMcuUsageView::PlaceBars() {
    const int barWidth = vBar_->sizeHint().width();
    const int barHeight = hBar_->sizeHint().height();
    vBar_->setGeometry(width() - barWidth, 0, barWidth, std::max(0, height() - barHeight));
    hBar_->setGeometry(0, height() - barHeight, std::max(0, width() - barWidth), barHeight);
}

void CMcuUsageView::resizeEvent(QResizeEvent*) {
    PlaceBars();
    // Before the first calculation there is no table to lay out, so an early resize only places
    // the bars; OnInitialUpdate or Recalculate does the first layout.
    if (initialised) {
        const QSize c = ClientSize();
        UpdateScrollSizes(c.width(), c.height(), false, false);
    }
}

void CMcuUsageView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    dragging = true;
    // This sets selectedSample, from which the token below is computed, so it has to come first.
    // With start 1000, period 500 and sample 3, the token carries 2501.
    SelectAt(event->position().toPoint().x());
    // A click moves the other RAZE windows to the job running at the start
    // of the period (the search finds the last job starting before a time).
    if (table.sampleCount > 0 && Span().period != 0)
        McuChartSendSyncToken(Span().start + static_cast<uint64_t>(selectedSample) * Span().period + 1);
}

void CMcuUsageView::mouseMoveEvent(QMouseEvent* event) {
    // Dragging moves the selection in this view only; the token goes out on the press, not for
    // each sample passed.
    if (dragging)
        SelectAt(event->position().toPoint().x());
}

void CMcuUsageView::mouseReleaseEvent(QMouseEvent*) {
    dragging = false;
}

void CMcuUsageView::keyPressEvent(QKeyEvent* event) {
    if (IsJumpKey(event))
        JumpToSelected();
    // The key goes to the base class even after a jump, and QWidget ignores it, so it travels on
    // to the parent.
    QWidget::keyPressEvent(event);
}

// ------------------------------------------------------------ distribution

CMcuAreaView::CMcuAreaView(McuJobList& list, RAZEUIDoc& doc, QWidget* parent) : CMcuUsageView(list, doc, parent) {}

McuUsageSpan CMcuAreaView::Span() const {
    const UsageDistributionSettings& s = list_.usageDistribution;
    return {s.period, s.rangeStart, s.rangeEnd};
}

int CMcuAreaView::ExtraInfoIndex() const {
    const int i = list_.usageDistribution.extraInfoIndex;
    // The index must fit both the minimum and the maximum list, because Render uses it on each
    // without a further check. Anything else becomes -1, which turns the overlay off.
    const bool known = i >= 0 && i < static_cast<int>(list_.extraInfoMin.size()) &&
                       i < static_cast<int>(list_.extraInfoMax.size());
    return known ? i : -1;
}

QColor CMcuAreaView::BandColor(const std::string& name) const {
    const ColorRef colour = doc_.taskColors.ColorOf(name);
    // A colour value of 0 means that none is assigned: the remainder band is then white and any
    // other band black.
    if (colour)
        return McuQColor(colour);
    return name == kMcuRemainderBand ? QColor(Qt::white) : QColor(Qt::black);
}

void CMcuAreaView::MeasureLegend() {
    const QFontMetrics fm(font());
    int widest = 0;
    int tallest = 0;
    for (const auto& entry : table.ratios) {
        // Measured with the widest percentage, so the legend keeps its width whichever period is
        // selected.
        const QString text = QString::asprintf("%s (100.00 %%) ", entry.first.c_str());
        widest = std::max(widest, fm.horizontalAdvance(text));
        tallest = std::max(tallest, fm.height());
    }
    legendWidth = widest + 45;
    // The row height must equal the step at the end of Render, which is the text height, at least
    // 15, plus 5. Text 12 high gives 20 in both places, and 18 gives 23.
    legendHeight = static_cast<int>(table.ratios.size()) * (tallest < 16 ? 20 : tallest + 5);
}

void CMcuAreaView::OnInitialUpdate() {
    const UsageDistributionSettings& s = list_.usageDistribution;
    CalculateUsage(s.period, s.type, s.tasks, s.rangeStart, s.rangeEnd, s.extraInfoIndex);
    if (!table.ratios.empty())
        McuAddRemainderBand(table);
    // The legend is measured once all bands are in the table, since it counts and measures its
    // rows, and before the layout, which takes legendWidth and legendHeight as input.
    MeasureLegend();
    initialised = true;
    const QSize c = ClientSize();
    UpdateScrollSizes(c.width(), c.height(), true, false);
    update();
}

void CMcuAreaView::Recalculate() {
    const UsageDistributionSettings& s = list_.usageDistribution;
    CalculateUsage(s.period, s.type, s.tasks, s.rangeStart, s.rangeEnd, s.extraInfoIndex);
    MeasureLegend();
    initialised = true;
    const QSize c = ClientSize();
    UpdateScrollSizes(c.width(), c.height(), true, false);
    update();
}

// Unlike the base layout, this one also returns the step, so sampleStep may change when fit is
// set. rowHeight holds the height of the single plot.
void CMcuAreaView::UpdateScrollSizes(int cx, int cy, bool fit, bool keepFirstVisible) {
    const McuAreaLayout l = McuAreaLayoutOf(cx, cy, legendWidth, legendHeight, table.sampleCount, sampleStep, fit);
    plotWidth = l.plotWidth;
    rowHeight = l.plotHeight;
    sampleStep = l.step;
    verticalMax = l.verticalMax;
    horizontalMax = l.horizontalMax;
    ApplyScroll(keepFirstVisible);
}

void CMcuAreaView::resizeEvent(QResizeEvent*) {
    PlaceBars();
    if (initialised) {
        const QSize c = ClientSize();
        // Only the first resize after initialisation asks for a fit; later ones pass false, so
        // that the step the user zoomed to is not fitted again.
        UpdateScrollSizes(c.width(), c.height(), firstSize, false);
        firstSize = false;
    }
}

void CMcuAreaView::ZoomIn() {
    ZoomTo(McuAreaZoomIn(sampleStep, plotWidth));
}

void CMcuAreaView::ZoomOut() {
    ZoomTo(McuAreaZoomOut(sampleStep, plotWidth, table.sampleCount));
}

void CMcuAreaView::Render(QPainter& p, const QSize& client) {
    p.fillRect(QRect(QPoint(0, 0), client), Qt::white);
    p.save();
    p.translate(0, -verticalPos);
    const QFontMetrics fm(p.font());
    const int textHeight = fm.height();
    const int h = rowHeight;
    // The baseline lies 10 pixels lower than the plot is high, so the plot's top is always at y =
    // 10, where the selection line starts as well.
    const int b = h + 10;
    const int r = kMcuChartLeft + plotWidth;
    const int n = table.sampleCount;
    auto yOf = [&](float v) { return b - static_cast<int>(v * static_cast<float>(h)); };
    // The bands, the last row at the bottom.
    const int visible = n > firstVisible ? std::min(n - firstVisible, plotWidth / std::max(sampleStep, 1) + 2) : 0;
    // Levels reached so far per visible sample; past the end the last one
    // repeats.
    std::vector<float> cumulative(static_cast<size_t>(std::max(visible, 1)), 0.0f);
    auto cumAt = [&](int k) { return cumulative[static_cast<size_t>(std::min(k, std::max(visible, 1) - 1))]; };
    int lastX = kMcuChartLeft;
    // The last sample's band reaches one step on; it stays inside the plot.
    p.setClipRect(QRect(kMcuChartLeft, 0, plotWidth + 1, b + 1));
    for (auto it = table.ratios.rbegin(); it != table.ratios.rend(); ++it) {
        const std::vector<float>& row = it->second;
        const QColor colour = BandColor(it->first);
        int x = kMcuChartLeft;
        for (int k = 0; k < visible; ++k) {
            const int j = firstVisible + k;
            const float low0 = cumAt(k);
            // Element k + 1 is read before this row raises it, so both low values are the top of
            // the bands below. Writing level k back before this point would mix two rows.
            const float low1 = cumAt(k + 1);
            const float l = McuBandLevel(low0, RatioAt(row, j));
            // The last sample has no successor, so its band runs level for one step.
            const float m = j + 1 < n ? McuBandLevel(low1, RatioAt(row, j + 1)) : l;
            // A band without height at either end is skipped; otherwise an absent task would still
            // leave its outline on the band below.
            if (low0 != l || low1 != m) {
                const QPolygon quad({QPoint(x, yOf(l)), QPoint(x + sampleStep, yOf(m)),
                                     QPoint(x + sampleStep, yOf(low1)), QPoint(x, yOf(low0))});
                p.setPen(QPen(colour, 1));
                p.setBrush(colour);
                p.drawPolygon(quad);
                p.setPen(QPen(Qt::black, 1));
                p.drawLine(x, yOf(l), x + sampleStep, yOf(m));
                p.drawLine(x, yOf(low0), x + sampleStep, yOf(low1));
            }
            cumulative[static_cast<size_t>(k)] = l;
            lastX = std::max(lastX, x);
            if (j + 1 >= n || x + sampleStep > r)
                break;
            x += sampleStep;
        }
    }
    p.setClipping(false);
    p.setBrush(Qt::NoBrush);
    if (!table.ratios.empty()) {
        p.setPen(QPen(Qt::black, 1));
        p.drawLine(kMcuChartLeft, b - h, lastX, b - h);
    }
    // The extra-information curve against its own scale.
    const int info = ExtraInfoIndex();
    int lo = 0;
    int hi = 0;
    if (info >= 0) {
        lo = list_.extraInfoMin[static_cast<size_t>(info)];
        hi = list_.extraInfoMax[static_cast<size_t>(info)];
        const int64_t span = McuOverlaySpan(lo, hi);
        const ColorRef colour = doc_.extraInfoColors.ColorOfKey(info);
        p.setPen(QPen(colour ? McuQColor(colour) : QColor(Qt::black), 2));
        p.setClipRect(QRect(kMcuChartLeft, 0, plotWidth + 1, b + 2));
        // Fails for a sample beyond extraInfo and for one that McuOverlayY rejects. A segment
        // needs both of its ends, so such a sample leaves a gap in the curve.
        auto pointOf = [&](int j, int& y) {
            return j >= 0 && j < static_cast<int>(table.extraInfo.size()) &&
                   McuOverlayY(table.extraInfo[static_cast<size_t>(j)], lo, span, h, b, y);
        };
        int x = kMcuChartLeft;
        for (int j = firstVisible; j < n; ++j) {
            int y0 = 0;
            int y1 = 0;
            const bool here = pointOf(j, y0);
            if (j + 1 >= n) {
                // The last sample has no next point and is drawn level for one step, like the last
                // band.
                if (here)
                    p.drawLine(x, y0, x + sampleStep, y0);
                break;
            }
            if (here && pointOf(j + 1, y1))
                p.drawLine(x, y0, x + sampleStep, y1);
            x += sampleStep;
            if (x > r)
                break;
        }
    }
    p.setClipping(false);
    DrawSelection(p, 10, b);
    // The percent axis.
    p.setPen(QPen(Qt::black, 1));
    // Multiplying before dividing keeps the ticks accurate: with h = 255, 99 percent lies 252
    // pixels up, whereas 99 * (255 / 100) would give 198.
    auto yc = [&](int c) { return b - c * h / 100; };
    for (int c = 0; c < 100; ++c) {
        if (c % 10 == 0) {
            McuDrawText(p, 90, yc(c) - textHeight / 2, QString::asprintf("%d %%", c), Qt::AlignRight);
            p.drawLine(kMcuChartLeft, yc(c), 90, yc(c));
        } else {
            p.drawLine(kMcuChartLeft, yc(c), 95, yc(c));
        }
        p.drawLine(kMcuChartLeft, yc(c), kMcuChartLeft, yc(c + 1));
    }
    McuDrawText(p, 90, yc(100) - textHeight / 2, "100 %", Qt::AlignRight);
    p.drawLine(kMcuChartLeft, yc(100), 90, yc(100));
    // The right-hand scale with the curve's minimum and maximum appears only when an overlay is
    // chosen.
    if (info >= 0) {
        p.drawLine(r, b, r, b - h);
        McuDrawText(p, r + 2, b - textHeight - 5, QString::number(lo), Qt::AlignLeft);
        McuDrawText(p, r + 2, b - h, QString::number(hi), Qt::AlignLeft);
    }
    DrawSampleAxis(p, b, r);
    QString current = QString::asprintf("CurSample: %d", selectedSample);
    if (info >= 0 && selectedSample >= 0 && selectedSample < static_cast<int>(table.extraInfo.size()))
        current = QString::asprintf("CurSample: %d, Info[%d]: %d", selectedSample, info,
                                    table.extraInfo[static_cast<size_t>(selectedSample)]);
    p.setPen(Qt::black);
    McuDrawText(p, kMcuChartLeft, b + 25, current, Qt::AlignLeft);
    // The legend.
    const int lx = r + 30;
    int ly = 10;
    for (const auto& [name, row] : table.ratios) {
        p.fillRect(QRect(lx, ly, 15, 15), BandColor(name));
        const float v = RatioAt(row, selectedSample);
        // A task with no share in the selected period is listed by name alone, without a
        // percentage.
        const QString text = selectedSample < static_cast<int>(row.size()) && v > 0.0f
                                 ? QString::asprintf("%s (%.2f %%) ", name.c_str(), v * 100.0)
                                 : QString::fromStdString(name);
        p.setPen(Qt::black);
        McuDrawText(p, lx + 20, ly, text, Qt::AlignLeft);
        ly += std::max(textHeight, 15) + 5;
    }
    p.restore();
}
