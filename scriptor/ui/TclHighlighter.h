#pragma once
// The script editor's colouring: numbers red and comments dark green, by the
// rules of ScanTclColours, one text block (line) at a time. The text
// document asks again only for the blocks an edit touched (a pasted text:
// all its lines), so typing colours one line. BlocksColoured counts the
// blocks coloured so far.
#include <QSyntaxHighlighter>

#include <cstdint>

class TclHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    explicit TclHighlighter(QTextDocument* document);

    int64_t BlocksColoured() const { return coloured_; }

protected:
    void highlightBlock(const QString& text) override;

private:
    int64_t coloured_ = 0;
};
