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

CellTextCache::CellTextCache(std::string group, Fitting fitting) : group_(std::move(group)), fitting_(fitting) {}

std::shared_ptr<CellTextCache::Texts> CellTextCache::MakeTexts(const QFont& font, int maxEntries) {
    auto texts = std::make_shared<Texts>();
    texts->font = font;
    texts->maxEntries = maxEntries;
    const QFontMetricsF metrics(font);
    texts->lineHeight = metrics.ascent() + metrics.descent();
    return texts;
}

std::shared_ptr<CellTextCache::Texts> CellTextCache::SharedTexts(const std::string& group, Fitting fitting,
                                                                 const QFont& font) {
    // Painting happens on the GUI thread only. A store lives while a cache
    // draws from it.
    struct Shared {
        std::string group;
        Fitting fitting;
        std::weak_ptr<Texts> texts;
    };
    static std::vector<Shared> stores;
    std::shared_ptr<Texts> found;
    for (auto it = stores.begin(); it != stores.end();) {
        std::shared_ptr<Texts> texts = it->texts.lock();
        if (!texts) {
            it = stores.erase(it);
            continue;
        }
        if (!found && it->group == group && it->fitting == fitting && texts->font == font)
            found = std::move(texts);
        ++it;
    }
    if (!found) {
        found = MakeTexts(font, kMaxSharedEntries);
        stores.push_back({group, fitting, found});
    }
    return found;
}

void CellTextCache::Clear() {
    if (!texts_)
        return;
    texts_->columns.clear();
    texts_->size = 0;
}

void CellTextCache::UseFont(const QFont& font) {
    if (texts_ && font == texts_->font)
        return;
    texts_ = group_.empty() ? MakeTexts(font, kMaxEntries) : SharedTexts(group_, fitting_, font);
}

QString CellTextCache::FittedText(const QFont& font, const QString& text, int width) const {
    const QFontMetrics metrics(font);
    if (fitting_ == Fitting::ElideRight)
        return metrics.elidedText(text, Qt::ElideRight, width);
    return QString::fromUtf8(FitTextWithEllipsis(metrics, text.toUtf8().constData(), width, 0));
}

const QStaticText& CellTextCache::Fit(Entry& entry, const QString& text, int width, bool fit) {
    if (entry.advance < 0) {
        // The whole text laid out once; its width decides whether it fits
        // (the layout's width leaves out trailing blanks: those texts are
        // measured apart).
        entry.whole.setTextFormat(Qt::PlainText);
        entry.whole.setText(text);
        entry.whole.prepare(QTransform(), texts_->font);
        ++layouts_;
        entry.advance = text.back().isSpace() ? QFontMetrics(texts_->font).horizontalAdvance(text)
                                              : qRound(entry.whole.size().width());
    }
    // A text is fitted only when it is too wide: the whole text serves every
    // width it fits in.
    if (!fit || entry.advance <= width)
        return entry.whole;
    for (const Fitted& f : entry.fitted) {
        if (f.width == width)
            return f.shown;
    }
    Fitted* taken = nullptr;
    if (entry.fitted.size() < static_cast<size_t>(kFittedWidths)) {
        taken = &entry.fitted.emplace_back();
    } else {
        taken = &entry.fitted[static_cast<size_t>(entry.nextFitted)];
        entry.nextFitted = (entry.nextFitted + 1) % kFittedWidths;
    }
    Fitted& slot = *taken;
    slot.width = width;
    slot.shown.setTextFormat(Qt::PlainText);
    slot.shown.setText(FittedText(texts_->font, text, width));
    slot.shown.prepare(QTransform(), texts_->font);
    ++layouts_;
    return slot.shown;
}

void CellTextCache::Draw(QPainter& painter, const QRect& rect, int column, const QString& text, const QFont& font,
                         bool fit, const QRect& clip) {
    if (text.isEmpty() || rect.width() <= 0 || column < 0)
        return;
    if (HasControlCharacter(text)) {
        painter.save();
        painter.setClipRect(clip);
        QString shown = text;
        if (fit && QFontMetrics(font).horizontalAdvance(text) > rect.width())
            shown = FittedText(font, text, rect.width());
        painter.setFont(font);
        painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
        painter.restore();
        return;
    }
    UseFont(font);
    Texts& texts = *texts_;
    if (texts.size >= texts.maxEntries)
        Clear();
    if (texts.columns.size() <= static_cast<size_t>(column))
        texts.columns.resize(static_cast<size_t>(column) + 1);
    QHash<QString, Entry>& entries = texts.columns[static_cast<size_t>(column)];
    auto it = entries.find(text);
    if (it == entries.end()) {
        it = entries.insert(text, Entry{});
        ++texts.size;
    }
    const QStaticText& shown = Fit(*it, text, rect.width(), fit);
    // Where drawText puts one line centred in rect.
    const QPointF topLeft(rect.left(), rect.top() + (rect.height() - texts.lineHeight) / 2);
    // A fitted text stays inside rect; a clip (a saved and restored painter
    // state, dear at a few thousand cells a paint) only for a text that
    // could reach out of its cell.
    const bool inside = (fit || it->advance <= rect.width()) && texts.lineHeight <= rect.height() &&
                        clip.contains(rect);
    if (!inside) {
        painter.save();
        painter.setClipRect(clip);
    }
    // The painter keeps a font set for the cell before (drawStaticText lays
    // the text out again for a font that differs from it by ==).
    if (painter.font() != texts.font)
        painter.setFont(texts.font);
    painter.drawStaticText(topLeft, shown);
    if (!inside)
        painter.restore();
}

void CellTextCache::SetPen(QPainter& painter, const QColor& color) {
    for (const auto& [c, pen] : pens_) {
        if (c == color) {
            painter.setPen(pen);
            return;
        }
    }
    if (pens_.size() >= kMaxPens)
        pens_.clear();
    pens_.emplace_back(color, QPen(color));
    painter.setPen(pens_.back().second);
}
