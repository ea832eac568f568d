/*
 * Connects one decoder's history to an EmGraphModel and paints the scene the model builds.
 * Binding, timer ticks and clicks change the model first; Relayout() then recomputes the layout,
 * copies it to the scroll bars and asks for a repaint. Painting brings the sample copy up to date
 * under the decoder's lock and draws from that copy after releasing it. History is reached through
 * WithHistory(), which does nothing without a decoder. Clicks go out to the other graphs and
 * views, while a cursor received from another graph is only applied here.
 */
#include "CEmGraphView.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include "CEmGraphConfigDlg.h"
#include "ControlSupport.h"
#include "EMInfoDecoder.h"
#include "EmPage.h"
#include "EmScrollStore.h"
#include "TargetCapability.h"
#include "TraceSyncToken.h"
#include "WorksheetLists.h"

namespace {
const QColor kEmGraphSelectedColor(255, 0, 0); // COLORREF 0x0000FF
const QColor kEmGraphCursorColor(0, 0, 255);   // COLORREF 0xFF0000

// Edge shares the solid pen and EdgeDot the dotted one, because the stepped shape comes from the
// drawing code and not from the pen.
Qt::PenStyle EmGraphPenStyle(EmGraphLineStyle style) {
    switch (style) {
    case EmGraphLineStyle::Dash:
        return Qt::DashLine;
    case EmGraphLineStyle::Dot:
    case EmGraphLineStyle::EdgeDot:
        return Qt::DotLine;
    default:
        return Qt::SolidLine;
    }
}

bool EmGraphIsEdge(EmGraphLineStyle style) {
    return style == EmGraphLineStyle::Edge || style == EmGraphLineStyle::EdgeDot;
}

// A 6 x 6 marker centred on (x, y) (a bar is drawn by the curve itself).
void EmGraphMarker(QPainter& p, EmGraphMarkerShape shape, int x, int y, const QColor& c) {
    p.setPen(QPen(c, 1));
    p.setBrush(c);
    switch (shape) {
    // Bar gets here only from the legend, where it looks like Rect; curves draw their bars
    // themselves. The square spans x - 3 to x + 2, so x = 100 fills columns 97 to 102.
    case EmGraphMarkerShape::Rect:
    case EmGraphMarkerShape::Bar:
        p.fillRect(x - 3, y - 3, 6, 6, c);
        break;
    case EmGraphMarkerShape::Circle:
        p.drawEllipse(x - 3, y - 3, 6, 6);
        break;
    case EmGraphMarkerShape::Triangle: {
        const QPoint pts[3] = {{x, y - 3}, {x + 3, y + 3}, {x - 3, y + 3}};
        p.drawPolygon(pts, 3);
        break;
    }
    case EmGraphMarkerShape::Cross:
        p.drawLine(x - 3, y - 3, x + 3, y + 3);
        p.drawLine(x - 3, y + 3, x + 3, y - 3);
        break;
    case EmGraphMarkerShape::None:
        break;
    }
    // Without this reset, the outlined box of the next legend would be filled with the marker's
    // colour.
    p.setBrush(Qt::NoBrush);
}

// One label's curve: markers (or bars) and the lines between the samples.
void EmGraphDrawLabelCurve(QPainter& p, const EmGraphCurve& curve, const EmGraphSceneSeries& series,
                           int axisY) {
    const QColor c = series.selected ? kEmGraphSelectedColor : ToQColor(curve.color);
    const QPen linePen(c, 1, EmGraphPenStyle(series.lineStyle));
    const bool bar = series.shape == EmGraphMarkerShape::Bar;
    const EmGraphPoint* previous = nullptr;
    for (const EmGraphPoint& pt : curve.points) {
        // The bar runs from the sample to the x axis. Both QRect corners are inclusive: a sample
        // at (100, 40) with axisY 200 fills columns 97 to 102 and rows 40 to 200. normalized()
        // covers a sample below the axis.
        if (bar)
            p.fillRect(QRect(QPoint(pt.x - 3, pt.y), QPoint(pt.x + 2, axisY)).normalized(), c);
        else
            EmGraphMarker(p, series.shape, pt.x, pt.y, c);
        if (previous && series.lineStyle != EmGraphLineStyle::None) {
            // Set for each segment, since EmGraphMarker() leaves its own solid pen in the painter.
            p.setPen(linePen);
            if (EmGraphIsEdge(series.lineStyle)) {
                // A step holds the old value until the new sample's time, then jumps: (10, 50) to
                // (30, 20) goes through (30, 50).
                p.drawLine(previous->x, previous->y, pt.x, previous->y);
                p.drawLine(pt.x, previous->y, pt.x, pt.y);
            } else {
                p.drawLine(previous->x, previous->y, pt.x, pt.y);
            }
        }
        previous = &pt;
    }
}

void EmGraphDrawSeries(QPainter& p, const EmGraphSceneSeries& series, int axisY) {
    for (const EmGraphCurve& curve : series.curves)
        EmGraphDrawLabelCurve(p, curve, series, axisY);
}

// Draws a crossed box, the marker and line sample, the series name, and below them one row per
// label with its value. The model decides from bare coordinates what a click hit, so moving a part
// here does not move its click area.
void EmGraphDrawLegend(QPainter& p, const EmGraphSceneSeries& s, int x) {
    const int y = s.legendY;
    const int row = EmGraphModel::kRowHeight;
    p.setPen(QPen(Qt::black, 1));
    p.drawRect(x + 1, y + 1, 12, 12);
    p.drawLine(x + 1, y + 1, x + 13, y + 13);
    p.drawLine(x + 1, y + 13, x + 13, y + 1);
    EmGraphMarker(p, s.shape, x + 21, y + 7, Qt::black);
    const QColor lineColor = s.selected ? kEmGraphSelectedColor : QColor(Qt::black);
    p.setPen(QPen(lineColor, 1, EmGraphPenStyle(s.lineStyle)));
    if (EmGraphIsEdge(s.lineStyle)) {
        p.drawLine(x + 28, y + 12, x + 42, y + 12);
        p.drawLine(x + 42, y + 12, x + 42, y + 2);
        p.drawLine(x + 42, y + 2, x + 56, y + 2);
    } else {
        p.drawLine(x + 21, y + 7, x + 56, y + 7);
    }
    p.setPen(lineColor);
    p.drawText(QRect(x + 58, y, 1000, row), Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(s.name));
    int ry = y + row;
    for (const EmGraphLegendRow& r : s.rows) {
        p.setPen(ToQColor(r.color));
        p.drawText(QRect(x + 16, ry, 116, row), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::fromStdString(r.label));
        p.setPen(Qt::black);
        p.drawText(QRect(x + 133, ry, 1000, row), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::fromStdString(r.value));
        ry += row;
    }
}

void EmGraphDrawAxes(QPainter& p, const EmGraphScene& s, const QFontMetrics& fm) {
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::black);
    p.drawLine(s.left, s.bottom, s.right, s.bottom);
    const QPoint xArrow[3] = {{s.right + 10, s.bottom}, {s.right, s.bottom - 4}, {s.right, s.bottom + 4}};
    p.drawPolygon(xArrow, 3);
    for (const EmGraphText& t : s.xTicks) {
        p.drawLine(t.pos, s.bottom, t.pos, s.bottom + 5);
        // A tick without text keeps its mark but gets no label.
        if (t.text.empty())
            continue;
        const QString text = QString::fromStdString(t.text);
        const int w = fm.horizontalAdvance(text);
        p.drawText(t.pos - w / 2, s.bottom + 5 + fm.ascent(), text);
    }
    p.drawLine(s.left, s.bottom, s.left, s.top);
    const QPoint yArrow[3] = {{s.left, s.top - 10}, {s.left - 4, s.top}, {s.left + 4, s.top}};
    p.drawPolygon(yArrow, 3);
    p.setBrush(Qt::NoBrush);
    for (const EmGraphText& t : s.yLabels) {
        const QString text = QString::fromStdString(t.text);
        // The text ends 5 pixels left of the axis, and its baseline is raised by the descent so
        // that it stands on the tick line instead of being crossed by it.
        p.drawText(s.left - 5 - fm.horizontalAdvance(text), t.pos - fm.descent(), text);
        p.drawLine(s.left, t.pos, s.left - 10, t.pos);
    }
    for (int32_t y : s.yMinorTicks)
        p.drawLine(s.left, y, s.left - 5, y);
}

void EmGraphDrawCursor(QPainter& p, const EmGraphScene& s, const QFontMetrics& fm) {
    p.setPen(QPen(kEmGraphCursorColor, 1));
    p.drawLine(s.left, s.cursorY, s.right, s.cursorY);
    if (s.cursorLine)
        p.drawLine(s.cursorPx, s.top, s.cursorPx, s.bottom);
    if (!s.cursorTime.empty()) {
        const QString text = QString::fromStdString(s.cursorTime);
        const int w = fm.horizontalAdvance(text);
        // The time flips to the left of the cursor when it would pass the right end: with right
        // 500, cursor 480 and width 50, 530 is too far, so the text starts at 430.
        const int x = s.cursorPx + w > s.right ? s.cursorPx - w : s.cursorPx;
        p.drawText(x, s.bottom - 2 - fm.descent(), text);
    }
    if (!s.cursorValue.empty())
        p.drawText(s.left + 2, s.cursorY - fm.descent(), QString::fromStdString(s.cursorValue));
}
} // namespace

CEmGraphView::CEmGraphView(QWidget* parent) : QAbstractScrollArea(parent) {
    setObjectName(QStringLiteral("CEmGraphView"));
    setFont(QFont(QStringLiteral("Arial"), 9));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    for (Qt::Orientation o : {Qt::Horizontal, Qt::Vertical}) {
        QScrollBar* bar = o == Qt::Horizontal ? horizontalScrollBar() : verticalScrollBar();
        bar->setSingleStep(1);
        // actionTriggered comes after Qt has moved sliderPosition but before the value follows,
        // which lets ScrollAction() put the model's position in its place.
        connect(bar, &QAbstractSlider::actionTriggered, this,
                [this, o](int action) { ScrollAction(o, action); });
    }
    // The notification that closes a drag.
    connect(horizontalScrollBar(), &QAbstractSlider::sliderReleased, this,
            [this] { model_.HScroll(EmScrollCode::kOther, 0); });
    resize(800, 600);
}

CEmGraphView::~CEmGraphView() = default;

void CEmGraphView::SetLinks(Links links) {
    links_ = std::move(links);
}

// Runs f on the history while the decoder's lock is held, so f should be short. Returns false,
// without calling f, when no decoder is selected.
template <class F> bool CEmGraphView::WithHistory(F&& f) const {
    if (!decoder_)
        return false;
    decoder_->WithHistory(std::forward<F>(f));
    return true;
}

void CEmGraphView::AttachSource(std::vector<EMInfoDecoder*> decoders, int32_t viewId, int index) {
    viewId_ = viewId;
    SetDecoders(std::move(decoders), index);
    // Queued, so the restore runs from the event loop after the caller has finished. Decoder and
    // view id are already set by then, and Qt drops the call if the view is destroyed first.
    QMetaObject::invokeMethod(
        this, [this] { OnRestoreState(); }, Qt::QueuedConnection);
}

void CEmGraphView::SetDecoders(std::vector<EMInfoDecoder*> decoders, int index) {
    decoders_ = std::move(decoders);
    bound_ = true;
    SelectDecoder(index);
}

void CEmGraphView::SelectDecoder(int index) {
    // The sign is tested before the cast, as a negative index would turn into a huge size_t. An
    // index outside the list leaves no decoder, and the model is then rebound to null.
    decoder_ = index >= 0 && static_cast<size_t>(index) < decoders_.size()
                   ? decoders_[static_cast<size_t>(index)]
                   : nullptr;
    if (!WithHistory([this](const EmHistoryMap& h) { model_.Rebind(&h); }))
        model_.Rebind(nullptr);
    Relayout(false);
}

void CEmGraphView::Relayout(bool keepXStart) {
    model_.UpdateLayout(viewport()->width(), viewport()->height(), keepXStart);
    SyncBars();
    viewport()->update();
}

// Copies the model's ranges and positions to the bars. Ranges go first because a bar clamps its
// value to the current range. setValue() does not emit actionTriggered, so this does not lead back
// into ScrollAction().
void CEmGraphView::SyncBars() {
    syncingBars_ = true;
    QScrollBar* h = horizontalScrollBar();
    h->setRange(0, model_.HScrollMax());
    // A page is the visible width in model units: 600 pixels at zoom 2 give 300. The minimum of 1
    // keeps paging possible on a very narrow plot.
    h->setPageStep(std::max(1, static_cast<int>(model_.PlotWidth() / model_.Zoom())));
    h->setValue(model_.XStart());
    QScrollBar* v = verticalScrollBar();
    v->setRange(0, model_.VScrollMax());
    v->setPageStep(EmGraphModel::kRowHeight);
    v->setValue(model_.VScrollPos());
    syncingBars_ = false;
}

// Reads the history's extent under the lock and lays out after it is released. An unset
// hasDocument callback counts as having a document.
void CEmGraphView::Refresh() {
    if (!bound_ || (links_.hasDocument && !links_.hasDocument()))
        return;
    WithHistory([this](const EmHistoryMap& h) { model_.ReadExtent(h); });
    Relayout(false);
}

int CEmGraphView::OnRestoreState() {
    int32_t h = 0, v = 0;
    RestoreScrollPosition(links_.store ? links_.store->CurrentMap() : nullptr, viewId_, h, v);
    // Stays null when there is no map or no entry for this view; the model is then restored
    // without a saved configuration.
    const EmGraphConfig* saved = nullptr;
    if (links_.savedGraphs) {
        const auto it = links_.savedGraphs->find(viewId_);
        saved = it == links_.savedGraphs->end() ? nullptr : &it->second;
    }
    model_.Restore(h, v, saved);
    // Unlike the other callers, this passes true, so that the layout keeps the x start just
    // restored.
    Relayout(true);
    return 1;
}

int CEmGraphView::OnStoreState() {
    EmGraphConfig config;
    // If the model has nothing to store, neither the scroll position nor the configuration saved
    // earlier is overwritten.
    if (!model_.Store(config))
        return 1;
    SaveScrollPosition(links_.store ? links_.store->CurrentMap() : nullptr, viewId_, model_.XStart(),
                       model_.VScrollPos());
    if (links_.savedGraphs)
        (*links_.savedGraphs)[viewId_] = std::move(config);
    return 1;
}

// Takes over another graph's cursor. It calls neither cursorMoved nor sync, otherwise two graphs
// would keep sending the cursor back and forth.
int CEmGraphView::OnGraphCursor(int32_t cursorX) {
    model_.SetCursorX(cursorX);
    WithHistory([this](const EmHistoryMap& h) { model_.UpdateCursorValues(h); });
    Refresh();
    return 1;
}

void CEmGraphView::OnTimer(int) {
    if (bound_)
        Refresh();
}

void CEmGraphView::ZoomIn() {
    if (!bound_)
        return;
    model_.ZoomIn();
    // Zoom changes the scroll range and page step, so the bars must follow before the repaint.
    SyncBars();
    viewport()->update();
}

void CEmGraphView::ZoomOut() {
    if (!bound_)
        return;
    model_.ZoomOut();
    SyncBars();
    viewport()->update();
}

void CEmGraphView::OnCommand(int id) {
    switch (id) {
    case kCmdAddRemove:
        RunAddRemove();
        break;
    case kCmdScroll:
        model_.SetFollowNewest(!model_.FollowNewest());
        Refresh();
        break;
    case kCmdTime:
        // The unit needs no new layout here: the scene is built again at each painting, so a
        // repaint is enough.
        model_.SetUseLocalTime(false);
        viewport()->update();
        break;
    case kCmdLocalTime:
        model_.SetUseLocalTime(true);
        viewport()->update();
        break;
    default:
        break;
    }
}

// The check marks are a snapshot of the model, so a menu is built for each right click. The parent
// owns it, and the entries lead to OnCommand() with their id.
QMenu* CEmGraphView::MakeContextMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    auto add = [this](QMenu* m, const char* text, int id, bool checked) {
        QAction* a = m->addAction(QString::fromLatin1(text));
        a->setData(id);
        if (id != kCmdAddRemove) {
            a->setCheckable(true);
            a->setChecked(checked);
        }
        connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
        return a;
    };
    add(menu, "Add/Remove...", kCmdAddRemove, false);
    add(menu, "Scroll", kCmdScroll, model_.FollowNewest());
    QMenu* unit = menu->addMenu(QStringLiteral("Unit of X-axis"));
    add(unit, "Time", kCmdTime, !model_.UseLocalTime());
    add(unit, "Local Time", kCmdLocalTime, model_.UseLocalTime());
    return menu;
}

void CEmGraphView::RunAddRemove() {
    const bool tdd =
        links_.tdd ? links_.tdd() : TargetCapability::Global().IsSupported(TargetCapability::kDbForTdd);
    CEmGraphConfigDlg dialog(tdd, this);
    const bool ok = dialogRunner_ ? dialogRunner_(dialog) : dialog.exec() == QDialog::Accepted;
    if (!ok)
        return;
    // checkedId() is -1 when no button is checked; std::max turns that into 0, the first choice,
    // before the cast to an enum. Removing needs only the item id.
    if (dialog.Action() == CEmGraphConfigDlg::kAdd)
        model_.AddSeries(dialog.ItemId(), static_cast<EmGraphMarkerShape>(std::max(dialog.Shape(), 0)),
                         static_cast<EmGraphLineStyle>(std::max(dialog.LineStyle(), 0)));
    else
        model_.RemoveSeries(dialog.ItemId());
    Refresh();
}

void CEmGraphView::OnLeftButton(int32_t x, int32_t y) {
    using R = EmGraphModel::ClickResult;
    switch (model_.OnLeftButton(x, y)) {
    case R::OpenDialog:
        RunAddRemove();
        return;
    case R::Removed:
    case R::Selected:
        Refresh();
        return;
    case R::CursorMoved:
        break;
    case R::None:
        return;
    }
    // All bits set means "no time". It remains if there is no decoder, and no token is sent then.
    uint64_t time = ~uint64_t{0};
    // The cursor values and the moment under the cursor are read in one hold of the lock, so both
    // come from the same state of the history. The callback and the token follow after it is
    // released.
    WithHistory([this, &time](const EmHistoryMap& h) {
        model_.UpdateCursorValues(h);
        time = h.TimeAt(model_.CursorX());
    });
    Refresh();
    if (links_.cursorMoved)
        links_.cursorMoved(viewId_, model_.CursorX());
    // A history without time segments gives no time to go to.
    if (links_.sync && time != ~uint64_t{0}) {
        TraceSyncToken token;
        token.Insert(SyncToken_Struct::kLocalTime, time);
        links_.sync->SendSyncToken(token);
    }
}

void CEmGraphView::mousePressEvent(QMouseEvent* event) {
    if (!bound_ || !decoder_)
        return;
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        OnLeftButton(pos.x(), pos.y());
    } else if (event->button() == Qt::RightButton) {
        QMenu* menu = MakeContextMenu(this);
        // popup() returns at once, so the menu has to delete itself when it closes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(viewport()->mapToGlobal(pos));
    }
}

void CEmGraphView::ScrollAction(Qt::Orientation orientation, int action) {
    bool known = false;
    const EmScrollCode code = EmScrollCodeOfAction(action, known);
    if (!known || !bound_)
        return;
    QScrollBar* bar = orientation == Qt::Vertical ? verticalScrollBar() : horizontalScrollBar();
    // The slider position already includes Qt's own step; the model turns the code and that
    // position into its own move and returns 0 if nothing changed.
    const int32_t step = orientation == Qt::Vertical ? model_.VScroll(code, bar->sliderPosition())
                                                     : model_.HScroll(code, bar->sliderPosition());
    // The bar takes the graph's position instead of its own step.
    bar->setSliderPosition(orientation == Qt::Vertical ? model_.VScrollPos() : model_.XStart());
    if (step != 0)
        viewport()->update();
}

void CEmGraphView::scrollContentsBy(int, int) {
    // The positions are the model's; the painting follows them.
    viewport()->update();
}

void CEmGraphView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    if (bound_)
        Relayout(false);
}

QImage CEmGraphView::Render(const QSize& size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    if (!decoder_)
        return image;
    const QFontMetrics fm(font());
    // Reserves room for eight digits plus 2 pixels, measured in the font that the painter uses
    // below.
    const int32_t labelWidth = fm.horizontalAdvance(QStringLiteral("99999999")) + 2;
    std::vector<int32_t> items;
    items.reserve(model_.Series().size());
    for (const auto& [id, series] : model_.Series())
        items.push_back(id);
    // A long history not copied yet comes over several holds of the lock.
    for (bool complete = false; !complete;) {
        // MakeRoom() runs without the lock and Sync() with it. Each pass lets go of the lock, so
        // other users of the history get a turn during a long copy. The loop ends when Sync()
        // reports completion or there is no decoder.
        plotted_.MakeRoom();
        if (!WithHistory([&](const EmHistoryMap& h) { complete = plotted_.Sync(h, items); }))
            break;
    }
    const EmGraphScene scene = model_.BuildScene(plotted_.Map(), labelWidth);
    QPainter p(&image);
    p.setFont(font());
    p.setClipRect(QRect(QPoint(0, 0), size));
    EmGraphDrawAxes(p, scene, fm);
    // The legend header: the "+" box that opens the dialog.
    const int hx = scene.legendX, hy = scene.legendHeaderY;
    p.setPen(QPen(Qt::black, 1));
    p.drawRect(hx + 1, hy - 13, 12, 12);
    p.drawLine(hx + 4, hy - 7, hx + 10, hy - 7);
    p.drawLine(hx + 7, hy - 10, hx + 7, hy - 4);
    for (const EmGraphSceneSeries& s : scene.series) {
        // The curves are clipped to the plot and its arrow; restore() brings back the full clip,
        // or the legend could be cut off.
        p.save();
        p.setClipRect(QRect(QPoint(scene.left, 0), QPoint(scene.right + 10, scene.bottom)));
        EmGraphDrawSeries(p, s, scene.bottom);
        p.restore();
        EmGraphDrawLegend(p, s, scene.legendX);
    }
    // Drawn last so that the cursor lies over the curves.
    EmGraphDrawCursor(p, scene, fm);
    return image;
}

void CEmGraphView::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    p.drawImage(0, 0, Render(viewport()->size()));
}
