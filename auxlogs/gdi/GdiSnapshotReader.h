#pragma once
// Reading one GDI snapshot into its descriptors, as the layer view shows it:
// from the report assembled in memory (memory and assert modes) or from the
// snapshot's header file and buffer files in the cache beside the log
// (normal mode). Headers first, then the buffers layer by layer, then per
// LCD its rotation, its layers' geometry and display images, and the
// composed image. Also the cache's file names.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "GDI_LCD_Info.h"
#include "GDI_Layer_Info.h"

// The descriptors of one snapshot; the layer list owns the layers, the LCDs
// point at them.
struct GdiSnapshotImages {
    std::vector<std::unique_ptr<GDI_LCD_Info>> lcds;
    std::vector<std::unique_ptr<GDI_Layer_Info>> layers;
    void Clear() {
        lcds.clear();
        layers.clear();
    }
};

enum class GdiReadResult {
    kShown,              // the descriptors and images are ready
    kNoHeaderFile,       // the cached header file is missing (no message)
    kFormatNotSupported, // "Color Format is not supported!": nothing is shown
    kNotComplete,        // "GDI Snapshot frame is not complete!": counts ran past the data
};

// The status text of a result ("" for kShown and kNoHeaderFile).
const char* GdiReadStatusText(GdiReadResult result);

// The most pixels the images of one snapshot may take together (source,
// display and composed images); a snapshot asking for more counts as not
// complete rather than taking gigabytes.
inline constexpr uint64_t kGdiMaxSnapshotPixels = 128ull * 1024 * 1024;

struct GdiReadOptions {
    bool compressed = false;        // the target database's report has "layer_count"
    bool bytesPerPixelField = true; // feature LUMBRIX_GDI_LAYER_BYTES_PER_PIXEL_INFO
    bool psNoFn = false;            // feature LUMBRIX_PS_NO_FN: no leading word in the header file
    uint32_t buttonFace = kDefaultButtonFace;
};

// The in-memory report: LCD count, layer count, the headers, then buffer 0
// and buffer 1 of every layer. On any result but kShown, out is cleared.
GdiReadResult ReadGdiReport(const uint8_t* data, size_t size, const GdiReadOptions& options,
                            GdiSnapshotImages& out);
// The cached header file of snapshot n and its buffer files; a missing or
// unreadable buffer file is an absent image.
GdiReadResult ReadGdiFiles(const std::string& cacheFolder, uint32_t n, const GdiReadOptions& options,
                           GdiSnapshotImages& out);

// "<log folder>/<log file name>.files": the cache of a log's target files.
std::string GdiCacheFolder(const std::string& logFolder, const std::string& logFileName);
// "<cache>/<n>.log" and "<cache>/<n>_<j>_<k>.raw".
std::string GdiHeaderFilePath(const std::string& cacheFolder, uint32_t n);
std::string GdiBufferFilePath(const std::string& cacheFolder, uint32_t n, uint32_t layer, int k);
// The cache name of a target file: the target path's text after its last
// '\' when that is one plain file name (not empty, ".", "..", no '/' or NUL,
// at most kGdiMaxCacheNameBytes bytes); else "<record>.jpg".
inline constexpr size_t kGdiMaxCacheNameBytes = 255;
std::string GdiCaptureFileName(const std::string& targetPath, int64_t record);
