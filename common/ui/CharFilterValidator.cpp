/*
 * Reduces each text proposed for the line edit to one removed run and one inserted run, measured
 * against the last text seen, and lets the subclass accept or refuse it. validate() only judges
 * and remembers what it let through. TextEdited then reports the change through Taken, which works
 * because text_ keeps the old text until textChanged arrives.
 */
#include "CharFilterValidator.h"

#include <QLineEdit>

#include <algorithm>

namespace {
// The characters taken out of `before` and put into `after`: what lies
// between their common start and their common end.
void Diff(const QString& before, const QString& after, int& removed, QString& inserted) {
    const qsizetype shorter = std::min(before.size(), after.size());
    qsizetype start = 0;
    while (start < shorter && before[start] == after[start])
        ++start;
    qsizetype end = 0;
    // The bound shorter - start keeps the common end from overlapping the common start: "aa" to
    // "aaa" gives start 2 and end 0, so one "a" counts as inserted.
    while (end < shorter - start && before[before.size() - 1 - end] == after[after.size() - 1 - end])
        ++end;
    removed = static_cast<int>(before.size() - start - end);
    inserted = after.mid(start, after.size() - start - end);
}
} // namespace

CharFilterValidator::CharFilterValidator(QLineEdit* edit) : QValidator(edit), text_(edit->text()) {
    edit->setValidator(this);
    // textEdited (the user's changes only) comes before textChanged.
    connect(edit, &QLineEdit::textEdited, this, [this](const QString& text) { TextEdited(text); });
    connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) {
        pending_ = false;
        text_ = text;
    });
}

QValidator::State CharFilterValidator::validate(QString& input, int&) const {
    if (input == text_)
        return Acceptable;
    int removed = 0;
    QString inserted;
    Diff(text_, input, removed, inserted);
    if (!Accepts(removed, inserted))
        return Invalid;
    validated_ = input;
    pending_ = true;
    return Acceptable;
}

void CharFilterValidator::TextEdited(const QString& text) {
    if (!pending_ || text != validated_)
        return;
    int removed = 0;
    QString inserted;
    Diff(text_, text, removed, inserted);
    Taken(removed, inserted);
}
