// RAZE file kinds, the header, the prefix header and the byte range to read.
#include <gtest/gtest.h>

#include <cstdio>

#include "RazeTestSupport.h"

using namespace raze_test;
using B = RazeFileBuilder;

namespace {

// Old clock, frame numbers, no extra information: IDLE [1, 21], A [21, 121].
B Simple() {
    // Both records carry frame 1 and their counters are 20 ticks apart. The builder is returned by
    // value, so a test can change its own copy (job size, flags, lengths) without affecting the
    // others.
    B b;
    b.Flags(B::kOldClock).JobSize(12);
    b.Record(B::Task("IDLE"), 10, 1).Record(B::Task("A"), 30, 1);
    return b;
}

// Times don't keep the raw counters: the first job starts at 1, not 10. IDLE lasts 30 - 10 = 20
// ticks and so ends at 21. A has no successor to end it and gets a length of 100, hence 121.
const std::vector<JobRow> kSimpleJobs{{"IDLE", 1, 21}, {"A", 21, 121}};

// Takes int rather than char because a braced 0x88 or 0xFF would be a narrowing error where char
// is signed. Appending byte by byte also keeps embedded zeros, which a string literal turned into
// std::string would cut at.
std::string Bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values)
        out.push_back(static_cast<char>(v));
    return out;
}

// Stands in for the split dialog. It notes what the reader offers before it decides, so the
// arguments can be checked after a refusal too. When it accepts, it moves only the start of the
// range, by skip bytes, and leaves the end as offered.
class RecordingChooser : public SplitRangeChooser {
public:
    bool ChooseRange(const std::string& path, FILE*, int64_t units, HeaderInfo& info, int64_t checkpoint,
                     int& mode, std::string& unitSize, int64_t& start, int64_t& end) override {
        seenPath = path;
        seenUnits = units;
        seenStart = start;
        seenEnd = end;
        seenCheckpoint = checkpoint;
        seenMode = mode;
        seenJobSize = info.jobSize;
        // A refusal returns before any output is touched, so mode, unit size and range keep the
        // caller's values.
        if (!accept)
            return false;
        mode = 1;
        unitSize = "2";
        start += skip;
        return true;
    }
    bool accept = true;
    int64_t skip = 0;
    std::string seenPath;
    // The -1 defaults differ from the values the test expects, so a chooser that was not called at
    // all fails the comparisons instead of passing by chance.
    int64_t seenUnits = -1, seenStart = -1, seenEnd = -1, seenCheckpoint = -1;
    int seenMode = -1;
    uint32_t seenJobSize = 0;
};

} // namespace

TEST(RazeFileLayoutTest, HeaderBytesFollowTheLayout) {
    B b;
    b.Flags(B::kNewClock | B::kIrqReturnsToTask).JobSize(12).Item(259, 8, 0x11, 0x22).InitNames(259, {"cpu", "mem"});
    const std::string expected = Bytes({
        0x40, 0, 0, 0,  // headerLength: 16 + items 16 + init 24 + fixed 8
        0x08, 0, 0, 0,  // fixedLength: flags, jobSize
        0x10, 0, 0, 0,  // itemsLength
        0x18, 0, 0, 0,  // initLength: type, size, 16 bytes
        0x22, 0, 0, 0,  // flags: new clock, interrupts return to the task
        0x0C, 0, 0, 0,  // jobSize
        0x03, 1, 0, 0, 0x08, 0, 0, 0, 0x11, 0, 0, 0, 0x22, 0, 0, 0, // item 259
        0x03, 1, 0, 0, 0x10, 0, 0, 0, 'c', 'p', 'u', 0, 0, 0, 0, 0, 'm', 'e', 'm', 0, 0, 0, 0, 0});
    EXPECT_EQ(b.Header(), expected);

    B frames;
    // Without frame numbers in the records, the fixed part grows from 8 to 16 bytes: the first
    // frame and its counter stand between flags and jobSize. That makes headerLength 16 + 16 =
    // 0x20, with no items or init data. The multi-digit arguments show the byte order: 0x01020304
    // is stored as 4, 3, 2, 1.
    frames.Flags(B::kNewClock | B::kNoFrameNo).FirstFrame(0x01020304, 0x0A0B).JobSize(8);
    EXPECT_EQ(frames.Header(), Bytes({0x20, 0, 0, 0, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x02, 0x01, 0, 0, 4, 3, 2,
                                      1, 0x0B, 0x0A, 0, 0, 8, 0, 0, 0}));
}

TEST(RazeFileLayoutTest, RecordBytesFollowTheLayouts) {
    B old;
    // The arguments are counter, then frame, but the record stores the counter in two bytes
    // (0x0102), then the 16-bit 5000 (0x88, 0x13), then the frame in four bytes. Extra words
    // follow from byte 12.
    old.Flags(B::kOldClock).Record(B::IrqEntry(0x12), 0x0102, 0x0A0B0C0D, {7}, 5000);
    EXPECT_EQ(old.Records(), Bytes({0x12, 0, 0xAA, 0xAA, 0x02, 0x01, 0x88, 0x13, 0x0D, 0x0C, 0x0B, 0x0A, 7, 0, 0, 0}));
    B tarsk;
    // A job packet is a 7-byte head and its payload; the 12 in the head is the payload length. In
    // the loss packet the same place holds the loss count 0x20, and no payload follows. A reader
    // that took it as a length would skip 32 bytes of real packets.
    tarsk.Flags(B::kTarsk).TarskJob(B::FunctionEntry("fn"), 5, 6).Loss(0x20);
    EXPECT_EQ(tarsk.Records(), Bytes({0xC8, 0, 0, 12, 0, 0, 0, 0xE0, 'f', 'n', 0, 5, 0, 0, 0, 6, 0, 0, 0, 0xC5, 0, 0,
                                      0x20, 0, 0, 0}));
}

TEST(RazeFileLayoutTest, PrefixHeaderIsTheDocumentsOwn) {
    TempDir dir;
    const std::string path = dir.File("p.bin");
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    McuJobList::WriteTarskPrefixHeader(f);
    std::fclose(f);
    // A null file must be tolerated: a crash here would end the whole test program.
    McuJobList::WriteTarskPrefixHeader(nullptr);
    std::string expected = "RAZEBINV" + Bytes({3, 0, 0, 0});
    // 8 bytes of identifier and 4 of version leave 1024 zero bytes, the room where a target header
    // can be written later. Records therefore start at byte 1036.
    expected.resize(1036, '\0');
    EXPECT_EQ(ReadWholeFile(path), expected);
    EXPECT_EQ(McuJobList::GetTarskPrefixHeaderSize(), 1036);
    // Only the first 12 bytes can be compared, because the builder puts its own header where the
    // written prefix has zeros.
    EXPECT_EQ(B().Prefixed(3).substr(0, 12), expected.substr(0, 12));
}

class RazeFileTest : public RazeTest {};

TEST_F(RazeFileTest, EveryFileKindGivesTheSameJobs) {
    const B b = Simple();
    const struct {
        const char* kind;
        std::string bytes;
    } cases[] = {{"RAZE_BIN", b.Version1()},           {"RAZEBIN2", b.Version2()},
                 {"RAZEBIN2 checkpoint", b.Version2(true, 77)}, {"RAZEBINV 3", b.Prefixed(3)},
                 {"RAZEBINV 2", b.Prefixed(2)},         {"RAZEBINV 1", b.Prefixed(1)},
                 {"RAZEBINV 0: records after the header", b.Prefixed(0)}};
    // The same list object reads one kind after another, so each pass also checks that a new read
    // replaces the jobs of the one before instead of adding to them.
    for (const auto& c : cases) {
        EXPECT_TRUE(Read(c.bytes)) << c.kind << ": " << error;
        EXPECT_EQ(error, "") << c.kind;
        EXPECT_EQ(Rows(list), kSimpleJobs) << c.kind;
        EXPECT_EQ(list.fileName, dir.File("raze.bin"));
        EXPECT_TRUE(list.oldClock);
    }
}

TEST_F(RazeFileTest, FailuresAndTheirMessages) {
    const std::string headerFailed = "Failed to parse RAZE header.";
    B v3Job16 = Simple();
    v3Job16.JobSize(16);
    B nibble0 = Simple();
    nibble0.Flags(0);
    B returnMode3 = Simple();
    returnMode3.Flags(B::kOldClock | (3u << 4));
    B headerLie = Simple();
    // The total no longer equals the sum of the header's parts, although each part on its own is
    // still right.
    headerLie.HeaderLengthDelta(4);
    B itemsLie = Simple();
    // 0x7FFFFFF0 is a multiple of the 16-byte item size, so a test for whole items alone would let
    // it through. The length has to be refused for its size.
    itemsLie.ItemsLengthOverride(0x7FFFFFF0);
    B initLie = Simple();
    initLie.Init(259, std::string(8, 'x')).InitLengthOverride(4000);
    std::string initSizeLieBytes;
    {
        B h = Simple();
        h.Item(259, 4).Init(259, std::string(8, 'n'));
        initSizeLieBytes = h.Version1();
        // The init entry's size field (after the magic, the lengths, the fixed
        // part, the item and the entry's type) claims more than the file holds.
        const size_t at = 8 + 16 + 8 + 16 + 4;
        // Little-endian 0x1388, a claim of 5000 bytes in a file of 88: 8 for the identifier, 56 of
        // header and two 12-byte records.
        initSizeLieBytes[at] = static_cast<char>(0x88);
        initSizeLieBytes[at + 1] = 0x13;
    }
    // The same entry claiming 16 bytes: inside the file, past the init data.
    std::string initSizePastInitBytes = initSizeLieBytes;
    // The entry's data starts at byte 56, so 16 bytes would end at 72. That is past the end of the
    // init data at 64 but still inside the 88-byte file, so a check against the file size alone
    // would miss it. The next line clears the high byte left over from 0x1388.
    initSizePastInitBytes[8 + 16 + 8 + 16 + 4] = 16;
    initSizePastInitBytes[8 + 16 + 8 + 16 + 5] = 0;
    B noRecords = Simple();
    noRecords.ClearRecords();
    B tarskNoCounter;
    tarskNoCounter.Flags(B::kTarsk).JobSize(12).Item(B::kTarskContextIdItem, 0, 0);
    B tarskOffsetOutside;
    // The counter takes four bytes, so at offset 10 it would end at 14, outside the 12-byte job.
    // The item is added after the regular offsets and has to win over them for this case to fail.
    tarskOffsetOutside.Flags(B::kTarsk).JobSize(12).TarskOffsets().Item(B::kTarskCounterItem, 0, 10);
    B jobSize0 = Simple();
    jobSize0.JobSize(0);
    std::string version4 = "RAZEBINV" + Bytes({4, 0, 0, 0}) + std::string(1024, '\0');

    // Messages are compared whole. Where two levels of the reader both report, their texts are
    // joined without a separator, as in the Tarsk case. The one accepted row shows that a jobSize
    // of 16 is refused in version 1 but allowed in version 3.
    const struct {
        const char* name;
        std::string bytes;
        bool ok;
        std::string error;
    } cases[] = {
        {"prefix header only", std::string("RAZEBINV") + Bytes({3, 0, 0, 0}) + std::string(1024, '\0'), false,
         headerFailed},
        {"version 1, jobSize 16", [] { B b = Simple(); b.JobSize(16); return b.Version1(); }(), false, headerFailed},
        {"version 3, jobSize 16", v3Job16.Prefixed(3), true, ""},
        {"jobSize 0", jobSize0.Prefixed(3), false, headerFailed},
        {"EMI_CONFIG", "EMI_CONFIG" + std::string(30, '\0'), false,
         "Please use Lumbrix V3.0933.01 for this bin file with special format."},
        {"version 4", version4, false, "The RAZE version is not supported. Please use the latest Lumbrix."},
        {"version -1", "RAZEBINV" + Bytes({0xFF, 0xFF, 0xFF, 0xFF}) + std::string(1024, '\0'), false,
         "The RAZE version is not supported. Please use the latest Lumbrix."},
        {"items length not in whole items", [] { B b = Simple(); b.Item(259, 4).ItemsLengthOverride(24); return b.Version1(); }(), false, headerFailed},
        {"clock nibble 0", nibble0.Version1(), false, headerFailed},
        {"return mode 3", returnMode3.Version1(), false, headerFailed},
        {"header length lie", headerLie.Version1(), false, headerFailed},
        {"items length lie", itemsLie.Version1(), false, headerFailed},
        {"init length lie", initLie.Version1(), false, headerFailed},
        {"init size lie", initSizeLieBytes, false, headerFailed},
        {"init size past the init data", initSizePastInitBytes, false, headerFailed},
        {"no records", noRecords.Version1(), false, "Failed to find correct range of parsing unit"},
        {"tarsk without counter", tarskNoCounter.Prefixed(3), false,
         "Failed to Tarsk information from header. (context id, frame no and time stamp)" + headerFailed},
        {"tarsk offset outside the job", tarskOffsetOutside.Prefixed(3), false, headerFailed},
        // Shorter than any identifier: damaged, and said so.
        {"truncated magic", "RAZE", false, "The file is too short for a RAZE file: it is damaged."},
        {"one byte", "R", false, "The file is too short for a RAZE file: it is damaged."},
        {"empty", "", false, "The file is too short for a RAZE file: it is damaged."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Read(c.bytes), c.ok) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
        // Some of the damaged headers do contain items, so this checks that a failed parse leaves
        // none of them behind.
        EXPECT_TRUE(list.infoItems.empty()) << c.name;
    }
    // ReadFile is called directly from here on, so the last case's message has to be removed by
    // hand.
    error.clear();
    EXPECT_FALSE(list.ReadFile(dir.File("none"), error));
    EXPECT_EQ(error, "Could not open the file");
}

TEST_F(RazeFileTest, ClockValuesFromTheDatabase) {
    B newClock;
    // The overhead items have size 0: they carry their value in the header and add nothing to the
    // 12-byte records.
    newClock.Flags(B::kNewClock).JobSize(12).Item(261, 0, 40).Item(262, 0, 30);
    newClock.Record(B::Task("IDLE"), 10, 1).Record(B::Task("A"), 30, 1);
    // Records without frame numbers need one more database value, the ticks per frame. Wrap and
    // rates alone are not enough for this file, and a ratio of 0 is refused as well.
    B derived;
    derived.Flags(B::kNewClock | B::kNoFrameNo).FirstFrame(5, 0).JobSize(8);
    derived.Record(B::Task("IDLE"), 10, 0).Record(B::Task("A"), 30, 0);
    const std::string noEnum = "Failed to get \"Lumbrix_RAZE_Clock\" structure from database.";
    const std::string noValue = "Failed to get wrap or rate value from database.";
    const std::string failed = "Failed to parse RAZE header.";
    const struct {
        const char* enumerators; // null: no enumeration
        const B* file;
        bool ok;
        std::string error;
    } cases[] = {
        {kClockEnum, &newClock, true, ""},
        {nullptr, &newClock, false, noEnum + failed},
        {"RAZE_Clock_Wrap = 100, RAZE_Clock_Origin_Rate = 2", &newClock, false, noValue + failed},
        {"RAZE_Clock_Wrap = 100, RAZE_Clock_Origin_Rate = 0, RAZE_Clock_Rate = 1", &newClock, false,
         noValue + failed},
        {"RAZE_Clock_Wrap = 100, RAZE_Clock_Origin_Rate = 1, RAZE_Clock_Rate = 0", &newClock, false,
         noValue + failed},
        {kClockEnum, &derived, true, ""},
        {"RAZE_Clock_Wrap = 100, RAZE_Clock_Origin_Rate = 2, RAZE_Clock_Rate = 1", &derived, false, noValue + failed},
        {"RAZE_Clock_Wrap = 100, RAZE_Clock_Origin_Rate = 2, RAZE_Clock_Rate = 1, RAZE_TimeStamp_Ratio = 0",
         &derived, false, noValue + failed},
    };
    for (const auto& c : cases) {
        // A fresh database per case keeps enumerators of an earlier case from satisfying a later
        // one. The last case leaves a ratio of 0 behind, which is why the database is set up again
        // after the loop.
        Database() = std::make_unique<TestTypeDb>();
        if (c.enumerators)
            Database()->Enum("Lumbrix_RAZE_Clock", c.enumerators);
        EXPECT_EQ(Read(c.file->Prefixed(3)), c.ok) << c.enumerators;
        EXPECT_EQ(error, c.error) << (c.enumerators ? c.enumerators : "none");
    }
    // Two QBits per tick; overheads divided by the clock ratio.
    UseDatabase();
    ASSERT_TRUE(Read(newClock.Version1()));
    EXPECT_FALSE(list.oldClock);
    // 20 ticks become 40 units, so IDLE runs from 2 to 42. The closing length of 100 is not
    // scaled: A ends at 142.
    EXPECT_EQ(Rows(list), (std::vector<JobRow>{{"IDLE", 2, 42}, {"A", 42, 142}}));
    EXPECT_EQ(list.taskOverhead, 80u);
    EXPECT_EQ(list.functionOverhead, 60u);
    // Derived frame numbers: 100 ticks per frame from frame 5 at counter 0.
    ASSERT_TRUE(Read(derived.Prefixed(3)));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].frameNo, 5u);
}

TEST_F(RazeFileTest, DerivedFrameNumbersAdvanceByTheRatio) {
    B b;
    b.Flags(B::kNewClock | B::kNoFrameNo).FirstFrame(5, 0).JobSize(8);
    b.Record(B::Task("A"), 10, 0).Record(B::Task("B"), 250, 0).Record(B::Task("C"), 320, 0);
    ASSERT_TRUE(Read(b.Prefixed(3))) << error;
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].frameNo, 5u); // counter 10: no frame boundary passed
    EXPECT_EQ(list[1].frameNo, 7u); // counter 250: two boundaries
    // The frame counter moves on by whole frames, to 200, and not to the record's 250. Otherwise
    // the 50 ticks left over would be lost: 320 - 250 = 70 would pass no boundary and C would stay
    // in frame 7.
    EXPECT_EQ(list[2].frameNo, 8u); // counter 320: frame counter was 200, one more
}

TEST_F(RazeFileTest, ValueNamesFromInitDataOrNumbered) {
    B b;
    // The two names fit the first 259 item, which has 8 bytes and so two values. The 260 item
    // turns three words into two ratios. The last 259 item gets no names and is numbered among the
    // 259 values, hence ExtraInfo[2] although it is the fifth value.
    b.Flags(B::kOldClock).JobSize(12).Item(259, 8).Item(260, 12).Item(259, 4).InitNames(259, {"cpu", "mem"});
    b.Record(B::Task("IDLE"), 10, 1, {5, 6, 200, 50, 100, 9}).Record(B::Task("A"), 30, 1, {7, 8, 0, 1, 1, 3});
    ASSERT_TRUE(Read(b.Version1())) << error;
    EXPECT_EQ(error, "");
    EXPECT_EQ(list.extraInfoNames,
              (std::vector<std::string>{"cpu", "mem", "TwoRatios[0]", "TwoRatios[1]", "ExtraInfo[2]"}));
    EXPECT_EQ(list.extraInfoCount, 5);
    ASSERT_EQ(list.extraInfos.size(), 2u);
    EXPECT_EQ(list.extraInfos[0].time, 1u);
    EXPECT_EQ(list.extraInfos[0].jobName, "IDLE");
    // The ratio item's first word is the total: 50 of 200 is 25 percent and 100 of 200 is 50
    // percent. In the second record the total is 0, and both ratios come out as 0 instead of
    // dividing by it.
    EXPECT_EQ(list.extraInfos[0].values, (std::vector<int>{5, 6, 25, 50, 9}));
    EXPECT_EQ(list.extraInfos[1].time, 21u);
    EXPECT_EQ(list.extraInfos[1].jobName, "A");
    EXPECT_EQ(list.extraInfos[1].values, (std::vector<int>{7, 8, 0, 0, 3}));
    EXPECT_EQ(list.extraInfoMin, (std::vector<int>{5, 6, 0, 0, 3}));
    // Plain values take their limits from the samples, but ratios have the fixed range 0 to 100;
    // the largest ratio sampled here is 50.
    EXPECT_EQ(list.extraInfoMax, (std::vector<int>{7, 8, 100, 100, 9}));
}

TEST_F(RazeFileTest, UnmatchedInitNamesWarn) {
    B b;
    b.Flags(B::kOldClock).JobSize(12).Item(259, 12).InitNames(259, {"one", "two"});
    b.Record(B::Task("IDLE"), 10, 1, {1, 2, 3});
    // The read succeeds and still leaves a text in error, so a caller must go by the return value
    // and not by whether the text is empty.
    ASSERT_TRUE(Read(b.Version1()));
    EXPECT_EQ(error, "Get some unmatched init data!");
    // Two names for three values are not used in part: all three fall back to numbers.
    EXPECT_EQ(list.extraInfoNames, (std::vector<std::string>{"ExtraInfo[0]", "ExtraInfo[1]", "ExtraInfo[2]"}));
}

TEST_F(RazeFileTest, InitDataNotInWholeNamesIsAbandoned) {
    B b;
    // A name takes 8 bytes, so the 5 bytes of "abcde" end the parsing of init data. The following
    // entry would fit the item exactly but is not reached, and no warning is given.
    b.Flags(B::kOldClock).JobSize(12).Item(259, 4).Init(259, "abcde").InitNames(259, {"late"});
    b.Record(B::Task("IDLE"), 10, 1, {1}).Record(B::Task("A"), 30, 1, {2});
    ASSERT_TRUE(Read(b.Version1())) << error;
    EXPECT_EQ(error, "");
    EXPECT_EQ(list.extraInfoNames, (std::vector<std::string>{"ExtraInfo[0]"}));
    EXPECT_EQ(Rows(list), kSimpleJobs); // the records still start after the header
}

TEST_F(RazeFileTest, ItemsOutsideTheRecordAreDisabled) {
    B b;
    // The overhead item moves the running offset but gives the record no bytes.
    b.Flags(B::kOldClock).JobSize(12).Item(261, 8, 3).Item(259, 8).Item(4242, 0);
    b.Record(B::Task("IDLE"), 10, 1, {1, 2}).Record(B::Task("A"), 30, 1, {3, 4});
    ASSERT_TRUE(Read(b.Version1())) << error;
    EXPECT_TRUE(list.extraInfoNames.empty());
    EXPECT_EQ(Rows(list), kSimpleJobs);
    EXPECT_EQ(list.taskOverhead, 3u);
}

TEST_F(RazeFileTest, TarskClockNibbleIsNotChecked) {
    B b;
    // No clock bits are set, which fails for the other kinds. Tarsk files are read with the new
    // clock's scale, so 20 ticks give 40 units.
    b.Flags(B::kTarsk).JobSize(12).TarskOffsets();
    b.TarskJob(B::Task("IDLE"), 10, 1).TarskJob(B::Task("A"), 30, 1);
    EXPECT_TRUE(Read(b.Prefixed(3))) << error;
    EXPECT_TRUE(list.tarskMode);
    EXPECT_EQ(Rows(list), (std::vector<JobRow>{{"IDLE", 2, 42}, {"A", 42, 142}}));
}

TEST_F(RazeFileTest, Rbin3IsReadAsALegacyFile) {
    std::string bytes = "RAZEBIN3";
    bytes += Bytes({1, 0, 0, 0}); // frame number
    ASSERT_TRUE(Read(bytes + "IDLE" + Bytes({0x40, 0, 0x88, 0x13, 1, 0, 0, 0})));
    ASSERT_EQ(list.size(), 2u);
    // A legacy file has no header to skip: the identifier and the frame number are themselves read
    // as a 12-byte record, with "RAZE" as the name, "BIN3" in the counter fields and frame 1.
    EXPECT_EQ(list[0].name, "RAZE");
    EXPECT_EQ(list[1].name, "IDLE");
}

TEST_F(RazeFileTest, ReadersRefuseWithoutLookups) {
    McuJobList fresh;
    std::string text;
    const std::string path = dir.File("simple.bin");
    ASSERT_TRUE(WriteWholeFile(path, Simple().Version1()));
    EXPECT_FALSE(fresh.ReadFile(path, text));
    EXPECT_FALSE(fresh.ReadFileWithAnotherHeader(path, path, text));
    // The refusal is silent: both calls return false without a message.
    EXPECT_EQ(text, "");
}

TEST_F(RazeFileTest, SplitRangeChooserPicksTheRange) {
    RecordingChooser chooser;
    // The list uses this pointer in every later Read, so the chooser must live until the last of
    // them.
    list.SetSplitRangeChooser(&chooser);
    B b = Simple();
    b.Record(B::Task("B"), 50, 1);
    const std::string bytes = b.Version2(true, 0x1234);
    chooser.skip = 12;
    ASSERT_TRUE(Read(bytes)) << error;
    // Version 2 data starts at byte 512. Skipping 12 bytes from there is exactly one record; any
    // other distance that is not a multiple of 12 would cut into records.
    EXPECT_EQ(chooser.seenStart, 512);
    EXPECT_EQ(chooser.seenEnd, static_cast<int64_t>(bytes.size()));
    EXPECT_EQ(chooser.seenUnits, 1);
    EXPECT_EQ(chooser.seenCheckpoint, 0x1234);
    EXPECT_EQ(chooser.seenMode, 0);
    EXPECT_EQ(chooser.seenJobSize, 12u);
    EXPECT_EQ(chooser.seenPath, dir.File("raze.bin"));
    EXPECT_EQ(list.splitMode, 1);
    EXPECT_EQ(list.splitUnitSize, "2");
    // The first record was left out: A, then B.
    EXPECT_EQ(Rows(list), (std::vector<JobRow>{{"A", 1, 21}, {"B", 21, 121}}));

    chooser.accept = false;
    EXPECT_FALSE(Read(bytes));
    // Declining is a cancel, not an error: no message, and the split mode of the last accepted
    // read stays.
    EXPECT_EQ(error, "");
    EXPECT_EQ(list.splitMode, 1);
    chooser.accept = true;
    // Moves the start far past the end of the file. The reader has to check the range again after
    // the chooser has accepted.
    chooser.skip = 1 << 20;
    EXPECT_FALSE(Read(bytes));
    EXPECT_EQ(error, "Failed to find correct range of parsing unit");
}

// The split-file dialog's choice of one unit: a byte range of the data and,
// for records without frame numbers, the frame and counter at its start.
class UnitChooser : public SplitRangeChooser {
public:
    bool ChooseRange(const std::string&, FILE*, int64_t, HeaderInfo& info, int64_t, int& mode, std::string&,
                     int64_t& start, int64_t& end) override {
        mode = 1;
        start = unitStart;
        end = unitEnd;
        // A zero unitFrame keeps the header's own first frame and counter, so frame 0 can't be set
        // through this class.
        if (unitFrame) {
            info.firstFrameNo = unitFrame;
            info.frameCounter = unitCounter;
        }
        return true;
    }
    int64_t unitStart = 0;
    int64_t unitEnd = 0;
    uint32_t unitFrame = 0;
    uint32_t unitCounter = 0;
};

TEST_F(RazeFileTest, OneUnitOfATarskFile) {
    // Four jobs of one 19-byte packet each from byte 1036; the third is
    // preceded by a loss packet (7 bytes) in the second file.
    constexpr int64_t kData = 1036;
    // A 7-byte packet head and a 12-byte payload. The third job's packet thus starts at kData + 2
    // * kJob, or after the loss packet if there is one.
    constexpr int64_t kJob = 7 + 12;
    auto file = [](bool withLoss) {
        B b;
        b.Flags(B::kTarsk).JobSize(12).TarskOffsets();
        b.TarskJob(B::Task("A"), 10, 1).TarskJob(B::Task("B"), 20, 1);
        if (withLoss)
            b.Loss(40);
        b.TarskJob(B::Task("C"), 30, 2).TarskJob(B::Task("D"), 40, 2);
        return b.Prefixed(3);
    };
    // A job cut by the end of the unit is dropped without an error, and the job before it becomes
    // the last, with length 100: B is 22 to 122. A loss at the very start of a unit has no job
    // before it and shows as a "%Lost" job of 100, so C starts at 102.
    const struct {
        const char* name;
        bool withLoss;
        int64_t start, end;
        std::vector<JobRow> jobs;
        size_t losses;
    } cases[] = {
        {"second and third job", false, kData + kJob, kData + 3 * kJob, {{"B", 2, 22}, {"C", 22, 122}}, 0},
        {"unit ends in the third job's payload", false, kData, kData + 2 * kJob + 10,
         {{"A", 2, 22}, {"B", 22, 122}}, 0},
        {"unit ends in the third job's packet head", false, kData, kData + 2 * kJob + 3,
         {{"A", 2, 22}, {"B", 22, 122}}, 0},
        {"unit ends after a loss packet", true, kData, kData + 2 * kJob + 7, {{"A", 2, 22}, {"B", 22, 122}}, 1},
        {"unit starts at a loss packet", true, kData + 2 * kJob, kData + 4 * kJob + 7,
         {{"%Lost", 2, 102}, {"C", 102, 122}, {"D", 122, 222}}, 1},
    };
    UnitChooser chooser;
    list.SetSplitRangeChooser(&chooser);
    for (const auto& c : cases) {
        chooser.unitStart = c.start;
        chooser.unitEnd = c.end;
        EXPECT_TRUE(Read(file(c.withLoss))) << c.name << ": " << error;
        EXPECT_EQ(error, "") << c.name;
        EXPECT_EQ(Rows(list), c.jobs) << c.name;
        EXPECT_EQ(list.pdiInfos.size(), c.losses) << c.name;
        EXPECT_EQ(list.splitMode, 1);
    }
}

TEST_F(RazeFileTest, OneUnitWithoutFrameNumbersStartsAtTheUnitsFrame) {
    B b;
    b.Flags(B::kNewClock | B::kNoFrameNo).FirstFrame(5, 0).JobSize(8);
    b.Record(B::Task("A"), 10, 0).Record(B::Task("B"), 250, 0).Record(B::Task("C"), 320, 0);
    const std::string bytes = b.Prefixed(3);
    UnitChooser chooser;
    // Skips one 8-byte record, A. The chosen frame 7 at counter 200 is the state a read of the
    // whole file has reached after B, so both ways give the same frame numbers.
    chooser.unitStart = 1036 + 8;
    chooser.unitEnd = static_cast<int64_t>(bytes.size());
    chooser.unitFrame = 7;
    chooser.unitCounter = 200;
    list.SetSplitRangeChooser(&chooser);
    ASSERT_TRUE(Read(bytes)) << error;
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].name, "B");
    EXPECT_EQ(list[0].frameNo, 7u); // 50 ticks past the unit's counter: same frame
    EXPECT_EQ(list[1].frameNo, 8u); // 120 ticks: one frame on
}

TEST_F(RazeFileTest, HeaderFromAnotherFile) {
    B header = Simple();
    // The header files hold no records and the data file holds nothing else, so the jobs can only
    // come from the two combined.
    header.ClearRecords();
    const std::string data = dir.File("data.bin");
    ASSERT_TRUE(WriteWholeFile(data, Simple().Records()));
    const std::string v1 = dir.File("h1.bin");
    const std::string v3 = dir.File("h3.bin");
    const std::string v2 = dir.File("h2.bin");
    const std::string tiny = dir.File("tiny.bin");
    ASSERT_TRUE(WriteWholeFile(v1, header.Version1()));
    ASSERT_TRUE(WriteWholeFile(v3, header.Prefixed(3)));
    ASSERT_TRUE(WriteWholeFile(v2, header.Version2()));
    ASSERT_TRUE(WriteWholeFile(tiny, "RAZE"));
    const std::string v4 = dir.File("h4.bin");
    ASSERT_TRUE(WriteWholeFile(v4, "RAZEBINV" + Bytes({4, 0, 0, 0}) + header.Header()));
    for (const std::string& h : {v1, v3}) {
        error.clear();
        EXPECT_TRUE(list.ReadFileWithAnotherHeader(h, data, error)) << h << error;
        EXPECT_EQ(error, "");
        EXPECT_EQ(Rows(list), kSimpleJobs);
        // The list is named after the data file, not the header file.
        EXPECT_EQ(list.fileName, data);
    }
    const struct {
        std::string header;
        std::string data;
        std::string error;
    } failures[] = {
        {v2, data, "Failed to read correct identifier in the header file: " + v2},
        {dir.File("none"), data, "Could not open the file: " + dir.File("none")},
        {v1, dir.File("none"), "Could not open the file: " + dir.File("none")},
        {tiny, data, "Failed to read header identifier"},
        {v4, data, "The RAZE version is not supported. Please use the latest Lumbrix."},
    };
    for (const auto& f : failures) {
        error.clear();
        EXPECT_FALSE(list.ReadFileWithAnotherHeader(f.header, f.data, error));
        EXPECT_EQ(error, f.error);
        // The reads above left jobs in the list, so a failure must also remove the result of an
        // earlier success.
        EXPECT_TRUE(list.empty());
    }
}

TEST_F(RazeFileTest, HeaderFromAnotherFileWithBadDataIsCleared) {
    B header;
    header.Flags(B::kTarsk).JobSize(12).TarskOffsets();
    const std::string h = dir.File("h.bin");
    const std::string data = dir.File("d.bin");
    ASSERT_TRUE(WriteWholeFile(h, header.Prefixed(3)));
    B records;
    // Two good jobs come before the packet with the unknown id. The failure discards them too, and
    // the file name with them, instead of keeping a partial list.
    records.TarskJob(B::Task("IDLE"), 10, 1).TarskJob(B::Task("A"), 30, 1).Packet(0x77, 0, "");
    ASSERT_TRUE(WriteWholeFile(data, records.Records()));
    EXPECT_FALSE(list.ReadFileWithAnotherHeader(h, data, error));
    EXPECT_EQ(error, "Incorrect Tarsk RAZE file. Incorrect packet id.Failed to parse raw data file:" + data);
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(list.fileName.empty());
}

TEST_F(RazeFileTest, SideFileWrittenWhileLoggingReadsBack) {
    // As the program writes a RAZE side file: the prefix header, the target's
    // header written at byte 12 afterwards, the packets from byte 1036.
    B b;
    b.Flags(B::kTarsk).JobSize(16).TarskOffsets().Item(259, 4);
    const std::string path = dir.File("side.bin");
    FILE* f = std::fopen(path.c_str(), "w+b");
    ASSERT_NE(f, nullptr);
    McuJobList::WriteTarskPrefixHeader(f);
    b.TarskJob(B::Task("IDLE"), 10, 1, {3}).TarskJob(B::Task("A"), 30, 1, {4});
    ASSERT_EQ(std::fwrite(b.Records().data(), 1, b.Records().size(), f), b.Records().size());
    const std::string header = b.Header();
    // The header must fit in the 1024 bytes between here and byte 1036, or it would overwrite the
    // first packets.
    ASSERT_EQ(std::fseek(f, 12, SEEK_SET), 0);
    ASSERT_EQ(std::fwrite(header.data(), 1, header.size(), f), header.size());
    std::fclose(f);
    EXPECT_EQ(ReadWholeFile(path), b.Prefixed(3));
    ASSERT_TRUE(list.ReadFile(path, error)) << error;
    EXPECT_EQ(Rows(list), (std::vector<JobRow>{{"IDLE", 2, 42}, {"A", 42, 142}}));
    ASSERT_EQ(list.extraInfos.size(), 2u);
    // The item is read at payload offset 0, where the context stands, and not from the extra word
    // 3 at offset 12. The bytes I, D, L, E are 49 44 4C 45, which is 0x454C4449 in little-endian
    // order.
    EXPECT_EQ(list.extraInfos[0].values, (std::vector<int>{0x454C4449})); // the payload's first 4 bytes: "IDLE"
}

TEST_F(RazeFileTest, ASmallReadGivesBackTheUnusedReservation) {
    // Function records make custom jobs but no timeline job, so the timeline
    // reserved one entry per record and used fewer.
    B b;
    b.Flags(B::kOldClock).JobSize(12);
    b.Record(B::Task("IDLE"), 10, 1).Record(B::FunctionEntry("fa"), 20, 1).Record(B::FunctionExit("fa"), 25, 1);
    b.Record(B::Task("A"), 30, 1);
    ASSERT_TRUE(Read(b.Prefixed(3))) << error;
    // The function records at 20 and 25 don't split IDLE, which still lasts from counter 10 to 30.
    // Four records thus give two timeline jobs.
    EXPECT_EQ(Rows(list), (std::vector<JobRow>{{"IDLE", 1, 21}, {"A", 21, 121}}));
    EXPECT_EQ(list.capacity(), list.size());
    EXPECT_EQ(list.customJobs.capacity(), list.customJobs.size());
}
