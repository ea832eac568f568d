#pragma once
// The laid-out texts of a list view's cells. Laying out (shaping) a cell's
// text is most of what painting a list costs, so a view lays out each text
// it shows once, keeps it as a QStaticText, and later paints draw it as it
// is. Entries are keyed by the column and the cell's text, so a cell that
// shows another text (new records, a refilter, a moved window) can never
// draw a stale one, and texts that repeat down a column (module, message and
// type names) are laid out once for the page. An entry keeps the width it was
// fitted to; another width fits it again. A font change empties the cache,
// and past kMaxEntries it starts empty again, so it stays a few pages large.
//
// Drawn texts look as QPainter::drawText draws them with AlignLeft |
// AlignVCenter | TextSingleLine; a text holding a control character (tab,
// line break) is drawn that way, uncached.
#include <QFont>
#include <QHash>
#include <QStaticText>
#include <QString>

#include <vector>

class QPainter;
class QRect;

class CellTextCache {
public:
    static constexpr int kMaxEntries = 1024;

    // Draws a cell's text in rect (the caller clips to the cell). With fit,
    // a text wider than rect ends in an ellipsis (FitTextWithEllipsis).
    // The painter's pen is the text's colour; font is the cell's.
    void Draw(QPainter& painter, const QRect& rect, int column, const QString& text, const QFont& font, bool fit);
    void Clear();
    // Entries held (for tests).
    int Size() const { return size_; }
    // Texts laid out since the cache was made (for tests).
    int64_t Layouts() const { return layouts_; }

private:
    struct Entry {
        QStaticText shown;
        int width = -1;
        int advance = -1;
        bool fitted = false;
    };
    void UseFont(const QFont& font);
    void Fit(Entry& entry, const QString& text, int width, bool fit);

    std::vector<QHash<QString, Entry>> columns_;
    QFont font_;
    bool hasFont_ = false;
    qreal lineHeight_ = 0;
    int size_ = 0;
    int64_t layouts_ = 0;
};
