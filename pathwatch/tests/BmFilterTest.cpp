// The find-by-filter criterion as the bus-monitor window evaluates it, the
// condition buttons and the group file "FindByFilter_BM.ini" under the
// window's rules.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "FilterTextSection.h"
#include "FindByFilterConditions.h"
#include "FindByFilterCriteria.h"
#include "FindByFilterGroupFile.h"
#include "IniFile.h"
#include "ScopedTempFolder.h"

namespace {

// One row of the table: conditions[i] is the answer handed out for code i. Both result and error
// are compared, so a criterion that fails to parse must also come back false.
struct CriterionCase {
    const char* criterion;
    std::vector<bool> conditions;
    bool result;
    bool error;
};

TEST(BmCriterion, Table) {
    // The codes a criterion may name here. "5" is not among them, so it ends in an error although
    // every condition is true.
    const std::vector<std::string> three{"0", "1", "2"};
    std::vector<std::string> eleven;
    for (int i = 0; i <= 10; ++i)
        eleven.push_back(std::to_string(i));
    // An error counts only if the evaluation reaches it: "0|x" is true without one while condition
    // 0 holds, and fails on x once condition 0 is false. In the second row 0&1 is false because of
    // condition 1 and !2 is false because condition 2 holds, so the whole is false.
    const CriterionCase cases[] = {
        {"((0&1)|!2)", {true, true, true}, true, false},
        {"((0&1)|!2)", {true, false, true}, false, false},
        {"((0&1)|!2)", {false, false, false}, true, false},
        {"0&", {true, false, false}, true, false},
        {"0&", {false, false, false}, false, false},
        {"&0", {true, false, false}, false, true},
        {"0 1", {true, true, false}, false, true},
        {"0|x", {true, false, false}, true, false},
        {"0|x", {false, false, false}, false, true},
        {"()", {false, false, false}, true, false},
        {"", {false, false, false}, true, false},
        {"   ", {false, false, false}, true, false},
        {"5", {true, true, true}, false, true},
        {"(0", {true, true, true}, false, true},
        {"!!0", {true, false, false}, true, false},
        {"0#1", {true, true, true}, false, true},
    };
    for (const CriterionCase& c : cases) {
        SCOPED_TRACE(c.criterion);
        bool error = false;
        // The callback's index goes unchecked into the row's conditions, so each row needs as many
        // entries as there are codes in three.
        const bool result = EvaluateFindByFilterCriterion(
            c.criterion, three, [&](int32_t j) { return c.conditions[static_cast<size_t>(j)]; }, error);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(error, c.error);
    }
    // !10 negates condition 10, not condition 1.
    std::vector<int32_t> asked;
    bool error = false;
    EXPECT_TRUE(EvaluateFindByFilterCriterion(
        "!10", eleven,
        [&](int32_t j) {
            asked.push_back(j);
            // Only condition 1 holds. Reading "!10" as code 1 would give !true, which is false,
            // whereas code 10 gives !false, which is true; the result and the recorded index both
            // tell the two apart.
            return j == 1;
        },
        error));
    EXPECT_EQ(asked, (std::vector<int32_t>{10}));
    EXPECT_FALSE(error);
}

TEST(BmCriterion, ButtonsAndCodeRemoval) {
    std::vector<std::string> conditions, codes;
    FindByFilterGroups groups;
    FindByFilterFileState state;
    state.groups = &groups;
    // The object works on the caller's vectors and criterion text, which is why the test can read
    // codes and criterion directly after the Combine calls.
    FindByFilterConditions work(conditions, codes, state);
    std::string criterion;
    work.Open(criterion);
    work.Combine(CombineOp::Add, "A", criterion);
    work.Combine(CombineOp::And, "B", criterion);
    // Each step brackets what is there before adding its operator: 0 and 1 become (0&1), and with
    // !2 that becomes ((0&1)|!2).
    work.Combine(CombineOp::OrNot, "C", criterion);
    EXPECT_EQ(codes, (std::vector<std::string>{"0", "1", "2"}));
    EXPECT_EQ(criterion, "((0&1)|!2)");
    struct Case {
        const char* from;
        const char* code;
        const char* to;
    };
    // A code leaves together with its operator, its negation and the blanks around it, but the
    // brackets stay. Codes are matched whole: taking 1 out of "(10&1)" leaves the 10 alone.
    const Case cases[] = {{"((0&1)|2)", "1", "((0)|2)"}, {"((0&1)|2)", "0", "((1)|2)"}, {"!0", "0", ""},
                          {"(0 & 1)", "1", "(0)"},       {"(10&1)", "1", "(10)"}};
    for (const Case& c : cases) {
        std::string text = c.from;
        RemoveCodeFromCriterion(text, c.code);
        EXPECT_EQ(text, c.to) << c.from << " - " << c.code;
    }
}

TEST(BmGroups, TheHundredAndFirstGroupIsRefused) {
    std::vector<std::string> conditions{"A"}, codes{"0"};
    FindByFilterGroups groups;
    FindByFilterFileState state;
    state.groups = &groups;
    FindByFilterConditions work(conditions, codes, state);
    for (int i = 1; i <= 100; ++i)
        EXPECT_EQ(work.SaveGroup("0", 0, 100), "undefined" + std::to_string(i));
    // This object has saved nothing itself, so its refusal comes from the groups it shares with
    // the first one. A refusal is an empty name, and the map stays at 100.
    FindByFilterConditions again(conditions, codes, state);
    EXPECT_EQ(again.SaveGroup("0", 0, 100), "");
    EXPECT_EQ(groups.size(), 100u);
}

// Reads in binary so that line ends are compared byte for byte. A file that cannot be opened gives
// an empty string.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

FindByFilterGroup Group(const std::string& name, std::vector<std::string> conditions, const std::string& criterion,
                        int32_t caseSensitive = 0) {
    FindByFilterGroup g;
    g.name = name;
    g.conditions = std::move(conditions);
    // Codes are numbered from the moved-to member, since the parameter has been moved from by now.
    // Two conditions get "0" and "1", so both counts agree unless a test alters them afterwards.
    for (size_t i = 0; i < g.conditions.size(); ++i)
        g.codes.push_back(std::to_string(i));
    g.criterion = criterion;
    g.caseSensitive = caseSensitive;
    return g;
}

// A group file in its own temporary folder with the groups in memory beside it. The state points
// at the object's own groups member, so a copy would still refer to the original's groups.
struct BmGroupFile {
    BmGroupFile() { state.groups = &groups, state.memoryGroupsWin = true; }
    bool Export() { return ExportGroups(path, state, [this](const std::string& m) { messages.push_back(m); }); }
    // Reads into a separate map through a separate state, leaving the groups member untouched for
    // comparison. Messages join the same list as those of Export.
    FindByFilterGroups Read(FindByFilterGroups start = {}) {
        FindByFilterGroups read = std::move(start);
        FindByFilterFileState s;
        s.groups = &read;
        s.memoryGroupsWin = true;
        ReadFindByFilterFile(path, s, {}, [this](const std::string& m) { messages.push_back(m); });
        return read;
    }
    // Must stay declared before path, whose initializer uses it: members are initialized in
    // declaration order.
    ScopedTempFolder folder;
    std::string path = folder.File("FindByFilter_BM.ini");
    FindByFilterGroups groups;
    FindByFilterFileState state;
    std::vector<std::string> messages;
};

TEST(BmGroups, FileRoundTrips) {
    BmGroupFile f;
    f.groups["b"] = Group("b", {"*0x1000", "FRC: 5"}, "(0&1)", 1);
    f.groups["a"] = Group("a", {"lost"}, "!0");
    ASSERT_TRUE(f.Export());
    // The sections come out in name order, a before b, although b was added first.
    const std::string first = ReadText(f.path);
    EXPECT_EQ(first, "\n[FindByFilter_a]\nCase_sensitive = false\n0 = lost\ncriterion =!0\n"
                     "\n[FindByFilter_b]\nCase_sensitive = true\n0 = *0x1000\n1 = FRC: 5\ncriterion =(0&1)\n");
    EXPECT_EQ(f.messages.back(), "Export to " + f.path + " successfully.");
    // The platform INI reader reads the same groups.
    const IniFile ini = IniFile::Load(f.path);
    EXPECT_EQ(ini.GetString("FindByFilter_b", "1", ""), "FRC: 5");
    EXPECT_EQ(ini.GetString("FindByFilter_b", "criterion", ""), "(0&1)");
    EXPECT_EQ(f.Read(), f.groups);
    // Exporting again writes each group once; ".bak" holds the previous file.
    ASSERT_TRUE(f.Export());
    EXPECT_EQ(ReadText(f.path), first);
    EXPECT_EQ(ReadText(f.path + ".bak"), first);
    EXPECT_FALSE(std::filesystem::exists(f.path + ".tmp"));
    // A changed group is rewritten, a deleted one's section removed.
    f.groups["b"].criterion = "(0|1)";
    f.groups.erase("a");
    ASSERT_TRUE(f.Export());
    EXPECT_EQ(ReadText(f.path), "\n[FindByFilter_b]\nCase_sensitive = true\n0 = *0x1000\n1 = FRC: 5\ncriterion =(0|1)\n");
    // The backup still equals the first text because the second export wrote identical bytes; it
    // therefore still holds the section of the erased group a.
    EXPECT_EQ(ReadText(f.path + ".bak"), first);
    // A group in memory wins over its section when the file is read.
    FindByFilterGroups start;
    start["b"] = Group("b", {"mine"}, "0");
    EXPECT_EQ(f.Read(start)["b"].conditions, (std::vector<std::string>{"mine"}));
}

TEST(BmGroups, UnequalCountsWriteNothing) {
    BmGroupFile f;
    f.groups["a"] = Group("a", {"x"}, "0");
    ASSERT_TRUE(f.Export());
    // A successful export comes first so that there is a file whose content can be seen to survive
    // the refused one.
    const std::string before = ReadText(f.path);
    f.groups["z"] = Group("z", {"x", "y"}, "0");
    // Leaves z with two conditions and one code. The valid new group b sorts before z, so an
    // export that wrote groups until it met the bad one would show up in the file.
    f.groups["z"].codes.pop_back();
    f.groups["b"] = Group("b", {"new"}, "0");
    EXPECT_FALSE(f.Export());
    EXPECT_EQ(f.messages.back(), "Wrong codes and condition size");
    EXPECT_EQ(ReadText(f.path), before);
}

TEST(BmGroups, OddSectionsOfTheFile) {
    BmGroupFile f;
    {
        // The inner block closes the stream, so the whole text is on disk before it is read.
        std::ofstream out(f.path, std::ios::binary);
        out << "[Other]\nkeep = 1\n[FindByFilter_]\n0 = empty name\ncriterion =0\n"
               "[FindByFilter_bad]\nno equals sign here\ncriterion =0\n"
               "[FindByFilter_long]\n0 = "
            << std::string(20000, 'q') << "\ncriterion =0\n";
    }
    const FindByFilterGroups read = f.Read();
    ASSERT_EQ(read.count(""), 1u);
    EXPECT_EQ(read.at("").conditions, (std::vector<std::string>{"empty name"}));
    EXPECT_EQ(read.count("bad"), 0u);
    // The whole list is compared, so the unrelated section, the empty name and the long condition
    // must raise no message of their own.
    EXPECT_EQ(f.messages, (std::vector<std::string>{"Expact \"=\" after \"no equals sign here\" in section "
                                                     "[FindByFilter_bad]."}));
    // Nothing is cut from a long condition.
    EXPECT_EQ(read.at("long").conditions.front().size(), 20000u);
    // An export keeps the other section and drops the unreadable group.
    f.groups = read;
    ASSERT_TRUE(f.Export());
    const std::string text = ReadText(f.path);
    EXPECT_NE(text.find("[Other]\nkeep = 1\n"), std::string::npos);
    EXPECT_EQ(text.find("FindByFilter_bad"), std::string::npos);
    EXPECT_EQ(f.Read(), read);
}

} // namespace

namespace {
// A header without its closing bracket still starts a section for the
// readers: removing the section before it must not take it along (in both
// export forms, the bus monitor's and the trace views').
TEST(BmGroups, ASectionAfterARemovedOneSurvivesWhateverItsHeaderLooksLike) {
    // The second header: no bracket; no bracket and stray carriage returns
    // (the readers take one off the line's end, then the blanks).
    for (const char* header : {"[FindByFilter_open\n", "[FindByFilter_gone\r\r\n", "[FindByFilter_gone\r \r\n"})
    for (const bool busMonitor : {true, false}) {
        SCOPED_TRACE(std::string(header) + (busMonitor ? " bus monitor" : " trace view"));
        ScopedTempFolder folder;
        const std::string path = folder.File("FindByFilter_BM.ini");
        {
            std::ofstream out(path, std::ios::binary);
            out << "[FindByFilter_gone]\n0 = a\ncriterion =0\n" << header << "0 = b\ncriterion =0\n";
        }
        FindByFilterGroups groups;
        FindByFilterFileState state;
        state.groups = &groups;
        state.memoryGroupsWin = busMonitor;
        ReadFindByFilterFile(path, state, {});
        // Both sections must have been read as separate groups; otherwise erasing "gone" would not
        // leave one behind to check.
        ASSERT_EQ(groups.size(), 2u);
        groups.erase("gone");
        ASSERT_TRUE(ExportGroups(path, state));
        FindByFilterGroups again;
        // Points the state at an empty map, so what is found next can come only from the exported
        // file and not from the groups in memory.
        state.groups = &again;
        ReadFindByFilterFile(path, state, {});
        ASSERT_EQ(again.size(), 1u);
        // The exact name taken from the odd header is left open; it only has to differ from the
        // removed one, and its condition "b" shows that the right section survived.
        EXPECT_NE(again.begin()->first, "gone");
        EXPECT_EQ(again.begin()->second.conditions, (std::vector<std::string>{"b"}));
    }
}
} // namespace
