#pragma once
// The laid-out texts of a list view's cells. Laying out (shaping) a cell's
// text is most of what painting a list costs, so a view lays out each text
// it shows once, keeps it as a QStaticText, and later paints draw it as it
// is. Entries are keyed by the column and the cell's text, so a cell that
// shows another text (new records, a refilter, a moved window) can never
// draw a stale one, and texts that repeat down a column (module, message and
// type names) are laid out once for the page. A text too wide for its cell
// is fitted to the cell's width; an entry keeps its fitted forms for a few
// widths (views that share a store show their columns at widths of their
// own), the oldest giving way to a new one. A font change empties the cache,
// and past kMaxEntries it starts empty again, so it stays a few pages large.
//
// Views that show the same kind of rows share their laid-out texts: caches
// made with the same group name draw from one store per font, so windows
// that show the same page of a log (every view a sync token moves) lay out
// each of its texts once between them, not once each. A shared store holds
// kMaxSharedEntries before it starts empty again.
//
// Drawn texts look as QPainter::drawText draws them with AlignLeft |
// AlignVCenter | TextSingleLine; a text holding a control character (tab,
// line break) is drawn that way, uncached.
#include <QColor>
#include <QFont>
#include <QHash>
#include <QPen>
#include <QStaticText>
#include <QString>

#include <memory>
#include <string>
#include <vector>

class QPainter;
class QRect;

class CellTextCache {
public:
    static constexpr int kMaxEntries = 1024;
    static constexpr int kMaxSharedEntries = 8192;

    // How a text too wide for its cell is fitted: ending in the views' own
    // ellipsis (FitTextWithEllipsis), or elided at its right as item views
    // elide (QFontMetrics::elidedText).
    enum class Fitting { Ellipsis, ElideRight };

    // A cache of its own.
    CellTextCache() = default;
    // A cache sharing its texts with the other caches of group (per font and
    // fitting).
    explicit CellTextCache(std::string group, Fitting fitting = Fitting::Ellipsis);

    // Draws a cell's text in rect, nothing of it outside clip (the cell).
    // With fit, a text wider than rect is fitted to it (the cache's
    // Fitting). The painter's pen is the text's colour; font
    // is the cell's. The painter's font is left set.
    void Draw(QPainter& painter, const QRect& rect, int column, const QString& text, const QFont& font, bool fit,
              const QRect& clip);
    // Sets the painter's pen to a plain pen of color: a pen made once a
    // colour (making a pen for every cell costs an allocation each).
    void SetPen(QPainter& painter, const QColor& color);
    // Empties the texts drawn (a shared store for every cache sharing it).
    void Clear();
    // Entries held (for tests).
    int Size() const { return texts_ ? texts_->size : 0; }
    // Texts this cache laid out since it was made (for tests).
    int64_t Layouts() const { return layouts_; }

private:
    static constexpr int kFittedWidths = 4;
    struct Fitted {
        int width = -1;
        QStaticText shown;
    };
    struct Entry {
        QStaticText whole;
        int advance = -1; // of the whole text; -1 until laid out
        std::vector<Fitted> fitted; // up to kFittedWidths (most texts fit: none)
        int nextFitted = 0;         // the slot a new width takes once all are used
    };
    // The texts laid out in one font.
    struct Texts {
        std::vector<QHash<QString, Entry>> columns;
        QFont font;
        qreal lineHeight = 0;
        int size = 0;
        int maxEntries = kMaxEntries;
    };
    static std::shared_ptr<Texts> MakeTexts(const QFont& font, int maxEntries);
    static std::shared_ptr<Texts> SharedTexts(const std::string& group, Fitting fitting, const QFont& font);
    void UseFont(const QFont& font);
    // text fitted to width as the cache fits.
    QString FittedText(const QFont& font, const QString& text, int width) const;
    // The entry's text as it is drawn in a cell of width.
    const QStaticText& Fit(Entry& entry, const QString& text, int width, bool fit);

    std::string group_; // empty: the cache's own texts
    Fitting fitting_ = Fitting::Ellipsis;
    std::shared_ptr<Texts> texts_;
    // SetPen's pens, by colour (a few: a view's text colours).
    static constexpr size_t kMaxPens = 32;
    std::vector<std::pair<QColor, QPen>> pens_;
    int64_t layouts_ = 0;
};
