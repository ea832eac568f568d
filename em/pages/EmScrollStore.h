#pragma once
// Where the engineering-mode pages keep their scroll positions: the window
// map of the current worksheet (its entries keyed by page kind or graph id;
// SaveScrollPosition / RestoreScrollPosition of document/ui/WorksheetLists).
struct WindowMap;

class EmScrollStore {
public:
    virtual ~EmScrollStore() = default;
    // The current worksheet's map of engineering-mode windows; null when
    // there is none (no document, unusable worksheet lists).
    virtual WindowMap* CurrentMap() = 0;
};
