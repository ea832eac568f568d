#pragma once
// The four worksheet lists of the settings (viewMaps, listViewMaps,
// emViewMaps, auxViewMaps), one WindowMap per worksheet each, and the rules
// the worksheet operations share: whether the lists can serve a worksheet,
// which auxiliary windows a worksheet opens again, and the placement queries.
#include <string>

#include "SettingsTypes.h"

class RegData;

// The message of an empty list.
inline constexpr const char* kEmptyWindowMapText = "The size of WindowMap is 0.";

// Why the four lists cannot serve worksheet index: kEmptyWindowMapText when
// one is empty, a text naming the lengths when they differ, a text naming
// the index when it lies outside them; empty when they can.
std::string WorksheetListsProblem(const RegData& settings, int index);

// The kinds of the auxiliary windows (view ids of the auxViewMaps entries).
enum AuxWindowKind : int {
    kAuxEventView = 0,
    kAuxMsc = 1,
    kAuxComments = 2,
    kAuxTclEditor = 3,
    kAuxGdiSnapshot = 4,
    kAuxStatistics = 5,
    kAuxException = 6,
    kAuxTxPower = 7,
    kAuxSleepMode = 8,
    kAuxKindCount = 9,
};
// Whether a worksheet whose entry of the kind is shown opens that window
// again in the application's logging state and mode.
bool AuxWindowReopens(int kind, int state, int mode);

// Engineering-mode graph n is view id kEmGraphIdBase + n (n = 0..255).
inline constexpr int32_t kEmGraphIdBase = 0x10000;
inline constexpr int kEmKindCount = 16;

// True when the map has an entry with show state 5 (of the id, when given).
bool MapShowsAnyView(const WindowMap& map);
bool MapShowsView(const WindowMap& map, int32_t id);
// A new entry: the placement with (1, 200, showState, 0, 0).
ViewPlacement NewViewPlacement(const WindowPlacement& placement, int32_t showState);

// The scroll store of the engineering-mode pages and graphs: the entry of
// the key (page kind or graph id) keeps the horizontal position in splitC and
// the vertical one in splitD. A missing map or key changes nothing and
// restores nothing (false).
bool SaveScrollPosition(WindowMap* map, int32_t key, int32_t horizontal, int32_t vertical);
bool RestoreScrollPosition(const WindowMap* map, int32_t key, int32_t& horizontal, int32_t& vertical);
