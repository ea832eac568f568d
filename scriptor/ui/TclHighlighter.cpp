/*
 * Turns the spans ScanTclColours finds in a text block into foreground colours, counting every
 * block Qt hands over.
 */
#include "TclHighlighter.h"

#include <string_view>

#include "ControlSupport.h"
#include "TclTokenizer.h"

TclHighlighter::TclHighlighter(QTextDocument* document) : QSyntaxHighlighter(document) {}

void TclHighlighter::highlightBlock(const QString& text) {
    ++coloured_;
    static const QColor number = ToQColor(kTclNumberColour);
    static const QColor comment = ToQColor(kTclCommentColour);
    // Borrows the UTF-16 buffer without copying; span offsets count the same code units setFormat
    // takes.
    const std::u16string_view view(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()));
    for (const TclColourSpan& span : ScanTclColours<char16_t>(view))
        setFormat(span.start, span.length, span.kind == TclTokenKind::Number ? number : comment);
}
