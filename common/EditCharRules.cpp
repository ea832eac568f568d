/*
 * Decides which characters two filtering edits accept, keeping no state: the caller passes the
 * count in and stores the one returned.
 */
#include "EditCharRules.h"

#include <algorithm>

std::optional<int> NumEditAfterChar(int count, char32_t c) {
    if (c >= U'0' && c <= U'9')
        return count + 1;
    if (c == U'-' && count == 0)
        return 1;
    return std::nullopt;
}

int NumEditAfterBackspace(int count, int selectionLength) {
    if (count <= 0)
        return count;
    // An empty selection still removes one character.
    return std::max(0, count - std::max(1, selectionLength));
}

std::optional<int> NumEditAfterEdit(int count, int removed, std::u32string_view inserted) {
    if (inserted.empty())
        return removed > 0 ? NumEditAfterBackspace(count, removed) : count;
    // Pasting "-5" at count 0 gives 1, then 2; at count 3 the minus refuses the whole paste.
    for (const char32_t c : inserted) {
        const auto next = NumEditAfterChar(count, c);
        if (!next)
            return std::nullopt;
        count = *next;
    }
    return count;
}

bool IsHexEditChar(char32_t c) {
    return (c >= U'0' && c <= U'9') || (c >= U'a' && c <= U'f') || (c >= U'A' && c <= U'F') || c == U'.' ||
           c == U'%' || c == U'\'';
}
