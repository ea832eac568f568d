#include "CellTextCache.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>

#include "CommonUiHelpers.h"

namespace {

// drawText treats these itself (tabs, line breaks): such texts take its path.
bool HasControlCharacter(const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() < 0x20)
            return true;
    }
    return false;
}

} // namespace

void CellTextCache::Clear() {
    columns_.clear();
    size_ = 0;
}

void CellTextCache::UseFont(const QFont& font) {
    if (hasFont_ && font == font_)
        return;
    Clear();
    font_ = font;
    hasFont_ = true;
    const QFontMetricsF metrics(font);
    lineHeight_ = metrics.ascent() + metrics.descent();
}

void CellTextCache::Fit(Entry& entry, const QString& text, int width, bool fit) {
    if (entry.advance < 0) {
        // The whole text laid out once; its width decides whether it fits
        // (the layout's width leaves out trailing blanks: those texts are
        // measured apart).
        entry.shown.setText(text);
        entry.shown.prepare(QTransform(), font_);
        ++layouts_;
        entry.width = width;
        entry.fitted = false;
        entry.advance = text.back().isSpace() ? QFontMetrics(font_).horizontalAdvance(text)
                                              : qRound(entry.shown.size().width());
    }
    // A text is fitted only when it is too wide: the same text serves every
    // width it fits in.
    const bool fitted = fit && entry.advance > width;
    if (!fitted && !entry.fitted)
        return;
    if (entry.width == width && fitted == entry.fitted)
        return;
    entry.width = width;
    entry.fitted = fitted;
    QString shown = text;
    if (fitted) {
        const QByteArray utf8 = text.toUtf8();
        shown = QString::fromUtf8(FitTextWithEllipsis(QFontMetrics(font_), utf8.constData(), width, 0));
    }
    entry.shown.setText(shown);
    entry.shown.prepare(QTransform(), font_);
    ++layouts_;
}

void CellTextCache::Draw(QPainter& painter, const QRect& rect, int column, const QString& text, const QFont& font,
                         bool fit) {
    if (text.isEmpty() || rect.width() <= 0 || column < 0)
        return;
    if (HasControlCharacter(text)) {
        QString shown = text;
        if (fit && QFontMetrics(font).horizontalAdvance(text) > rect.width()) {
            const QByteArray utf8 = text.toUtf8();
            shown = QString::fromUtf8(FitTextWithEllipsis(QFontMetrics(font), utf8.constData(), rect.width(), 0));
        }
        painter.setFont(font);
        painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
        return;
    }
    UseFont(font);
    if (size_ >= kMaxEntries)
        Clear();
    if (columns_.size() <= static_cast<size_t>(column))
        columns_.resize(static_cast<size_t>(column) + 1);
    QHash<QString, Entry>& entries = columns_[static_cast<size_t>(column)];
    auto it = entries.find(text);
    if (it == entries.end()) {
        it = entries.insert(text, Entry{});
        ++size_;
        it->shown.setTextFormat(Qt::PlainText);
    }
    Fit(*it, text, rect.width(), fit);
    // Where drawText puts one line centred in rect.
    const QPointF topLeft(rect.left(), rect.top() + (rect.height() - lineHeight_) / 2);
    painter.setFont(font_);
    painter.drawStaticText(topLeft, it->shown);
}
