// The enabling and check rules of the tool and configuration commands,
// compared with the rule table over every state, mode, document and
// bus-monitor capability.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CommandRules.h"
#include "MainCommandIds.h"

namespace {

// Compares the answers of EvaluateCommand with rules written out a second time in the tests. The
// first test walks rows of command ids, an enabling predicate and an optional check-mark
// predicate, trying 9 states, 8 modes and both values of two flags, so 288 contexts for each id.
// The second test runs a short case list for the external command items. LiveModeOf is the mode
// condition two of the rows share; within the tested range it fails only for modes 0 and 6.
bool LiveModeOf(int mode) { return (mode >= 1 && mode <= 5) || mode == 7; }

struct RuleRow {
    const char* name;
    // The ids in one row share one rule; a command whose rule differs needs its own row.
    std::vector<int> ids;
    std::function<bool(const CommandContext&)> enabled;
    std::function<bool(const CommandContext&)> checked; // null: no check mark
};

TEST(ToolCommandRules, TableOverEveryStateModeDocumentAndCapability) {
    const std::vector<RuleRow> table = {
        {"Open", {kCmdOpen},
         [](const CommandContext& c) {
             return c.state == 0 || c.state == 1 || c.state == 2 || c.state == 5 || c.state == 6;
         },
         [](const CommandContext& c) { return c.state == 2; }},
        {"connected target tools",
         {kCmdRetrieveException, kCmdRetrieveStatistics, kCmdStaticRegisterRw, kCmdSmartPhoneLogging,
          kCmdWatchdogEnable, kCmdWatchdogDisable},
         [](const CommandContext& c) { return c.state == 3 && LiveModeOf(c.mode); }, nullptr},
        {"records of an open log", {kCmdShowStatistics, kCmdShowException},
         [](const CommandContext& c) { return c.state == 2 && LiveModeOf(c.mode); }, nullptr},
        {"Config Bus Monitor", {kCmdConfigBusMonitor},
         [](const CommandContext& c) { return c.hasDocument && c.state != 0 && c.capTarskBusMonitor; }, nullptr},
        {"Display Bus Monitor", {kCmdDisplayBusMonitor},
         [](const CommandContext& c) { return c.state != 0 && c.state != 3 && c.capTarskBusMonitor; }, nullptr},
    };
    for (const RuleRow& row : table) {
        for (int id : row.ids) {
            // States 4, 7 and 8 are tried although no row names them: Open must be off there,
            // while Display Bus Monitor must be on whenever the capability is set.
            for (int state = 0; state <= 8; ++state) {
                for (int mode = 0; mode <= 7; ++mode) {
                    for (bool doc : {false, true}) {
                        for (bool busMonitor : {false, true}) {
                            CommandContext c;
                            c.state = state;
                            c.mode = mode;
                            c.hasDocument = doc;
                            c.capTarskBusMonitor = busMonitor;
                            const CommandState s = EvaluateCommand(id, c);
                            // The trace lasts until the end of the loop body, so a failure in
                            // either expectation names the exact combination.
                            SCOPED_TRACE(std::string(row.name) + " id " + std::to_string(id) + " state " +
                                         std::to_string(state) + " mode " + std::to_string(mode) + " doc " +
                                         std::to_string(doc) + " bm " + std::to_string(busMonitor));
                            EXPECT_EQ(s.enabled, row.enabled(c));
                            // An empty std::function tests as false, so the check mark is not
                            // compared for rows that pass nullptr.
                            if (row.checked)
                                EXPECT_EQ(s.checked, row.checked(c));
                        }
                    }
                }
            }
        }
    }
}

TEST(ToolCommandRules, ExternalCommandItemsByMarkOrOpenLog) {
    struct Case {
        std::string text;
        int state;
        bool enabled;
    };
    // The mark "(o)" enables an item without an open log, but only at the very start of the text:
    // the indented one is off in state 3. Unmarked items need state 2.
    const std::vector<Case> cases = {
        {"(o)Notepad", 0, true}, {"(o)Notepad", 3, true}, {"Viewer", 2, true},
        {"Viewer", 3, false},    {"Viewer", 0, false},    {" (o)Indented", 3, false},
    };
    for (const Case& c : cases) {
        CommandContext context;
        context.state = c.state;
        // With one name in the list, kCmdExternalFirst is its item and the next id already lies
        // beyond the end.
        context.externalCommandNames = {c.text};
        EXPECT_EQ(EvaluateCommand(kCmdExternalFirst, context).enabled, c.enabled) << c.text << " " << c.state;
        // An item beyond the list is only enabled on an open log.
        EXPECT_EQ(EvaluateCommand(kCmdExternalFirst + 1, context).enabled, c.state == 2);
    }
}

} // namespace
