/*
 * Keeps the character count of a signed-number edit: Accepts only tests whether NumEditAfterEdit
 * yields a new count, Taken stores it, and a refused edit changes nothing.
 */
#include "CNumEdit.h"

#include "EditCharRules.h"

namespace {
std::optional<int> CountAfter(int count, int removed, const QString& inserted) {
    const std::u32string chars = inserted.toStdU32String();
    return NumEditAfterEdit(count, removed, chars);
}
} // namespace

bool CNumEdit::Accepts(int removed, const QString& inserted) const {
    return CountAfter(count_, removed, inserted).has_value();
}

void CNumEdit::Taken(int removed, const QString& inserted) {
    if (const auto count = CountAfter(count_, removed, inserted))
        count_ = *count;
}
