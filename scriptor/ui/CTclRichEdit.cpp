/*
 * Edits one Tcl script as plain text and keeps three things in step: the text document's modified
 * flag, the marked_ flag and the title. An edit raises the document's modification signal, which
 * sets marked_ and asks for the mark; a successful load or save clears both flags again. Key,
 * focus and mouse handlers change the caret or text first and write the title afterwards, because
 * ShowCaretLine reads the caret as it stands at that moment.
 */
#include "CTclRichEdit.h"

#include <QKeyEvent>
#include <QTextBlock>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "CTclDocument.h"
#include "TclHighlighter.h"

CTclRichEdit::CTclRichEdit(QWidget* parent) : QPlainTextEdit(parent), highlighter_(new TclHighlighter(document())) {
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setTabChangesFocus(false);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    connect(document(), &QTextDocument::modificationChanged, this, &CTclRichEdit::OnModificationChanged);
}

CTclDocument* CTclRichEdit::Document() const {
    return document_ ? document_ : CTclDocument::Current();
}

bool CTclRichEdit::IsModified() const {
    return document()->isModified();
}

void CTclRichEdit::SetModified(bool modified) {
    document()->setModified(modified);
}

// The document's flag can go back to clean through undo and then become modified again; marked_
// stays set through that, so MarkRequested is not repeated until LoadFile or SaveFile clears it.
void CTclRichEdit::OnModificationChanged(bool modified) {
    if (modified && !marked_) {
        marked_ = true;
        emit MarkRequested();
    }
}

bool CTclRichEdit::LoadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    QString content = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    // The limit counts UTF-16 units of the decoded text, not bytes of the file.
    if (content.size() > kTextLimit)
        content.truncate(kTextLimit);
    setPlainText(content);
    SetModified(false);
    marked_ = false;
    return true;
}

bool CTclRichEdit::SaveFile(const std::string& path) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    const QByteArray bytes = toPlainText().toUtf8();
    out.write(bytes.constData(), bytes.size());
    // Closing flushes the buffered bytes, so a write that fails late shows in the stream state
    // tested next. On failure both flags stay as they were and the page still counts as changed.
    out.close();
    if (!out)
        return false;
    SetModified(false);
    marked_ = false;
    return true;
}

int CTclRichEdit::CaretLine() const {
    QTextCursor cursor = textCursor();
    const int end = cursor.selectionEnd();
    return document()->findBlock(end).blockNumber() + 1;
}

void CTclRichEdit::ShowCaretLine() {
    CTclDocument* doc = Document();
    if (!doc)
        return;
    char line[32];
    std::snprintf(line, sizeof line, ", Line:%d", CaretLine());
    // Without a path the title still carries the line, as in "Tcl Editor - , Line:1".
    doc->SetTitle("Tcl Editor - " + (path_ ? *path_ : std::string()) + line);
}

void CTclRichEdit::SelectAndShowLine(int start, int end) {
    QTextCursor cursor(document());
    cursor.setPosition(start);
    // The anchor stays at start and the caret lands on end, so the title shows the line of end.
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    ensureCursorVisible();
    ShowCaretLine();
}

bool CTclRichEdit::SelectLine(int line) {
    if (line < 1)
        return false;
    const QTextBlock block = document()->findBlockByNumber(line - 1);
    if (!block.isValid())
        return false;
    // A block's length includes its paragraph separator, which the -1 leaves out. "puts hi" at
    // position 10 has length 8 and is selected from 10 to 17; an empty line selects nothing.
    SelectAndShowLine(block.position(), block.position() + block.length() - 1);
    return true;
}

namespace {
bool IsCtrlKey(const QKeyEvent* event, int key) {
    return event->key() == key && (event->modifiers() & Qt::ControlModifier);
}
} // namespace

bool CTclRichEdit::event(QEvent* event) {
    // Ctrl+S and Ctrl+F belong to the script, not to the program's menu
    // shortcuts of the same keys.
    if (event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (IsCtrlKey(key, Qt::Key_S) || IsCtrlKey(key, Qt::Key_F)) {
            // Accepting the override makes Qt send the same key again as an ordinary key press,
            // which keyPressEvent then handles.
            event->accept();
            return true;
        }
    }
    return QPlainTextEdit::event(event);
}

void CTclRichEdit::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Tab && event->modifiers() == Qt::NoModifier) {
        // insertText replaces a selection, so Tab over selected text leaves a single tab.
        QTextCursor cursor = textCursor();
        cursor.insertText(QStringLiteral("\t"));
        setTextCursor(cursor);
        ShowCaretLine();
        return;
    }
    if (IsCtrlKey(event, Qt::Key_F)) {
        emit FindRequested();
        return;
    }
    if (IsCtrlKey(event, Qt::Key_S)) {
        if (CTclDocument* doc = Document())
            doc->SaveCurrentPage();
        ShowCaretLine();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
    ShowCaretLine();
}

void CTclRichEdit::focusInEvent(QFocusEvent* event) {
    QPlainTextEdit::focusInEvent(event);
    ShowCaretLine();
}

void CTclRichEdit::mousePressEvent(QMouseEvent* event) {
    QPlainTextEdit::mousePressEvent(event);
    ShowCaretLine();
}
