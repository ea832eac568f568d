// The simulated target's test picture reads back as the snapshot it draws:
// the packed buffers decode, the box lies over the background; the
// normal-mode files in a cache folder draw the same picture as the report.
#include <gtest/gtest.h>

#include "GdiSnapshotReader.h"
#include "SimGdiSnapshot.h"
#include "TempDir.h"

namespace {

TEST(SimGdiSnapshot, PackedRunsDecodeByteForByte) {
    const std::vector<uint8_t> packed = SimGdiSnapshot::PackUnits({7, 7, 7, 1, 2, 3, 3});
    const std::vector<uint8_t> want = {3,   7, 0, 0, 0,             // three 7s
                                       212, 1, 0, 0, 0, 2, 0, 0, 0, // 1 and 2 as they are
                                       2,   3, 0, 0, 0};
    EXPECT_EQ(packed, want);
}

TEST(SimGdiSnapshot, TheReportComposesTheTestPicture) {
    std::vector<uint8_t> report;
    for (const std::vector<uint8_t>& segment : SimGdiSnapshot::Segments()) {
        ASSERT_LE(segment.size(), SimGdiSnapshot::kSegmentBytes);
        report.insert(report.end(), segment.begin(), segment.end());
    }
    EXPECT_EQ(report, SimGdiSnapshot::Report());
    GdiReadOptions options;
    options.compressed = true;
    GdiSnapshotImages images;
    ASSERT_EQ(ReadGdiReport(report.data(), report.size(), options, images), GdiReadResult::kShown);
    ASSERT_EQ(images.lcds.size(), 1u);
    const GDI_LCD_Info& lcd = *images.lcds[0];
    ASSERT_TRUE(lcd.composedImage);
    const auto pixel = [&](uint32_t x, uint32_t y) {
        // Stored bottom row first.
        return (*lcd.composedImage)[(SimGdiSnapshot::kLcdHeight - 1 - y) * SimGdiSnapshot::kLcdWidth + x];
    };
    EXPECT_EQ(pixel(0, 0), 0xFF202020u);   // status bar
    EXPECT_EQ(pixel(32, 36), 0xFF303030u); // the box's frame
    EXPECT_EQ(pixel(40, 40), 0xFFF0F0F0u); // inside the box
    EXPECT_EQ(pixel(40, 60), 0xFFE04040u); // the first square
    EXPECT_EQ(pixel(5, 100), 0xFF000000u | ((40u + 100) << 8) | (90 + 100));
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    ASSERT_TRUE(WriteWholeFile(path, std::string(bytes.begin(), bytes.end()))) << path;
}

TEST(SimGdiSnapshot, TheNormalModeFilesComposeTheSamePicture) {
    GdiReadOptions options;
    options.compressed = true;
    const std::vector<uint8_t> report = SimGdiSnapshot::Report();
    GdiSnapshotImages fromReport;
    ASSERT_EQ(ReadGdiReport(report.data(), report.size(), options, fromReport), GdiReadResult::kShown);

    TempDir cache;
    WriteFile(GdiHeaderFilePath(cache.Path(), 4), SimGdiSnapshot::HeaderFile());
    for (uint32_t layer = 0; layer < SimGdiSnapshot::kLayerCount; ++layer) {
        EXPECT_TRUE(SimGdiSnapshot::BufferFile(layer, 1).empty()) << "the picture has no second buffers";
        WriteFile(GdiBufferFilePath(cache.Path(), 4, layer, 0), SimGdiSnapshot::BufferFile(layer, 0));
    }
    GdiSnapshotImages fromFiles;
    ASSERT_EQ(ReadGdiFiles(cache.Path(), 4, options, fromFiles), GdiReadResult::kShown);
    ASSERT_EQ(fromFiles.lcds.size(), 1u);
    ASSERT_EQ(fromFiles.layers.size(), 2u);
    ASSERT_TRUE(fromFiles.lcds[0]->composedImage);
    EXPECT_TRUE(*fromFiles.lcds[0]->composedImage == *fromReport.lcds[0]->composedImage);
}

} // namespace
