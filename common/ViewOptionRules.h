#pragma once
// What the view option dialogs do to the values their callers own: the PS
// message window style and its window map, the visible columns of a list
// view and the depth a decoded-message tree opens to.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// ------------------------------------------------------------ "Options"
// Window-map keys of the PS views: -1 the integrated view, -2 to -21 the
// named-filter views, -50 the air-message view.
inline constexpr int32_t kIntegratedViewKey = -1;
inline constexpr int32_t kAirMessageViewKey = -50;

// Style 1 (one window per module): key -1 becomes 0, in L1 validation mode
// (mode 4) keys -2 down to -21 too, then every module row sets its key to
// its check (0 or 1). Style 0 (a single window): only keys already in the
// map are rewritten: -1 gets 5, every other key from -99 upward except -50
// gets 0; -50 and keys below -99 keep their values.
void ApplyPsWindowStyle(int style, bool l1ValidationMode,
                        const std::vector<std::pair<int32_t, int>>& moduleChecks,
                        std::map<int32_t, int32_t>& windowMap);

// ------------------------------------------------------- "Customize ..."
// For every column of widths that has a row: a visible column (width not 0)
// that was unchecked gets width 0, a hidden one that was checked gets 100;
// the others, and columns without a row, keep their widths.
void ApplyColumnChecks(const std::vector<bool>& checked, std::vector<int32_t>& widths);

// ------------------------------------------------ "Customize Expand ..."
// Items of the depth list and the depth that stands for "All".
inline constexpr int kExpandAllDepth = 500;
// The item shown for a depth: the depth itself up to 4, else 5 ("All").
int ExpandDepthToItem(int depth);
// The depth for an item text: "All" 500, "1" to "5" one less; nothing for
// any other text.
std::optional<int> ExpandTextToDepth(const std::string& text);
