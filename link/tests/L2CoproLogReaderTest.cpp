// The header and index of the layer-2 coprocessor log, read back from the
// exact bytes the queued replay writes.
#include <gtest/gtest.h>

#include "ByteStream.h"
#include "L2CoproLogReader.h"
#include "TempDir.h"

namespace {
// A closed .l2g file of three two-word records (queue 7), as the replay
// writes it: header, records, positions, value index, time index.
std::vector<uint8_t> ClosedLog() {
    std::vector<uint8_t> b;
    ByteWriter w(&b);
    w.Bytes("L2CP");
    w.U32(2);
    // The index starts at 43: the header is 4 + 4 + 8 = 16 bytes and each record is 1 + 4 + 4 = 9.
    // The reader finds the index through this field alone, so a change to the header or the
    // records has to change the sum and the positions below.
    w.U64(16 + 3 * 9);
    for (uint32_t value : {0x10u, 0x10u, 0x20u}) {
        w.U8(7);
        w.U32(0x0000A55A);
        w.U32(value);
    }
    w.U32(3);
    for (uint64_t p : {16ull, 25ull, 34ull})
        w.U64(p);
    // The value index holds an entry just where the value differs from the record before. Record 1
    // repeats 0x10 and gets none, so the keys are 0 and 2.
    w.U32(2);
    w.I32(0);
    w.U32(0x10);
    w.I32(2);
    w.U32(0x20);
    w.U32(1);
    w.I32(0);
    w.U32(0);
    w.U64(0x1D9000012345678ull);
    return b;
}

std::string Str(const std::vector<uint8_t>& b) {
    return std::string(b.begin(), b.end());
}
} // namespace

TEST(L2gFileIndex, ReadsTheIndexOfAClosedLog) {
    TempDir dir;
    const std::string path = dir.File("cap.l2g");
    ASSERT_TRUE(WriteWholeFile(path, Str(ClosedLog())));
    L2gFileIndex index;
    // The old text shows that a successful read clears the error.
    std::string error = "stale";
    ASSERT_TRUE(ReadL2gFileIndex(path, index, error));
    EXPECT_TRUE(error.empty());
    EXPECT_EQ(index.version, 2u);
    EXPECT_EQ(index.indexPosition, 43u);
    ASSERT_EQ(index.recordPositions.Count(), 3);
    EXPECT_EQ(index.recordPositions.At(2), 34u);
    ASSERT_EQ(index.valueChanges.Count(), 2);
    EXPECT_EQ(index.valueChanges.At(1).key, 2);
    EXPECT_EQ(index.valueChanges.At(1).value, 0x20u);
    ASSERT_EQ(index.timeChanges.Count(), 1);
    EXPECT_EQ(index.timeChanges.At(0).value, 0x1D9000012345678ull);
}

TEST(L2gFileIndex, RefusesWhatItCannotUse) {
    TempDir dir;
    const std::string path = dir.File("bad.l2g");
    const std::vector<uint8_t> good = ClosedLog();
    // Overwrites bytes in place and keeps the length, so one field is wrong and the rest of the
    // log stays good.
    auto with = [&](size_t at, std::vector<uint8_t> bytes) {
        std::vector<uint8_t> b = good;
        std::copy(bytes.begin(), bytes.end(), b.begin() + static_cast<long>(at));
        return b;
    };
    // Offset 43 is the record count, here 0x7FFFFFFF, far more than the 111 bytes of the file can
    // hold. Dropping three bytes cuts into the last 64-bit time value.
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* error;
    } cases[] = {
        {"wrong magic", with(0, {'L', '2', 'C', 'X'}), kL2gWrongHeaderText},
        {"version 3", with(4, {3, 0, 0, 0}), kL2gNewerVersionText},
        {"version 1 is fine but the header is short", {'L', '2', 'C', 'P', 1, 0, 0}, kL2gParseFailedText},
        {"empty file", {}, kL2gParseFailedText},
        {"never closed (index position 0)", with(8, {0, 0, 0, 0, 0, 0, 0, 0}), kL2gParseFailedText},
        {"index beyond the end", with(8, {0xFF, 0xFF, 0, 0, 0, 0, 0, 0}), kL2gParseFailedText},
        {"count beyond the bytes present", with(43, {0xFF, 0xFF, 0xFF, 0x7F}), kL2gParseFailedText},
        {"time index cut short", std::vector<uint8_t>(good.begin(), good.end() - 3), kL2gParseFailedText},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(WriteWholeFile(path, Str(c.bytes)));
        L2gFileIndex index;
        std::string error;
        EXPECT_FALSE(ReadL2gFileIndex(path, index, error)) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
    }
    // A file that cannot be opened gives the same text as one that cannot be parsed.
    L2gFileIndex index;
    std::string error;
    EXPECT_FALSE(ReadL2gFileIndex(dir.File("missing.l2g"), index, error));
    EXPECT_EQ(error, kL2gParseFailedText);
}
