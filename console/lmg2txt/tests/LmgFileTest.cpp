// LmgFile: opening logs of every version and both storage formats, the chain
// of index maps, information records, frame-stored records decoded again,
// and damaged logs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "ByteStream.h"
#include "DatabaseStream.h"
#include "Lmg2TxtTestSupport.h"
#include "LmgFile.h"
#include "LogFileFlag.h"
#include "LumbrixTran.h"
#include "RecordIndexFormat.h"
#include "TargetCapability.h"
#include "TempDir.h"

namespace {

constexpr FileTime kT0 = 134000000000000000ull;

// Builds a stored layer-1 record. The L1, SYS and information helpers stamp kT0, kT0 + 10000 and
// kT0 + 20000, so a record read back with the time of another kind shows up.
L1_Trace L1(int32_t type, uint32_t module, const std::string& text, uint32_t frame = 0, uint32_t target = 0) {
    L1_Trace r;
    r.recordType = type;
    r.moduleId = module;
    r.text = text;
    r.frame = frame;
    r.targetTime = target;
    r.time = kT0;
    return r;
}

// The time stamp is derived as twice the frame (frame 1 gives 2) and sfn is fixed at 9. The
// default cfn of -1 is the value the headerless logs are expected to read back.
SYS_Trace Sys(uint32_t frame, const std::string& text, int16_t cfn = -1) {
    SYS_Trace r;
    r.frameNumber = frame;
    r.timeStamp = frame * 2;
    r.sfnLow = cfn;
    r.sfn = 9;
    r.text = text;
    r.time = kT0 + 10000;
    return r;
}

InfoText Info(const std::string& text) {
    InfoText r;
    r.time = kT0 + 20000;
    r.text = text;
    return r;
}

class LmgFileTest : public ConverterTest {
protected:
    // The order matters: the base sets block version 5.0, then source_ is filled, and only then
    // can its database block be made from it. Tests reuse block_ as the front part of their logs.
    void SetUp() override {
        ConverterTest::SetUp();
        FillFixtureDatabase(source_);
        block_ = FixtureDatabaseBlock(source_);
    }
    std::string Save(const LogFixture& log, const std::string& name = "log.lmg") {
        const std::string path = dir_.File(name);
        EXPECT_TRUE(log.Save(path));
        return path;
    }
    // The reason of a failed opening, or "" when it opened.
    std::string OpenFailure(const std::string& path) {
        // The opening happens wholly in the constructor, so constructing the object is the test.
        // Another exception type is not caught and fails the test.
        try {
            LumbrixTran engine;
            LmgFile lmg(path, engine, true);
        } catch (const LmgFile::LmgFileEx& e) {
            EXPECT_EQ(e.Text(), "Incorrect File.");
            // An empty reason becomes "?", because "" already means that the log opened.
            return e.Reason().empty() ? "?" : e.Reason();
        }
        return "";
    }

    LumbrixTran source_;
    Bytes block_;
};

TEST_F(LmgFileTest, StoredRecordLogOfTwoSegmentsReadsBack) {
    LogFixture log(block_, {4, 0}, "LUML");
    log.Extensions({{0, Bytes(6, 0xAA)}, {1, Bytes(3, 0xBB)}, {7, Bytes(2, 0xCC)}});
    // The header takes 12 bytes and the extension table follows it. The codec position expected
    // below lies 26 bytes further: 8 for the table's head, 8 + 6 for entry 0 with its data, and 4
    // for the id of entry 1.
    const int64_t extensionStart = log.HeaderPosition() + 12;
    log.BeginSegment();
    log.AddL1(L1(1, 0, "first"));
    log.AddSys(Sys(1, "sys one", 3));
    log.AddL1(L1(3, 0, "time", 10, 20));
    // Closes the first segment and opens the map of the next one, so the following records need no
    // new BeginSegment.
    log.EndSegment({StoredForm(Info("info one"), {4, 0})});
    log.AddL1(L1(1, 2, "third"));
    log.AddSys(Sys(2, "sys two"));
    log.EndSegment({StoredForm(Info("info two"), {4, 0}), StoredForm(Info("info three"), {4, 0})});
    const std::string path = Save(log);

    LumbrixTran engine;
    LmgFile lmg(path, engine, true);
    EXPECT_EQ(lmg.Version(), (LogVersion{4, 0}));
    EXPECT_FALSE(lmg.FrameStored());
    // The second EndSegment leaves one more map without records; it ends the chain and is not
    // counted as a segment.
    EXPECT_EQ(lmg.SegmentCount(), 2);
    EXPECT_TRUE(lmg.Notice().empty());
    EXPECT_TRUE(lmg.DamageNote().empty());
    // The codec copy: the position of entry 1's length field.
    EXPECT_EQ(lmg.CodecCopyPosition(), extensionStart + 8 + 8 + 6 + 4);
    ASSERT_EQ(lmg.L1Count(), 3);
    ASSERT_EQ(lmg.SysCount(), 2);
    EXPECT_EQ(lmg.PsCount(), 0);
    L1_Trace r;
    // Record numbers run on across segments: 0 and 1 are in the first, 2 is in the second. Reading
    // 2 before 1 shows that records can be fetched in any order, into an object that still holds
    // another record.
    ASSERT_TRUE(lmg.GetL1Record(2, r, engine));
    EXPECT_EQ(r.text, "third");
    EXPECT_EQ(r.moduleId, 2u);
    ASSERT_TRUE(lmg.GetL1Record(1, r, engine));
    EXPECT_EQ(r.recordType, 3);
    EXPECT_EQ(r.targetTime, 20u);
    EXPECT_EQ(r.time, kT0);
    SYS_Trace s;
    ASSERT_TRUE(lmg.GetSysRecord(0, s, engine));
    EXPECT_EQ(s.text, "sys one");
    EXPECT_EQ(s.sfnLow, 3);
    ASSERT_EQ(lmg.InformationRecords().size(), 3u);
    EXPECT_EQ(lmg.InformationRecords()[2].text, "info three");
    EXPECT_EQ(lmg.InformationRecords()[0].time, kT0 + 20000);

    // Out of range: false, the record untouched.
    r.text = "kept";
    EXPECT_FALSE(lmg.GetL1Record(3, r, engine));
    EXPECT_FALSE(lmg.GetL1Record(-1, r, engine));
    EXPECT_EQ(r.text, "kept");
    PS_Trc_Prim p;
    EXPECT_FALSE(lmg.GetPsRecord(0, p, engine));

    // Without the keep flag the information records are read over.
    LumbrixTran engine2;
    LmgFile noInfo(path, engine2, false);
    EXPECT_TRUE(noInfo.InformationRecords().empty());
    EXPECT_EQ(noInfo.L1Count(), 3);
    EXPECT_EQ(noInfo.SysCount(), 2);
}

TEST_F(LmgFileTest, FirstMapWithZeroPositionsHoldsNoRecords) {
    LogFixture log(block_, {4, 0}, "LUML");
    // Without EndSegment the positions in the first map stay zero. The record's bytes are in the
    // file, but no index leads to them. This counts as a log without records, not as damage, so
    // the note stays empty.
    log.BeginSegment();
    log.AddL1(L1(1, 0, "never indexed"));
    const std::string path = Save(log);
    LumbrixTran engine;
    LmgFile lmg(path, engine, true);
    EXPECT_EQ(lmg.L1Count(), 0);
    EXPECT_EQ(lmg.SegmentCount(), 0);
    EXPECT_TRUE(lmg.InformationRecords().empty());
    EXPECT_TRUE(lmg.DamageNote().empty());
}

TEST_F(LmgFileTest, HeaderlessLogsAreVersion11Or32) {
    struct Case {
        int32_t blockVersion, blockSub;
        LogVersion expected;
    };
    // With no header, the log version follows from the version of the database block: 5.0 and 4.0
    // give 1.1, while 3.2 gives 3.2.
    for (const Case& c : {Case{5, 0, {1, 1}}, Case{3, 2, {3, 2}}, Case{4, 0, {1, 1}}}) {
        SCOPED_TRACE(c.blockVersion);
        SetDatabaseBlockVersion(c.blockVersion, c.blockSub);
        const Bytes block = c.blockVersion == 5 ? FixtureDatabaseBlock(source_)
                                                : FixtureDatabaseBlock(source_, c.blockVersion, c.blockSub);
        // The block version is a process-wide setting. It goes back to 5.0 before the log is
        // opened, so the reader has to find 3.2 or 4.0 in the block itself and not in a leftover
        // setting.
        SetDatabaseBlockVersion(5, 0);
        LogFixture log(block, c.expected, "");
        log.BeginSegment();
        log.AddL1(L1(7, 0, "old time", 1, 99));
        log.AddSys(Sys(4, "old sys"));
        log.EndSegment({StoredForm(Info("old info"), c.expected)});
        const std::string path = Save(log);
        // Opened once through the helper first, so a refused log reports its reason here instead
        // of ending the test with an exception in the lines below.
        ASSERT_EQ(OpenFailure(path), "");
        LumbrixTran engine;
        LmgFile lmg(path, engine, true);
        EXPECT_EQ(lmg.Version(), c.expected);
        // Opening a log also sets the process-wide format version, which the decoding of records
        // relies on. TearDown sets it back to 4.0.
        EXPECT_EQ(LogFormatVersion(), c.expected);
        ASSERT_EQ(lmg.L1Count(), 1);
        L1_Trace r;
        ASSERT_TRUE(lmg.GetL1Record(0, r, engine));
        EXPECT_EQ(r.text, "old time");
        EXPECT_EQ(r.time, 0u); // no time stored before 3.3
        SYS_Trace s;
        ASSERT_TRUE(lmg.GetSysRecord(0, s, engine));
        EXPECT_EQ(s.text, "old sys");
        EXPECT_EQ(s.sfnLow, -1);
        ASSERT_EQ(lmg.InformationRecords().size(), 1u);
        EXPECT_EQ(lmg.InformationRecords()[0].text, "old info");
    }
}

TEST_F(LmgFileTest, Version34UsesFourBytePositionsAndLegacyTimes) {
    const LogVersion v{3, 4};
    LogFixture log(block_, v, "LUML");
    log.BeginSegment();
    L1_Trace t = L1(3, 0, "legacy", 5, 6);
    t.legacyTime = 1700000000;
    log.AddL1(t);
    log.EndSegment();
    // A second segment beyond 64 KB: positions need their high parts.
    log.Add(0, Bytes(70000, 0)); // filler, indexed as a record of its own
    // Its position is above 70000, more than the 65535 that 16 bits can hold. A reader that
    // dropped the high part would land inside the first 64 KB and not find "far".
    log.AddL1(L1(1, 0, "far"));
    log.EndSegment();
    const std::string path = Save(log);
    LumbrixTran engine;
    LmgFile lmg(path, engine, false);
    // Record 0 is "legacy", 1 the filler and 2 "far". The filler is counted because the count
    // comes from the index, but it is never fetched.
    ASSERT_EQ(lmg.L1Count(), 3);
    L1_Trace r;
    ASSERT_TRUE(lmg.GetL1Record(0, r, engine));
    EXPECT_EQ(r.legacyTime, 1700000000u);
    // The log stores the old time value, and reading converts it, so both fields are filled from
    // the one stored number.
    EXPECT_EQ(r.time, LegacyTimeToFileTime(1700000000));
    ASSERT_TRUE(lmg.GetL1Record(2, r, engine));
    EXPECT_EQ(r.text, "far");
}

TEST_F(LmgFileTest, NewerLogGivesTheNoticeAndNoRecords) {
    LogFixture log(block_, {4, 1}, "LUML");
    log.BeginSegment();
    log.AddL1(L1(1, 0, "x"));
    log.EndSegment();
    LumbrixTran engine;
    // Version 4.1 is above the 4.0 named in the notice. The constructor does not throw: the object
    // exists, carries the notice and reports no records, although the file holds one.
    LmgFile lmg(Save(log), engine, true);
    EXPECT_EQ(lmg.Notice(), "Failed to parse file whose version is newer than LUML 4.0\nPlease use the "
                            "latest version of Lmg2Txt!");
    EXPECT_EQ(lmg.L1Count(), 0);
    L1_Trace r;
    EXPECT_FALSE(lmg.GetL1Record(0, r, engine));
}

TEST_F(LmgFileTest, LongInformationTextsAreCutAndTheReadingStaysInStep) {
    LogFixture log(block_, {4, 0}, "LUML");
    log.BeginSegment();
    log.AddL1(L1(1, 0, "a"));
    // Of the 600 characters 511 are kept, and the other 89 must still be passed over. Otherwise
    // "short" would be read from the middle of the long text.
    log.EndSegment({StoredForm(Info(std::string(600, 'x')), {4, 0}), StoredForm(Info("short"), {4, 0})});
    log.AddL1(L1(1, 0, "b"));
    log.EndSegment();
    LumbrixTran engine;
    LmgFile lmg(Save(log), engine, true);
    ASSERT_EQ(lmg.InformationRecords().size(), 2u);
    EXPECT_EQ(lmg.InformationRecords()[0].text, std::string(511, 'x'));
    EXPECT_EQ(lmg.InformationRecords()[1].text, "short");
    // The second L1 record lies behind the information records, so a count of 2 shows that the
    // chain of maps was followed past them.
    EXPECT_EQ(lmg.L1Count(), 2);
}

// ------------------------------------------------------------ frame-stored

class FrameStoredTest : public LmgFileTest {
protected:
    // The features listed go into the log's database, so the log itself decides how its frames are
    // decoded; an empty list means none.
    std::string BuildLog(std::initializer_list<int> features) {
        return SaveBytes(FrameStoredLog(source_, features));
    }
};

TEST_F(FrameStoredTest, RecordsAreDecodedAgainWithTheirWordsAndTimes) {
    const std::string path = BuildLog({});
    LumbrixTran engine;
    LmgFile lmg(path, engine, true);
    EXPECT_TRUE(lmg.FrameStored());
    // Opening a frame-stored log leaves this process-wide flag on, which is why TearDown turns it
    // off.
    EXPECT_TRUE(RawFrameLogFlag());
    ASSERT_EQ(lmg.L1Count(), 8);
    // Counts come from the index, before anything is decoded. The second SYS record is counted
    // here, yet fetching it fails further down.
    ASSERT_EQ(lmg.SysCount(), 2);
    L1_Trace r;
    // One expected layer-1 record, with n as its number in the log. In record 0 the text shows the
    // decoded 1000 while the frame is 500 from the tables; in record 6 the words 13 and 11 are the
    // ones its text shows.
    struct Expect {
        int64_t n;
        int32_t type;
        std::string text;
        uint32_t frame, target;
        FileTime time;
    };
    const Expect cases[] = {
        // Types 0-4, 21 and 37 on: both words from the tables.
        {0, 3, "L1Time 1000(64) : 7", 500, 600, FixtureTime(0)},
        {1, 1, "Search start band 5 arfcn 16", 500, 600, FixtureTime(0)},
        {2, 1, "First line 42", 500, 600, FixtureTime(0)},
        {3, 1, "Second line 7", 500, 600, FixtureTime(0)},
        // Types 6-20 without feature 1: the second word from its table, the
        // first as the frame's first record decoded it.
        {4, 6, "L1Time_2 2000(24) : 3", 2000, 600, FixtureTime(0)},
        {5, 1, "SIM2 search arfcn 258", 500, 650, FixtureTime(50)},
        // Type 5: as decoded.
        {6, 5, "UL1Time 11(13) : 12", 13, 11, FixtureTime(50)},
    };
    for (const Expect& e : cases) {
        SCOPED_TRACE(e.n);
        ASSERT_TRUE(lmg.GetL1Record(e.n, r, engine));
        EXPECT_EQ(r.recordType, e.type);
        EXPECT_EQ(r.text, e.text);
        EXPECT_EQ(r.frame, e.frame);
        EXPECT_EQ(r.targetTime, e.target);
        EXPECT_EQ(r.time, e.time);
    }
    // A first word of -1 leaves both words as decoded.
    ASSERT_TRUE(lmg.GetL1Record(7, r, engine));
    EXPECT_EQ(r.recordType, 37);
    EXPECT_EQ(r.text, "Meas rssi 9");
    // 0xFFFFFFFF is -1 as an unsigned word. It marks a missing word in the table and must not end
    // up in the record as a frame number.
    EXPECT_NE(r.frame, 0xFFFFFFFFu);

    SYS_Trace s;
    ASSERT_TRUE(lmg.GetSysRecord(0, s, engine));
    EXPECT_EQ(s.text, "system text");
    EXPECT_EQ(s.frameNumber, 31u);
    EXPECT_EQ(s.timeStamp, 33u);
    EXPECT_EQ(s.sfn, 0x0102);
    EXPECT_EQ(s.time, FixtureTime(70));
    EXPECT_FALSE(lmg.GetSysRecord(1, s, engine));
    ASSERT_EQ(lmg.InformationRecords().size(), 1u);
}

TEST_F(FrameStoredTest, RecordsOfOneFrameComeBackFromTheCache) {
    const std::string path = BuildLog({});
    LumbrixTran engine;
    LmgFile lmg(path, engine, false);
    L1_Trace r;
    // Decodes the whole frame, which yields two text lines: this one and the one for record 3.
    ASSERT_TRUE(lmg.GetL1Record(2, r, engine));
    // Without its trace groups the decoder could not decode the frame again:
    // the frame's second record comes from the cache.
    engine.l1Groups.groups.clear();
    ASSERT_TRUE(lmg.GetL1Record(3, r, engine));
    EXPECT_EQ(r.text, "Second line 7");
    // Record 1 belongs to another frame and has to be decoded afresh. Its failure proves that
    // clearing the groups took effect, so record 3 can only have come from the cache.
    EXPECT_FALSE(lmg.GetL1Record(1, r, engine));
}

TEST_F(FrameStoredTest, FeatureOneKeepsTheDecodedWordsOfSimTimes) {
    const std::string path = BuildLog({TargetCapability::kL1Timestamp});
    LumbrixTran engine;
    LmgFile lmg(path, engine, false);
    // The decoder looks up features in this process-wide set, so the rest of the test means
    // nothing unless the log's feature has arrived there.
    ASSERT_TRUE(TargetCapability::Global().IsSupported(TargetCapability::kL1Timestamp));
    L1_Trace r;
    // With feature 1 an L1Time message carries its target time: the fixture's
    // messages have none, so they are too short and yield nothing.
    EXPECT_FALSE(lmg.GetL1Record(0, r, engine));
    // An ordinary trace carries no target time, so the feature does not change its layout. It
    // still decodes after the failed record before it.
    ASSERT_TRUE(lmg.GetL1Record(1, r, engine));
    EXPECT_EQ(r.text, "Search start band 5 arfcn 16");
}

// ------------------------------------------------------------ damage

TEST_F(LmgFileTest, UnreadableLogsAreIncorrectFiles) {
    LogFixture log(block_, {4, 0}, "LUML");
    // One entry with 5 bytes of data keeps the offsets below simple: 12 bytes of header, 8 of
    // table head, then 8 + 5 = 13 for the entry, after which the first map begins.
    log.Extensions({{1, Bytes(5, 1)}});
    log.BeginSegment();
    log.AddL1(L1(1, 0, "a"));
    log.EndSegment();
    const Bytes good = log.Data();
    const size_t header = static_cast<size_t>(log.HeaderPosition());
    struct Case {
        const char* what;
        Bytes bytes;
        const char* reason;
    };
    auto cut = [&](size_t n) { return Bytes(good.begin(), good.begin() + static_cast<long>(n)); };
    Bytes badTag = good;
    badTag[0] = 'X';
    Bytes longEntry = good;
    // Skips the 12-byte header, the 8-byte table head and the entry's 4-byte id to reach its
    // length. 0x7FFFFFFF is the largest positive 32-bit value, so it is not caught as negative but
    // has to be compared with the file's size.
    StoreLe32(longEntry.data() + header + 12 + 12, 0x7FFFFFFF);
    // The cuts move from front to back through the file, and the reason names the part being read
    // when the bytes ran out. For example, header + 12 + 10 ends 2 bytes into the entry, and
    // header + 12 + 8 + 13 + 10 ends 10 bytes into the first map.
    const Case cases[] = {
        {"empty file", {}, "Failed to read database(LumbrixTran)."},
        {"bad block tag", badTag, "Failed to read database(LumbrixTran)."},
        {"cut in the block", cut(header - 3), "Failed to read database(LumbrixTran)."},
        {"cut in the header", cut(header + 6), "Failed to read the log header."},
        {"cut in the extension table", cut(header + 12 + 10), "Failed to read the extension table."},
        {"extension entry beyond the end", longEntry, "Failed to read the extension table."},
        {"cut in the first map", cut(header + 12 + 8 + 13 + 10), "Failed to read index map from file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(OpenFailure(SaveBytes(c.bytes)), c.reason);
    }
    EXPECT_EQ(OpenFailure(dir_.File("missing.lmg")), "File to open file.");
    // A folder gives the same reason as a missing file, not a database error.
    EXPECT_EQ(OpenFailure(dir_.Path()), "File to open file.");
}

TEST_F(LmgFileTest, DamagedChainsKeepWhatWasRead) {
    LogFixture log(block_, {4, 0}, "LUML");
    log.BeginSegment();
    // Taken before EndSegment, which moves on to the next map; map2 is noted the same way for the
    // second segment.
    const int64_t map1 = log.MapPosition();
    log.AddL1(L1(1, 0, "one"));
    log.EndSegment();
    const int64_t map2 = log.MapPosition();
    log.AddL1(L1(1, 0, "two"));
    log.EndSegment();
    const Bytes good = log.Data();
    struct Case {
        const char* what;
        int64_t at;
        uint64_t value;
        int64_t l1Count;
        bool damaged;
    };
    // A 4.0 map holds three 8-byte index block positions at 0, 8 and 16 and the next map's
    // position at 24. A bad next map just ends the chain, without a note. A bad index block drops
    // its whole segment and stops the reading: a bad second position in map2 costs the L1 record
    // too, leaving 1, and a bad one in map1 leaves 0, as map2 is not reached.
    const Case cases[] = {
        {"next map pointing back", map2 + 24, static_cast<uint64_t>(map1), 2, false},
        {"next map pointing at itself", map1 + 24, static_cast<uint64_t>(map1), 1, false},
        {"next map beyond the end", map1 + 24, 1ull << 40, 1, false},
        {"index block before its map", map2, static_cast<uint64_t>(map1 + 40), 1, true},
        {"index block beyond the end", map2 + 8, 1ull << 40, 1, true},
        {"negative position", map1 + 16, ~0ull, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes = good;
        StoreLe64(bytes.data() + c.at, c.value);
        LumbrixTran engine;
        LmgFile lmg(SaveBytes(bytes), engine, true);
        EXPECT_EQ(lmg.L1Count(), c.l1Count);
        // The note is streamed so that a failing case shows what the reader complained about.
        EXPECT_EQ(!lmg.DamageNote().empty(), c.damaged) << lmg.DamageNote();
    }
    // A block count the file cannot hold.
    Bytes bytes = good;
    // The first field of the map leads to the L1 index block, which starts with its count of
    // entries. The count is overwritten with 0x40000000, about a thousand million; the segment is
    // then dropped and the first one kept.
    const int64_t block = static_cast<int64_t>(LoadLe64(bytes.data() + map2));
    StoreLe32(bytes.data() + block, 0x40000000);
    LumbrixTran engine;
    LmgFile lmg(SaveBytes(bytes), engine, true);
    EXPECT_EQ(lmg.L1Count(), 1);
    EXPECT_NE(lmg.DamageNote().find("index block"), std::string::npos);
}

TEST_F(LmgFileTest, DamagedRecordsAreSkippedNotFatal) {
    LogFixture log(block_, {4, 0}, "LUML");
    log.BeginSegment();
    log.AddL1(L1(1, 0, "good"));
    log.Add(0, {0x01, 0x02}); // a stored record cut short
    log.EndSegment();
    LumbrixTran engine;
    LmgFile lmg(Save(log), engine, true);
    // Opening does not decode records, so the cut one is still counted and keeps its number. The
    // failure appears when it is fetched, and record 0 is not affected.
    ASSERT_EQ(lmg.L1Count(), 2);
    L1_Trace r;
    EXPECT_TRUE(lmg.GetL1Record(0, r, engine));
    EXPECT_FALSE(lmg.GetL1Record(1, r, engine));
}

} // namespace
