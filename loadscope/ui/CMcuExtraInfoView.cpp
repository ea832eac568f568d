/*
 * Draws horizontal percent bars on a vertically scrolled canvas. Calculate copies the range and
 * the results out of the job list, UpdateScrollSizes turns the number of rows and the client size
 * into a scroll limit and a pixel-per-percent scale, and Draw reads what both left behind. The
 * order matters: the scroll limit depends on the number of results, so OnInitialUpdate runs
 * Calculate first. Layout repeats only the sizing step, which needs no new results.
 */
#include "CMcuExtraInfoView.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>
#include <QStyle>

#include <algorithm>

#include "CMcuView.h" // McuQColor
#include "McuChartPaint.h"
#include "RazeUiDoc.h"

McuRatioBarView::McuRatioBarView(McuJobList& list, RAZEUIDoc& doc, QWidget* parent)
    : McuStatisticCanvas(parent), list_(list), doc_(doc) {}

// The scroll bar's width is taken off whether or not the bar is showing, and a window narrower
// than the bar gives 0 instead of a negative width.
QSize McuRatioBarView::ClientSize() const {
    return QSize(std::max(0, width() - style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this)), height());
}

void McuRatioBarView::OnInitialUpdate() {
    Calculate();
    initialised = true;
    const QSize c = ClientSize();
    UpdateScrollSizes(c.width(), c.height());
    update();
}

void McuRatioBarView::Reload() {
    OnInitialUpdate();
}

void McuRatioBarView::Layout(int, int) {
    const QSize c = ClientSize();
    UpdateScrollSizes(c.width(), c.height());
}

void McuRatioBarView::ResetScroll() {
    horizontalPos = 0;
    SetScrollPos(0);
}

// The limit is stored before the current position goes through SetScrollPos again, so that call
// already sees the new limit.
void McuRatioBarView::ApplyVerticalMax(int maximum) {
    vScrollMax = maximum;
    SetScrollPos(vScrollPos);
}

void McuRatioBarView::ApplyBarWidth(int cx) {
    // The width of a full-scale value text goes into the layout, because DrawBar's callers print
    // the value to the right of the bar.
    const McuBarLayout l = McuBarLayoutOf(cx, QFontMetrics(font()).horizontalAdvance("100.00%"));
    barWidth = l.barWidth;
    scale = l.scale;
    update();
}

// A row is the 25 pixels above y. With y = 100 the bar fills 80 to 95, and a 15 pixel high font
// starts at 75 + (25 - 15) / 2 = 80. The name is centred in the 80 pixels left of the axis.
void McuRatioBarView::DrawBar(QPainter& p, int y, const std::string& name, QColor colour, int length,
                              const QString& value, int valueX) {
    const QFontMetrics fm(p.font());
    p.fillRect(QRect(80, y - 20, length, 15), colour);
    const QString label = QString::fromStdString(name);
    const int top = y - 25 + (25 - fm.height()) / 2;
    p.setPen(Qt::black);
    McuDrawText(p, (80 - fm.horizontalAdvance(label)) / 2, top, label);
    McuDrawText(p, valueX, top, value);
}

void McuRatioBarView::DrawPercentAxis(QPainter& p, int y, const char* title) {
    const QFontMetrics fm(p.font());
    const float s = scale;
    const int e = 80 + barWidth;
    // The small ticks step by the first power of two that puts them at least 2 pixels apart: at
    // scale 0.3 the steps 1, 2 and 4 are too tight and 8 gives 2.4 pixels. The cap ends the loop
    // when the scale is 0.
    int m = 1;
    if (s < 2.0f)
        for (m = 2; static_cast<float>(m) * s < 2.0f && m < (1 << 20); m *= 2) {
        }
    const int need = fm.horizontalAdvance("100") + 10;
    // Labelled marks step by a multiple of 5 that leaves room for "100" and a gap. If need is 30
    // and the scale 4, then 8 is wide enough but 10 is the first step that also divides by 5.
    int l = std::max(1, m);
    while ((static_cast<float>(l) * s < static_cast<float>(need) || l % 5 != 0) && l < (1 << 20))
        ++l;
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(80, y, e, y);
    for (int v = m; v <= 100; v += m) {
        const int x = 80 + static_cast<int>(static_cast<float>(v) * s);
        if (x >= e)
            break;
        p.drawLine(x, y, x, y + 5);
    }
    for (int v = 0; v <= 100; v += l) {
        const int x = 80 + static_cast<int>(static_cast<float>(v) * s);
        // Marks at or past the axis end give way to the arrow. Zero is exempt, so it is drawn even
        // when barWidth is 0.
        if (x >= e && v != 0)
            break;
        p.drawLine(x, y - 3, x, y + 10);
        const QString text = QString::number(v);
        McuDrawText(p, x - fm.horizontalAdvance(text) / 2, y + 10, text);
    }
    McuDrawArrow(p, QPoint(e + 10, y), QPoint(e, y - 5), QPoint(e, y + 5));
    const QString t = QString::fromUtf8(title);
    McuDrawText(p, e - fm.horizontalAdvance(t), y + 30, t);
}

// ------------------------------------------------------------ average

CMcuExtraInfoView::CMcuExtraInfoView(McuJobList& list, RAZEUIDoc& doc, QWidget* parent)
    : McuRatioBarView(list, doc, parent) {}

void CMcuExtraInfoView::Calculate() {
    ResetScroll();
    const AverageEmiRatioSettings& s = list_.averageEmiRatio;
    // The range is kept beside the totals so that Draw divides by the same range they were summed
    // over, even if the settings change before the next reload.
    rangeStart = s.rangeStart;
    rangeEnd = s.rangeEnd;
    totals = McuAverageEmiTotals(list_, s.index, s.names, rangeStart, rangeEnd);
}

void CMcuExtraInfoView::UpdateScrollSizes(int cx, int cy) {
    const int n = static_cast<int>(totals.size());
    ApplyVerticalMax(McuAverageVerticalMax(n, cy));
    leftMargin = 80;
    chartBottom = McuAverageChartBottom(n);
    ApplyBarWidth(cx);
}

void CMcuExtraInfoView::Draw(QPainter& p) {
    const QFontMetrics fm(p.font());
    // An empty or reversed range counts as length 0; the plain unsigned subtraction would wrap to
    // a huge number.
    const uint64_t length = rangeEnd > rangeStart ? rangeEnd - rangeStart : 0;
    // The map is walked in name order while y moves up, so the first name ends up at the bottom,
    // next to the percent axis.
    int y = chartBottom;
    for (const auto& [name, total] : totals) {
        // Channel colours are keyed by position in extraInfoNames, not by name. A name that is not
        // listed gets the index one past the end, and a colour of 0 is painted black.
        const auto it = std::find(list_.extraInfoNames.begin(), list_.extraInfoNames.end(), name);
        const int index = static_cast<int>(it - list_.extraInfoNames.begin());
        const ColorRef colour = doc_.extraInfoColors.ColorOfKey(index);
        const int bar = McuBarLength(static_cast<double>(McuWideQuotient(total, length)), scale);
        DrawBar(p, y, name, colour ? McuQColor(colour) : QColor(Qt::black), bar,
                QString::asprintf("%.2f%%", static_cast<double>(McuWideRatio(total, length))), 80 + bar + 10);
        y -= 25;
    }
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(80, chartBottom, 80, 30);
    McuDrawArrow(p, QPoint(80, 30), QPoint(75, 40), QPoint(85, 40));
    McuDrawText(p, 80 - fm.horizontalAdvance("ExtraInfo") / 2, (30 - fm.height()) / 2, "ExtraInfo");
    DrawPercentAxis(p, chartBottom, "Average ratio");
}

// ------------------------------------------------------------ per task

CMcuExtraInfoTaskView::CMcuExtraInfoTaskView(McuJobList& list, RAZEUIDoc& doc, bool ipc, QWidget* parent)
    : McuRatioBarView(list, doc, parent), ipcMode(ipc) {}

void CMcuExtraInfoTaskView::Calculate() {
    ResetScroll();
    const TaskEmiRatioSettings& s = list_.taskEmiRatio;
    rangeStart = s.rangeStart;
    rangeEnd = s.rangeEnd;
    blocks = McuTaskEmiBlocks(list_, s, rangeStart, rangeEnd);
}

void CMcuExtraInfoTaskView::UpdateScrollSizes(int cx, int cy) {
    // The scroll extent takes the first block's entry count for all blocks, whereas Draw sizes
    // each block by its own entries.
    const int entries = blocks.empty() ? 0 : static_cast<int>(blocks.front().entries.size());
    ApplyVerticalMax(McuTaskChartVerticalMax(static_cast<int>(blocks.size()), entries, cy));
    ApplyBarWidth(cx);
}

void CMcuExtraInfoTaskView::Draw(QPainter& p) {
    const QFontMetrics fm(p.font());
    const bool functions = list_.taskEmiRatio.granularity == 1;
    // Entry names are function names at granularity 1 and are otherwise looked up as tasks, so the
    // colour table has to follow the same setting.
    const McuColorTable& colours = functions ? doc_.functionColors : doc_.taskColors;
    int y = 30;
    for (const McuEmiBlock& block : blocks) {
        // With four entries the first block is 110 high: y becomes 140, the bars sit at 140, 115,
        // 90 and 65, and the vertical axis ends at 30.
        blockHeight = 25 * static_cast<int>(block.entries.size()) + 10;
        y += blockHeight;
        int bar = y;
        for (const auto& [name, entry] : block.entries) {
            const float ratio = McuEmiEntryRatio(entry, ipcMode, rangeStart, rangeEnd);
            const int length = McuBarLength(ratio, scale);
            const ColorRef colour = colours.ColorOf(name);
            DrawBar(p, bar, name, colour ? McuQColor(colour) : QColor(Qt::black), length,
                    QString::asprintf("%.2f%%", static_cast<double>(ratio)), length + 90);
            bar -= 25;
        }
        const int top = y - blockHeight;
        p.setPen(QPen(Qt::black, 1));
        p.drawLine(80, y, 80, top);
        McuDrawArrow(p, QPoint(80, top), QPoint(75, top + 10), QPoint(85, top + 10));
        const QString title = QString::fromStdString(block.name);
        McuDrawText(p, 80 - fm.horizontalAdvance(title) / 2, top - fm.height(), title);
        DrawPercentAxis(p, y, "Total ratio");
        // The gap holds this block's axis labels and title, drawn at y + 10 and y + 30, and the
        // title above the next block.
        y += 50;
    }
}
