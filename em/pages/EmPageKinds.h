#pragma once
// The sixteen page kinds of the engineering-mode windows: each kind's window
// title and its pages in tab order (class name, dialog, tab title), and the
// refresh timer that reaches the kind's active page. Kind 0 and any other
// value name a sheet with no page.
#include <cstdint>
#include <vector>

struct EmPageEntry {
    const char* className;
    int dialog;
    const char* tabTitle;
};

struct EmKindEntry {
    int kind;
    const char* windowTitle;
    std::vector<EmPageEntry> pages;
};

// Private messages of the pages: restore (0x485) and store (0x486) the
// scroll positions of the page kind.
inline constexpr int kEmRestoreScrollMessage = 0x485;
inline constexpr int kEmStoreScrollMessage = 0x486;
// The refresh timers of the main frame: 500 ms for every kind but 12 and 14,
// 200 ms for kind 12; kind 14 is never refreshed.
inline constexpr int kEmRefreshTimer = 122;
inline constexpr int kEmFastRefreshTimer = 278;

// The kinds 1 to 16 in order.
const std::vector<EmKindEntry>& EmKinds();
// The kind's pages (none for a kind outside 1 to 16).
const std::vector<EmPageEntry>& EmPagesOfKind(int kind);
// The kind's window title (empty for a kind outside 1 to 16).
const char* EmKindTitle(int kind);
// The timer that refreshes the kind's active page: 122, 278 for kind 12, 0
// (none) for kind 14 and kinds outside 1 to 16.
int EmRefreshTimerOfKind(int kind);
