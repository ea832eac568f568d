/*
 * Checks the way from trace text to event id, from the bottom up. EvvScanner cuts text into
 * tokens, TraceParser turns the tokens of each pattern line into transitions of a state table, and
 * Classify follows these with the tokens of a trace text. An event id is the 1-based line number
 * in the pattern file, so the cases with a "head" line expect their first real pattern as 2.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EvvScanner.h"
#include "TraceParser.h"

namespace {

// A token as the tests write it: kind, and its value as text.
struct ScanCase {
    std::string input;
    std::vector<std::string> tokens; // "int 5", "real 1.5", "id x1F", "str ab", "chr ;", "end", "any 0"
};

// Gives a token one readable form, so a whole token list can be compared at once and a mismatch
// prints clearly.
std::string Describe(const EvvToken& t) {
    switch (t.kind) {
    case EvvTokenKind::Integer:
        return "int " + std::to_string(t.integer);
    case EvvTokenKind::Real: {
        char buf[32];
        // %g drops trailing zeros, so 1e3 reads "real 1000" and .5 reads "real 0.5".
        std::snprintf(buf, sizeof buf, "real %g", t.real);
        return buf;
    }
    case EvvTokenKind::Identifier:
        return "id " + std::string(t.text);
    case EvvTokenKind::QuotedString:
        return "str " + std::string(t.text);
    case EvvTokenKind::Character:
        return std::string("chr ") + t.character;
    case EvvTokenKind::LineEnd:
        return "end";
    default:
        // The wildcards end up here and are told apart by their pattern number, 0 to 3.
        return "any " + std::to_string(t.PatternType());
    }
}

TEST(EvvScannerTest, TokenRulesLongestMatchEarlierRuleOnTies) {
    // The longest match decides the kind. 101B is binary 5 and 0777 is octal 511, but 0778 fits no
    // number rule in full and becomes an identifier. A sign works only with decimal digits, so
    // -0x1F stops after -0 and leaves x1F. A quoted string may not cross a line end; without its
    // closing quote, the quote is a plain character.
    const ScanCase cases[] = {
        {"101", {"int 101"}},
        {"101B", {"int 5"}},
        {"101b", {"int 5"}},
        {"09", {"id 09"}},
        {"1abc", {"id 1abc"}},
        {"0x1g", {"id 0x1g"}},
        {"0X1f", {"int 31"}},
        {"0778", {"id 0778"}},
        {"0777", {"int 511"}},
        {"0b101", {"id 0b101"}},
        {"-0x1F", {"int 0", "id x1F"}},
        {"+42 -7", {"int 42", "int -7"}},
        {"1.5f", {"real 1.5", "id f"}},
        {"12.34.56", {"real 12.34", "real 0.56"}},
        {"1e3 2.E-1 .5", {"real 1000", "real 0.2", "real 0.5"}},
        {"1e", {"id 1e"}},
        {"a\rb", {"id a", "chr \r", "id b"}},
        {"a\r\nb\nc", {"id a", "end", "id b", "end", "id c"}},
        {"\"ab cd\" x", {"str ab cd", "id x"}},
        {"\"ab\ncd\"", {"chr \"", "id ab", "end", "id cd", "chr \""}},
        {"\"open x", {"chr \"", "id open", "id x"}},
        {"%integer% %DOUBLE% %String% %KEYWORD% %other%",
         {"any 0", "any 1", "any 2", "any 3", "chr %", "id other", "chr %"}},
        {"x;y\t=", {"id x", "chr ;", "id y", "chr ="}},
        {"-", {"chr -"}},
        {".", {"chr ."}},
    };
    for (const ScanCase& c : cases) {
        std::vector<std::string> got;
        // The second argument keeps line ends as tokens.
        for (const EvvToken& t : EvvScanner::ScanAll(c.input, true))
            got.push_back(Describe(t));
        EXPECT_EQ(got, c.tokens) << "input: " << c.input;
    }
}

TEST(EvvScannerTest, TheTwoNumberingsAndTheTextScannerSkipsLineEnds) {
    const auto tokens = EvvScanner::ScanAll("%INTEGER% %DOUBLE% %STRING% %KEYWORD% 1 1.0 \"s\" w ;\n", true);
    ASSERT_EQ(tokens.size(), 10u);
    // In patterns the wildcards come first, 0 to 3, then the literals from 4 and the line end at
    // 9. In texts the literals come first, 0 to 4, and the wildcards follow from 5. An integer in
    // a text is therefore 0, the number of %INTEGER% in a pattern, and adding 4 gives its literal
    // pattern number.
    const int pattern[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    const int text[] = {5, 6, 7, 8, 0, 1, 2, 3, 4};
    for (size_t i = 0; i < tokens.size(); ++i)
        EXPECT_EQ(tokens[i].PatternType(), pattern[i]) << i;
    // Stops before the tenth token, the line end, which has no expected text number here.
    for (size_t i = 0; i < 9; ++i)
        EXPECT_EQ(tokens[i].TextType(), text[i]) << i;
    EXPECT_EQ(EvvScanner::ScanAll("a\nb\r\n", false).size(), 2u);
}

TEST(EvvScannerTest, LongTextsAreCutTo255) {
    // Longer than the limit. The single token expected below shows that the cut-off rest is
    // dropped and does not start a second token.
    const std::string word(300, 'w');
    const auto ident = EvvScanner::ScanAll(word, false);
    ASSERT_EQ(ident.size(), 1u);
    EXPECT_EQ(ident[0].text.size(), 255u);
    const auto quoted = EvvScanner::ScanAll("\"" + word + "\"", false);
    ASSERT_EQ(quoted.size(), 1u);
    // The closing quote is still found although it lies beyond the 255 characters kept.
    EXPECT_EQ(quoted[0].kind, EvvTokenKind::QuotedString);
    EXPECT_EQ(quoted[0].text.size(), 255u);
}

struct MatchCase {
    const char* name;
    std::string file;
    std::string text;
    int32_t event; // 0: unclassified
};

TEST(TraceParserTest, ClassifiesTextsByTheirBeginning) {
    const std::string longName(300, 'L');
    const MatchCase cases[] = {
        {"wildcard before literal", "head\nX %INTEGER%\nX 5\n", "X 5", 2},
        {"identifiers ignore case", "head\nX 5\n", "x 5", 2},
        {"a real never matches an integer", "head\nX 5\n", "X 5.0", 0},
        {"trailing words ignored", "head\nRACH %INTEGER% %INTEGER%\n", "RACH 12 7 more words here", 2},
        {"colour suffix is part of the pattern", "head\nPCH 5 ; 2\n", "PCH 5", 0},
        {"colour suffix matched", "head\nPCH 5 ; 2\n", "PCH 5;2 x", 2},
        {"empty file", "", "anything", 0},
        {"text shorter than the pattern", "head\nA B C\n", "A B", 0},
        {"empty text", "head\nA\n", "", 0},
        {"prefix line alone", "head\nA\nA B\n", "A C", 2},
        {"prefix line, longer text", "head\nA\nA B\n", "A B", 3},
        {"later line is a prefix", "head\nA B\nA\n", "A", 3},
        {"later line is a prefix, longer text", "head\nA B\nA\n", "A B", 2},
        {"repeated line keeps the first id", "head\nA B\nA B\n", "A B", 2},
        {"line 1 matches too", "HEAD 1\nA\n", "HEAD 1", 1},
        {"character case counts", "head\nA ;\n", "A ;", 2},
        {"wildcards in a text match nothing", "head\nA %INTEGER%\n", "A %INTEGER%", 0},
        {"string wildcard", "head\nS %STRING%\n", "S \"x y\"", 2},
        {"keyword wildcard", "head\nK %KEYWORD%\n", "K abc", 2},
        {"double wildcard", "head\nD %DOUBLE%\n", "D 1.25", 2},
        {"long line keeps later names aligned", "head\n" + longName + "\nB\n", "B", 3},
    };
    for (const MatchCase& c : cases) {
        TraceParser parser;
        parser.LoadPatterns(c.file);
        // Starts at 0 and a miss is compared as 0, the value for unclassified. Each case has its
        // own parser, so no pattern carries over.
        int32_t id = 0;
        const bool hit = parser.Classify(c.text, &id);
        EXPECT_EQ(hit ? id : 0, c.event) << c.name;
    }
}

TEST(TraceParserTest, EventNamesAndColours) {
    TraceParser parser;
    parser.LoadPatterns("head line\nRACH %INTEGER% %INTEGER%\nPCH 5;2\nNEG 1 ; -3\nP4\nP5\nP6\nP7\nP8\nP9\nP10\n"
                        "\nAFTER x\n");
    const auto& events = parser.Events();
    ASSERT_EQ(events.size(), 10u);
    EXPECT_EQ(events.at(2).name, "RACH");
    EXPECT_EQ(events.at(2).colour, 0);
    EXPECT_EQ(events.at(3).name, "PCH");
    EXPECT_EQ(events.at(3).colour, 2);
    EXPECT_EQ(events.at(4).colour, -3);
    EXPECT_EQ(events.at(11).name, "P10");
    // RACH and P10 both lack a colour suffix yet have colours 0 and 1, so the default is not one
    // constant.
    EXPECT_EQ(events.at(11).colour, 1);
    // GetEvent returns the colour, and 0 for an unknown id.
    EXPECT_EQ(parser.GetEvent(4), -3);
    EXPECT_EQ(parser.GetEvent(99), 0);
    // Neither the head line nor the line after the blank one gets a name, although both can be
    // matched as patterns.
    EXPECT_FALSE(events.count(1));
    EXPECT_FALSE(events.count(13));
    // Lines after the first line without a word still add patterns.
    int32_t id = 0;
    ASSERT_TRUE(parser.Classify("AFTER x", &id));
    EXPECT_EQ(id, 13);
}

TEST(TraceParserTest, AThreeHundredCharacterLineKeepsNamesAligned) {
    // At 305 characters the line is longer than a token may be; it must still count as one line,
    // or SECOND and THIRD would slip to other ids.
    const std::string longLine = "LONG " + std::string(300, 'x');
    TraceParser parser;
    parser.LoadPatterns("head\n" + longLine + "\nSECOND 1\nTHIRD 2\n");
    ASSERT_EQ(parser.Events().size(), 3u);
    EXPECT_EQ(parser.Events().at(3).name, "SECOND");
    EXPECT_EQ(parser.Events().at(4).name, "THIRD");
    int32_t id = 0;
    ASSERT_TRUE(parser.Classify("THIRD 2", &id));
    EXPECT_EQ(parser.Events().at(id).name, "THIRD");
}

TEST(TraceParserTest, FortyNineStatesAreTheLimit) {
    // A line of n tokens needs states 1..n.
    auto lineOf = [](int n) {
        // lineOf(3) gives "t0 t1 t2 ", distinct words, so each token needs a transition of its
        // own.
        std::string line;
        for (int i = 0; i < n; ++i)
            line += "t" + std::to_string(i) + " ";
        return line;
    };
    TraceParser ok;
    // Lines share states by depth: head and one_more end in state 1, which the long line uses as
    // well. The 49 tokens and the start state 0 make the 50 states checked below.
    ok.LoadPatterns("head\n" + lineOf(49) + "\none_more\n");
    EXPECT_FALSE(ok.TableFull());
    ASSERT_NE(ok.Table(), nullptr);
    EXPECT_EQ(ok.Table()->StatesInUse(), 50);
    int32_t id = 0;
    ASSERT_TRUE(ok.Classify(lineOf(49), &id));
    EXPECT_EQ(id, 2);

    TraceParser over;
    // One token more overflows the table, and the load is dropped as a whole: no table and no
    // names, not even for the short lines. Classify then returns false even with a null id
    // pointer.
    over.LoadPatterns("head\n" + lineOf(50) + "\nNAME x\n");
    EXPECT_TRUE(over.TableFull());
    EXPECT_EQ(over.Table(), nullptr);
    EXPECT_TRUE(over.Events().empty());
    EXPECT_FALSE(over.Classify("t0", nullptr));
}

TEST(TraceParserTest, LoadsTheFileTheSearchFindsAndFailsWithoutOne) {
    // The parser is given its file search as a function; an empty path means that nothing was
    // found.
    TraceParser missing([](const std::string&) { return std::string(); });
    EXPECT_FALSE(missing.LoadPatternFile());
    TraceParser unreadable([](const std::string&) { return std::string("/nonexistent/dir/evv.pd"); });
    EXPECT_FALSE(unreadable.LoadPatternFile());
    // The path found is kept although opening it failed.
    EXPECT_EQ(unreadable.FileName(), "/nonexistent/dir/evv.pd");
}

TEST(TraceParserTest, FindOrAddSharesEqualTransitions) {
    StateTable table(5);
    // Every second token repeats the one before it except for 5 and 5.0, which differ in kind.
    // Words and quoted strings compare without case, so ten tokens give six transitions.
    const auto tokens = EvvScanner::ScanAll("Ab aB 5 5.0 \"q\" \"Q\" %INTEGER% %INTEGER% ; ;", false);
    std::vector<size_t> indexes;
    for (const EvvToken& t : tokens)
        indexes.push_back(FindOrAddTransition(table, 1, t, 7));
    EXPECT_EQ(indexes, (std::vector<size_t>{0, 0, 1, 2, 3, 3, 4, 4, 5, 5}));
    EXPECT_EQ(table.List(1).size(), 6u);
    EXPECT_EQ(table.List(1)[0].eventId, 7);
    // The first spelling stays when a later token shares the transition.
    EXPECT_EQ(table.List(1)[0].text, "Ab");
}

} // namespace
