// Reading a whole snapshot: from the report in memory and from the cached
// header and buffer files, with unsupported formats, cut reports, hostile
// sizes and missing buffer files.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "ByteStream.h"
#include "GdiSnapshotReader.h"
#include "TempDir.h"

namespace {

// An LCD of 4 x 1 listing the layer ids.
void WriteLcd(ByteWriter& w, const std::vector<uint8_t>& ids) {
    w.U16(static_cast<uint16_t>(29 + ids.size()));
    w.U32(4), w.U32(1);
    w.U8(static_cast<uint8_t>(ids.size()));
    w.U8(FORMAT_8);
    w.U32(0), w.U32(0), w.U32(3), w.U32(0);
    w.U8(0);
    for (uint8_t id : ids)
        w.U8(id);
}

// A FORMAT_8 layer of 2 x 1 at offset x, with a background colour byte.
void WriteLayer(ByteWriter& w, uint32_t x, uint8_t format = FORMAT_8) {
    w.U16(40);
    w.U32(0);
    w.U16(2), w.U16(1);
    w.I16(0), w.I16(0), w.I16(1), w.I16(0);
    w.U8(format);
    w.U32(x), w.U32(0);
    w.U32(0x20), w.U32(0);
    w.U8(0), w.U8(0), w.U8(0), w.U8(0);
    w.U8(1); // bytes per pixel
}

// Two layers (at x = 0 and x = 2) on one LCD whose third id names no layer;
// buffer 0 of each holds two grey values, buffer 1 is absent.
std::vector<uint8_t> Report(uint8_t secondFormat = FORMAT_8) {
    std::vector<uint8_t> out;
    ByteWriter w(&out);
    w.U8(1), w.U8(2);
    WriteLcd(w, {0, 1, 2});
    WriteLayer(w, 0);
    WriteLayer(w, 2, secondFormat);
    w.U32(2), w.U8(0x10), w.U8(0x11), w.U32(0);
    w.U32(2), w.U8(0x30), w.U8(0x31), w.U32(0);
    return out;
}

void ExpectComposed(const GdiSnapshotImages& s) {
    ASSERT_EQ(s.lcds.size(), 1u);
    ASSERT_EQ(s.layers.size(), 2u);
    const GDI_LCD_Info& lcd = *s.lcds[0];
    EXPECT_EQ(lcd.layers, (std::vector<GDI_Layer_Info*>{s.layers[0].get(), s.layers[1].get(), nullptr}));
    ASSERT_TRUE(lcd.composedImage);
    EXPECT_EQ(*lcd.composedImage, (GdiImage{0xFF101010, 0xFF111111, 0xFF303030, 0xFF313131}));
    ASSERT_TRUE(s.layers[1]->displayImage[0]);
    EXPECT_EQ(s.layers[1]->positionX, 2);
    EXPECT_FALSE(s.layers[1]->sourceImage[1]);
}

TEST(GdiSnapshotReader, ReportInMemory) {
    const auto report = Report();
    GdiSnapshotImages s;
    ASSERT_EQ(ReadGdiReport(report.data(), report.size(), {}, s), GdiReadResult::kShown);
    ExpectComposed(s);
}

TEST(GdiSnapshotReader, UnsupportedFormatShowsNothing) {
    const auto report = Report(7);
    GdiSnapshotImages s;
    const GdiReadResult r = ReadGdiReport(report.data(), report.size(), {}, s);
    EXPECT_EQ(r, GdiReadResult::kFormatNotSupported);
    EXPECT_STREQ(GdiReadStatusText(r), "Color Format is not supported!");
    EXPECT_TRUE(s.lcds.empty() && s.layers.empty());
}

TEST(GdiSnapshotReader, EveryCutReportIsNotComplete) {
    const auto report = Report();
    for (size_t size = 0; size < report.size(); ++size) {
        GdiSnapshotImages s;
        const GdiReadResult r = ReadGdiReport(report.data(), size, {}, s);
        EXPECT_EQ(r, GdiReadResult::kNotComplete) << size;
        EXPECT_TRUE(s.lcds.empty() && s.layers.empty()) << size;
    }
    EXPECT_STREQ(GdiReadStatusText(GdiReadResult::kNotComplete), "GDI Snapshot frame is not complete!");
}

TEST(GdiSnapshotReader, HostileSizesAreRefusedBeforeAnyImage) {
    // 64 layers of 4096 x 4096 would take 8 GB.
    std::vector<uint8_t> report;
    ByteWriter w(&report);
    w.U8(0), w.U8(64);
    for (int i = 0; i < 64; ++i) {
        w.U16(40);
        w.U32(0);
        w.U16(4096), w.U16(4096);
        w.Zeros(29);
        w.U8(1);
    }
    for (int i = 0; i < 128; ++i)
        w.U32(1), w.U8(0);
    GdiSnapshotImages s;
    EXPECT_EQ(ReadGdiReport(report.data(), report.size(), {}, s), GdiReadResult::kNotComplete);
}

TEST(GdiSnapshotReader, CachedFiles) {
    TempDir dir;
    const std::string cache = GdiCacheFolder(dir.Path(), "night.lmg");
    EXPECT_EQ(cache, dir.Path() + "/night.lmg.files");
    ASSERT_EQ(mkdir(cache.c_str(), 0700), 0);
    EXPECT_EQ(GdiHeaderFilePath(cache, 7), cache + "/7.log");
    EXPECT_EQ(GdiBufferFilePath(cache, 7, 1, 0), cache + "/7_1_0.raw");

    GdiSnapshotImages s;
    EXPECT_EQ(ReadGdiFiles(cache, 7, {}, s), GdiReadResult::kNoHeaderFile);

    for (bool psNoFn : {false, true}) {
        std::vector<uint8_t> header;
        ByteWriter w(&header);
        if (!psNoFn)
            w.U32(7);
        w.U32(0), w.U32(0);
        w.U8(1), w.U8(2);
        WriteLcd(w, {0, 1, 2});
        WriteLayer(w, 0);
        WriteLayer(w, 2);
        ASSERT_TRUE(WriteWholeFile(GdiHeaderFilePath(cache, 7), std::string(header.begin(), header.end())));
        ASSERT_TRUE(WriteWholeFile(GdiBufferFilePath(cache, 7, 0, 0), "\x10\x11"));
        ASSERT_TRUE(WriteWholeFile(GdiBufferFilePath(cache, 7, 1, 0), "\x30\x31"));
        GdiReadOptions options;
        options.psNoFn = psNoFn;
        ASSERT_EQ(ReadGdiFiles(cache, 7, options, s), GdiReadResult::kShown) << psNoFn;
        ExpectComposed(s); // the buffer 1 files are missing: absent images
    }
}

} // namespace
