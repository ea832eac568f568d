// The filter commands typed in the console: the engine's filter model after
// each command and the filter frames the target received.
#include <regex>
#include <string>
#include <vector>

#include "ScriptTargetFixture.h"
#include "TestTargetDb.h"

namespace {

// The clock values differ on each run, so failure texts are matched by shape: any digits pass, but
// the wording, the closing "!" and the line end must fit exactly.
const std::string kSpanPattern = "Time:from \\d+:\\d+:\\d+ to \\d+:\\d+:\\d+!\r\n";

class TraceFilterCommandsTest : public ScriptTargetFixture {
protected:
    SapItem& Sap(int id) { return engine.filterSet.psSaps.at(id); }
    // Gives a reference into the engine's model, so tests can set a module's state as well as read
    // it. EXPECT_TRUE does not stop on an unknown name: the lookup then goes on with whatever
    // FindModuleId left in id.
    PsModuleItem& Module(const std::string& name) {
        int32_t id = 0;
        EXPECT_TRUE(engine.filterSet.FindModuleId(name, id));
        return engine.filterSet.psModules.at(id);
    }
    // The SAP filter frame's level bytes and its NVRAM marker.
    struct SapFrame {
        std::vector<uint8_t> levels;
        uint32_t index = 0;
    };
    // Later frames overwrite earlier ones, so the result describes the last SAP filter frame in
    // the list. Without such a frame the levels stay empty and the index 0, so check the frame
    // count or names first where that difference matters.
    SapFrame LastSapFrame(const std::vector<TstCommand>& sent) {
        SapFrame frame;
        for (const TstCommand& c : sent) {
            if (c.name != "TST_SET_PRIM_SAP_FILTER")
                continue;
            const Bytes body = c.Body();
            // The body holds twelve level bytes, one per SAP id, followed by a 32-bit
            // little-endian marker at offset 12; it must therefore be at least 16 bytes long. The
            // level of SAP 5 is levels[5].
            frame.levels.assign(body.begin(), body.begin() + 12);
            frame.index = LoadLe32(body.data() + 12);
        }
        return frame;
    }
};

// The order matters: one PS filter change goes out as these three frames, and the tests compare
// the names position by position.
const std::vector<std::string> kPsSends = {"TST_SET_PRIM_MOD_FILTER", "TST_SET_PS_TRC_FILTER",
                                           "TST_SET_PRIM_SAP_FILTER"};

TEST_F(TraceFilterCommandsTest, LogonStoresTheLevelAndSendsItsCode) {
    Start();
    struct Case {
        const char* level;
        uint8_t stored;
        uint8_t sent;
    };
    // The model keeps the number as typed while the frame carries another code: level 2 is stored
    // as 2 and sent as 3, level 12 is stored as 12 and sent as 15. Only level 1 looks the same in
    // both places.
    for (const Case& c : {Case{"2", 2, 3}, Case{"12", 12, 15}, Case{"1", 1, 1}, Case{"4", 4, 7}}) {
        SCOPED_TRACE(c.level);
        // Eval answers with the Tcl return code, a bar and the result text, so "0|" is success
        // with an empty result and "1|" starts an error.
        EXPECT_EQ(Eval(std::string("logon 5 ") + c.level), "0|");
        EXPECT_EQ(Sap(5).flags, c.stored);
        // Sent() hands over the frames that came since the previous call; otherwise the count of
        // three would fail on the second pass.
        const std::vector<TstCommand> sent = Sent();
        ASSERT_EQ(sent.size(), 3u);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(sent[i].name, kPsSends[i]);
        const SapFrame frame = LastSapFrame(sent);
        EXPECT_EQ(frame.levels[5], c.sent);
        EXPECT_EQ(frame.index, 0u); // saved into NVRAM
    }
    // By name as well.
    EXPECT_EQ(Eval("logon L1_RRC_SAP 3"), "0|");
    EXPECT_EQ(Sap(5).flags, 3);
}

TEST_F(TraceFilterCommandsTest, LogonRefusals) {
    Start();
    // The level stands at 2 before the refused lines and must still be 2 after all of them.
    Sap(5).flags = 2;
    struct Case {
        const char* line;
        const char* result;
    };
    // 0 and 13 lie just outside the levels 1 and 12 that the logon test above accepts. The "1-4"
    // is part of the expected text and not the range that is applied.
    const Case cases[] = {
        {"logon 5 13", "1|Sap level is between 1-4.\r\n"},
        {"logon 5 0", "1|Sap level is between 1-4.\r\n"},
        {"logon 5 256", "1|Sap level is between 1-4.\r\n"},
        {"logon 5 x", "1|Usage: logon <SAP number or SAP name> <logLevel>\r\n"},
        {"logon 5 2 6", "1|Please pair <SAP number or SAP name> and <logLevel> one by one!!!\r\n"},
        {"logon -notSaveNVRAM 5",
         "1|wrong # args: should be \"logon [-notSaveNVRAM] [<SAP number or SAP name> <logLevel>]\""},
        {"logon 5", "1|wrong # args: should be \"logon [-notSaveNVRAM] [<SAP number or SAP name> <logLevel>]\""},
        {"trapon NO_SUCH_SAP", "1|Wrong SAP Name or id.\r\n"},
        {"enabletrace MOD_NONE", "1|Wrong module name!\r\n"},
        {"logonall x", "1|Usage: logonall [-notSaveNVRAM] <logLevel>\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Eval(c.line), c.result);
        EXPECT_TRUE(Sent().empty());
    }
    EXPECT_EQ(Sap(5).flags, 2);
}

TEST_F(TraceFilterCommandsTest, AbsentSapKeepsEarlierPairsAndSendsNothing) {
    Start();
    Sap(5).flags = 0;
    // Pairs are applied from left to right: SAP 5 gets level 2, then 99 ends the command before
    // the send. The return code is still 0, so a script sees no Tcl error, and the model now holds
    // a level the target was not told.
    EXPECT_EQ(Eval("logon 5 2 99 3"), "0|SAP ID not exist\r\n");
    EXPECT_EQ(Sap(5).flags, 2);
    EXPECT_TRUE(Sent().empty());
    // The logoff text ends with a full stop and the logon text does not; both are compared
    // exactly.
    EXPECT_EQ(Eval("logoff 99"), "0|SAP ID not exist.\r\n");
    EXPECT_TRUE(Sent().empty());
}

TEST_F(TraceFilterCommandsTest, NotSaveNvramNeedsTheTargetFeature) {
    Start();
    // Without the feature the flag is not an error: the command answers with a notice, and the
    // filter still goes out with marker 0, the saving form.
    EXPECT_EQ(Eval("logon -notSaveNVRAM 5 2"),
              "0|Command logon -notSaveNVRAM is not supported for this load, and the filter setting will be saved "
              "into NVRAM.");
    EXPECT_EQ(LastSapFrame(Sent()).index, 0u);
    // From here on the hand-over reports the feature, so the same line gives an empty result and
    // the frame carries the non-zero marker.
    HandOver(true);
    EXPECT_EQ(Eval("logon -notSaveNVRAM 5 2"), "0|");
    EXPECT_EQ(LastSapFrame(Sent()).index, 0x2454E677u);
    EXPECT_EQ(Eval("logoffall -notSaveNVRAM"), "0|");
    EXPECT_EQ(LastSapFrame(Sent()).index, 0x2454E677u);
    for (const auto& [id, sap] : engine.filterSet.psSaps)
        EXPECT_EQ(sap.flags, 0) << id;
    EXPECT_EQ(Eval("logonall -notSaveNVRAM 3"), "0|");
    EXPECT_EQ(LastSapFrame(Sent()).index, 0x2454E677u);
    for (const auto& [id, sap] : engine.filterSet.psSaps)
        EXPECT_EQ(sap.flags, 3) << id;
    // The flag ahead of a module: the module is the next word.
    Module("MOD_MM").on = 1;
    EXPECT_EQ(Eval("disabletrace -notSaveNVRAM MOD_MM"), "0|");
    EXPECT_EQ(Module("MOD_MM").on, 0);
    EXPECT_EQ(Eval("disabletrace -notSaveNVRAM"), "1|Wrong module name!\r\n");
}

TEST_F(TraceFilterCommandsTest, TraceClassesOfAModule) {
    Start();
    EXPECT_EQ(Eval("enabletrace MOD_MM TRACE_ALLOFF"), "0|");
    // TRACE_ALLOFF on its own clears the sixteen class flags but leaves the module itself switched
    // on.
    EXPECT_EQ(Module("MOD_MM").on, 1);
    EXPECT_EQ(Module("MOD_MM").classOn, (std::array<uint8_t, 16>{}));
    EXPECT_EQ(SentNames(), kPsSends);
    // TRACE_ALLOFF with another word is a class name the list lacks.
    EXPECT_EQ(Eval("enabletrace MOD_MM TRACE_ALLOFF TRACE_FUNC"), "1|Error class name!\r\n");
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(Eval("enabletrace MOD_MM TRACE_FUNC TRACE_INFO"), "0|");
    std::array<uint8_t, 16> expected{};
    // TRACE_FUNC is class 0 and TRACE_INFO class 2 in the fixture's list. Naming classes selects
    // exactly those, so the other fourteen flags must be 0.
    expected[0] = expected[2] = 1;
    EXPECT_EQ(Module("MOD_MM").classOn, expected);
    // With no class named, all sixteen flags are set; the filled array also serves the
    // enabletraceall check at the end.
    EXPECT_EQ(Eval("enabletrace MOD_MM"), "0|");
    expected.fill(1);
    EXPECT_EQ(Module("MOD_MM").classOn, expected);
    EXPECT_EQ(Eval("disabletrace MOD_MM"), "0|");
    EXPECT_EQ(Module("MOD_MM").on, 0);
    EXPECT_EQ(Eval("disabletraceall"), "0|");
    for (const auto& [id, module] : engine.filterSet.psModules)
        EXPECT_EQ(module.on, 0) << id;
    EXPECT_EQ(Eval("enabletraceall"), "0|");
    for (const auto& [id, module] : engine.filterSet.psModules)
        EXPECT_EQ(module.classOn, expected) << id;
}

TEST_F(TraceFilterCommandsTest, AClassNamePastTheSixteenFlagsIsRefused) {
    // Numbering starts at the present list size, so each added name carries its own index:
    // TRACE_EXTRA_15 uses the last flag and TRACE_EXTRA_16 is the first name without one.
    // HandOver() has to follow, as it passes on the extended list.
    for (int i = static_cast<int>(traceClasses.size()); i < 17; ++i)
        traceClasses.push_back("TRACE_EXTRA_" + std::to_string(i));
    HandOver();
    Start();
    EXPECT_EQ(Eval("enabletrace MOD_MM TRACE_EXTRA_15"), "0|");
    EXPECT_EQ(Module("MOD_MM").classOn[15], 1);
    // Drops the frames of the accepted command, so that the empty check below speaks for the
    // refused one alone.
    Sent();
    // The model keeps what was set before the refused name.
    EXPECT_EQ(Eval("enabletrace MOD_MM TRACE_FUNC TRACE_EXTRA_16"), "1|Error class name!\r\n");
    EXPECT_EQ(Module("MOD_MM").classOn[0], 1);
    // Flag 15 was set by the first command. It is 0 now because the old selection is cleared
    // before the names are applied, even when a later name is refused.
    EXPECT_EQ(Module("MOD_MM").classOn[15], 0);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(TraceFilterCommandsTest, SelectedLayer1ClassesAddToTheOthers) {
    ASSERT_FALSE(engine.filterSet.l1Modules.empty());
    const L1ModuleEntry& module = engine.filterSet.l1Modules[0];
    ASSERT_GE(module.classes.size(), 3u);
    const std::string name = module.name, c1 = module.classes[1].name, c2 = module.classes[2].name;
    Start();
    // Reads the class flags from the engine anew on each call, so every comparison sees the state
    // after the latest command.
    auto flags = [&] {
        std::vector<int> on;
        for (const L1TraceClass& c : engine.filterSet.l1Modules[0].classes)
            on.push_back(c.on);
        return on;
    };
    EXPECT_EQ(Eval("enablel1trace " + name + " " + c1), "0|");
    EXPECT_EQ(flags(), (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(SentNames(), std::vector<std::string>{"TST_SET_L1_TRC_FILTER"});
    EXPECT_EQ(Eval("enableselectedl1trace " + name + " " + c2), "0|");
    EXPECT_EQ(flags(), (std::vector<int>{0, 1, 1}));
    // The plain command replaces the selection, turning {0, 1, 1} into {0, 0, 1}; the "selected"
    // forms change just the named class and keep the rest.
    EXPECT_EQ(Eval("enablel1trace " + name + " " + c2), "0|");
    EXPECT_EQ(flags(), (std::vector<int>{0, 0, 1}));
    EXPECT_EQ(Eval("disableselectedl1trace " + name + " " + c2), "0|");
    EXPECT_EQ(flags(), (std::vector<int>{0, 0, 0}));
    // Removing the last class does not switch the module off; that takes disablel1trace.
    EXPECT_EQ(engine.filterSet.l1Modules[0].on, 1);
    EXPECT_EQ(Eval("disablel1trace " + name), "0|");
    EXPECT_EQ(engine.filterSet.l1Modules[0].on, 0);
    EXPECT_EQ(Eval("enablel1trace " + name + " NO_CLASS"), "1|Error class name!\r\n");
    EXPECT_EQ(Eval("enablel1traceall"), "0|");
    EXPECT_EQ(flags(), (std::vector<int>{1, 1, 1}));
}

TEST_F(TraceFilterCommandsTest, TrapAllWithTheAllStructLeavesTheModel) {
    Start();
    Sap(5).mark = 0;
    // One frame covers all SAPs here and no mark changes, whereas trapon for a single SAP both
    // sends and marks.
    EXPECT_EQ(Eval("traponall"), "0|");
    EXPECT_EQ(SentNames(), std::vector<std::string>{"TST_SET_TRAP_FILTER_ALL"});
    for (const auto& [id, sap] : engine.filterSet.psSaps)
        EXPECT_EQ(sap.mark, 0) << id;
    EXPECT_EQ(Eval("trapon 5"), "0|");
    EXPECT_EQ(Sap(5).mark, 1);
    const std::vector<TstCommand> sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].name, "TST_SET_TRAP_FILTER");
    EXPECT_EQ(sent[0].Body()[0], 5);
    EXPECT_EQ(Eval("trapmsg 7 x 0x10"), "0|");
    const std::vector<TstCommand> msgs = Sent();
    ASSERT_EQ(msgs.size(), 1u);
    const Bytes body = msgs[0].Body();
    ASSERT_GE(body.size(), 8u);
    // The 7 lands at offset 2 and the hexadecimal 0x10 at offset 6, low byte first; the x between
    // them leaves offsets 4 and 5 at 0.
    EXPECT_EQ(Bytes(body.begin(), body.begin() + 8), (Bytes{3, 0, 7, 0, 0, 0, 0x10, 0}));
}

TEST_F(TraceFilterCommandsTest, SendPCommandWhileOffline) {
    Start();
    ScriptorState::Instance().connected = false;
    EXPECT_EQ(Eval("logon 5 2"), "1|Please connect to the target first!!!\r\n");
    EXPECT_EQ(Eval("send_pcommand MOD_MM 3 hello"), "0|");
    // Exactly one frame shows two things: the refused logon sent nothing, and send_pcommand does
    // not depend on the connected flag.
    EXPECT_EQ(SentNames(), std::vector<std::string>{"TST_INJECT_STRING_TO_MODULE"});
    EXPECT_EQ(Eval("send_pcommand MOD_NONE 3 hello"),
              "1|Invalid Module ID!\r\nUsage: send_pcommand <MOD Name> <0-255> <string value>\r\n");
    EXPECT_EQ(Eval("send_pcommand MOD_MM 256 hello"), "1|Usage: send_pcommand <MOD Name> <0-255> <string value>\r\n");
    EXPECT_TRUE(Sent().empty());
}

TEST_F(TraceFilterCommandsTest, AFailedSendKeepsTheModelAndNamesTheStep) {
    Start();
    target->SetRefuse(true);
    // The bar and the parentheses are escaped because they are operators in a regular expression.
    // The name in parentheses tells which send step failed.
    EXPECT_TRUE(std::regex_match(Eval("logon 5 2"),
                                 std::regex("1\\|Send logon command fail!\\(Module_SendPrimFilter\\) Please check the "
                                            "connection!\r\n" +
                                            kSpanPattern)));
    // The model is changed before the send and is not rolled back when the target refuses the
    // frame.
    EXPECT_EQ(Sap(5).flags, 2);
    EXPECT_TRUE(std::regex_match(Eval("enablel1traceall"),
                                 std::regex("1\\|Send enablel1traceall command fail!\\(L1_SendFilter\\) Please check "
                                            "the connection!\r\n" +
                                            kSpanPattern)));
}

// Without the all-struct, traponall sends one trap setting per SAP and marks
// each SAP after its send.
class TrapPerSapTest : public TclThreadFixture {};

TEST_F(TrapPerSapTest, TrapAllWalksTheSaps) {
    LumbrixTran engine;
    TestTargetDb db;
    // Only the per-SAP structure is declared. Adding TST_SET_TRAP_FILTER_ALL here would lead
    // traponall to the single-frame way and defeat the test.
    db.TstCommands({{"TST_SET_TRAP_FILTER", "unsigned short sap_id; unsigned short pad; int is_trap"}});
    ASSERT_TRUE(db.LoadInto(engine.primaryDb));
    auto owned = std::make_unique<LoopbackTarget>(engine.primaryDb, DecoderSink(engine.decoder));
    // The channel takes ownership below; this plain pointer stays usable for reading the frames
    // only as long as the channel keeps the module.
    LoopbackTarget* target = owned.get();
    ASSERT_TRUE(engine.Channel(0).AttachModule(std::move(owned)));
    // The ids have a gap on purpose of the check: two frames, for 3 and 9, show that the SAPs
    // present are walked and not a counted range.
    for (int id : {3, 9}) {
        SapItem sap;
        sap.name = "SAP_" + std::to_string(id);
        sap.sapValue = id;
        engine.filterSet.psSaps.emplace(id, sap);
    }
    auto h = std::make_shared<ScriptorHandOver>();
    h->engine = &engine;
    ScriptorState::Instance().SetHandOver(h);
    ScriptorState::Instance().connected = true;
    Start();
    EXPECT_EQ(Run("puts -nonewline [traponall]"), "");
    const std::vector<TstCommand> sent = target->Received();
    ASSERT_EQ(sent.size(), 2u);
    // sap_id is the first field of the structure, so the first body byte is its low byte.
    EXPECT_EQ(sent[0].Body()[0], 3);
    EXPECT_EQ(sent[1].Body()[0], 9);
    EXPECT_EQ(engine.filterSet.psSaps.at(3).mark, 1);
    EXPECT_EQ(engine.filterSet.psSaps.at(9).mark, 1);
    EXPECT_EQ(Run("puts -nonewline [trapoffall]"), "");
    EXPECT_EQ(engine.filterSet.psSaps.at(9).mark, 0);
}

} // namespace
