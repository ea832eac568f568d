/*
 * Pins the byte layout of the log's index structures: slot map, raw-frame headers, length
 * prefixes, bus monitor header, information blocks and local-time tables. Most tests encode into a
 * buffer or a ScratchFile, compare the bytes with literals, then decode them again. The literals
 * matter as much as the round trip, because a change made alike in writer and reader would still
 * read back but no longer match existing logs.
 */
#include "RecordIndexFormat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "DecodedRecords.h"
#include "TempDir.h"

namespace {

std::vector<uint8_t> IndexBytes(std::initializer_list<int> v) {
    std::vector<uint8_t> out;
    for (int b : v)
        out.push_back(static_cast<uint8_t>(b));
    return out;
}

// Members are initialised in the order declared: path needs dir, and f needs path. The destructor
// closes f before dir is destroyed.
struct ScratchFile {
    TempDir dir;
    std::string path = dir.File("f.bin");
    FILE* f = std::fopen(path.c_str(), "wb+");
    ~ScratchFile() { std::fclose(f); }
    std::string Contents() {
        // The file is read by path, not through f, so bytes still in the stdio buffer would be
        // missing without the flush.
        std::fflush(f);
        return ReadWholeFile(path);
    }
    // C requires a seek between writing and reading on the same update stream, so tests call this
    // before they read back.
    void Rewind() { fseeko(f, 0, SEEK_SET); }
};

TEST(RecordIndexFormat, IndexMapGeometryFollowsLogVersion) {
    EXPECT_EQ(IndexMapSlotWidth({4, 0}), 8);
    EXPECT_EQ(IndexMapSlotWidth({3, 11}), 4);
    EXPECT_EQ(IndexMapSize({4, 0}), 32);
    EXPECT_EQ(IndexMapSize({3, 4}), 16);
    // The position is the map's start plus slot times slot width: 1000 + 2 * 8 = 1016, and with
    // the narrow slots 1000 + 2 * 4 = 1008.
    EXPECT_EQ(IndexMapSlotPosition(1000, kPsIndexSlot, {4, 0}), 1016);
    EXPECT_EQ(IndexMapSlotPosition(1000, kPsIndexSlot, {3, 2}), 1008);
    EXPECT_EQ(kEmptyIndexBlock, static_cast<uint32_t>(-66052));
    EXPECT_STREQ(CorruptedLogException().what(), "Corrupted LMG; closed abnormally?");
}

TEST(RecordIndexFormat, RawFrameHeaderBytes) {
    RawFrameHeader h;
    h.frameType = 0x95;
    h.length = 0x1234;
    uint8_t out[RawFrameHeader::kMaxSize];
    ASSERT_EQ(h.Encode(out), 3);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 3), IndexBytes({0x95, 0x34, 0x12}));

    h.hasStamp = true;
    h.timeStamp = 0x01020304;
    ASSERT_EQ(h.Encode(out), 7);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 7), IndexBytes({0x95, 0x34, 0x12, 4, 3, 2, 1}));

    // The numbers add 4 + 4 + 2 + 2 bytes to the 7 before, giving 19. sfnLow is signed, so -1 is
    // stored as FF FF.
    h.hasFrameNumbers = true;
    h.frameNumber = 0x11;
    h.frameNumber2 = 0x22;
    h.sfnLow = -1;
    h.sfn = 0x0305;
    ASSERT_EQ(h.Encode(out), 19);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 19),
              IndexBytes({0x95, 0x34, 0x12, 4, 3, 2, 1, 0x11, 0, 0, 0, 0x22, 0, 0, 0, 0xFF, 0xFF, 5, 3}));

    RawFrameHeader back;
    // The stored bytes carry no flags for the optional fields, so the caller sets them first.
    // Decoding starts at out + 3, behind the type byte and the two length bytes.
    back.hasStamp = back.hasFrameNumbers = true;
    back.DecodeExtra(out + 3);
    EXPECT_EQ(back.timeStamp, h.timeStamp);
    EXPECT_EQ(back.frameNumber, h.frameNumber);
    EXPECT_EQ(back.frameNumber2, h.frameNumber2);
    EXPECT_EQ(back.sfnLow, -1);
    EXPECT_EQ(back.sfn, 0x0305);

    EXPECT_TRUE(HasBriefTraceHeader(0x94) && HasBriefTraceHeader(0x97));
    EXPECT_FALSE(HasBriefTraceHeader(0x93) || HasBriefTraceHeader(0x98));
    // Versions compare as number pairs: 3.11 is later than 3.10.
    EXPECT_TRUE(LogStoresBriefTraceHeader({3, 11}));
    EXPECT_FALSE(LogStoresBriefTraceHeader({3, 10}));
}

// Each byte holds seven bits of the length, lowest first, and its high bit says that another byte
// follows. 200 is 1 * 128 + 72, so it becomes 0x48 | 0x80 = 0xC8, then 0x01. Three bytes reach
// 2^21 - 1; both directions return 0 on failure.
TEST(RecordIndexFormat, L1LengthPrefix) {
    struct Case {
        uint32_t length;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {0, IndexBytes({0x00})},
        {127, IndexBytes({0x7F})},
        {128, IndexBytes({0x80, 0x01})},
        {200, IndexBytes({0xC8, 0x01})},
        {16383, IndexBytes({0xFF, 0x7F})},
        {16384, IndexBytes({0x80, 0x80, 0x01})},
        {20000, IndexBytes({0xA0, 0x9C, 0x01})},
        {kMaxL1RawLength, IndexBytes({0xFF, 0xFF, 0x7F})},
    };
    for (const Case& c : cases) {
        uint8_t out[3];
        const int n = EncodeL1RawLength(c.length, out);
        EXPECT_EQ(std::vector<uint8_t>(out, out + n), c.bytes) << c.length;
        uint32_t back = 0;
        EXPECT_EQ(DecodeL1RawLength(c.bytes.data(), c.bytes.size(), &back), n) << c.length;
        EXPECT_EQ(back, c.length);
    }
    uint8_t out[3];
    EXPECT_EQ(EncodeL1RawLength(kMaxL1RawLength + 1, out), 0);
    uint32_t v;
    const auto four = IndexBytes({0x80, 0x80, 0x80, 0x01});
    EXPECT_EQ(DecodeL1RawLength(four.data(), four.size(), &v), 0) << "a fourth byte is not this format";
    EXPECT_EQ(DecodeL1RawLength(four.data(), 2, &v), 0) << "incomplete";
}

TEST(RecordIndexFormat, BusMonitorFileHeader) {
    ScratchFile s;
    ASSERT_TRUE(WriteBusMonitorFileHeader(s.f));
    const std::string bytes = s.Contents();
    // The explicit length 4 keeps the zero bytes, at which a plain literal would end. 5 + 4 + 12
    // makes 21 bytes, where frame 0 starts; frames are 11 bytes apart, so frame 3 starts at 21 +
    // 33 = 54.
    const std::string expected = std::string("ASMBM") + std::string("\x01\0\0\0", 4) + std::string(12, '\0');
    EXPECT_EQ(bytes, expected);
    EXPECT_TRUE(IsBusMonitorFileHeader(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    EXPECT_FALSE(IsBusMonitorFileHeader(reinterpret_cast<const uint8_t*>(bytes.data()), 20));
    EXPECT_EQ(BusMonitorFrameOffset(0), 21);
    EXPECT_EQ(BusMonitorFrameOffset(3), 54);
}

TEST(RecordIndexFormat, InfoBlockRoundTripAndEmptyMarker) {
    ScratchFile s;
    std::vector<InfoText> records(3);
    for (int i = 0; i < 3; ++i) {
        records[i].time = 1000 + i;
        records[i].text = "line " + std::to_string(i);
    }
    int64_t region = 0;
    ASSERT_TRUE(WriteInfoBlock(
        s.f, 0, [&](uint32_t i) -> const InfoText& { return records[i]; }, &region));
    // An empty block is just the four-byte marker, so it has no record region and -1 is reported.
    // The next block's count then fills bytes 4 to 7, and its records start at 8.
    EXPECT_EQ(region, -1);
    ASSERT_TRUE(WriteInfoBlock(
        s.f, 3, [&](uint32_t i) -> const InfoText& { return records[i]; }, &region));
    EXPECT_EQ(region, 8) << "right after the count of the second block";
    const std::string bytes = s.Contents();
    EXPECT_EQ(bytes.substr(0, 8), std::string("\xFC\xFD\xFE\xFF\x03\0\0\0", 8));
    // Each record: 8-byte time, 4-byte count, text and NUL.
    EXPECT_EQ(bytes.size(), 8u + 3 * (8 + 4 + 7));

    s.Rewind();
    std::vector<InfoText> back;
    auto add = [&](InfoText& r) {
        back.push_back(r);
        return true;
    };
    // Starts at a wrong value so that the 0 checked below must have been written by the read.
    uint32_t count = 99;
    ASSERT_TRUE(ReadInfoBlock(s.f, {4, 0}, add, &count, &region));
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(back.empty());
    ASSERT_TRUE(ReadInfoBlock(s.f, {4, 0}, add, &count, &region));
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(region, 8);
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[2].text, "line 2");
    EXPECT_EQ(back[2].time, 1002u);
}

TEST(RecordIndexFormat, InfoBlockRejectsCountsTheFileCannotHold) {
    ScratchFile s;
    // Read low byte first, the count is 0x10000000, far more records than 40 bytes can hold. The
    // reader has to refuse it before it hands over a first record.
    const std::string block = std::string("\x00\x00\x00\x10", 4) + std::string(40, 'x');
    std::fwrite(block.data(), 1, block.size(), s.f);
    s.Rewind();
    int added = 0;
    EXPECT_FALSE(ReadInfoBlock(
        s.f, {4, 0},
        [&](InfoText&) {
            ++added;
            return true;
        },
        nullptr, nullptr));
    EXPECT_EQ(added, 0);
}

TEST(RecordIndexFormat, LocalTimeSectionRoundTrip) {
    SegmentedArray<KeyValue64> l1, sys, ps;
    SegmentedArray<KeyValue32> frames, targetTimes;
    l1.AppendIfChanged(0, 100);
    l1.AppendIfChanged(5, 200);
    ps.AppendIfChanged(2, 300);
    frames.AppendIfChanged(1, 77);
    ScratchFile s;
    ASSERT_TRUE(WriteLocalTimeSection(s.f, {&l1, &sys, &ps, &frames, &targetTimes}));
    // A null table is written like an empty one, as a zero count of four bytes, so this section
    // takes 20 bytes.
    ASSERT_TRUE(WriteLocalTimeSection(s.f, {nullptr, nullptr, nullptr, nullptr, nullptr}));
    const std::string bytes = s.Contents();
    // 4 + 2 x 16, 4, 4 + 16, 4 + 8, 4; then five empty tables.
    EXPECT_EQ(bytes.size(), 36u + 4 + 20 + 12 + 4 + 20);
    EXPECT_EQ(bytes.substr(0, 20), std::string("\x02\0\0\0\0\0\0\0\0\0\0\0\x64\0\0\0\0\0\0\0", 20));

    s.Rewind();
    SegmentedArray<KeyValue64> l1b, sysb, psb;
    SegmentedArray<KeyValue32> framesb, targetb;
    sysb.AppendIfChanged(9, 9); // replaced by the empty table read
    ASSERT_TRUE(ReadLocalTimeSection(s.f, {&l1b, &sysb, &psb, &framesb, &targetb}));
    EXPECT_EQ(l1b.TableCount(), 2);
    // Key 7 has no entry of its own; the floor lookup takes the nearest one below, key 5 with 200.
    EXPECT_EQ(l1b.GetFloorValue(7), 200u);
    EXPECT_EQ(sysb.TableCount(), 0);
    EXPECT_EQ(psb.GetFloorValue(2), 300u);
    EXPECT_EQ(framesb.GetFloorValue(3), 77u);
    ASSERT_TRUE(ReadLocalTimeSection(s.f, {nullptr, nullptr, nullptr, nullptr, nullptr}));
    EXPECT_FALSE(ReadLocalTimeSection(s.f, {&l1b, &sysb, &psb, &framesb, &targetb})) << "nothing left";
    EXPECT_FALSE(WriteLocalTimeSection(nullptr, {}));
}

TEST(RecordIndexFormat, LocalTimeSectionTruncatedFails) {
    SegmentedArray<KeyValue64> l1;
    // The values all differ, since AppendIfChanged enters a repeated value once.
    for (int i = 0; i < 10; ++i)
        l1.AppendIfChanged(i, 1000 + i);
    ScratchFile s;
    ASSERT_TRUE(WriteLocalTimeSection(s.f, {&l1, nullptr, nullptr, nullptr, nullptr}));
    const std::string bytes = s.Contents();
    // The full section has 4 + 10 * 16 + 4 * 4 = 180 bytes. Cutting at 60 leaves the count of 10,
    // three whole entries and half of the fourth.
    ASSERT_TRUE(WriteWholeFile(s.path, bytes.substr(0, 60)));
    FILE* f = std::fopen(s.path.c_str(), "rb");
    SegmentedArray<KeyValue64> a, b, c;
    SegmentedArray<KeyValue32> d, e;
    EXPECT_FALSE(ReadLocalTimeSection(f, {&a, &b, &c, &d, &e}));
    std::fclose(f);
}

} // namespace
