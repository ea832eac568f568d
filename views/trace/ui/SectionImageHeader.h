#pragma once
// A header that keeps each section's painted pixels. A list's or a tree's
// model is reset whenever it shows other rows (every sync token moves every
// open view), and a reset repaints the header although none of its sections
// looks otherwise; the style's gradients make that a good part of a view's
// paint. A section is painted as QHeaderView paints it, into an image of its
// own, and drawn from there while everything the style is given for it
// stays the same (its text, state, position, sort mark, size, palette,
// font, style and pixel ratio); anything else paints it anew.
#include <QHeaderView>
#include <QImage>
#include <QStyleOption>

#include <cstdint>
#include <vector>

class SectionImageHeader : public QHeaderView {
public:
    using QHeaderView::QHeaderView;

    // Sections painted by the style since the header was made (for tests).
    int64_t SectionsPainted() const { return painted_; }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void changeEvent(QEvent* event) override;

private:
    struct Kept {
        QStyleOptionHeaderV2 option; // what the section was painted from (its rect at 0, 0)
        qint64 palette = 0;
        QFont font;
        const QStyle* style = nullptr;
        qreal ratio = 0;
        QImage image;
    };
    static bool Same(const Kept& kept, const QStyleOptionHeaderV2& option, const QFont& font, const QStyle* style,
                     qreal ratio);

    mutable std::vector<Kept> kept_; // by logical index
    mutable int64_t painted_ = 0;
};
