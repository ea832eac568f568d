/*
 * Writes the draggable chart blocks to bytes, reads them back and paints the two kinds of block.
 * Store and Load pass through the fields in the same order, so a change to one needs its
 * counterpart in the other. Load gathers the fields into locals and assigns them to the block
 * after the last check has passed. The Draw methods choose their own pen, brush and text colour
 * but measure and write the name in the font the canvas already has selected.
 */
#include "ChartBlocks.h"

#include "ByteStream.h"

void ChartBlock::Store(ByteWriter& out) const {
    out.U16(version);
    out.I32(rect.left);
    out.I32(rect.top);
    out.I32(rect.right);
    out.I32(rect.bottom);
    out.I32(id);
    const size_t n = name.size();
    // 0xFF and 0xFFFF announce a wider length, so a length equal to a marker already takes the
    // next form: 254 bytes are written with one length byte, 255 bytes with 0xFF followed by 255
    // in two bytes.
    if (n < 0xFF) {
        out.U8(static_cast<uint8_t>(n));
    } else if (n < 0xFFFF) {
        out.U8(0xFF);
        out.U16(static_cast<uint16_t>(n));
    } else {
        out.U8(0xFF);
        out.U16(0xFFFF);
        out.U32(static_cast<uint32_t>(n));
    }
    out.Bytes(name);
}

std::vector<uint8_t> ChartBlock::Store() const {
    std::vector<uint8_t> bytes;
    ByteWriter out(&bytes);
    Store(out);
    return bytes;
}

ChartBlock::LoadResult ChartBlock::Load(ByteReader& in) {
    const uint16_t v = in.U16();
    if (!in.Ok())
        return LoadResult::Short;
    if (v != kVersion)
        return LoadResult::BadVersion;
    ChartRect r;
    r.left = in.I32();
    r.top = in.I32();
    r.right = in.I32();
    r.bottom = in.I32();
    const int32_t newId = in.I32();
    uint64_t length = in.U8();
    if (length == 0xFF) {
        length = in.U16();
        if (length == 0xFFFF)
            length = in.U32();
    }
    // The stream state comes first, since a length from a failed read means nothing. A name over
    // the limit is answered with Short even when its bytes are present.
    if (!in.Ok() || length > kMaxNameBytes || length > in.Remaining())
        return LoadResult::Short;
    const std::string_view bytes = in.View(static_cast<size_t>(length));
    if (!in.Ok())
        return LoadResult::Short;
    version = v;
    rect = r;
    id = newId;
    name.assign(bytes);
    // flag has no place in the stored bytes, so a block that loads successfully starts with it
    // cleared.
    flag = 0;
    return LoadResult::Ok;
}

ChartBlock::LoadResult ChartBlock::Load(const std::vector<uint8_t>& bytes) {
    ByteReader in(bytes);
    return Load(in);
}

// ---------------------------------------------------------------- module box

CModuleRect::CModuleRect(ChartPoint centre, int32_t moduleId, std::string moduleName) {
    SetCenter(centre.x, centre.y);
    id = moduleId;
    name = std::move(moduleName);
}

void CModuleRect::SetCenter(int x, int y) {
    rect = {x - kHalfWidth, y - kHalfHeight, x + kHalfWidth, y + kHalfHeight};
}

void CModuleRect::Assign(const CModuleRect& other) {
    id = other.id;
    name = other.name;
}

void CModuleRect::Draw(ChartCanvas* dc) const {
    if (!dc)
        return;
    dc->SetPen(ChartPenStyle::Null, 0, kBoxColor);
    dc->SetBrush(kBoxColor);
    dc->Rectangle(rect.left, rect.top, rect.right, rect.bottom);
    dc->SetTextColor(kNameColor);
    const ChartSize size = dc->TextExtent(name);
    // Halves are whole numbers, so a name up to 129 pixels wide stays on one line; one 40 wide and
    // 12 high starts 44 pixels in and 8 down.
    if (size.cx / 2 <= 64) {
        const int down = size.cy / 2 < 14 ? 14 - size.cy / 2 : 0;
        dc->Text(rect.left + 64 - size.cx / 2, rect.top + down, name);
        return;
    }
    // Two lines: up to and including the first underscore, then the rest.
    const size_t underscore = name.find('_');
    const std::string first = underscore == std::string::npos ? std::string() : name.substr(0, underscore + 1);
    const std::string second = underscore == std::string::npos ? name : name.substr(underscore + 1);
    const ChartSize s1 = dc->TextExtent(first);
    const ChartSize s2 = dc->TextExtent(second);
    dc->Text(rect.left + (s1.cx / 2 < 64 ? 64 - s1.cx / 2 : 0), rect.top, first);
    dc->Text(rect.left + (s2.cx / 2 < 64 ? 64 - s2.cx / 2 : 0), rect.top + (s1.cy < 14 ? 29 - s1.cy : 15), second);
}

// ---------------------------------------------------------------- row label

CTraceRect::CTraceRect(ChartRect r, int32_t row, std::string label) {
    rect = r;
    id = row;
    name = std::move(label);
}

void CTraceRect::CopyPosition(const CTraceRect& other) {
    id = other.id;
    rect = other.rect;
}

void CTraceRect::Draw(ChartCanvas* dc) const {
    if (!dc)
        return;
    dc->SetPen(ChartPenStyle::Null, 0, kLabelColor);
    dc->SetBrush(kLabelColor);
    dc->Rectangle(rect.left, rect.top, rect.right, rect.bottom);
    dc->SetTextColor(kTextColor);
    const ChartSize size = dc->TextExtent(name);
    dc->Text(rect.left + (rect.right - rect.left - size.cx) / 2, rect.top + (rect.bottom - rect.top - size.cy) / 2,
             name);
}
