// Logs of older versions, laid out here by hand as their writers laid them
// out, read by the document's reader; and versions it must refuse.
#include <gtest/gtest.h>

#include "DecodedRecords.h"
#include "HexBytes.h"
#include "LogTestSupport.h"
#include "RecordIndexFormat.h"

namespace {

// These tests write hand-built log images into the temporary directory and open them with a fresh
// LogReader, which scans the file into its own hub. The version numbers in the image decide slot
// width, time fields and info block, so each expectation is computed from the same LogVersion the
// image was built with. Reading a log also changes the process-wide LogFormatVersion(), which the
// base fixture sets back to 4.0 before and after each test.
class LogVersionGate : public LogTest {};

TEST_F(LogVersionGate, OlderLogsReadWithTheirLayouts) {
    // The rows differ where the layout does: 3.3 and 3.4 store a 4-byte record time, 3.5 an 8-byte
    // one, and 4.0 widens the index map slots from 4 to 8 bytes.
    const OldLog logs[] = {
        {"headerless 1.1", nullptr, {1, 1}, false},
        {"3.3", "LUML", {3, 3}, false},
        {"3.4", "LUML", {3, 4}, false},
        {"3.5", "LUML", {3, 5}, false},
        {"3.11 frames", "LDXP", {3, 11}, true},
        {"4.0", "LUML", {4, 0}, true},
    };
    for (const OldLog& log : logs) {
        SCOPED_TRACE(log.name);
        const std::string path = dir.File("old.lmg");
        WriteFileBytes(path, BuildOldLog(DatabaseBlock(), FilterSettingsBody(), log));
        // A new reader per round starts with an empty hub, so the record count of 1 below belongs
        // to this log alone.
        LogReader r;
        std::vector<LogCommentEntry> comments;
        uint8_t mode = 0;
        const bool frames = log.magic && std::string(log.magic) == "LDXP";
        ASSERT_TRUE(r.Open(path, &comments, &mode)) << r.container.LastError();
        EXPECT_EQ(r.container.FrameStored(), frames);
        EXPECT_EQ(r.container.Version(), log.version);
        EXPECT_EQ(LogFormatVersion(), log.version);
        EXPECT_EQ(mode, 2);
        EXPECT_EQ(r.container.LogHasTimeInfo(), log.version.IsAtLeast(3, 3));
        // The image has an info block in every round, even for 1.1 and 3.3. Versions below 3.4
        // must report none, and their comment list stays empty although the bytes are there.
        EXPECT_EQ(r.container.LogHasInfoBlock(), log.version.IsAtLeast(3, 4));
        EXPECT_TRUE(r.container.IsLogVersionKnown());
        ASSERT_EQ(r.hub.GetSysDB().GetCount(), 1);
        // The record directly follows the first map of four slots: 4 * 8 = 32 bytes from 4.0 on, 4
        // * 4 = 16 before.
        EXPECT_EQ(
            r.hub.GetSysDB().GetFilePosition(0),
            static_cast<int64_t>(r.container.FirstIndexMap() + (log.version.IsAtLeast(4, 0) ? 32 : 16)));
        if (frames) // a stored frame, decoded when read: not laid out here
            continue;
        SYS_Trace sys;
        ASSERT_TRUE(r.hub.GetSysDB().GetRecord(0, sys, false));
        EXPECT_EQ(sys.frameNumber, 7u);
        EXPECT_EQ(sys.timeStamp, 0x1234u);
        EXPECT_EQ(sys.text, "hi");
        if (log.version.IsAtLeast(3, 4)) {
            ASSERT_EQ(comments.size(), 1u);
            EXPECT_EQ(comments[0].text, "old");
            EXPECT_EQ(comments[0].time, log.version.IsAtLeast(3, 5) ? FileTime{0x01D0000000000001ull}
                                                                    : LegacyTimeToFileTime(86400));
        } else {
            EXPECT_TRUE(comments.empty());
        }
    }
}

TEST_F(LogVersionGate, HeaderlessLogTakesItsVersionFromTheDatabaseBlock) {
    LogReader r;
    const std::string path = dir.File("h.bin");
    // These bytes begin with neither LUML nor LDXP, so the reader has to put the stream back to
    // where it was.
    WriteFileBytes(path, HexBytes("01020304 05060708"));
    FILE* f = std::fopen(path.c_str(), "rb");
    SetDatabaseBlockVersion(3, 2);
    EXPECT_TRUE(r.container.ReadLogHeader(f, 0));
    EXPECT_EQ(r.container.Version(), (LogVersion{3, 2}));
    EXPECT_EQ(ftello(f), 0);
    // Block version 3.2 was taken over unchanged, while 3.1 gives log version 1.1.
    SetDatabaseBlockVersion(3, 1);
    EXPECT_TRUE(r.container.ReadLogHeader(f, 6));
    EXPECT_EQ(r.container.Version(), (LogVersion{1, 1}));
    EXPECT_EQ(LogFormatVersion(), (LogVersion{1, 1}));
    // A capture's database file has no header: 4.0, nothing read.
    EXPECT_TRUE(r.container.ReadLogHeader(f, 1));
    // The block version is still 3.1 here, so 4.0 comes from the argument 1 and not from the
    // block.
    EXPECT_EQ(r.container.Version(), (LogVersion{4, 0}));
    EXPECT_EQ(ftello(f), 0);
    std::fclose(f);
}

TEST_F(LogVersionGate, NewerVersionsAreRefused) {
    // One step up in the minor number, one in the major number under the other magic, and the
    // largest signed 32-bit major number.
    const std::pair<const char*, LogVersion> newer[] = {
        {"LUML", {4, 1}}, {"LDXP", {5, 0}}, {"LUML", {0x7FFFFFFF, 0}}};
    for (const auto& [magic, version] : newer) {
        OldLog log{"newer", magic, version, true};
        const std::string path = dir.File("new.lmg");
        WriteFileBytes(path, BuildOldLog(DatabaseBlock(), FilterSettingsBody(), log));
        LogReader r;
        EXPECT_FALSE(r.Open(path));
        const std::string text = "Failed to parse file whose version is newer than LUML 4.0\nPlease use the "
                                 "latest version of Lumbrix.";
        EXPECT_EQ(r.container.LastError(), text);
        EXPECT_EQ(r.shown, std::vector<std::string>{text});
        EXPECT_FALSE(r.container.IsLogVersionKnown());
        // A refused open leaves no file held by the container.
        EXPECT_EQ(r.container.LogFile(), nullptr);
    }
}

// A segment saved into a log of 4-byte slots keeps the width: the next-map
// position goes into 4 bytes at offset 12 of the map, not over the info
// block's tag that follows the map.
TEST_F(LogVersionGate, SavingIntoAnOlderLogKeepsItsSlotWidth) {
    const std::string path = dir.File("old34.lmg");
    WriteFileBytes(path, BuildOldLog(DatabaseBlock(), FilterSettingsBody(), {"3.4", "LUML", {3, 4}, false}));
    LogReader r;
    ASSERT_TRUE(r.Open(path)) << r.container.LastError();
    const int64_t map = r.container.CurrentIndexMap();
    // The info block starts right after the 16-byte map. With 8-byte slots the third one would
    // begin at map + 16 and overwrite the tag.
    ASSERT_EQ(r.container.InfoPosition(), map + 16);
    ASSERT_TRUE(r.container.SaveSegmentSections({}, 1, 5)) << r.container.LastError();
    ASSERT_TRUE(r.container.CloseLogFile());
    const std::vector<uint8_t> bytes = FileBytes(path);
    EXPECT_EQ(ToString(std::vector<uint8_t>(bytes.begin() + map + 16, bytes.begin() + map + 24)), "LUMGINFO");
    // The next map's position equals the file size: it points to the end of the file, where no map
    // bytes stand yet.
    EXPECT_EQ(static_cast<int64_t>(LoadLe32(bytes.data() + map + 12)), static_cast<int64_t>(bytes.size()));

    // Both segments read back; the new one's mode byte counts.
    LogReader again;
    uint8_t mode = 0;
    ASSERT_TRUE(again.Open(path, nullptr, &mode)) << again.container.LastError();
    EXPECT_EQ(mode, 5);
    EXPECT_EQ(again.hub.GetSysDB().GetCount(), 1);
}

} // namespace
