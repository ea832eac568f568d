/*
 * Shows the task or function totals as horizontal bars, with tooltips, a jump to a function's
 * longest call and a text export. CalStatistics fills table_, InitCanvas turns its row count and
 * largest value into axis position and scale, and both drawing and HitTest work from these, so the
 * layout must be renewed after each calculation. selectedName carries the function under the mouse
 * from the press or menu to the later move or command.
 */
#include "CMcuTableView.h"

#include <QAction>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPolygon>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QToolTip>

#include <algorithm>
#include <cmath>

#include "CFileDialogEx.h"
#include "CMcuChildFrame.h"
#include "CMcuView.h"
#include "CommonDialog.h"
#include "LoadscopeSharedData.h"
#include "McuTextExport.h"
#include "RazeUiDoc.h"


CMcuTableView::CMcuTableView(McuJobList& list, RAZEUIDoc& doc, QWidget* parent)
    : McuStatisticCanvas(parent), list_(list), doc_(doc) {
    setObjectName("McuTableView");
    // Without tracking, moves arrive only while a button is held, and the tooltip would not vanish
    // when the pointer leaves its bar.
    setMouseTracking(true);
}

// The calculation comes first because InitCanvas measures its results.
void CMcuTableView::OnInitialUpdate() {
    CalStatistics();
    initialised = true;
    InitCanvas(width(), height());
    update();
}

void CMcuTableView::ReloadView() {
    CalStatistics();
    InitCanvas(width(), height());
    update();
}

void CMcuTableView::CalStatistics() {
    SetScrollPos(0);
    table_.CalStatistics(list_);
}

// Decides on the longer caption, the tooltip and the sync command together, so these are offered
// in the same mode.
bool CMcuTableView::FunctionMode0() const {
    return list_.statisticsKind == 1 && list_.ratioMode == 0;
}

void CMcuTableView::InitCanvas(int clientWidth, int clientHeight) {
    const int rows = static_cast<int>(table_.results.size());
    // Twenty rows take 500 pixels; in a client area of 400 the scroll maximum is 500 - 400 + 80 =
    // 180.
    vScrollMax = std::max(0, rows * kRowHeight - clientHeight + 80);
    SetScrollPos(vScrollPos);
    const QFontMetrics metrics(font());
    // The label of the largest value is measured so that the longest bar leaves room for its text
    // on the right.
    const int w = metrics.horizontalAdvance(
        QString::asprintf("%lld (100.00%%)", static_cast<long long>(table_.maxValue)));
    // The axis lies below all rows: 20 * 25 + 30 = 530. The 30 pixels at the top hold the caption.
    axisY = rows * kRowHeight + 30;
    leftMargin = kLeftMargin;
    axisLength = std::max(1, clientWidth - w - 107);
    scale = table_.ScaleFor(axisLength);
}

// Gives tiny values at least 2 pixels so they stay visible, and caps the width before the cast,
// since a double too large for int has no defined result. HitTest uses the same width as the
// drawing.
int CMcuTableView::BarWidth(uint64_t value) const {
    const double width = static_cast<double>(value) * scale;
    return width <= 2 ? 2 : static_cast<int>(std::min(width, 1.0e9));
}

void CMcuTableView::Draw(QPainter& p) {
    DrawJobList(p);
    DrawYAxis(p);
    DrawXAxis_Count(p);
}

void CMcuTableView::DrawJobList(QPainter& p) {
    const McuColorTable& colors = list_.statisticsKind == 0 ? doc_.taskColors : doc_.functionColors;
    int y = axisY;
    // The rows go upward from the axis, so the first result is at the bottom. HitTest repeats this
    // order and the offsets of 20 and 15 pixels; a change here must be made there too.
    for (const auto& [name, value] : table_.results) {
        const int bar = BarWidth(value);
        p.fillRect(kLeftMargin, y - 20, bar, 15, McuQColor(colors.ColorOf(name)));
        p.setPen(Qt::black);
        p.drawText(QRect(0, y - kRowHeight, kLeftMargin, kRowHeight), Qt::AlignCenter, QString::fromStdString(name));
        TextAt(p, kLeftMargin + bar + 10, y - 20,
                 QString::asprintf("%lld (%.2f%%)", static_cast<long long>(value), table_.Percent(value)));
        y -= kRowHeight;
    }
}

void CMcuTableView::DrawYAxis(QPainter& p) {
    p.setPen(Qt::black);
    p.drawLine(kLeftMargin, axisY, kLeftMargin, 30);
    Arrow(p, QPolygon({QPoint(kLeftMargin, 30), QPoint(kLeftMargin - 5, 40), QPoint(kLeftMargin + 5, 40)}));
    QString caption = list_.statisticsKind == 0 ? "Job" : "Function";
    if (FunctionMode0())
        caption += "     [Mean counts : Average execution counts (in the corresponding task) of functions that start "
                   "between Start Time and End Time.]";
    const QFontMetrics metrics = p.fontMetrics();
    // The caption is centred on the axis, but the long form would start left of the window, so its
    // start is held at 0.
    const int x = std::max(0, kLeftMargin - metrics.horizontalAdvance(caption) / 2);
    TextAt(p, x, (30 - metrics.height()) / 2, caption);
}

void CMcuTableView::DrawXAxis_Count(QPainter& p) {
    p.setPen(Qt::black);
    const int y = axisY;
    const int end = kLeftMargin + axisLength;
    const QFontMetrics metrics = p.fontMetrics();
    // The spacing below divides by the scale and grows steps until they are wide enough, which
    // works only for a positive scale.
    if (scale > 0) {
        // Minor ticks every p QBits, p the smallest power of two of 2 pixels.
        uint64_t step = 1;
        // At 0.003 pixels per QBit, 512 gives 1.5 pixels and 1024 gives 3.1, so the step is 1024.
        // The cap stops the doubling before the bit could be shifted out and leave a step of 0.
        while (static_cast<double>(step) * scale < 2 && step < (uint64_t{1} << 62))
            step <<= 1;
        int x = kLeftMargin;
        for (uint64_t v = step; v <= table_.maxValue; v += step) {
            const int next = kLeftMargin + static_cast<int>(static_cast<double>(v) * scale);
            if (next > end)
                break;
            p.drawLine(x, y, next, y);
            p.drawLine(next, y, next, y + 5);
            x = next;
        }
        // Closes the line from the last minor tick to the end of the axis.
        p.drawLine(x, y, end, y);
        // Labelled ticks every n QBits, n a multiple of 5 whose labels do not touch.
        const int labelWidth = metrics.horizontalAdvance(QString::number(table_.maxValue / static_cast<unsigned>(unitFactor)));
        const double need = labelWidth + 10;
        // Starts from the largest of the three lower limits. At a scale of 0.003 and a need of 50
        // pixels the last one is 16667, and rounding up to a multiple of 5 makes it 16670.
        uint64_t n = std::max<uint64_t>({static_cast<uint64_t>(unitFactor), step,
                                         static_cast<uint64_t>(std::ceil(need / scale))});
        n = (n + 4) / 5 * 5;
        // Makes up for floating-point rounding in the division above, should n still be slightly
        // too narrow.
        while (static_cast<double>(n) * scale < need)
            n += 5;
        for (uint64_t v = 0; v <= table_.maxValue; v += n) {
            const int tx = kLeftMargin + static_cast<int>(static_cast<double>(v) * scale);
            if (tx >= end)
                break;
            p.drawLine(tx, y - 3, tx, y + 10);
            // Integer division drops the rest: with a unit factor of 1000 the tick at 16670 is
            // labelled 16.
            const QString label = QString::number(v / static_cast<unsigned>(unitFactor));
            TextAt(p, tx - metrics.horizontalAdvance(label) / 2, y + 10, label);
            // Ends the loop before the addition would pass the largest value, so v cannot wrap
            // around. With 50000 and a spacing of 16670 it stops after 33340, where 16660 remain.
            if (table_.maxValue - v < n)
                break;
        }
    } else {
        p.drawLine(kLeftMargin, y, end, y);
    }
    Arrow(p, QPolygon({QPoint(end + 10, y), QPoint(end, y - 5), QPoint(end, y + 5)}));
    const QString caption = QString::asprintf("Total counts(x%d)", unitFactor);
    TextAt(p, end - metrics.horizontalAdvance(caption), y + 30, caption);
}

bool CMcuTableView::HitTest(const QPoint& point, std::string& name, uint64_t& value,
                            FunctionStatistics& stats) const {
    // With the axis at 530 the first bar covers 510 to 525 and the next 485 to 500; the gaps
    // between them hit nothing. The point is in window coordinates, so the scroll position is
    // added to its y. Sideways, the area starts at 60, inside the name column, and ends 20 pixels
    // past the bar, which makes very short bars easier to hit.
    int top = axisY - 20;
    for (const auto& [rowName, rowValue] : table_.results) {
        const int bar = BarWidth(rowValue);
        const int y = point.y() + vScrollPos;
        if (point.x() > 60 && point.x() < kLeftMargin + bar + 20 && top < y && y < top + 15) {
            name = rowName;
            value = rowValue;
            // A row can be hit without having call statistics; the caller then gets default values
            // and still true.
            auto it = table_.callStatistics.find(rowName);
            stats = it == table_.callStatistics.end() ? FunctionStatistics() : it->second;
            return true;
        }
        top -= kRowHeight;
    }
    return false;
}

QString CMcuTableView::ToolTipText(const std::string& name) const {
    auto value = table_.results.find(name);
    auto stats = table_.callStatistics.find(name);
    // A function whose calls all began before the range has no call statistics: zeros.
    const FunctionStatistics none;
    const FunctionStatistics& s = stats == table_.callStatistics.end() ? none : stats->second;
    return QString::asprintf("Function  = %s\r\nTotal = %lld QBits\r\nMean  = %lld QBits\r\nStandard Deviation  = "
                             "%lld QBits\r\nLongest Time = %lld QBits\r\n  @TimeStamp : %d",
                             name.c_str(),
                             static_cast<long long>(value == table_.results.end() ? 0 : value->second),
                             static_cast<long long>(s.total),
                             static_cast<long long>(McuStatisticsTable::StandardDeviation(s)),
                             static_cast<long long>(s.longest), s.longestFrameNo);
}

void CMcuTableView::DisplayToolTip(const QPoint& point, const std::string& name) {
    // Remembered so that mouseMoveEvent can tell when the pointer has moved on to another bar.
    selectedName = name;
    toolTipText = ToolTipText(name);
    const QString shown = QString(toolTipText).replace("\r\n", "\n");
    const QFontMetrics metrics(font());
    const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry() : QRect();
    QPoint at = mapToGlobal(point);
    const int textWidth = metrics.boundingRect(QRect(), 0, shown).width();
    // Puts the text to the left of the pointer if it would run off the right side. On a screen
    // 1920 wide, 200 pixels of text at 1800 would reach 2000, past the limit of 1895, so it starts
    // at 1600.
    if (at.x() + textWidth > screen.width() - 25)
        at.rx() -= textWidth;
    // ToolTipText produces six lines. At 16 pixels each, on a screen 1080 high, the text is moved
    // up to 940 at the lowest, which keeps the bottom 40 pixels free.
    const int lines = 6 * metrics.height();
    if (at.y() + lines + 4 > screen.height() - 40)
        at.ry() = std::max(0, screen.height() - lines - 44);
    QToolTip::showText(at + QPoint(5, 0), shown, this);
    toolTipShown = true;
}

// Clears the selected name as well, so a caller that still needs a name must set it afterwards, as
// ShowContextMenu does.
void CMcuTableView::HideToolTip() {
    if (toolTipShown)
        QToolTip::hideText();
    toolTipShown = false;
    selectedName.clear();
}

void CMcuTableView::mousePressEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    std::string name;
    uint64_t value = 0;
    FunctionStatistics stats;
    if (event->button() == Qt::LeftButton) {
        if (FunctionMode0() && point.x() >= 60 && point.x() <= kLeftMargin + axisLength &&
            HitTest(point, name, value, stats))
            DisplayToolTip(point, name);
    } else if (event->button() == Qt::RightButton) {
        ShowContextMenu(point);
    }
}

void CMcuTableView::mouseMoveEvent(QMouseEvent* event) {
    std::string name;
    uint64_t value = 0;
    FunctionStatistics stats;
    // The hit test runs only while a tooltip is up. Moving within the same bar keeps it; a gap or
    // another bar removes it.
    if (toolTipShown && (!HitTest(event->position().toPoint(), name, value, stats) || name != selectedName))
        HideToolTip();
}

void CMcuTableView::ShowContextMenu(const QPoint& point) {
    QMenu menu(this);
    if (FunctionMode0()) {
        HideToolTip();
        std::string name;
        uint64_t value = 0;
        FunctionStatistics stats;
        if (HitTest(point, name, value, stats)) {
            selectedName = name;
            menu.addAction("Sync to The Longest Record", this, [this] { OnSyncToLongestRecord(); });
        }
    }
    // Saving is offered only when the click did not land on a function's bar in function mode 0;
    // there the menu holds just the sync command.
    if (menu.isEmpty())
        menu.addAction("Save to &Text...", this, [this] { OnSaveToText(); });
    menu.exec(mapToGlobal(point));
}

void CMcuTableView::OnSyncToLongestRecord() {
    auto stats = table_.callStatistics.find(selectedName);
    // The cast gives null if the first frame is absent or of another type, and the command then
    // does nothing except clear the selection.
    auto* frame = dynamic_cast<CMcuChildFrame*>(loadscope_shared_data.frames[0]);
    CMcuView* timeline = frame ? frame->TimelineView() : nullptr;
    if (stats != table_.callStatistics.end() && timeline) {
        // The start of the longest call is the target: this timeline is moved there first, then
        // the same position is sent on through SendSyncToken.
        const uint64_t t = stats->second.longestStart;
        timeline->SyncByQbits(t);
        timeline->SendSyncToken(t);
    }
    selectedName.clear();
}

void CMcuTableView::OnSaveToText() {
    CFileDialogEx dialog(false, "txt", "", "Text file (*.txt)|*.txt|All files (*.*)|*.*||", this, false);
    // Leaves without writing on cancel, and also when no file name came back, since front() needs
    // a non-empty list.
    if (dialog.DoModal() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    std::string error;
    if (!WriteMcuTextFile(dialog.selectedFiles().front().toStdString(), table_.SaveText(), error))
        ShowDialogMessage(error);
}
