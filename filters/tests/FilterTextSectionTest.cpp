// Filters as text sections: the written lines byte for byte, the readers of
// .ini sections, the line operations and whole sections read back.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>

#include "FilterItems.h"
#include "FilterTextSection.h"
#include "TempDir.h"

namespace {

// The literals join into three lines, each starting with a semicolon, which the section readers
// skip as comments. The second line is split over two literals only in the source.
const char kHead[] =
    ";L1 Filter/<Modem_Type> = ON/OFF/H/H+M,\n"
    ";ON: all filter on, OFF: all filter off, H: only trace with _H on,H+M: only trace with _H "
    "or _M on\n"
    ";L1 module name should not start with \"MOD_\"\n";

// The trace-class name list is program-wide; each test sets its own.
class FilterText : public ::testing::Test {
protected:
    // The position in this list is the class number: TRACE_INFO is class 0, TRACE_WARNING 1 and
    // TRACE_ERROR 2. The expected texts and flags below depend on this order.
    void SetUp() override { TraceClassNames() = {"TRACE_INFO", "TRACE_WARNING", "TRACE_ERROR"}; }
    void TearDown() override { TraceClassNames().clear(); }
};

std::string L1Text(const std::vector<L1ModuleEntry>& modules) {
    std::string out;
    WriteL1FilterSection(out, modules);
    return out;
}

TEST_F(FilterText, L1LinesByteForByte) {
    struct Case {
        const char* what;
        std::vector<L1ModuleEntry> modules;
        std::string lines; // after the three comment lines
    };
    // The global line is ON, H+M, H or absent, and a module gets a line only for what that leaves
    // out. Under H+M, A lists A_Y, B is TRACE_ALLON because all its classes are on, and C needs no
    // line since C_H is covered. D, being off, is not written, and its lack of group classes
    // leaves H+M possible. The blank after each class word belongs to the format.
    const Case cases[] = {
        {"no module", {}, "L1_Filter = ON\n"},
        {"all on",
         {L1Module("SRCH", 1, {{"S_H", 1}, {"S_M", 1}, {"S_X", 1}}), L1Module("MEAS", 1, {{"M_FT", 1}})},
         "L1_Filter = ON\n"},
        {"groups on, one other off",
         {L1Module("A", 1, {{"A_H", 1}, {"A_M", 1}, {"A_X", 0}, {"A_Y", 1}}),
          L1Module("B", 1, {{"B_FT", 1}, {"B_Z", 1}}), L1Module("C", 1, {{"C_H", 1}, {"C_W", 0}})},
         "L1_Filter = H+M\nA = A_Y \nB = TRACE_ALLON\n"},
        {"_M off: H", {L1Module("A", 1, {{"A_H", 1}, {"A_M", 0}, {"A_X", 1}})}, "L1_Filter = H\nA = A_X \n"},
        {"_FT off: no H", {L1Module("A", 1, {{"A_H", 1}, {"A_FT", 0}})}, "A = A_H \n"},
        {"_H off: no global line, off module not written",
         {L1Module("A", 1, {{"A_H", 0}, {"A_X", 1}}), L1Module("D", 0, {{"D_X", 1}})},
         "A = A_X \n"},
        {"off module without group classes",
         {L1Module("A", 1, {{"A_H", 1}}), L1Module("D", 0, {{"D_X", 1}})},
         "L1_Filter = H+M\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(L1Text(c.modules), kHead + c.lines) << c.what;
}

TEST_F(FilterText, PsLinesByteForByte) {
    // Covers the four forms of a module: some classes, none, all three, and off. MOD_B is on
    // without a class and is written as TRACE_ALLOFF, while MOD_D is off and gets no line, so its
    // class 1 is lost.
    const PsModuleMap master = {{1, Module("MOD_A", 1, {0, 2})},
                                {2, Module("MOD_B", 1)},
                                {3, Module("MOD_C", 1, {0, 1, 2})},
                                {4, Module("MOD_D", 0, {1})}};
    const PsModuleMap slave = {{1, Module("MOD_S", 1, {1})}};
    // Bits 0 to 2 are the level, bits 3 to 5 a size code with 16 shifted left by it, 0x40 is Peer
    // and 0x80 Local. So 0x92 is level 2, code 2, Local, written as 2 Local(64). B_SAP is plain
    // level 4, which ALL_SAP = 4 already says, and gets no line. Level 1 shows no options, so 0x81
    // is written as 1.
    const PsSapMap saps = {{1, Sap("A_SAP", 0x92)},
                           {2, Sap("B_SAP", 0x04)},
                           {3, Sap("C_SAP", 0x5B)},
                           {4, Sap("D_SAP", 0xDC)},
                           {5, Sap("E_SAP", 0x00)}};
    const PsSapMap slaveSaps = {{0, Sap("F_SAP", 0x81)}};
    std::string out;
    WritePsFilterSections(out, master, slave, saps, slaveSaps);
    EXPECT_EQ(out, "\n;PS MODULE\n"
                   "MOD_A = TRACE_INFO TRACE_ERROR \n"
                   "MOD_B = TRACE_ALLOFF\n"
                   "MOD_C = TRACE_ALLON\n"
                   "MOD_S = TRACE_WARNING \n"
                   "\n;PS SAP, Turn ON/OFF/FT all sap first\n"
                   "ALL_SAP = 4\n"
                   "A_SAP = 2 Local(64)\n"
                   "C_SAP = 3 Peer(128)\n"
                   "D_SAP = 4 Local(128) Peer(128)\n"
                   "E_SAP = 0\n"
                   "F_SAP = 1\n");
    // Every class with a flag on (16, or the list when shorter) is TRACE_ALLON.
    TraceClassNames().assign(20, "X");
    // The list now has 20 names but an item has 16 class flags. The check for all classes on must
    // stop at 16, or this module could not be recognised as TRACE_ALLON.
    PsModuleItem all = Module("MOD_ALL", 1);
    all.classOn.fill(1);
    out.clear();
    WritePsFilterSections(out, {{1, all}}, {}, {}, {});
    EXPECT_NE(out.find("MOD_ALL = TRACE_ALLON\n"), std::string::npos);
}

TEST(FilterTextOptions, SapOptionsAndLevels) {
    struct Case {
        const char* value;
        uint8_t options;
    };
    // A size is rounded up to the next power of two from 16 to 2048: 100 becomes 128, code 3, and
    // with Peer gives 0x40 + 0x18 = 0x58. 5000 is held at 2048. With two options the larger size
    // counts, wherever it stands: Peer(64) and Local(1) give 64. The level is not looked at, and a
    // bare Local or an unknown word adds nothing.
    const Case cases[] = {
        {"2 Local(64)", 0x90},
        {"3 Peer(100)", 0x58},
        {"4 Local(16) Peer(2048)", 0xF8},
        {"4 Peer(5000)", 0x78},
        {"2", 0x00},
        {"2 (64) X(64) Local", 0x00},
        {"2   Local(32)", 0x88},
        {"1 Local(17)", 0x88},
        {"0 Local(64)", 0x90},
        {"2 Peer(64)junk Local(1)", 0xD0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseSapOptions(c.value), c.options) << c.value;
}

// Applies a section's text to the fixture filter.
struct Applied {
    FilterSetting filter;
    std::vector<std::string> messages;
    // Stays false when the section could not be parsed. The filter is then the unchanged fixture.
    bool read = false;
};

FilterSetting Fixture() {
    FilterSetting f;
    f.l1Modules = {L1Module("SRCH", 1, {{"SRCH_H", 1}, {"SRCH_M", 0}, {"SRCH_FT", 0}, {"SRCH_X", 1}}),
                   L1Module("MEAS", 0, {{"MEAS_H", 0}, {"MEAS_X", 1}})};
    f.psModules = {{1, Module("MOD_A", 1, {0})}, {2, Module("MOD_B", 0)}};
    // MOD_A exists in both maps, on in the master and off in the slave, so a test can see that one
    // line reaches both. MOD_S exists only in the slave map.
    f.slavePsModules = {{1, Module("MOD_A", 0)}, {3, Module("MOD_S", 1)}};
    f.psSaps = {{1, Sap("A_SAP", 0x11)}, {2, Sap("B_SAP", 0x12)}};
    f.slaveSaps = {{1, Sap("C_SAP", 0x13)}};
    return f;
}

Applied Apply(const std::string& lines, bool ftMode = false, const ModemTypeTable& modemTypes = {}) {
    Applied a;
    a.filter = Fixture();
    std::vector<std::string> keys, values;
    auto collect = [&a](const std::string& m) { a.messages.push_back(m); };
    // The lines go under a header F, and the messages quote that name. Parsing gathers the whole
    // section before a line is applied, so an error near the end can't leave the filter half
    // changed.
    a.read = ParseIniSectionEntries("[F]\n" + lines, "F", keys, values, collect);
    if (a.read)
        ApplyFilterLines(keys, values, a.filter, modemTypes, ftMode, collect);
    return a;
}

std::vector<uint8_t> ClassesOn(const L1ModuleEntry& m) {
    std::vector<uint8_t> on;
    for (const auto& c : m.classes)
        on.push_back(c.on);
    return on;
}

using Flags = std::vector<uint8_t>;

TEST_F(FilterText, ReadTable) {
    // SRCH: SRCH_H, SRCH_M, SRCH_FT, SRCH_X; MEAS: MEAS_H, MEAS_X.
    const ModemTypeTable modemTypes = {{"gsm", {"MEAS", "NONE"}}};
    struct Case {
        const char* what;
        std::string lines;
        bool ftMode;
        Flags srch, meas;
        uint8_t srchOn, measOn;
    };
    // The L1 modules are switched off first, so the fixture's SRCH_H and SRCH_X show up only if a
    // line sets them. Group words pull in partners: in FT mode SRCH_H or SRCH_M also sets SRCH_FT,
    // and outside it SRCH_FT also sets SRCH_H and SRCH_M. L1_Filter ignores the case of its value,
    // a modem type does not, so GSM = on does nothing. Later lines win, as in ON followed by GSM =
    // OFF.
    const Case cases[] = {
        {"nothing: all L1 off", "", false, {0, 0, 0, 0}, {0, 0}, 0, 0},
        {"h+m in lower case", "l1_filter = h+m\n", false, {1, 1, 0, 0}, {1, 0}, 1, 1},
        {"H", "L1_FILTER = H\n", false, {1, 0, 0, 0}, {1, 0}, 1, 1},
        {"FT in FT mode", "L1_Filter = ft\n", true, {0, 0, 1, 0}, {0, 0}, 1, 0},
        {"ON", "L1_Filter = On\n", false, {1, 1, 1, 1}, {1, 1}, 1, 1},
        {"_H word in FT mode", "SRCH = SRCH_H\n", true, {1, 0, 1, 0}, {0, 0}, 1, 0},
        {"_M word in FT mode", "srch = SRCH_M\n", true, {0, 1, 1, 0}, {0, 0}, 1, 0},
        {"_FT word out of FT mode", "SRCH = SRCH_FT\n", false, {1, 1, 1, 0}, {0, 0}, 1, 0},
        {"class words ignore case", "SRCH = srch_x  srch_h\n", false, {1, 0, 0, 1}, {0, 0}, 1, 0},
        {"TRACE_ALLON", "MEAS = TRACE_ALLON\n", false, {0, 0, 0, 0}, {1, 1}, 0, 1},
        {"TRACE_ALLOFF keeps the module on", "MEAS = TRACE_ALLOFF\n", false, {0, 0, 0, 0}, {0, 0}, 0, 1},
        {"modem type ON", "GSM = ON\n", false, {0, 0, 0, 0}, {1, 1}, 0, 1},
        {"modem type H", "Gsm = H\n", false, {0, 0, 0, 0}, {1, 0}, 0, 1},
        {"modem type values are exact", "GSM = on\n", false, {0, 0, 0, 0}, {0, 0}, 0, 0},
        {"modem type OFF after ON", "L1_Filter = ON\nGSM = OFF\n", false, {1, 1, 1, 1}, {0, 0}, 1, 0},
        {"unknown names skipped",
         "NOPE = SRCH_H\nMOD_NOPE = TRACE_ALLON\nNOPE_SAP = 2\n",
         false,
         {0, 0, 0, 0},
         {0, 0},
         0,
         0},
    };
    for (const Case& c : cases) {
        const Applied a = Apply(c.lines, c.ftMode, modemTypes);
        ASSERT_TRUE(a.read) << c.what;
        // This holds for the unknown names too: a module or SAP the filter lacks is skipped
        // silently.
        EXPECT_TRUE(a.messages.empty()) << c.what;
        EXPECT_EQ(ClassesOn(a.filter.l1Modules[0]), c.srch) << c.what;
        EXPECT_EQ(ClassesOn(a.filter.l1Modules[1]), c.meas) << c.what;
        EXPECT_EQ(a.filter.l1Modules[0].on, c.srchOn) << c.what;
        EXPECT_EQ(a.filter.l1Modules[1].on, c.measOn) << c.what;
        // The SAPs keep their values unless a line names them.
        EXPECT_EQ(a.filter.psSaps, Fixture().psSaps) << c.what;
    }
}

TEST_F(FilterText, ReadPsAndSapLines) {
    // A module line replaces the class set instead of adding to it, so MOD_A goes from class 0 to
    // class 2 alone. Class words ignore case, and TRACE_NONE, which is not in the list, is
    // ignored.
    Applied a = Apply("MOD_A = TRACE_ERROR\nMOD_S = trace_warning TRACE_NONE\n");
    EXPECT_EQ(a.filter.psModules.at(1), Module("MOD_A", 1, {2})); // class 0 switched off first
    EXPECT_EQ(a.filter.slavePsModules.at(1), Module("MOD_A", 1, {2}));
    EXPECT_EQ(a.filter.slavePsModules.at(3), Module("MOD_S", 1, {1}));
    EXPECT_EQ(a.filter.psModules.at(2).on, 0);

    // Duplicate keys apply in order; a module in both maps takes the last line.
    a = Apply("MOD_A = TRACE_ALLOFF\nMOD_A = TRACE_INFO\nA_SAP = 2\na_SAP = 3 Peer(100)\n");
    EXPECT_EQ(a.filter.psModules.at(1), Module("MOD_A", 1, {0}));
    EXPECT_EQ(a.filter.slavePsModules.at(1), Module("MOD_A", 1, {0}));
    // The second line wins although it spells the name a_SAP. Its level 3 joins the options 0x58
    // of Peer(100), giving 0x5B, and nothing of the 2 remains.
    EXPECT_EQ(a.filter.psSaps.at(1).flags, 0x5B);
    EXPECT_EQ(a.filter.psSaps.at(2).flags, 0x12);

    // Level 0 drops the options: ParseSapOptions alone would give 0x90 for this value, but the
    // stored flags are 0.
    a = Apply("ALL_SAP = 0 Local(64)\n");
    EXPECT_EQ(a.filter.psSaps.at(1).flags, 0);
    EXPECT_EQ(a.filter.psSaps.at(2).flags, 0);
    EXPECT_EQ(a.filter.slaveSaps.at(1).flags, 0);
    // A value that is not a number counts as level 0, without a message. The line after it then
    // raises C_SAP, which is found in the slave map, to 2 + 0x90 = 0x92.
    a = Apply("all_sap = ON\nC_SAP = 2 Local(64)\n");
    EXPECT_EQ(a.filter.psSaps.at(1).flags, 0);
    EXPECT_EQ(a.filter.slaveSaps.at(1).flags, 0x92);
    a = Apply("ALL_SAP = 3 Peer(32) Local(64)\n");
    // Peer and Local give 0xC0. The larger size, 64, has code 2 and adds 0x10, and level 3 makes
    // it 0xD3.
    EXPECT_EQ(a.filter.psSaps.at(2).flags, 0xD3);
    EXPECT_TRUE(a.messages.empty());

    // Levels outside 0 to 4: one message per line, nothing changed.
    a = Apply("ALL_SAP = 7\nB_SAP = 5 Local(64)\nMISSING_SAP = -1\n");
    EXPECT_EQ(a.filter.psSaps, Fixture().psSaps);
    EXPECT_EQ(a.filter.slaveSaps, Fixture().slaveSaps);
    EXPECT_EQ(a.messages,
              (std::vector<std::string>{"The value of \"ALL_SAP\" should be 0, 1, 2, 3 or 4.",
                                        "The value of \"B_SAP\" should be 0, 1, 2, 3 or 4.",
                                        "The value of \"MISSING_SAP\" should be 0, 1, 2, 3 or 4."}));
}

TEST_F(FilterText, MalformedEntriesAbandonTheSection) {
    // MOD_A comes before the bad line and MOD_B after it. Reading stops at the first error, so
    // there is a single message and neither entry is applied.
    Applied a = Apply("MOD_A = TRACE_INFO\nJUNK LINE\nMOD_B = TRACE_INFO\n");
    EXPECT_FALSE(a.read);
    EXPECT_EQ(a.messages, std::vector<std::string>{"Expact \"=\" after \"JUNK LINE\" in section [F]."});
    a = Apply("  = 3\n");
    EXPECT_FALSE(a.read);
    EXPECT_EQ(a.messages, std::vector<std::string>{"Lost field name in section [F]."});
    // Without an error callback the result is the same.
    std::vector<std::string> keys, values;
    // The callback is optional, and a failure without one is still reported through the return
    // value.
    EXPECT_FALSE(ParseIniSectionEntries("[F]\nX\n", "F", keys, values));
}

TEST_F(FilterText, SectionReadersOnFiles) {
    TempDir temp;
    const std::string path = temp.File("filters.ini");
    // CRLF, comments, quotes kept, duplicate keys, a section written twice,
    // and more text than the old section and name buffers held.
    std::string text = "; head comment\r\n[First]\r\nKEY = \"quoted\" \r\n; note\r\n\r\n"
                       "\tKEY=two = three\r\n[Other]\r\nX = 1\r\n[first]\r\nLATE = 1\r\n";
    // Enough sections and entries to show that the readers have no length limit. The section names
    // themselves contain blanks.
    for (int i = 0; i < 400; ++i)
        text += "[Section with a long name number " + std::to_string(i) + "]\nMOD_" + std::to_string(i) +
                " = TRACE_INFO\n";
    text += "[Big]\n";
    for (int i = 0; i < 2000; ++i)
        text += "MOD_LINE_" + std::to_string(i) + " = TRACE_INFO TRACE_WARNING\n";
    ASSERT_TRUE(WriteWholeFile(path, text));

    std::vector<std::string> names = {"stale"};
    EXPECT_TRUE(ReadIniSectionNames(path, names));
    // First, Other, the 400 numbered sections and Big make 403. The second header, [first],
    // differs only in case and adds no name of its own, so the last numbered section is at index 2
    // + 399 = 401.
    ASSERT_EQ(names.size(), 403u);
    EXPECT_EQ(names[0], "First");
    EXPECT_EQ(names[1], "Other");
    EXPECT_EQ(names[401], "Section with a long name number 399");
    EXPECT_EQ(names[402], "Big");

    std::vector<std::string> keys = {"stale"}, values;
    EXPECT_TRUE(ReadIniSectionEntries("FIRST", path, keys, values));
    // Entries of both headers come back as one list in file order, and a repeated key is kept
    // twice. The stale entry shows that the output is cleared first.
    EXPECT_EQ(keys, (std::vector<std::string>{"KEY", "KEY", "LATE"}));
    // Only the first equal sign splits a line, so the second value keeps its own. Quotes stay part
    // of the value.
    EXPECT_EQ(values, (std::vector<std::string>{"\"quoted\"", "two = three", "1"}));
    std::vector<std::string> lines = {"stale"};
    EXPECT_TRUE(ReadIniSectionLines("first", path, lines));
    // Unlike the entries, a line keeps its inner spacing as written. Only the line end and the
    // outer blanks, including the leading tab, are removed.
    EXPECT_EQ(lines, (std::vector<std::string>{"KEY = \"quoted\"", "KEY=two = three", "LATE = 1"}));

    EXPECT_TRUE(ReadIniSectionEntries("Big", path, keys, values));
    ASSERT_EQ(keys.size(), 2000u);
    EXPECT_EQ(keys.back(), "MOD_LINE_1999");
    EXPECT_EQ(values.back(), "TRACE_INFO TRACE_WARNING");
    EXPECT_TRUE(ReadIniSectionLines("Big", path, lines));
    EXPECT_EQ(lines.size(), 2000u);

    // A missing section is not an error: the result is true with empty lists. The same holds for a
    // missing file, so a caller can't tell the cases apart by the return value.
    EXPECT_TRUE(ReadIniSectionEntries("Missing", path, keys, values));
    EXPECT_TRUE(keys.empty() && values.empty());
    EXPECT_TRUE(ReadIniSectionEntries("First", temp.File("none.ini"), keys, values));
    EXPECT_TRUE(ReadIniSectionNames(temp.File("none.ini"), names));
    EXPECT_TRUE(names.empty());
}

TEST(FilterTextSplit, SectionsOfAWholeText) {
    // Lines before the first header belong to none; a header without "]"
    // names the rest of its line; blanks, CRLF, comments and empty lines go.
    const std::string text = "LOOSE = 1\n[ A ]\r\n  X = 1 \r\n;c\n\n[b\nY = 2\n[a]\nZ = 3\n[]\nW = 4\n";
    // Merging joins [a] to the earlier [ A ], because names are trimmed and compared without case,
    // and the first spelling is kept. Without merging each header starts its own entry in file
    // order. An empty name is still a section.
    const struct {
        bool merge;
        std::vector<IniSectionText> sections;
    } cases[] = {
        {true, {{"A", {"X = 1", "Z = 3"}}, {"b", {"Y = 2"}}, {"", {"W = 4"}}}},
        {false, {{"A", {"X = 1"}}, {"b", {"Y = 2"}}, {"a", {"Z = 3"}}, {"", {"W = 4"}}}},
    };
    for (const auto& c : cases) {
        const std::vector<IniSectionText> got = SplitIniSections(text, c.merge);
        ASSERT_EQ(got.size(), c.sections.size()) << c.merge;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].name, c.sections[i].name) << c.merge << " " << i;
            EXPECT_EQ(got[i].lines, c.sections[i].lines) << c.merge << " " << i;
        }
    }
    // Without a header there is no section at all, rather than one unnamed section holding the
    // loose lines.
    EXPECT_TRUE(SplitIniSections("").empty());
    EXPECT_TRUE(SplitIniSections("X = 1\n").empty());
}

TEST_F(FilterText, ApplyFilterSectionStartsFromACopy) {
    TempDir temp;
    const std::string path = temp.File("multi.ini");
    // The section Bad fails because its only line has no equal sign. That error does not affect
    // Good in the same file.
    ASSERT_TRUE(WriteWholeFile(path, "[Good]\nMOD_B = TRACE_WARNING\nL1_Filter = H\n[Bad]\nMOD_B\n"));
    const FilterSetting active = Fixture();
    FilterSetting result;
    // Name and view slot belong to the result, not to the active filter. They are set here to show
    // that the copy of the active filter does not replace them.
    result.name = "mine";
    result.viewSlot = 7;
    std::vector<std::string> messages;
    auto collect = [&messages](const std::string& m) { messages.push_back(m); };
    EXPECT_FALSE(ApplyFilterSection(path, "Bad", active, result, {}, false, collect));
    // The result is still empty after the failure, so the copy from the active filter reaches it
    // only when the section could be read.
    EXPECT_EQ(result.psModules, PsModuleMap{});
    EXPECT_EQ(messages, std::vector<std::string>{"Expact \"=\" after \"MOD_B\" in section [Bad]."});

    ASSERT_TRUE(ApplyFilterSection(path, "good", active, result, {}, false, collect));
    EXPECT_EQ(result.name, "mine");
    EXPECT_EQ(result.viewSlot, 7);
    // On with class 0 in the active filter, but the section does not name it, so it comes out off
    // and without classes. MOD_S goes off for the same reason, whereas SAPs that no line names
    // keep their flags.
    EXPECT_EQ(result.psModules.at(1), Module("MOD_A", 0));
    EXPECT_EQ(result.psModules.at(2), Module("MOD_B", 1, {1}));
    EXPECT_EQ(result.slavePsModules.at(3).on, 0);
    EXPECT_EQ(result.psSaps, active.psSaps);
    EXPECT_EQ(ClassesOn(result.l1Modules[0]), (Flags{1, 0, 0, 0}));
    EXPECT_EQ(active, Fixture()); // the active filter itself is not touched
}

// ------------------------------------------------------------- round trip

// A random filter over fixed names: L1 modules with classes of the given
// suffixes, master and slave PS modules and SAPs. allOn / groupsOn push
// some sets onto the "ON" and "H+M" global lines.
FilterSetting RandomFilter(std::mt19937& rng, const std::vector<std::string>& suffixes) {
    // Returns 1 in about percent of 100 calls. The remainder is cast to int first so that the
    // comparison with percent is between signed numbers.
    auto bit = [&rng](int percent = 50) {
        return static_cast<uint8_t>(static_cast<int>(rng() % 100) < percent);
    };
    const int shape = static_cast<int>(rng() % 4); // 0: all on, 1: groups on, else free
    FilterSetting f;
    for (int m = 0; m < 4; ++m) {
        L1ModuleEntry e;
        e.name = "L1MOD" + std::to_string(m);
        e.on = shape == 0 ? 1 : bit(80);
        const size_t n = 1 + rng() % 6;
        for (size_t c = 0; c < n; ++c) {
            const std::string& suffix = suffixes[rng() % suffixes.size()];
            // These are the suffixes the global lines act on. In shape 1 such classes are on and
            // the others random, which leads to H+M with extra module lines.
            const bool group = suffix == "_H" || suffix == "_M" || suffix == "_FT";
            // The conditional covers the whole or-expression, so bit is called only for classes
            // that the shape does not fix. The two numbers in the name keep classes apart that
            // drew the same suffix.
            e.classes.push_back({"L" + std::to_string(m) + "C" + std::to_string(c) + suffix, 0,
                                 static_cast<uint8_t>(shape == 0 || (shape == 1 && group) ? 1 : bit())});
        }
        if (shape == 1)
            e.on = 1;
        f.l1Modules.push_back(e);
    }
    auto modules = [&](PsModuleMap& map, const char* prefix, int count) {
        for (int k = 0; k < count; ++k) {
            PsModuleItem item = Module(std::string(prefix) + std::to_string(k), bit(70));
            // A density of 90 or 40 percent is drawn anew for each class, which mixes classes on
            // and off within a module.
            for (auto& c : item.classOn)
                c = bit(rng() % 2 ? 90 : 40);
            // Keys go up in steps of three, so code that took the key for a position in the map
            // would be noticed.
            map[k * 3] = item;
        }
    };
    modules(f.psModules, "MOD_M", 5);
    modules(f.slavePsModules, "MOD_S", 3);
    auto saps = [&](PsSapMap& map, const char* prefix, int count) {
        for (int k = 0; k < count; ++k) {
            // About one SAP in five is plain level 4, the case that gets no line of its own. The
            // others take a level from 0 to 4 and random size and option bits, including options
            // that their level can't show.
            const uint8_t flags = rng() % 5 == 0 ? 4 : static_cast<uint8_t>((rng() % 5) | (rng() & 0xF8));
            map[k] = Sap(std::string(prefix) + std::to_string(k) + "_SAP", flags);
        }
    };
    saps(f.psSaps, "M", 5);
    saps(f.slaveSaps, "S", 3);
    return f;
}

// What the text carries: off L1 modules come back with every class off, an
// L1 module with no class on comes back off; off PS modules with no class,
// the classes without a name stay off unless TRACE_ALLON switched them all
// on; a SAP keeps its level, the options its level shows and their size.
FilterSetting Carried(FilterSetting f, size_t classNames) {
    for (L1ModuleEntry& m : f.l1Modules) {
        bool any = false;
        for (L1TraceClass& c : m.classes) {
            // An off module has no line in the text, and the reader switches L1 modules off before
            // it starts, so the class flags of such a module can't come back.
            if (m.on == 0)
                c.on = 0;
            any = any || c.on;
        }
        m.on = any ? 1 : 0;
    }
    for (PsModuleMap* map : {&f.psModules, &f.slavePsModules}) {
        for (auto& [key, item] : *map) {
            // With ten names, the flags 10 to 15 have no word in the text. They come back on when
            // the ten named ones are all on, since TRACE_ALLON then sets all 16, and otherwise
            // off.
            bool all = true;
            for (size_t i = 0; i < classNames; ++i)
                all = all && item.classOn[i];
            for (size_t i = 0; i < item.classOn.size(); ++i) {
                if (item.on == 0)
                    item.classOn[i] = 0;
                else if (i >= classNames)
                    item.classOn[i] = all ? 1 : 0;
            }
        }
    }
    for (PsSapMap* map : {&f.psSaps, &f.slaveSaps}) {
        for (auto& [key, item] : *map) {
            // Level 2 shows Local, level 3 Peer and level 4 both. For example 0xDB is level 3 with
            // both options and code 3: Local is dropped, Peer and the size stay, and 0x5B comes
            // back.
            const int level = item.flags & 7;
            uint8_t options = 0;
            if (level == 2 || level == 4)
                options |= item.flags & 0x80;
            if (level == 3 || level == 4)
                options |= item.flags & 0x40;
            // The size is written only inside the brackets of an option. Without an option to
            // carry it, the size code is lost.
            if (options)
                options |= item.flags & 0x38;
            item.flags = static_cast<uint8_t>(level | options);
        }
    }
    return f;
}

// Puts the parts in the order of a saved section: header, L1 lines, PS modules and SAPs,
// separator. The separator ends up inside the section's text, so the readers have to pass over it.
std::string SectionText(const std::string& name, const FilterSetting& f) {
    std::string text = "[" + name + "]\n";
    WriteL1FilterSection(text, f.l1Modules);
    WritePsFilterSections(text, f.psModules, f.slavePsModules, f.psSaps, f.slaveSaps);
    text += "\n\n";
    text += kFilterSectionSeparator;
    text += "\n";
    return text;
}

TEST_F(FilterText, RandomSetsRoundTrip) {
    TraceClassNames().clear();
    // Ten names are fewer than the 16 class flags, so flags without a name occur in the test and
    // the rule for them in Carried is used.
    for (int i = 0; i < 10; ++i)
        TraceClassNames().push_back("TRACE_CLASS_" + std::to_string(i));
    TempDir temp;
    const std::string path = temp.File("round.ini");
    // A fixed seed makes the generator start from the same state on each run, so the run is not
    // left to chance.
    std::mt19937 rng(20261217);
    std::string file;
    std::vector<std::pair<FilterSetting, bool>> written;
    for (int i = 0; i < 60; ++i) {
        // Every third set uses FT mode and only _FT and _P classes, the rest only _H, _M, _P and
        // _Q. A mix would not round trip, because an _FT word also switches on _H and _M outside
        // FT mode, and _H words switch on _FT inside it.
        const bool ftMode = i % 3 == 0;
        const FilterSetting f = RandomFilter(rng, ftMode ? std::vector<std::string>{"_FT", "_P"}
                                                         : std::vector<std::string>{"_H", "_M", "_P", "_Q"});
        file += SectionText("Set " + std::to_string(i), f);
        written.emplace_back(f, ftMode);
    }
    ASSERT_TRUE(WriteWholeFile(path, file));
    std::vector<std::string> names;
    ReadIniSectionNames(path, names);
    // Each set became one section with its own name, so the index into names below is also the
    // index into written.
    ASSERT_EQ(names.size(), written.size());
    for (size_t i = 0; i < written.size(); ++i) {
        const auto& [f, ftMode] = written[i];
        // A fresh copy: the same names with other switches.
        std::mt19937 other(static_cast<uint32_t>(i));
        // The L1 classes and master SAPs get unrelated values before the import. A plain level 4
        // SAP has no line of its own, so ALL_SAP = 4 must clear its random flags.
        FilterSetting fresh = f;
        for (auto& m : fresh.l1Modules)
            for (auto& c : m.classes)
                c.on = static_cast<uint8_t>(other() % 2);
        for (auto& [key, item] : fresh.psSaps)
            item.flags = static_cast<uint8_t>(other());
        FilterSetting back;
        std::vector<std::string> messages;
        ASSERT_TRUE(ApplyFilterSection(path, names[i], fresh, back, {}, ftMode,
                                       [&messages](const std::string& m) { messages.push_back(m); }));
        EXPECT_TRUE(messages.empty()) << names[i];
        const FilterSetting expected = Carried(f, TraceClassNames().size());
        // On a mismatch the section text is printed, which shows the lines that led to the wrong
        // result.
        EXPECT_EQ(back.l1Modules, expected.l1Modules) << SectionText(names[i], f);
        EXPECT_EQ(back.psModules, expected.psModules) << SectionText(names[i], f);
        EXPECT_EQ(back.slavePsModules, expected.slavePsModules) << SectionText(names[i], f);
        EXPECT_EQ(back.psSaps, expected.psSaps) << SectionText(names[i], f);
        EXPECT_EQ(back.slaveSaps, expected.slaveSaps) << SectionText(names[i], f);
    }

    // Another .ini reader takes every written section.
    if (std::system("command -v python3 >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 is not installed";
    // The check looks up all_sap in lower case because configparser lowers option names.
    // strict=False allows repeated keys, and turning interpolation off keeps percent signs as
    // plain text.
    const std::string script = temp.File("check.py");
    ASSERT_TRUE(WriteWholeFile(script, "import configparser, sys\n"
                                       "p = configparser.ConfigParser(strict=False, interpolation=None)\n"
                                       "p.read(sys.argv[1])\n"
                                       "assert all(p[s]['all_sap'] == '4' for s in p.sections())\n"
                                       "print(len(p.sections()))\n"));
    const std::string out = temp.File("out.txt");
    // The paths are in single quotes for the shell. Error output goes to the same file as normal
    // output, so a failed assertion shows Python's own message.
    ASSERT_EQ(std::system(("python3 '" + script + "' '" + path + "' > '" + out + "' 2>&1").c_str()), 0)
        << ReadWholeFile(out);
    // The script prints the number of sections it found and a newline, so the expected text for 60
    // sets is 60 on one line.
    EXPECT_EQ(ReadWholeFile(out), std::to_string(written.size()) + "\n");
}

} // namespace
