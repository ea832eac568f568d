// What the layer view shows for a report, by its status: segments in memory,
// cached target files, a screen capture, or a status text.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ByteStream.h"
#include "GdiSnapshotShow.h"
#include "TempDir.h"

namespace {

// A record list in memory standing for the log. Lowering fetchLimit makes later records fail to
// fetch while Count stays the same, so a test can prove that a result did not need them.
class Records : public GdiRecordSource {
public:
    int64_t Count() const override { return static_cast<int64_t>(list.size()); }
    bool Fetch(int64_t index, GdiPsRecord& out) override {
        if (index < 0 || index >= Count() || index >= fetchLimit)
            return false;
        out = list[static_cast<size_t>(index)];
        return true;
    }
    // Returns the stored record so that a test can fill in further fields. The reference points
    // into the vector and is invalid once another record is added, so set the fields first.
    GdiPsRecord& Report(int32_t status, uint32_t clipIndex, std::vector<uint8_t> clip) {
        GdiPsRecord r;
        r.kind = GdiPsRecord::kReport;
        r.status = status;
        r.clipIndex = clipIndex;
        r.clip = std::move(clip);
        list.push_back(std::move(r));
        return list.back();
    }
    // Splits the bytes the way the target sends them: 600 bytes become chunks of 512 and 88. The
    // loop ends on a chunk below 512 bytes, so a size that is a multiple of 512 gets an extra
    // empty chunk, and empty content gives one empty chunk. The reader therefore finds an end in
    // each case.
    void File(const std::string& path, const std::vector<uint8_t>& bytes) {
        for (size_t at = 0;; at += 512) {
            GdiPsRecord r;
            r.kind = GdiPsRecord::kFileContent;
            r.filePath = path;
            r.fileOffset = static_cast<uint32_t>(at);
            r.data.assign(bytes.begin() + static_cast<long>(at),
                          bytes.begin() + static_cast<long>(std::min(bytes.size(), at + 512)));
            // Must be taken before the move, which leaves r.data in an unspecified state.
            const bool last = r.data.size() < 512;
            list.push_back(std::move(r));
            if (last)
                break;
        }
    }
    std::vector<GdiPsRecord> list;
    int64_t fetchLimit = INT64_MAX;
};

// The headers of one LCD of 2 x 1 with one FORMAT_8 layer of 2 x 1.
void Headers(ByteWriter& w) {
    // Length 30 is the 29 fixed bytes plus one layer id, which is 0.
    w.U16(30), w.U32(2), w.U32(1), w.U8(1), w.U8(FORMAT_8), w.U32(0), w.U32(0), w.U32(1), w.U32(0), w.U8(0),
        w.U8(0);
    // Length 40 takes in the bytes per pixel at offset 39. The 20 zeros cover both offsets, both
    // colours and the four single-byte fields before it.
    w.U16(40), w.U32(0), w.U16(2), w.U16(1), w.Zeros(8), w.U8(FORMAT_8), w.Zeros(20), w.U8(1);
}

// Checks shown first, because images.lcds[0] may not exist otherwise. Each FORMAT_8 value becomes
// an opaque grey: 0x10 gives 0xFF101010.
void ExpectPixels(const GdiShowOutcome& out) {
    ASSERT_TRUE(out.shown) << out.status;
    ASSERT_TRUE(out.images.lcds[0]->composedImage);
    EXPECT_EQ(*out.images.lcds[0]->composedImage, (GdiImage{0xFF101010, 0xFF202020}));
}

// Record i holds the i-th status of the list, so the texts are matched by position. Status 9 has
// no text and gives an empty one.
TEST(GdiSnapshotShow, StatusTexts) {
    Records records;
    for (int32_t status : {3, 4, 5, 6, 7, 9})
        records.Report(status, 0, {});
    GdiShowContext c;
    c.source = &records;
    const char* const texts[] = {"Failed to close the log file!",
                                 "Failed at FS_Write!",
                                 "Failed to dump jpeg file (gdi_layer_save_jpeg_file)!",
                                 "No Space To Save!",
                                 "Failed to open or create the file!",
                                 ""};
    for (int i = 0; i < 6; ++i) {
        const GdiShowOutcome out = ShowGdiSnapshot(c, i);
        EXPECT_EQ(out.status, texts[i]);
        EXPECT_FALSE(out.shown || out.jpeg);
    }
    EXPECT_EQ(GdiReportStatusText(0, 12), "Normal Mode, success! 12.log");
    EXPECT_EQ(GdiReportStatusText(-1, 0), "Capture screen mode, success!");
    // Records from index 3 on now count as pending. Index 9 lies past the six records and still
    // gets the waiting text, so this check comes before the fetch; with -1 the check is off and
    // index 99 reports the failed fetch.
    c.oldestPendingRecord = 3;
    EXPECT_EQ(ShowGdiSnapshot(c, 3).status, "Relevant files are not downloaded completely! Please wait!");
    EXPECT_EQ(ShowGdiSnapshot(c, 9).status, "Relevant files are not downloaded completely! Please wait!");
    c.oldestPendingRecord = -1;
    EXPECT_EQ(ShowGdiSnapshot(c, 99).status, "Failed to get psMsg information!");
}

// Status 2 carries the snapshot in the report segments themselves, so no log folder is set. After
// the headers come the layer's two buffers, each with a length in front: two grey values, then an
// empty one.
TEST(GdiSnapshotShow, MemoryModeReadsTheAssembledSegments) {
    std::vector<uint8_t> report;
    ByteWriter w(&report);
    w.U8(1), w.U8(1);
    Headers(w);
    w.U32(2), w.U8(0x10), w.U8(0x20), w.U32(0);
    // The report has 2 + 30 + 40 + 10 = 82 bytes, so the cut at 41 falls between the two bytes of
    // the layer's height. The segments must be joined before the headers are parsed.
    const size_t half = report.size() / 2;
    Records records;
    records.Report(2, 0, std::vector<uint8_t>(report.begin(), report.begin() + static_cast<long>(half)));
    records.Report(2, 1, std::vector<uint8_t>(report.begin() + static_cast<long>(half), report.end()));
    GdiShowContext c;
    c.source = &records;
    EXPECT_EQ(ShowGdiSnapshot(c, 0).status, "GDI Snapshot not complete yet! Please wait!");
    // The empty segment 0xFFFF is the end mark; the same call now succeeds without any change to
    // the context.
    records.Report(2, 0xFFFF, {});
    const GdiShowOutcome out = ShowGdiSnapshot(c, 0);
    ExpectPixels(out);
    EXPECT_FALSE(out.fromCache);
}

// With status 0 the report just names the snapshot: the clip bytes 7, 0, 0, 0 are the
// little-endian number in 7.log, and driveIndex supplies the drive letter of the target paths. The
// header file starts with three 32-bit values before the LCD and layer counts.
TEST(GdiSnapshotShow, NormalModeCachesTheFilesAndReadsThemAgainFromTheCache) {
    TempDir dir;
    std::vector<uint8_t> header;
    ByteWriter w(&header);
    w.U32(7), w.U32(0), w.U32(0), w.U8(1), w.U8(1);
    Headers(w);
    Records records;
    GdiPsRecord& report = records.Report(0, 0, {7, 0, 0, 0});
    // One layer means the buffer files 7_0_0.raw and 7_0_1.raw are looked for. The second has no
    // records, and the snapshot must be shown without it.
    report.layerCount = 1;
    report.driveIndex = 'D';
    records.File("D:\\GDILog\\7.log", header);
    records.File("D:\\GDILog\\7_0_0.raw", {0x10, 0x20});
    GdiShowContext c;
    c.source = &records;
    c.logFolder = dir.Path();
    c.logFileName = "day.lmg";
    const GdiShowOutcome out = ShowGdiSnapshot(c, 0);
    ExpectPixels(out);
    EXPECT_TRUE(out.fromCache);
    EXPECT_TRUE(std::filesystem::exists(dir.File("day.lmg.files/7.log")));
    EXPECT_TRUE(std::filesystem::exists(dir.File("day.lmg.files/7_0_0.raw")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("day.lmg.files/7_0_1.raw")));
    // Cached: read without the records after the report.
    records.fetchLimit = 1;
    ExpectPixels(ShowGdiSnapshot(c, 0));
}

// Status -1 carries the target path of a picture as UTF-16 text. The last part of that path
// becomes the name in the cache folder, and the 600 bytes arrive as two chunks.
TEST(GdiSnapshotShow, ScreenCaptureIsAssembledIntoTheCache) {
    TempDir dir;
    const std::string target = "D:\\cap\\shot.jpg";
    std::vector<uint8_t> utf16;
    for (char ch : target)
        utf16.push_back(static_cast<uint8_t>(ch)), utf16.push_back(0);
    Records records;
    records.Report(-1, 0, utf16);
    records.File(target, std::vector<uint8_t>(600, 'j'));
    GdiShowContext c;
    c.source = &records;
    c.logFolder = dir.Path();
    c.logFileName = "day.lmg";
    const GdiShowOutcome out = ShowGdiSnapshot(c, 0);
    EXPECT_TRUE(out.jpeg);
    EXPECT_EQ(out.jpegPath, dir.File("day.lmg.files/shot.jpg"));
    EXPECT_EQ(ReadWholeFile(out.jpegPath).size(), 600u);
}

// Low byte first, with a zero high byte and no terminator. This is right for ASCII characters,
// which is what the tests pass.
std::vector<uint8_t> Utf16(const std::string& text) {
    std::vector<uint8_t> bytes;
    for (char ch : text)
        bytes.push_back(static_cast<uint8_t>(ch)), bytes.push_back(0);
    return bytes;
}

// Names that are empty, too long, "..", or contain a slash are replaced by the report's record
// index. The three empty reports in front put the tested one at index 3, hence 3.jpg. The contents
// must still be found under the target's own name.
TEST(GdiSnapshotShow, HostileCaptureNamesStayInTheCacheFolder) {
    const std::pair<std::string, const char*> cases[] = {
        {"D:\\cap\\..", "3.jpg"},
        {"D:\\cap\\a/b", "3.jpg"},
        {"", "3.jpg"},
        {"D:\\cap\\", "3.jpg"},
        {std::string(300, 'n'), "3.jpg"},
    };
    for (const auto& [target, name] : cases) {
        SCOPED_TRACE(target);
        TempDir dir;
        Records records;
        records.Report(-1, 0, {});
        records.Report(-1, 0, {});
        records.Report(-1, 0, {});
        // The report's text is read as at most 256 bytes.
        records.Report(-1, 0, Utf16(target));
        // The chunks must carry the name as cut, 256 of the 300 letters, or the search would not
        // match them. Shorter names pass through substr unchanged.
        records.File(target.substr(0, 256), {'j', 'p'});
        GdiShowContext c;
        c.source = &records;
        c.logFolder = dir.Path();
        c.logFileName = "day.lmg";
        const GdiShowOutcome out = ShowGdiSnapshot(c, 3);
        ASSERT_TRUE(out.jpeg) << out.status;
        EXPECT_EQ(out.jpegPath, dir.File(std::string("day.lmg.files/") + name));
        EXPECT_EQ(ReadWholeFile(out.jpegPath).size(), 2u);
        // Nothing was written outside the cache folder.
        size_t entries = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.Path()))
            ++entries;
        // The iterator does not descend into folders, so the single entry is day.lmg.files itself;
        // a file written beside it would make two.
        EXPECT_EQ(entries, 1u);
    }
}

// The folder name of 4100 characters exceeds the usual Linux path limit of 4096, so the cache
// cannot be created. The call must return with a status text and not throw, although the picture's
// single short chunk is available.
TEST(GdiSnapshotShow, CachePathPastTheSystemLimitIsNotComplete) {
    TempDir dir;
    Records records;
    records.Report(-1, 0, Utf16("D:\\shot.jpg"));
    records.File("D:\\shot.jpg", {'j'});
    GdiShowContext c;
    c.source = &records;
    c.logFolder = dir.Path() + "/" + std::string(4100, 'f');
    c.logFileName = "day.lmg";
    const GdiShowOutcome out = ShowGdiSnapshot(c, 0);
    EXPECT_FALSE(out.jpeg);
    EXPECT_EQ(out.status, "GDI Snapshot frame is not complete!");
}

} // namespace
