// The editor's colouring rules as a table, and the highlighter colouring
// only what an edit touched.
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTest>

#include "QtTestEnvironment.h"
#include "TclHighlighter.h"
#include "TclTokenizer.h"

namespace {
using Kind = TclTokenKind;
}

// Compares the scanner's colour spans with a table, then counts how many blocks the highlighter
// colours after loading, typing and pasting. The scanner works on plain text without a widget,
// while the highlighter is observed through a live document's block formats and its running count.
TEST(TclTokenizerTest, NumbersAndCommentsAreColouredEverythingElseIsPlain) {
    struct Case {
        const char* text;
        // A span is start, length and kind. In "12ag" the number takes in the hexadecimal digit a
        // and stops at g, giving length 3. In "x12#y" the digits belong to a word and stay plain,
        // while the # starts a comment even in mid-word. A comment ends before the line break,
        // with \r left out too.
        std::vector<TclColourSpan> spans;
    } cases[] = {
        {"set a 0x1F # note", {{6, 4, Kind::Number}, {11, 6, Kind::Comment}}},
        {"abc123", {}},
        {"12ab", {{0, 4, Kind::Number}}},
        {"12ag", {{0, 3, Kind::Number}}},
        {"a#b c", {{1, 4, Kind::Comment}}},
        {"x12#y\nputs 7", {{3, 2, Kind::Comment}, {11, 1, Kind::Number}}},
        {"_v9 $x(3) -5", {{7, 1, Kind::Number}, {11, 1, Kind::Number}}},
        {"# all\r\nset", {{0, 5, Kind::Comment}}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScanTclColours(std::string_view(c.text)), c.spans) << c.text;
    // The same rules must hold for 16-bit characters, the form in which Qt keeps its text.
    EXPECT_EQ(ScanTclColours<char16_t>(u"set n 42"), (std::vector<TclColourSpan>{{6, 2, Kind::Number}}));
}

TEST(TclTokenizerTest, TheHighlighterColoursOnlyTheBlocksAnEditTouches) {
    QPlainTextEdit edit;
    auto* highlighter = new TclHighlighter(edit.document());
    QStringList lines;
    for (int i = 0; i < 100; ++i)
        lines.push_back(QString("set v%1 %1 ;# line").arg(i));
    edit.setPlainText(lines.join('\n'));
    EXPECT_GE(highlighter->BlocksColoured(), 100);
    // Blocks count from 0, so this is the line "set v5 5 ;# line". The 5 in v5 stays plain, the
    // number starts at 7, and the comment follows as the second format.
    const QTextBlock fifth = edit.document()->findBlockByNumber(5);
    const auto formats = fifth.layout()->formats();
    ASSERT_EQ(formats.size(), 2);
    EXPECT_EQ(formats[0].start, 7);
    EXPECT_EQ(formats[0].format.foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(formats[1].format.foreground().color(), QColor(0, 0x7F, 0));

    // Typing one character colours its line only.
    const int64_t before = highlighter->BlocksColoured();
    QTextCursor cursor(fifth);
    cursor.movePosition(QTextCursor::EndOfBlock);
    edit.setTextCursor(cursor);
    QTest::keyClick(&edit, Qt::Key_7);
    EXPECT_EQ(highlighter->BlocksColoured() - before, 1);

    // A pasted text is coloured whole.
    const int64_t beforePaste = highlighter->BlocksColoured();
    edit.textCursor().insertText("\nputs 1\nputs 2 # two\nputs 3");
    // The text is inserted at the end of block 5 and starts with a newline, so that block and
    // three new ones are touched, four in all. One extra pass is tolerated; colouring the whole
    // document again is not.
    EXPECT_GE(highlighter->BlocksColoured() - beforePaste, 4);
    EXPECT_LE(highlighter->BlocksColoured() - beforePaste, 5);
    const QTextBlock pasted = edit.document()->findBlockByNumber(7);
    ASSERT_EQ(pasted.text(), "puts 2 # two");
    ASSERT_EQ(pasted.layout()->formats().size(), 2);
    EXPECT_EQ(pasted.layout()->formats()[1].start, 7);
}
