/*
 * Tests the settings object RegData: its defaults, its setters, its copying, the options it keeps
 * in a profile file, and the helpers for worksheets and colour tables. Copy construction takes
 * over the whole object, but assignment leaves a group of members at the target's values; Modified
 * and TakeNeverStored build the objects that show this difference. Tests that write the profile
 * first point the program folder at a temporary directory. That folder is shared state and also
 * goes into the default autoSaveBase, so it must be set before objects that are to be compared are
 * built.
 */
#include <gtest/gtest.h>

#include <string>

#include "IniFile.h"
#include "ProgramFolder.h"
#include "RegData.h"
#include "TempDir.h"

namespace {

// The id serves both as the key of the placement and as its splitB, so maps built with different
// ids differ in content as well as in name.
WindowMap Worksheet(const std::string& name, int32_t id) {
    WindowMap m;
    m.name = name;
    ViewPlacement p;
    p.splitB = id;
    m.views[id] = p;
    return m;
}

// The name is stored twice, on the filter and on the module under key 1, so a copy that loses the
// nested map no longer compares equal.
FilterSetting NamedFilter(const std::string& name, int32_t slot) {
    FilterSetting f;
    f.name = name;
    f.viewSlot = slot;
    f.psModules[1].name = name;
    return f;
}

// One class entry is added so that the nested vector is not empty and a copy has to carry it too.
L1ModuleEntry L1Module(const std::string& name) {
    L1ModuleEntry e;
    e.name = name;
    e.id = 7;
    e.classes.push_back({"class", 1, 1});
    return e;
}

PsModuleItem PsModule(const std::string& name) {
    PsModuleItem m;
    m.name = name;
    m.moduleId = 9;
    m.on = 1;
    return m;
}

SapItem Sap(const std::string& name) {
    SapItem s;
    s.name = name;
    s.sapValue = 4;
    s.flags = 3;
    return s;
}

// Every member of the object changed from its default (generated from the
// member list, so a member added later must be added here too).
RegData Modified() {
    // Numbers count upwards and strings carry their member's name, so a copy that mixes up two
    // neighbours is noticed: comPort is 106 and baudRate 107. The values are written straight into
    // the members and need not be ones a setter or the profile would accept, such as 210 for
    // saveRuzIruToLog.
    RegData r;
    r.loggingMode = ModeCommandCode::UnitTest;
    r.viewMaps.push_back(Worksheet("viewMaps", 102));
    r.listViewMaps.push_back(Worksheet("listViewMaps", 103));
    r.emViewMaps.push_back(Worksheet("emViewMaps", 104));
    r.auxViewMaps.push_back(Worksheet("auxViewMaps", 105));
    r.comPort = 106;
    r.baudRate = 107;
    r.flowControl = 108;
    r.l1ComPort = 109;
    r.l1BaudRate = 110;
    r.l1FlowControl = 111;
    r.mailrunMaster = 112;
    r.mailrunArm = 113;
    r.mailrunFcore = 114;
    r.mailrunL2Copro = 115;
    r.mailrunArmTrace = "s-mailrunArmTrace";
    r.mailrunFcoreTrace = "s-mailrunFcoreTrace";
    r.l2CoproTraceList = "s-l2CoproTraceList";
    r.fontSize = 119;
    r.fontName = "s-fontName";
    r.windowArrangement = 121;
    r.listOption2 = 122;
    r.listOption3 = 123;
    r.databasePath = "s-databasePath";
    r.databasePath2 = "s-databasePath2";
    r.databaseFolder = "s-databaseFolder";
    // Key 3 already exists in the default colour table, so this replaces a colour and does not add
    // an entry.
    r.colorTable[3] = 127;
    r.errFindStrings.push_back("v-errFindStrings");
    r.sysFindStrings.push_back("v-sysFindStrings");
    r.l1FindStrings.push_back("v-l1FindStrings");
    r.psFindStrings.push_back("v-psFindStrings");
    r.mscFindStrings.push_back("v-mscFindStrings");
    r.auxFindStrings.push_back("v-auxFindStrings");
    // The find flags start out true, so false is the value that differs. Index 0 can be written
    // because the vectors are filled on construction.
    r.psFindFlags[0] = false;
    r.mscFindFlags[0] = false;
    r.l1FindFlags[0] = false;
    r.l1FindValue = 137;
    r.l2CoproFindFlags[0] = false;
    r.traceClassColors.colors[139] = {1, 2};
    r.sapColors.colors[140] = 6;
    r.l1Params["g"]["p"] = {1, 141};
    r.multiFilterMode = 142;
    r.namedFilters.push_back(NamedFilter("namedFilters", 3));
    r.savedL1Filters.push_back(L1Module("savedL1Filters"));
    r.savedPsModuleFilters[145] = PsModule("savedPsModuleFilters");
    r.savedSapFilters[146] = Sap("savedSapFilters");
    r.unsavedPsModuleFilters[147] = PsModule("unsavedPsModuleFilters");
    r.unsavedSapFilters[148] = Sap("unsavedSapFilters");
    r.extraPsModuleFilters[149] = PsModule("extraPsModuleFilters");
    r.extraSapFilters[150] = Sap("extraSapFilters");
    r.l1Columns.push_back(151);
    r.sysColumns.push_back(152);
    r.errColumns.push_back(153);
    r.psColumns.push_back(154);
    r.psKeyColumns.push_back(155);
    r.commentColumns.push_back(156);
    r.gdiColumns.push_back(157);
    r.treeColumns.push_back(158);
    r.psViewSplit = 159;
    r.commentViewSplit = 160;
    r.gdiViewSplit = 161;
    r.detailExpandLevel = 162;
    r.atCommandBarShown = 163;
    r.commandBarShown = 164;
    r.autoClearBarShown = 165;
    r.autoDumpBarShown = 166;
    r.autoReadStatistics = 167;
    r.workspaceFile = "s-workspaceFile";
    r.gpsComPort = 169;
    r.gpsBaudRate = 170;
    r.connMode = 171;
    r.l1Criteria.push_back("v-l1Criteria");
    r.psCriteria.push_back("v-psCriteria");
    r.sysCriteria.push_back("v-sysCriteria");
    r.errCriteria.push_back("v-errCriteria");
    r.l1Criterion = "s-l1Criterion";
    r.psCriterion = "s-psCriterion";
    r.sysCriterion = "s-sysCriterion";
    r.errCriterion = "s-errCriterion";
    // The subscript creates the set "set" first, and the module then goes into that new entry.
    r.findL1Sets["set"].push_back(L1Module("findL1Sets"));
    r.findPsSets["set"].psModules[181] = PsModule("findPsSets");
    r.l1FindSetMarks["mark"] = 182;
    r.psFindSetMarks["mark"] = 183;
    r.l1CriterionNames.push_back("v-l1CriterionNames");
    r.psCriterionNames.push_back("v-psCriterionNames");
    r.sysCriterionNames.push_back("v-sysCriterionNames");
    r.errCriterionNames.push_back("v-errCriterionNames");
    r.l1NamedCriteria["n"].listA.push_back("l1NamedCriteria");
    r.psNamedCriteria["n"].listA.push_back("psNamedCriteria");
    r.sysNamedCriteria["n"].listA.push_back("sysNamedCriteria");
    r.errNamedCriteria["n"].listA.push_back("errNamedCriteria");
    r.optionA1 = 192;
    r.optionA2 = 193;
    r.optionA3 = 194;
    r.stringsA.push_back("v-stringsA");
    r.optionB1 = 196;
    r.optionB2 = 197;
    r.optionB3 = 198;
    r.stringsB.push_back("v-stringsB");
    r.razeOption = 200;
    r.optionC2 = 201;
    r.optionC3 = 202;
    r.stringsC.push_back("v-stringsC");
    r.optionC4 = 204;
    r.emGraphs[205].items.insert(EmGraphItem{1, 2, 3});
    r.qbrConnectNotify = 206;
    r.relayConnectNotify = 207;
    r.remoteModemCommands = 208;
    r.autoSaveAbnormalEventInfo = 209;
    r.saveRuzIruToLog = 210;
    r.ruzIruSource = 211;
    r.ruzIruPath = "s-ruzIruPath";
    r.timePanelShown = 213;
    // The instance arrays start out as 1 throughout, so clearing one element is enough to make
    // them differ.
    r.gsmInstanceShown[2] = 0;
    r.umtsInstanceShown[2] = 0;
    r.saveAllSettings = 216;
    r.clientWidth = 217;
    r.clientHeight = 218;
    r.dumpOption = 219;
    r.psFindLostRecords = 220;
    r.psFindCaseOption = 221;
    r.l1FindLostRecords = 222;
    r.l1FindCaseOption = 223;
    r.sysFindCaseOption = 224;
    r.errFindCaseOption = 225;
    r.usbReconnectSamePort = 226;
    r.addThroughputInfo = 227;
    r.busMonitorParseOption = 228;
    r.enableAllEmInfo = 229;
    r.autoSaveEnabled = 230;
    r.autoSaveBase = "s-autoSaveBase";
    r.autoSaveMinutes = 232;
    return r;
}

// The members a workspace never carries take the target's values.
void TakeNeverStored(const RegData& from, RegData& to) {
    // Expects `to` to be a copy of the assignment's source and `from` to be the target as it was
    // before the assignment; `to` then holds the expected result. If RegData's assignment starts
    // or stops copying one of these members, this list has to change with it. For the two colour
    // tables just the name is kept, while the colours do come from the source.
    to.traceClassColors.name = from.traceClassColors.name;
    to.sapColors.name = from.sapColors.name;
    to.unsavedPsModuleFilters = from.unsavedPsModuleFilters;
    to.unsavedSapFilters = from.unsavedSapFilters;
    to.workspaceFile = from.workspaceFile;
    to.gpsComPort = from.gpsComPort;
    to.gpsBaudRate = from.gpsBaudRate;
    to.l1FindSetMarks = from.l1FindSetMarks;
    to.psFindSetMarks = from.psFindSetMarks;
    to.saveRuzIruToLog = from.saveRuzIruToLog;
    to.ruzIruSource = from.ruzIruSource;
    to.ruzIruPath = from.ruzIruPath;
}

TEST(RegDataTest, DefaultsOfAFreshObject) {
    const RegData r;
    // The actual value is widened to 64 bits so that one table can hold integer members of
    // different types; the name identifies the failing row.
    struct IntCase {
        const char* name;
        int64_t actual;
        int64_t expected;
    };
    const IntCase ints[] = {
        {"loggingMode", static_cast<int>(r.loggingMode), 1},
        {"comPort", r.comPort, 0},
        {"baudRate", r.baudRate, 115200},
        {"flowControl", r.flowControl, 1},
        {"l1ComPort", r.l1ComPort, 1},
        {"l1BaudRate", r.l1BaudRate, 115200},
        {"l1FlowControl", r.l1FlowControl, 2},
        {"mailrunMaster", r.mailrunMaster, 0},
        {"mailrunArm", r.mailrunArm, 1},
        {"mailrunFcore", r.mailrunFcore, 0},
        {"mailrunL2Copro", r.mailrunL2Copro, 0},
        {"fontSize", r.fontSize, 90},
        {"windowArrangement", r.windowArrangement, 2},
        {"listOption2", r.listOption2, 0},
        {"listOption3", r.listOption3, 10},
        {"l1FindValue", r.l1FindValue, 0},
        {"multiFilterMode", r.multiFilterMode, 0},
        {"psViewSplit", r.psViewSplit, 200},
        {"commentViewSplit", r.commentViewSplit, 200},
        {"gdiViewSplit", r.gdiViewSplit, 300},
        {"detailExpandLevel", r.detailExpandLevel, 4},
        {"atCommandBarShown", r.atCommandBarShown, 1},
        {"commandBarShown", r.commandBarShown, 1},
        {"autoClearBarShown", r.autoClearBarShown, 1},
        {"autoDumpBarShown", r.autoDumpBarShown, 1},
        {"autoReadStatistics", r.autoReadStatistics, 0},
        {"gpsComPort", r.gpsComPort, -1},
        {"gpsBaudRate", r.gpsBaudRate, 4800},
        {"connMode", r.connMode, -1},
        {"optionA1", r.optionA1, 0},
        {"optionA2", r.optionA2, 5000},
        {"optionA3", r.optionA3, 2},
        {"optionB1", r.optionB1, 0},
        {"optionB2", r.optionB2, 5000},
        {"optionB3", r.optionB3, 2},
        {"razeOption", r.razeOption, 7},
        {"optionC2", r.optionC2, 5000},
        {"optionC3", r.optionC3, 2},
        {"optionC4", r.optionC4, 0},
        {"qbrConnectNotify", r.qbrConnectNotify, 0},
        {"relayConnectNotify", r.relayConnectNotify, 1},
        {"remoteModemCommands", r.remoteModemCommands, 1},
        {"autoSaveAbnormalEventInfo", r.autoSaveAbnormalEventInfo, 1},
        {"saveRuzIruToLog", r.saveRuzIruToLog, 1},
        {"ruzIruSource", r.ruzIruSource, 0},
        {"timePanelShown", r.timePanelShown, 1},
        {"saveAllSettings", r.saveAllSettings, 0},
        {"clientWidth", r.clientWidth, 0},
        {"clientHeight", r.clientHeight, 0},
        {"dumpOption", r.dumpOption, 0},
        {"psFindLostRecords", r.psFindLostRecords, 0},
        {"psFindCaseOption", r.psFindCaseOption, 0},
        {"l1FindLostRecords", r.l1FindLostRecords, 0},
        {"l1FindCaseOption", r.l1FindCaseOption, 0},
        {"sysFindCaseOption", r.sysFindCaseOption, 0},
        {"errFindCaseOption", r.errFindCaseOption, 0},
        {"usbReconnectSamePort", r.usbReconnectSamePort, 0},
        {"addThroughputInfo", r.addThroughputInfo, 0},
        {"busMonitorParseOption", r.busMonitorParseOption, 0},
        {"enableAllEmInfo", r.enableAllEmInfo, 0},
        {"autoSaveEnabled", r.autoSaveEnabled, 0},
        {"autoSaveMinutes", r.autoSaveMinutes, 15},
    };
    for (const IntCase& c : ints)
        EXPECT_EQ(c.actual, c.expected) << c.name;

    struct StringCase {
        const char* name;
        // A reference is enough here because the object under test outlives the table.
        const std::string& actual;
        const char* expected;
    };
    // The auto-save names go into the user's program folder.
    const std::string autoSaveBase = GetProgramFolder() + "/LumAutoSave";
    // The row for autoSaveBase points into the local string above, which therefore has to stay
    // alive and unchanged until the loop is done.
    const StringCase strings[] = {
        {"mailrunArmTrace", r.mailrunArmTrace, "TRACE_LMU_MDARM"},
        {"mailrunFcoreTrace", r.mailrunFcoreTrace, "TRACE_LMU_FCORE4"},
        {"fontName", r.fontName, "Arial"},
        {"databasePath", r.databasePath, ""},
        {"databasePath2", r.databasePath2, ""},
        {"databaseFolder", r.databaseFolder, ""},
        {"workspaceFile", r.workspaceFile, ""},
        {"ruzIruPath", r.ruzIruPath, ""},
        {"autoSaveBase", r.autoSaveBase, autoSaveBase.c_str()},
        {"traceClassColors.name", r.traceClassColors.name, ""},
        {"sapColors.name", r.sapColors.name, "SapColor"},
        {"l1Criterion", r.l1Criterion, ""},
    };
    for (const StringCase& c : strings)
        EXPECT_EQ(c.actual, c.expected) << c.name;

    // The list is checked by its total length and both ends: the first 25 characters are one name
    // with its comma, and the last 26 are a name with no comma after it.
    EXPECT_EQ(r.l2CoproTraceList.size(), 283u);
    EXPECT_EQ(r.l2CoproTraceList.substr(0, 25), "TRACE_L2Copro_DPA_MAC_HS,");
    EXPECT_EQ(r.l2CoproTraceList.substr(r.l2CoproTraceList.size() - 26), "TRACE_L2Copro_UPA_MAC_DESC");

    // Comparing whole vectors fixes the length as well as the values: eight flags for three of the
    // lists, but two for l1FindFlags.
    EXPECT_EQ(r.psFindFlags, std::vector<bool>(8, true));
    EXPECT_EQ(r.mscFindFlags, std::vector<bool>(8, true));
    EXPECT_EQ(r.l2CoproFindFlags, std::vector<bool>(8, true));
    EXPECT_EQ(r.l1FindFlags, std::vector<bool>(2, true));
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(r.gsmInstanceShown[i], 1) << i;
        EXPECT_EQ(r.umtsInstanceShown[i], 1) << i;
    }

    const std::map<int32_t, ColorRef> colors = {
        {0, 0x0000FF},  {1, 0x001E5D},  {2, 0xBA0000},  {3, 0x005D3F},  {4, 0xFF8000},  {5, 0x9B0069},
        {6, 0x0055F0},  {7, 0xFF8000},  {8, 0x00547C},  {9, 0xFFB624},  {10, 0x404080}, {11, 0x404080},
        {12, 0x404080}, {13, 0xFF0000}, {14, 0xFF00FF}, {15, 0x408080}, {16, 0x000000}, {17, 0x808080},
    };
    // Map equality also rejects extra keys, so a fresh object has exactly the keys 0 to 17.
    EXPECT_EQ(r.colorTable, colors);

    // A fresh object has no worksheet at all; the four lists begin at the same length, zero.
    EXPECT_TRUE(r.viewMaps.empty() && r.listViewMaps.empty() && r.emViewMaps.empty() &&
                r.auxViewMaps.empty());
    EXPECT_TRUE(r.namedFilters.empty() && r.l1Params.empty() && r.emGraphs.empty());
}

// Pins the values a placement has before anyone sets it. Worksheet overrides splitB, so its
// placement has 4 there in place of 200, and the copy must bring that along.
TEST(RegDataTest, NewPlacementAndWindowMapDefaults) {
    const ViewPlacement p;
    EXPECT_EQ(p.splitA, 1);
    EXPECT_EQ(p.splitB, 200);
    EXPECT_EQ(p.showState, 5);
    EXPECT_EQ(p.splitC, 0);
    EXPECT_EQ(p.splitD, 0);
    WindowMap m = Worksheet("Sheet", 4);
    const WindowMap copy(m);
    EXPECT_EQ(copy, m);
    EXPECT_TRUE(WindowMap().views.empty());
    EXPECT_TRUE(WindowMap().name.empty());
}

TEST(RegDataTest, SetLoggingModeAcceptsOnlyTheModeCommands) {
    // The range runs past both ends of the accepted values and through the gaps between them, 6 to
    // 9 and 11 to 13.
    for (int mode = -2; mode <= 16; ++mode) {
        RegData r;
        // Starting from mode 3 makes a refusal visible: 6 returns 0 and leaves the mode at 3,
        // while 10 returns 1 and becomes the mode.
        r.SetLoggingMode(3);
        const bool valid = (mode >= 0 && mode <= 5) || mode == 10 || mode == 14;
        EXPECT_EQ(r.SetLoggingMode(mode), valid ? 1 : 0) << mode;
        EXPECT_EQ(static_cast<int>(r.GetLoggingMode()), valid ? mode : 3) << mode;
    }
}

TEST(RegDataTest, AssignmentCopiesStoredMembersAndKeepsTheOthers) {
    RegData source = Modified();
    source.traceClassColors.name = "source classes";
    source.sapColors.name = "source saps";

    RegData target;
    // The target gets values that differ from the source in the members assignment must keep, so a
    // member copied by mistake shows up. The name of sapColors is left alone, and its default
    // differs from "source saps" already.
    target.traceClassColors.name = "target classes";
    target.unsavedPsModuleFilters[77] = PsModule("target");
    target.unsavedSapFilters[78] = Sap("target");
    target.workspaceFile = "target.csw";
    target.gpsComPort = 1003;
    target.gpsBaudRate = 9600;
    target.l1FindSetMarks["t"] = 1;
    target.psFindSetMarks["t"] = 2;
    target.saveRuzIruToLog = 0;
    target.ruzIruSource = 3;
    target.ruzIruPath = "/opt/codec.so";

    // Built by copy construction, which takes everything, and then corrected with the target's own
    // values. This must happen before the assignment, while the target still has its original
    // state.
    RegData expected(source);
    TakeNeverStored(target, expected);
    // Guards the test itself: if the expected object equalled a default one, the comparison below
    // would prove little.
    ASSERT_FALSE(expected == RegData());

    target = source;
    EXPECT_TRUE(target == expected);
    // These checks look at single members directly, so they hold even if the comparison operator
    // overlooks one of them.
    EXPECT_EQ(target.workspaceFile, "target.csw");
    EXPECT_EQ(target.gpsComPort, 1003);
    EXPECT_EQ(target.ruzIruPath, "/opt/codec.so");
    EXPECT_EQ(target.traceClassColors.name, "target classes");
    EXPECT_EQ(target.namedFilters, source.namedFilters);
    EXPECT_EQ(target.viewMaps, source.viewMaps);
}

TEST(RegDataTest, CopyConstructionAndSelfAssignmentKeepEverything) {
    const RegData source = Modified();
    RegData copy(source);
    // Unlike assignment, copy construction brings along workspaceFile, the GPS settings and the
    // other members that a target would otherwise keep.
    EXPECT_TRUE(copy == source);
    // Going through a reference still assigns the object to itself, without the plain form that
    // compilers warn about. An assignment that emptied its containers before copying would lose
    // their content here.
    RegData& alias = copy;
    copy = alias;
    EXPECT_TRUE(copy == source);
}

TEST(RegDataTest, StringsTooLongToReadBackAreRefused) {
    const std::string longest(kMaxSettingsStringLength, 'p');
    const std::string tooLong(kMaxSettingsStringLength + 1, 'q');
    struct Case {
        const char* name;
        // Pointers to the setter and to the member it fills let one loop run the same checks on
        // different settings.
        bool (RegData::*set)(std::string_view);
        std::string RegData::*member;
    };
    const Case cases[] = {
        {"databasePath", &RegData::SetDatabasePath, &RegData::databasePath},
        {"databasePath2", &RegData::SetDatabasePath2, &RegData::databasePath2},
        {"databaseFolder", &RegData::SetDatabaseFolder, &RegData::databaseFolder},
        {"fontName", &RegData::SetFontName, &RegData::fontName},
        {"autoSaveBase", &RegData::SetAutoSaveBase, &RegData::autoSaveBase},
        {"ruzIruPath", &RegData::SetRuzIruPath, &RegData::ruzIruPath},
        {"mailrunArmTrace", &RegData::SetMailrunArmTrace, &RegData::mailrunArmTrace},
        {"mailrunFcoreTrace", &RegData::SetMailrunFcoreTrace, &RegData::mailrunFcoreTrace},
        {"l2CoproTraceList", &RegData::SetL2CoproTraceList, &RegData::l2CoproTraceList},
    };
    for (const Case& c : cases) {
        RegData r;
        // A copy is taken, not a reference, because the member itself may change. The overlong
        // string is tried first, while the default is still in place, so a refusal must leave that
        // default whole and not a shortened string.
        const std::string before = r.*c.member;
        EXPECT_FALSE((r.*c.set)(tooLong)) << c.name;
        EXPECT_EQ(r.*c.member, before) << c.name;
        EXPECT_TRUE((r.*c.set)(longest)) << c.name;
        EXPECT_EQ(r.*c.member, longest) << c.name;
    }
    RegData r;
    // The helper gets the list as an argument, so the same length rule can serve other find lists.
    // A refused string adds no entry, not even an empty one.
    EXPECT_FALSE(RegData::AddFindString(r.psFindStrings, tooLong));
    EXPECT_TRUE(r.psFindStrings.empty());
    EXPECT_TRUE(RegData::AddFindString(r.psFindStrings, longest));
    EXPECT_EQ(r.psFindStrings.size(), 1u);
}

TEST(RegDataTest, ProgramOptionsRoundTripThroughTheProfile) {
    TempDir dir;
    // Has to come before the first RegData, since saved options go to this folder's profile and
    // the default autoSaveBase is built from its path. The objects compared at the end must share
    // that path.
    SetProgramFolder(dir.Path());
    RegData saved;
    saved.gpsComPort = 1002;
    saved.gpsBaudRate = 57600;
    saved.saveRuzIruToLog = 0;
    saved.ruzIruSource = 3;
    ASSERT_TRUE(saved.SetRuzIruPath("/home/user/codec/ruziru.so"));
    saved.messageTreeMaxNodes = 500;
    saved.messageTreeMaxArrayElements = 16;
    ASSERT_TRUE(saved.SaveProgramOptions());

    // The file is read back without RegData, which pins the key names and the decimal text. A
    // renamed key would still survive a save and load by the same code, but would lose the values
    // in existing profiles.
    const IniFile profile = IniFile::Load(ProfilePath());
    EXPECT_EQ(profile.GetString("Settings", "GPS Port", ""), "1002");
    EXPECT_EQ(profile.GetString("Settings", "GPS Baud Rate", ""), "57600");
    EXPECT_EQ(profile.GetString("Settings", "Save RUZIRU to log file", ""), "0");
    EXPECT_EQ(profile.GetString("Settings", "RUZIRU Source", ""), "3");
    EXPECT_EQ(profile.GetString("Settings", "RUZIRU Path", ""), "/home/user/codec/ruziru.so");
    EXPECT_EQ(profile.GetString("Settings", "Message Tree Nodes", ""), "500");
    EXPECT_EQ(profile.GetString("Settings", "Message Tree Array Elements", ""), "16");

    // Loading goes into a fresh object, so a matching value can have come from the file alone and
    // not from the object that was saved.
    RegData loaded;
    loaded.LoadProgramOptions();
    EXPECT_EQ(loaded.gpsComPort, 1002);
    EXPECT_EQ(loaded.gpsBaudRate, 57600);
    EXPECT_EQ(loaded.saveRuzIruToLog, 0);
    EXPECT_EQ(loaded.ruzIruSource, 3);
    EXPECT_EQ(loaded.ruzIruPath, "/home/user/codec/ruziru.so");
    // Nothing else is read from the profile.
    RegData expected;
    // Starts from the defaults and changes just the saved options, so any other member that
    // loading touched would make the comparison fail.
    expected.gpsComPort = 1002;
    expected.gpsBaudRate = 57600;
    expected.saveRuzIruToLog = 0;
    expected.ruzIruSource = 3;
    expected.ruzIruPath = "/home/user/codec/ruziru.so";
    expected.messageTreeMaxNodes = 500;
    expected.messageTreeMaxArrayElements = 16;
    EXPECT_TRUE(loaded == expected);
    // A workspace copy leaves them as they are.
    RegData target;
    target = loaded;
    // The target still has its default of 20000, although the assigned object holds 500.
    EXPECT_EQ(target.messageTreeMaxNodes, 20000);
}

TEST(RegDataTest, UnusableProfileValuesKeepTheDefaults) {
    TempDir dir;
    SetProgramFolder(dir.Path());
    struct Case {
        const char* key;
        std::string value;
    };
    // The rows cover text that is no number, numbers just outside a range, an empty value, one too
    // large for 32 bits and an overlong path. "96OO" ends in two letters, so a parser that stopped
    // after the digits would wrongly yield 96. The port -2 lies just below the default of -1.
    const Case cases[] = {
        {"GPS Port", "COM3"},           {"GPS Port", "-2"},      {"GPS Baud Rate", "1500001"},
        {"GPS Baud Rate", "96OO"},      {"GPS Baud Rate", ""},   {"Save RUZIRU to log file", "2"},
        {"RUZIRU Source", "4"},         {"RUZIRU Source", "-1"}, {"RUZIRU Path", std::string(1024, 'x')},
        {"GPS Port", "99999999999999"}, {"Compare Mark Mode", "2"}, {"Message Tree Nodes", "0"},
        {"Message Tree Array Elements", "-5"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteProfileString("Settings", c.key, c.value));
        // Comparing with a whole default object shows that a bad value is ignored, not clamped to
        // the nearest limit, and that it disturbs no other member.
        RegData r;
        r.LoadProgramOptions();
        EXPECT_TRUE(r == RegData()) << c.key << " = " << c.value;
        // A null key removes the whole section, as in the Windows call of the same name, so the
        // next case meets the loader with a single bad value.
        ASSERT_TRUE(WritePrivateProfileString("Settings", nullptr, nullptr, ProfilePath()));
    }
}

TEST(RegDataTest, SaveRefusesAPathThatCouldNotBeReadBack) {
    TempDir dir;
    SetProgramFolder(dir.Path());
    RegData r;
    r.ruzIruPath.assign(1024, 'y'); // written directly, past the setter
    // Saving checks the length again and does not rely on the setter having been used. It reports
    // failure, and the key is not written in shortened form either.
    EXPECT_FALSE(r.SaveProgramOptions());
    EXPECT_EQ(GetProfileString("Settings", "RUZIRU Path", "absent"), "absent");
}

// A worksheet is one index across four parallel lists, so adding and removing must act on all four
// at once. Were one list to miss a removal, the later worksheets would pick up the views of their
// neighbours.
TEST(RegDataTest, WorksheetListsKeepEqualLengths) {
    RegData r;
    r.AddWorksheet("One");
    r.AddWorksheet("Two");
    r.AddWorksheet("Three");
    // Marks the list view of "Two" so that it can be followed: once index 0 is removed, the mark
    // must be found at index 0 together with the name "Two".
    r.listViewMaps[1].views[5] = ViewPlacement{};
    ASSERT_TRUE(r.RemoveWorksheet(0));
    // Two worksheets are left, so 2 is one past the last valid index and the call must change
    // nothing.
    EXPECT_FALSE(r.RemoveWorksheet(2));
    for (const auto* list : {&r.viewMaps, &r.listViewMaps, &r.emViewMaps, &r.auxViewMaps})
        EXPECT_EQ(list->size(), 2u);
    EXPECT_EQ(r.viewMaps[0].name, "Two");
    EXPECT_EQ(r.viewMaps[1].name, "Three");
    EXPECT_EQ(r.listViewMaps[0].views.count(5), 1u);
    // AddWorksheet puts the name into viewMaps; the matching entry in listViewMaps stays unnamed
    // and is tied to it by position.
    EXPECT_TRUE(r.listViewMaps[0].name.empty());
}

TEST(RegDataTest, ColourTableLookups) {
    TraceClassColorMap t;
    t.colors[3] = {0x10, 0x20};
    struct Case {
        int32_t module;
        int index;
        int32_t expected;
    };
    // An absent module and an index outside the array both read as 0, so a caller cannot tell them
    // from a stored 0.
    const Case gets[] = {{3, 0, 0x10}, {3, 1, 0x20}, {3, 2, 0}, {3, -1, 0}, {4, 0, 0}};
    for (const Case& c : gets)
        EXPECT_EQ(t.GetTraceClassColor(c.module, c.index), c.expected) << c.module << "/" << c.index;
    t.SetTraceClassColor(3, 1, 0x30);
    t.SetTraceClassColor(3, 2, 0x40); // beyond the array: nothing
    t.SetTraceClassColor(5, 0, 0x50); // absent module: nothing
    // Neither the lookup of module 4 nor the write to module 5 may insert an entry, which a plain
    // map subscript would do.
    EXPECT_EQ(t.colors.size(), 1u);
    EXPECT_EQ(t.colors[3], (std::vector<int32_t>{0x10, 0x30}));

    std::map<int32_t, int32_t> m = {{1, 7}};
    EXPECT_EQ(IntMapLookupOrZero(m, 1), 7);
    EXPECT_EQ(IntMapLookupOrZero(m, 2), 0);
    // The setter reports whether the key was there: key 1 goes from 7 to 8 and returns 1, while
    // key 2 returns 0 and is not added, leaving just {1, 8}.
    EXPECT_EQ(IntMapSetExisting(m, 1, 8), 1);
    EXPECT_EQ(IntMapSetExisting(m, 2, 9), 0);
    EXPECT_EQ(m, (std::map<int32_t, int32_t>{{1, 8}}));
}

} // namespace
