#include "BandedScrollBar.h"

#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QStyleOptionSlider>

namespace {

QImage BandImage(const QSize& size, qreal ratio, const QColor& fill) {
    QImage image((QSizeF(size) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(fill);
    return image;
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
    return opaque_;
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
    // Each band painted in an image of its own (the style sets clips of its
    // own, so a clip would not keep a band's fills low) and copied in.
    const qreal ratio = devicePixelRatioF();
    QPainter painter(this);
    const QRect area = event->rect();
    for (int top = area.top(); top <= area.bottom(); top += kBandHeight) {
        const QRect band = QRect(0, top, width(), kBandHeight) & rect();
        // The style covers the bar (the same pixels on black as on white):
        // a band painted on black is the band, and drawn as an opaque image
        // it is copied in rather than blended.
        QImage image = BandImage(band.size(), ratio, Qt::black);
        {
            QPainter bandPainter(&image);
            bandPainter.translate(0, -band.top());
            style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &bandPainter, this);
        }
        image.reinterpretAsFormat(QImage::Format_RGB32);
        painter.drawImage(band.topLeft(), image);
        ++bands_;
    }
}
