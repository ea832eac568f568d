// The engine's identifier name tables and the union tables of a database.
#include <gtest/gtest.h>

#include "ByteStream.h"
#include "LumbrixTran.h"
#include "SampleTargetDatabase.h"
#include "TempDir.h"

namespace {

TEST(IdentifierNames, FilledWhenTheSampleDatabaseIsRead) {
    const std::string bytes = ReadWholeFile(LUMBRIX_SAMPLE_DB);
    ASSERT_FALSE(bytes.empty());
    LumbrixTran engine;
    ByteReader r(bytes);
    ASSERT_TRUE(ReadDatabaseSection(r, engine));

    struct Case {
        const LumbrixTran::IdNameMap* table;
        const EnumContent* source;
    };
    // The check goes by value and not by name, because several enumerators may share a value while
    // the table keeps one name for it.
    for (const Case& c : {Case{&engine.moduleNames, engine.primaryDb.GetModuleTypeEnum()},
                          Case{&engine.sapNames, engine.primaryDb.GetSapTypeEnum()}}) {
        ASSERT_NE(c.source, nullptr);
        ASSERT_FALSE(c.table->empty());
        for (const Enumerator& e : c.source->enumerators) {
            ASSERT_EQ(c.table->count(e.value), 1u) << e.name;
        }
    }
    EXPECT_EQ(engine.moduleNames.at(1), "MOD_RRC");
    // Equal sizes together with the lookup of each id below show that both tables hold the same
    // ids, with none missing and none added.
    ASSERT_EQ(engine.traceIdNames.size(), engine.decoder.TraceMessages().size());
    for (const auto& [id, def] : engine.decoder.TraceMessages())
        EXPECT_EQ(engine.traceIdNames.at(id), def.name);

    // 99 is a marker: a hit must overwrite it, and a miss must leave it as it was.
    int32_t id = 99;
    EXPECT_TRUE(engine.FindModuleId("MOD_BCHS", id));
    EXPECT_EQ(engine.moduleNames.at(id), "MOD_BCHS");
    id = 99;
    EXPECT_FALSE(engine.FindModuleId("MOD_NONE", id));
    EXPECT_EQ(id, 99) << "a miss leaves the id alone";

    // The name tables are derived from the database and have to go with it, or lookups would
    // answer with the names of a build no longer loaded.
    engine.ClearDatabase();
    EXPECT_TRUE(engine.moduleNames.empty());
    EXPECT_TRUE(engine.sapNames.empty());
    EXPECT_TRUE(engine.traceIdNames.empty());
}

TEST(IdentifierNames, FirstNameOfAValueAndFirstIdOfANameWin) {
    LumbrixTran engine;
    // Ids -1 and 3 share a name, and the lookup gives the first, -1. A negative id is therefore a
    // valid result, and a miss can be told only by the returned bool.
    engine.moduleNames = {{-1, "MOD_ALIAS"}, {3, "MOD_ALIAS"}, {4, "MOD_OTHER"}};
    int32_t id = 0;
    ASSERT_TRUE(engine.FindModuleId("MOD_ALIAS", id));
    EXPECT_EQ(id, -1);
}

TEST(UnionTables, EverySelectorOfAStructureSurvivesTheDatabaseBlock) {
    LumbrixTran source;
    ASSERT_TRUE(FillSampleTargetDatabase(source));
    // Both tables hold two entries under the same key. A write or read that kept one entry per key
    // would lose "u2" and "as_b", which the comparisons at the end would show.
    source.unionSelectorTable = {{"two_unions_struct", {"two_unions_struct", "u1", "kind1"}},
                                 {"two_unions_struct", {"two_unions_struct", "u2", "kind2"}}};
    source.unionMemberTable = {{"two_unions_struct", {"two_unions_struct", "kind1", 1, "as_a"}},
                               {"two_unions_struct", {"two_unions_struct", "kind1", 2, "as_b"}}};
    std::vector<uint8_t> content;
    ByteWriter w(&content);
    ASSERT_TRUE(source.WriteDatabase(w));

    LumbrixTran target;
    ByteReader r(content);
    target.ReadDatabase(r);
    // The state of the reader is checked before the tables, so a block that could not be read
    // through is reported as such and not as a table difference.
    ASSERT_TRUE(r.Ok());
    EXPECT_EQ(target.unionSelectorTable, source.unionSelectorTable);
    EXPECT_EQ(target.unionMemberTable, source.unionMemberTable);
}

} // namespace
