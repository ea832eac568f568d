#include "TclHighlighter.h"

#include <string_view>

#include "TclTokenizer.h"

TclHighlighter::TclHighlighter(QTextDocument* document) : QSyntaxHighlighter(document) {}

QColor TclHighlighter::FromColorRef(uint32_t colour) {
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

void TclHighlighter::highlightBlock(const QString& text) {
    ++coloured_;
    static const QColor number = FromColorRef(kTclNumberColour);
    static const QColor comment = FromColorRef(kTclCommentColour);
    const std::u16string_view view(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()));
    for (const TclColourSpan& span : ScanTclColours<char16_t>(view))
        setFormat(span.start, span.length, span.kind == TclTokenKind::Number ? number : comment);
}
