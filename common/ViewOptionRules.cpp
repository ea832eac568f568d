/*
 * Applies the choices made in the view option dialogs to values the caller passes in, and converts
 * between tree depths and the items of the depth list; no state is kept between calls.
 */
#include "ViewOptionRules.h"

void ApplyPsWindowStyle(int style, bool l1ValidationMode,
                        const std::vector<std::pair<int32_t, int>>& moduleChecks,
                        std::map<int32_t, int32_t>& windowMap) {
    if (style == 1) {
        windowMap[kIntegratedViewKey] = 0;
        if (l1ValidationMode)
            for (int32_t key = -2; key >= -21; --key)
                windowMap[key] = 0;
        // Module rows come last, so a row's check wins over a zero set above for the same key.
        for (const auto& [module, checked] : moduleChecks)
            windowMap[module] = checked ? 1 : 0;
        return;
    }
    for (auto& [key, value] : windowMap) {
        if (key == kIntegratedViewKey)
            value = 5;
        else if (key >= -99 && key != kAirMessageViewKey)
            value = 0;
    }
}

void ApplyColumnChecks(const std::vector<bool>& checked, std::vector<int32_t>& widths) {
    // Widths {80, 0, 60} with checks {on, on, off} become {80, 100, 0}; the hidden column's old
    // width is not kept.
    for (size_t i = 0; i < widths.size() && i < checked.size(); ++i) {
        if (widths[i] != 0 && !checked[i])
            widths[i] = 0;
        else if (widths[i] == 0 && checked[i])
            widths[i] = 100;
    }
}

int ExpandDepthToItem(int depth) {
    return depth <= 4 ? depth : 5;
}

std::optional<int> ExpandTextToDepth(const std::string& text) {
    if (text == "All")
        return kExpandAllDepth;
    // The text counts from one and the depth from zero: "1" gives 0, "5" gives 4.
    if (text.size() == 1 && text[0] >= '1' && text[0] <= '5')
        return text[0] - '1';
    return std::nullopt;
}
