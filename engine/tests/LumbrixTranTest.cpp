/*
 * Checks engine state that needs no running target: start values, target selection, dump settings,
 * filter storage, compression helpers and the link state. A test sets public members or calls a
 * setter, then reads the members back. The filter tests write from one LumbrixTran and read into
 * another, so equality shows that the stored form carries the settings. The file tests add that
 * reading starts and ends at the current file position.
 */
#include <gtest/gtest.h>

#include "ByteStream.h"
#include "DatabaseBlock.h"
#include "LumbrixTran.h"
#include "TempDir.h"

namespace {

TEST(LumbrixTran, Defaults) {
    LumbrixTran e;
    EXPECT_EQ(e.frameType, 0x63);
    EXPECT_EQ(e.commandTimeout, 6000);
    EXPECT_EQ(e.sleepModeState, 1);
    EXPECT_EQ(e.readToken, 1);
    EXPECT_EQ(e.simpleCommandToken, 1);
    EXPECT_EQ(e.responseBuffer.size(), 65536u);
    EXPECT_TRUE(e.copyIdleEvent.IsSet());
    EXPECT_TRUE(e.transferGuardEvent.IsSet());
    EXPECT_FALSE(e.memoryReplyEvent.IsSet());
    EXPECT_EQ(e.secondaryDb.ProcessorKind(), 1);
    EXPECT_TRUE(e.DatabaseBlock().Empty());
}

TEST(LumbrixTran, SetTargetIndex) {
    // All cases run on one engine, so their order matters. Index 17 leaves 0xCF (0xC0 + 15), and
    // the rejected 0, 18 and -1 must still find that value afterwards.
    const struct {
        int index;
        int accepted;
        uint8_t frameType;
    } cases[] = {{1, 1, 0x63}, {2, 1, 0xC0}, {17, 1, 0xCF}, {0, 0, 0xCF}, {18, 0, 0xCF}, {-1, 0, 0xCF}};
    LumbrixTran e;
    for (const auto& c : cases) {
        // Only the low byte of the result is compared, so the upper bits are left open.
        EXPECT_EQ(e.SetTargetIndex(c.index) & 0xFF, c.accepted) << c.index;
        EXPECT_EQ(e.frameType, c.frameType) << c.index;
    }
}

TEST(LumbrixTran, CommandStructName) {
    EXPECT_EQ(LumbrixTran::GetCommandStructName("TST_READ_MEMORY_ADDR_CMD"),
              "tst_read_memory_addr_cmd_struct");
    EXPECT_EQ(LumbrixTran::GetCommandStructName("TST_X2_Cmd_9"), "tst_x2_cmd_9_struct");
}

TEST(LumbrixTran, RawDumpAndRelaySettings) {
    LumbrixTran e;
    // The last argument, false, shows up inverted as l1DeliveryOff = 1.
    e.SetRawDumpFiles("ps.dmp", "l1.dmp", "asm.dmp", false);
    EXPECT_EQ(e.rawDumpOn, 1);
    EXPECT_EQ(e.l1DeliveryOff, 1);
    EXPECT_EQ(e.l1DumpPath, "l1.dmp");
    // An empty path turns the raw dump off, yet the base path is taken.
    e.SetRelayDumpFile("", "/relay");
    EXPECT_EQ(e.rawDumpOn, 0);
    EXPECT_EQ(e.relayBasePath, "/relay");
    e.SetRelayDumpFile("r.dmp", "/other");
    EXPECT_EQ(e.rawDumpOn, 1);
    EXPECT_EQ(e.psDumpPath, "r.dmp");
    // This call named a dump file, and the earlier base path stays in place.
    EXPECT_EQ(e.relayBasePath, "/relay");
    e.SetLogFileFlag(true);
    EXPECT_EQ(e.logFormatFlag, 1);
}

TEST(LumbrixTran, FilterSettingsRoundTrip) {
    LumbrixTran a;
    // Indexing creates the entry, so the stored set has a single module under key 3 and the reader
    // must restore the key as well.
    a.filterSet.psModules[3].name = "MOD_X";
    a.filterSet.psSaps[1].flags = 2;
    a.filterSet.l1Modules.resize(1);
    std::vector<uint8_t> bytes;
    ByteWriter w(&bytes);
    a.WriteFilterSettings(w);
    LumbrixTran b;
    ByteReader r(bytes);
    b.ReadFilterSettings(r);
    EXPECT_EQ(b.filterSet, a.filterSet);
}

TEST(LumbrixTran, ZlibHelpers) {
    const uint8_t text[] = "Wikipedia";
    uint32_t value = 0;
    // Length 9 leaves out the terminating zero; counting it would give a different checksum.
    EXPECT_EQ(LumbrixTran::ComputeAdler32(text, 9, value), 0x11E60398u);
    EXPECT_EQ(value, 0x11E60398u);
    const int bound = LumbrixTran::GetCompressBound(1000);
    EXPECT_GE(bound, 1000);
    std::vector<uint8_t> src(1000, 'a'), dst(static_cast<size_t>(bound));
    // In and out value: room of dst before the call, compressed size after it. The inflate below
    // depends on the updated size.
    unsigned long len = dst.size();
    ASSERT_TRUE(LumbrixTran::CompressBuffer(dst.data(), len, src.data(), src.size(), 5));
    std::vector<uint8_t> back;
    ASSERT_TRUE(InflateDatabaseBlock(back, 1000, dst.data(), len));
    EXPECT_EQ(back, src);
    // Two bytes hold no more than a zlib header, so the call has to fail instead of writing past
    // the given room.
    unsigned long tiny = 2;
    EXPECT_FALSE(LumbrixTran::CompressBuffer(dst.data(), tiny, src.data(), src.size(), 5));
}

} // namespace

TEST(LumbrixTran, FilterSettingsInAFileAtItsPosition) {
    TempDir dir;
    LumbrixTran a;
    a.filterSet.psModules[7].name = "MOD_Y";
    a.filterSet.psModules[7].on = 1;
    a.filterSet.psSaps[2].flags = 3;
    a.filterSet.l1Modules.resize(2);
    FILE* f = std::fopen(dir.File("filters.bin").c_str(), "wb+");
    ASSERT_NE(f, nullptr);
    // Puts the settings at offset 4, so code that rewinds to the start of the file would fail.
    std::fputs("HEAD", f);
    ASSERT_TRUE(a.WriteFilterSettings(f));
    std::fputs("TAIL", f);
    // Besides finding the start of the settings, the seek is required by C when a stream changes
    // from writing to reading.
    std::fseek(f, 4, SEEK_SET);
    LumbrixTran b;
    EXPECT_TRUE(b.ReadFilterSettings(f));
    EXPECT_EQ(b.filterSet, a.filterSet);
    char tail[5] = {};
    EXPECT_EQ(std::fread(tail, 1, 4, f), 4u) << "the file is left just behind the parts";
    EXPECT_STREQ(tail, "TAIL");
    std::fclose(f);

    FILE* empty = std::fopen(dir.File("empty.bin").c_str(), "wb+");
    LumbrixTran c;
    EXPECT_FALSE(c.ReadFilterSettings(empty));
    std::fclose(empty);
    EXPECT_FALSE(c.ReadFilterSettings(static_cast<FILE*>(nullptr)));
    EXPECT_FALSE(c.WriteFilterSettings(static_cast<FILE*>(nullptr)));
}

TEST(LumbrixTran, LinkIsActiveWhenThePrimaryOrTheAsmChannelRuns) {
    LumbrixTran e;
    EXPECT_FALSE(e.IsLinkActive());
    // Channels 1 and 2 alone leave the link inactive; 0 or 3 is enough by itself.
    e.channels[1].started = true;
    e.channels[2].started = true;
    EXPECT_FALSE(e.IsLinkActive()) << "the second and slave links do not count";
    e.channels[3].started = true;
    EXPECT_TRUE(e.IsLinkActive());
    e.channels[3].started = false;
    e.channels[0].started = true;
    EXPECT_TRUE(e.IsLinkActive());
}

TEST(LumbrixTran, FilterSettingsReadNeitherSwallowsALargeFileNorKeepsAHalfRead) {
    TempDir dir;
    LumbrixTran a;
    // Each name has at least 25 characters, so the settings take over 75,000 bytes and a small
    // fixed read buffer would not hold them.
    for (int i = 0; i < 3000; ++i)
        a.filterSet.psModules[i].name = "MODULE_WITH_A_LONG_NAME_" + std::to_string(i);
    FILE* f = std::fopen(dir.File("big.bin").c_str(), "wb+");
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(a.WriteFilterSettings(f));
    const long long end = ftello(f);
    const std::string tail(4 << 20, 'x'); // a large log behind the settings
    std::fwrite(tail.data(), 1, tail.size(), f);
    std::fseek(f, 0, SEEK_SET);
    LumbrixTran b;
    b.filterSet.l1Validations.resize(1);
    ASSERT_TRUE(b.ReadFilterSettings(f));
    EXPECT_EQ(ftello(f), end);
    EXPECT_EQ(b.filterSet.psModules, a.filterSet.psModules);
    EXPECT_EQ(b.filterSet.l1Validations.size(), 1u) << "parts outside the file form are kept";

    // Cut short: nothing of the half-read parts is taken, the position is kept.
    FILE* cut = std::fopen(dir.File("cut.bin").c_str(), "wb+");
    std::vector<uint8_t> bytes;
    ByteWriter w(&bytes);
    a.WriteFilterSettings(w);
    // The names make up nearly all the bytes, so half the length ends among the modules.
    std::fwrite(bytes.data(), 1, bytes.size() / 2, cut);
    std::fseek(cut, 0, SEEK_SET);
    LumbrixTran c;
    c.filterSet.psModules[1].name = "KEEP";
    EXPECT_FALSE(c.ReadFilterSettings(cut));
    EXPECT_EQ(ftello(cut), 0);
    // One entry means that no module read before the cut was merged in.
    EXPECT_EQ(c.filterSet.psModules.size(), 1u);
    std::fclose(cut);
    std::fclose(f);
}
