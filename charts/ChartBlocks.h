#pragma once
// The blocks the chart views drag onto one another: CModuleRect, a module box
// of the message sequence chart (126 x 30 pixels around a centre, the module
// id and name), and CTraceRect, a row label of the event view (a rectangle,
// the row index and the label). Both have the same archive form, the bytes a
// drag carries:
//
//   u16 version (1), i32 left, top, right, bottom, i32 id, name
//
// all little-endian; the name is its UTF-8 bytes after a length prefix: u8
// for up to 254 bytes, else 0xFF and u16 up to 0xFFFE, else 0xFF 0xFFFF and
// u32. A block read from outside bytes is trusted no further than the bytes
// present: a version other than 1, a short buffer or a name longer than
// kMaxNameBytes fails the read.
#include <cstdint>
#include <string>
#include <vector>

#include "ChartCanvas.h"

class ByteReader;
class ByteWriter;

class ChartBlock {
public:
    static constexpr uint16_t kVersion = 1;
    static constexpr uint32_t kMaxNameBytes = 4096;

    enum class LoadResult { Ok, BadVersion, Short };

    virtual ~ChartBlock() = default;

    uint16_t version = kVersion;
    uint32_t flag = 0;
    ChartRect rect;
    int32_t id = -1;
    std::string name;

    void Store(ByteWriter& out) const;
    std::vector<uint8_t> Store() const;
    // Reads the block from in; on failure the block keeps its values.
    LoadResult Load(ByteReader& in);
    LoadResult Load(const std::vector<uint8_t>& bytes);
    // "CModuleRect archive failure." / "CTraceRect archive failure.".
    virtual const char* ArchiveFailureText() const = 0;
};

class CModuleRect : public ChartBlock {
public:
    static constexpr int kHalfWidth = 63;
    static constexpr int kHalfHeight = 15;
    static constexpr ChartColor kBoxColor = ChartRgb(203, 215, 254);
    static constexpr ChartColor kNameColor = ChartRgb(0, 0, 230);

    CModuleRect() : CModuleRect({0, 0}, -1, {}) {}
    CModuleRect(ChartPoint centre, int32_t moduleId, std::string moduleName);

    // The rectangle (x - 63, y - 15, x + 63, y + 15).
    void SetCenter(int x, int y);
    int CenterX() const { return (rect.left + rect.right) / 2; }
    // Takes id and name of other; the rectangle stays.
    void Assign(const CModuleRect& other);
    // The box and its name (one line when it fits, else split after the
    // first underscore); nothing without a canvas.
    void Draw(ChartCanvas* dc) const;
    const char* ArchiveFailureText() const override { return "CModuleRect archive failure."; }
};

class CTraceRect : public ChartBlock {
public:
    static constexpr ChartColor kLabelColor = ChartRgb(255, 255, 180);
    static constexpr ChartColor kTextColor = ChartRgb(32, 32, 32);

    CTraceRect() : CTraceRect({0, 0, 0, 0}, -1, {}) {}
    CTraceRect(ChartRect r, int32_t row, std::string label);

    void SetRect(const ChartRect& r) { rect = r; }
    // Takes id (row index) and rectangle of other; the name stays.
    void CopyPosition(const CTraceRect& other);
    // The label filled and its name centred; nothing without a canvas.
    void Draw(ChartCanvas* dc) const;
    const char* ArchiveFailureText() const override { return "CTraceRect archive failure."; }
};
