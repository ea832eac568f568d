// Post-process plug-ins: the two record layouts byte for byte, the runs with
// the stand-in plug-ins of testing/postprocess_standin (every export, and
// each one missing), the notes and the plug-in lists.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "ByteStream.h"
#include "DecodedRecords.h"
#include "PostProcessRunner.h"
#include "PostProcessStandinPaths.h"
#include "TempDir.h"

namespace {

// Keeps a log in plain vectors: the runner takes its records from l1 and bm and hands back notes,
// log lines and messages, which the tests compare after the run. Showing and closing progress do
// nothing, and the two finders know a single name each.
class FakePostProcessHost : public PostProcessHost {
public:
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    void LogInfo(const std::string& text) override { info.push_back(text); }
    // With range unset the answer is false and the outputs stay untouched; the runs below then go
    // over the whole log.
    bool AskRange(int* first, int* last) override {
        if (!range)
            return false;
        *first = rangeFirst;
        *last = rangeLast;
        return true;
    }
    bool OpenProgress() override { return progressOk; }
    void ShowProgress(const std::string&, int64_t, int64_t) override {}
    void CloseProgress() override {}
    std::string SoftwareVersion() override { return "SW_1.2.3"; }
    // Longer than what the plug-in reports: the expected init lines end in HW1234, the first six
    // of these nine characters.
    std::string HardwareVersion() override { return "HW1234567"; }
    int FindL1Module(const char* name) override { return std::string(name) == "L1_MOD" ? 2 : -1; }
    int FindL1Message(unsigned module, const char* name) override {
        return module == 2 && std::string(name) == "MSG" ? 5 : -1;
    }
    PostProcessRecordContext RecordContext() override { return {}; }
    int64_t L1RecordCount() override { return static_cast<int64_t>(l1.size()); }
    bool GetL1Record(int64_t index, L1_Trace& out) override {
        // at() throws on an index outside the log, so a run that goes past the last record cannot
        // pass unnoticed.
        out = l1.at(static_cast<size_t>(index));
        return true;
    }
    void AddL1Note(int64_t index, const std::string& text) override { l1Notes.push_back({index, text}); }
    int64_t BmRecordCount() override { return static_cast<int64_t>(bm.size()); }
    bool GetBmRecord(int64_t index, ASMTrace& out) override {
        out = bm.at(static_cast<size_t>(index));
        return true;
    }
    void AppendBmNote(int64_t index, const std::string& text) override { bmNotes.push_back({index, text}); }
    void RefreshViews() override { ++refreshes; }

    std::vector<std::string> messages, info;
    bool range = false;
    int rangeFirst = 0, rangeLast = 0;
    bool progressOk = true;
    std::vector<L1_Trace> l1;
    std::vector<ASMTrace> bm;
    std::vector<std::pair<int64_t, std::string>> l1Notes, bmNotes;
    int refreshes = 0;
};

L1_Trace L1Record(int32_t type, uint32_t module, uint32_t message, const std::vector<uint8_t>& raw = {}) {
    L1_Trace r;
    r.recordType = type;
    r.moduleId = module;
    r.messageId = message;
    r.frame = 0x010203;
    r.targetTime = 0xA0B0C0D0;
    r.ul1TimeStamp = 0x1234;
    r.time = 0x0102030405060708ULL;
    r.messageClass = 0x1C7; // the class byte is the low byte
    r.text = "text of " + std::to_string(type);
    if (!raw.empty())
        r.SetRawBytes(raw.data(), static_cast<uint32_t>(raw.size()));
    return r;
}

// The layer-1 layout written field by field from the table of offsets.
struct L1Expected {
    int32_t recordClass;
    // Type 5 before 3.7 has these two the other way round: 0xA0B0C0D0 first, then the frame number
    // 0x010203.
    uint32_t frame, timeWord1;
    // Holds the record's ul1TimeStamp for types 5 and 30 from 3.8, and -1 in the other cases.
    int32_t timeWord2;
    uint64_t fileTime;
    uint32_t header; // parameter bytes skipped; 99: none handed
};

// Builds the fixed part without using the struct, so that a moved or resized field of
// PostProcessL1Record shows. Six 4-byte words, the 8-byte time, two 4-byte numbers, the class
// byte, 512 bytes of text, 3 filler bytes and the count: 24 + 8 + 8 + 1 + 512 + 3 + 4 = 560.
std::vector<uint8_t> ExpectedL1Bytes(int index, const L1_Trace& r, const L1Expected& e) {
    std::vector<uint8_t> out;
    ByteWriter w(&out);
    w.I32(index);
    w.I32(e.recordClass);
    w.U32(e.frame);
    w.U32(e.timeWord1);
    w.I32(e.timeWord2);
    // Fills offset 20 so that the 8-byte time starts at 24, a multiple of 8. The builder must
    // write it as zero.
    w.U32(0);
    w.U64(e.fileTime);
    w.U32(r.moduleId);
    w.U32(r.messageId);
    w.U8(static_cast<uint8_t>(r.messageClass));
    std::string text = r.text;
    text.resize(512, '\0');
    w.Bytes(text);
    w.Bytes(std::string(3, '\0'));
    // The count leaves the skipped header out: 5 raw bytes with a header of 2 give 3.
    const uint32_t count = e.header == 99 ? 0 : r.rawLength - e.header;
    w.U32(count);
    return out; // 560 bytes; the pointer follows
}

TEST(PostProcessRecords, L1RecordsByteForByte) {
    const std::vector<uint8_t> raw{0xA1, 0xA2, 0xA3, 0xA4, 0xA5};
    struct Case {
        const char* name;
        L1_Trace record;
        PostProcessRecordContext context;
        L1Expected expected;
    };
    PostProcessRecordContext v40;
    PostProcessRecordContext v36;
    v36.version = {3, 6};
    PostProcessRecordContext v32;
    v32.version = {3, 2};
    PostProcessRecordContext simTags;
    simTags.simTags = true;
    simTags.simCount = 2;
    PostProcessRecordContext secondSim;
    secondSim.secondSimModules = {9};
    PostProcessRecordContext feature38;
    feature38.l1HeaderFeature = true;
    // Type 0 records with a text of choice, so that the text or the module alone decides between
    // class 0 and 1.
    auto tagged = [&](const char* text, uint32_t module) {
        L1_Trace r = L1Record(0, module, 1, raw);
        r.text = text;
        return r;
    };
    // Types 1, 2, 3, 12, 5 and 30 give classes 16 to 21. For type 0 the class is the SIM counted
    // from 0: [SIM2] gives 1, while [SIM3] with two SIMs falls back to 0. The last number is the
    // header skipped: 1 byte for module 3, 2 for module 10, 3 for module 25, and feature 38 raises
    // the 1 to 2.
    const Case cases[] = {
        {"type 1", L1Record(1, 10, 1, raw), v40, {16, 0x010203, 0xA0B0C0D0, -1, 0, 2}},
        {"type 2", L1Record(2, 10, 1, raw), v40, {17, 0x010203, 0xA0B0C0D0, -1, 0, 2}},
        {"type 3 timed", L1Record(3, 10, 1, raw), v40, {18, 0x010203, 0xA0B0C0D0, -1, 0x0102030405060708ULL, 0}},
        {"type 3 before 3.3", L1Record(3, 10, 1, raw), v32, {18, 0x010203, 0xA0B0C0D0, -1, 0, 0}},
        {"type 5 from 3.8", L1Record(5, 10, 1, raw), v40, {20, 0x010203, 0xA0B0C0D0, 0x1234, 0x0102030405060708ULL, 0}},
        {"type 5 before 3.7", L1Record(5, 10, 1, raw), v36, {20, 0xA0B0C0D0, 0x010203, -1, 0x0102030405060708ULL, 0}},
        {"type 12", L1Record(12, 10, 1, raw), v40, {19, 0x010203, 0xA0B0C0D0, -1, 0x0102030405060708ULL, 0}},
        {"type 30 from 3.8", L1Record(30, 10, 1, raw), v40, {21, 0x010203, 0xA0B0C0D0, 0x1234, 0x0102030405060708ULL, 0}},
        {"type 30 before 3.8", L1Record(30, 10, 1, raw), v36, {21, 0x010203, 0xA0B0C0D0, -1, 0x0102030405060708ULL, 0}},
        {"SIM tag 2 of 2", tagged("[SIM2] x", 10), simTags, {1, 0x010203, 0xA0B0C0D0, -1, 0, 2}},
        {"SIM tag 3 of 2", tagged("[SIM3] x", 10), simTags, {0, 0x010203, 0xA0B0C0D0, -1, 0, 2}},
        {"no SIM tag", tagged("plain", 10), simTags, {0, 0x010203, 0xA0B0C0D0, -1, 0, 2}},
        {"second-SIM module", tagged("plain", 9), secondSim, {1, 0x010203, 0xA0B0C0D0, -1, 0, 2}},
        {"first-SIM module", tagged("plain", 10), secondSim, {0, 0x010203, 0xA0B0C0D0, -1, 0, 2}},
        {"module below 7", L1Record(0, 3, 1, raw), v40, {0, 0x010203, 0xA0B0C0D0, -1, 0, 1}},
        {"module above 21", L1Record(0, 25, 1, raw), v40, {0, 0x010203, 0xA0B0C0D0, -1, 0, 3}},
        {"module below 7 with feature 38", L1Record(0, 3, 1, raw), feature38, {0, 0x010203, 0xA0B0C0D0, -1, 0, 2}},
        {"fewer bytes than the header", L1Record(0, 25, 1, {0x01, 0x02}), v40, {0, 0x010203, 0xA0B0C0D0, -1, 0, 99}},
        {"no bytes", L1Record(0, 10, 1), v40, {0, 0x010203, 0xA0B0C0D0, -1, 0, 99}},
    };
    for (const Case& c : cases) {
        PostProcessL1Record built;
        // Fills the record with a byte other than zero, so that filler or text the builder forgets
        // to clear shows up in the comparison.
        std::memset(&built, 0xEE, sizeof built);
        PostProcessRunner::BuildL1Record(77, c.record, c.context, &built);
        const auto* bytes = reinterpret_cast<const uint8_t*>(&built);
        const std::vector<uint8_t> expected = ExpectedL1Bytes(77, c.record, c.expected);
        ASSERT_EQ(expected.size(), 560u);
        EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 560), expected) << c.name;
        // The pointer differs from run to run, so it is left out of the bytes and checked here. It
        // points into the record's own raw bytes, not at a copy, so the record must outlive the
        // built one. With nothing to hand over it is null.
        if (c.expected.header == 99)
            EXPECT_EQ(built.parameters, nullptr) << c.name;
        else
            EXPECT_EQ(built.parameters, c.record.rawBytes.get() + c.expected.header) << c.name;
    }
}

TEST(PostProcessRecords, LongTextsAreCutAt511) {
    L1_Trace r = L1Record(0, 10, 1);
    // The text field holds 512 bytes including the terminator, which leaves 511 of these 600
    // characters.
    r.text = std::string(600, 'x');
    PostProcessL1Record built;
    PostProcessRunner::BuildL1Record(0, r, {}, &built);
    EXPECT_EQ(std::strlen(built.text), 511u);
    char unterminated[512];
    // There is no zero anywhere in the buffer: PluginText has to stop by length, and gives 511
    // characters, not 512.
    std::memset(unterminated, 'n', sizeof unterminated);
    EXPECT_EQ(PostProcessRunner::PluginText(unterminated), std::string(511, 'n'));
}

TEST(PostProcessRecords, BusMonitorRecordByteForByte) {
    // Types up to 3 are kept and larger ones become 4, so 3 and 4 sit on either side of the limit
    // and 9 is well above it.
    for (uint32_t type : {0u, 3u, 4u, 9u}) {
        ASMTrace r;
        r.type = type;
        r.id = 0x1122;
        r.field = 0x33;
        r.time = 0x8877665544332211ULL;
        r.text = "bus";
        for (int i = 0; i < ASMTrace::kRawSize; ++i)
            r.raw[i] = static_cast<uint8_t>(0x40 + i);
        PostProcessBMRecord built;
        std::memset(&built, 0xEE, sizeof built);
        PostProcessRunner::BuildBmRecord(5, r, &built);
        std::vector<uint8_t> expected;
        ByteWriter w(&expected);
        w.I32(5);
        w.I32(type <= 3 ? static_cast<int32_t>(type) : 4);
        w.U32(0x1122);
        w.U32(0x33);
        w.U64(0x8877665544332211ULL);
        std::string text = "bus";
        text.resize(512, '\0');
        w.Bytes(text);
        w.U32(10);
        const auto* bytes = reinterpret_cast<const uint8_t*>(&built);
        EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 540), expected) << type;
        // The frame is a pointer into the record's raw bytes, starting at the second one, so the
        // record must outlive the built one.
        EXPECT_EQ(built.frame, r.raw + 1);
    }
}

// ------------------------------------------------------------------ runs

class PostProcessRun : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"POSTPRS_REGISTER", "POSTPRS_REGISTER_RESULT", "POSTPRS_NOTE", "POSTPRS_NOTE_FILL",
                                 "POSTPRS_BM_NOTE", "POSTPRS_VERSION_FILL", "POSTPRS_FIND_MODULE",
                                 "POSTPRS_FIND_MESSAGE"})
            ::unsetenv(name);
        ::setenv("POSTPRS_LOG", log.c_str(), 1);
        // Records 0..5: a time record at 1, the registered message (2, 5) at 2 and 4.
        host.l1.push_back(L1Record(0, 2, 4, {1, 2, 3}));
        // Bears the registered numbers (2, 5) too: the type alone keeps it from the plug-in.
        host.l1.push_back(L1Record(3, 2, 5, {1, 2, 3}));
        host.l1.push_back(L1Record(0, 2, 5, {0xAA, 0xBB, 0xCC, 0xDD}));
        // Right message, wrong module; record 5 has the right module and the wrong message. Both
        // halves must match.
        host.l1.push_back(L1Record(0, 3, 5, {1, 2, 3}));
        host.l1.push_back(L1Record(0, 2, 5, {0x10, 0x20, 0x30}));
        host.l1.push_back(L1Record(0, 2, 6, {1, 2, 3}));
        for (int i = 0; i < 4; ++i) {
            ASMTrace r;
            r.type = static_cast<uint32_t>(i);
            host.bm.push_back(r);
        }
    }
    std::vector<std::string> LogLines() {
        std::istringstream in(ReadWholeFile(log));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    void Run(PostProcessRunner::Kind kind, const std::string& path) {
        // A command number picks the plug-in by its distance from the first number of its kind,
        // 61452 or 61462. With one path in the list, the first number is the one that fits.
        const unsigned id = kind == PostProcessRunner::kL1 ? 61452 : 61462;
        runner.RunCommand(kind, id, {path});
    }

    // The order of the members matters, as they are initialised from top to bottom: log needs dir,
    // and runner takes host.
    TempDir dir;
    std::string log = dir.File("plugin.log");
    FakePostProcessHost host;
    PostProcessRunner runner{host};
};

TEST_F(PostProcessRun, L1RunAsksForTheRegisteredMessagesAndStoresTheNotes) {
    ::setenv("POSTPRS_REGISTER", "2:5", 1);
    ::setenv("POSTPRS_NOTE", "note-", 1);
    ::setenv("POSTPRS_FIND_MODULE", "L1_MOD", 1);
    ::setenv("POSTPRS_FIND_MESSAGE", "2:MSG", 1);
    Run(PostProcessRunner::kL1, LUMBRIX_POSTPRS_Full);
    EXPECT_TRUE(host.messages.empty());
    // The module records skip their 1-byte header (module 2 is below 7).
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"init SW_1.2.3 HW1234", "find-module L1_MOD 2",
                                                    "find-message 2 MSG 5", "l1 2 2 5 bbccdd", "l1 4 2 5 2030",
                                                    "exit"}));
    EXPECT_EQ(host.l1Notes, (std::vector<std::pair<int64_t, std::string>>{{2, "note-2"}, {4, "note-4"}}));
    EXPECT_EQ(host.info,
              std::vector<std::string>{std::string("Called post process dll: ") + LUMBRIX_POSTPRS_Full +
                                       ". version: Standin 1.0"});
    EXPECT_EQ(host.refreshes, 1);
}

TEST_F(PostProcessRun, UnterminatedNotesAndVersionTextsAreReadWithin512Bytes) {
    ::setenv("POSTPRS_REGISTER", "2:5", 1);
    ::setenv("POSTPRS_NOTE_FILL", "1", 1);
    ::setenv("POSTPRS_VERSION_FILL", "1", 1);
    Run(PostProcessRunner::kL1, LUMBRIX_POSTPRS_Full);
    ASSERT_EQ(host.l1Notes.size(), 2u);
    EXPECT_EQ(host.l1Notes[0].second, std::string(511, 'n'));
    ASSERT_EQ(host.info.size(), 1u);
    EXPECT_NE(host.info[0].find(". version: " + std::string(511, 'V')), std::string::npos);
    // 11 is the length of ". version: ", so the line must end right after the 511 V's, with
    // nothing read from beyond the buffer.
    EXPECT_EQ(host.info[0].size(), host.info[0].find(". version: ") + 11 + 511);
}

TEST_F(PostProcessRun, AnEmptyRangeDoesNothingAfterTheInitialisation) {
    ::setenv("POSTPRS_REGISTER", "2:5", 1);
    ::setenv("POSTPRS_NOTE", "note-", 1);
    host.range = true;
    // The first record lies after the last, so nothing is handed over; the log shows the plug-in
    // still being ended.
    host.rangeFirst = 50;
    host.rangeLast = 10;
    Run(PostProcessRunner::kL1, LUMBRIX_POSTPRS_Full);
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"init SW_1.2.3 HW1234", "exit"}));
    EXPECT_TRUE(host.l1Notes.empty());
    // A range inside the log: only its records.
    host.rangeFirst = 3;
    host.rangeLast = 4;
    Run(PostProcessRunner::kL1, LUMBRIX_POSTPRS_Full);
    // The last number belongs to the range. Record 3 is inside but not registered, record 2 is
    // registered but outside, which leaves 4.
    EXPECT_EQ(host.l1Notes, (std::vector<std::pair<int64_t, std::string>>{{4, "note-4"}}));
}

TEST_F(PostProcessRun, ASecondRunDoesNotSeeTheFirstPluginsRegistrations) {
    ::setenv("POSTPRS_REGISTER", "2:5", 1);
    ::setenv("POSTPRS_NOTE", "note-", 1);
    Run(PostProcessRunner::kL1, LUMBRIX_POSTPRS_Full);
    EXPECT_EQ(host.l1Notes.size(), 2u);
    ::setenv("POSTPRS_REGISTER", "2:6", 1);
    Run(PostProcessRunner::kL1, LUMBRIX_POSTPRS_Full);
    // The second run's map has replaced the first. With (2, 5) still in it, records 2 and 4 would
    // bring notes again and the total would be 5 rather than 3.
    EXPECT_EQ(runner.RegisteredMessages(), (std::map<int, std::vector<int>>{{2, {6}}}));
    ASSERT_EQ(host.l1Notes.size(), 3u);
    EXPECT_EQ(host.l1Notes.back(), (std::pair<int64_t, std::string>{5, "note-5"}));
}

// The calls show how far a failing run gets: without the init export nothing is called, a failure
// after init still leads to exit, and a missing exit export leaves init as the one call.
TEST_F(PostProcessRun, EachMissingExportGivesItsMessage) {
    struct Case {
        PostProcessRunner::Kind kind;
        const char* path;
        const char* registerResult;
        std::string message;
        std::vector<std::string> calls;
    } cases[] = {
        {PostProcessRunner::kL1, LUMBRIX_POSTPRS_INIT, nullptr, PostProcessRunner::kInitMissingText, {}},
        // Without the callback export nothing else is called, but the
        // plug-in is still ended.
        {PostProcessRunner::kL1, LUMBRIX_POSTPRS_CALLBACK, nullptr, PostProcessRunner::kInitMissingText,
         {"init SW_1.2.3 HW1234", "exit"}},
        {PostProcessRunner::kL1, LUMBRIX_POSTPRS_REGISTER, nullptr, PostProcessRunner::kRegisterMissingText,
         {"init SW_1.2.3 HW1234", "exit"}},
        {PostProcessRunner::kL1, LUMBRIX_POSTPRS_Full, "0", PostProcessRunner::kRegisterFalseText,
         {"init SW_1.2.3 HW1234", "exit"}},
        {PostProcessRunner::kL1, LUMBRIX_POSTPRS_PERFORM_L1, nullptr, PostProcessRunner::kPerformL1MissingText,
         {"init SW_1.2.3 HW1234", "exit"}},
        {PostProcessRunner::kBusMonitor, LUMBRIX_POSTPRS_PERFORM_BM, nullptr,
         PostProcessRunner::kPerformBmMissingText, {"init SW_1.2.3 HW1234", "exit"}},
        {PostProcessRunner::kL1, LUMBRIX_POSTPRS_EXIT, nullptr, PostProcessRunner::kExitMissingText,
         {"init SW_1.2.3 HW1234"}},
        {PostProcessRunner::kL1, "/nonexistent/PostPrsX.so", nullptr, "Failed to load dll: /nonexistent/PostPrsX.so",
         {}},
    };
    ::setenv("POSTPRS_REGISTER", "9:9", 1);
    // The registered pair 9:9 matches no record, so runs that get past the registration add no
    // "l1" lines.
    for (const Case& c : cases) {
        std::filesystem::remove(log);
        host.messages.clear();
        if (c.registerResult)
            ::setenv("POSTPRS_REGISTER_RESULT", c.registerResult, 1);
        else
            ::unsetenv("POSTPRS_REGISTER_RESULT");
        Run(c.kind, c.path);
        EXPECT_EQ(host.messages, std::vector<std::string>{c.message}) << c.path;
        EXPECT_EQ(LogLines(), c.calls) << c.path;
    }
}

TEST_F(PostProcessRun, BusMonitorNotesAreAppendedAndRecordsWithoutNotesAddNothing) {
    Run(PostProcessRunner::kBusMonitor, LUMBRIX_POSTPRS_Full);
    EXPECT_TRUE(host.bmNotes.empty());
    // No registration is set here and all four records still reach the plug-in: bus monitor runs
    // do not go by registered messages.
    EXPECT_EQ(LogLines().size(), 6u); // init, four records, exit
    ::setenv("POSTPRS_BM_NOTE", "bm-", 1);
    Run(PostProcessRunner::kBusMonitor, LUMBRIX_POSTPRS_Full);
    EXPECT_EQ(host.bmNotes, (std::vector<std::pair<int64_t, std::string>>{{0, "bm-0"}, {2, "bm-2"}}));
    EXPECT_TRUE(host.l1Notes.empty());
}

TEST_F(PostProcessRun, CommandsBeyondTheListDoNothing) {
    runner.RunCommand(PostProcessRunner::kL1, 61453, {LUMBRIX_POSTPRS_Full});
    // 61452 belongs to the L1 kind and lies below 61462, the first bus monitor command, so it must
    // not be turned into a list position.
    runner.RunCommand(PostProcessRunner::kBusMonitor, 61452, {LUMBRIX_POSTPRS_Full});
    EXPECT_TRUE(LogLines().empty());
    EXPECT_EQ(host.refreshes, 0);
}

TEST(PostProcessLibraries, FoundInTheConfigurationFolderThenBesideTheProgram) {
    TempDir config, program;
    // The files hold a single "x" and could not be loaded, so the search must go by folder and
    // name.
    auto make = [](const TempDir& base, const char* kind, const std::string& name) {
        const auto folder = std::filesystem::path(base.Path()) / "External" / "PostProcess" / kind;
        std::filesystem::create_directories(folder);
        WriteWholeFile((folder / name).string(), "x");
    };
    make(config, "L1PostProcess", "PostPrsB.so");
    make(config, "L1PostProcess", "PostPrsA.so");
    make(config, "L1PostProcess", "PostPrsC.dll");
    make(config, "L1PostProcess", "Other.so");
    make(config, "BMPostProcess", "PostPrsBus.so");
    make(program, "L1PostProcess", "PostPrsA.so"); // the configuration folder's wins
    make(program, "L1PostProcess", "PostPrsZ.so");
    const auto l1 = PostProcessRunner::FindLibraries(PostProcessRunner::kL1, {config.Path(), program.Path()});
    const std::string l1Folder = "/External/PostProcess/L1PostProcess/";
    // Names are sorted within a folder, although B was made first. PostPrsC.dll has the wrong
    // ending and Other.so the wrong beginning; PostPrsA.so of the second folder is dropped as a
    // name already found.
    EXPECT_EQ(l1, (std::vector<std::string>{config.Path() + l1Folder + "PostPrsA.so",
                                            config.Path() + l1Folder + "PostPrsB.so",
                                            program.Path() + l1Folder + "PostPrsZ.so"}));
    EXPECT_EQ(PostProcessRunner::FindLibraries(PostProcessRunner::kBusMonitor, {config.Path(), program.Path()}),
              std::vector<std::string>{config.Path() + "/External/PostProcess/BMPostProcess/PostPrsBus.so"});
    // Twelve more names, N10 to N21, make fifteen distinct ones with A, B and Z; the list stops at
    // ten.
    for (int i = 0; i < 12; ++i)
        make(program, "L1PostProcess", "PostPrsN" + std::to_string(10 + i) + ".so");
    EXPECT_EQ(PostProcessRunner::FindLibraries(PostProcessRunner::kL1, {config.Path(), program.Path()}).size(), 10u);
}

} // namespace
