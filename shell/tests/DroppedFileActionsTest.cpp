// A file dropped on the main window: log, workspace, and the simulator
// database rule, as the command line treats the same names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CommandLineDispatch.h"

namespace {

using Kind = StartAction::Kind;

TEST(DroppedFileActions, ByNameTable) {
    struct Case {
        std::string name;
        std::vector<Kind> kinds;
    };
    const std::vector<Case> cases = {
        {"/logs/run_PC", {Kind::HalvexUtLogging}},
        {"/logs/run_pc", {Kind::HalvexUtLogging}},
        {"/logs/run_PC.lmg", {Kind::OpenLog}},
        {"/logs/trace.lmg", {Kind::OpenLog}},
        {"/ws/layout.csw", {Kind::OpenWorkspace}},
        {"/ws/my_pc.csw", {Kind::OpenWorkspace}},
        {"/ws/run_Pc", {}},
        {"/logs/run_PC.db", {Kind::HalvexUtLogging}}, // ".db": the fourth-last character is not '.'
        {"/logs/auto.ini", {}},                     // automation files only from the command line
        {"/logs/trace.LMG", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        const std::vector<StartAction> actions = DroppedFileActions(c.name);
        std::vector<Kind> kinds;
        for (const StartAction& action : actions) {
            kinds.push_back(action.kind);
            EXPECT_EQ(action.argument, c.name);
        }
        EXPECT_EQ(kinds, c.kinds) << c.name;
    }
}

} // namespace
