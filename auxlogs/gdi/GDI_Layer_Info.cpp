/*
 * Decodes a layer's header and up to two pixel buffers into ARGB, turns them to the orientation
 * shown on the LCD and renders LCD-sized copies. The header has to come first, since its size and
 * colour format drive the decoding. ApplyGeometry then rotates the source images that exist and
 * sets the rotated size and position, which GetPixel, Contains and BuildDisplayImages depend on.
 * It changes pixels and clip in place while width and height stay unrotated, so it should run once
 * per decoded layer. Both compressed forms share one run decoder, fed by a memory or a file source
 * and writing to one sink.
 */
#include "GDI_Layer_Info.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <sys/stat.h>

#include "GdiHeaderFields.h"
#include "RegularFile.h"
#include "TargetCapability.h"

using gdi_detail::FileHeaderFields;
using gdi_detail::HeaderWalk;
using gdi_detail::MemoryHeaderFields;

namespace {

bool ValidIndex(int k) {
    return k == 0 || k == 1;
}

// The walk goes in ascending offset order, and the colours depend on it: colorFormat at 18 must be
// stored before the values at 27 and 31 are converted with it.
template <class Fields> bool ReadLayerFields(GDI_Layer_Info& l, Fields& fields, bool bytesPerPixelField) {
    if (!fields.Begin())
        return false;
    HeaderWalk<Fields> w(fields);
    w.Next(2, 4, [&](uint32_t v) { l.headerWord = v; });
    w.Next(6, 2, [&](uint32_t v) { l.width = static_cast<uint16_t>(v); });
    w.Next(8, 2, [&](uint32_t v) { l.height = static_cast<uint16_t>(v); });
    // The cast to 16 bits restores the sign before widening: 0xFFFF is stored as -1, not 65535.
    w.Next(10, 2, [&](uint32_t v) { l.clipX1 = static_cast<int16_t>(v); });
    w.Next(12, 2, [&](uint32_t v) { l.clipY1 = static_cast<int16_t>(v); });
    w.Next(14, 2, [&](uint32_t v) { l.clipX2 = static_cast<int16_t>(v); });
    w.Next(16, 2, [&](uint32_t v) { l.clipY2 = static_cast<int16_t>(v); });
    w.Next(18, 1, [&](uint32_t v) { l.colorFormat = static_cast<uint8_t>(v); });
    w.Next(19, 4, [&](uint32_t v) { l.offsetX = v; });
    w.Next(23, 4, [&](uint32_t v) { l.offsetY = v; });
    // The colours are stored in the layer's own format; an unsupported
    // format keeps the defaults.
    w.Next(27, 4, [&](uint32_t v) {
        bool ok = false;
        const uint32_t argb = GdiValueToArgb(l.colorFormat, v, &ok);
        if (ok)
            l.backgroundColor = argb;
    });
    w.Next(31, 4, [&](uint32_t v) {
        bool ok = false;
        const uint32_t argb = GdiValueToArgb(l.colorFormat, v, &ok);
        if (ok)
            l.sourceKeyColor = argb;
    });
    w.Next(35, 1, [&](uint32_t v) { l.opacity = static_cast<uint8_t>(v); });
    w.Next(36, 1, [&](uint32_t v) { l.rotation = static_cast<uint8_t>(v); });
    w.Next(37, 1, [&](uint32_t v) { l.sourceKeyEnabled = v != 0; });
    const bool passed38 = w.Next(38, 1, [&](uint32_t v) { l.opacityEnabled = v != 0; });
    // Without the explicit field the size follows from the format: 3 gives 3, while 0 or anything
    // above 4 gives 1. This happens only if the step at 38 succeeded, so a header that stops
    // earlier keeps the previous value.
    if (bytesPerPixelField)
        w.Next(39, 1, [&](uint32_t v) { l.bytesPerPixel = static_cast<uint8_t>(v); });
    else if (passed38)
        l.bytesPerPixel = (l.colorFormat >= 1 && l.colorFormat <= 4) ? l.colorFormat : 1;
    return w.Done();
}

// A byte source over memory: never reads outside [p, end).
class MemorySource {
public:
    MemorySource(const uint8_t* data, size_t size) : begin_(data), p_(data), end_(data + size) {}
    bool AtEnd() const { return p_ >= end_; }
    bool Get(uint8_t* dst, size_t n) {
        // Compares lengths instead of forming p_ + n, which could point past the buffer. A short
        // read uses up the rest, so Consumed then reports the whole buffer.
        if (static_cast<size_t>(end_ - p_) < n) {
            p_ = end_;
            return false;
        }
        std::memcpy(dst, p_, n);
        p_ += n;
        return true;
    }
    size_t Consumed() const { return static_cast<size_t>(p_ - begin_); }

private:
    const uint8_t* begin_;
    const uint8_t* p_;
    const uint8_t* end_;
};

// A byte source over an open file, read in blocks.
class FileSource {
public:
    explicit FileSource(FILE* file) : file_(file), buffer_(64 * 1024) {}
    // May read a block from the file to find out. A read error looks the same as the end of the
    // file, since both give zero bytes.
    bool AtEnd() { return !Fill(); }
    // Joins a unit that straddles two blocks: with 1 byte left of a 3-byte unit, it copies 1,
    // refills and copies 2. On failure dst may be partly written.
    bool Get(uint8_t* dst, size_t n) {
        while (n > 0) {
            if (!Fill())
                return false;
            const size_t k = std::min(n, length_ - at_);
            std::memcpy(dst, buffer_.data() + at_, k);
            at_ += k;
            dst += k;
            n -= k;
        }
        return true;
    }

private:
    // Refills only when the block is used up; doing it earlier would lose unread bytes.
    bool Fill() {
        if (at_ < length_)
            return true;
        length_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
        at_ = 0;
        return length_ > 0;
    }
    FILE* file_;
    std::vector<uint8_t> buffer_;
    size_t at_ = 0;
    size_t length_ = 0;
};

// Where the units of a compressed buffer go.
class PackedImageSink {
public:
    // A null image sets the pixel limit to 0, so nothing is written while units are still counted.
    // ReadPackedImage uses this to step over the data of an oversized layer.
    PackedImageSink(GdiImage* image, uint32_t format, uint64_t pixels, uint32_t unit)
        : image_(image), format_(format), pixels_(image ? pixels : 0), unit_(unit) {}

    uint64_t Units() const { return units_; }
    uint64_t Bytes() const { return units_ * unit_; }

    // Emits the unit held in bytes count times.
    void Emit(const uint8_t* bytes, uint64_t count) {
        // Units are little-endian: bytes 34 12 (hex) give 0x1234. Bytes after the fourth do not
        // enter the value.
        uint32_t value = 0;
        for (uint32_t i = 0; i < std::min<uint32_t>(unit_, 4); ++i)
            value |= static_cast<uint32_t>(bytes[i]) << (8 * i);
        if (format_ == FORMAT_0) {
            for (uint64_t n = 0; n < count; ++n, ++units_) {
                // The first byte of a unit holds eight pixels, highest bit leftmost. With one-byte
                // units, unit 3 starts at pixel 24.
                const uint64_t base = 8 * units_ * unit_;
                for (uint32_t bit = 0; bit < 8 && base + bit < pixels_; ++bit)
                    (*image_)[base + bit] = MonoToArgb((bytes[0] >> (7 - bit)) & 1);
            }
        } else if (format_ == FORMAT_UYVY422) {
            for (uint64_t n = 0; n < count; ++n, ++units_)
                EmitHalf(value & 0xFFFF);
        } else if (IsSupportedGdiFormat(format_) && units_ < pixels_) {
            const uint32_t argb = GdiValueToArgb(format_, value);
            // The fill is clipped to the image but the counter takes the full run: at unit 95 of
            // 100, a run of 10 fills 95 to 99 and leaves the count at 105. The memory form's end
            // test needs that full count.
            const uint64_t last = std::min(pixels_, units_ + count);
            std::fill(image_->begin() + static_cast<ptrdiff_t>(units_),
                      image_->begin() + static_cast<ptrdiff_t>(last), argb);
            units_ += count;
        } else {
            units_ += count;
        }
    }

private:
    // A unit is one half of a U Y0 V Y1 group: the first half waits for the
    // second, which completes the group's two pixels.
    void EmitHalf(uint32_t half) {
        // Runs before units_ advances, so units_ is the index of this half. With two-byte units,
        // unit 0 ends at byte 2 and is kept; unit 1 ends at byte 4 and writes pixels 0 and 1.
        const uint64_t p = units_ * unit_;
        if ((p + unit_) % 4 != 0) {
            low_ = half;
            return;
        }
        uint32_t first = 0, second = 0;
        UyvyToArgbPair(low_ | (half << 16), first, second);
        if (units_ >= 1 && units_ - 1 < pixels_)
            (*image_)[units_ - 1] = first;
        if (units_ < pixels_)
            (*image_)[units_] = second;
    }

    GdiImage* image_;
    uint32_t format_;
    uint64_t pixels_;
    uint32_t unit_;
    uint64_t units_ = 0;
    uint32_t low_ = 0;
};

// SourceEnded means no control byte was left, ShortRun that the data of a run was cut. The memory
// form accepts only Done; the file form also accepts SourceEnded.
enum class RunEnd { Done, SourceEnded, ShortRun };

// Decodes runs until done() holds before a control byte, or the source ends
// there, or a run is cut short. stopInRun: the end test also runs after
// every emitted unit (the file form, where nothing follows the image).
template <class Source, class Done>
RunEnd DecodeRuns(Source& source, PackedImageSink& sink, uint32_t unit, Done done, bool stopInRun,
                  uint64_t unitLimit) {
    // Callers must limit unit to 255 to stay within this buffer.
    uint8_t bytes[256];
    while (!done()) {
        if (source.AtEnd())
            return RunEnd::SourceEnded;
        uint8_t d = 0;
        source.Get(&d, 1);
        // Control bytes up to 210 repeat the one unit that follows; higher ones introduce d - 210
        // separate units. So 5 means one unit five times, and 213 means three units. A 0 still
        // consumes its unit but emits nothing.
        if (d <= 210) {
            if (!source.Get(bytes, unit))
                return RunEnd::ShortRun;
            uint64_t count = d;
            // Clips a repeat to the room left: with 98 of 100 units done, a run of 10 emits 2. The
            // inner min keeps the unsigned subtraction from wrapping.
            if (stopInRun)
                count = std::min<uint64_t>(count, unitLimit - std::min(unitLimit, sink.Units()));
            sink.Emit(bytes, count);
        } else {
            for (uint32_t i = 0; i < static_cast<uint32_t>(d - 210); ++i) {
                if (stopInRun && done())
                    break;
                if (!source.Get(bytes, unit))
                    return RunEnd::ShortRun;
                sink.Emit(bytes, 1);
            }
        }
    }
    return RunEnd::Done;
}

} // namespace

bool GDI_Layer_Info::TargetHasBytesPerPixelField() {
    return TargetCapability::Global().IsSupported(TargetCapability::kGdiLayerBytesPerPixelInfo);
}

bool GDI_Layer_Info::ReadHeader(ByteReader* cursor, bool bytesPerPixelField) {
    if (!cursor)
        return false;
    MemoryHeaderFields fields(*cursor);
    return ReadLayerFields(*this, fields, bytesPerPixelField);
}

bool GDI_Layer_Info::ReadHeaderFromFile(FILE* file, bool bytesPerPixelField) {
    if (!file)
        return false;
    FileHeaderFields fields(file);
    return ReadLayerFields(*this, fields, bytesPerPixelField);
}

// The start of buffer k in memory: the image is freed and the byte count T
// read. Returns 1 when T bytes (or runs) follow, 0 for T = 0 (an absent
// image), -1 for a null cursor, a bad index or a buffer ending in T.
static int StartBuffer(ByteReader* cursor, int k, std::optional<GdiImage>* images, uint32_t& total) {
    // A null cursor or bad index returns before the image or the cursor is touched.
    if (!cursor || !ValidIndex(k))
        return -1;
    images[k].reset();
    total = cursor->U32();
    if (cursor->Failed())
        return -1;
    return total == 0 ? 0 : 1;
}

bool GDI_Layer_Info::ReadImage(ByteReader* cursor, int k) {
    uint32_t total = 0;
    if (const int start = StartBuffer(cursor, k, sourceImage, total); start <= 0)
        return start == 0;
    const size_t present = std::min<size_t>(total, cursor->Remaining());
    // Taken before the Skip below, which moves the cursor off the pixel data.
    const uint8_t* data = cursor->Current();
    // The cursor moves on before the size check, so the data of an oversized layer is stepped over
    // even though no image is made.
    cursor->Skip(present);
    const bool complete = present == total;
    if (!complete)
        cursor->Fail();
    if (!SizeAllowed())
        return false;
    GdiImage& image = sourceImage[k].emplace(static_cast<size_t>(width) * height, kGdiImageFill);
    DecodePlainPixels(colorFormat, width, height, data, present, image);
    return complete;
}

bool GDI_Layer_Info::ReadImageFile(const std::string& path, int k) {
    if (!ValidIndex(k))
        return false;
    sourceImage[k].reset();
    FILE* file = OpenRegularFile(path);
    if (!file)
        return false;
    bool ok = false;
    // A longer file is accepted and its tail ignored, since exactly this many bytes are read.
    const uint64_t needed = GdiPlainBytesNeeded(colorFormat, width, height);
    struct stat st {};
    // A file shorter than the image is refused before anything is allocated.
    if (SizeAllowed() && fstat(fileno(file), &st) == 0 && static_cast<uint64_t>(st.st_size) >= needed) {
        std::vector<uint8_t> data(needed);
        if (std::fread(data.data(), 1, data.size(), file) == data.size()) {
            GdiImage& image = sourceImage[k].emplace(static_cast<size_t>(width) * height, kGdiImageFill);
            DecodePlainPixels(colorFormat, width, height, data.data(), data.size(), image);
            ok = true;
        }
    }
    std::fclose(file);
    return ok;
}

// Differs from the file form on a cut stream: the image already sits in its slot, so the pixels
// decoded so far remain although the result is false and the cursor fails.
bool GDI_Layer_Info::ReadPackedImage(ByteReader* cursor, int k, uint32_t unit) {
    uint32_t total = 0;
    if (const int start = StartBuffer(cursor, k, sourceImage, total); start <= 0)
        return start == 0;
    // Without a unit size the stream's end cannot be found.
    if (unit == 0 || unit > 255)
        return false;
    const uint64_t pixels = static_cast<uint64_t>(width) * height;
    GdiImage* image = SizeAllowed() ? &sourceImage[k].emplace(pixels, kGdiImageFill) : nullptr;
    PackedImageSink sink(image, colorFormat, pixels, unit);
    MemorySource source(cursor->Current(), cursor->Remaining());
    // The end is tested between runs, so the last run is read whole and may pass the total: a
    // total of 10 with 4-byte units stops after at least 12 decoded bytes.
    const RunEnd end = DecodeRuns(
        source, sink, unit, [&] { return sink.Bytes() >= total; }, false, 0);
    cursor->Skip(source.Consumed());
    if (end != RunEnd::Done) {
        cursor->Fail();
        return false;
    }
    return image != nullptr;
}

bool GDI_Layer_Info::ReadPackedImageFile(const std::string& path, int k, uint32_t unit) {
    if (!ValidIndex(k))
        return false;
    sourceImage[k].reset();
    if (unit == 0 || unit > 255 || !SizeAllowed())
        return false;
    FILE* file = OpenRegularFile(path);
    if (!file)
        return false;
    const uint64_t pixels = static_cast<uint64_t>(width) * height;
    // For FORMAT_0 a unit stands for eight pixels: 320 x 240 needs 9600 units instead of 76800.
    const uint64_t units = colorFormat == FORMAT_0 ? pixels / 8 : pixels;
    // Decoded into a local image and moved into the slot at the end, so a cut run leaves the slot
    // empty.
    GdiImage image(pixels, kGdiImageFill);
    PackedImageSink sink(&image, colorFormat, pixels, unit);
    FileSource source(file);
    const RunEnd end = DecodeRuns(
        source, sink, unit, [&] { return sink.Units() >= units; }, true, units);
    std::fclose(file);
    if (end == RunEnd::ShortRun)
        return false;
    sourceImage[k] = std::move(image);
    return true;
}

// Map must send each (x, y) to a different place in a picture with the same number of pixels. A
// separate output is needed because writing in place would overwrite pixels not yet moved. Images
// with fewer than w * h pixels are left unturned, as they would be read past their end.
template <class Map> void GDI_Layer_Info::Remap(uint32_t newWidth, Map map) {
    const uint32_t w = width;
    const uint32_t h = height;
    for (auto& source : sourceImage) {
        if (!source || source->size() < static_cast<size_t>(w) * h)
            continue;
        GdiImage out(source->size(), kGdiImageFill);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                const auto [nx, ny] = map(x, y);
                out[static_cast<size_t>(ny) * newWidth + nx] = (*source)[static_cast<size_t>(y) * w + x];
            }
        source->swap(out);
    }
}

// Mirroring has to come before the turn because it works on unrotated rows: 130 mirrors, then
// rotates by 180 degrees. The LCD size passed in is the one after the LCD's own rotation.
void GDI_Layer_Info::ApplyGeometry(int32_t lcdWidth, int32_t lcdHeight) {
    uint8_t turn = rotation;
    if (turn >= 128 && turn <= 131) {
        Mirror();
        turn = static_cast<uint8_t>(turn - 128);
    }
    switch (turn) {
    case 1:
        Rotate90(lcdWidth);
        break;
    case 2:
        Rotate180(lcdWidth, lcdHeight);
        break;
    case 3:
        Rotate270(lcdHeight);
        break;
    default:
        PlaceUnrotated();
        break;
    }
}

// The unsigned offsets are reinterpreted as signed, so 0xFFFFFFF6 places the layer at -10.
void GDI_Layer_Info::PlaceUnrotated() {
    rotatedWidth = width;
    rotatedHeight = height;
    positionX = static_cast<int32_t>(offsetX);
    positionY = static_cast<int32_t>(offsetY);
}

// Reverses each row and swaps the clip's sides to keep them ordered: in a width of 100, 10 to 29
// becomes 70 to 89. The position is left to the turn that follows.
void GDI_Layer_Info::Mirror() {
    const int32_t w = width;
    Remap(width, [w](uint32_t x, uint32_t y) { return std::pair<uint32_t, uint32_t>(w - 1 - x, y); });
    const int32_t x1 = clipX1;
    clipX1 = w - 1 - clipX2;
    clipX2 = w - 1 - x1;
}

// A clockwise turn: the top left pixel goes to the top right. The old bottom edge becomes the left
// one, so positionX counts from the far side: LCD width 240, offsetY 20 and height 50 give 170.
void GDI_Layer_Info::Rotate90(int32_t lcdWidth) {
    const uint32_t h = height;
    Remap(h, [h](uint32_t x, uint32_t y) { return std::pair<uint32_t, uint32_t>(h - 1 - y, x); });
    rotatedWidth = height;
    rotatedHeight = width;
    const int32_t x1 = clipX1, y1 = clipY1, x2 = clipX2, y2 = clipY2;
    clipX1 = static_cast<int32_t>(h) - 1 - y2;
    clipY1 = x1;
    clipX2 = static_cast<int32_t>(h) - 1 - y1;
    clipY2 = x2;
    positionX = static_cast<int32_t>(static_cast<int64_t>(lcdWidth) - offsetY - h);
    positionY = static_cast<int32_t>(offsetX);
}

void GDI_Layer_Info::Rotate180(int32_t lcdWidth, int32_t lcdHeight) {
    const uint32_t w = width;
    const uint32_t h = height;
    Remap(w, [w, h](uint32_t x, uint32_t y) { return std::pair<uint32_t, uint32_t>(w - 1 - x, h - 1 - y); });
    rotatedWidth = width;
    rotatedHeight = height;
    // Copied first because each new edge is computed from an opposite edge that these assignments
    // overwrite.
    const int32_t x1 = clipX1, y1 = clipY1, x2 = clipX2, y2 = clipY2;
    clipX1 = static_cast<int32_t>(w) - 1 - x2;
    clipY1 = static_cast<int32_t>(h) - 1 - y2;
    clipX2 = static_cast<int32_t>(w) - 1 - x1;
    clipY2 = static_cast<int32_t>(h) - 1 - y1;
    positionX = static_cast<int32_t>(static_cast<int64_t>(lcdWidth) - offsetX - w);
    positionY = static_cast<int32_t>(static_cast<int64_t>(lcdHeight) - offsetY - h);
}

// A counterclockwise turn: the top left pixel goes to the bottom left. Here positionY counts from
// the far side: LCD height 320, offsetX 30 and width 100 give 190.
void GDI_Layer_Info::Rotate270(int32_t lcdHeight) {
    const uint32_t w = width;
    const uint32_t h = height;
    Remap(h, [w](uint32_t x, uint32_t y) { return std::pair<uint32_t, uint32_t>(y, w - 1 - x); });
    rotatedWidth = height;
    rotatedHeight = width;
    const int32_t x1 = clipX1, y1 = clipY1, x2 = clipX2, y2 = clipY2;
    clipX1 = y1;
    clipY1 = static_cast<int32_t>(w) - 1 - x2;
    clipX2 = y2;
    clipY2 = static_cast<int32_t>(w) - 1 - x1;
    positionX = static_cast<int32_t>(offsetY);
    positionY = static_cast<int32_t>(static_cast<int64_t>(lcdHeight) - offsetX - w);
}

// Before ApplyGeometry the rotated size is 0, so every coordinate counts as outside. The index
// test covers images shorter than the layer.
bool GDI_Layer_Info::GetPixel(int32_t x, int32_t y, uint32_t& out, int k, uint32_t buttonFace) const {
    if (ValidIndex(k) && sourceImage[k] && x >= 0 && y >= 0 && x < rotatedWidth && y < rotatedHeight) {
        const size_t index = static_cast<size_t>(y) * rotatedWidth + static_cast<size_t>(x);
        if (index < sourceImage[k]->size()) {
            out = (*sourceImage[k])[index];
            return true;
        }
    }
    out = ColorRefToArgb(buttonFace);
    return false;
}

// The far edges are exclusive: position 10 with width 5 covers 10 to 14. The sums are 64-bit so
// they cannot overflow.
bool GDI_Layer_Info::Contains(int64_t x, int64_t y) const {
    return positionX <= x && x < static_cast<int64_t>(positionX) + rotatedWidth && positionY <= y &&
           y < static_cast<int64_t>(positionY) + rotatedHeight;
}

bool GDI_Layer_Info::BuildDisplayImages(uint32_t displayW, uint32_t displayH, uint32_t buttonFace) {
    if (displayW > kGdiMaxSide || displayH > kGdiMaxSide) {
        displayImage[0].reset();
        displayImage[1].reset();
        return false;
    }
    displayWidth = static_cast<uint16_t>(displayW);
    displayHeight = static_cast<uint16_t>(displayH);
    const uint32_t face = ColorRefToArgb(buttonFace);
    // The columns of the display the layer covers (as GetPixel finds them).
    const int64_t left = std::clamp<int64_t>(positionX, 0, displayW);
    const int64_t right = std::clamp<int64_t>(static_cast<int64_t>(positionX) + rotatedWidth, 0, displayW);
    for (int k = 0; k < 2; ++k) {
        if (!sourceImage[k])
            continue;
        const GdiImage& source = *sourceImage[k];
        // A source that is too short is not drawn at all and its display image stays plain button
        // face. This one test lets the row copies below go without a check per pixel.
        const bool whole = source.size() >= static_cast<size_t>(rotatedWidth) * rotatedHeight;
        GdiImage image(static_cast<size_t>(displayW) * displayH, face);
        for (uint32_t y = 0; y < displayH && whole && left < right; ++y) {
            const int64_t sy = static_cast<int64_t>(y) - positionY;
            if (sy < 0 || sy >= rotatedHeight)
                continue;
            // Row 0 of the display goes to the last stored row. For a layer starting at -10, the
            // copy begins at source column 10.
            uint32_t* row = image.data() + static_cast<size_t>(displayH - 1 - y) * displayW;
            const uint32_t* from =
                source.data() + static_cast<size_t>(sy) * rotatedWidth + (left - positionX);
            std::copy(from, from + (right - left), row + left);
        }
        displayImage[k] = std::move(image);
    }
    return true;
}
