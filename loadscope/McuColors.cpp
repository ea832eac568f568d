/*
 * Gives names and channels stable colours and keeps the numbered markers. Each build function
 * makes a new table from the current names and the previous table: a colour already given is
 * carried over by key, and only the remaining entries draw on a palette or a fixed rule. Entries
 * not asked for in a rebuild are dropped, so their colours are forgotten unless the caller keeps
 * the old table. The marker list is independent of the colours and hands out the lowest free
 * number.
 */
#include "McuColors.h"

#include <cmath>
#include <cstdlib>

namespace {
// The palettes are written as red-green-blue triples.
constexpr ColorRef McuRgbHex(uint32_t rgb) {
    // Swaps red and blue while green stays in place: 0xED1C24 becomes 0x00241CED.
    return ((rgb >> 16) & 0xFFu) | (rgb & 0xFF00u) | ((rgb & 0xFFu) << 16);
}

// The value goes through int because converting a negative double straight to an unsigned type is
// undefined. For example -7 becomes 249.
constexpr uint8_t McuColorByte(double value) {
    // A negative interrupt number gives a negative component: its low byte.
    return static_cast<uint8_t>(static_cast<int>(value) & 0xFF);
}

constexpr ColorRef McuRgb(uint8_t r, uint8_t g, uint8_t b) {
    return static_cast<ColorRef>(r) | (static_cast<ColorRef>(g) << 8) | (static_cast<ColorRef>(b) << 16);
}

template <size_t N>
constexpr std::array<ColorRef, N> McuPalette(const uint32_t (&rgb)[N]) {
    std::array<ColorRef, N> out{};
    for (size_t i = 0; i < N; ++i)
        out[i] = McuRgbHex(rgb[i]);
    return out;
}

// Positions matter: names take colours in this order and the function colours begin part way in.
// The length is written out, so a shorter list would be filled up with 0, which the tables read as
// absent.
constexpr uint32_t kTaskRgb[178] = {
    0xED1C24, 0xF26522, 0xF7941D, 0xFFF200, 0x8DC63F, 0x39B54A, 0x00A651, 0x00A99D, 0x00AEEF, 0x0072BC, 0x0054A6,
    0x2E3192, 0x662D91, 0x92278F, 0xEC008C, 0xED145B, 0xF69679, 0xF68E56, 0xFDC689, 0xFFF799, 0xC4DF9B, 0x7CC576,
    0x7DA7D9, 0x5674B9, 0x8781BD, 0x8560A8, 0xBD8CBF, 0xA864A8, 0xF06EAA, 0xF49AC1, 0xF26D7D, 0xF5989D, 0x800B0E,
    0xA0410D, 0xABA000, 0x598527, 0x004A80, 0x630460, 0x9E005D, 0x9E0039, 0x005B7F, 0xC7B29A, 0x998675, 0x736357,
    0x534741, 0xA67C52, 0x8C6239, 0x754C24, 0x000000, 0x7A0026, 0xFF0000, 0xFFFF00, 0x00FF00, 0x00FFFF, 0x0000FF,
    0xFF00FF, 0xFF8000, 0x80FF00, 0x00FF80, 0x0080FF, 0x8000FF, 0xFF80FF, 0x808080, 0x808000, 0x80FF80, 0x008080,
    0x8080FF, 0xFF8080, 0x800080, 0x80FFFF, 0x000080, 0xFF0080, 0xFFFF80, 0x008000, 0x800000, 0xFFBF00, 0xBFFF00,
    0x00FFBF, 0x00BFFF, 0xBF00FF, 0xFFBFFF, 0xBFBFBF, 0xBFBF00, 0xBFFFBF, 0x00BFBF, 0xBFBFFF, 0xFFBFBF, 0xBF00BF,
    0xBFFFFF, 0x0000BF, 0xFFFFBF, 0x00BF00, 0xBF0000, 0xFF4000, 0x40FF00, 0x00FF40, 0x0040FF, 0x4000FF, 0xFF40FF,
    0x404040, 0x404000, 0x40FF40, 0x004040, 0x4040FF, 0xFF4040, 0x400040, 0x40FFFF, 0x000040, 0xFFFF40, 0x004000,
    0x400000, 0xBF40BF, 0x40BFBF, 0xBFBF40, 0x40BF40, 0xBF4040, 0x4040BF, 0xBF4000, 0x40BF00, 0xBFFF40, 0x40FFBF,
    0x00BF40, 0x0040BF, 0xBF40FF, 0x40BFFF, 0xFFBF40, 0xFF40BF, 0xBF0040, 0x4000BF, 0x804080, 0x408080, 0x808040,
    0x408040, 0x804040, 0x404080, 0x804000, 0x408000, 0x80FF40, 0x40FF80, 0x008040, 0x004080, 0x8040FF, 0x4080FF,
    0xFF8040, 0xFF4080, 0x800040, 0x400080, 0xBF80BF, 0x80BFBF, 0xBFBF80, 0x80BF80, 0xBF8080, 0x8080BF, 0xBF8000,
    0x80BF00, 0xBFFF80, 0x80FFBF, 0x00BF80, 0x0080BF, 0xBF80FF, 0x80BFFF, 0xFFBF80, 0xFF80BF, 0xBF0080, 0x8000BF,
    0xFFBF80, 0xFFFF5B, 0x8CFF8C, 0x009D9D, 0xDFBFFF, 0xD0D0D0, 0xBEBE7C, 0xFF97FF, 0xE6E600, 0xFF8D57, 0x005757,
    0xB05800, 0x9D009D};

constexpr uint32_t kExtraInfoRgb[17] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF, 0xFF00FF,
                                        0x8000FF, 0xFF8000, 0x00FF80, 0xFF80C0, 0x80C0FF, 0xC0FF80,
                                        0x3F5D00, 0x0000FF, 0xEA9726, 0x009D9D, 0xFF0000};

// The colour a table kept for key, else the one chooseNew gives.
template <typename Choose>
ColorRef McuKeptOr(const McuColorTable& old, int32_t key, Choose chooseNew) {
    // 0 stands for both a missing key and black, so a black entry is not carried over and is
    // chosen again. chooseNew runs only in that case, and it is what advances the palette position
    // in the callers.
    const ColorRef kept = old.ColorOfKey(key);
    return kept != 0 ? kept : chooseNew();
}
} // namespace

// Both palettes are built from constants, so they are ready before any dynamic initialisation in
// other source files reads them.
const std::array<ColorRef, 178> kMcuTaskPalette = McuPalette(kTaskRgb);
const std::array<ColorRef, 17> kMcuExtraInfoPalette = McuPalette(kExtraInfoRgb);

int32_t McuColorTable::KeyOf(const std::string& name) {
    uint32_t key = 0;
    // Unsigned arithmetic makes the overflow well defined and pushes older bytes out: "TASK_IDLE"
    // and "IDLE" share the key 0x494C4445 only if their last four bytes agree in order, which they
    // do. A byte above 0x7F is sign-extended and so also lowers the part before it by one.
    for (char c : name)
        key = key * 256u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
    return static_cast<int32_t>(key);
}

ColorRef McuColorTable::ColorOfKey(int32_t key) const {
    auto it = colors.find(key);
    return it == colors.end() ? 0 : it->second;
}

// The number is written only when the result is true. "IRQ1F" gives 31, and "IRQ_X" is still an
// interrupt name, with number 0.
bool IsIrqName(const std::string& name, int& number) {
    if (name.size() < 4)
        return false;
    for (size_t i = 0; i < 3; ++i) {
        char c = name[i];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (c != "IRQ"[i])
            return false;
    }
    // Read as scanf's "%x" would (sign and "0x" allowed, wrapping to 32 bits).
    const char* rest = name.c_str() + 3;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(rest, &end, 16);
    // Cutting to 32 bits lets large values turn negative: "IRQFFFFFFFF" gives -1. Callers must
    // therefore be ready for negative numbers.
    number = end == rest ? 0 : static_cast<int>(static_cast<uint32_t>(value));
    return true;
}

McuColorTable BuildTaskColorTable(const std::vector<std::string>& names, const McuColorTable& old) {
    McuColorTable table;
    table.label = old.label;
    // Advances only when a name takes a palette colour; kept colours, interrupts and "IDLE" leave
    // it where it is.
    size_t p = 0;
    for (const std::string& name : names) {
        const int32_t key = McuColorTable::KeyOf(name);
        const ColorRef color = McuKeptOr(old, key, [&] {
            int n = 0;
            if (IsIrqName(name, n)) {
                // Larger numbers repeat every 32, and a negative one leaves a negative remainder.
                // "IRQ28" is 40, so s is 8 and the colour is red 50, green 63, blue 255.
                const int s = (n >= 0 && n <= 31) ? n : n % 32;
                return McuRgb(McuColorByte(std::floor(s * 6.25)), McuColorByte(std::floor(s * 7.96875)), 255);
            }
            if (name == "IDLE")
                return kMcuIdleColor;
            const ColorRef c = kMcuTaskPalette[p];
            p = (p + 1) % kMcuTaskPalette.size();
            return c;
        });
        // emplace leaves an existing entry alone, which is what lets the first name with a key
        // win.
        table.colors.emplace(key, color);
    }
    return table;
}

McuColorTable BuildFunctionColorTable(const std::vector<std::string>& names, const McuColorTable& old) {
    McuColorTable table;
    table.label = old.label;
    size_t p = kMcuFunctionPaletteStart;
    for (const std::string& name : names) {
        const int32_t key = McuColorTable::KeyOf(name);
        const ColorRef color = McuKeptOr(old, key, [&] {
            const ColorRef c = kMcuTaskPalette[p];
            p = (p + 1) % kMcuTaskPalette.size();
            return c;
        });
        table.colors.emplace(key, color);
    }
    return table;
}

// A count of 0 or less gives an empty table. Lowering the count drops the higher channels, so they
// are coloured afresh if they come back.
McuColorTable BuildExtraInfoColorTable(int count, const McuColorTable& old) {
    McuColorTable table;
    table.label = old.label;
    size_t p = 0;
    for (int i = 0; i < count; ++i) {
        const ColorRef color = McuKeptOr(old, i, [&] {
            const ColorRef c = kMcuExtraInfoPalette[p];
            p = (p + 1) % kMcuExtraInfoPalette.size();
            return c;
        });
        table.colors.emplace(i, color);
    }
    return table;
}

bool McuMarkerList::AddMarker(uint64_t time) {
    // The whole list is searched for the time before a number is given out, so a repeated add
    // succeeds without using another number.
    for (const auto& [number, t] : markers)
        if (t == time)
            return true;
    // Gaps are filled first: with 0 and 2 in use the next marker becomes 1. Numbers stay below
    // capacity.
    for (int32_t n = 0; n < capacity; ++n) {
        if (!markers.count(n)) {
            markers.emplace(n, time);
            return true;
        }
    }
    return false;
}

// The new time is not compared with the other markers, so after a move two numbers can hold the
// same time.
bool McuMarkerList::MoveMarker(int number, uint64_t time) {
    auto it = markers.find(number);
    if (it == markers.end())
        return false;
    it->second = time;
    return true;
}

bool McuMarkerList::RemoveMarker(int number) {
    return markers.erase(number) != 0;
}

// A marker placed at time 0 reads the same as a missing one here; look in markers to tell them
// apart.
uint64_t McuMarkerList::GetMarkerTime(int number) const {
    auto it = markers.find(number);
    return it == markers.end() ? 0 : it->second;
}
