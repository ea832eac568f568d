// Layer-1 validation through the console: pattern files written to the
// target's pattern buffer, the script's procedures called, the CSV report
// read back; the ul1v script text; MMI screen names.
#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "L1vCommands.h"
#include "MsgInstanceList.h"
#include "ScriptTargetFixture.h"
#include "TempDir.h"

namespace {

// Runs the l1v and ul1v commands against a simulated target and checks what they leave behind:
// memory writes, procedure calls, console output and the CSV report. The fixture answers reads of
// the two buffer variables with fixed addresses, and the tests put pattern files into a temporary
// folder. Prepare then starts the console, defines a passing l1v_testcase and sets the path
// variables, so it has to come before l1v is evaluated; tests of missing settings call Start alone
// and set the variables step by step.
constexpr uint32_t kBufferAt = 0x20004000;
// Kept apart from the other buffer so that the address of a write shows which of the two commands
// made it.
constexpr uint32_t kUl1vBufferAt = 0x20008000;

// The low byte comes first: 0x20004000 becomes 00 40 00 20.
Bytes Le(uint32_t v) {
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
            static_cast<uint8_t>(v >> 24)};
}

// The stream is a temporary, closed at the end of the statement, so the bytes are in the file
// before a command opens it.
void WritePattern(const std::string& path, size_t size, uint8_t fill) {
    const std::string bytes(size, static_cast<char>(fill));
    std::ofstream(path, std::ios::binary) << bytes;
}

// The procedure a validation script defines: it leaves the result message
// the command reads (passed, trace "ok").
const char* const kTestcaseProc =
    "proc l1v_testcase {c p n} { catch {deletemsg waitMsgMSG_ID_UL1D_LOOPBACK_RESULT_IND_1}; "
    "cinst waitMsgMSG_ID_UL1D_LOOPBACK_RESULT_IND_1 ilmessage "
    "{{ local_params.local_params_ptr = { 1, 0, 0, 0, 111, 107, 0 }; };}; lappend ::ran \"$c $p $n\"; return {} }";

class L1vCommandsTest : public ScriptTargetFixture {
protected:
    // The base set-up comes first because the variable ids are taken from its engine. Parent
    // folders are made before 0003, the folder of case 3.
    void SetUp() override {
        ScriptTargetFixture::SetUp();
        AnswerVariables({{engine.globalVariables.at("UL1V_PATTERN_GV").id,
                                                              Le(kBufferAt)},
                                                             {engine.globalVariables.at("UL1V_PATTERN_GV0").id,
                                                              Le(kUl1vBufferAt)}});
        ::mkdir(dir.File("patterns").c_str(), 0755);
        ::mkdir(dir.File("patterns/0003").c_str(), 0755);
        ::mkdir(dir.File("reports").c_str(), 0755);
    }
    void TearDown() override {
        ScriptTargetFixture::TearDown();
        // The instance list belongs to a singleton that outlives the test. Without this, the
        // result message created by the script procedure would still be there in the next test.
        InstanceStores::Instance().msg_inst_list.DeleteAll();
    }
    void Prepare() {
        Start();
        Run(kTestcaseProc);
        Run("set L1vPatternPath " + dir.File("patterns") + "; set L1vReportPath " + dir.File("reports"));
    }
    // The memory writes since the last call: (address, bytes).
    std::vector<std::pair<uint32_t, size_t>> Writes() {
        std::vector<std::pair<uint32_t, size_t>> writes;
        for (const TstCommand& c : Sent())
            if (c.name == "TST_WRITE_MEMORY_CMD") {
                // The body starts with the address and then the length, four bytes each, low byte
                // first.
                const Bytes body = c.Body();
                writes.emplace_back(LoadLe32(body.data()), LoadLe32(body.data() + 4));
            }
        return writes;
    }
    std::string ReportFile() {
        std::vector<std::string> names;
        if (DIR* d = opendir(dir.File("reports").c_str())) {
            // Names of up to four characters are passed over, which drops the "." and ".."
            // entries.
            while (dirent* e = readdir(d))
                if (std::string(e->d_name).size() > 4)
                    names.push_back(e->d_name);
            closedir(d);
        }
        // ASSERT macros cannot be used in a function that returns a value, so a wrong count is
        // only noted here and an empty name is returned when nothing was found.
        EXPECT_EQ(names.size(), 1u);
        return names.empty() ? "" : names[0];
    }
    // The report's rows as Python's csv module reads them, one line each,
    // fields joined with '|'.
    std::string CsvRows(const std::string& path) {
        // Report names contain spaces, so the path is quoted for the shell. newline='' hands the
        // line ends to the csv module untouched.
        const std::string command = "python3 -c \"import csv,sys\nfor r in csv.reader(open(sys.argv[1], "
                                    "newline='')): print('|'.join(r))\" '" +
                                    path + "'";
        std::string out;
        if (FILE* p = popen(command.c_str(), "r")) {
            char buffer[512];
            while (std::fgets(buffer, sizeof buffer, p))
                out += buffer;
            pclose(p);
        }
        return out;
    }
    TempDir dir;
};

// A day below 10 is padded with a space instead of a zero, hence [ 0-9] before the second digit.
const std::string kTime = "[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9]\\d \\d\\d:\\d\\d:\\d\\d \\d{4}";

// The 3000-byte pattern needs two writes, 2048 + 952 bytes, the second one continuing at buffer +
// 2048. The next pattern starts at the beginning of the buffer again.
TEST_F(L1vCommandsTest, RangeOfPatterns) {
    WritePattern(dir.File("patterns/0003/00001.bin"), 3000, 0x11);
    WritePattern(dir.File("patterns/0003/00002.bin"), 10, 0x22);
    Prepare();
    EXPECT_EQ(Eval("l1v 3 3 1 2"), "0|");
    EXPECT_EQ(Run("puts -nonewline $::ran"), "{3 1 3000} {3 2 10}");
    // The first pattern in two chunks, then the second.
    EXPECT_EQ(Writes(), (std::vector<std::pair<uint32_t, size_t>>{
                            {kBufferAt, 2048}, {kBufferAt + 2048, 952}, {kBufferAt, 10}}));
    const std::string name = ReportFile();
    EXPECT_TRUE(std::regex_match(name, std::regex("[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9]\\d \\d\\d_\\d\\d_\\d\\d "
                                                  "\\d{4}\\.csv")))
        << name;
    const std::string rows = CsvRows(dir.File("reports/" + name));
    EXPECT_TRUE(std::regex_match(rows, std::regex("StartTime\\|EndTime\\|Case ID\\|Pattern ID\\|Reslut\\|Trace\n" +
                                                  kTime + "\\|" + kTime + "\\|3\\|1\\|Pass\\|ok\n" + kTime + "\\|" +
                                                  kTime + "\\|3\\|2\\|Pass\\|ok\n")))
        << rows;
}

// Pattern 1 has no file: it is left out without an error, and the command still succeeds.
TEST_F(L1vCommandsTest, OnlyPresentPatternsRun) {
    WritePattern(dir.File("patterns/0003/00002.bin"), 10, 0x22);
    Prepare();
    EXPECT_EQ(Eval("l1v 3 3 1 2"), "0|");
    EXPECT_EQ(Run("puts -nonewline $::ran"), "{3 2 10}");
}

TEST_F(L1vCommandsTest, WholeCaseFolder) {
    WritePattern(dir.File("patterns/0003/00007.BIN"), 4, 1);
    WritePattern(dir.File("patterns/0003/x.bin"), 5, 2);
    WritePattern(dir.File("patterns/0003/.bin"), 6, 3);   // shorter than 5 characters
    WritePattern(dir.File("patterns/0003/y.txt"), 6, 3);
    ::mkdir(dir.File("patterns/0003/sub.bin").c_str(), 0755); // a folder
    Prepare();
    EXPECT_EQ(Eval("l1v 3 3"), "0|");
    // Sorted because readdir promises no order. The ids show that 00007.BIN counts despite its
    // capitals, and that x.bin, which has no number, runs as pattern 0.
    const std::string ran = Run("puts -nonewline [lsort $::ran]");
    EXPECT_EQ(ran, "{3 0 5} {3 7 4}");
    // An empty range writes only the header.
    EXPECT_EQ(Eval("l1v 4 3"), "0|");
}

// The steps build on each other: each setting removes one obstacle so that the next error can
// show.
TEST_F(L1vCommandsTest, FailuresAndTexts) {
    Start();
    EXPECT_EQ(Eval("l1v 3 3"), "1|Failed to read Tcl Variable L1vPatternPath");
    Run("set L1vPatternPath " + dir.File("patterns"));
    EXPECT_EQ(Eval("l1v 3 3"), "1|Failed to read Tcl Variable L1vReportPath");
    Run("set L1vReportPath " + dir.File("no/such/folder"));
    EXPECT_EQ(Eval("l1v 3 3"), "1|Failed to create report file!");
    EXPECT_EQ(Eval("l1v 3"),
              "1|wrong # args: should be \"l1v <StartCaseID> <EndTestCaseID> [<StartPatternID> <EndPatternID>]\"");
    // L1vPatternPath is already set at this point and does not help: ul1v works only after
    // uL1vPatternPath is set below.
    EXPECT_EQ(Eval("ul1v 7 1 2 p.bin"), "1|Failed to read Tcl Variable L1vPatternPath.");
    Run("set uL1vPatternPath " + dir.File(""));
    EXPECT_EQ(Eval("ul1v 7 1"),
              "1|wrong # args: should be \"ul1v <CaseID> <para1> ... <para2> <PatternFile1> [...<PatternFile3>]\"");
    EXPECT_EQ(Eval("ul1v 7 1 2 absent.bin"), "1|Failed to open " + dir.File("absent.bin"));
    // A failing procedure: "Connection Fail!" in the report, l1v fails.
    WritePattern(dir.File("patterns/0003/00001.bin"), 4, 1);
    Run("set L1vReportPath " + dir.File("reports") + "; proc l1v_testcase {c p n} { error broken }");
    // The procedure's error becomes the result of l1v, but the row for the pattern is still
    // written to the report, as the check below shows.
    EXPECT_EQ(Eval("l1v 3 3 1 1"), "1|broken");
    const std::string rows = CsvRows(dir.File("reports/" + ReportFile()));
    EXPECT_NE(rows.find("|3|1|Fail|Connection Fail!\n"), std::string::npos) << rows;
    // Comes last because the steps above need the connection.
    ScriptorState::Instance().connected = false;
    EXPECT_EQ(Eval("l1v 3 3"), "1|Please connect to the target first!!!\r\n");
}

TEST_F(L1vCommandsTest, MissingGlobalVariable) {
    // Erased after SetUp, which has already used the id of this entry, and before the console
    // starts.
    engine.globalVariables.erase("UL1V_PATTERN_GV");
    Start();
    EXPECT_EQ(Eval("l1v 3 3"),
              "1|Failed to find L1 GV for (UL1V_PATTERN_GV)ul1dTestPatternBuf. Please check your GV File!");
}

TEST_F(L1vCommandsTest, Ul1vPlacesPatternsOn64ByteBoundaries) {
    WritePattern(dir.File("p1.bin"), 100, 1);
    WritePattern(dir.File("p2.bin"), 1024, 2);
    Start();
    Run("set uL1vPatternPath " + dir.File("") + "; proc ul1v_testcase {c pm sz ad} { return \"$c|$pm|$sz|$ad\" }");
    const std::string a = std::to_string(static_cast<int32_t>(kUl1vBufferAt));
    // The first pattern takes 100 bytes, which rounds up to 128, the next multiple of 64, so the
    // second goes to buffer + 128. Addresses are printed as signed 32-bit numbers; one from
    // 0x80000000 upwards would come out negative.
    const std::string b = std::to_string(static_cast<int32_t>(kUl1vBufferAt + 128));
    const std::string said = "7| 1, 2,| 100, 1024, 0,| " + a + ", " + b + ", 0,";
    // The procedure's answer is expected twice, once as printed output and once as the command's
    // result. The third size and address are 0 because two files were given.
    EXPECT_EQ(Eval("ul1v 7 1 2 p1.bin p2.bin"), said + "\r\n0|" + said);
    EXPECT_EQ(Writes(), (std::vector<std::pair<uint32_t, size_t>>{{kUl1vBufferAt, 100}, {kUl1vBufferAt + 128, 1024}}));
    EXPECT_EQ(L1vCommands::Ul1vScript(7, {1, 2}, {1024, 0, 0}, {-5, 0, 0}),
              "ul1v_testcase 7 { 1, 2,} { 1024, 0, 0,} { -5, 0, 0,}");
}

TEST_F(L1vCommandsTest, ReportNameAndScreenIds) {
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 11;
    t.tm_mday = 15;
    t.tm_hour = 10;
    t.tm_min = 18;
    t.tm_sec = 55;
    // Leaves it to mktime to decide on daylight saving time, so the hour stays 10 in the local
    // zone.
    t.tm_isdst = -1;
    EXPECT_EQ(L1vCommands::ReportFileName(std::mktime(&t)), "Tue Dec 15 10_18_55 2026.csv");
    EXPECT_EQ(L1vCommands::PatternPath("/p", 3, 7), "/p/0003/00007.bin");
    Start();
    EXPECT_EQ(Eval("convert_mmi_scr_id 26"), "0x1a SCR_ID_MAIN_MENU\r\n0|");
    // 27 has no enumerator, yet the command succeeds and prints the hexadecimal number before the
    // message.
    EXPECT_EQ(Eval("convert_mmi_scr_id 27"), "0x1b\r\nFailed to get enum id in mmi_screen_id_cgen_enum\r\n0|");
}

} // namespace
