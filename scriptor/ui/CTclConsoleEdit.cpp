/*
 * Routes keys and pasted text through the console input model before the plain-text edit sees
 * them. Each key is either consumed by the model, which ends the handling, or falls through to the
 * base class, which does the actual editing. Without a model the control behaves as an ordinary
 * plain-text edit. The model reads and changes the text through the overrides here.
 */
#include "CTclConsoleEdit.h"

#include <QKeyEvent>
#include <QTextCursor>

CTclConsoleEdit::CTclConsoleEdit(QWidget* parent) : QPlainTextEdit(parent) {
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setUndoRedoEnabled(false);
    QFont font(QStringLiteral("Monospace"));
    font.setStyleHint(QFont::TypeWriter);
    setFont(font);
}

QString CTclConsoleEdit::Text() const {
    return toPlainText();
}

void CTclConsoleEdit::SetText(const QString& text) {
    setPlainText(text);
}

int CTclConsoleEdit::SelectionEnd() const {
    return textCursor().selectionEnd();
}

void CTclConsoleEdit::SetCaret(int position) {
    QTextCursor cursor = textCursor();
    // Qt rejects a position outside the document, so it is clamped: with 10 characters, 25 becomes
    // 10 and -1 becomes 0.
    cursor.setPosition(std::clamp(position, 0, static_cast<int>(toPlainText().size())));
    setTextCursor(cursor);
    ensureCursorVisible();
}

void CTclConsoleEdit::keyPressEvent(QKeyEvent* event) {
    if (!model_) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        ensureCursorVisible();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        model_->OnEnter();
        return;
    case Qt::Key_Backspace:
        // The second check runs only when the first declines the key, so the order matters if both
        // would act.
        if (model_->SwallowDeleteOrBackspaceKey() || model_->SwallowBackspaceChar())
            return;
        break;
    case Qt::Key_Delete:
        if (model_->SwallowDeleteOrBackspaceKey())
            return;
        break;
    case Qt::Key_Left:
        if (model_->SwallowLeft())
            return;
        break;
    case Qt::Key_Home:
        model_->Home();
        return;
    case Qt::Key_Up:
        model_->HistoryUp();
        return;
    case Qt::Key_Down:
        model_->HistoryDown();
        return;
    default:
        // Modifier keys have no text and Ctrl combinations give control characters, so neither
        // counts as typing.
        if (!event->text().isEmpty() && event->text().at(0).isPrint())
            model_->BeforeTyping();
        break;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void CTclConsoleEdit::insertFromMimeData(const QMimeData* source) {
    // Pasted and dropped text does not pass the printable-key test above, so the model is told
    // here before the insertion.
    if (model_)
        model_->BeforeTyping();
    QPlainTextEdit::insertFromMimeData(source);
}
