/*
 * Paints a software trace as one row per visible task or function over an axis of units, and turns
 * scrolling, keys and menu commands into changes of that picture. The geometry object geo holds
 * the zoom, the first visible unit and the rows, and converts units to x; this class draws what it
 * returns and mirrors its scroll state in the two bars. After a change of zoom, display base or
 * job list, UpdateScrollRange, Cal_VisibleIndex and InvalidateView run in that order. The document
 * supplies the row colours, and without it no rows are drawn.
 */
#include "CSWTRView.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

#include "McuTextFit.h"
#include "McuTimelineKeys.h"
#include "RARUJobList.h"
#include "RaruFrameNumbers.h"
#include "SWTRUIDoc.h"

namespace {
// A ColorRef keeps red in its lowest byte, the reverse of the usual RRGGBB order: 0x0000FF is pure
// red and 0xFF0000 pure blue.
QColor SwtrColor(ColorRef c) {
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

// A row without a colour entry gets 0, which is black. The lookup does not insert the key.
template <typename Map, typename Key> ColorRef ColorIn(const Map& map, const Key& key) {
    const auto it = map.find(key);
    return it == map.end() ? 0 : it->second;
}

// fillPath uses the colour it is given and leaves the painter's pen and brush as they are, so
// callers can go on drawing lines afterwards.
void Arrow(QPainter& p, QPointF a, QPointF b, QPointF c) {
    QPainterPath path;
    path.moveTo(a);
    path.lineTo(b);
    path.lineTo(c);
    path.closeSubpath();
    p.fillPath(path, Qt::black);
}

// A row's lines in one call: a page of many jobs draws thousands of them.
void DrawRowLines(QPainter& p, const std::vector<SwtrLine>& lines) {
    QVector<QLineF> batch;
    batch.reserve(static_cast<qsizetype>(lines.size()));
    for (const SwtrLine& l : lines)
        batch.append(QLineF(l.x1, l.y1, l.x2, l.y2));
    p.drawLines(batch);
}
} // namespace

CSWTRView::CSWTRView(RARUJobList& list, SWTRUIDoc* doc, QWidget* parent)
    : QAbstractScrollArea(parent), list_(list), doc_(doc) {
    // With both bars permanently shown, the viewport's size does not depend on the scroll range,
    // so updating the range cannot cause another resize.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    markers.capacity = McuMarkerList::kDefaultCapacity;
    OnInitialUpdate();
}

CSWTRView::~CSWTRView() = default;

void CSWTRView::OnInitialUpdate() {
    // Markers are positions in units of one trace and mean nothing in a newly loaded one.
    markers.Clear();
    geo.Init(list_);
    UpdateScrollRange();
    Cal_VisibleIndex();
    InvalidateView();
}

void CSWTRView::Reload() {
    markers.Clear();
    // The one step that OnInitialUpdate lacks: the view may have been scrolled in the previous
    // list, and that position is dropped before the geometry is set up again.
    ResetScrollbar();
    geo.Init(list_);
    UpdateScrollRange();
    Cal_VisibleIndex();
    InvalidateView();
}

void CSWTRView::ResetScrollbar() {
    geo.ResetScrollbar();
    SyncBars();
}

// The limits depend on both the job list and the viewport's size, so this runs after a change of
// either, and after a zoom.
void CSWTRView::UpdateScrollRange() {
    const QSize client = viewport()->size();
    geo.UpdateScrollRange(list_, client.width(), client.height());
    SyncBars();
}

void CSWTRView::SyncBars() {
    // Setting a range or value can call scrollContentsBy, which reads both bars. Without the flag,
    // the horizontal update would send the vertical bar's old value back into geo.
    syncingBars_ = true;
    horizontalScrollBar()->setRange(0, geo.hScrollMax);
    horizontalScrollBar()->setPageStep(5);
    // The horizontal bar counts units, not pixels: its value is the first unit shown, whatever the
    // zoom.
    horizontalScrollBar()->setValue(geo.firstUnit);
    verticalScrollBar()->setRange(0, geo.vScrollMax);
    verticalScrollBar()->setPageStep(5);
    verticalScrollBar()->setValue(geo.vScrollPos);
    syncingBars_ = false;
}

void CSWTRView::scrollContentsBy(int, int) {
    if (syncingBars_)
        return;
    // Both calls are made before the test; written inside the condition, a horizontal move would
    // skip the vertical one. The geometry reports whether it moved, and only then is the view
    // repainted.
    const bool h = geo.HScrollTo(list_, horizontalScrollBar()->value());
    const bool v = geo.VScrollTo(verticalScrollBar()->value());
    if (h || v)
        InvalidateView();
}

void CSWTRView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // No InvalidateView is needed here, since Qt repaints a resized viewport itself.
    UpdateScrollRange();
    Cal_VisibleIndex();
}

// Entry point for menu and zoom keys. Commands that change the layout leave the switch with break
// and share the recalculation at the end; the others return directly after their own handler.
// False means that the id is not one of this view's commands.
bool CSWTRView::RunCommand(int id) {
    switch (id) {
    case kCmdZoomIn:
        geo.pixelsPerUnit *= 2;
        break;
    case kCmdZoomOut:
        geo.pixelsPerUnit /= 2;
        break;
    case kCmdDisplayTask:
        geo.displayByFunction = false;
        break;
    case kCmdDisplayFunction:
        geo.displayByFunction = true;
        break;
    case kCmdDisableFrameInfo:
        // A toggle that changes only what OnDraw paints, not the rows or the scroll range, so a
        // repaint is enough.
        geo.showFrameInfo = !geo.showFrameInfo;
        InvalidateView();
        return true;
    case kCmdFilter:
        OnFilter();
        return true;
    case kCmdSetMarker:
        OnEditSetMarker();
        return true;
    case kCmdExpand:
        OnEditExpand();
        return true;
    case kCmdGoto:
        OnEditGoto();
        return true;
    case kCmdFind:
        OnEditFind();
        return true;
    case kCmdFindNext:
        OnVkFind();
        return true;
    case kCmdFindPrevious:
        OnVkFindUp();
        return true;
    case kCmdPieChart:
        OnAdvanceRaruPie();
        return true;
    case kCmdPercentageChart:
        OnAdvanceRaruArea();
        return true;
    default:
        return false;
    }
    UpdateScrollRange();
    Cal_VisibleIndex();
    InvalidateView();
    return true;
}

QMenu* CSWTRView::CreateRaruMenu(QWidget* parent) {
    // The check marks are a snapshot of geo at creation, so the menu has to be built anew for each
    // use, as contextMenuEvent does.
    auto* menu = new QMenu(QStringLiteral("&Raru"), parent);
    auto add = [this](QMenu* m, const QString& text, int id, bool checkable, bool checked) {
        QAction* a = m->addAction(text);
        // The id is stored in the action as well as captured by the lambda, so an action can also
        // be found by its command.
        a->setData(id);
        a->setCheckable(checkable);
        a->setChecked(checked);
        connect(a, &QAction::triggered, this, [this, id] { RunCommand(id); });
        return a;
    };
    add(menu, QStringLiteral("Zoom &In"), kCmdZoomIn, false, false);
    add(menu, QStringLiteral("Zoom O&ut"), kCmdZoomOut, false, false);
    QMenu* base = menu->addMenu(QStringLiteral("&Display Base"));
    add(base, QStringLiteral("Task"), kCmdDisplayTask, true, !geo.displayByFunction);
    add(base, QStringLiteral("Function"), kCmdDisplayFunction, true, geo.displayByFunction);
    add(menu, QStringLiteral("&Filter ..."), kCmdFilter, false, false);
    // The text after the tab is only displayed in the shortcut column; it does not register a
    // shortcut.
    add(menu, QStringLiteral("&Go To ...\tCtrl+G"), kCmdGoto, false, false);
    add(menu, QStringLiteral("Find ...\tCtrl+F"), kCmdFind, false, false);
    // The item is worded negatively, so it is checked while the frame lines are hidden.
    add(menu, QStringLiteral("Disable Frame Info"), kCmdDisableFrameInfo, true, !geo.showFrameInfo);
    return menu;
}

void CSWTRView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = CreateRaruMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void CSWTRView::keyPressEvent(QKeyEvent* event) {
    // Only the Control bit is tested, so Ctrl+Shift+"=" on a layout where that types a plus zooms
    // in too. Both zoom keys return before the key mapping and the base class see them.
    if (event->modifiers() & Qt::ControlModifier) {
        if (event->key() == Qt::Key_Plus) {
            RunCommand(kCmdZoomIn);
            return;
        }
        if (event->key() == Qt::Key_Minus) {
            RunCommand(kCmdZoomOut);
            return;
        }
    }
    if (const int key = McuTimelineVirtualKey(*event))
        OnKeyDown(key, (event->modifiers() & Qt::ShiftModifier) != 0);
    QAbstractScrollArea::keyPressEvent(event);
}

void CSWTRView::paintEvent(QPaintEvent*) {
    // Drawn off screen, then copied once.
    QImage image(viewport()->size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The inner block ends the painter on the image before the image is drawn to the viewport.
        QPainter p(&image);
        OnDraw(p);
    }
    QPainter p(viewport());
    p.drawImage(0, 0, image);
}

void CSWTRView::OnDraw(QPainter& p) {
    const int x0 = SwtrTimelineGeometry::kX0;
    const int yAxis = geo.AxisY();
    p.setBackgroundMode(Qt::TransparentMode);
    // Later calls paint over earlier ones: frame lines cross the jobs, the cursor and markers lie
    // on top of those, and the axes come last so that nothing covers them.
    DrawJobList(p, x0, yAxis);
    if (geo.showFrameInfo)
        DrawFrameNo(p, x0, yAxis);
    DrawCurTime(p);
    DrawYAxis(p);
    DrawXAxis(p, geo.chartWidth, x0, yAxis);
}

void CSWTRView::DrawJobList(QPainter& p, int x0, int) {
    if (!doc_)
        return;
    // k counts rows on the screen, and RowEntry turns it into an index into the visible tasks or
    // functions. The loop ends when the next row does not fit or when the entries run out; the
    // range check must precede the indexing, as a tall window can have room for more rows than
    // there are entries.
    for (int k = 0;; ++k) {
        if (!geo.RowShown(k))
            break;
        const int entry = geo.RowEntry(k);
        if (entry < 0 || entry >= geo.RowCount())
            break;
        const int y = geo.RowY(k);
        if (geo.displayByFunction) {
            const auto& [task, function] = geo.visibleFunctions[static_cast<size_t>(entry)];
            DrawJob_Function(p, task, function, x0, y, ColorIn(doc_->functionColor, SWTRUIDoc::FunctionKey(task, function)));
        } else {
            const std::string& task = geo.visibleTasks[static_cast<size_t>(entry)];
            DrawJob_Task(p, task, x0, y, ColorIn(doc_->taskColor, task));
        }
    }
}

void CSWTRView::DrawRowName(QPainter& p, const QString& name, int y, bool centred) {
    // Long names are shortened to the margin instead of running off its left edge.
    const QFontMetrics metrics(p.font());
    const QString text = FitTextToWidth(name, metrics, SwtrTimelineGeometry::kRowNameWidth);
    // Task names are centred in the margin left of the axis, function labels start 10 pixels from
    // the edge. The width is measured after shortening, so a cut name is centred as well.
    const int x = centred ? (SwtrTimelineGeometry::kX0 - metrics.horizontalAdvance(text)) / 2 : 10;
    p.drawText(x, y - 15 + metrics.ascent(), text);
}

void CSWTRView::DrawJob_Task(QPainter& p, const std::string& name, int, int y, ColorRef color) {
    // This pen also colours the row's name, because DrawRowName uses the painter's current pen.
    p.setPen(QPen(SwtrColor(color), 1));
    DrawRowLines(p, geo.TaskRowLines(list_, name, y));
    DrawRowName(p, QString::fromStdString(name), y, true);
}

void CSWTRView::DrawJob_Function(QPainter& p, const std::string& task, const std::string& function, int, int y,
                                 ColorRef color) {
    p.setPen(QPen(SwtrColor(color), 1));
    DrawRowLines(p, geo.FunctionRowLines(list_, task, function, y));
    // The displayed label comes from FunctionRowLabel, while DrawJobList finds the colour by
    // FunctionKey; changing the label does not affect the colour.
    DrawRowName(p, QString::fromStdString(SwtrTimelineGeometry::FunctionRowLabel(task, function)), y, false);
}

void CSWTRView::DrawFrameNo(QPainter& p, int, int y) {
    const QColor color(50, 60, 150);
    p.setPen(QPen(color, 2));
    const QFontMetrics metrics(p.font());
    // Far left of any label, so the first one is not held back by the overlap test.
    double lastLabelEnd = -1e9;
    for (const SwtrFrameMark& mark : geo.FrameMarks(list_)) {
        p.drawLine(QLineF(mark.x, SwtrTimelineGeometry::kTop, mark.x, y + 45));
        const QString label = QString::number(mark.frame);
        const double w = metrics.horizontalAdvance(label);
        const double left = mark.x - w / 2;
        // A label needs a gap of 2 pixels from the last one drawn, though its line is drawn
        // regardless. With labels 30 wide, one at x 100 ends at 115; one at 120 would start at 105
        // and is skipped, one at 140 starts at 125 and is drawn.
        if (left < lastLabelEnd + 2)
            continue;
        p.drawText(QPointF(left, y + 55 + metrics.ascent()), label);
        lastLabelEnd = left + w;
    }
}

void CSWTRView::DrawCurTime(QPainter& p) {
    const int yAxis = geo.AxisY();
    const int lastUnit = geo.firstUnit + geo.visibleUnits;
    // The last unit counts as visible too. A cursor outside the range is not drawn, though its
    // value still appears in the CurUnit text.
    if (geo.firstUnit <= geo.curUnit && geo.curUnit <= lastUnit) {
        p.setPen(QPen(QColor(255, 0, 0), 1));
        const double x = geo.XOf(geo.curUnit);
        p.drawLine(QLineF(x, SwtrTimelineGeometry::kTop, x, yAxis + 10));
    }
    const QFontMetrics metrics(p.font());
    const int h = metrics.height();
    for (const auto& [number, time] : markers.markers) {
        // A marker's time is cut to a whole unit before it is tested and placed.
        const int64_t unit = static_cast<int64_t>(time);
        if (unit < geo.firstUnit || unit > lastUnit)
            continue;
        const bool selected = number == geo.selectedMarker;
        const QColor pen = selected ? QColor(0, 127, 255) : QColor(122, 188, 255);
        const QColor brush = selected ? QColor(0, 127, 255) : QColor(174, 214, 255);
        const QColor text = selected ? QColor(0, 0, 0) : QColor(40, 99, 160);
        const double x = geo.XOf(static_cast<double>(unit));
        p.setPen(QPen(pen, 1));
        p.drawLine(QLineF(x, SwtrTimelineGeometry::kTop, x, yAxis + 10));
        p.setBrush(brush);
        // The number box is 20 wide, centred on the marker's line and in the 30 pixels above the
        // chart: with a font height of 16 its top is at 7.
        const QRectF box(x - 10, (30 - h) / 2.0, 20, h);
        p.drawRoundedRect(box, 5, 5);
        // The brush is cleared so that it does not fill shapes drawn later with this painter.
        p.setBrush(Qt::NoBrush);
        p.setPen(text);
        p.drawText(box, Qt::AlignCenter, QString::number(number));
    }
}

void CSWTRView::DrawYAxis(QPainter& p) {
    const int x0 = SwtrTimelineGeometry::kX0;
    const int yAxis = geo.AxisY();
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(x0, yAxis, x0, SwtrTimelineGeometry::kTop);
    Arrow(p, QPointF(x0, 30), QPointF(x0 - 5, 40), QPointF(x0 + 5, 40));
    const QFontMetrics metrics(p.font());
    const QString title = geo.displayByFunction ? QStringLiteral("Function") : QStringLiteral("Task");
    // Centred over the axis, in the same 30-pixel strip as the marker boxes. With height 16 and
    // ascent 13 the baseline is at 7 + 13 = 20.
    p.drawText(x0 - metrics.horizontalAdvance(title) / 2, (30 - metrics.height()) / 2 + metrics.ascent(), title);
    p.setPen(QColor(0, 0, 255));
    p.drawText(10, yAxis + 60 + metrics.ascent(), CurUnitText());
    p.setPen(QColor(150, 150, 150));
    p.drawText(10, yAxis + 80 + metrics.ascent(), TotalText());
}

void CSWTRView::DrawXAxis(QPainter& p, int width, int x0, int y) {
    p.setPen(QPen(Qt::black, 1));
    const QFontMetrics metrics(p.font());
    // The largest unit number that can appear, and so the widest label; XAxisSteps gets its width
    // to choose the tick and label steps.
    const int widest = std::min(list_.totalUnits - 1, geo.firstUnit + geo.visibleUnits);
    int tick = 1, label = 1;
    geo.XAxisSteps(metrics.horizontalAdvance(QString::number(widest)), tick, label);
    const double xEnd = x0 + width;
    // The first multiple of tick after firstUnit: with firstUnit 23 and tick 10 it is 23 + 10 - 3
    // = 30. A firstUnit of 20 also gives 30, so the origin itself gets no tick. The 64-bit type
    // keeps the stepping from overflowing near the end of a long trace.
    int64_t s = geo.firstUnit + tick - (geo.firstUnit % tick);
    double x = x0;
    for (; s < list_.totalUnits; s += tick) {
        const double X = geo.XOf(static_cast<double>(s));
        if (X > xEnd)
            break;
        // The axis is drawn piece by piece from the previous tick, with x remembering how far it
        // has come.
        p.drawLine(QLineF(x, y, X, y));
        x = X;
        // Multiples of label get a long tick and a number, the rest a short tick: with tick 10 and
        // label 50, units 50 and 100 are numbered and 60 to 90 are not.
        if (s % label == 0) {
            p.drawLine(QLineF(X, y - 3, X, y + 10));
            const QString text = QString::number(s);
            p.drawText(QPointF(X - metrics.horizontalAdvance(text) / 2.0, y + 10 + metrics.ascent()), text);
        } else {
            p.drawLine(QLineF(X, y, X, y + 5));
        }
    }
    // Closes the axis from the last tick to the chart's edge; if no tick was drawn, this is the
    // whole line.
    p.drawLine(QLineF(x, y, xEnd, y));
    Arrow(p, QPointF(xEnd + 10, y), QPointF(xEnd, y - 5), QPointF(xEnd, y + 5));
    const QString base = BaseText();
    p.drawText(QPointF(xEnd - metrics.horizontalAdvance(base), y + 25 + metrics.ascent()), base);
}

QString CSWTRView::BaseText() const {
    // isTarskFormat takes precedence over the time-scale test. With a factor of 2, a
    // samplingPeriod of 5 and a timeScaleForOneSec of 1000, the text is "Base(10/1000 sec)"; the
    // product is formed in long long so that a large period does not overflow int.
    const int j = list_.isTarskFormat ? 1000 : list_.NewTimeScale() ? 32 : 2;
    return QStringLiteral("Base(%1/%2 sec)")
        .arg(static_cast<long long>(j) * list_.samplingPeriod)
        .arg(list_.timeScaleForOneSec);
}

QString CSWTRView::CurUnitText() const {
    return QStringLiteral("CurUnit : %1").arg(geo.curUnit);
}

QString CSWTRView::TotalText() const {
    // Each arg call fills the lowest-numbered placeholder still left, so the calls must keep the
    // order of the numbers. The value shown as TimeScale is samplingPeriod.
    return QStringLiteral("Total Unit: %1, Start L1 TimeStamp: %2, time: %3, TimeScale: %4")
        .arg(list_.totalUnits)
        .arg(list_.startTime1)
        .arg(list_.startTime2)
        .arg(list_.samplingPeriod);
}
