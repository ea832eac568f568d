#include "BandedScrollBar.h"

#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QStyleOptionSlider>

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

QImage BandImage(const QSize& size, qreal ratio, const QColor& fill) {
    QImage image((QSizeF(size) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(fill);
    return image;
}

// The lines of a band at a pixel ratio: its device pixels stay within the
// band height.
int BandLines(qreal ratio) {
    return std::max(1, static_cast<int>(BandedScrollBar::kBandHeight / std::max<qreal>(ratio, 1)));
}

// The lines about the slider a style may paint for it (its edge, a shadow).
constexpr int kSliderMargin = 2;

// The lines of the slider and its margin, within the bar.
QRect SliderLines(const QStyle* style, const QStyleOptionSlider& option, const QWidget* bar) {
    const QRect slider = style->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
    return QRect(0, slider.top() - kSliderMargin, option.rect.width(), slider.height() + 2 * kSliderMargin) &
           QRect(QPoint(), option.rect.size());
}

// Whether the slider stands at either end (a style may show its arrows
// otherwise there).
int Ends(const QStyleOptionSlider& o) {
    return (o.sliderPosition <= o.minimum ? 1 : 0) | (o.sliderPosition >= o.maximum ? 2 : 0) |
           (o.sliderValue <= o.minimum ? 4 : 0) | (o.sliderValue >= o.maximum ? 8 : 0);
}

// Two options of a bar that differ at most in the slider's place and value.
bool SameButTheSlider(const QStyleOptionSlider& a, const QStyleOptionSlider& b) {
    return a.rect == b.rect && a.state == b.state && a.direction == b.direction &&
           a.palette.cacheKey() == b.palette.cacheKey() && a.orientation == b.orientation &&
           a.minimum == b.minimum && a.maximum == b.maximum && a.pageStep == b.pageStep &&
           a.singleStep == b.singleStep && a.upsideDown == b.upsideDown && a.subControls == b.subControls &&
           a.activeSubControls == b.activeSubControls && Ends(a) == Ends(b);
}

// Two images of a bar alike on every device line outside the lines of a
// and b.
bool SameOutside(const QImage& x, const QImage& y, const QRect& a, const QRect& b, qreal ratio) {
    if (x.size() != y.size() || x.format() != y.format())
        return false;
    const size_t bytes = static_cast<size_t>(x.bytesPerLine());
    for (int line = 0; line < x.height(); ++line) {
        // The bar's lines this device line shows part of.
        const int from = static_cast<int>(line / ratio);
        const int to = static_cast<int>((line + 1) / ratio - 1e-9);
        auto within = [&](const QRect& r) { return !r.isEmpty() && to >= r.top() && from <= r.bottom(); };
        if (within(a) || within(b))
            continue;
        if (std::memcmp(x.constScanLine(line), y.constScanLine(line), bytes) != 0)
            return false;
    }
    return true;
}

} // namespace

bool BandedScrollBar::CoversItsArea(const QStyleOptionSlider& option) const {
    // Painted on black and on white, an opaque bar leaves the same pixels.
    // The answer holds for one style, palette, size, state and pixel ratio.
    const qint64 key = option.palette.cacheKey();
    const QStyle::State state = option.state & (QStyle::State_Enabled | QStyle::State_Active);
    const qreal ratio = devicePixelRatioF();
    if (checkedStyle_ == style() && checkedPalette_ == key && checkedSize_ == option.rect.size() &&
        checkedState_ == state && checkedRatio_ == ratio)
        return opaque_;
    QImage dark = BandImage(option.rect.size(), ratio, Qt::black);
    QImage light = BandImage(option.rect.size(), ratio, Qt::white);
    for (QImage* image : {&dark, &light}) {
        QPainter painter(image);
        style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &painter, this);
    }
    checkedStyle_ = style();
    checkedPalette_ = key;
    checkedSize_ = option.rect.size();
    checkedState_ = state;
    checkedRatio_ = ratio;
    opaque_ = dark == light;
    // The slider a quarter of the way from either end (at neither end,
    // wherever this bar's slider stands): painted on black, the bar outside
    // the two places must be the same.
    sliderAlone_ = false;
    const int64_t span = static_cast<int64_t>(option.maximum) - option.minimum;
    if (opaque_ && span >= 4) {
        QStyleOptionSlider near = option;
        QStyleOptionSlider far = option;
        near.sliderPosition = near.sliderValue = static_cast<int>(option.minimum + span / 4);
        far.sliderPosition = far.sliderValue = static_cast<int>(option.maximum - span / 4);
        QImage nearImage = BandImage(option.rect.size(), ratio, Qt::black);
        QImage farImage = BandImage(option.rect.size(), ratio, Qt::black);
        for (auto [image, at] : {std::pair{&nearImage, &near}, std::pair{&farImage, &far}}) {
            QPainter painter(image);
            style()->drawComplexControl(QStyle::CC_ScrollBar, at, &painter, this);
        }
        sliderAlone_ = SameOutside(nearImage, farImage, SliderLines(style(), near, this),
                                   SliderLines(style(), far, this), ratio);
    }
    return opaque_;
}

QImage BandedScrollBar::PaintBand(const QStyleOptionSlider& option, const QRect& band, qreal ratio) {
    // The style covers the bar (the same pixels on black as on white): a
    // band painted on black is the band, and drawn as an opaque image it is
    // copied in rather than blended. Each band is an image of its own (the
    // style sets clips of its own, so a clip would not keep a band's fills
    // low).
    QImage image = BandImage(band.size(), ratio, Qt::black);
    {
        QPainter bandPainter(&image);
        bandPainter.translate(0, -band.top());
        style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &bandPainter, this);
    }
    image.reinterpretAsFormat(QImage::Format_RGB32);
    ++bands_;
    return image;
}

void BandedScrollBar::RepaintKept(const QStyleOptionSlider& option, int top, int bottom, qreal ratio) {
    QPainter into(&kept_);
    into.setCompositionMode(QPainter::CompositionMode_Source);
    const int lines = BandLines(ratio);
    for (int y = std::max(top, 0); y <= bottom; y += lines) {
        const QRect band = QRect(0, y, option.rect.width(), std::min(lines, bottom - y + 1)) & rect();
        if (!band.isEmpty())
            into.drawImage(band.topLeft(), PaintBand(option, band, ratio));
    }
}

bool BandedScrollBar::BringKeptTo(const QStyleOptionSlider& option, qreal ratio) {
    const QRect slider = SliderLines(style(), option, this);
    if (keptValid_ && kept_.devicePixelRatio() == ratio && SameButTheSlider(keptOption_, option)) {
        if (keptSlider_ != slider || keptOption_.sliderPosition != option.sliderPosition ||
            keptOption_.sliderValue != option.sliderValue) {
            // The lines of the old place and of the new, once where they meet.
            const QRect& old = keptSlider_;
            if (old.bottom() + 1 >= slider.top() && slider.bottom() + 1 >= old.top()) {
                RepaintKept(option, std::min(old.top(), slider.top()), std::max(old.bottom(), slider.bottom()), ratio);
            } else {
                RepaintKept(option, old.top(), old.bottom(), ratio);
                RepaintKept(option, slider.top(), slider.bottom(), ratio);
            }
        }
    } else {
        kept_ = QImage((QSizeF(option.rect.size()) * ratio).toSize(), QImage::Format_RGB32);
        if (kept_.isNull())
            return false;
        kept_.setDevicePixelRatio(ratio);
        RepaintKept(option, 0, option.rect.height() - 1, ratio);
    }
    keptOption_ = option;
    keptSlider_ = slider;
    keptValid_ = true;
    return true;
}

void BandedScrollBar::PaintOverBelow() {
    if (!testAttribute(Qt::WA_OpaquePaintEvent))
        return;
    // This paint goes without what is below: once more with it.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    update();
}

bool BandedScrollBar::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::HoverEnter:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Resize:
        // A hovered or pressed bar may look otherwise, another size is
        // checked again: painted over what is below it.
        setAttribute(Qt::WA_OpaquePaintEvent, false);
        break;
    default:
        break;
    }
    return QScrollBar::event(event);
}

void BandedScrollBar::changeEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::StyleChange:
        // A new style may stand where the old one stood.
        checkedStyle_ = nullptr;
        keptValid_ = false;
        setAttribute(Qt::WA_OpaquePaintEvent, false); // checked again at the next paint
        break;
    case QEvent::PaletteChange:
    case QEvent::EnabledChange:
    case QEvent::ActivationChange:
        setAttribute(Qt::WA_OpaquePaintEvent, false); // checked again at the next paint
        break;
    default:
        break;
    }
    QScrollBar::changeEvent(event);
}

void BandedScrollBar::paintEvent(QPaintEvent* event) {
    if (orientation() != Qt::Vertical || height() < 2 * kBandHeight || underMouse() || isSliderDown() ||
        QGuiApplication::mouseButtons() != Qt::NoButton) {
        PaintOverBelow();
        QScrollBar::paintEvent(event);
        return;
    }
    // As QScrollBar paints itself, no part hovered or pressed.
    QStyleOptionSlider option;
    initStyleOption(&option);
    option.subControls = QStyle::SC_All;
    option.activeSubControls = QStyle::SC_None;
    if (!CoversItsArea(option)) {
        PaintOverBelow();
        QScrollBar::paintEvent(event);
        return;
    }
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    const qreal ratio = devicePixelRatioF();
    QPainter painter(this);
    if (sliderAlone_ && BringKeptTo(option, ratio)) {
        painter.drawImage(QPoint(0, 0), kept_);
        return;
    }
    keptValid_ = false;
    const QRect area = event->rect();
    const int lines = BandLines(ratio);
    for (int top = area.top(); top <= area.bottom(); top += lines) {
        const QRect band = QRect(0, top, width(), lines) & rect();
        painter.drawImage(band.topLeft(), PaintBand(option, band, ratio));
    }
}
