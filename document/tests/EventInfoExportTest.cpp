// The event-info export of a saved log: which logs get the file, its lines
// (byte for byte against a golden file), the 3.2 time text and a file that
// cannot be made.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <set>
#include <sstream>

#include "DecodedRecords.h"
#include "EventInfoExport.h"
#include "LumbrixTran.h"
#include "PsModuleTable.h"
#include "TempDir.h"
#include "TraceFilterSet.h"

namespace {

// The module id that ties the fixture together: the engine's names, the filter set, the module
// table and the records must all use it, or the export finds no list to write.
constexpr int32_t kEventModule = 7;

// Binary mode keeps the line ends as written, which the golden comparison needs. A file that
// cannot be opened gives an empty string.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool Exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// The members are public because the case lambdas below reach them through an EventInfoExportTest
// reference, which protected access would not allow from the derived test classes.
class EventInfoExportTest : public ::testing::Test {
public:
    void SetUp() override {
        Reset();
        // The sources hold addresses of the fixture's members, so Reset can refill those members
        // without connecting them again.
        sources_.engine = &engine_;
        sources_.modules = &modules_;
        sources_.classNames = &classNames_;
        // Stands in for reading the log by record index. An index outside the records or one
        // listed in unreadable_ fails, and the output record is then left untouched.
        sources_.read = [this](int64_t n, PS_Trc_Prim& out) {
            if (n < 0 || n >= static_cast<int64_t>(records_.size()) || unreadable_.count(n))
                return false;
            out = records_[static_cast<size_t>(n)];
            return true;
        };
        sources_.version = LogVersion{3, 3};
        log_ = dir_.File("saved.lmg");
    }

    // Restores a setup in which one record of a matching class is enough for an export. The cases
    // that expect no file each take one part of it away.
    void Reset() {
        engine_.moduleNames = {{kEventModule, kEventInfoModule}, {3, "MOD_OTHER"}};
        engine_.filterSet.psModules.clear();
        engine_.filterSet.psModules[kEventModule].name = kEventInfoModule;
        // TRACE_INFO appears twice: the later index counts.
        classNames_ = {"TRACE_INFO", "TRACE_GROUP_1", "TRACE_WARNING", "TRACE_FUNC", "TRACE_INFO"};
        modules_.Clear();
        modules_.AddModule(kEventModule, nullptr, 0, kEventInfoModule);
        records_.clear();
        unreadable_.clear();
    }

    // A record of the event module in the module's list.
    PS_Trc_Prim& Add(int32_t kind, uint8_t traceClass, int16_t cfn, const std::string& text) {
        // Returns a reference into records_, so a change through it must come before the next Add,
        // which may move the vector's elements.
        PS_Trc_Prim r;
        r.kind = kind;
        r.traceClass = traceClass;
        r.srcModId = kEventModule;
        // Numbers follow the order of adding: the first record gets 100, the next 101. A line in
        // the output can so be traced to its record.
        r.frameNumber = 100 + static_cast<uint32_t>(records_.size());
        r.frameNumber2 = 7;
        r.timeStamp = 5;
        r.sfnLow = cfn;
        r.sfn = 40000;
        // 2014-01-02 01:34:56.789
        r.time = 130331000967890000ull;
        // Deliberately a different time of day from the one in time, so the output shows which of
        // the two was printed.
        r.legacyText = "12:00:00:000 2014/01/02";
        r.text = text;
        records_.push_back(r);
        // The module's list holds record indexes, the same ones that the read callback takes.
        modules_.AddMessage(kEventModule, static_cast<int32_t>(records_.size() - 1));
        return records_.back();
    }

    LumbrixTran engine_;
    std::vector<std::string> classNames_;
    PSModuleTable modules_;
    std::vector<PS_Trc_Prim> records_;
    std::set<int64_t> unreadable_;
    EventInfoSources sources_;
    TempDir dir_;
    std::string log_;
};

// "/logs/a.lmg" loses its extension before the suffix is added. A short name without one leaves
// nothing but the suffix.
TEST_F(EventInfoExportTest, PathDropsTheExtension) {
    EXPECT_EQ(EventInfoPath("/logs/a.lmg"), "/logs/a_event_info.txt");
    EXPECT_EQ(EventInfoPath("abc"), "_event_info.txt");
}

// Matching classes decide only whether a file is written. Once one is found, trace records of
// other classes are written too, even one whose class index has no name, while the primitive and
// the unreadable record are passed over.
TEST_F(EventInfoExportTest, LinesOfEveryTraceRecordOnceOneClassMatches) {
    Add(kPsTrace, 1, -1, "group one first");          // another class, still written
    Add(kPsPrimitive, 4, -1, "a primitive");          // not a trace kind
    Add(kPsInternalTrace, 4, 3, "info, the later index");
    Add(kPsBriefTrace, 200, -1, "class out of range");
    Add(kPsTrace, 2, -1, "unreadable").text = "x";
    // Index 4 is the fifth record added, the one with the text "x".
    unreadable_.insert(4);
    PS_Trc_Prim& foreign = Add(kPsTrace, 3, -1, "module not in the map");
    foreign.srcModId = 99;
    Add(kPsTrace, 0, 12, "quote \" inside");
    std::string error;
    ASSERT_TRUE(WriteEventInfoFile(log_, sources_, error));
    EXPECT_TRUE(error.empty());
    const std::string written = ReadAll(dir_.File("saved_event_info.txt"));
    // Leaves the actual output in the working folder, where it can be compared with the golden
    // file after a failure.
    std::ofstream("event_info.txt", std::ios::binary) << written;
    EXPECT_EQ(written, ReadAll(std::string(LUMBRIX_TEST_DATA_DIR) + "/event_info.txt"));

    // A 3.2 log prints the stored time text.
    sources_.version = LogVersion{3, 2};
    ASSERT_TRUE(WriteEventInfoFile(log_, sources_, error));
    const std::string old = ReadAll(dir_.File("saved_event_info.txt"));
    // Only the first line is compared. As it begins with record 100 again, it also shows that the
    // second export replaced the file and did not append to it.
    EXPECT_EQ(old.substr(0, old.find('\n') + 1),
              "100 7 : 5 [Trace]\t12:00:00:000 2014/01/02\tMOD_EVENT_INFO, TRACE_GROUP_1\t\"group one first\"\n");
}

// Each case starts from two records of class 1, which does not match, and then makes its own
// change. Where a part is removed, a class 2 record is added first, so the missing part alone
// explains the result.
TEST_F(EventInfoExportTest, NothingIsWrittenWithoutAMatchingClass) {
    struct Case {
        const char* what;
        std::function<void(EventInfoExportTest&)> change;
    } cases[] = {
        {"only other classes", [](EventInfoExportTest&) {}},
        {"the first TRACE_INFO index is not the one that counts",
         [](EventInfoExportTest& t) { t.Add(kPsTrace, 0, -1, "first info"); }},
        {"a matching class on a primitive", [](EventInfoExportTest& t) { t.Add(kPsPrimitive, 2, -1, "p"); }},
        {"a matching record that cannot be read",
         [](EventInfoExportTest& t) {
             t.Add(kPsTrace, 2, -1, "w");
             // The two common records have indexes 0 and 1, so this marks index 2, the only one
             // that would have matched.
             t.unreadable_.insert(static_cast<int64_t>(t.records_.size() - 1));
         }},
        {"no module entry in the filter set",
         [](EventInfoExportTest& t) {
             t.Add(kPsTrace, 2, -1, "w");
             t.engine_.filterSet.psModules.clear();
         }},
        {"no module of that name",
         [](EventInfoExportTest& t) {
             t.Add(kPsTrace, 2, -1, "w");
             t.engine_.moduleNames.erase(kEventModule);
         }},
        {"no list of the module",
         [](EventInfoExportTest& t) {
             t.Add(kPsTrace, 2, -1, "w");
             t.modules_.Remove(kEventModule);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The changes remove shared setup, so it has to be rebuilt before each case.
        Reset();
        Add(kPsTrace, 1, -1, "group one");
        Add(kPsTrace, 1, 3, "group one again");
        c.change(*this);
        std::string error;
        // False with an empty error means that there was nothing to export. A real failure also
        // fills in the error, as the last test shows.
        EXPECT_FALSE(WriteEventInfoFile(log_, sources_, error));
        EXPECT_TRUE(error.empty());
        EXPECT_FALSE(Exists(dir_.File("saved_event_info.txt")));
    }
}

// Class 3 matches, so the export gets as far as creating the file. The folder is missing, and the
// message carries the full target path and errno 2, ENOENT.
TEST_F(EventInfoExportTest, AFileThatCannotBeMadeIsReportedWithErrno) {
    Add(kPsTrace, 3, -1, "func");
    std::string error;
    EXPECT_FALSE(WriteEventInfoFile(dir_.File("missing/saved.lmg"), sources_, error));
    EXPECT_EQ(error, "Can't create file : " + dir_.File("missing/saved_event_info.txt") + ". Error code: 2");
}

} // namespace
