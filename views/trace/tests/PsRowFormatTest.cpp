// The cells, colours and images of the PS log views over hand-made records
// of every kind: the frame column in its two forms and with derived frame
// numbers, the local time of a 3.2 log, the name lookups and their database
// warning (at most three times a document), the hidden module, the
// TracePeer colours, GPS, snapshot, file-block and GPD texts read within
// their buffers, and the error row of a record that cannot be read.
#include <gtest/gtest.h>

#include <cstring>

#include "PsRowFormat.h"
#include "PsTestSource.h"
#include "PsTraceSource.h"
#include "PsViewContext.h"
#include "RegData.h"
#include "TargetCapability.h"

namespace {

// Goes through the same calendar conversion types as the rest of the code, so test dates can be
// written as plain numbers instead of a tick count.
FileTime TimeOf(uint16_t year, uint16_t month, uint16_t day, uint16_t hour, uint16_t minute, uint16_t second,
                uint16_t ms) {
    SystemTime st;
    st.year = year;
    st.month = month;
    st.day = day;
    st.hour = hour;
    st.minute = minute;
    st.second = second;
    st.milliseconds = ms;
    FileTime t = 0;
    SystemTimeToFileTime(st, &t);
    return t;
}

// kTimeText is the local time column's rendering of exactly this value, so the two must change
// together: 2024, 1, 2, 3, 4, 5, 678 reads 03:04:05:678 2024/01/02. The digits come out unchanged,
// with no shift between time zones, and the milliseconds follow a colon.
const FileTime kTime = TimeOf(2024, 1, 2, 3, 4, 5, 678);
constexpr const char* kTimeText = "03:04:05:678 2024/01/02";
// The id under which these tests register the GPD message. It goes both into the source's message
// names and into the format options, and it has to differ from the other message ids used here (0,
// 77, 1234), because a record with this id takes the suffix path.
constexpr int32_t kRowGpdId = 900;

// The names and settings shared by the tests. Each test builds its own, so settings or names
// changed in one test do not reach the next. Process-wide state, such as the target capabilities
// and the log format version, lies outside it and has to be put back by the tests themselves.
struct RowFixture {
    RowFixture() {
        // Id 0 has a name in the modules, SAPs and messages, so a record whose ids were zeroed
        // shows recognisable text instead of looking like a failed lookup. Module 9 is named as
        // well although it is the hidden one: if its name ever reached a cell, the comparison
        // would show it.
        source.modules = {{0, "MOD_ZERO"}, {5, "MOD_L4C"}, {6, "MOD_RRC"}, {9, "MOD_BCHS"}};
        source.saps = {{0, "SAP_ZERO"}, {3, "L4C_RRC_SAP"}};
        source.messages = {{0, "MSG_ZERO"}, {77, "MSG_ID_RRC_IND"}, {kRowGpdId, kPsGpdMessageName}};
        // Three names cover trace classes 0 to 2. Class 3 is therefore the first one beyond the
        // list, which the cell tests use as their out-of-range case.
        source.classNames = {"INFO", "WARN", "ERR"};
        source.traceIds = {{0x1234, "GPD_TRACE"}};
        source.hidden = 9;
        // Places the trace id at offset 4 of buffer 1 with a size of 2, so a local buffer needs at
        // least 6 bytes before the GPD suffix can name a trace.
        source.fields[std::string(kPsGpdStructName) + "|trace_id"] = {4, 2};
    }
    // Makes a new formatter and new options on every call, so a test may change settings or names
    // between two calls and see the effect at once, and no warning or remembered name carries
    // over. The 42 is the row number that the index column prints.
    std::string Cell(const PS_Trc_Prim& r, int column, bool tracePeer = false) {
        PsRowFormatter f(source);
        return f.CellText(r, 42, MakePsFormatOptions(settings, tracePeer, kRowGpdId), column);
    }
    ColorRef Color(const PS_Trc_Prim& r, bool tracePeer = false) {
        PsRowFormatter f(source);
        return f.RowColor(r, MakePsFormatOptions(settings, tracePeer, kRowGpdId));
    }
    PsTestSource source;
    RegData settings;
};

// Gives every frame field a different value so that the expected text shows which one was used.
// Raw data and snapshot records get 55 where the other kinds get 100, and the second frame number
// is 7. A cfn of -1 stands for a record without one. The time stamp of 4321 is the base of the
// derived frame numbers.
PS_Trc_Prim Framed(int32_t kind, int16_t cfn, uint16_t sfn) {
    PS_Trc_Prim r = PsRecord(kind);
    r.frameNumber = kind == kPsRawData || kind == kPsScreenImage ? 55 : 100;
    r.frameNumber2 = 7;
    r.sfnLow = cfn;
    r.sfn = sfn;
    r.timeStamp = 4321;
    r.time = kTime;
    return r;
}

// A peer buffer of the GPD message: header entry at 8 (h bytes), then a
// descriptor and a data entry.
std::vector<uint8_t> GpdPeer(std::vector<uint8_t> data, int16_t headerLength = 4) {
    std::vector<uint8_t> b(8, 0xEE);
    auto entry = [&](int16_t length, uint8_t type, size_t bytes) {
        b.push_back(static_cast<uint8_t>(length & 0xFF));
        b.push_back(static_cast<uint8_t>((length >> 8) & 0xFF));
        b.push_back(type);
        b.push_back(0);
        for (size_t i = 0; i < bytes; ++i)
            b.push_back(static_cast<uint8_t>(0x40 + i));
    };
    // The header length is used both as the stored length and as the number of bytes written, so
    // it must not be negative: converted to size_t, a negative value would become an enormous
    // count.
    entry(headerLength, 0, static_cast<size_t>(headerLength));
    entry(2, 1, 2);
    // Only the low byte of the size is stored and the high byte is fixed at 0, so the data must
    // stay below 256 bytes for the length to match.
    b.push_back(static_cast<uint8_t>(data.size()));
    b.push_back(0);
    b.push_back(2);
    b.push_back(0);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

} // namespace

// Two forms are covered. Traces, primitives and errors show three numbers, with 0 in the middle
// when there is no cfn: 100 / 0 / 7 against 100 / 12 / 7. Raw data, snapshots and statistics show
// the first number and add the second only when a cfn is present: 55 against 55 / 12.
TEST(PsRowFormat, FrameColumnInBothFormsAndDerivedFrameNumbers) {
    struct Case {
        const char* name;
        int32_t kind;
        int16_t cfn;
        bool noFn;
        bool derived;
        const char* expected;
    };
    const Case cases[] = {
        {"trace, no cfn", kPsTrace, -1, false, false, "100 / 0 / 7"},
        {"trace, cfn 3", kPsTrace, 3, false, false, "100 / 12 / 7"},
        {"brief trace, cfn 3", kPsBriefTrace, 3, false, false, "100 / 12 / 7"},
        {"primitive, no cfn", kPsPrimitive, -1, false, false, "100 / 0 / 7"},
        {"error, cfn 3", kPsErrorText, 3, false, false, "100 / 12 / 7"},
        {"variable, no cfn", kPsRawData, -1, false, false, "55"},
        {"variable, cfn 3", kPsRawData, 3, false, false, "55 / 12"},
        {"snapshot, no cfn", kPsScreenImage, -1, false, false, "55"},
        {"statistics, cfn 3", kPsStackStatistics, 3, false, false, "100 / 12"},
        {"GPS", kPsStoredKind10, 3, false, false, ""},
        {"drop indicator", kPsLossIndicator, 3, false, false, ""},
        {"no-fn, setting off: trace", kPsTrace, 3, true, false, ""},
        {"no-fn, setting off: variable", kPsRawData, -1, true, false, ""},
        {"no-fn, setting off: primitive", kPsPrimitive, 3, true, false, ""},
        {"no-fn, setting off: drop", kPsLossIndicator, 3, true, false, ""},
        {"no-fn, derived: trace", kPsTrace, 3, true, true, "5321 / 5521 / 6321"},
        {"no-fn, derived: drop", kPsLossIndicator, 3, true, true, "5321 / 5521 / 6321"},
        {"no-fn, derived: GPS", kPsStoredKind10, 3, true, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RowFixture fx;
        // The capabilities are one object for the whole process. Clearing them before each case
        // keeps the no-frame-number flag of an earlier case from deciding this one, and the
        // clearing after the loop does the same for later tests.
        TargetCapability::Global().Clear();
        if (c.noFn)
            TargetCapability::Global().Set(TargetCapability::kPsNoFn);
        // This setting turns on the derived numbers for a target without frame numbers. The
        // expected 5321, 5521 and 6321 lie 1000, 1200 and 2000 above the time stamp of 4321, one
        // value for each of the three instances switched on below.
        fx.settings.timePanelShown = c.derived ? 1 : 0;
        // Group 1: SIMs 1 and 3 of 3 on; group 2: SIM 1 of 1.
        fx.source.mapCount1 = 3;
        fx.source.mapCount2 = 1;
        // The middle instance is switched off, so the numbers must follow the flags by position.
        // Taking the first two instances instead would still give the right count but not the
        // right values.
        fx.settings.gsmInstanceShown = {1, 0, 1};
        fx.settings.umtsInstanceShown = {1};
        EXPECT_EQ(fx.Cell(Framed(c.kind, c.cfn, 12), kPsColFrame), c.expected);
    }
    TargetCapability::Global().Clear();
}

// Each case builds one record and compares one cell. The cases pair a kind with the column where
// its fields are read in a special way, or with a buffer too short for that reading. The same
// record fields mean different things for different kinds, so an expected text holds only together
// with its kind.
TEST(PsRowFormat, CellsOfEveryKind) {
    RowFixture fx;
    struct Case {
        const char* name;
        // A function rather than a finished record, so every case starts from a fresh one and the
        // variants can call a base builder and change a single field.
        std::function<PS_Trc_Prim()> make;
        int column;
        std::string expected;
        bool tracePeer = false;
    };
    auto trace = [] {
        PS_Trc_Prim r = Framed(kPsTrace, -1, 0);
        r.srcModId = 5;
        r.traceClass = 1;
        r.text = "[MS->NW] rrc connection request";
        return r;
    };
    auto primitive = [] {
        PS_Trc_Prim r = Framed(kPsPrimitive, -1, 0);
        r.srcModId = 5;
        r.destModId = 6;
        r.sapId = 3;
        r.msgId = 77;
        return r;
    };
    // The byte vector ends with this call while the record is formatted later, so the tests rely
    // on the record keeping its own bytes after SetLocalParam.
    auto withLocal = [](PS_Trc_Prim r, std::vector<uint8_t> bytes) {
        r.SetLocalParam(bytes.data(), static_cast<uint16_t>(bytes.size()));
        return r;
    };
    // The file name goes into buffer 1 and the file content into buffer 2. The three content bytes
    // are what the read length of 3 counts. The message id serves as the start address, except
    // that 0xFFFFFFFF marks a deletion.
    auto fileBlock = [withLocal](uint32_t msgId, std::vector<uint8_t> name) {
        PS_Trc_Prim r = withLocal(Framed(kPsFileTransfer, -1, 0), std::move(name));
        r.msgId = msgId;
        const uint8_t data[3] = {1, 2, 3};
        r.SetPeerMsg(data, 3);
        return r;
    };
    // UTF-16 in little-endian order: a.txt, a terminator, then a z. The z must not appear in the
    // cell, which proves that the name ends at the terminator and not at the end of the buffer.
    const std::vector<uint8_t> utf16Name = {'a', 0, '.', 0, 't', 0, 'x', 0, 't', 0, 0, 0, 'z', 0};
    // Several cases check decoding at the end of a buffer. The GPS type shows up to three
    // characters after $GP, so 7 bytes give GGA, 5 give GG and 3 give only the prefix. A five-byte
    // file name gives ab, dropping the unpaired last byte. The bytes 3D D8 00 DE are the
    // surrogates D83D and DE00, which form U+1F600 and become four bytes of UTF-8.
    const std::vector<Case> cases = {
        {"index", trace, kPsColIndex, "42"},
        {"time stamp", trace, kPsColTime, "4321"},
        {"local time", trace, kPsColLocalTime, kTimeText},
        {"trace source", trace, kPsColSource, "MOD_L4C"},
        {"trace destination", trace, kPsColDest, ""},
        {"trace class", trace, kPsColSap, "WARN"},
        {"trace text", trace, kPsColMessage, "[MS->NW] rrc connection request"},
        {"TracePeer trace column 6 is the text", trace, kPsColDest, "[MS->NW] rrc connection request", true},
        {"trace class beyond the names",
         [&] {
             PS_Trc_Prim r = trace();
             r.traceClass = 3;
             return r;
         },
         kPsColSap, ""},
        {"trace class of an unknown module",
         [&] {
             PS_Trc_Prim r = trace();
             // The class itself is valid here. Module 40 has no name, and that alone keeps the
             // class name from being shown, so class names depend on the module too.
             r.srcModId = 40;
             return r;
         },
         kPsColSap, ""},
        {"primitive type", primitive, kPsColType, "Primitive"},
        {"primitive source", primitive, kPsColSource, "MOD_L4C"},
        {"primitive destination", primitive, kPsColDest, "MOD_RRC"},
        {"primitive SAP", primitive, kPsColSap, "L4C_RRC_SAP"},
        {"primitive message", primitive, kPsColMessage, "MSG_ID_RRC_IND"},
        {"unknown message",
         [&] {
             PS_Trc_Prim r = primitive();
             r.msgId = 1234;
             return r;
         },
         kPsColMessage, "MsgID = 1234"},
        {"EM type", [] { return PsRecord(kPsEmPrimitive); }, kPsColType, "EM"},
        {"unknown kind is a primitive", [] { return PsRecord(31); }, kPsColType, "Primitive"},
        {"error source", [] { return PsRecord(kPsErrorText); }, kPsColSource, "Lumbrix"},
        {"error destination", [] { return PsRecord(kPsErrorText); }, kPsColDest, "Lumbrix"},
        {"variable text within buffer 2",
         [] {
             PS_Trc_Prim r = PsRecord(kPsRawData);
             const char text[4] = {'a', 'b', 'c', 'd'}; // no terminator
             r.SetPeerMsg(text, 4);
             return r;
         },
         kPsColMessage, "abcd"},
        {"GPS type of 3 bytes", [&] { return withLocal(PsRecord(kPsStoredKind10), {'$', 'G', 'P'}); },
         kPsColType, "GPS "},
        {"GPS type of 5 bytes", [&] { return withLocal(PsRecord(kPsStoredKind10), {'$', 'G', 'P', 'G', 'G'}); },
         kPsColType, "GPS GG"},
        {"GPS type", [&] { return withLocal(PsRecord(kPsStoredKind10), {'$', 'G', 'P', 'G', 'G', 'A', ','}); },
         kPsColType, "GPS GGA"},
        {"GPS time stamp empty", [] { return Framed(kPsStoredKind10, -1, 0); }, kPsColTime, ""},
        {"GPS source", [] { return PsRecord(kPsStoredKind10); }, kPsColSource, "GPSData"},
        {"snapshot layers",
         [] {
             // Snapshot records reuse the module ids as plain numbers: the destination id is the
             // layer count and the source id is the clip index. Neither may be looked up as a
             // module name.
             PS_Trc_Prim r = PsRecord(kPsScreenImage);
             r.destModId = 2;
             return r;
         },
         kPsColSource, "Layer Count: 2"},
        {"snapshot clip",
         [] {
             PS_Trc_Prim r = PsRecord(kPsScreenImage);
             r.srcModId = 4;
             return r;
         },
         kPsColDest, "Clip Index: 4"},
        {"snapshot length", [&] { return withLocal(PsRecord(kPsScreenImage), {12, 0, 0, 0}); }, kPsColSap,
         "Clip Length: 4"},
        {"snapshot normal mode",
         [&] {
             // The path is put together from two places: the drive letter is the SAP id taken as a
             // character, and the file number is the first four bytes of buffer 1 in little-endian
             // order, so 12, 0, 0, 0 gives 12.log. The clip length case uses the same bytes but
             // reports their count, 4.
             PS_Trc_Prim r = withLocal(PsRecord(kPsScreenImage), {12, 0, 0, 0});
             r.sapId = 'C';
             return r;
         },
         kPsColMessage, "Normal Mode, success! File: C:\\GDILog\\12.log"},
        {"snapshot normal mode without buffer", [] { return PsRecord(kPsScreenImage); }, kPsColMessage, ""},
        {"snapshot normal mode, short buffer", [&] { return withLocal(PsRecord(kPsScreenImage), {12, 0}); },
         kPsColMessage, ""},
        {"snapshot open failure",
         [] {
             PS_Trc_Prim r = PsRecord(kPsScreenImage);
             r.msgId = 7;
             return r;
         },
         kPsColMessage, "Failed to open or create the file!"},
        {"snapshot capture mode",
         [] {
             PS_Trc_Prim r = PsRecord(kPsScreenImage);
             // For a snapshot the message id is a result code that selects the text. The same
             // value in a file block means a deletion, so the kind has to be examined first.
             r.msgId = 0xFFFFFFFF;
             return r;
         },
         kPsColMessage, "Capture screen mode, success!"},
        {"snapshot other mode",
         [] {
             PS_Trc_Prim r = PsRecord(kPsScreenImage);
             r.msgId = 99;
             return r;
         },
         kPsColMessage, ""},
        {"sleep mode on",
         [] {
             PS_Trc_Prim r = PsRecord(kPsSleepMode);
             r.msgId = 1;
             return r;
         },
         kPsColSource, "Enable Sleep Mode!"},
        {"sleep mode off", [] { return PsRecord(kPsSleepMode); }, kPsColSource, "Disable Sleep Mode!"},
        {"file deletion length", [&] { return fileBlock(0xFFFFFFFF, utf16Name); }, kPsColSource, ""},
        {"file deletion", [&] { return fileBlock(0xFFFFFFFF, utf16Name); }, kPsColMessage, "Delete File: a.txt"},
        {"file read length", [&] { return fileBlock(0x1000, utf16Name); }, kPsColSource, "Read Length: 3"},
        {"file read", [&] { return fileBlock(0x1000, utf16Name); }, kPsColMessage,
         "Start Address: 0x00001000, File: a.txt"},
        {"file name without terminator, odd length", [&] { return fileBlock(0x10, {'a', 0, 'b', 0, 'c'}); },
         kPsColMessage, "Start Address: 0x00000010, File: ab"},
        {"file name of a surrogate pair",
         [&] { return fileBlock(0xFFFFFFFF, {0x3D, 0xD8, 0x00, 0xDE}); }, kPsColMessage,
         "Delete File: \xF0\x9F\x98\x80"},
        {"statistics", [] { return PsRecord(kPsStackStatistics); }, kPsColMessage, "Get System Statistics!"},
        {"software tracer", [] { return PsRecord(kPsSoftTracer); }, kPsColMessage, "Get Software Tracer Report!"},
        {"software tracer type", [] { return PsRecord(kPsSoftTracer); }, kPsColType, "RARU Report"},
        {"drop indicator text",
         [] {
             PS_Trc_Prim r = PsRecord(kPsLossIndicator);
             r.text = "msg lost";
             return r;
         },
         kPsColMessage, "msg lost"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fx.Cell(c.make(), c.column, c.tracePeer), c.expected);
    }
}

// A formatter that remembers the names it looks up shows the cells and
// raises the warnings of one that asks every time: ids that share a place
// in its table, unknown and negative ids, and names changed before the next
// use (which forgets the ones remembered).
TEST(PsRowFormat, RememberedNamesGiveTheCellsOfNamesAskedEachTime) {
    RowFixture fx;
    // Keys 256 apart for modules and messages and 512 apart for SAPs, such as 5 and 261 or 3 and
    // 515. If the table compared only the place and not the full id, one of each pair would show
    // the other's name.
    fx.source.modules[5 + 256] = "MOD_SHARES_A_PLACE";
    fx.source.modules[-3] = "MOD_NEGATIVE";
    fx.source.saps[3 + 512] = "SAP_SHARES_A_PLACE";
    fx.source.messages[77 + 256] = "MSG_SHARES_A_PLACE";
    const PsFormatOptions options = MakePsFormatOptions(fx.settings, false, kRowGpdId);
    const int32_t kinds[] = {kPsPrimitive, kPsTrace, kPsRawData, kPsEmPrimitive, kPsException};
    const int32_t ids[] = {5, 5 + 256, 6, -3, 1000, 77, 77 + 256, 3, 3 + 512, 0, 4};
    std::vector<PS_Trc_Prim> records;
    // The steps run at different speeds so that kinds and ids mix. The source id changes with
    // every record and, as 5 and 11 share no factor, meets every kind within 55 records. The SAP
    // id changes every fifth record, so all five kinds see the same one in turn. Class 3 again
    // lies beyond the names.
    for (int i = 0; i < 200; ++i) {
        PS_Trc_Prim r = Framed(kinds[i % 5], -1, 0);
        r.srcModId = static_cast<uint32_t>(ids[i % 11]);
        r.destModId = static_cast<uint32_t>(ids[(i / 3) % 11]);
        r.sapId = static_cast<uint32_t>(ids[(i / 5) % 11]);
        r.msgId = static_cast<uint32_t>(ids[(i / 7) % 11]);
        r.traceClass = static_cast<uint8_t>(i % 4);
        records.push_back(r);
    }
    // Lives outside the loop so that the second use starts with a table already filled by the
    // first. Without that, the renamed, erased and added names below could not expose a stale
    // entry.
    PsRememberedNames names;
    for (int use = 0; use < 2; ++use) {
        if (use == 1) {
            fx.source.modules[5] = "MOD_RENAMED";
            fx.source.modules.erase(6);
            fx.source.messages[1000] = "MSG_NEW";
        }
        PsRowFormatter remembering(fx.source);
        remembering.RememberNames(names);
        PsRowFormatter asking(fx.source);
        std::string a, b;
        for (size_t i = 0; i < records.size(); ++i) {
            for (int c = 0; c < kPsColumnCount; ++c) {
                remembering.FormatCell(records[i], 42, options, c, a);
                asking.FormatCell(records[i], 42, options, c, b);
                ASSERT_EQ(a, b) << "use " << use << " record " << i << " column " << c;
                // Taken after every cell and not once per row, so that a remembered unknown id
                // which no longer raises its warning is caught at the exact cell. The assertions
                // stop at the first difference, because one wrong entry would otherwise repeat
                // through many rows.
                ASSERT_EQ(remembering.TakeWarning(), asking.TakeWarning()) << i << " " << c;
            }
        }
    }
}

TEST(PsRowFormat, ThreeTwoLogsShowTheStoredTimeTextExceptGpsAndDropRows) {
    RowFixture fx;
    // The version is set outside the fixture, so the last line of the test sets it to 4.0 for
    // whatever runs next. The checks in between are EXPECT and not ASSERT, since an ASSERT would
    // return early and leave the old version in force.
    SetLogFormatVersion(3, 2);
    PS_Trc_Prim primitive = Framed(kPsPrimitive, -1, 0);
    primitive.legacyText = "10:11:12 stored";
    PS_Trc_Prim drop = primitive;
    // The copies still carry the stored text, so the different result for these two kinds comes
    // from the kind alone and not from an absent text.
    drop.kind = kPsLossIndicator;
    PS_Trc_Prim gps = primitive;
    gps.kind = kPsStoredKind10;
    EXPECT_EQ(fx.Cell(primitive, kPsColLocalTime), "10:11:12 stored");
    EXPECT_EQ(fx.Cell(drop, kPsColLocalTime), kTimeText);
    EXPECT_EQ(fx.Cell(gps, kPsColLocalTime), kTimeText);
    SetLogFormatVersion(3, 3);
    EXPECT_EQ(fx.Cell(primitive, kPsColLocalTime), kTimeText);
    SetLogFormatVersion(4, 0);
}

TEST(PsRowFormat, HiddenModuleRecordsAreAnonymisedOthersAreNot) {
    RowFixture fx;
    PS_Trc_Prim r = Framed(kPsPrimitive, -1, 0);
    r.srcModId = 5;
    // Only the destination is the hidden module. One match is enough to zero the source, SAP and
    // message as well, to empty the text and to set the trace class to 255, since the remaining
    // names would still tell what was exchanged.
    r.destModId = 9; // the hidden module
    r.sapId = 3;
    r.msgId = 77;
    r.text = "secret";
    EXPECT_TRUE(ApplyHiddenModuleRule(r, fx.source.hidden));
    EXPECT_EQ(fx.Cell(r, kPsColSource), "MOD_ZERO");
    EXPECT_EQ(fx.Cell(r, kPsColDest), "MOD_ZERO");
    EXPECT_EQ(fx.Cell(r, kPsColSap), "SAP_ZERO");
    EXPECT_EQ(fx.Cell(r, kPsColMessage), "MSG_ZERO");
    EXPECT_TRUE(r.text.empty());
    EXPECT_EQ(r.traceClass, 255);

    // Error records stay outside the rule: it returns false and leaves the text as it was.
    PS_Trc_Prim error = PsRecord(kPsErrorText);
    error.text = "keep me";
    EXPECT_FALSE(ApplyHiddenModuleRule(error, fx.source.hidden));
    EXPECT_EQ(error.text, "keep me");
}

TEST(PsRowFormat, RowColoursAndImagesByKind) {
    RowFixture fx;
    // Trace colours are found by module and then by class, so this list gives module 5 a colour of
    // 0 for class 0 and 0x00A0B0 for class 1. SAP colours need only the SAP id, and one without an
    // entry, like 4 below, falls back to white.
    fx.settings.traceClassColors.colors[5] = {0, 0x00A0B0};
    fx.settings.sapColors.colors[3] = 0x123456;
    PS_Trc_Prim trace = PsRecord(kPsTrace);
    trace.srcModId = 5;
    trace.traceClass = 1;
    EXPECT_EQ(fx.Color(trace), 0x00A0B0u);
    trace.traceClass = 0; // colour 0 becomes white
    EXPECT_EQ(fx.Color(trace), kPsWhite);
    PS_Trc_Prim primitive = PsRecord(kPsPrimitive);
    primitive.sapId = 3;
    EXPECT_EQ(fx.Color(primitive), 0x123456u);
    primitive.sapId = 4;
    EXPECT_EQ(fx.Color(primitive), kPsWhite);
    EXPECT_EQ(fx.Color(PsRecord(kPsErrorText)), 0x0000FFu);
    EXPECT_EQ(fx.Color(PsRecord(kPsLossIndicator)), 0x840084u);
    EXPECT_EQ(fx.Color(PsRecord(kPsScreenImage)), kPsWhite);

    struct Image {
        int32_t kind;
        int image;
    };
    for (const Image& i : {Image{kPsTrace, 0}, Image{kPsBriefTrace, 0}, Image{kPsErrorText, 4},
                           Image{kPsRawData, 2}, Image{kPsStoredKind10, 3}, Image{kPsScreenImage, 6},
                           Image{kPsSleepMode, 0}, Image{kPsFileTransfer, 7}, Image{kPsStackStatistics, 1},
                           Image{kPsSoftTracer, 1}, Image{kPsLossIndicator, 0}, Image{kPsEmPrimitive, 1},
                           Image{kPsPrimitive, 1}})
        EXPECT_EQ(PsKindOf(i.kind).image, i.image) << i.kind;

    // Colour, image and primitive flag share one 32-bit value. The colour needs 24 bits, which
    // leaves eight for the other two. This colour has its highest byte in use, so an overlap with
    // the neighbouring parts would show when they are unpacked.
    const int32_t packed = PackPsRowType(0x840084, kPsImageFileBlock, true);
    EXPECT_EQ(PsRowTypeColor(packed), 0x840084u);
    EXPECT_EQ(PsRowTypeImage(packed), kPsImageFileBlock);
    EXPECT_TRUE(PsRowTypeIsPrimitive(packed));
}

// The tag is compared without regard to case. Only the text inside the first brackets counts, so a
// direction after [other] is ignored. An opening bracket without a closing one reads on to the
// end, and a text without brackets is examined as a whole, which is why a bare MS->NW still gets
// its colour.
TEST(PsRowFormat, TracePeerColoursComeFromTheBracketedTag) {
    RowFixture fx;
    struct Case {
        const char* text;
        ColorRef color;
    };
    for (const Case& c : {Case{"x [ms->nw] y", 0x0000FF}, Case{"[NW->MS] paging", 0xFF0000},
                          Case{"[Ms->Nw", 0x0000FF}, Case{"[other] ms->nw", 0}, Case{"no brackets", 0},
                          Case{"MS->NW", 0x0000FF}, Case{"", 0}}) {
        PS_Trc_Prim r = PsRecord(kPsBriefTrace);
        r.text = c.text;
        EXPECT_EQ(fx.Color(r, true), c.color) << c.text;
    }
    // Other kinds keep the kind table's colour in the TracePeer view.
    EXPECT_EQ(fx.Color(PsRecord(kPsErrorText), true), 0x0000FFu);
}

TEST(PsRowFormat, GpdSuffixNamesTheTraceIdAndTheIpv4Ipid) {
    RowFixture fx;
    PS_Trc_Prim r = PsRecord(kPsPrimitive);
    r.msgId = kRowGpdId;
    // The trace id occupies bytes 4 and 5 with the low byte first, so 34 12 is 0x1234, the id
    // registered as GPD_TRACE.
    const uint8_t local[6] = {0, 0, 0, 0, 0x34, 0x12};
    r.SetLocalParam(local, sizeof local);
    // The start of an IPv4 header: 0x45 gives version 4, and the identification sits in bytes 4
    // and 5 with the high byte first, so 1A 2B prints as 1a2b. This byte order is the opposite of
    // the trace id's.
    const std::vector<uint8_t> peer = GpdPeer({0x45, 0x00, 0x00, 0x54, 0x1A, 0x2B, 0x40});
    r.SetPeerMsg(peer.data(), static_cast<uint16_t>(peer.size()));
    EXPECT_EQ(fx.Cell(r, kPsColMessage), std::string(kPsGpdMessageName) + " (GPD_TRACE) (IPv4 IPID: 1a2b)");

    // The trace id field beyond buffer 1, too little data: no suffix parts.
    r.SetLocalParam(local, 4);
    // Five bytes hold only the first half of the identification. The suffix part must be left out
    // instead of reading a sixth byte beyond the data.
    const std::vector<uint8_t> shortPeer = GpdPeer({0x45, 0x00, 0x00, 0x54, 0x1A});
    r.SetPeerMsg(shortPeer.data(), static_cast<uint16_t>(shortPeer.size()));
    EXPECT_EQ(fx.Cell(r, kPsColMessage), kPsGpdMessageName);
    // Another message never carries a suffix.
    r.msgId = 77;
    r.SetPeerMsg(peer.data(), static_cast<uint16_t>(peer.size()));
    EXPECT_EQ(fx.Cell(r, kPsColMessage), "MSG_ID_RRC_IND");
}

TEST(PsRowFormat, ColumnWidthListsAreResetWhenTooShort) {
    RegData settings;
    // Two entries are too few for the columns, so the whole list is replaced by the defaults and
    // the two values are not kept. Column 6 below differs by view: it is the message in TracePeer
    // and the destination otherwise, which is why a TracePeer trace shows its text there.
    settings.psColumns = {1, 2};
    settings.psKeyColumns = {9, 9, 9, 9, 9, 9, 9, 9};
    EXPECT_EQ(PsColumnWidths(settings, false),
              std::vector<int32_t>(kPsDefaultWidths.begin(), kPsDefaultWidths.end()));
    EXPECT_EQ(PsColumnWidths(settings, true).size(), 8u); // long enough: kept
    EXPECT_STREQ(PsColumnNameOf(true, 6), "Message");
    EXPECT_STREQ(PsColumnNameOf(false, 6), "Destination");
}

// ------------------------------------------------------------------ rows of the view

TEST(PsTraceSourceRows, UnknownNamesWarnAtMostThreeTimesPerDocument) {
    RowFixture fx;
    PsViewContext context(fx.source, fx.settings);
    int shown = 0;
    bool open = false;
    // The context does the counting and asks these hooks whether a window is open and how to show
    // one. Both capture local variables by reference, so changing open later alters the answer
    // without setting the hook again.
    context.Hooks().showDatabaseWarning = [&] { ++shown; };
    context.Hooks().databaseWarningOpen = [&] { return open; };
    PsTraceSource rows(fx.source, fx.settings, -1);
    rows.SetDatabaseWarning([&] { context.WarnDatabase(); });
    PS_Trc_Prim unknown = PsRecord(kPsPrimitive);
    // Only the message id is unknown. The modules and the SAP are in the fixture, so the warnings
    // can be traced to the message lookup.
    unknown.msgId = 1234;
    unknown.srcModId = 5;
    unknown.destModId = 6;
    unknown.sapId = 3;
    fx.source.Add(unknown);
    TraceRow row;
    open = true; // an open window is not shown again and not counted
    ASSERT_TRUE(rows.ReadRow(0, row));
    EXPECT_EQ(row.cells[kPsColMessage], "MsgID = 1234");
    EXPECT_EQ(shown, 0);
    open = false;
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(rows.ReadRow(0, row));
    EXPECT_EQ(shown, 3);
    EXPECT_EQ(context.WarningsShown(), 3);
    // Known names never warn.
    PsViewContext other(fx.source, fx.settings);
    // A second context is needed because the first has already used up its three warnings and
    // would stay silent for any record. With a fresh count, silence really means that the known
    // name raised nothing.
    int otherShown = 0;
    other.Hooks().showDatabaseWarning = [&] { ++otherShown; };
    rows.SetDatabaseWarning([&] { other.WarnDatabase(); });
    fx.source.records[0].msgId = 77;
    ASSERT_TRUE(rows.ReadRow(0, row));
    EXPECT_EQ(otherShown, 0);
}

TEST(PsTraceSourceRows, RecordsThatCannotBeReadBecomeErrorRows) {
    RowFixture fx;
    fx.source.Add(PsRecord(kPsPrimitive));
    fx.source.Add(PsRecord(kPsPrimitive));
    fx.source.Add(PsRecord(kPsPrimitive));
    // Rows 0 and 1 throw while being read, and row 2 fails without an exception. Only the throwing
    // kind is turned into an error row and reported. ReadRow still returns true for it, so the
    // view shows the reason in place of the record.
    fx.source.throwing[0] = "Index block 7 is damaged.";
    fx.source.throwing[1] = "";
    fx.source.unreadable.insert(2);
    PsTraceSource rows(fx.source, fx.settings, -1);
    std::vector<std::string> reported;
    rows.SetReportInfoText([&](const std::string& text) { reported.push_back(text); });
    TraceRow row;
    ASSERT_TRUE(rows.ReadRow(0, row));
    EXPECT_EQ(row.cells[kPsColType], "Error");
    // The error row goes through the normal three-part frame form with -1 for both frame numbers
    // and no cfn, hence the 0 in the middle.
    EXPECT_EQ(row.cells[kPsColFrame], "-1 / 0 / -1");
    EXPECT_EQ(row.cells[kPsColTime], "-1");
    EXPECT_EQ(row.cells[kPsColMessage], "Index block 7 is damaged.");
    EXPECT_EQ(PsRowTypeImage(row.type), kPsImageError);
    EXPECT_EQ(PsRowTypeColor(row.type), 0x0000FFu);
    ASSERT_TRUE(rows.ReadRow(1, row));
    EXPECT_EQ(row.cells[kPsColMessage], kPsUnknownReadError);
    // Pins the constant letter for letter, since the comparison above would pass with any wording.
    EXPECT_STREQ(kPsUnknownReadError, "Unkown exception to read PS trace/primitive message !");
    // Each throwing read is reported once, in reading order, with the same text that its message
    // cell shows.
    EXPECT_EQ(reported, (std::vector<std::string>{"Index block 7 is damaged.", kPsUnknownReadError}));
    EXPECT_FALSE(rows.ReadRow(2, row)); // a plain failure stays blank
}

TEST(PsTraceSourceRows, PrimitiveRowsCarryTheCompareMarkFlag) {
    RowFixture fx;
    fx.source.Add(PsRecord(kPsPrimitive));
    // EM and statistics rows use the same image as primitives, so the flag cannot be derived from
    // the image and has to be carried separately.
    fx.source.Add(PsRecord(kPsEmPrimitive));
    fx.source.Add(PsRecord(kPsStackStatistics));
    PsTraceSource rows(fx.source, fx.settings, -1);
    TraceRow row;
    ASSERT_TRUE(rows.ReadRow(0, row));
    EXPECT_TRUE(PsRowTypeIsPrimitive(row.type));
    ASSERT_TRUE(rows.ReadRow(1, row));
    EXPECT_FALSE(PsRowTypeIsPrimitive(row.type));
    ASSERT_TRUE(rows.ReadRow(2, row));
    EXPECT_FALSE(PsRowTypeIsPrimitive(row.type));
    EXPECT_EQ(rows.ColumnCount(), kPsColumnCount);
    // The last argument selects the view: -1 gives the PS log columns and -50 the TracePeer set
    // over the same source.
    PsTraceSource peer(fx.source, fx.settings, -50);
    EXPECT_EQ(peer.ColumnCount(), kPsTracePeerColumnCount);
    // The row object was last filled by the other view, so the size check also shows that ReadRow
    // sets the number of cells itself.
    ASSERT_TRUE(peer.ReadRow(0, row));
    EXPECT_EQ(row.cells.size(), static_cast<size_t>(kPsTracePeerColumnCount));
}
