// The GDI snapshot descriptors on hostile bytes. The first byte chooses the
// form: bit 0 compressed buffers, bit 1 the bytes-per-pixel header field,
// bit 2 the file form (the rest of the input becomes a header file that is
// also read as a buffer file), bit 3 a whole report read as the layer view
// reads it (all counts, within the snapshot's pixel budget). The memory form is a report: LCD count, layer
// count, the headers, then two buffers per layer. Every image must have its
// descriptor's size, none may exceed the side limit, and nothing may read
// outside the input (the sanitizers watch that).
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ByteStream.h"
#include "GDI_LCD_Info.h"
#include "GDI_Layer_Info.h"
#include "GdiSnapshotReader.h"

namespace {

void CheckImage(const std::optional<GdiImage>& image, uint64_t width, uint64_t height) {
    if (!image)
        return;
    if (width > kGdiMaxSide || height > kGdiMaxSide || image->size() != width * height)
        std::abort();
}

void CheckSource(const GDI_Layer_Info& l) {
    for (const auto& image : l.sourceImage)
        CheckImage(image, l.width, l.height);
}

void FileForm(const uint8_t* data, size_t size, bool packed, bool feature) {
    static std::string path;
    if (path.empty()) {
        char name[] = "/tmp/fuzz_gdi_snapshot_XXXXXX";
        const int fd = mkstemp(name);
        if (fd < 0)
            std::abort();
        close(fd);
        path = name;
    }
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        std::abort();
    std::fwrite(data, 1, size, out);
    std::fclose(out);
    FILE* in = std::fopen(path.c_str(), "rb");
    if (!in)
        std::abort();
    GDI_LCD_Info lcd;
    GDI_Layer_Info layer;
    lcd.ReadHeaderFromFile(in);
    layer.ReadHeaderFromFile(in, feature);
    std::fclose(in);
    for (int k = 0; k < 2; ++k) {
        if (packed)
            layer.ReadPackedImageFile(path, k, layer.bytesPerPixel);
        else
            layer.ReadImageFile(path, k);
    }
    CheckSource(layer);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const bool packed = data[0] & 1;
    const bool feature = data[0] & 2;
    if (data[0] & 4) {
        FileForm(data + 1, size - 1, packed, feature);
        return 0;
    }
    if (data[0] & 8) {
        GdiReadOptions options;
        options.compressed = packed;
        options.bytesPerPixelField = feature;
        GdiSnapshotImages snapshot;
        ReadGdiReport(data + 1, size - 1, options, snapshot);
        for (const auto& l : snapshot.layers) {
            CheckSource(*l);
            for (const auto& image : l->displayImage)
                CheckImage(image, l->displayWidth, l->displayHeight);
        }
        for (const auto& lcd : snapshot.lcds)
            CheckImage(lcd->composedImage, static_cast<uint32_t>(lcd->effectiveWidth),
                       static_cast<uint32_t>(lcd->effectiveHeight));
        return 0;
    }
    ByteReader in(data + 1, size - 1);
    // A few descriptors keep a run's memory bounded: each image may take up
    // to 64 MB by the side limit.
    const uint32_t lcdCount = std::min<uint32_t>(in.U8(), 2);
    const uint32_t layerCount = std::min<uint32_t>(in.U8(), 3);
    std::vector<std::unique_ptr<GDI_LCD_Info>> lcds;
    std::vector<std::unique_ptr<GDI_Layer_Info>> owned;
    std::vector<GDI_Layer_Info*> layers;
    bool ok = true;
    for (uint32_t i = 0; i < lcdCount && ok; ++i) {
        lcds.push_back(std::make_unique<GDI_LCD_Info>());
        ok = lcds.back()->ReadHeader(&in);
    }
    for (uint32_t i = 0; i < layerCount && ok; ++i) {
        owned.push_back(std::make_unique<GDI_Layer_Info>());
        layers.push_back(owned.back().get());
        ok = owned.back()->ReadHeader(&in, feature);
    }
    if (in.Position() > in.Size())
        std::abort();
    for (GDI_Layer_Info* l : layers)
        for (int k = 0; k < 2; ++k) {
            if (packed)
                l->ReadPackedImage(&in, k, l->bytesPerPixel);
            else
                l->ReadImage(&in, k);
            if (in.Position() > in.Size())
                std::abort();
            CheckSource(*l);
        }
    for (auto& lcd : lcds) {
        lcd->ResolveLayers(layers);
        lcd->ApplyRotation();
        for (GDI_Layer_Info* l : lcd->layers) {
            if (!l)
                continue;
            l->ApplyGeometry(lcd->effectiveWidth, lcd->effectiveHeight);
            l->BuildDisplayImages(static_cast<uint32_t>(lcd->effectiveWidth),
                                  static_cast<uint32_t>(lcd->effectiveHeight));
            for (const auto& image : l->displayImage)
                CheckImage(image, l->displayWidth, l->displayHeight);
        }
        lcd->Compose();
        CheckImage(lcd->composedImage, static_cast<uint32_t>(lcd->effectiveWidth),
                   static_cast<uint32_t>(lcd->effectiveHeight));
    }
    return 0;
}
