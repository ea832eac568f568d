/*
 * Paints header sections from images kept by logical index. For each paint the style option is
 * built anew and compared with the one the kept image was drawn from; the style draws again only
 * when they differ, otherwise the image is copied. Sections with brushes of their own bypass the
 * images and are drawn directly.
 */
#include "SectionImageHeader.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>

namespace {
// Reads the pixels as QRgb, so the image must have a 32-bit format. One pixel with alpha below
// 255, such as at a rounded corner, is enough for false.
bool Opaque(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(line[x]) != 255)
                return false;
    }
    return true;
}
} // namespace

// The size is compared but not the position, so a section scrolled from x 0 to 100 reuses its
// image. Palette and icon are compared by cache key, where an equal copy may differ; that costs a
// redraw, not a wrong picture. An entry not yet drawn has a null image and does not match.
bool SectionImageHeader::Same(const Kept& kept, const QStyleOptionHeaderV2& option, const QFont& font,
                              const QStyle* style, qreal ratio) {
    const QStyleOptionHeaderV2& k = kept.option;
    return !kept.image.isNull() && kept.style == style && kept.ratio == ratio &&
           kept.palette == option.palette.cacheKey() && k.rect.size() == option.rect.size() &&
           k.state == option.state && k.direction == option.direction && k.section == option.section &&
           k.text == option.text && k.textAlignment == option.textAlignment &&
           k.icon.cacheKey() == option.icon.cacheKey() && k.iconAlignment == option.iconAlignment &&
           k.position == option.position && k.selectedPosition == option.selectedPosition &&
           k.sortIndicator == option.sortIndicator && k.orientation == option.orientation &&
           k.textElideMode == option.textElideMode && k.isSectionDragTarget == option.isSectionDragTarget &&
           kept.font == font;
}

void SectionImageHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    if (!rect.isValid() || logicalIndex < 0)
        return;
    // The option as QHeaderView makes it for the section.
    QStyleOptionHeaderV2 option;
    initStyleOption(&option);
    // Taken before the section's own data enters the option, so a difference afterwards shows that
    // the section brought its own brush.
    const QBrush button = option.palette.brush(QPalette::Button);
    const QBrush window = option.palette.brush(QPalette::Window);
    initStyleOptionForIndex(&option, logicalIndex);
    option.rect = rect;
    const bool ownBrushes =
        button != option.palette.brush(QPalette::Button) || window != option.palette.brush(QPalette::Window);
    const qreal ratio = devicePixelRatioF();
    const QFont& font = this->font();
    if (ownBrushes || ratio <= 0) {
        // A section of its own brushes paints at its place (their origin).
        const QPointF origin = painter->brushOrigin();
        if (ownBrushes)
            painter->setBrushOrigin(rect.topLeft());
        style()->drawControl(QStyle::CE_Header, &option, painter, this);
        painter->setBrushOrigin(origin);
        ++painted_;
        return;
    }
    // Painting section 5 first makes six entries; the five before it stay empty until they are
    // painted.
    if (kept_.size() <= static_cast<size_t>(logicalIndex))
        kept_.resize(static_cast<size_t>(logicalIndex) + 1);
    Kept& kept = kept_[static_cast<size_t>(logicalIndex)];
    if (!Same(kept, option, font, style(), ratio)) {
        QStyleOptionHeaderV2 at = option;
        // The image has its own origin, so the style must draw at 0,0 and not at the section's
        // place in the header.
        at.rect = QRect(QPoint(0, 0), rect.size());
        // A section of 100 by 20 at ratio 1.5 gets 150 by 30 pixels; with the ratio set on the
        // image, drawing goes on in section coordinates.
        QImage image(rect.size() * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        {
            QPainter imagePainter(&image);
            // A painter on an image does not start with the header's font.
            imagePainter.setFont(font);
            style()->drawControl(QStyle::CE_Header, &at, &imagePainter, this);
        }
        // A section the style paints opaque is copied in, not blended.
        if (Opaque(image))
            image.reinterpretAsFormat(QImage::Format_RGB32);
        kept.option = at;
        kept.palette = option.palette.cacheKey();
        kept.font = font;
        kept.style = style();
        kept.ratio = ratio;
        kept.image = std::move(image);
        ++painted_;
    }
    painter->drawImage(rect.topLeft(), kept.image);
}

// Same compares the style by address alone, and a new style could stand where a deleted one was.
// Dropping the images here, before the base class reacts, keeps an old one from matching.
void SectionImageHeader::changeEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::StyleChange:
    case QEvent::PaletteChange:
    case QEvent::FontChange:
        kept_.clear();
        break;
    default:
        break;
    }
    QHeaderView::changeEvent(event);
}
