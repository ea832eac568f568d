// Round trips of every part of a log: written with the document's writer
// (through LogBuilder) and read back with its reader.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "DecodedRecords.h"
#include "HexBytes.h"
#include "LogBuilder.h"
#include "LogTestSupport.h"

namespace {

// Every field is derived from n, so a test can rebuild the expected record from its index alone
// and needs no saved copy. RoundTripPs(2), for instance, has frame number 102, message id 9, time
// 1002, text "ps 2" and local bytes 1, 2, 2. The last local byte wraps above 255.
PS_Trc_Prim RoundTripPs(uint32_t n) {
    PS_Trc_Prim r;
    r.kind = kPsPrimitive;
    r.frameNumber = 100 + n;
    r.srcModId = 1;
    r.destModId = 2;
    r.msgId = 7 + n;
    r.time = 1000 + n;
    r.text = "ps " + std::to_string(n);
    const uint8_t local[3] = {1, 2, static_cast<uint8_t>(n)};
    r.SetLocalParam(local, 3);
    return r;
}

// Times start at 2000 here, against 1000 for PS and 3000 for info records, so a record that ends
// up in the wrong database also shows a wrong time.
SYS_Trace MakeSys(uint32_t n) {
    SYS_Trace r;
    r.frameNumber = n;
    r.time = 2000 + n;
    r.text = "sys " + std::to_string(n);
    return r;
}

// No time is set on these records; the text is what ties one to its index when it is read back.
L1_Trace MakeL1(uint32_t n) {
    L1_Trace r;
    r.frame = n;
    r.moduleId = 1;
    r.messageId = n;
    r.text = "l1 " + std::to_string(n);
    return r;
}

InfoText MakeInfo(uint32_t n) {
    InfoText r;
    r.time = 3000 + n;
    r.text = "info " + std::to_string(n);
    return r;
}

// Serializes a record with its own Write, so that two records can be compared byte for byte. The
// comparison covers exactly what Write emits, and a field that Write leaves out can differ
// unnoticed.
template <class Record> std::vector<uint8_t> Stored(const Record& r) {
    std::vector<uint8_t> b;
    ByteWriter w(&b);
    r.Write(w);
    return b;
}

class LogRoundTrip : public LogTest {};

// Fills two segments with different mixes of records, then checks that the reader joins them into
// one run per database. Record indexes go on across the segment border: PS records 0 and 1 come
// from the first save, record 2 from the second.
TEST_F(LogRoundTrip, RecordsOfTwoSegmentsAndTheCommentsReadBack) {
    const std::string path = dir.File("a.lmg");
    LogBuilder log(engine, path);
    ASSERT_TRUE(log.Begin()) << log.Error();
    log.AddPs(RoundTripPs(0));
    log.AddPs(RoundTripPs(1));
    log.AddSys(MakeSys(0));
    log.AddL1(MakeL1(0));
    log.AddInfo(MakeInfo(0));
    ASSERT_TRUE(log.SaveSegment()) << log.Error();
    log.AddPs(RoundTripPs(2));
    log.AddL1(MakeL1(1));
    log.AddInfo(MakeInfo(1));
    ASSERT_TRUE(log.SaveSegment()) << log.Error();
    // Kinds 0 to 3 are kept; others are read over.
    log.AddComment({0, 42, 1, "hello", "x"});
    log.AddComment({5, 43, 2, "dropped", ""});
    log.AddComment({3, 44, 3, "kept", ""});
    ASSERT_TRUE(log.Finish()) << log.Error();

    LogReader r;
    std::vector<LogCommentEntry> comments;
    std::vector<int> modes;
    // The callback has to be in place before Open, because the modes are reported while the
    // segments are being read. With two saved segments, the expected list is 1, 1.
    r.container.host.segmentMode = [&](int m) { modes.push_back(m); };
    uint8_t mode = 0;
    ASSERT_TRUE(r.Open(path, &comments, &mode)) << r.container.LastError();
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(modes, (std::vector<int>{1, 1}));
    EXPECT_EQ(r.container.Version(), (LogVersion{4, 0}));
    EXPECT_FALSE(r.container.FrameStored());
    ASSERT_EQ(r.hub.GetPsDB().GetCount(), 3);
    ASSERT_EQ(r.hub.GetSysDB().GetCount(), 1);
    ASSERT_EQ(r.hub.GetL1DB().GetCount(), 2);
    ASSERT_EQ(r.hub.GetInfoDB().GetCount(), 2);
    for (uint32_t i = 0; i < 3; ++i) {
        PS_Trc_Prim ps;
        ASSERT_TRUE(r.hub.GetPsDB().GetRecord(i, ps, false));
        EXPECT_EQ(Stored(ps), Stored(RoundTripPs(i)));
    }
    SYS_Trace sys;
    ASSERT_TRUE(r.hub.GetSysDB().GetRecord(0, sys, false));
    EXPECT_EQ(Stored(sys), Stored(MakeSys(0)));
    for (uint32_t i = 0; i < 2; ++i) {
        L1_Trace l1;
        ASSERT_TRUE(r.hub.GetL1DB().GetRecord(i, l1, false));
        // Only the text is compared for L1 records, not the stored bytes as for PS and SYS.
        EXPECT_EQ(l1.text, MakeL1(i).text);
        InfoText info;
        ASSERT_TRUE(r.hub.GetInfoDB().GetRecord(i, info));
        EXPECT_EQ(info.text, MakeInfo(i).text);
        EXPECT_EQ(info.time, MakeInfo(i).time);
    }
    ASSERT_EQ(comments.size(), 2u);
    EXPECT_EQ(comments[0], (LogCommentEntry{0, 42, 1, "hello", "x"}));
    EXPECT_EQ(comments[1], (LogCommentEntry{3, 44, 3, "kept", ""}));
    // The info position is right after the last (unsaved) index map.
    EXPECT_EQ(r.container.InfoPosition(), log.Container().InfoPosition());
    // The info data begins 16 bytes after the info position; the last test relies on the same
    // distance.
    EXPECT_EQ(r.container.InfoDataPosition(), r.container.InfoPosition() + 16);
    EXPECT_TRUE(r.shown.empty());
}

TEST_F(LogRoundTrip, FrameStoredLogKeepsIndexesAndLocalTimeMaps) {
    const std::string path = dir.File("dxp.lmg");
    LogBuilderOptions options;
    options.frameStored = true;
    LogBuilder log(engine, path, options);
    ASSERT_TRUE(log.Begin()) << log.Error();
    for (uint32_t i = 0; i < 5; ++i) {
        PS_Trc_Prim ps = RoundTripPs(i);
        // The frame type becomes the first byte of the stored frame, as the byte check at the end
        // of this test shows.
        ps.frameType = 0x62;
        const uint8_t frame[4] = {0xA0, 0xA1, static_cast<uint8_t>(i), 0xA3};
        if (i != 2) // record 2 is a further record of frame 1
            ps.SetRawFrame(frame, 4);
        // Integer division gives neighbouring records equal times: records 0 and 1 get 5000, 2 and
        // 3 get 5010, and record 4 gets 5020. The local time map is thus built from repeated as
        // well as new times.
        ps.time = 5000 + 10 * (i / 2);
        log.AddPs(ps);
        SYS_Trace sys = MakeSys(i);
        sys.SetRawFrame(0x64, frame, 3);
        log.AddSys(sys);
    }
    ASSERT_TRUE(log.SaveSegment()) << log.Error();
    ASSERT_TRUE(log.Finish());
    const PS_Trc_PrimDB& written = log.Hub().GetPsDB();
    ASSERT_EQ(written.GetCount(), 5);
    // Record 2 has no raw frame of its own, so its index entry repeats the position of record 1,
    // although a SYS record was added in between.
    EXPECT_EQ(written.GetFilePosition(2), written.GetFilePosition(1));

    LogReader r;
    ASSERT_TRUE(r.Open(path)) << r.container.LastError();
    EXPECT_TRUE(r.container.FrameStored());
    EXPECT_TRUE(RawFrameLogFlag());
    EXPECT_EQ(r.engine.logFormatFlag, 1);
    const PS_Trc_PrimDB& read = r.hub.GetPsDB();
    ASSERT_EQ(read.GetCount(), 5);
    for (int64_t i = 0; i < 5; ++i)
        EXPECT_EQ(read.GetFilePosition(i), written.GetFilePosition(i)) << i;
    EXPECT_EQ(r.hub.GetSysDB().GetCount(), 5);
    ASSERT_EQ(read.LocalTimeMap().Count(), written.LocalTimeMap().Count());
    // Without this check, two empty maps would pass the comparison and the loop below would test
    // nothing.
    ASSERT_GT(read.LocalTimeMap().Count(), 0);
    for (int64_t i = 0; i < read.LocalTimeMap().Count(); ++i) {
        EXPECT_EQ(read.LocalTimeMap().At(i).key, written.LocalTimeMap().At(i).key);
        EXPECT_EQ(read.LocalTimeMap().At(i).value, written.LocalTimeMap().At(i).value);
    }
    // The stored frame is where the index says.
    const std::vector<uint8_t> bytes = FileBytes(path);
    const int64_t at = read.GetFilePosition(3);
    // The seven bytes are the type 0x62, a two-byte little-endian length of 4 and the four frame
    // bytes. The third frame byte is 03 because it carries the record index.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + at, bytes.begin() + at + 7), HexBytes("62 0400 A0A103A3"));
}

TEST_F(LogRoundTrip, L1TimeMapsTravelWhenTheTargetHasNoPsFrameNumbers) {
    const std::string feature = TargetCapability::FeatureNames()[TargetCapability::kPsNoFn];
    // The enum has to be added before Begin, since the capability is expected to be set once Begin
    // returns. Its one constant bears the feature's name.
    AddEnum(engine, "Lumbrix_Version_Info_Enum", {{feature, 0}});
    const std::string path = dir.File("fn.lmg");
    LogBuilder log(engine, path);
    ASSERT_TRUE(log.Begin());
    ASSERT_TRUE(TargetCapability::Global().IsSupported(TargetCapability::kPsNoFn));
    // The two arguments differ on purpose: the counts read back are 2 for map set 1 and 1 for set
    // 2, so swapped sets would be noticed.
    log.Hub().GetL1DB().InitTimeMaps(2, 1);
    ASSERT_TRUE(log.SaveSegment()) << log.Error();
    ASSERT_TRUE(log.Finish());

    // The capabilities are global to the process. If they were not cleared here, the check after
    // Open would pass on what the writer left behind instead of on what the log restored.
    TargetCapability::Global().Clear();
    LogReader r;
    ASSERT_TRUE(r.Open(path)) << r.container.LastError();
    EXPECT_TRUE(TargetCapability::Global().IsSupported(TargetCapability::kPsNoFn));
    EXPECT_EQ(r.hub.GetL1DB().TimeMapCount(1), 2);
    EXPECT_EQ(r.hub.GetL1DB().TimeMapCount(2), 1);
}

// The three tables of other owners: their writers' bytes are appended in
// order and handed back to their readers at the same places; without
// readers they are stepped over.
TEST_F(LogRoundTrip, TableSectionsReachTheirOwners) {
    const std::vector<uint8_t> psModules =
        HexBytes("02000000 FFFFFFFF 00000000 | 05000000 02000000 03000000 09000000");
    const std::vector<uint8_t> frames = HexBytes("02000000 00000000 01000000 07000000 01000000");
    const std::vector<uint8_t> msc = HexBytes("01000000 04000000 | 02000000 01000000 02000000");
    auto writer = [](const std::vector<uint8_t>& bytes) {
        // The bytes are captured by copy, so the returned function stays valid after the outer
        // call. A short write makes it return false.
        return [bytes](FILE* f) { return std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size(); };
    };
    SegmentSectionWriters writers;
    writers.psModuleTable = writer(psModules);
    writers.recordIndexTable = writer(frames);
    writers.mscViewIndex = writer(msc);
    const std::string path = dir.File("t.lmg");
    LogBuilder log(engine, path);
    ASSERT_TRUE(log.Begin());
    log.AddPs(RoundTripPs(0));
    ASSERT_TRUE(log.SaveSegment(writers));
    ASSERT_TRUE(log.SaveSegment(writers));
    ASSERT_TRUE(log.Finish());

    std::vector<std::vector<uint8_t>> got;
    auto reader = [&](size_t size) {
        // The size is captured by value because it is a parameter of the outer lambda, while got
        // is shared by all three readers and so records the order of their calls. The bytes are
        // kept even after a short read, so the comparison can show them.
        return [&got, size](FILE* f) {
            std::vector<uint8_t> b(size);
            const bool ok = std::fread(b.data(), 1, size, f) == size;
            got.push_back(b);
            return ok;
        };
    };
    SegmentSectionReaders readers;
    readers.psModuleTable = reader(psModules.size());
    readers.recordIndexTable = reader(frames.size());
    readers.mscViewIndex = reader(msc.size());
    LogReader r;
    uint8_t mode = 0;
    ASSERT_TRUE(r.Open(path, nullptr, &mode, readers)) << r.container.LastError();
    // The same writers served both saves, so the three tables are expected twice, in the order PS
    // modules, record index, MSC view.
    EXPECT_EQ(got, (std::vector<std::vector<uint8_t>>{psModules, frames, msc, psModules, frames, msc}));
    EXPECT_EQ(mode, 1);

    LogReader skipping;
    // No sizes are handed over here, so the container has to find the end of each table from the
    // file itself. Reaching the same info position as the first reader proves that it skipped the
    // right number of bytes.
    ASSERT_TRUE(skipping.Open(path)) << skipping.container.LastError();
    EXPECT_EQ(skipping.hub.GetPsDB().GetCount(), 1);
    EXPECT_EQ(skipping.container.InfoPosition(), r.container.InfoPosition());
}

TEST_F(LogRoundTrip, LoggingModeZeroWritesTheEmptyTables) {
    bool called = false;
    SegmentSectionWriters writers;
    // The assignment sets the flag and also returns true, so the save would still succeed if the
    // writer were called by mistake; only the later check on called would fail.
    writers.psModuleTable = [&](FILE*) { return called = true; };
    LogBuilderOptions options;
    options.settingsLoggingMode = 0;
    options.segmentMode = 6;
    const std::string path = dir.File("z.lmg");
    LogBuilder log(engine, path, options);
    ASSERT_TRUE(log.Begin());
    ASSERT_TRUE(log.SaveSegment(writers));
    // Taken after the save and before Finish: the tail of the saved segment lies directly in front
    // of this position.
    const int64_t next = log.Container().CurrentIndexMap();
    ASSERT_TRUE(log.Finish());
    EXPECT_FALSE(called);
    const std::vector<uint8_t> bytes = FileBytes(path);
    // The last 21 bytes are five groups of four and one final byte. That byte is 06, the segment
    // mode chosen in the options.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + next - 21, bytes.begin() + next),
              HexBytes("FCFDFEFF 00000000 00000000 00000000 00000000 06"));
}

TEST_F(LogRoundTrip, SavedFilterSettingsReplaceTheDatabasesOwn) {
    ASSERT_FALSE(engine.filterSet.psModules.empty());
    // A full copy is needed, because the settings are changed in place below. It serves as the
    // counterexample for the reader and is later put back as the current settings.
    const TraceFilterSet original = engine.filterSet;
    DatabaseBlock(); // the block keeps the database's own settings
    PsModuleItem& item = engine.filterSet.psModules.begin()->second;
    // Flipping the lowest bit changes the value whatever it was, 0 to 1 or 1 to 0, so the test
    // does not depend on the defaults of the database.
    item.on = static_cast<uint8_t>(item.on ^ 1);
    item.classOn[3] = static_cast<uint8_t>(item.classOn[3] ^ 1);
    const std::string path = dir.File("f.lmg");
    LogBuilder log(engine, path);
    ASSERT_TRUE(log.Begin());
    ASSERT_TRUE(log.SaveSegment());
    ASSERT_TRUE(log.Finish());

    LogReader r;
    ASSERT_TRUE(r.Open(path)) << r.container.LastError();
    EXPECT_EQ(r.engine.filterSet.psModules, engine.filterSet.psModules);
    EXPECT_NE(r.engine.filterSet.psModules, original.psModules);

    // A later save writes the current settings over the body in place.
    const std::vector<uint8_t> before = FileBytes(path);
    engine.filterSet = original;
    LumbrixTran& e = engine;
    LoggingDB hub;
    ACriticalSection lock;
    LogFileContainer writer(e, hub, &lock);
    ASSERT_TRUE(writer.OpenExistingLog(path)); // learns nothing to rewrite
    EXPECT_EQ(writer.FilterSettingsBody(), 0);
    // With a body position of 0 there is no place to write to. The call still reports success and
    // leaves the file as it was, even though the current settings now differ from the saved ones.
    EXPECT_TRUE(writer.RewriteFilterSettings());
    writer.CloseLogFile();
    EXPECT_EQ(FileBytes(path), before);
    LogFileContainer& creator = log.Container();
    EXPECT_GT(creator.FilterSettingsBody(), 0);
}

TEST_F(LogRoundTrip, RewrittenFilterSettingsAreReadBack) {
    const std::string path = dir.File("rf.lmg");
    LoggingDB hub;
    ACriticalSection lock;
    LogFileContainer writer(engine, hub, &lock);
    ASSERT_TRUE(writer.OpenLogFile(1, path, 0));
    const size_t size = FileBytes(path).size();
    // The change comes after the file was opened for writing, so settings stored at that moment
    // hold the old value and cannot satisfy the final comparison.
    PsModuleItem& item = engine.filterSet.psModules.begin()->second;
    item.on = static_cast<uint8_t>(item.on ^ 1);
    ASSERT_TRUE(writer.RewriteFilterSettings());
    ASSERT_TRUE(writer.SaveSegmentSections({}, 1, 1));
    ASSERT_TRUE(writer.CloseLogFile());
    EXPECT_GT(FileBytes(path).size(), size);
    LogReader r;
    ASSERT_TRUE(r.Open(path)) << r.container.LastError();
    EXPECT_EQ(r.engine.filterSet.psModules, engine.filterSet.psModules);
}

TEST_F(LogRoundTrip, CodecCopyIsFoundByItsLengthField) {
    LogBuilderOptions options;
    // The pattern repeats every 251 bytes, which does not line up with power-of-two block sizes.
    // Byte 256, for example, is 5 and not 0, so a block that is repeated or misplaced by such a
    // size shows up.
    options.codecCopy.resize(25000);
    for (size_t i = 0; i < options.codecCopy.size(); ++i)
        options.codecCopy[i] = static_cast<uint8_t>(i % 251);
    const std::string path = dir.File("c.lmg");
    ASSERT_TRUE(WriteTestLog(engine, path, {{}}, options));
    LogReader r;
    ASSERT_TRUE(r.Open(path)) << r.container.LastError();
    const int64_t field = r.container.CodecCopyLengthField();
    const std::vector<uint8_t> bytes = FileBytes(path);
    ASSERT_GT(field, 0);
    // The four bytes in front of the length field hold 1, and the field itself holds the size of
    // the copy, here 25000, both little-endian.
    EXPECT_EQ(LoadLe32(bytes.data() + field - 4), 1u);
    EXPECT_EQ(LoadLe32(bytes.data() + field), options.codecCopy.size());
    std::vector<uint8_t> copy;
    ASSERT_TRUE(r.container.ReadCodecCopy(copy));
    EXPECT_EQ(copy, options.codecCopy);
}

TEST_F(LogRoundTrip, OpeningNeverWrites) {
    const std::string path = dir.File("ro.lmg");
    TestLogSegment segment;
    segment.ps = {RoundTripPs(0), RoundTripPs(1)};
    ASSERT_TRUE(WriteTestLog(engine, path, {segment}, {}, {{1, 5, 0, "c", ""}}));
    const std::vector<uint8_t> before = FileBytes(path);
    struct stat st0 {};
    ASSERT_EQ(::stat(path.c_str(), &st0), 0);
    {
        // The inner scope destroys the reader before the second stat, so that a write made while
        // closing would be caught as well.
        LogReader r;
        ASSERT_TRUE(r.Open(path)) << r.container.LastError();
    }
    struct stat st1 {};
    ASSERT_EQ(::stat(path.c_str(), &st1), 0);
    EXPECT_EQ(FileBytes(path), before);
    EXPECT_EQ(st1.st_mtim.tv_sec, st0.st_mtim.tv_sec);
    // The nanoseconds are compared too, because a rewrite within the same second would leave
    // tv_sec unchanged.
    EXPECT_EQ(st1.st_mtim.tv_nsec, st0.st_mtim.tv_nsec);

    // A log the user may only read opens read-only.
    if (::geteuid() != 0) {
        ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
        LogReader r;
        ASSERT_TRUE(r.Open(path)) << r.container.LastError();
        EXPECT_TRUE(r.container.IsReadOnly());
        EXPECT_EQ(r.hub.GetPsDB().GetCount(), 2);
        // On a read-only log, both writing calls have to return false.
        EXPECT_FALSE(r.container.WriteInfoBlock());
        EXPECT_FALSE(r.container.SaveSegmentSections({}, 1, 1));
    }
}

TEST_F(LogRoundTrip, LoggingGoesOnIntoTheSavedFile) {
    // Save, close, reopen with a new map (as the save does), more records,
    // save again: both segments are read.
    const std::string path = dir.File("cont.lmg");
    LoggingDB hub;
    ACriticalSection lock;
    LogFileContainer writer(engine, hub, &lock);
    writer.host.frameStoredLogs = false;
    // The first argument is 1 when the file is started and 0 when it is opened again later to be
    // continued; the first segment has to survive those later calls.
    ASSERT_TRUE(writer.OpenLogFile(1, path, 0));
    hub.AddPsRecord(*std::make_unique<PS_Trc_Prim>(RoundTripPs(0)));
    // The last argument is the segment mode. The two saves use 2 and 4, and the reader reports 4,
    // so the mode of the later segment wins.
    ASSERT_TRUE(writer.SaveSegmentSections({}, 1, 2));
    ASSERT_TRUE(writer.CloseLogFile());
    ASSERT_TRUE(writer.OpenLogFile(0, path, 0));
    ASSERT_TRUE(writer.WriteInfoBlock());
    // Records logged now land behind the trailer.
    PS_Trc_Prim more = RoundTripPs(1);
    hub.AddPsRecord(more);
    ASSERT_TRUE(writer.SaveSegmentSections({}, 1, 4));
    ASSERT_TRUE(writer.CloseLogFile());
    ASSERT_TRUE(writer.OpenLogFile(0, path, 0));
    ASSERT_TRUE(writer.WriteInfoBlock());
    ASSERT_TRUE(writer.CloseLogFile());

    LogReader r;
    uint8_t mode = 0;
    ASSERT_TRUE(r.Open(path, nullptr, &mode)) << r.container.LastError();
    EXPECT_EQ(mode, 4);
    ASSERT_EQ(r.hub.GetPsDB().GetCount(), 2);
    PS_Trc_Prim ps;
    ASSERT_TRUE(r.hub.GetPsDB().GetRecord(1, ps, false));
    EXPECT_EQ(Stored(ps), Stored(RoundTripPs(1)));
    int64_t data = 0;
    FILE* f = std::fopen(path.c_str(), "rb");
    // The search runs on a separate file handle and has to arrive at the same info data position
    // that the container worked out while opening the log.
    EXPECT_TRUE(r.container.FindInfoBlock(f, &data));
    std::fclose(f);
    EXPECT_EQ(data, r.container.InfoPosition() + 16);
}

} // namespace
