// The RAZE configuration without a window: result texts, the controls'
// rules, the frame-number settings and the commands through fake callbacks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "McuConfigRules.h"
#include "RazeTestSupport.h"
#include "TargetCapability.h"

namespace {

// What the fake callbacks answer and what they were asked.
struct McuFakeTarget {
    // The defaults describe a target that accepts each command, so a test sets only the answers it
    // wants to differ.
    bool returns = true;
    int status = 0;
    bool headerReturns = true;
    int headerStatus = 0;
    std::vector<std::string> calls;
    std::vector<std::string> logged;
};
// The callbacks are plain functions without an object to keep state in, so their answers and
// records live here. SetUp resets it, or calls from one test would show up in the next.
McuFakeTarget g_mcuTarget;

// The call is recorded before the answer is given, so failing commands appear in calls as well.
bool McuFakeStartStop(bool start, bool fromMemoryDump, int& status) {
    g_mcuTarget.calls.push_back(std::string(start ? "start" : "stop") + (fromMemoryDump ? " memory" : " folder"));
    status = g_mcuTarget.status;
    return g_mcuTarget.returns;
}
// The status is written through the pointer unconditionally, so the caller has to pass a valid one
// even for a query that doesn't wait.
bool McuFakeHeader(void* buffer, int& /*length*/, bool wait, int* status) {
    g_mcuTarget.calls.push_back(std::string("header") + (buffer ? " buffer" : " null") + (wait ? " wait" : " send"));
    *status = g_mcuTarget.headerStatus;
    return g_mcuTarget.headerReturns;
}
bool McuFakePowerOn(bool enable, int& status) {
    g_mcuTarget.calls.push_back(enable ? "power-on enable" : "power-on disable");
    status = g_mcuTarget.status;
    return g_mcuTarget.returns;
}
void McuFakeLog(const std::string& text) {
    g_mcuTarget.logged.push_back(text);
}

class McuConfigTest : public testing::Test {
protected:
    // Some tests also call this by hand between the cases of a loop. It restores the target's
    // answers and the callbacks in args, but not shown or capability, which such a loop must reset
    // itself.
    void SetUp() override {
        g_mcuTarget = {};
        args.capability = &capability;
        args.startStop = &McuFakeStartStop;
        args.queryHeader = &McuFakeHeader;
        args.powerOn = &McuFakePowerOn;
        args.log = &McuFakeLog;
    }
    // Built from args as they stand at the call, so a test changes the callbacks first. The lambda
    // captures the fixture, and the result must not outlive it.
    McuConfigActions Actions() {
        return McuConfigActions(args, [this](const std::string& text) { shown.push_back(text); });
    }

    TargetCapability capability;
    McuConfigArgs args;
    std::vector<std::string> shown;
};

// These texts are compared whole, so their wording and the \r\n line ends are part of what is
// checked.
const char* const kCantSend = "Can't to send the command.\r\nPlease see [View] -> [Lumbrix information].\r\n";
const char* const kWrongReport =
    "Received wrong report data.\r\nPlease see the return_code in [View] -> [Lumbrix information].\r\n";
const char* const kTimeout =
    "Timeout. The operation may be not successful.\r\nPlease set filter all off and try again\r\n";

// Status 3 shares the text of status 0 here; the commands put their own not-supported text in its
// place. Values outside 0 to 3 give an empty string.
TEST(McuConfigTextTest, ErrorTextOfEveryStatus) {
    EXPECT_EQ(McuErrorText(0), kCantSend);
    EXPECT_EQ(McuErrorText(1), kWrongReport);
    EXPECT_EQ(McuErrorText(2), kTimeout);
    EXPECT_EQ(McuErrorText(3), kCantSend);
    EXPECT_EQ(McuErrorText(4), "");
    EXPECT_EQ(McuErrorText(-1), "");
}

// Every command with every status, true and false: what the box shows and
// the information log gets.
TEST_F(McuConfigTest, ResultOfEveryCommandAndStatus) {
    // The field notSupported is the text expected for status 3, and logSuffix is what the log line
    // gets beyond the text shown.
    struct Case {
        McuConfigCommand command;
        const char* succeeded;
        const char* failed;
        const char* notSupported;
        const char* call;
        const char* logSuffix;
    };
    const Case cases[] = {
        {McuConfigCommand::Start, "Start RAZE succeeded.", "Start RAZE failed.",
         "RAZE: Dynamic enable RAZE is not supported.\r\n", "start memory", " (From memory dump)"},
        {McuConfigCommand::Stop, "Stop RAZE succeeded.", "Stop RAZE failed.",
         "RAZE: Dynamic disable RAZE is not supported.\r\n", "stop memory", ""},
        {McuConfigCommand::EnablePowerOn, "Enable RAZE by default succeeded.", "Enable RAZE by default failed.",
         "RAZE: Enable RAZE by default is not supported.\r\n", "power-on enable", ""},
        {McuConfigCommand::DisablePowerOn, "Disable RAZE by default succeeded.", "Disable RAZE by default failed.",
         "RAZE: Disable RAZE by default is not supported.\r\n", "power-on disable", ""},
    };
    // Four commands, two return values and four statuses make 32 combinations.
    for (const Case& c : cases) {
        for (bool returns : {true, false}) {
            for (int status = 0; status <= 3; ++status) {
                SCOPED_TRACE(std::string(c.call) + " returns " + std::to_string(returns) + " status " +
                             std::to_string(status));
                SetUp();
                shown.clear();
                g_mcuTarget.returns = returns;
                g_mcuTarget.status = status;
                McuConfigActions actions = Actions();
                // Source 0 means the memory dump; for the power-on setting 1 enables and 2
                // disables.
                switch (c.command) {
                case McuConfigCommand::Start:
                    actions.Start(0);
                    break;
                case McuConfigCommand::Stop:
                    actions.Stop(0);
                    break;
                case McuConfigCommand::EnablePowerOn:
                    actions.SetPowerOn(1);
                    break;
                case McuConfigCommand::DisablePowerOn:
                    actions.SetPowerOn(2);
                    break;
                }
                // The position in this list is the status, so the command's own text has to stay
                // at index 3.
                const std::vector<std::string> errors{kCantSend, kWrongReport, kTimeout, c.notSupported};
                // The return value decides, except that status 3 always means failure. For Start,
                // true with status 2 is still "Start RAZE succeeded.", false with status 2 is the
                // failure line followed by the timeout text, and true with status 3 is the failure
                // line followed by the not-supported text.
                const std::string expected = returns && status != 3
                                                 ? std::string(c.succeeded)
                                                 : std::string(c.failed) + "\r\n" + errors[status];
                EXPECT_EQ(g_mcuTarget.calls, std::vector<std::string>{c.call});
                EXPECT_EQ(shown, std::vector<std::string>{expected});
                // The suffix is appended to failures too, so a failed start is still logged with
                // its source, while the box never shows it.
                EXPECT_EQ(g_mcuTarget.logged, std::vector<std::string>{expected + c.logSuffix});
            }
        }
    }
}

// A missing callback gives the bare not-supported text, without the "failed" line that status 3
// puts before it, and leaves the log untouched.
TEST_F(McuConfigTest, WithoutCallbacksTheNotSupportedTextsAndNoLog) {
    args.startStop = nullptr;
    args.powerOn = nullptr;
    McuConfigActions actions = Actions();
    actions.Start(0);
    actions.Stop(0);
    actions.SetPowerOn(1);
    actions.SetPowerOn(2);
    // Choice 0 asks for a selection even though the callback is missing too, so the choice is
    // checked before the callback.
    actions.SetPowerOn(0);
    EXPECT_EQ(shown, (std::vector<std::string>{kMcuStartNotSupported, kMcuStopNotSupported, kMcuEnableNotSupported,
                                               kMcuDisableNotSupported, "Please select Enable or Disable"}));
    EXPECT_TRUE(g_mcuTarget.calls.empty());
    EXPECT_TRUE(g_mcuTarget.logged.empty());
}

// The source switch (flag 35) chooses memory dump or log folder for start
// and stop; without it the data stays in memory whatever is selected.
TEST_F(McuConfigTest, SourceOfStartAndStop) {
    // The same source value 1 is used before and after the flag is set: the first two calls must
    // still go to memory, the next two to the folder.
    Actions().Start(1);
    Actions().Stop(1);
    capability.Set(TargetCapability::kTarskRamRazeSwitch);
    Actions().Start(1);
    Actions().Stop(1);
    Actions().Start(0);
    EXPECT_EQ(g_mcuTarget.calls,
              (std::vector<std::string>{"start memory", "stop memory", "start folder", "stop folder", "start memory"}));
    // Index 2 is the third command, the first one given after the flag was set. Only a start names
    // its source in the log; the stop after it has no suffix.
    EXPECT_EQ(g_mcuTarget.logged[2], "Start RAZE succeeded. (From log folder)");
    EXPECT_EQ(g_mcuTarget.logged[3], "Stop RAZE succeeded.");
}

// With flag 32 a start (whatever its result) asks for the header, send only.
TEST_F(McuConfigTest, HeaderQueryAfterStartWithFlag32) {
    struct Case {
        bool tarsk;
        bool startReturns;
        bool headerCallback;
        bool headerReturns;
        int headerStatus;
        std::vector<std::string> calls;
        const char* extraShown;
    };
    // The query is judged more strictly than the start: a true return with header status 2 counts
    // as a failure, while a start with status 2 succeeds. The second text appears only when the
    // query goes wrong, and a missing callback has a text of its own.
    const Case cases[] = {
        {false, true, true, true, 0, {"start memory"}, nullptr},
        {true, true, true, true, 0, {"start memory", "header null send"}, nullptr},
        {true, false, true, true, 0, {"start memory", "header null send"}, nullptr},
        {true, true, true, false, 0, {"start memory", "header null send"}, "Failed to query RAZE header"},
        {true, true, true, true, 2, {"start memory", "header null send"}, "Failed to query RAZE header"},
        {true, true, false, true, 0, {"start memory"}, "RAZE: Get RAZE header is not supported.\r\n"},
    };
    for (const Case& c : cases) {
        SetUp();
        shown.clear();
        // The capability survives the SetUp call above, so it is set or cleared for each case.
        if (c.tarsk)
            capability.Set(TargetCapability::kTarskEnabled);
        else
            capability.Clear();
        g_mcuTarget.returns = c.startReturns;
        g_mcuTarget.headerReturns = c.headerReturns;
        g_mcuTarget.headerStatus = c.headerStatus;
        // The next round's SetUp puts the callback back.
        if (!c.headerCallback)
            args.queryHeader = nullptr;
        Actions().Start(0);
        EXPECT_EQ(g_mcuTarget.calls, c.calls);
        // This has to stop the test on a mismatch, because shown[1] is read below.
        ASSERT_EQ(shown.size(), c.extraShown ? 2u : 1u);
        if (c.extraShown) {
            EXPECT_EQ(shown[1], c.extraShown);
        }
    }
}

// enableBtn by the flags 13, 18, 35 and the three arguments.
TEST(McuConfigControlsTest, EnableRules) {
    struct Case {
        std::vector<int> flags;
        bool dynamic, stop, powerOn;
        bool startOn, stopOn, powerOnOn, sourceOn;
    };
    // The rows amount to this: start needs flag 13, stop needs flag 18 and its own argument, the
    // source needs flag 35, and the power-on controls need only their argument. The dynamic
    // argument must be true for each of them, so the third row turns everything off despite having
    // the three flags.
    const Case cases[] = {
        {{}, true, true, true, false, false, true, false},
        {{13, 18, 35}, true, true, true, true, true, true, true},
        {{13, 18, 35}, false, true, true, false, false, false, false},
        {{13, 18, 35}, true, false, true, true, false, true, true},
        {{13, 18, 35}, true, true, false, true, true, false, true},
        {{13}, true, true, true, true, false, true, false},
        {{18}, true, true, true, false, true, true, false},
        {{35}, true, true, true, false, false, true, true},
        {{13, 18, 35}, false, false, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        TargetCapability capability;
        for (int f : c.flags)
            capability.Set(static_cast<uint32_t>(f));
        // The last argument comes back as frameNoVisible, whatever the flags are.
        const McuConfigControls got = McuControlsFor(&capability, c.dynamic, c.stop, c.powerOn, true);
        SCOPED_TRACE(testing::Message() << "flags " << c.flags.size() << " dynamic " << c.dynamic << " stop "
                                        << c.stop << " power-on " << c.powerOn);
        EXPECT_EQ(got.startEnabled, c.startOn);
        EXPECT_EQ(got.stopEnabled, c.stopOn);
        EXPECT_EQ(got.powerOnComboEnabled, c.powerOnOn);
        EXPECT_EQ(got.powerOnSetEnabled, c.powerOnOn);
        EXPECT_EQ(got.sourceEnabled, c.sourceOn);
        EXPECT_TRUE(got.frameNoVisible);
    }
    // A null capability is accepted.
    EXPECT_FALSE(McuControlsFor(nullptr, true, true, true, false).frameNoVisible);
    // Stop depends here on the source alone: off for 0, the memory dump, and on for 1, the log
    // folder.
    EXPECT_FALSE(McuStopEnabledForSource(0));
    EXPECT_TRUE(McuStopEnabledForSource(1));
}

// "Irq_Code_Def_Enum" hides the frame-number controls and sets the IRQ
// value; the new clock (flag 10) alone hides them and turns the switch off.
TEST(McuConfigFrameNoTest, SettingsFromTheDatabase) {
    struct Case {
        const char* irqEnum; // enumerators of "Irq_Code_Def_Enum", null: absent
        bool newClock;
        bool shown;
        int frameNoSwitch;
        int frameIrqCode;
    };
    // The enumeration wins over the new clock: with both present the switch becomes 1, not 0. The
    // code comes from the CTIRQ1 enumerator, hence 21 and not 3 in the third row; without that
    // enumerator the controls are still hidden and the switch is still 1, but the code stays as it
    // was.
    const Case cases[] = {
        {nullptr, false, true, 7, 9},
        {nullptr, true, false, 0, 9},
        {"Enum_IRQ_CTIRQ0_CODE = 3, Enum_IRQ_CTIRQ1_CODE = 21", false, false, 1, 21},
        {"Enum_IRQ_CTIRQ1_CODE = 33", true, false, 1, 33},
        {"Enum_IRQ_OTHER = 5", false, false, 1, 9},
    };
    for (const Case& c : cases) {
        TestTypeDb& db = raze_test::UseDatabase(nullptr);
        if (c.irqEnum)
            db.Enum("Irq_Code_Def_Enum", c.irqEnum);
        TargetCapability capability;
        if (c.newClock)
            capability.Set(TargetCapability::kRazeNewClockEnable);
        // The start values 7 and 9 are ones that no case assigns, so a setting left alone can be
        // told from one written.
        int frameNoSwitch = 7;
        int frameIrqCode = 9;
        EXPECT_EQ(McuApplyFrameNoSettings(&raze_test::FindEnum, &capability, frameNoSwitch, frameIrqCode), c.shown);
        EXPECT_EQ(frameNoSwitch, c.frameNoSwitch);
        EXPECT_EQ(frameIrqCode, c.frameIrqCode);
    }
    // The database is held outside this test, and without the reset the last case's enumeration
    // could reach later tests.
    raze_test::Database().reset();
}

} // namespace
