// The layer-2 coprocessor log reader: the fixtures of our own writers agree,
// records, raw data and texts read back exactly, bad files are refused, and
// hostile record positions never read outside the file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <set>
#include <thread>

#include "ByteStream.h"
#include "DumpFileBuf.h"
#include "L2CoproSearch.h"
#include "L2gFileBuilder.h"
#include "L2gTestSupport.h"
#include "TempDir.h"

namespace {
using Words = std::vector<uint32_t>;
using B = L2gFileBuilder;
constexpr uint32_t kCh3 = 3u << 24;
constexpr uint64_t kLocal0 = 0x01DA000000000000ull;
constexpr uint64_t kLocal1 = 0x01DA000000001000ull;

// The records of tests/data/mixed_v2.l2g (make_l2g.py writes the same).
L2gFileBuilder Mixed() {
    std::vector<uint8_t> first = {1, 2, 3, 4, 5, 6};
    std::vector<uint8_t> second = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17};
    L2gFileBuilder b;
    b.Record(3, B::TimeStamp(1000))
        .Record(3, B::Frame(0x01, first))
        .Record(4, B::Frame(0x02, second, 0, {1, 3}))
        .Record(3, B::TimeStamp(2000))
        .Record(3, B::Error(0xE1, kCh3))
        .Record(3, B::Error(0xE2, kCh3 | 5))
        .Record(3, B::Error(0xE3, kCh3 | 7))
        .Record(3, B::Error(0xE4, kCh3))
        .Record(3, B::Error(0xE5, kCh3))
        .Record(3, B::Error(0xE6, kCh3 | 20, {0x11223344, 0x55667788, 0x99AABBCC, 0xDDEEFF00, 0x01020304}))
        .Record(3, B::Error(0xE7, kCh3))
        .Record(3, B::Error(0xE8, kCh3))
        .Record(4, B::Error(0xE9, (0x01u << 24) | (2u << 16)))
        .Record(3, B::Error(0xE0, kCh3))
        .Record(3, B::Error(0xEA, kCh3))
        .Record(5, B::Frame(0x33, {0xAB, 0xCD, 0xEF}))
        .TargetTime(1, 1000)
        .TargetTime(3, 2000)
        .LocalTime(0, kLocal0)
        .LocalTime(4, kLocal1);
    return b;
}

L2gFileBuilder PlainV1() {
    L2gFileBuilder b(1);
    b.Record(0, B::Frame(0x01, {1, 2, 3, 4})).Record(0, B::TimeStamp(5)).Record(0, B::Frame(0x10, {0xAA, 0xBB}));
    return b;
}

std::string Str(const std::vector<uint8_t>& b) {
    return std::string(b.begin(), b.end());
}
std::vector<uint8_t> Le(const Words& words) {
    std::vector<uint8_t> out;
    ByteWriter w(&out);
    for (uint32_t word : words)
        w.U32(word);
    return out;
}

struct OpenRig : L2gRig {
    explicit OpenRig(const L2gFileBuilder& file) {
        path = dir.File("cap.l2g");
        EXPECT_TRUE(file.Write(path));
        EXPECT_TRUE(reader.OpenL2gFile(path)) << (log.messages.empty() ? "" : log.messages.back());
    }
    TempDir dir;
    std::string path;
};
} // namespace

TEST(L2gFixtures, TheFixtureWriterAndTheIndependentGeneratorAgree) {
    const std::string data = LUMBRIX_TEST_DATA_DIR;
    EXPECT_EQ(Str(Mixed().Bytes()), ReadWholeFile(data + "/mixed_v2.l2g"));
    EXPECT_EQ(Str(PlainV1().Bytes()), ReadWholeFile(data + "/plain_v1.l2g"));
}

TEST(L2gFixtures, TheQueuedReplayWritesWhatTheFixtureWriterBuilds) {
    TempDir dir;
    // A queued dump: version, configuration, the local time (kind -2), then
    // queue 7's words (a time stamp, a frame with an escape among its
    // payload, another time stamp) and a CRC error report (kind 1).
    std::vector<uint8_t> ptd;
    ByteWriter w(&ptd);
    auto record = [&](uint8_t queue, int8_t kind, const std::vector<uint8_t>& payload) {
        w.U16(static_cast<uint16_t>(payload.size()));
        w.U8(queue);
        w.U8(static_cast<uint8_t>(kind));
        w.Bytes(payload.data(), payload.size());
    };
    const Words frame = B::Frame(0x01, {9, 8, 7, 6, 5}, 0, {3});
    Words stream = B::TimeStamp(77);
    stream.insert(stream.end(), frame.begin(), frame.end());
    for (uint32_t word : B::TimeStamp(78))
        stream.push_back(word);
    record(0, -4, Le({1, 0}));
    const std::string config = "TRACE_LMU_MDARM=3,L2A=7";
    record(9, -3, std::vector<uint8_t>(config.begin(), config.end()));
    std::vector<uint8_t> time(8);
    StoreLe64(time.data(), kLocal0);
    record(7, -2, time);
    record(7, 0, Le(stream));
    record(7, 1, {});
    ASSERT_TRUE(WriteWholeFile(dir.File("d.ptd"), Str(ptd)));
    DumpFileBuf buf;
    ASSERT_TRUE(buf.OpenQueued(dir.File("d.ptd"), true, false, true, "L2A"));
    std::vector<unsigned char> chunk(4096);
    for (int guard = 0; guard < 1000 && !buf.IsEof(); ++guard)
        buf.ReadSome(chunk.data(), static_cast<int>(chunk.size()));
    buf.Reset();

    L2gFileBuilder expect;
    expect.Record(7, B::TimeStamp(77)).Record(7, frame).Record(7, B::TimeStamp(78));
    expect.Record(7, B::Error(0xE1, 7u << 24)).WriterTables(kLocal0);
    EXPECT_EQ(ReadWholeFile(dir.File("d.l2g")), Str(expect.Bytes()));
}

TEST(L2gFileReader, ReadsEveryRecordOfTheMixedFile) {
    OpenRig rig(Mixed());
    ASSERT_EQ(rig.reader.GetRecordCount(), 16);
    EXPECT_EQ(rig.reader.Version(), 2);
    struct Row {
        int channel, type, length;
        uint32_t targetTime;
        uint64_t localTime;
        const char* description;
    };
    const Row rows[] = {
        // Record 0 lies before the first target-time entry: its value.
        {3, 0x00, 0, 1000, kLocal0, "TimeStamp Info"},
        {3, 0x01, 6, 1000, kLocal0, "MAC PDU ch3"},
        {4, 0x02, 8, 1000, kLocal0, "RLC PDU ch4"},
        {3, 0x00, 0, 2000, kLocal0, "TimeStamp Info"},
        {3, 0xE1, 0, 2000, kLocal1, "[SIB] Trace CRC Error. (ChID = 3)"},
        {3, 0xE2, 5, 2000, kLocal1, "[SIB] Trace Error Count = 5. (ChID = 3)"},
        {3, 0xE3, 7, 2000, kLocal1, "[SIB] Buffer Overflow = 7. (ChID = 3)"},
        {3, 0xE4, 0, 2000, kLocal1, "Get L2Copro Frame failed. (0xE4) (ChID = 3)"},
        {3, 0xE5, 0, 2000, kLocal1, "Get L2Copro Frame failed. (0xE5) (ChID = 3)"},
        {3, 0xE6, 20, 2000, kLocal1, "Get incorrect L2Copro data = 5 words. (ChID = 3)"},
        {3, 0xE7, 0, 2000, kLocal1, "Get L2Copro Frame failed. (0xE7) (ChID = 3)"},
        {3, 0xE8, 0, 2000, kLocal1, "Get L2Copro Frame failed. (0xE8) (ChID = 3)"},
        // The lost frame's description is the plug-in's for (this channel, its type).
        {4, 0xE9, 0, 2000, kLocal1, "2 traces are lost. (Type = MAC PDU ch4)"},
        {3, 0xE0, 0, 2000, kLocal1, "Get L2Copro Frame failed. (0xE0) (ChID = 3)"},
        {3, 0xEA, 0, 2000, kLocal1, "Get L2Copro Frame failed. (0xEA) (ChID = 3)"},
        {5, 0x33, 3, 2000, kLocal1, "Description Unknown"},
    };
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        L2CoproRecord r;
        ASSERT_TRUE(rig.reader.ReadRecord(i, r));
        EXPECT_EQ(r.channelId, rows[i].channel);
        EXPECT_EQ(r.frameType, rows[i].type);
        EXPECT_EQ(r.length, rows[i].length);
        EXPECT_EQ(r.targetTime, rows[i].targetTime);
        EXPECT_EQ(r.localTime, rows[i].localTime);
        EXPECT_EQ(r.description, rows[i].description);
    }
    L2CoproRecord r;
    EXPECT_FALSE(rig.reader.ReadRecord(-1, r));
    EXPECT_FALSE(rig.reader.ReadRecord(16, r));
}

TEST(L2gFileReader, VersionOneHasNoChannelBytesAndEmptyTablesGiveTimeZero) {
    OpenRig rig(PlainV1());
    ASSERT_EQ(rig.reader.GetRecordCount(), 3);
    L2CoproRecord r;
    ASSERT_TRUE(rig.reader.ReadRecord(0, r));
    EXPECT_EQ(r.channelId, 255);
    EXPECT_EQ(r.description, "MAC PDU ch255");
    EXPECT_EQ(r.targetTime, 0u);
    EXPECT_EQ(r.localTime, 0u);
    ASSERT_TRUE(rig.reader.ReadRecord(2, r));
    EXPECT_EQ(r.frameType, 0x10);
    EXPECT_EQ(r.length, 2);
    EXPECT_EQ(r.description, "Status PDU ch255");
    std::vector<uint8_t> bytes;
    int size = 0;
    ASSERT_TRUE(rig.reader.GetRecordData(2, bytes, size, true));
    EXPECT_EQ(Str(bytes), Str(Le(B::Frame(0x10, {0xAA, 0xBB}))));
}

TEST(L2gFileReader, RawDataWithAndWithoutHeader) {
    OpenRig rig(Mixed());
    std::vector<uint8_t> bytes = {0xEE}; // a buffer passed in is replaced
    int size = -1;
    // Length 6: the payload words without header, length bytes counted.
    ASSERT_TRUE(rig.reader.GetRecordData(1, bytes, size, false));
    EXPECT_EQ(size, 6);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 0, 0}));
    // With header: 4 x ceil(6 / 4) + 12 bytes exactly as stored.
    ASSERT_TRUE(rig.reader.GetRecordData(1, bytes, size, true));
    EXPECT_EQ(size, 20);
    EXPECT_EQ(Str(bytes), Str(Le(B::Frame(0x01, {1, 2, 3, 4, 5, 6}))));

    // An escape right after the marker: the header read skips it, the raw
    // read still starts 8 bytes after the marker (at the header word), and
    // the escape before the second payload word is skipped.
    const Words stored = B::Frame(0x02, {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17}, 0, {1, 3});
    ASSERT_EQ(stored[1], B::kEscapeWord);
    ASSERT_TRUE(rig.reader.GetRecordData(2, bytes, size, false));
    EXPECT_EQ(size, 8);
    EXPECT_EQ(Str(bytes), Str(Le({stored[2], stored[3]})));
    ASSERT_TRUE(rig.reader.GetRecordData(2, bytes, size, true));
    EXPECT_EQ(size, 20);
    EXPECT_EQ(Str(bytes), Str(Le({stored[0], stored[1], stored[2], stored[3], stored[5]})));

    EXPECT_FALSE(rig.reader.GetRecordData(99, bytes, size, false));
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(size, 0);
}

TEST(L2gFileReader, RecordTexts) {
    L2gFileBuilder file = Mixed();
    std::vector<uint8_t> twenty(20);
    for (size_t i = 0; i < twenty.size(); ++i)
        twenty[i] = static_cast<uint8_t>(i);
    file.Record(6, B::Frame(0x01, twenty))  // 16: five payload words
        .Record(6, B::Frame(0x20, {1}))     // 17: the plug-in refuses it
        .Record(6, B::Frame(0x21, twenty)); // 18: fills its buffer without a NUL
    OpenRig rig(file);
    StandinProbe probe;
    EXPECT_EQ(rig.reader.GetRecordText(0), "TimeStamp Info\n");
    EXPECT_EQ(rig.reader.GetRecordText(9), "Data =\n"
                                           "44 33 22 11 88 77 66 55 - cc bb aa 99 00 ff ee dd \n"
                                           "04 03 02 01 \n");
    for (int i : {4, 5, 6, 7, 8, 10, 11, 12, 13, 14})
        EXPECT_EQ(rig.reader.GetRecordText(i), "The data is wrong!\n") << i;
    // The plug-in's text, given the raw data with header and a buffer of
    // 1074 + 50 x floor(4W / 16) bytes.
    EXPECT_EQ(rig.reader.GetRecordText(1), "key=0103 size=1074\n" + [] {
        std::string hex;
        for (uint8_t b : Le(B::Frame(0x01, {1, 2, 3, 4, 5, 6}))) {
            char t[3];
            std::snprintf(t, sizeof t, "%02x", b);
            hex += t;
        }
        return hex;
    }());
    EXPECT_EQ(rig.reader.GetRecordText(16).substr(0, 19), "key=0106 size=1124\n");
    EXPECT_EQ(probe.LastParseSize(), 1124u);
    EXPECT_EQ(rig.reader.GetRecordText(17), "");
    // A text without NUL is read no further than the buffer's size.
    EXPECT_EQ(rig.reader.GetRecordText(18), std::string(1124, 'A'));
    EXPECT_EQ(rig.reader.GetRecordText(19), "");
}

TEST(L2gFileReader, SummaryTextsAndTextSearch) {
    OpenRig rig(Mixed());
    const bool all[4] = {true, true, true, true};
    const bool none[4] = {};
    const bool typeOnly[4] = {true, false, false, false};
    const bool description[4] = {false, false, false, true};
    EXPECT_EQ(rig.reader.GetSummaryText(1, all), "0x 11000 6 MAC PDU ch3");
    EXPECT_EQ(rig.reader.GetSummaryText(4, typeOnly), "0xE1");
    EXPECT_EQ(rig.reader.GetSummaryText(1, none), "");
    EXPECT_EQ(rig.reader.GetSummaryText(1, nullptr), "");
    EXPECT_EQ(rig.reader.GetSummaryText(99, all), "");
    const struct {
        const char* text;
        int record;
        bool caseSensitive, notExist;
        const bool* columns;
        int result;
    } cases[] = {
        {"mac pdu", 1, false, false, description, 1},
        {"mac pdu", 1, true, false, description, -1},
        {"mac pdu", 1, true, true, description, 1},
        {"MAC PDU", 1, true, false, description, 1},
        {"MAC", 1, false, true, description, -1},
        {"1000", 1, false, false, all, 1},
        {"1000", 1, false, false, description, -1},
        {"0xE1", 4, false, false, typeOnly, 4},
        {"", 1, false, false, all, 1},
        // An empty summary is never a match, whatever the not-exist flag.
        {"x", 1, false, true, none, -1},
        {"x", 99, false, true, all, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rig.reader.FindText(c.text, c.record, c.caseSensitive, c.notExist, c.columns), c.result)
            << c.text << " " << c.record << " " << c.caseSensitive << c.notExist;
}

TEST(L2gFileReader, RawDataSearch) {
    L2gFileBuilder file = Mixed();
    std::vector<uint8_t> twenty(20, 0xAB);
    twenty[2] = 0x02;
    file.Record(6, B::Frame(0x01, twenty)); // 16
    OpenRig rig(file);
    const struct {
        const char* query;
        int record;
        bool notExist;
        bool result;
        bool syntaxError;
    } cases[] = {
        {"[2]=0x02abab", 16, false, true, false},
        {"[2]=0x02ABAB", 16, false, false, false}, // compared case-sensitively
        {"[2]=0x02abac", 16, false, false, false},
        {"[2]=0x02abac", 16, true, false, false}, // equal pairs seen
        {"[0]=0x0101", 16, true, true, false},
        {"[3]=0x", 16, false, true, false}, // empty pattern: every readable record
        {"[3]=0x", 4, false, true, false},
        {"[100]=0xab", 16, false, false, false},
        {"[100]=0xab", 16, true, true, false},
        {"[18]=0xababab", 16, false, false, false}, // the payload ends before the pattern
        {"[18]=0xababab", 16, true, false, false},
        {"[-1]=0xab", 16, false, true, false},     // a sign ends the index: byte 0
        {"[2]=0x02", 99, false, false, false},     // unreadable record
        {"2]=0x02", 16, false, false, true},
        {"[2]0x02", 16, false, false, true},
        {"[2]=02", 16, false, false, true},
        {"", 16, false, false, true},
    };
    for (const auto& c : cases) {
        bool syntaxError = false;
        EXPECT_EQ(rig.reader.MatchRawData(c.query, c.record, c.notExist, syntaxError), c.result)
            << c.query << " notExist " << c.notExist;
        EXPECT_EQ(syntaxError, c.syntaxError) << c.query;
    }
}

TEST(L2gFileReader, DescriptionsAreAskedOncePerChannelAndTypeUntilReset) {
    OpenRig rig(Mixed());
    StandinProbe probe;
    const int before = probe.DescriptionCalls();
    L2CoproRecord r;
    for (int pass = 0; pass < 3; ++pass)
        for (int i : {1, 2, 15, 12})
            ASSERT_TRUE(rig.reader.ReadRecord(i, r));
    // (3, 0x01), (4, 0x02), (5, 0x33) unknown, (4, 0x01) for the lost frame.
    EXPECT_EQ(probe.DescriptionCalls() - before, 4);
    EXPECT_EQ(rig.reader.GetPDUDescription(5, 0x33), "Description Unknown");
    EXPECT_EQ(probe.DescriptionCalls() - before, 4);
    ASSERT_TRUE(rig.reader.OpenL2gFile(rig.path));
    rig.reader.GetPDUDescription(3, 0x01);
    EXPECT_EQ(probe.DescriptionCalls() - before, 5);
}

TEST(L2gFileReader, OpenFailuresReportAndLeaveNoFile) {
    const std::vector<uint8_t> good = Mixed().Bytes();
    auto with = [&](size_t at, std::vector<uint8_t> bytes) {
        std::vector<uint8_t> b = good;
        std::copy(bytes.begin(), bytes.end(), b.begin() + static_cast<long>(at));
        return b;
    };
    const size_t index = static_cast<size_t>(LoadLe64(good.data() + 8));
    std::vector<uint8_t> shortTables = good;
    shortTables.resize(good.size() - 40); // ends inside the target-time table
    std::vector<uint8_t> shortPositions = good;
    shortPositions.resize(index + 4 + 5 * 8);
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* message;
    } cases[] = {
        {"bad magic", with(0, {'L', '2', 'C', 'Q'}), "The file header is wrong."},
        {"version 3", with(4, {3, 0, 0, 0}), "Please use the latest Lumbrix to parse the file."},
        {"index position 0", with(8, {0, 0, 0, 0, 0, 0, 0, 0}), "Parse L2Coprocessor log file failed."},
        {"index past the end", with(8, {0, 0, 0, 0, 1, 0, 0, 0}), "Parse L2Coprocessor log file failed."},
        {"short positions", shortPositions, "Parse L2Coprocessor log file failed."},
        {"short tables", shortTables, "Parse L2Coprocessor log file failed."},
        {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 12), "Parse L2Coprocessor log file failed."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        L2gRig rig;
        TempDir dir;
        // A file open before stays open only until the next open begins.
        ASSERT_TRUE(Mixed().Write(dir.File("good.l2g")));
        ASSERT_TRUE(rig.reader.OpenL2gFile(dir.File("good.l2g")));
        ASSERT_TRUE(WriteWholeFile(dir.File("bad.l2g"), Str(c.bytes)));
        EXPECT_FALSE(rig.reader.OpenL2gFile(dir.File("bad.l2g")));
        EXPECT_EQ(rig.log.messages, std::vector<std::string>{c.message});
        EXPECT_EQ(rig.reader.GetRecordCount(), 0);
        EXPECT_EQ(rig.reader.Path(), "");
        L2CoproRecord r;
        EXPECT_FALSE(rig.reader.ReadRecord(0, r));
        EXPECT_TRUE(rig.reader.IsDllLoaded());
    }
    // A missing file, a folder, and a FIFO (which must not hold the opening
    // thread until some writer comes).
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.File("fifo.l2g").c_str(), 0600), 0);
    for (const std::string& path : {dir.File("missing.l2g"), dir.Path(), dir.File("fifo.l2g")}) {
        L2gRig rig;
        EXPECT_FALSE(rig.reader.OpenL2gFile(path));
        EXPECT_EQ(rig.log.messages, std::vector<std::string>{"Could not open the file"}) << path;
        EXPECT_FALSE(rig.reader.IsDllLoaded());
    }
}

TEST(L2gFileReader, RecordsOutsideTheFileAreEmptyRows) {
    L2gFileBuilder file = Mixed();
    // A last frame whose length runs past the file, record 1's position far
    // past the end and record 2's a few bytes before it.
    file.Record(7, {0x00A55Au | (0x01u << 24), 0xFFFF});
    file.RecordPosition(1, 1ull << 40).RecordPosition(2, file.Bytes().size() - 7);
    OpenRig rig(file);
    L2CoproRecord r;
    std::vector<uint8_t> bytes;
    int size = 0;
    bool syntaxError = false;
    for (int i : {1, 2, 16}) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(rig.reader.ReadRecord(i, r));
        EXPECT_FALSE(rig.reader.GetRecordData(i, bytes, size, true));
        EXPECT_EQ(rig.reader.GetRecordText(i), "");
        EXPECT_FALSE(rig.reader.MatchRawData("[0]=0x", i, false, syntaxError));
    }
    EXPECT_TRUE(rig.reader.ReadRecord(3, r));
}

TEST(L2gFileReader, ResetForgetsTheFileButKeepsThePlugin) {
    OpenRig rig(Mixed());
    rig.reader.FilterGroups().push_back({"G", {}});
    rig.reader.SetFilterInfoFetched(true);
    rig.reader.Reset();
    EXPECT_EQ(rig.reader.GetRecordCount(), 0);
    EXPECT_EQ(rig.reader.Path(), "");
    EXPECT_FALSE(rig.reader.FilterInfoFetched());
    EXPECT_TRUE(rig.reader.FilterGroups().empty());
    EXPECT_TRUE(rig.reader.IsDllLoaded());
    EXPECT_EQ(rig.reader.GetRecordText(0), "");
    L2CoproRecord r;
    EXPECT_FALSE(rig.reader.ReadRecord(0, r));
}

TEST(L2gFileReader, TwoThreadsReadTheSameRecordsAsOne) {
    L2gFileBuilder file = Mixed();
    for (int i = 0; i < 200; ++i)
        file.Record(static_cast<uint8_t>(i % 3), B::Frame(static_cast<uint8_t>(1 + i % 2), {uint8_t(i), 1, 2, 3, 4}));
    OpenRig rig(file);
    const int count = rig.reader.GetRecordCount();
    const bool all[4] = {true, true, true, true};
    auto row = [&](int i) { return rig.reader.GetRecordText(i) + "|" + rig.reader.GetSummaryText(i, all); };
    std::vector<std::string> expected;
    for (int i = 0; i < count; ++i)
        expected.push_back(row(i));
    auto pass = [&](std::vector<std::string>& got) {
        for (int round = 0; round < 5; ++round)
            for (int i = 0; i < count; ++i)
                got[static_cast<size_t>(i)] = row(i);
    };
    std::vector<std::string> a(static_cast<size_t>(count)), b(static_cast<size_t>(count));
    std::thread worker([&] { pass(a); });
    pass(b);
    worker.join();
    EXPECT_EQ(a, expected);
    EXPECT_EQ(b, expected);
}

// A walk through a scan reads the file in blocks of up to a megabyte: the
// answers, record for record, are those the reader gives one record at a
// time, on a file of several blocks whose records (escapes among their
// words, error records, a time stamp every 100) straddle the block ends, in
// order, sparse, backwards, and for records whose positions lie outside.
TEST(L2gFileReader, ScanAnswersAsTheReaderAcrossBlocks) {
    L2gFileBuilder file = Mixed();
    for (int i = 0; i < 24'000; ++i) {
        const uint8_t channel = static_cast<uint8_t>(i % 3);
        if (i % 100 == 0) {
            file.Record(channel, B::TimeStamp(static_cast<uint32_t>(i)));
        } else if (i % 777 == 0) {
            file.Record(channel, B::Error(0xE6, kCh3 | 8, {0x0A0B0C0D, 0x01020304}));
        } else {
            std::vector<uint8_t> payload(static_cast<size_t>(5 + i % 190));
            for (size_t b = 0; b < payload.size(); ++b)
                payload[b] = static_cast<uint8_t>(i + b);
            std::set<size_t> escapes;
            if (i % 7 == 0)
                escapes = {1, 2, payload.size() / 4 + 2};
            file.Record(channel, B::Frame(static_cast<uint8_t>(1 + i % 5), payload, 0, escapes));
        }
    }
    const size_t count = 16 + 24'000;
    const uint64_t end = file.PositionOf(count - 1);
    file.RecordPosition(5000, 1ull << 40).RecordPosition(9000, end + 3);
    OpenRig rig(file);
    ASSERT_GT(end, 2u << 20); // three blocks or more
    ASSERT_EQ(rig.reader.GetRecordCount(), static_cast<int>(count));

    const bool all[4] = {true, true, true, true};
    const bool typeOnly[4] = {true, false, false, false};
    const struct {
        const char* text;
        const bool* columns;
        bool caseSensitive;
        bool notExist;
    } texts[] = {{"0x 3", typeOnly, false, false}, {"1", all, false, false}, {"time", all, false, true}};
    const struct {
        const char* query;
        bool notExist;
    } raws[] = {{"[0]=0x", false}, {"[2]=0x0708", false}, {"[1]=0x0203", true}, {"[4", false}};
    auto compare = [&](L2CoproRecordScan& scan, int record) {
        for (const auto& t : texts)
            ASSERT_EQ(scan.FindText(t.text, record, t.caseSensitive, t.notExist, t.columns),
                      rig.reader.FindText(t.text, record, t.caseSensitive, t.notExist, t.columns))
                << t.text << " record " << record;
        for (const auto& r : raws) {
            bool scanError = false;
            bool readerError = false;
            ASSERT_EQ(scan.MatchRawData(r.query, record, r.notExist, scanError),
                      rig.reader.MatchRawData(r.query, record, r.notExist, readerError))
                << r.query << " record " << record;
            ASSERT_EQ(scanError, readerError) << r.query;
        }
    };
    {
        SCOPED_TRACE("in order");
        const std::unique_ptr<L2CoproRecordScan> scan = rig.reader.NewScan();
        for (int i = 0; i < static_cast<int>(count) + 2; ++i)
            compare(*scan, i);
    }
    {
        SCOPED_TRACE("sparse, then backwards");
        const std::unique_ptr<L2CoproRecordScan> scan = rig.reader.NewScan();
        for (int i = 3; i < static_cast<int>(count); i += 1009)
            compare(*scan, i);
        for (int i = static_cast<int>(count) - 1; i >= 0; i -= 997)
            compare(*scan, i);
    }

    // A find all over the file finds what asking record by record finds.
    L2CoproQuery query;
    query.rawData = true;
    query.text = "[0]=0x";
    std::atomic<bool> stop{false};
    std::vector<uint32_t> found;
    ASSERT_FALSE(L2CoproFindAllRows(rig.reader, query, static_cast<int64_t>(count),
                                    [](int64_t row) { return row; }, stop, found));
    std::vector<uint32_t> expected;
    for (int i = 0; i < static_cast<int>(count); ++i)
        if (MatchL2CoproRecord(rig.reader, query, i) == L2CoproMatch::Yes)
            expected.push_back(static_cast<uint32_t>(i));
    EXPECT_EQ(found, expected);
    EXPECT_GT(found.size(), count / 2);
    EXPECT_LT(found.size(), count);
}
