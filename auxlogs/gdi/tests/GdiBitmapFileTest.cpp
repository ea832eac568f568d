// The .bmp writer of the snapshot images, byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GdiBitmapFile.h"
#include "HexBytes.h"
#include "TempDir.h"

namespace {

TEST(GdiBitmapFile, ThreeByTwoImageByteForByte) {
    TempDir dir;
    const std::string path = dir.File("a.bmp");
    // Bottom row first, as the images are stored.
    const GdiImage image{0xFF112233, 0x80445566, 0x00778899, 0xFFAABBCC, 0x01DDEEFF, 0x7F010203};
    ASSERT_TRUE(WriteArgbBitmap(path, image, 3, 2));
    const std::string bytes = ReadWholeFile(path);
    const std::vector<uint8_t> expected =
        HexBytes("42 4D | 4E 00 00 00 | 00 00 | 00 00 | 36 00 00 00 |" // file header: 78 bytes, data at 54
                 "28 00 00 00 | 03 00 00 00 | 02 00 00 00 | 01 00 | 20 00 |" // 40, 3 x 2, 1 plane, 32 bits
                 "00 00 00 00 | 18 00 00 00 | 00 00 00 00 | 00 00 00 00 |"   // BI_RGB, 24 bytes, resolutions
                 "00 00 00 00 | 00 00 00 00 |"                               // colours used, important
                 "33 22 11 FF  66 55 44 80  99 88 77 00 |"                   // words as B G R A, no padding
                 "CC BB AA FF  FF EE DD 01  03 02 01 7F");
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), expected);
}

TEST(GdiBitmapFile, FailedSaveLeavesTheOldFile) {
    TempDir dir;
    const std::string path = dir.File("keep.bmp");
    ASSERT_TRUE(WriteWholeFile(path, "old"));
    EXPECT_FALSE(WriteArgbBitmap(path, GdiImage(5, 0), 3, 2)); // fewer words than 3 x 2
    EXPECT_FALSE(WriteArgbBitmap(dir.File("no/such/folder.bmp"), GdiImage(6, 0), 3, 2));
    EXPECT_FALSE(WriteArgbBitmap(path, GdiImage(6, 0), 5000, 0));
    EXPECT_EQ(ReadWholeFile(path), "old");
    ASSERT_TRUE(WriteArgbBitmap(path, GdiImage(6, 0), 3, 2));
    EXPECT_EQ(ReadWholeFile(path).size(), 78u);
}

} // namespace
