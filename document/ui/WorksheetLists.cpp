/*
 * Decides whether the four worksheet lists can be used together and answers questions about single
 * window maps. The list check comes before indexing: callers use one worksheet index for all four
 * lists, which holds only when the returned text is empty. The map functions keep no state and
 * work only on what they are given.
 */
#include "WorksheetLists.h"

#include "RegData.h"

std::string WorksheetListsProblem(const RegData& s, int index) {
    const size_t sizes[4] = {s.viewMaps.size(), s.listViewMaps.size(), s.emViewMaps.size(),
                             s.auxViewMaps.size()};
    // Emptiness is tested first because four empty lists have equal lengths and would otherwise be
    // reported as a worksheet number out of range.
    for (size_t size : sizes) {
        if (size == 0)
            return kEmptyWindowMapText;
    }
    if (sizes[1] != sizes[0] || sizes[2] != sizes[0] || sizes[3] != sizes[0]) {
        return "The worksheets cannot be used: their window lists differ in length (" +
               std::to_string(sizes[0]) + ", " + std::to_string(sizes[1]) + ", " + std::to_string(sizes[2]) +
               " and " + std::to_string(sizes[3]) + " entries).";
    }
    if (index < 0 || static_cast<size_t>(index) >= sizes[0]) {
        // The index counts from 0 and the text from 1: index 3 with three worksheets gives
        // "Worksheet 4 does not exist: there are 3 worksheets."
        return "Worksheet " + std::to_string(index + 1) + " does not exist: there are " +
               std::to_string(sizes[0]) + " worksheets.";
    }
    return {};
}

// The state and mode are tested per kind: state 3 with mode 5 reopens kAuxStatistics but not
// kAuxMsc, which needs state 2 or 5. An unknown kind never reopens.
bool AuxWindowReopens(int kind, int state, int mode) {
    const bool modeOneToFiveOrSeven = (mode >= 1 && mode <= 5) || mode == 7;
    switch (kind) {
    case kAuxEventView:
        return (state == 2 || state == 5) && mode >= 1 && mode <= 4;
    case kAuxMsc:
        return (state == 2 || state == 5) && ((mode >= 1 && mode <= 4) || mode == 7);
    case kAuxStatistics:
    case kAuxException:
        return (state == 2 || state == 3) && modeOneToFiveOrSeven;
    case kAuxComments:
    case kAuxTclEditor:
    case kAuxGdiSnapshot:
    case kAuxTxPower:
    case kAuxSleepMode:
        return true;
    default:
        return false;
    }
}

bool MapShowsAnyView(const WindowMap& map) {
    for (const auto& [id, placement] : map.views) {
        if (placement.showState == kShowStateShown)
            return true;
    }
    return false;
}

bool MapShowsView(const WindowMap& map, int32_t id) {
    const auto it = map.views.find(id);
    return it != map.views.end() && it->second.showState == kShowStateShown;
}

ViewPlacement NewViewPlacement(const WindowPlacement& placement, int32_t showState) {
    ViewPlacement p;
    p.placement = placement;
    p.splitA = 1;
    p.splitB = 200;
    p.showState = showState;
    p.splitC = 0;
    p.splitD = 0;
    return p;
}

bool SaveScrollPosition(WindowMap* map, int32_t key, int32_t horizontal, int32_t vertical) {
    if (!map)
        return false;
    const auto found = map->views.find(key);
    if (found == map->views.end())
        return false;
    found->second.splitC = horizontal;
    found->second.splitD = vertical;
    return true;
}

bool RestoreScrollPosition(const WindowMap* map, int32_t key, int32_t& horizontal, int32_t& vertical) {
    if (!map)
        return false;
    const auto found = map->views.find(key);
    if (found == map->views.end())
        return false;
    horizontal = found->second.splitC;
    vertical = found->second.splitD;
    return true;
}
