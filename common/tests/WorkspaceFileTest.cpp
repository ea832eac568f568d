/*
 * Checks the workspace file format with round trips, with files laid out as earlier versions
 * stored them and with damaged input. Filled gives settings with distinct values that
 * WriteWorkspace turns into bytes; OldWorkspace builds the bytes of a chosen version item by item,
 * and Read requires the reader to stop exactly at the end. Running settings supply what a file
 * lacks or must not replace. The failure tests compare whole objects or files before and after,
 * because a refused load must leave the settings and a refused or interrupted save must leave the
 * file as it was.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "RegData.h"
#include "SettingsStreams.h"
#include "TempDir.h"
#include "WorkspaceFile.h"

namespace {

// ------------------------------------------------------------------ helpers

ViewPlacement Placement(int32_t seed) {
    // The values derived from the seed differ between view ids, so two records swapped in a map do
    // not compare equal. Seed 7 gives left 70, top 140, right 470 and bottom 440.
    ViewPlacement p;
    p.placement.length = 44;
    p.placement.flags = 2;
    p.placement.showCmd = 3;
    p.placement.minX = -32000 + seed;
    p.placement.minY = -32000;
    p.placement.maxX = -1;
    p.placement.maxY = -8;
    p.placement.left = 10 * seed;
    p.placement.top = 20 * seed;
    p.placement.right = 10 * seed + 400;
    p.placement.bottom = 20 * seed + 300;
    p.splitA = 0;
    p.splitB = 180 + seed;
    p.showState = kShowStateHidden;
    p.splitC = 70 + seed;
    p.splitD = 90 + seed;
    return p;
}

// The id is both key and seed, so a view's content tells under which key it belongs. An empty id
// list gives a sheet without views, which still takes its place in a worksheet list.
WindowMap Sheet(const std::string& name, std::initializer_list<int32_t> ids) {
    WindowMap m;
    m.name = name;
    for (int32_t id : ids)
        m.views[id] = Placement(id);
    return m;
}

// The two classes get the ids id + 1 and id + 2, one on and one off, so mixed-up classes or states
// are noticed. For id 40 they are 41 and 42.
L1ModuleEntry WsL1Module(const std::string& name, uint32_t id) {
    L1ModuleEntry e;
    e.name = name;
    e.id = id;
    e.on = 1;
    e.classes.push_back({name + "-class", id + 1, 1});
    e.classes.push_back({name + "-other", id + 2, 0});
    return e;
}

PsModuleItem WsPsModule(const std::string& name, int32_t id) {
    PsModuleItem m;
    m.name = name;
    m.moduleId = id;
    m.extraFlag = 1;
    m.on = 1;
    // One flag inside the array, not at its start, so that a shifted array does not read back
    // equal.
    m.classOn[3] = 1;
    return m;
}

SapItem WsSap(const std::string& name, int32_t value) {
    SapItem s;
    s.name = name;
    s.sapValue = value;
    s.flags = 0x83;
    return s;
}

// Puts one item into each of the three groups, with the keys 2 and 6 repeating the item's own
// moduleId and sapValue. The suffixed names are stored ahead of the filter's own name, which
// matters when that name is searched for in the bytes.
FilterSetting WsNamedFilter(const std::string& name, int32_t slot) {
    FilterSetting f;
    f.name = name;
    f.viewSlot = slot;
    f.l1Modules.push_back(WsL1Module(name + "-l1", 40));
    f.psModules[2] = WsPsModule(name + "-ps", 2);
    f.psSaps[6] = WsSap(name + "-sap", 6);
    return f;
}

// Both lists have two entries because they are stored as pairs; lists of unequal length would not
// read back equal. The member value keeps its default, as it is not stored.
NamedStringList Named(const std::string& name, const std::string& text) {
    NamedStringList l;
    l.name = name;
    l.text = text;
    l.listA = {"a0", "a1"};
    l.listB = {"b0", "b1"};
    return l;
}

// Every stored member away from its default; the never-stored ones keep
// theirs, so what is read back must equal this object as a whole.
RegData Filled() {
    RegData r;
    r.SetLoggingMode(4);
    r.saveAllSettings = 1;
    r.clientWidth = 1600;
    r.clientHeight = 900;
    // The four worksheet lists hold two sheets each, and only this one carries sheet names. The id
    // -50 shows that view ids are read back as signed numbers.
    r.viewMaps = {Sheet("First", {1, 2, -50}), Sheet("Second", {4})};
    r.listViewMaps = {Sheet("", {-1, 12}), Sheet("", {})};
    r.emViewMaps = {Sheet("", {300}), Sheet("", {301, 302})};
    r.auxViewMaps = {Sheet("", {3}), Sheet("", {5, 6})};
    r.comPort = 1002;
    r.baudRate = 921600;
    r.flowControl = 2;
    r.l1ComPort = 2001;
    r.l1BaudRate = 460800;
    r.l1FlowControl = 1;
    r.mailrunMaster = 3;
    r.mailrunArm = 0;
    r.mailrunFcore = 1;
    r.mailrunL2Copro = 1;
    r.mailrunArmTrace = "ARM-TRACE";
    r.mailrunFcoreTrace = "FCORE-TRACE";
    r.l2CoproTraceList = "A,B,C";
    r.fontSize = 110;
    r.fontName = "FONT-MARK";
    r.windowArrangement = 3;
    r.listOption2 = 1;
    r.listOption3 = 7;
    r.databasePath = "/db/master.db";
    r.databasePath2 = "/db/slave.db";
    r.databaseFolder = "/db";
    r.colorTable[3] = 0x123456;
    r.colorTable[40] = 0xFFFFFF;
    r.errFindStrings = {"err one", "err two"};
    r.sysFindStrings = {"sys"};
    r.l1FindStrings = {"L1FIND-MARK", ""};
    r.psFindStrings = {"ps"};
    r.mscFindStrings = {"msc"};
    r.auxFindStrings = {"AUXFIND-MARK"}; // the four flag vectors follow it
    r.psFindFlags[1] = false;
    r.mscFindFlags[2] = false;
    r.l2CoproFindFlags[7] = false;
    r.l1FindFlags[0] = false;
    r.l1FindValue = 3;
    // Key 8 below gets an empty value: the entry itself has to survive the round trip, not only
    // the colors of key 7.
    r.traceClassColors.colors[7] = {0xFF, 0xFF00};
    r.traceClassColors.colors[8] = {};
    r.sapColors.colors[9] = 0x00FF00;
    r.l1Params["GROUP-MARK"]["P1"] = {1, -2};
    // A set without parameters must come back as a key. It sorts before GROUP-MARK, so the bytes
    // ahead of its name are the set count and then the name length, which the damage cases patch
    // at offsets -8 and -4.
    r.l1Params["EMPTY"];
    r.multiFilterMode = 0x4D4D4D4D; // marks the named-filter count that follows
    // One slot of one digit and one of two, since the index is stored as decimal text without a
    // length. The first makes FILTER-MARK3 appear in the bytes.
    r.namedFilters = {WsNamedFilter("FILTER-MARK", 3), WsNamedFilter("Second", 17)};
    r.savedL1Filters = {WsL1Module("saved", 10)};
    r.savedPsModuleFilters[11] = WsPsModule("saved-ps", 11);
    r.savedSapFilters[12] = WsSap("saved-sap", 12);
    r.extraPsModuleFilters[13] = WsPsModule("extra-ps", 13);
    r.extraSapFilters[14] = WsSap("extra-sap", 14);
    // The first column is a marker of four equal bytes that can be found in the file; the column
    // count lies directly before it.
    r.l1Columns = {0x43434343, 60};
    r.sysColumns = {1, 2, 3};
    r.errColumns = {4};
    r.psColumns = {5, 6};
    r.psKeyColumns = {7};
    r.commentColumns = {8};
    r.gdiColumns = {9};
    r.treeColumns = {10, 11};
    r.psViewSplit = 222;
    r.commentViewSplit = 233;
    r.gdiViewSplit = 244;
    r.detailExpandLevel = 500;
    r.atCommandBarShown = 0;
    r.commandBarShown = 0;
    r.autoClearBarShown = 0;
    r.autoDumpBarShown = 0;
    r.autoReadStatistics = 1;
    r.connMode = 2;
    r.l1Criteria = {"c1", "c2"};
    r.psCriteria = {"p1"};
    r.sysCriteria = {"s1"};
    r.errCriteria = {"e1"};
    r.l1Criterion = "12";
    r.psCriterion = "ps crit";
    r.sysCriterion = "sys crit";
    r.errCriterion = "err crit";
    r.findL1Sets["l1 set"] = {WsL1Module("find", 20)};
    r.findL1Sets["empty set"];
    r.findPsSets["ps set"].psModules[21] = WsPsModule("find-ps", 21);
    r.findPsSets["ps set"].psSaps[22] = WsSap("find-sap", 22);
    r.l1CriterionNames = {"first", "second"};
    r.psCriterionNames = {"p"};
    r.sysCriterionNames = {"s"};
    r.errCriterionNames = {"e"};
    // The key repeats the list's name because the file holds the name alone and the reader makes
    // the key from it. With a different key the object would not read back equal.
    r.l1NamedCriteria["NAMED-MARK"] = Named("NAMED-MARK", "TEXT-MARK");
    r.psNamedCriteria["ps"] = Named("ps", "1,2");
    r.sysNamedCriteria["sys"] = Named("sys", "3");
    r.errNamedCriteria["err"] = Named("err", "4");
    r.optionA1 = 1;
    r.optionA2 = 100;
    r.optionA3 = 3;
    r.stringsA = {"A"};
    r.optionB1 = 2;
    r.optionB2 = 200;
    r.optionB3 = 4;
    r.stringsB = {"B", "BB"};
    r.razeOption = 3;
    r.optionC2 = 300;
    r.optionC3 = 5;
    r.stringsC = {std::string(1000, 'c')}; // keeps the file long after the early items
    r.optionC4 = 6;
    // Graphs are written in ascending key order, so graph 2, though added later, stands before
    // this one in the file.
    r.emGraphs[0x4E4E4E4E].items = {{1, 2, 3}, {4, 5, 6}};
    r.emGraphs[0x4E4E4E4E].zoom = 1.5f;
    r.emGraphs[2].zoom = -0.25f;
    r.qbrConnectNotify = 1;
    r.relayConnectNotify = 0;
    r.remoteModemCommands = 0;
    r.autoSaveAbnormalEventInfo = 0;
    r.timePanelShown = 0;
    // Opposite ends of the two arrays are cleared, so that swapped arrays or a reversed index
    // show.
    r.gsmInstanceShown[0] = 0;
    r.umtsInstanceShown[15] = 0;
    r.dumpOption = 1;
    r.psFindLostRecords = 1;
    r.psFindCaseOption = 1;
    r.l1FindLostRecords = 1;
    r.l1FindCaseOption = 1;
    r.sysFindCaseOption = 1;
    r.errFindCaseOption = 1;
    r.usbReconnectSamePort = 1;
    r.addThroughputInfo = 1;
    r.busMonitorParseOption = 1;
    r.enableAllEmInfo = 1;
    r.autoSaveEnabled = 1;
    r.autoSaveBase = "/tmp/auto";
    r.autoSaveMinutes = 5;
    return r;
}

// A refused write is recorded as a failure but does not end the calling test, which goes on with
// the bytes it gets.
std::vector<uint8_t> Write(const RegData& settings) {
    std::vector<uint8_t> out;
    ByteWriter w(&out);
    EXPECT_TRUE(WriteWorkspace(w, settings));
    return out;
}

// Overwrites four bytes in place, low byte first, so the file's length and all later offsets stay
// as they were: 1025 is put as 01 04 00 00. The assertion guards the loop and needs a function
// that returns void.
void Put32(std::vector<uint8_t>& bytes, size_t pos, int32_t value) {
    ASSERT_LE(pos + 4, bytes.size());
    for (int i = 0; i < 4; ++i)
        bytes[pos + i] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
}

// Gives the first occurrence, so a marker must not appear earlier in the file. FILTER-MARK alone
// would hit the module names stored ahead of the filter's name, which is why the search there is
// for FILTER-MARK3. A miss is recorded as a failure and gives the size of the bytes.
size_t Find(const std::vector<uint8_t>& bytes, const std::string& needle) {
    const auto it = std::search(bytes.begin(), bytes.end(), needle.begin(), needle.end());
    EXPECT_NE(it, bytes.end()) << needle;
    return static_cast<size_t>(it - bytes.begin());
}

// The byte order of Put32, but as a string, so that a number with zero bytes in it can be searched
// for or joined to text.
std::string WsLe32(int32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[i] = static_cast<char>(static_cast<uint32_t>(v) >> (8 * i));
    return s;
}

// Reads into a fresh object with the given running settings.
RegData Read(const std::vector<uint8_t>& bytes, const RegData& running = RegData(), ClientSize client = {}) {
    ByteReader in(bytes);
    RegData read;
    const WorkspaceStatus status = ReadWorkspace(in, read, running, client);
    EXPECT_EQ(status, WorkspaceStatus::Ok) << WorkspaceStatusText(status);
    // A good status alone would not notice items left over at the end. This makes each caller also
    // check that the whole layout was consumed.
    EXPECT_TRUE(in.AtEnd());
    return read;
}

// --------------------------------------------------- files of older versions

// A workspace as the given version laid it out (0: without version),
// written item by item from the file layout. Tests set the values they
// look at.
struct OldWorkspace {
    // Compared with the gates in Bytes; 0 fails them all and also keeps the number itself out of
    // the file.
    int32_t version = 136;
    int32_t mode = 2;
    uint8_t saveAll = 1;
    int32_t clientWidth = 0;
    int32_t clientHeight = 0;
    ViewPlacement trace = Placement(1);     // list 1, view id 1
    ViewPlacement em = Placement(7);        // list 3, view id 7 (from 111)
    ViewPlacement legacyAux = Placement(3); // the single placement below 115
    std::string databasePath = "C:\\db\\target.db";
    // Written unchanged, whatever their number, so a test can also present the four-flag form of
    // 117 to 124.
    std::vector<uint8_t> l1FindFlags = {0, 1}; // as stored (from 117)
    // The MSC find flags as stored; none (a count of FF FF FF FF) when empty.
    std::vector<uint8_t> mscFindFlags = {1, 1, 1, 1, 1, 1, 1, 1};
    std::vector<int32_t> columns = {11, 22}; // each of the five column lists
    std::vector<FilterSetting> namedFilters = {WsNamedFilter("F", 2)};
    std::vector<std::string> l1Criteria = {"crit a", "crit b"};
    std::string l1Criterion = "abc";
    std::string namedText = "k";
    int32_t razeOption = 1;
    int32_t autoReadStatistics = 1;
    int32_t connMode = 5;

    // The order of the writes is the format: items carry no tags, so a reader finds them by
    // position alone, and a block moved or gated by a wrong version shifts all that follows. The
    // numbers in the comments are item numbers. 118 and 134 have no block of their own, because
    // they change how stored values are read and not the layout.
    std::vector<uint8_t> Bytes() const {
        std::vector<uint8_t> out;
        ByteWriter w(&out);
        auto from = [this](int32_t v) { return version >= v; };
        // The ASSERT macros leave the enclosing function without a value, so they cannot stand in
        // Bytes itself, which returns the vector. In this lambda they can.
        auto str = [&w](const std::string& s) { ASSERT_TRUE(WriteCStringToStream(w, s)); };
        auto strList = [&](const std::vector<std::string>& list) {
            w.I32(static_cast<int32_t>(list.size()));
            for (const std::string& s : list)
                str(s);
        };
        auto ints = [&w](const std::vector<int32_t>& v) {
            w.I32(static_cast<int32_t>(v.size()));
            for (int32_t x : v)
                w.I32(x);
        };
        // A 32-bit count and then one byte per flag, unlike ints, which writes four bytes per
        // value.
        auto flags = [&w](const std::vector<uint8_t>& f) {
            w.I32(static_cast<int32_t>(f.size()));
            for (uint8_t x : f)
                w.U8(x);
        };
        // Fourteen 32-bit values make 56 bytes, and the two from 119 on bring the record to 64.
        // The casts give the braced list a single element type.
        auto placement = [&](const ViewPlacement& p) {
            const WindowPlacement& q = p.placement;
            for (int32_t v : {int32_t(q.length), int32_t(q.flags), int32_t(q.showCmd), q.minX, q.minY, q.maxX,
                              q.maxY, q.left, q.top, q.right, q.bottom, p.splitA, p.splitB, p.showState})
                w.I32(v);
            if (from(119)) {
                w.I32(p.splitC);
                w.I32(p.splitD);
            }
        };
        // A map with one entry: count, view id and record. From 119 on that is 4 + 4 + 64 = 72
        // bytes.
        auto oneViewMap = [&](int32_t id, const ViewPlacement& p) {
            w.I32(1);
            w.I32(id);
            placement(p);
        };

        // The magic takes bytes 0 to 16, which puts the version at byte 17. Without a version the
        // mode stands there instead.
        w.Bytes("LUMBRIX WORKSPACE", 17);
        if (version >= 100)
            w.I32(version);
        w.I32(mode);
        // With these nine bytes the worksheet count of version 136 starts at 17 + 4 + 4 + 9 = 34,
        // the offset that the damage cases patch.
        if (from(129)) {
            w.U8(saveAll);
            w.I32(clientWidth);
            w.I32(clientHeight);
        }
        // From 115 each list starts with its number of sheets, and in the first list a name
        // precedes the map. The four numbers at the end are two more lists, each with one empty
        // map.
        if (from(115)) { // 5 to 7
            w.I32(1);
            str("Sheet");
            oneViewMap(1, trace);
            w.I32(1);
            w.I32(0);
            w.I32(1);
            w.I32(0);
        } else {
            // Below 115 the maps have neither sheet count nor name: first the trace map, then an
            // empty one. The reader makes one worksheet of them.
            oneViewMap(1, trace);
            w.I32(0);
        }
        w.I32(1003); // 8
        w.I32(921600);
        // Both 0 and 100 lack the flow control, so the gate lies above 100; the reader then
        // supplies 1.
        if (version > 100)
            w.I32(2);
        w.I32(100); // 9
        str("Courier");
        w.I32(3);
        w.I32(1);
        w.I32(10);
        str(databasePath); // 10
        // The field of version 123 stands before that of 122. In a file of 122 the first path is
        // followed directly by the folder.
        if (from(123))
            str("D:\\db2");
        if (from(122))
            str("D:\\folder");
        w.I32(1); // 11
        w.I32(0);
        w.I32(0x123456);
        strList({"l1find"}); // 12
        strList({});
        strList({});
        if (from(124))
            strList({"aux"});
        flags({1, 1, 0, 1, 1, 1, 1, 1}); // 13
        if (mscFindFlags.empty())
            w.I32(-1);
        else
            flags(mscFindFlags);
        // This vector, present from 124, lies ahead of the L1 find flags present from 117, so a
        // reader cannot go through the gates in version order.
        if (from(124))
            flags({1, 1, 1, 1, 1, 1, 1, 1});
        if (from(117))
            flags(l1FindFlags);
        if (from(125))
            w.I32(4);
        w.I32(1); // 14
        w.I32(5);
        ints({1, 2});
        w.I32(0);
        // From 104 a set is a table of named parameters, each with its own values; before, a set
        // name had one list of values. The older form still has to be read in full to reach item
        // 16, though its content is dropped.
        if (from(104)) { // 15
            w.I32(1);
            w.I32(1);
            w.Bytes("G", 1);
            w.I32(1);
            w.I32(1);
            w.Bytes("P", 1);
            ints({5});
        } else {
            w.I32(1);
            str("G");
            ints({5});
        }
        // These three come from the shared writer functions, as nothing in them depends on the
        // version here.
        WriteL1Modules(w, {WsL1Module("saved", 10)}); // 16
        WritePsModules(w, {{11, WsPsModule("saved-ps", 11)}});
        WritePsSaps(w, {{12, WsSap("saved-sap", 12)}});
        for (int i = 0; i < 5; ++i) // 17
            ints(columns);
        w.I32(250); // 18
        w.I32(3);
        // Below 115 the single placement sits inside item 18, far from the other placements.
        if (!from(115))
            placement(legacyAux);
        w.I32(0);
        w.I32(0);
        if (from(103)) { // 19
            ints({33});
            w.I32(150);
        }
        if (from(104)) { // 20
            w.I32(1);
            w.I32(static_cast<int32_t>(namedFilters.size()));
            for (const FilterSetting& f : namedFilters) {
                WriteL1Modules(w, f.l1Modules);
                WritePsModules(w, f.psModules);
                WritePsSaps(w, f.psSaps);
                str(f.name);
                // The index is decimal text with neither length nor terminator, so the reader must
                // judge from the following bytes where it ends.
                w.Bytes(std::to_string(f.viewSlot));
            }
        }
        if (from(105)) {
            strList({"err"}); // 21
            strList({});
            strList(l1Criteria); // 22
            strList({});
            strList({});
            strList({});
            str(l1Criterion); // 23
            str("");
            str("");
            str("");
        }
        if (from(127)) {
            w.I32(0); // 24
            w.I32(0);
            strList({"first", "second"}); // 25
            strList({});
            strList({});
            strList({});
        }
        if (from(105)) { // 26
            w.I32(1);
            str("N");
            str(namedText);
            w.I32(1);
            str("x");
            // Before 127 a pair has just its first string, and the reader fills listB with the
            // index, here "0".
            if (from(127))
                str("y");
            w.I32(0);
            w.I32(0);
            w.I32(0);
        }
        if (from(106)) { // 27
            ints({44});
            w.I32(350);
        }
        // Both versions add a block of the same shape, so a file of 107 has one and a file of 108
        // or later has two.
        for (int32_t v : {107, 108}) { // 28, 29
            if (from(v)) {
                w.I32(9);
                w.I32(5000);
                w.I32(2);
                strList({});
            }
        }
        // The option is written as given. Its meaning changes at 118, while the number at the end
        // of the item is there from 116, two boundaries that must not be merged.
        if (from(109)) { // 30
            w.I32(razeOption);
            w.I32(5000);
            w.I32(2);
            strList({});
            if (from(116))
                w.I32(1);
        }
        if (from(110)) // 31
            ints({55});
        // Three forms: a list with its sheet count from 115, a bare map from 111 to 114, and
        // nothing below that, where the reader supplies one empty map.
        if (from(115)) { // 32
            w.I32(1);
            oneViewMap(7, em);
        } else if (from(111)) {
            oneViewMap(7, em);
        }
        if (from(112)) { // 33
            WritePsModules(w, {});
            WritePsSaps(w, {});
        }
        if (from(113)) { // 34
            w.I32(2005);
            w.I32(57600);
            w.I32(1);
            w.I32(0);
            w.I32(0);
            // Stored from 113 but used by the reader only from 134. Until then it must still be
            // read past, and the running value stays.
            w.I32(autoReadStatistics);
        }
        if (from(114)) // 35
            w.I32(connMode);
        if (from(120)) { // 36
            w.I32(0);
            w.I32(1);
            if (from(126))
                w.I32(0);
        }
        if (from(121)) // 37
            w.I32(0);
        if (from(122)) { // 38
            for (int i = 0; i < 4; ++i)
                w.I32(1);
            str("arm");
            str("fcore");
            str("l2");
        }
        if (from(128)) { // 39
            // Single bytes here, not 32-bit values: one and then 16 pairs, 33 bytes in all.
            w.U8(0);
            for (int i = 0; i < 16; ++i) {
                w.U8(1);
                w.U8(0);
            }
        }
        if (from(130)) // 40
            for (int32_t i = 1; i <= 8; ++i)
                w.I32(i);
        if (from(131)) // 41
            w.U8(1);
        if (from(132))
            w.I32(1);
        if (from(133)) { // 42
            w.I32(1);
            str("base");
            w.I32(30);
        }
        if (from(135)) // 43
            w.U8(1);
        if (from(136))
            w.I32(0);
        return out;
    }
};

RegData ReadOld(const OldWorkspace& file, const RegData& running = RegData(), ClientSize client = {}) {
    return Read(file.Bytes(), running, client);
}

// ------------------------------------------------------------------- tests

TEST(WorkspaceFileTest, Version136ReadsBackEqual) {
    const RegData written = Filled();
    const std::vector<uint8_t> bytes = Write(written);
    // The iterators below reach up to byte 21, so a shorter result has to end the test here.
    ASSERT_GT(bytes.size(), 21u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 17), "LUMBRIX WORKSPACE");
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 17, bytes.begin() + 21),
              (std::vector<uint8_t>{136, 0, 0, 0}));
    EXPECT_EQ(Read(bytes), written);
    // A default object too: nothing of it is lost or invented.
    EXPECT_EQ(Read(Write(RegData())).saveAllSettings, 0);

    TempDir dir;
    const std::string path = dir.File("round.csw");
    ASSERT_TRUE(SaveWorkspaceFile(path, written));
    RegData loaded;
    loaded.gpsComPort = 5; // never stored: stays
    ASSERT_EQ(LoadWorkspaceFile(path, loaded), WorkspaceStatus::Ok);
    EXPECT_EQ(loaded.workspaceFile, path);
    EXPECT_EQ(loaded.gpsComPort, 5);
    // The path was set by the load and the port was kept from before it, so neither comes from the
    // file. Both go back to their values in written before the whole objects are compared.
    loaded.workspaceFile.clear();
    loaded.gpsComPort = -1;
    EXPECT_EQ(loaded, written);
}

TEST(WorkspaceFileTest, EveryVersionReadsItsWholeLayout) {
    // Bytes writes no number for a version below 100, so 0 stands for the file without one.
    for (int32_t version :
         {0,   100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116, 117,
          118, 119, 120, 121, 122, 123, 124, 125, 126, 127, 128, 129, 130, 131, 132, 133, 134, 135, 136}) {
        SCOPED_TRACE(version);
        OldWorkspace file;
        file.version = version;
        const RegData r = ReadOld(file);
        EXPECT_EQ(r.fontName, "Courier");
        EXPECT_EQ(static_cast<int>(r.loggingMode), 2);
        EXPECT_EQ(r.flowControl, version > 100 ? 2 : 1);
        // The four lists must have equal length for each version, even below 111, where the file
        // holds no EM map at all.
        EXPECT_EQ(r.viewMaps.size(), 1u);
        EXPECT_EQ(r.listViewMaps.size(), 1u);
        EXPECT_EQ(r.emViewMaps.size(), 1u);
        EXPECT_EQ(r.auxViewMaps.size(), 1u);
        // A value from the middle of the file, which comes out right only if the optional items
        // before it were read or passed over correctly.
        EXPECT_EQ(r.treeColumns, (std::vector<int32_t>{11, 22}));
    }
}

TEST(WorkspaceFileTest, FileWithoutVersion) {
    OldWorkspace file;
    file.version = 0;
    file.mode = 4;
    RegData running;
    // The file of this version has no such item, so the 1 expected below can only come from here.
    running.autoReadStatistics = 1;
    const RegData r = ReadOld(file, running);
    EXPECT_EQ(r.GetLoggingMode(), ModeCommandCode::L1Validation);
    EXPECT_EQ(r.saveAllSettings, 1);
    EXPECT_EQ(r.comPort, 1003);
    EXPECT_EQ(r.flowControl, 1);   // not stored
    EXPECT_EQ(r.l1FlowControl, 2); // not stored
    // Taken from the database path by cutting it at the last separator.
    EXPECT_EQ(r.databaseFolder, "C:\\db");
    EXPECT_TRUE(r.databasePath2.empty());
    // The lists gain entries that the file does not hold: 50 goes in at index 1 here, while the
    // three lists below get 100 in front.
    EXPECT_EQ(r.psColumns, (std::vector<int32_t>{11, 50, 22}));
    for (const auto* columns : {&r.sysColumns, &r.l1Columns, &r.errColumns})
        EXPECT_EQ(*columns, (std::vector<int32_t>{100, 11, 22}));
    ViewPlacement trace = file.trace;
    trace.splitC = trace.splitD = 0; // not stored before 119
    EXPECT_EQ(r.viewMaps[0].views, (std::map<int32_t, ViewPlacement>{{1, trace}}));
    EXPECT_TRUE(r.viewMaps[0].name.empty());
    ViewPlacement aux = file.legacyAux;
    aux.splitC = aux.splitD = 0;
    EXPECT_EQ(r.auxViewMaps[0].views, (std::map<int32_t, ViewPlacement>{{3, aux}}));
    EXPECT_TRUE(r.emViewMaps[0].views.empty());
    EXPECT_TRUE(r.l1Params.empty()); // the older form is dropped
    EXPECT_TRUE(r.namedFilters.empty());
    EXPECT_EQ(r.savedL1Filters, (std::vector<L1ModuleEntry>{WsL1Module("saved", 10)}));
    EXPECT_EQ(r.colorTable, (std::map<int32_t, ColorRef>{{0, 0x123456}}));
    EXPECT_EQ(r.autoReadStatistics, 1); // the running value
    // This file ends before items 30 and 35, so the values set in OldWorkspace never reach it and
    // the reader gives 7 and -1.
    EXPECT_EQ(r.razeOption, 7);
    EXPECT_EQ(r.connMode, -1);
}

// A stored flag vector never changes the number of flags: shorter ones leave
// the defaults, longer ones are cut, a negative count reads nothing and the
// file reads on.
TEST(WorkspaceFileTest, FindFlagVectorsKeepTheirSize) {
    OldWorkspace file;
    file.mscFindFlags = {};
    RegData r = ReadOld(file);
    EXPECT_EQ(r.mscFindFlags, std::vector<bool>(8, true));
    EXPECT_EQ(r.psFindFlags, (std::vector<bool>{true, true, false, true, true, true, true, true}));
    EXPECT_EQ(r.treeColumns, (std::vector<int32_t>{11, 22})); // read on
    // Three stored flags replace the first three; the other five keep their default of true.
    file.mscFindFlags = {0, 1, 0};
    EXPECT_EQ(ReadOld(file).mscFindFlags,
              (std::vector<bool>{false, true, false, true, true, true, true, true}));
    file.mscFindFlags.assign(10, 0);
    // Index 9 lies beyond the eight flags and is the only one set, so it would show if it got into
    // the result.
    file.mscFindFlags[9] = 1;
    r = ReadOld(file);
    EXPECT_EQ(r.mscFindFlags, std::vector<bool>(8, false));
    // These flags are stored after the long vector, so they are right only if its two surplus
    // flags were still read from the stream.
    EXPECT_EQ(r.l1FindFlags, (std::vector<bool>{false, true}));
}

TEST(WorkspaceFileTest, ConversionsAtTheVersionBoundaries) {
    OldWorkspace file;
    // Holds the file by reference, so each call sees the changes made to its fields since the call
    // before.
    auto at = [&file](int32_t version) {
        file.version = version;
        return ReadOld(file);
    };

    // Columns: sys, L1 and error views gained a first column in 103.
    EXPECT_EQ(at(102).sysColumns, (std::vector<int32_t>{100, 11, 22}));
    EXPECT_EQ(at(102).psColumns, (std::vector<int32_t>{11, 22}));
    EXPECT_EQ(at(103).sysColumns, (std::vector<int32_t>{11, 22}));

    // 104: L1 parameter sets and named filters.
    EXPECT_TRUE(at(103).l1Params.empty());
    EXPECT_TRUE(at(103).namedFilters.empty());
    EXPECT_EQ(at(104).l1Params, (L1ParamTable{{"G", L1ParamData{{"P", {5}}}}}));
    EXPECT_EQ(at(104).namedFilters, file.namedFilters);
    EXPECT_EQ(at(104).multiFilterMode, 1);

    // 115: worksheet lists with counts; before, one worksheet, list 4 holding
    // the single placement under view id 3 and as long as the other lists.
    RegData r = at(114);
    EXPECT_TRUE(r.viewMaps[0].name.empty());
    ASSERT_EQ(r.auxViewMaps.size(), 1u);
    EXPECT_EQ(r.auxViewMaps[0].views.count(3), 1u);
    EXPECT_EQ(r.emViewMaps[0].views.at(7).splitB, file.em.splitB);
    r = at(115);
    EXPECT_EQ(r.viewMaps[0].name, "Sheet");
    EXPECT_TRUE(r.auxViewMaps[0].views.empty());
    EXPECT_EQ(r.emViewMaps[0].views.count(7), 1u);
    EXPECT_TRUE(at(110).emViewMaps[0].views.empty());

    // 118: razeOption stored as is; before, 0..2 meant 1..3.
    EXPECT_EQ(at(117).razeOption, 2);
    EXPECT_EQ(at(118).razeOption, 1);
    file.razeOption = 5;
    // A stored value above 2 is not raised by one like the others: 5 reads as 7.
    EXPECT_EQ(at(117).razeOption, 7);
    EXPECT_EQ(at(118).razeOption, 5);

    // 119: splitC and splitD.
    EXPECT_EQ(at(118).emViewMaps[0].views.at(7).splitC, 0);
    EXPECT_EQ(at(118).emViewMaps[0].views.at(7).splitD, 0);
    EXPECT_EQ(at(119).emViewMaps[0].views.at(7), file.em);

    // 122/123: the database folder and the second database.
    EXPECT_EQ(at(121).databaseFolder, "C:\\db");
    // A stored folder takes the place of the one cut from databasePath.
    EXPECT_EQ(at(122).databaseFolder, "D:\\folder");
    EXPECT_TRUE(at(122).databasePath2.empty());
    EXPECT_EQ(at(123).databasePath2, "D:\\db2");
    file.databasePath = "\\target.db"; // separator at position 0
    EXPECT_TRUE(at(121).databaseFolder.empty());

    // 125: L1 find flags as stored; 117..124 keep four, flag 3 is today's flag 1.
    EXPECT_EQ(at(116).l1FindFlags, (std::vector<bool>{true, true}));
    file.l1FindFlags = {0, 0, 0, 1};
    // Flag 0 is set in this case and in the next, although the first three stored flags are all
    // clear here and all set there. Only the fourth one decides between the two results.
    EXPECT_EQ(at(124).l1FindFlags, (std::vector<bool>{true, true}));
    file.l1FindFlags = {1, 1, 1, 0};
    EXPECT_EQ(at(124).l1FindFlags, (std::vector<bool>{true, false}));
    EXPECT_EQ(at(124).l1FindValue, 0);
    // Fewer than four stored: the missing ones read as clear.
    file.l1FindFlags = {1, 1, 1};
    EXPECT_EQ(at(124).l1FindFlags, (std::vector<bool>{true, false}));
    file.l1FindFlags = {0, 1};
    EXPECT_EQ(at(125).l1FindFlags, (std::vector<bool>{false, true}));
    EXPECT_EQ(at(125).l1FindValue, 4);

    // 126: letters of criteria become indices before; 127: names and pairs.
    r = at(125);
    // Letters count from a = 0, so a, b and c become 0, 1 and 2, joined to "012", and k becomes
    // "10".
    EXPECT_EQ(r.l1Criterion, "012");
    EXPECT_EQ(r.l1NamedCriteria.at("N").text, "10");
    r = at(126);
    EXPECT_EQ(r.l1Criterion, "abc");
    EXPECT_EQ(r.l1NamedCriteria.at("N").text, "k");
    // Version 126 stores no names, so the two criteria are named by their indices, and the pair's
    // second string is made in the same way.
    EXPECT_EQ(r.l1CriterionNames, (std::vector<std::string>{"0", "1"}));
    EXPECT_EQ(r.l1NamedCriteria.at("N").listB, (std::vector<std::string>{"0"}));
    r = at(127);
    EXPECT_EQ(r.l1CriterionNames, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(r.l1NamedCriteria.at("N").listB, (std::vector<std::string>{"y"}));

    // 134: autoReadStatistics used; connMode 5 and 8 mean 1 and 2 up to 134.
    RegData running;
    // The file holds 1, so 7 tells the running value from the stored one.
    running.autoReadStatistics = 7;
    file.version = 133;
    EXPECT_EQ(ReadOld(file, running).autoReadStatistics, 7);
    EXPECT_EQ(ReadOld(file, running).connMode, 1);
    file.version = 134;
    EXPECT_EQ(ReadOld(file, running).autoReadStatistics, 1);
    EXPECT_EQ(ReadOld(file, running).connMode, 1);
    file.connMode = 8;
    EXPECT_EQ(at(134).connMode, 2);
    EXPECT_EQ(at(135).connMode, 8);
    EXPECT_EQ(at(113).connMode, -1);
}

TEST(WorkspaceFileTest, PlacementsShrinkToASmallerClientFromVersion129) {
    OldWorkspace file;
    file.version = 129;
    file.clientWidth = 1000;
    file.clientHeight = 800;
    file.trace.placement.left = -10;
    file.trace.placement.top = 15;
    file.trace.placement.right = 900;
    file.trace.placement.bottom = 799;
    file.trace.splitB = 401;
    file.trace.splitC = 301;
    file.trace.splitD = -201;
    file.em.placement.left = 1000;

    // The factors are 333 / 1000 across and 400 / 800 down. left becomes -3.33 and right 299.7,
    // kept as -3 and 299; top becomes 7.5 and bottom 399.5, kept as 7 and 399.
    const RegData scaled = ReadOld(file, RegData(), {333, 400});
    const ViewPlacement& p = scaled.viewMaps[0].views.at(1);
    EXPECT_EQ(p.placement.left, -3); // truncated toward zero
    EXPECT_EQ(p.placement.right, 299);
    // splitC goes with the width, 301 * 333 / 1000 = 100.2, while splitB and splitD go with the
    // height: 401 / 2 = 200.5 and -201 / 2 = -100.5.
    EXPECT_EQ(p.splitC, 100);
    EXPECT_EQ(p.placement.top, 7);
    EXPECT_EQ(p.placement.bottom, 399);
    EXPECT_EQ(p.splitB, 200);
    EXPECT_EQ(p.splitD, -100);
    // minX takes no part in the scaling and stays at -31999.
    EXPECT_EQ(p.placement.minX, file.trace.placement.minX);
    EXPECT_EQ(p.splitA, file.trace.splitA);
    EXPECT_EQ(scaled.emViewMaps[0].views.at(7).placement.left, 333);
    // The stored size is kept as read and not replaced by the size that was scaled to.
    EXPECT_EQ(scaled.clientWidth, 1000);

    // Shrinking needs both dimensions to be smaller. An equal size, a smaller width alone, a
    // smaller height alone and a client size of 0 leave the record exactly as stored.
    for (ClientSize unchanged : {ClientSize{1000, 800}, ClientSize{500, 800}, ClientSize{1200, 400},
                                 ClientSize{0, 0}, ClientSize{}}) {
        const RegData r = ReadOld(file, RegData(), unchanged);
        EXPECT_EQ(r.viewMaps[0].views.at(1), file.trace) << unchanged.width << "x" << unchanged.height;
    }
    file.clientHeight = 0; // stored size unknown
    EXPECT_EQ(ReadOld(file, RegData(), {333, 400}).viewMaps[0].views.at(1), file.trace);

    file.version = 128; // no stored size, and the whole file is carried
    file.clientWidth = 1000;
    file.clientHeight = 800;
    const RegData old = ReadOld(file, RegData(), {333, 400});
    EXPECT_EQ(old.viewMaps[0].views.at(1), file.trace);
    EXPECT_EQ(old.saveAllSettings, 1);
}

TEST(WorkspaceFileTest, NewerVersionIsRefusedWithItsMessage) {
    OldWorkspace file;
    std::vector<uint8_t> bytes = file.Bytes();
    // The file is complete and otherwise readable, so the number at byte 17 is the sole reason for
    // the refusal.
    Put32(bytes, 17, 137);
    // Settings unlike a default object, so that a reset would show as well as a partial load.
    RegData settings = Filled();
    const RegData before = settings;
    EXPECT_EQ(LoadWorkspaceBytes(bytes.data(), bytes.size(), settings), WorkspaceStatus::VersionTooNew);
    EXPECT_EQ(settings, before);
    EXPECT_STREQ(WorkspaceStatusText(WorkspaceStatus::VersionTooNew),
                 "The workspace file version doesn't match. Please use the latest Lumbrix.");
}

TEST(WorkspaceFileTest, WithoutTheNonUiPartTheRunningValuesStay) {
    RegData running = Filled();
    // Starts equal to the running settings and is then changed field by field, so the checks below
    // can tell from which of the two a value came.
    RegData file = Filled();
    // The flag in the file decides, not the one in the running settings, which is 1.
    file.saveAllSettings = 0;
    file.SetLoggingMode(2);
    file.comPort = 7;
    file.baudRate = 9600;
    file.flowControl = 1;
    file.databasePath = "/file/db";
    file.databasePath2 = "/file/db2";
    file.databaseFolder = "/file";
    file.savedL1Filters = {WsL1Module("file", 99)};
    file.savedPsModuleFilters = {{1, WsPsModule("file-ps", 1)}};
    file.savedSapFilters = {{2, WsSap("file-sap", 2)}};
    file.l1ComPort = 8;
    file.l1BaudRate = 19200;
    file.l1FlowControl = 2;
    file.connMode = 0;
    file.fontName = "From the file";
    file.viewMaps = {Sheet("File sheet", {9})};
    // Unlike savedSapFilters this one is taken from the file even now. Clearing it shows that
    // running entries are replaced and not merged.
    file.extraSapFilters.clear();
    const std::vector<uint8_t> bytes = Write(file);

    RegData settings = running;
    ASSERT_EQ(LoadWorkspaceBytes(bytes.data(), bytes.size(), settings), WorkspaceStatus::Ok);
    EXPECT_EQ(settings.loggingMode, running.loggingMode);
    EXPECT_EQ(settings.comPort, running.comPort);
    EXPECT_EQ(settings.baudRate, running.baudRate);
    EXPECT_EQ(settings.flowControl, running.flowControl);
    EXPECT_EQ(settings.databasePath, running.databasePath);
    EXPECT_EQ(settings.databasePath2, running.databasePath2);
    EXPECT_EQ(settings.databaseFolder, running.databaseFolder);
    EXPECT_EQ(settings.savedL1Filters, running.savedL1Filters);
    EXPECT_EQ(settings.savedPsModuleFilters, running.savedPsModuleFilters);
    EXPECT_EQ(settings.savedSapFilters, running.savedSapFilters);
    EXPECT_EQ(settings.l1ComPort, running.l1ComPort);
    EXPECT_EQ(settings.l1BaudRate, running.l1BaudRate);
    EXPECT_EQ(settings.l1FlowControl, running.l1FlowControl);
    EXPECT_EQ(settings.connMode, running.connMode);
    // The window and view settings come from the file.
    EXPECT_EQ(settings.saveAllSettings, 0);
    EXPECT_EQ(settings.fontName, "From the file");
    EXPECT_EQ(settings.viewMaps, file.viewMaps);
    EXPECT_TRUE(settings.extraSapFilters.empty());

    // The same file saved with the non-UI part carries it over.
    file.saveAllSettings = 1;
    settings = running;
    const std::vector<uint8_t> all = Write(file);
    ASSERT_EQ(LoadWorkspaceBytes(all.data(), all.size(), settings), WorkspaceStatus::Ok);
    EXPECT_EQ(settings, file);
}

TEST(WorkspaceFileTest, HostileFilesFailAndLeaveTheSettingsAlone) {
    const std::vector<uint8_t> good = Write(Filled());
    // The name and the sheet match neither the defaults nor Filled, so a load that writes into its
    // target before it has succeeded is noticed.
    RegData current;
    current.fontName = "current";
    current.viewMaps = {Sheet("current", {1})};
    const RegData before = current;

    // Cut short anywhere.
    for (size_t size = 0; size < good.size(); ++size) {
        // The sizes run from 0 to one byte less than the whole. Each has to fail, so the reader
        // may not treat an item at the end as optional.
        RegData settings = current;
        ASSERT_NE(LoadWorkspaceBytes(good.data(), size, settings), WorkspaceStatus::Ok) << size;
        ASSERT_EQ(settings, before) << size;
    }

    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> patch;
        WorkspaceStatus status;
    };
    // Makes a patch that puts the value at the marker's start plus the offset. Marker and numbers
    // are captured by copy because the patch runs after this call has ended.
    auto at = [](const std::string& marker, int offset, int32_t value) {
        return [=](std::vector<uint8_t>& b) { Put32(b, Find(b, marker) + offset, value); };
    };
    const std::string filterCount = WsLe32(0x4D4D4D4D);
    // Offsets count from the marker's first byte. FONT-MARK has its length 4 bytes before it, and
    // First is 5 characters long, so +5 is the window count after it. The flag counts behind
    // AUXFIND-MARK start at 12, the marker's own length, and go up by 12.
    const Case cases[] = {
        {"magic", [](std::vector<uint8_t>& b) { b[0] = 'X'; }, WorkspaceStatus::NotAWorkspace},
        {"version 137", at("LUMBRIX WORKSPACE", 17, 137), WorkspaceStatus::VersionTooNew},
        {"1025 worksheets", at("LUMBRIX WORKSPACE", 34, 1025), WorkspaceStatus::Damaged},
        {"negative worksheet count", at("LUMBRIX WORKSPACE", 34, -1), WorkspaceStatus::Damaged},
        {"1025 windows", at("First", 5, 1025), WorkspaceStatus::Damaged},
        {"string of 1024", at("FONT-MARK", -4, 1024), WorkspaceStatus::Damaged},
        {"negative string length", at("FONT-MARK", -4, -1), WorkspaceStatus::Damaged},
        {"1025 find strings", at("L1FIND-MARK", -8, 1025), WorkspaceStatus::Damaged},
        // The flag vectors after the last find string: 4 + 8 bytes each.
        {"1025 PS find flags", at("AUXFIND-MARK", 12, 1025), WorkspaceStatus::Damaged},
        {"1025 MSC find flags", at("AUXFIND-MARK", 24, 1025), WorkspaceStatus::Damaged},
        {"1025 L2 coprocessor find flags", at("AUXFIND-MARK", 36, 1025), WorkspaceStatus::Damaged},
        {"1025 L1 find flags", at("AUXFIND-MARK", 48, 1025), WorkspaceStatus::Damaged},
        {"1025 columns", at(WsLe32(0x43434343), -4, 1025), WorkspaceStatus::Damaged},
        {"1025 L1 parameter sets", at("EMPTY", -8, 1025), WorkspaceStatus::Damaged},
        {"L1 set name of 255", at("EMPTY", -4, 255), WorkspaceStatus::Damaged},
        {"1025 named filters", at(filterCount, 4, 1025), WorkspaceStatus::Damaged},
        {"filter index without digits",
         [](std::vector<uint8_t>& b) { b[Find(b, "FILTER-MARK3") + 11] = 'x'; }, WorkspaceStatus::Damaged},
        {"filter index with a sign", [](std::vector<uint8_t>& b) { b[Find(b, "FILTER-MARK3") + 11] = '-'; },
         WorkspaceStatus::Damaged},
        {"1025 named criteria", at("NAMED-MARK", -8, 1025), WorkspaceStatus::Damaged},
        {"1025 criteria pairs", at("TEXT-MARK", 9, 1025), WorkspaceStatus::Damaged},
        {"1025 strings C", at(std::string(1000, 'c'), -8, 1025), WorkspaceStatus::Damaged},
        // Graph keys 2 and 0x4E4E4E4E: count, key 2, no lines, zoom, then the marked key.
        {"1025 EM graphs", at(WsLe32(0x4E4E4E4E), -16, 1025), WorkspaceStatus::Damaged},
        {"1025 graph lines", at(WsLe32(0x4E4E4E4E), 4, 1025), WorkspaceStatus::Damaged},
    };
    for (const Case& c : cases) {
        // Each case patches its own copy, so damage from one case does not reach the next.
        std::vector<uint8_t> bytes = good;
        c.patch(bytes);
        RegData settings = current;
        EXPECT_EQ(LoadWorkspaceBytes(bytes.data(), bytes.size(), settings), c.status) << c.what;
        EXPECT_EQ(settings, before) << c.what;
    }
}

// A named filter's index is decimal text followed directly by the next item;
// after the last filter that is the count of the error find strings, whose
// first byte may be a digit.
TEST(WorkspaceFileTest, FilterIndexStopsBeforeAFollowingDigit) {
    struct Case {
        // Valid indices are 0 to 19, so a following digit raises a question only where it would
        // still give such a number: after 1 it does, after 5 it does not.
        int32_t index;
        size_t findStrings; // first count byte: '0' + findStrings - 48
    };
    const Case cases[] = {
        {12, 49},         // "12" then '1': 121 is no index
        {5, 48},          // "5" then '0'
        {0, 55},          // "0" then '7': no digit follows a leading 0
        {19, 57},         // "19" then '9'
        {1, 51},          // "1" then '3': 13 is an index too; only the one-digit reading fits the file
        {13, 52}, {1, 2}, // no digit follows
    };
    for (const Case& c : cases) {
        RegData settings = Filled();
        settings.namedFilters = {WsNamedFilter("first", 1), WsNamedFilter("last", c.index)};
        // The count goes out low byte first, so 51 strings put the byte 0x33, the character '3',
        // right behind the index.
        settings.errFindStrings.assign(c.findStrings, "e");
        const std::vector<uint8_t> bytes = Write(settings);
        // The bytes stay the plain decimal text, with nothing after it.
        const std::string text = "last" + std::to_string(c.index) + WsLe32(static_cast<int32_t>(c.findStrings));
        EXPECT_NE(std::search(bytes.begin(), bytes.end(), text.begin(), text.end()), bytes.end()) << c.index;

        RegData read;
        ByteReader in(bytes);
        ASSERT_EQ(ReadWorkspace(in, read, RegData()), WorkspaceStatus::Ok) << c.index;
        EXPECT_EQ(read.namedFilters[1].viewSlot, c.index);
        // Taking the count's first byte for a digit would shift the next item by a byte, so a
        // right count confirms the split.
        EXPECT_EQ(read.errFindStrings.size(), c.findStrings);
        EXPECT_EQ(read, settings);
    }
}

TEST(WorkspaceFileTest, SettingsThatCannotBeReadBackAreNotSaved) {
    struct Case {
        const char* what;
        std::function<void(RegData&)> change;
    };
    // Each case goes beyond one limit by one, in settings that could otherwise be saved.
    const Case cases[] = {
        {"font name of 1024", [](RegData& r) { r.fontName.assign(1024, 'f'); }},
        {"find string of 1024", [](RegData& r) { r.psFindStrings.push_back(std::string(1024, 'p')); }},
        {"worksheet name of 1024", [](RegData& r) { r.viewMaps[0].name.assign(1024, 'w'); }},
        {"1025 worksheets", [](RegData& r) { r.auxViewMaps.resize(1025); }},
        {"1025 windows",
         [](RegData& r) {
             // Indexing creates the entry. Id 300 is there already and lies within the range, so
             // the total is 1025 and not 1026.
             for (int32_t id = 0; id < 1025; ++id)
                 r.emViewMaps[0].views[id];
         }},
        {"1025 columns", [](RegData& r) { r.gdiColumns.assign(1025, 1); }},
        {"criteria text of 1024", [](RegData& r) { r.psNamedCriteria["ps"].text.assign(1024, 't'); }},
        {"L1 parameter name of 255", [](RegData& r) { r.l1Params[std::string(255, 'g')]; }},
        {"filter index 20", [](RegData& r) { r.namedFilters[0].viewSlot = 20; }},
        {"negative filter index", [](RegData& r) { r.namedFilters[0].viewSlot = -1; }},
        {"1025 graph lines",
         [](RegData& r) {
             for (int32_t i = 0; i < 1025; ++i)
                 r.emGraphs[2].items.insert({i, 0, 0});
         }},
    };
    TempDir dir;
    const std::string path = dir.File("keep.csw");
    const RegData old = Filled();
    ASSERT_TRUE(SaveWorkspaceFile(path, old));
    // A refused save must be noticed before this good file under the same path is replaced.
    const std::string before = ReadWholeFile(path);
    for (const Case& c : cases) {
        RegData settings = Filled();
        c.change(settings);
        // Bytes already in the buffer have to survive the refusal with nothing after them, so a
        // writer that clears its output fails as well.
        std::vector<uint8_t> out{1, 2, 3};
        ByteWriter w(&out);
        EXPECT_FALSE(WriteWorkspace(w, settings)) << c.what;
        EXPECT_EQ(out, (std::vector<uint8_t>{1, 2, 3})) << c.what;
        EXPECT_FALSE(SaveWorkspaceFile(path, settings)) << c.what;
        EXPECT_EQ(ReadWholeFile(path), before) << c.what;
    }
    EXPECT_STREQ(WorkspaceStatusText(WorkspaceStatus::CannotSave), "Failed to save workspace.");
}

// A save that is cut off (a write error, or the process ending half-way)
// leaves the previous file whole.
TEST(WorkspaceFileTest, InterruptedSaveKeepsThePreviousFile) {
    TempDir dir;
    const std::string path = dir.File("w.csw");
    const RegData old = Filled();
    ASSERT_TRUE(SaveWorkspaceFile(path, old));
    const std::string before = ReadWholeFile(path);

    RegData bigger = Filled();
    // The file has to exceed the 4096 bytes allowed below. The views of the 302 sheets alone take
    // 302 * 4 * 68 = 82144 bytes.
    for (int i = 0; i < 300; ++i)
        bigger.AddWorksheet("sheet " + std::to_string(i));
    for (WindowMap& sheet : bigger.viewMaps)
        sheet.views = Sheet("", {1, 2, 3, 4}).views;

    // Lowers the soft limit and is called only in the EXPECT_EXIT bodies. Those run in a child
    // process, so the test process keeps its own limit for the work that follows.
    auto limitFileSize = [] {
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 4096;
        setrlimit(RLIMIT_FSIZE, &limit);
    };
    // With SIGXFSZ ignored, a write past the limit returns an error instead of ending the process.
    // SaveWorkspaceFile then has to return false, which becomes exit code 0.
    EXPECT_EXIT(
        {
            limitFileSize();
            std::signal(SIGXFSZ, SIG_IGN);
            std::_Exit(SaveWorkspaceFile(path, bigger) ? 1 : 0);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadWholeFile(path), before);
    // Here the signal keeps its default action and ends the child in the middle of the save, so no
    // cleanup in SaveWorkspaceFile can run. Reaching _Exit(0) would mean that the limit was never
    // hit.
    EXPECT_EXIT(
        {
            limitFileSize();
            SaveWorkspaceFile(path, bigger);
            std::_Exit(0);
        },
        testing::KilledBySignal(SIGXFSZ), "");
    EXPECT_EQ(ReadWholeFile(path), before);

    RegData loaded;
    ASSERT_EQ(LoadWorkspaceFile(path, loaded), WorkspaceStatus::Ok);
    // The load enters the path, which the settings from Filled do not have.
    loaded.workspaceFile.clear();
    EXPECT_EQ(loaded, old);
    // Without a previous file nothing half-written is left under the name.
    const std::string fresh = dir.File("fresh.csw");
    EXPECT_EXIT(
        {
            limitFileSize();
            SaveWorkspaceFile(fresh, bigger);
            std::_Exit(0);
        },
        testing::KilledBySignal(SIGXFSZ), "");
    RegData untouched = Filled();
    // CannotOpen, and not Damaged, shows that no part of the file stands under its final name.
    EXPECT_EQ(LoadWorkspaceFile(fresh, untouched), WorkspaceStatus::CannotOpen);
    EXPECT_EQ(untouched, Filled());
}

} // namespace
