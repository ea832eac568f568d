/*
 * Draws two fixed layers pixel by pixel and writes them in the byte layout of a snapshot report.
 * Report puts the screen's header and both layer headers first, then each layer's pixels through
 * PackUnits, so headers and pixel blocks keep the same layer order. Pieces cuts the finished
 * report into chunks. No state is kept between calls: the picture is drawn anew and gives the same
 * bytes.
 */
#include "SimGdiSnapshot.h"

#include <algorithm>

#include "ByteStream.h"

namespace SimGdiSnapshot {
namespace {

constexpr uint8_t kFormat32 = 4;
// Count bytes 2 to 210 mean a run and 211 to 255 a literal of 1 to 45 units. 210 + 45 = 255 just
// fills a byte, so the two limits must change together.
constexpr size_t kMaxRepeat = 210;
constexpr size_t kMaxLiteral = 45;

struct Layer {
    uint16_t width, height;
    uint32_t x, y;
    std::vector<uint32_t> pixels;
};

// Bands of blue to teal down the screen, a status bar at the top.
Layer Background() {
    Layer l{static_cast<uint16_t>(kLcdWidth), static_cast<uint16_t>(kLcdHeight), 0, 0, {}};
    for (uint32_t y = 0; y < kLcdHeight; ++y) {
        const uint32_t colour = y < 12 ? 0xFF202020 : 0xFF000000 | ((40 + y) << 8) | (90 + y);
        for (uint32_t x = 0; x < kLcdWidth; ++x)
            l.pixels.push_back(colour);
    }
    return l;
}

// A light box with a dark frame and a row of coloured squares.
Layer Box() {
    Layer l{96, 56, 32, 36, {}};
    // Squares start every 22 pixels from x = 8 and are 16 wide; the fourth covers 74 to 89, clear
    // of the frame at 94.
    const uint32_t squares[] = {0xFFE04040, 0xFF40C040, 0xFF4060E0, 0xFFE0C040};
    for (uint32_t y = 0; y < l.height; ++y) {
        for (uint32_t x = 0; x < l.width; ++x) {
            uint32_t c = 0xFFF0F0F0;
            if (x < 2 || y < 2 || x + 2 >= l.width || y + 2 >= l.height)
                c = 0xFF303030;
            else if (y >= 20 && y < 36 && x >= 8 && (x - 8) % 22 < 16 && (x - 8) / 22 < 4)
                c = squares[(x - 8) / 22];
            l.pixels.push_back(c);
        }
    }
    return l;
}

void LayerHeader(ByteWriter& w, const Layer& l) {
    // The 40 is the size of this header, this word included, so it must follow any change to the
    // fields below.
    w.U16(40);
    w.U32(0);
    w.U16(l.width), w.U16(l.height);
    w.I16(0), w.I16(0), w.I16(static_cast<int16_t>(l.width - 1)), w.I16(static_cast<int16_t>(l.height - 1));
    w.U8(kFormat32);
    w.U32(l.x), w.U32(l.y);
    w.U32(0xFF000000), w.U32(0); // background, source key
    w.U8(0xFF), w.U8(0), w.U8(0), w.U8(0);
    w.U8(4); // bytes per pixel
}

} // namespace

// Takes the run at i, else a literal that stops before the next run: {A, A, A, B, C, C} becomes 3
// A, 211 B, 2 C.
std::vector<uint8_t> PackUnits(const std::vector<uint32_t>& units) {
    std::vector<uint8_t> out;
    ByteWriter w(&out);
    size_t i = 0;
    while (i < units.size()) {
        size_t same = 1;
        while (i + same < units.size() && same < kMaxRepeat && units[i + same] == units[i])
            ++same;
        if (same > 1) {
            w.U8(static_cast<uint8_t>(same));
            w.U32(units[i]);
            i += same;
            continue;
        }
        // Units unlike their next one go out as they are.
        size_t literal = 1;
        while (i + literal < units.size() && literal < kMaxLiteral &&
               (i + literal + 1 >= units.size() || units[i + literal] != units[i + literal + 1]))
            ++literal;
        w.U8(static_cast<uint8_t>(kMaxRepeat + literal));
        for (size_t k = 0; k < literal; ++k)
            w.U32(units[i + k]);
        i += literal;
    }
    return out;
}

std::vector<uint8_t> Report() {
    const Layer layers[] = {Background(), Box()};
    std::vector<uint8_t> out;
    ByteWriter w(&out);
    w.U8(1), w.U8(2);
    // The LCD: 160 x 120, ROI the whole screen, layers 0 then 1.
    w.U16(31);
    // These fields take 29 bytes; the length word ahead of them makes it 31.
    w.U32(kLcdWidth), w.U32(kLcdHeight);
    w.U8(2), w.U8(kFormat32);
    w.U32(0), w.U32(0), w.U32(kLcdWidth - 1), w.U32(kLcdHeight - 1);
    w.U8(0);
    w.U8(0), w.U8(1);
    for (const Layer& l : layers)
        LayerHeader(w, l);
    for (const Layer& l : layers) {
        const std::vector<uint8_t> packed = PackUnits(l.pixels);
        // The count is of the unpacked bytes, 76800 for the background and 21504 for the box, so a
        // reader finds the end of the packed data by unpacking that much.
        w.U32(static_cast<uint32_t>(l.pixels.size() * 4));
        w.Bytes(packed.data(), packed.size());
        w.U32(0); // no second buffer
    }
    return out;
}

std::vector<std::vector<uint8_t>> Pieces() {
    const std::vector<uint8_t> report = Report();
    std::vector<std::vector<uint8_t>> pieces;
    for (size_t at = 0; at < report.size(); at += kPieceBytes) {
        const size_t end = std::min(report.size(), at + kPieceBytes);
        pieces.emplace_back(report.begin() + static_cast<long>(at), report.begin() + static_cast<long>(end));
    }
    return pieces;
}

} // namespace SimGdiSnapshot
