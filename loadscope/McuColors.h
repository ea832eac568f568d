#pragma once
// The colours and markers every RAZE window agrees on: the colour key of a
// name (McuColorTable::KeyOf), the colour tables with their palettes and the
// rebuild that keeps colours already given, the interrupt-name test, and the
// user's numbered markers.
//
// Colours are 0x00BBGGRR; a colour of 0 (black) in a table counts as absent.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "SettingsTypes.h"

class McuJobList;

// The task palette (positions 0-177) and the extra-information palette (17).
extern const std::array<ColorRef, 178> kMcuTaskPalette;
extern const std::array<ColorRef, 17> kMcuExtraInfoPalette;
// The colour of the idle task "IDLE".
inline constexpr ColorRef kMcuIdleColor = 180u | (180u << 8) | (180u << 16);
// The first palette position of the function colours.
inline constexpr int kMcuFunctionPaletteStart = 18;

class McuColorTable {
public:
    // The colour key of a name: each byte (as a signed char) shifted in from
    // the right of a 32-bit value, so only the last four bytes count.
    static int32_t KeyOf(const std::string& name);

    // The colour under key, 0 when absent.
    ColorRef ColorOfKey(int32_t key) const;
    ColorRef ColorOf(const std::string& name) const { return ColorOfKey(KeyOf(name)); }

    std::map<int32_t, ColorRef> colors;
    std::string label = "SapColor";
};

// "IRQ" followed by at least one character (ASCII case ignored): true, and
// number = the rest read as hexadecimal (0 when it does not start with a
// hexadecimal digit).
bool IsIrqName(const std::string& name, int& number);

// The colour rebuilds; old holds the colours to keep (non-zero ones only).
// Task and interrupt names in ascending byte order: a kept colour, an
// interrupt's colour by its number, grey for "IDLE", else the task palette
// from position 0. The first name with a key wins; a later one with the same
// key still uses up its palette position.
McuColorTable BuildTaskColorTable(const std::vector<std::string>& names, const McuColorTable& old);
// Function names (ascending): a kept colour, else the task palette from
// position 18.
McuColorTable BuildFunctionColorTable(const std::vector<std::string>& names, const McuColorTable& old);
// Extra-information channels 0..count-1 keyed by index: a kept colour, else
// the extra-information palette, wrapping after its last entry.
McuColorTable BuildExtraInfoColorTable(int count, const McuColorTable& old);

// The user's markers: number -> QBit time.
class McuMarkerList {
public:
    static constexpr int kDefaultCapacity = 50;

    // True when a marker already has this time (nothing changes) or the
    // lowest free number took it; false when every number is in use.
    bool AddMarker(uint64_t time);
    bool MoveMarker(int number, uint64_t time);
    bool RemoveMarker(int number);
    // 0 for a number not in the list.
    uint64_t GetMarkerTime(int number) const;
    void Clear() { markers.clear(); }

    std::map<int32_t, uint64_t> markers;
    int capacity = kDefaultCapacity;
};
