#pragma once
// The row scroll bar of a list view. A sync token moves every open view, so
// each view's bar paints once per token. The raster engine splits a fill
// taller than about a hundred lines among its worker threads, and waking and
// joining them costs more than filling a bar's few pixels, many times over
// when the machine is busy; this bar (upright) paints in bands low enough to
// be filled on the painting thread, each in an image of its own copied in:
// the same pixels the plain bar paints, as long as the style covers the
// bar's whole area (checked once per style, palette and size). While the
// pointer is over it or a button is down (the hovered or pressed part looks
// raised or sunken), or the style leaves some of it to show through, it
// paints as the plain bar does. A bar the style covers paints over all it
// takes up, so the widgets below it are not painted under it (while nothing
// may hover or press it).
//
// The bands painted are kept as the whole bar. When only the slider moved
// (a sync token moves it in every open view) just the bands about its old
// and its new place are painted again, as long as the style paints the rest
// of the bar the same wherever the slider is (checked with the check
// above, the slider put elsewhere).
#include <QImage>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QStyle>

#include <cstdint>

class QStyle;
class QStyleOptionSlider;

class BandedScrollBar : public QScrollBar {
public:
    // The lines of one band (device pixels at most): below the raster
    // engine's threading threshold.
    static constexpr int kBandHeight = 64;

    using QScrollBar::QScrollBar;

    // Bands painted since the bar was made (for tests).
    int64_t BandsPainted() const { return bands_; }

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool CoversItsArea(const QStyleOptionSlider& option) const;
    // Paints with the widgets below it again.
    void PaintOverBelow();
    // The band's lines of the bar as option shows it, opaque.
    QImage PaintBand(const QStyleOptionSlider& option, const QRect& band, qreal ratio);
    // Paints the lines [top, bottom] of the kept bar again in bands.
    void RepaintKept(const QStyleOptionSlider& option, int top, int bottom, qreal ratio);
    // The kept bar brought to option: false when it cannot be kept.
    bool BringKeptTo(const QStyleOptionSlider& option, qreal ratio);

    mutable const QStyle* checkedStyle_ = nullptr;
    mutable qint64 checkedPalette_ = 0;
    mutable QSize checkedSize_;
    mutable QStyle::State checkedState_;
    mutable qreal checkedRatio_ = 0;
    mutable bool opaque_ = false;
    // The style paints the bar outside the slider the same wherever the
    // slider is (checked with opaque_).
    mutable bool sliderAlone_ = false;
    int64_t bands_ = 0;
    // The bar as last painted in bands, the option it shows and the
    // slider's place in it (the lines painted again when it moves).
    QImage kept_;
    QStyleOptionSlider keptOption_;
    QRect keptSlider_;
    bool keptValid_ = false;
};
