// The simulated target's test picture reads back as the snapshot it draws:
// the packed buffers decode, the box lies over the background.
#include <gtest/gtest.h>

#include "GdiSnapshotReader.h"
#include "SimGdiSnapshot.h"

namespace {

TEST(SimGdiSnapshot, PackedRunsDecodeByteForByte) {
    const std::vector<uint8_t> packed = SimGdiSnapshot::PackUnits({7, 7, 7, 1, 2, 3, 3});
    const std::vector<uint8_t> want = {3,   7, 0, 0, 0,          // three 7s
                                       212, 1, 0, 0, 0, 2, 0, 0, 0, // 1 and 2 as they are
                                       2,   3, 0, 0, 0};
    EXPECT_EQ(packed, want);
}

TEST(SimGdiSnapshot, TheReportComposesTheTestPicture) {
    std::vector<uint8_t> report;
    for (const std::vector<uint8_t>& piece : SimGdiSnapshot::Pieces()) {
        ASSERT_LE(piece.size(), SimGdiSnapshot::kPieceBytes);
        report.insert(report.end(), piece.begin(), piece.end());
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
    EXPECT_EQ(pixel(0, 0), 0xFF202020u);    // status bar
    EXPECT_EQ(pixel(32, 36), 0xFF303030u);  // the box's frame
    EXPECT_EQ(pixel(40, 40), 0xFFF0F0F0u);  // inside the box
    EXPECT_EQ(pixel(40, 60), 0xFFE04040u);  // the first square
    EXPECT_EQ(pixel(5, 100), 0xFF000000u | ((40u + 100) << 8) | (90 + 100));
}

} // namespace
