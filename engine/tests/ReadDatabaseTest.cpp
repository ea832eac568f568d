// ReadDatabase: the block version selects the text tables, and a layer-1
// table that cannot take its extra information fails the read.
#include <gtest/gtest.h>

#include "ByteStream.h"
#include "DatabaseBlock.h"
#include "DatabaseStream.h"
#include "L1TraceGroupTable.h"
#include "LumbrixTran.h"
#include "SampleTargetDatabase.h"
#include "TestTargetDb.h"
#include "TraceFilterSet.h"

namespace {

class ReadDatabaseTest : public ::testing::Test {
protected:
    ~ReadDatabaseTest() override { SetDatabaseBlockVersion(5, 0); }
};

// The content of a block: both processors and the globals of typeDb, the
// class names, an empty filter set, the layer-1 table and trace messages of
// l1Db, then the two text tables (one entry each).
std::vector<uint8_t> HandMadeContent(const TestTargetDb& typeDb, const TestTargetDb& l1Db) {
    // Before version 4 the layer-1 table has no "LLEN" count in front.
    const size_t l1Skip = DatabaseBlockVersion() < 4 ? 8 : 0;
    std::vector<uint8_t> out = typeDb.TypeDbContent();
    ByteWriter w(&out);
    WriteStringVector(w, {"CLASS_A"});
    if (DatabaseBlockVersion() >= 4) {
        WriteTraceFilterSet(w, TraceFilterSet());
    } else {
        // The older form of an empty filter set: plain counts, no layer-1
        // validation wrapper, bit layouts from version 3.
        WritePsModules(w, {});
        WritePsSaps(w, {});
        WriteL1Modules(w, {});
        w.U32(0);
        if (DatabaseBlockVersion() == 3)
            WriteBitLayouts(w, {});
    }
    const std::vector<uint8_t> l1 = l1Db.L1GroupsStream();
    w.Bytes(l1.data() + l1Skip, l1.size() - l1Skip);
    const std::vector<uint8_t> traces = l1Db.TraceMessagesStream();
    w.Bytes(traces.data(), traces.size());
    const std::vector<uint8_t> globals = typeDb.GlobalsStream();
    w.Bytes(globals.data(), globals.size());
    w.U32(1);
    for (const char* text : {"RAT", "2G", "radio"})
        WriteLengthPrefixedString(w, text);
    w.U32(1);
    WriteLengthPrefixedString(w, "KEY");
    WriteLengthPrefixedString(w, "second");
    w.I32(42);
    WriteLengthPrefixedString(w, "third");
    return out;
}

TEST_F(ReadDatabaseTest, TextTablesAreReadFromVersionThreeOn) {
    // Nothing whose stored form changed between the versions.
    TestTargetDb db;
    const UnionSelectorTable presetA{{"KEEP", {"KEEP", "a", "b"}}};
    const UnionMemberTable presetB{{"KEEP", {"KEEP", "x", 7, "y"}}};
    for (int version : {2, 3}) {
        SetDatabaseBlockVersion(version, 0);
        const std::vector<uint8_t> content = HandMadeContent(db, db);
        LumbrixTran target;
        target.unionSelectorTable = presetA;
        target.unionMemberTable = presetB;
        ByteReader r(content);
        target.ReadDatabase(r);
        ASSERT_TRUE(r.Ok()) << version;
        if (version == 2) {
            EXPECT_EQ(target.unionSelectorTable, presetA) << "a version-2 block carries no text tables";
            EXPECT_EQ(target.unionMemberTable, presetB);
            EXPECT_FALSE(r.AtEnd()) << "the tables' bytes are not read";
        } else {
            EXPECT_EQ(target.unionSelectorTable, (UnionSelectorTable{{"RAT", {"RAT", "2G", "radio"}}}));
            EXPECT_EQ(target.unionMemberTable, (UnionMemberTable{{"KEY", {"KEY", "second", 42, "third"}}}));
            EXPECT_TRUE(r.AtEnd());
        }
    }
}

TEST_F(ReadDatabaseTest, ALayer1TableWithoutItsExtraInformationFailsTheRead) {
    SetDatabaseBlockVersion(5, 0);
    TestTargetDb two;
    two.L1Group("GROUP_A");
    two.L1Group("GROUP_B");
    {
        LumbrixTran engine;
        const std::vector<uint8_t> good = HandMadeContent(two, two);
        ByteReader r(good);
        engine.ReadDatabase(r);
        ASSERT_TRUE(r.Ok()) << "the hand-made content reads";
        EXPECT_TRUE(r.AtEnd());
        EXPECT_EQ(engine.l1Groups.groups.size(), 2u);
    }
    // The enumerations carry the extra information of two groups; the table has three.
    TestTargetDb three;
    three.L1Group("GROUP_A");
    three.L1Group("GROUP_B");
    three.L1Group("GROUP_C");
    three.PsTrace("TRACE_X", "x");
    const std::vector<uint8_t> bad = HandMadeContent(two, three);
    LumbrixTran engine;
    engine.unionSelectorTable = {{"KEEP", {"KEEP", "a", "b"}}};
    ByteReader r(bad);
    engine.ReadDatabase(r);
    EXPECT_TRUE(r.Failed());
    EXPECT_TRUE(engine.decoder.TraceMessages().empty()) << "reading stops there";
    EXPECT_EQ(engine.unionSelectorTable.size(), 1u);
    EXPECT_TRUE(engine.DatabaseBlock().Empty()) << "no block is built from a failed read";
}

} // namespace
