/*
 * Loads a snapshot from a memory report or from cached files and prepares its images for display.
 * Both readers take the LCD headers, then the layer headers, check the total image size, read two
 * buffers for each layer and hand over to ResolveAndCompose. They differ on bad buffers: in the
 * report a buffer's end locates the next one, so a failure ends the read, while separate files can
 * be missing singly. Results other than kShown leave the output empty.
 */
#include "GdiSnapshotReader.h"

#include "ByteStream.h"
#include "RegularFile.h"

namespace {

bool SupportedLayerFormat(uint8_t format) {
    // The same set as IsSupportedGdiFormat: 7 is the gap.
    return format <= 6 || format == 8;
}

// Whether the images the headers ask for stay within the snapshot budget.
bool WithinBudget(const GdiSnapshotImages& s) {
    uint64_t pixels = 0;
    for (const auto& l : s.layers)
        if (l->SizeAllowed())
            pixels += 2ull * l->width * l->height;
    for (const auto& lcd : s.lcds) {
        // The rotated size is worked out on a scratch descriptor, so the real LCD stays as read
        // until ResolveAndCompose rotates it.
        GDI_LCD_Info probe;
        probe.width = lcd->width;
        probe.height = lcd->height;
        probe.rotation = lcd->rotation;
        probe.ApplyRotation();
        if (!probe.SizeAllowed())
            continue;
        const uint64_t area =
            static_cast<uint64_t>(probe.effectiveWidth) * static_cast<uint64_t>(probe.effectiveHeight);
        // One composed image plus two display images for each listed layer: a 1000 x 2000 LCD with
        // 4 layers adds 2,000,000 * 9 = 18,000,000 pixels.
        pixels += area * (1 + 2 * lcd->layerIds.size());
    }
    return pixels <= kGdiMaxSnapshotPixels;
}

void ResolveAndCompose(GdiSnapshotImages& s, uint32_t buttonFace) {
    // These are borrowed pointers; the unique_ptrs in s.layers keep owning the layers, so that
    // list must outlive their use by the LCDs.
    std::vector<GDI_Layer_Info*> layers;
    for (auto& l : s.layers)
        layers.push_back(l.get());
    for (auto& lcd : s.lcds)
        lcd->ResolveLayers(layers);
    for (auto& lcd : s.lcds) {
        // Rotation comes first because the effective width and height passed to the layers below
        // depend on it.
        lcd->ApplyRotation();
        // A layer entry can be null and is skipped. A layer listed by two LCDs is prepared again
        // with the second one's size, so each LCD is composed before the next is started.
        for (GDI_Layer_Info* l : lcd->layers) {
            if (!l)
                continue;
            l->ApplyGeometry(lcd->effectiveWidth, lcd->effectiveHeight);
            // The size check precedes the casts to unsigned, and no display images are built for a
            // refused LCD size.
            if (lcd->SizeAllowed())
                l->BuildDisplayImages(static_cast<uint32_t>(lcd->effectiveWidth),
                                      static_cast<uint32_t>(lcd->effectiveHeight), buttonFace);
        }
        lcd->Compose();
    }
}

GdiReadResult Fail(GdiSnapshotImages& out, GdiReadResult result) {
    // Drops the descriptors read so far, so a caller never sees half a snapshot.
    out.Clear();
    return result;
}

} // namespace

const char* GdiReadStatusText(GdiReadResult result) {
    switch (result) {
    case GdiReadResult::kFormatNotSupported:
        return "Color Format is not supported!";
    case GdiReadResult::kNotComplete:
        return "GDI Snapshot frame is not complete!";
    default:
        return "";
    }
}

GdiReadResult ReadGdiReport(const uint8_t* data, size_t size, const GdiReadOptions& options,
                            GdiSnapshotImages& out) {
    out.Clear();
    ByteReader in(data, size);
    const uint8_t lcdCount = in.U8();
    const uint8_t layerCount = in.U8();
    if (in.Failed())
        return GdiReadResult::kNotComplete;
    for (uint32_t i = 0; i < lcdCount; ++i) {
        out.lcds.push_back(std::make_unique<GDI_LCD_Info>());
        if (!out.lcds.back()->ReadHeader(&in))
            return Fail(out, GdiReadResult::kNotComplete);
    }
    for (uint32_t i = 0; i < layerCount; ++i) {
        out.layers.push_back(std::make_unique<GDI_Layer_Info>());
        if (!out.layers.back()->ReadHeader(&in, options.bytesPerPixelField))
            return Fail(out, GdiReadResult::kNotComplete);
    }
    // Checked once all headers are known and before any buffer is read, so an oversized request
    // ends before pixel decoding starts.
    if (!WithinBudget(out))
        return Fail(out, GdiReadResult::kNotComplete);
    for (auto& l : out.layers) {
        // One unsupported layer rejects the whole snapshot, including layers already read.
        if (!SupportedLayerFormat(l->colorFormat))
            return Fail(out, GdiReadResult::kFormatNotSupported);
        for (int k = 0; k < 2; ++k) {
            const bool ok =
                options.compressed ? l->ReadPackedImage(&in, k, l->bytesPerPixel) : l->ReadImage(&in, k);
            // A buffer running past the report (or one whose end cannot be
            // found) leaves every later buffer unknown.
            if (!ok)
                return Fail(out, GdiReadResult::kNotComplete);
        }
    }
    ResolveAndCompose(out, options.buttonFace);
    return GdiReadResult::kShown;
}

GdiReadResult ReadGdiFiles(const std::string& cacheFolder, uint32_t n, const GdiReadOptions& options,
                           GdiSnapshotImages& out) {
    out.Clear();
    FILE* file = OpenRegularFile(GdiHeaderFilePath(cacheFolder, n));
    if (!file)
        return GdiReadResult::kNoHeaderFile;
    uint8_t lead[14];
    // The two counts are the last bytes of the lead: offsets 12 and 13 of 14, or 8 and 9 of 10.
    const size_t leadSize = options.psNoFn ? 10 : 14;
    bool ok = std::fread(lead, 1, leadSize, file) == leadSize;
    // After a short read the lead bytes may be unset, so the counts become 0 instead of being
    // taken from them.
    const uint8_t lcdCount = ok ? lead[leadSize - 2] : 0;
    const uint8_t layerCount = ok ? lead[leadSize - 1] : 0;
    // ok is part of the loop condition, so a failed header stops both loops and control still
    // reaches the single fclose below.
    for (uint32_t i = 0; ok && i < lcdCount; ++i) {
        out.lcds.push_back(std::make_unique<GDI_LCD_Info>());
        ok = out.lcds.back()->ReadHeaderFromFile(file);
    }
    for (uint32_t i = 0; ok && i < layerCount; ++i) {
        out.layers.push_back(std::make_unique<GDI_Layer_Info>());
        ok = out.layers.back()->ReadHeaderFromFile(file, options.bytesPerPixelField);
    }
    std::fclose(file);
    if (!ok || !WithinBudget(out))
        return Fail(out, GdiReadResult::kNotComplete);
    for (size_t j = 0; j < out.layers.size(); ++j) {
        GDI_Layer_Info& l = *out.layers[j];
        if (!SupportedLayerFormat(l.colorFormat))
            return Fail(out, GdiReadResult::kFormatNotSupported);
        for (int k = 0; k < 2; ++k) {
            // The position in the layer list names the file: snapshot 3, layer 1, buffer 0 is
            // "3_1_0.raw". Reordering the layers before this loop would pair them with the wrong
            // buffers.
            const std::string path = GdiBufferFilePath(cacheFolder, n, static_cast<uint32_t>(j), k);
            // A missing buffer file is an absent image.
            if (options.compressed)
                l.ReadPackedImageFile(path, k, l.bytesPerPixel);
            else
                l.ReadImageFile(path, k);
        }
    }
    ResolveAndCompose(out, options.buttonFace);
    return GdiReadResult::kShown;
}

std::string GdiCacheFolder(const std::string& logFolder, const std::string& logFileName) {
    return logFolder + "/" + logFileName + ".files";
}

std::string GdiHeaderFilePath(const std::string& cacheFolder, uint32_t n) {
    return cacheFolder + "/" + std::to_string(n) + ".log";
}

std::string GdiBufferFilePath(const std::string& cacheFolder, uint32_t n, uint32_t layer, int k) {
    return cacheFolder + "/" + std::to_string(n) + "_" + std::to_string(layer) + "_" + std::to_string(k) +
           ".raw";
}

std::string GdiCaptureFileName(const std::string& targetPath, int64_t record) {
    const size_t slash = targetPath.find_last_of('\\');
    std::string name = slash == std::string::npos ? targetPath : targetPath.substr(slash + 1);
    // A '/' or ".." would point outside the folder the name is joined to, and C file functions
    // would cut the name at a NUL. Such a name gives way to the record number, so record 42
    // becomes "42.jpg".
    const bool plain = !name.empty() && name != "." && name != ".." && name.size() <= kGdiMaxCacheNameBytes &&
                       name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
    if (plain)
        return name;
    name = std::to_string(record);
    name += ".jpg";
    return name;
}
