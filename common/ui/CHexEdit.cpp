/*
 * Refuses the whole insertion if one character fails; a pure deletion passes.
 */
#include "CHexEdit.h"

#include "EditCharRules.h"

bool CHexEdit::Accepts(int, const QString& inserted) const {
    for (const char32_t c : inserted.toStdU32String())
        if (!IsHexEditChar(c))
            return false;
    return true;
}
