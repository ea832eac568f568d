/*
 * Checks how start-up arguments become actions, how an automation word becomes mode commands, and
 * which window class names are tried for a registration. DispatchCommandLine turns the argument
 * list into an ordered list of StartAction values, while AutomationStartFor combines a word with
 * two switches. Both return plain data, so the tests compare results without starting the
 * application.
 */
#include <gtest/gtest.h>

#include "CommandLineDispatch.h"
#include "ModeCommands.h"

namespace {

using Kind = StartAction::Kind;

struct DispatchCase {
    std::vector<std::string> args;
    std::vector<StartAction> expected;
};

TEST(CommandLineDispatchTest, ArgumentsBecomeActions) {
    // Extensions are compared with case, so .LMG and .Lmg give no action. The ending _PC or _pc
    // works in these two spellings but not as _Pc.
    const DispatchCase cases[] = {
        {{}, {}},
        {{"/logs/a.lmg"}, {{Kind::OpenLog, "/logs/a.lmg"}}},
        {{"/logs/a.LMG"}, {}},
        {{"/logs/a.Lmg"}, {}},
        {{"w.csw"}, {{Kind::OpenWorkspace, "w.csw"}}},
        {{"bench.ini"}, {{Kind::RunAutomationFile, "bench.ini"}}},
        {{"/db/target_PC"}, {{Kind::HalvexUtLogging, "/db/target_PC"}}},
        {{"/db/target_pc"}, {{Kind::HalvexUtLogging, "/db/target_pc"}}},
        {{"/db/target_Pc"}, {}},
        {{"/db/x_PC.lmg"}, {{Kind::OpenLog, "/db/x_PC.lmg"}}},
        // An extension that is not one of the three still stops the "_pc" rule.
        {{"/db/x_PC.txt"}, {}},
        {{"_pc"}, {{Kind::HalvexUtLogging, "_pc"}}},
        // The class after -reg is the file argument when nothing comes first.
        {{"-reg", "Meridian"}, {{Kind::RegisterWindow, "Meridian"}}},
        {{"-reg", "MeridianClassName"}, {{Kind::RegisterWindow, "MeridianClassName"}}},
        {{"a.lmg", "-reg", "Hub"}, {{Kind::OpenLog, "a.lmg"}, {Kind::RegisterWindow, "Hub"}}},
        {{"-reg", "A", "-reg", "B"}, {{Kind::RegisterWindow, "A"}, {Kind::RegisterWindow, "B"}}},
        {{"-reg"}, {}},
        {{"-x", "-reg"}, {}},
        // "-REG" is an option, but not the registration option.
        {{"-REG", "Hub"}, {}},
    };
    for (const auto& c : cases) {
        // The first element stands for the program's own name, as in main, and must not turn into
        // an action.
        std::vector<std::string> argv{"lumbrix"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        std::string joined;
        for (const auto& a : c.args)
            joined += a + " ";
        SCOPED_TRACE(joined);
        EXPECT_EQ(DispatchCommandLine(argv), c.expected);
    }
}

TEST(CommandLineDispatchTest, AutomationModeWords) {
    struct Case {
        std::string word;
        bool autoConnect;
        bool hasDb;
        std::vector<int> commands;
        bool batch;
        bool connect;
        bool error;
    };
    // OpenDump asks for the batch with or without a database, but switches to Logging only with
    // one, and never connects. An empty word means Logging. Other words, including dnt in lower
    // case, give no command and come back as the error text.
    const Case cases[] = {
        {"OpenDump", true, true, {kCmdModeLogging}, true, false, false},
        {"OpenDump", true, false, {}, true, false, false},
        {"UnitTestonTarget", true, false, {kCmdModeUnitTestOnTarget}, false, true, false},
        {"L1Validation", false, true, {kCmdModeL1Validation}, false, false, false},
        {"DNT", true, true, {kCmdModeDnt}, false, true, false},
        {"", true, true, {kCmdModeLogging}, false, true, false},
        {"", false, true, {kCmdModeLogging}, false, false, false},
        {"Mode is not one of ...", true, true, {}, false, false, true},
        {"dnt", true, true, {}, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        const AutomationStart s = AutomationStartFor(c.word, c.autoConnect, c.hasDb);
        EXPECT_EQ(s.commands, c.commands);
        EXPECT_EQ(s.runDumpBatch, c.batch);
        EXPECT_EQ(s.connect, c.connect);
        EXPECT_EQ(!s.errorText.empty(), c.error);
        if (c.error) {
            EXPECT_EQ(s.errorText, c.word);
        }
    }
}

// The name is tried as given first and then with ClassName added; a name that already ends that
// way is not extended again.
TEST(CommandLineDispatchTest, RegisterClassCandidates) {
    EXPECT_EQ(RegisterClassCandidates("Meridian"),
              (std::vector<std::string>{"Meridian", "MeridianClassName"}));
    EXPECT_EQ(RegisterClassCandidates("MeridianClassName"), (std::vector<std::string>{"MeridianClassName"}));
}

} // namespace
