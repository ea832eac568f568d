/*
 * Draws a pie and its legend from a cached result and saves the same result as text. CalcShares
 * turns the job list into shares and slices, MeasureLegend sizes the legend from the shares, and
 * UpdateScrollRange derives the scroll limits from that size, so the three run in this order. A
 * changed job list shows up only after Reload, while colours are looked up in the document at each
 * paint. The scroll members hold the position: SyncBars pushes them to the bars and
 * scrollContentsBy brings a user's scrolling back.
 */
#include "CSWTRPieView.h"

#include <QContextMenuEvent>
#include <QFileDialog>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "CommonDialog.h"
#include "ControlChooser.h"
#include "ControlSupport.h"
#include "McuColors.h"
#include "RARUJobList.h"
#include "SWTRUIDoc.h"
#include "SwtrLegend.h"

CSWTRPieView::CSWTRPieView(RARUJobList& list, SWTRUIDoc* doc, QWidget* parent)
    : QAbstractScrollArea(parent), list_(list), doc_(doc) {
    setObjectName("CSWTRPieView");
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // paintEvent covers the whole viewport, so Qt need not erase it first, which avoids flicker.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    OnInitialUpdate();
}

void CSWTRPieView::OnInitialUpdate() {
    CalcShares();
    MeasureLegend();
    // Set only after the legend has been measured; until then resizeEvent must not compute a
    // scroll range from its size.
    initialised = true;
    UpdateScrollRange(viewport()->width(), viewport()->height());
    viewport()->update();
}

void CSWTRPieView::Reload() {
    CalcShares();
    MeasureLegend();
    UpdateScrollRange(viewport()->width(), viewport()->height());
    viewport()->update();
}

void CSWTRPieView::CalcShares() {
    // Resets the members only; the bars follow when UpdateScrollRange calls SyncBars.
    vScrollPos = 0;
    hScrollPos = 0;
    pie_ = SwtrCalcShares(list_);
    const QFontMetrics metrics(font());
    // Label positions depend on text size, so the slices are computed with the widget's font.
    // paintEvent sets the same font on its painter; another one would shift the labels off their
    // places.
    slices_ = SwtrPieSlices(pie_, [&metrics](const std::string& text) {
        const QString label = QString::fromStdString(text);
        return std::pair<int, int>{metrics.horizontalAdvance(label), metrics.height()};
    });
}

void CSWTRPieView::MeasureLegend() {
    std::vector<std::string> names;
    for (const auto& entry : pie_.shares)
        names.push_back(entry.second);
    const SwtrLegendSize legend = SwtrMeasureLegend(QFontMetrics(font()), names);
    legendWidth = legend.widest + 75;
    legendHeight = legend.height;
}

// The content is at least 330 high, however short the legend. A legendHeight of 400 gives 430, so
// a viewport of 300 can scroll by 130; when it grows to 500 the maximum becomes 0 and the clamp
// pulls the position back to 0.
void CSWTRPieView::UpdateScrollRange(int width, int height) {
    contentWidth = legendWidth + 360;
    contentHeight = std::max(legendHeight + 30, 330);
    vScrollMax = std::max(0, contentHeight - height);
    hScrollMax = std::max(0, contentWidth - width);
    vScrollPos = std::clamp(vScrollPos, 0, vScrollMax);
    hScrollPos = std::clamp(hScrollPos, 0, hScrollMax);
    SyncBars();
}

void CSWTRPieView::SyncBars() {
    // Changing one bar can call scrollContentsBy, which reads both bars. Without the flag, moving
    // the horizontal bar would overwrite vScrollPos with the vertical bar's old value before it is
    // passed on.
    syncingBars_ = true;
    horizontalScrollBar()->setRange(0, hScrollMax);
    horizontalScrollBar()->setValue(hScrollPos);
    verticalScrollBar()->setRange(0, vScrollMax);
    verticalScrollBar()->setValue(vScrollPos);
    syncingBars_ = false;
}

void CSWTRPieView::scrollContentsBy(int, int) {
    if (syncingBars_)
        return;
    hScrollPos = horizontalScrollBar()->value();
    vScrollPos = verticalScrollBar()->value();
    viewport()->update();
}

void CSWTRPieView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    if (initialised)
        UpdateScrollRange(viewport()->width(), viewport()->height());
}

// Tasks and functions have separate colour tables, and pieByFunction selects the one to search. A
// name without an entry, or a missing document, gives black.
QColor CSWTRPieView::ColorOf(const std::string& name) const {
    if (!doc_)
        return Qt::black;
    const auto& table = list_.pieByFunction != 0 ? doc_->functionColor : doc_->taskColor;
    const auto it = table.find(name);
    return it == table.end() ? QColor(Qt::black) : ToQColor(it->second);
}

QString CSWTRPieView::LegendPercent(const SwtrPieSlice& slice) {
    char text[32];
    std::snprintf(text, sizeof text, " (%.2f%%)", slice.percent);
    return QString::fromLatin1(text);
}

namespace {
// The angle (degrees, counter-clockwise from 3 o'clock on screen) of a point
// seen from the pie's centre.
double SwtrPieAngle(int x, int y) {
    // Screen y grows downwards while the pie's angles run counter-clockwise, hence the minus: a
    // point straight above the centre gives 90 degrees, not -90.
    return std::atan2(-(y - kSwtrPieCentreY), x - kSwtrPieCentreX) * 180.0 / M_PI;
}
} // namespace

void CSWTRPieView::OnDraw(QPainter& p) {
    if (!doc_)
        return;
    // All coordinates below are content coordinates; this shift alone applies the scroll position.
    p.translate(-hScrollPos, -vScrollPos);
    p.setBackgroundMode(Qt::TransparentMode);
    const QRect box(kSwtrPieCentreX - kSwtrPieRadius, kSwtrPieCentreY - kSwtrPieRadius, 2 * kSwtrPieRadius,
                    2 * kSwtrPieRadius);
    const QFontMetrics metrics(p.font());
    int y = 30;
    for (const SwtrPieSlice& slice : slices_) {
        const QColor color = ColorOf(slice.name);
        if (slice.drawn) {
            // From the slice's own edge counter-clockwise back to the previous one.
            const double from = SwtrPieAngle(slice.fromX, slice.fromY);
            double span = SwtrPieAngle(slice.toX, slice.toY) - from;
            // atan2 jumps from 180 to -180, so the difference can be negative: from 170 to -170
            // gives -340, which becomes 20. A difference of 0 becomes 360, so a slice whose two
            // edges coincide is drawn as the full circle.
            while (span <= 0)
                span += 360;
            p.setPen(QPen(Qt::black, 1));
            p.setBrush(color);
            // drawPie expects sixteenths of a degree: 90 degrees is passed as 1440.
            p.drawPie(box, static_cast<int>(std::lround(from * 16)), static_cast<int>(std::lround(span * 16)));
            p.setBrush(Qt::NoBrush);
            if (slice.labelShown) {
                p.setPen(Qt::black);
                p.drawText(slice.labelX, slice.labelY + metrics.ascent(), QString::fromStdString(slice.label));
            }
        }
        // The legend keeps a row for every share.
        p.fillRect(420, y, 15, 15, color);
        p.setPen(Qt::black);
        const QString name = QString::fromStdString(slice.name);
        // drawText takes the baseline, so the ascent is added to the row's top.
        p.drawText(440, y + metrics.ascent(), name);
        p.setPen(QColor(0x96, 0x96, 0x96));
        p.drawText(440 + metrics.horizontalAdvance(name), y + metrics.ascent(), LegendPercent(slice));
        y += metrics.height() + 5;
    }
}

void CSWTRPieView::paintEvent(QPaintEvent*) {
    QImage image(viewport()->size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The inner block ends this painter before the image is copied to the viewport. Without a
        // document OnDraw returns at once and the view stays white.
        QPainter p(&image);
        p.setFont(font());
        OnDraw(p);
    }
    QPainter p(viewport());
    p.drawImage(0, 0, image);
}

void CSWTRPieView::contextMenuEvent(QContextMenuEvent* event) {
    // popup returns immediately, so the menu must outlive this function; it is created on the heap
    // and deletes itself on closing.
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* save = menu->addAction(QStringLiteral("Save to &Text..."));
    save->setData(kCmdSaveToText);
    connect(save, &QAction::triggered, this, [this] { OnSaveToText(); });
    menu->popup(event->globalPos());
}

bool CSWTRPieView::OnSaveToText() {
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({"Text file (*.txt)", "All files (*.*)"});
    dialog.setDefaultSuffix("txt");
    if (GetControlChooser().RunDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    return SaveToText(dialog.selectedFiles().front().toStdString());
}

bool CSWTRPieView::SaveToText(const std::string& path) {
    int error = 0;
    if (SwtrSaveShareText(pie_, path, error))
        return true;
    // error is filled in by the failed save and shown with the path. snprintf cuts a path too long
    // for the buffer, so the message may be shortened but does not overrun.
    char text[1200];
    std::snprintf(text, sizeof text, kSwtrCantCreateFormat, path.c_str(), error);
    ShowDialogMessage(text);
    return false;
}
