/*
 * Takes a sample target database out of one engine and into another, and checks that nothing is
 * lost or wrongly accepted on the way. The engine writes its tables as plain content, which is
 * compressed, enciphered and framed into a record; readers reverse this into either the master or
 * the slave tables. An engine also keeps its built block, so the tests follow when that block is
 * reused, replaced or dropped. The block version is shared by all engines and changed by some
 * readers, which is why tests set it explicitly.
 */
#include <gtest/gtest.h>

#include "ByteStream.h"
#include "DatabaseBlock.h"
#include "DatabaseStream.h"
#include "LumbrixTran.h"
#include "SampleTargetDatabase.h"
#include "TempDir.h"
#include "TestTargetDb.h"

namespace {

// The plain serialised tables, used as the yardstick for comparing two engines. A failed write is
// reported, but the bytes so far are still returned.
std::vector<uint8_t> Content(LumbrixTran& engine) {
    std::vector<uint8_t> out;
    ByteWriter w(&out);
    EXPECT_TRUE(engine.WriteDatabase(w));
    return out;
}

// The complete record as a log carries it: header, enciphered block and trailing plain length.
std::vector<uint8_t> Record(LumbrixTran& engine) {
    std::vector<uint8_t> out;
    ByteWriter w(&out);
    EXPECT_TRUE(engine.WriteDatabaseBlock(w));
    return out;
}

class DatabaseBlockTest : public ::testing::Test {
protected:
    // Each test starts from version 5.0, because the version is not part of the engine and an
    // earlier test may have left another one in force. A failed ASSERT here keeps the test body
    // from running on a half-filled source.
    void SetUp() override {
        SetDatabaseBlockVersion(5, 0);
        ASSERT_TRUE(FillSampleTargetDatabase(source));
    }
    LumbrixTran source;
};

TEST_F(DatabaseBlockTest, RecordDeciphersAndInflatesToTheContent) {
    const auto content = Content(source);
    const auto record = Record(source);
    ByteReader r(record);
    EXPECT_EQ(r.View(4), "LUMD");
    EXPECT_EQ(r.U32(), 5u);
    EXPECT_EQ(r.U32(), 0u);
    const uint32_t stored = r.U32();
    // Four 4-byte fields, the tag, version, sub-version and stored length, make up the 16 bytes
    // ahead of the block; the plain length takes the 4 bytes behind it.
    ASSERT_EQ(record.size(), 16u + stored + 4u);
    // A copy, since the block is deciphered in place below and the record must stay as it was.
    std::vector<uint8_t> block(record.begin() + 16, record.begin() + 16 + stored);
    r.Skip(stored);
    EXPECT_EQ(r.U32(), content.size());
    DecipherDatabaseBlock(block.data(), block.data(), block.size());
    std::vector<uint8_t> plain;
    // Inflating needs the plain size in advance; in a record it comes from the number behind the
    // block.
    ASSERT_TRUE(InflateDatabaseBlock(plain, content.size(), block.data(), block.size()));
    EXPECT_EQ(plain, content);
}

TEST_F(DatabaseBlockTest, ReadDatabaseSectionGivesTheSameContent) {
    const auto record = Record(source);
    // Differs from the record's version on purpose, so the 5 seen after reading must have come
    // from the record.
    SetDatabaseBlockVersion(2, 0);
    LumbrixTran target;
    ByteReader r(record);
    ASSERT_TRUE(ReadDatabaseSection(r, target));
    EXPECT_TRUE(r.AtEnd());
    EXPECT_EQ(DatabaseBlockVersion(), 5);
    EXPECT_EQ(Content(target), Content(source));
    EXPECT_EQ(target.filterSet, source.filterSet);
    EXPECT_EQ(target.unionMemberTable, source.unionMemberTable);
    EXPECT_EQ(target.globalVariables.size(), source.globalVariables.size());
    ASSERT_NE(target.primaryDb.GetMsgTypeEnum(), nullptr);
    EXPECT_TRUE(target.primaryDb.GetMsgTypeEnum()->HasReverseTable());
    // The loaded database becomes the block of the logs written next.
    EXPECT_EQ(Record(target), record);
}

// A version 4 section holds the content neither compressed nor enciphered, and the same reader
// must choose that path from the version field.
TEST_F(DatabaseBlockTest, PlainSectionBelowVersionFive) {
    const auto content = Content(source);
    const auto section = TestTargetDb::BlockFromContent(content, 4, 0);
    LumbrixTran target;
    ByteReader r(section);
    ASSERT_TRUE(ReadDatabaseSection(r, target));
    EXPECT_EQ(DatabaseBlockVersion(), 4);
    EXPECT_EQ(target.filterSet, source.filterSet);
    EXPECT_EQ(target.unionSelectorTable, source.unionSelectorTable);
}

TEST_F(DatabaseBlockTest, LoadDatabaseBlockReadsTheSlaveWithItsOwnVersion) {
    const auto record = Record(source);
    // The master log is of version 2: its readers would skip part 3 of the
    // filter set and misread the slave block.
    SetDatabaseBlockVersion(2, 0);
    LumbrixTran target;
    ByteReader r(record);
    ASSERT_TRUE(target.LoadDatabaseBlock(r));
    EXPECT_TRUE(r.AtEnd());
    // Unlike ReadDatabaseSection, this load puts the previous version back, so the master log can
    // be read on with its own. The record's version is kept in the target's block fields instead.
    EXPECT_EQ(DatabaseBlockVersion(), 2);
    // The length is given because only the four tag characters are compared, without relying on a
    // terminating zero.
    EXPECT_EQ(std::string(target.blockMagic, 4), "LUMD");
    EXPECT_EQ(target.blockVersion, 5);
    EXPECT_EQ(target.blockSubVersion, 0);
    EXPECT_EQ(target.slaveFilterSet, source.filterSet);
    // Keeps the comparison above from passing on two sets that both lack these entries.
    EXPECT_FALSE(target.slaveFilterSet.bitLayouts.empty());
    // The load left 2 in force; both databases are now written under version 5, the one the source
    // began with.
    SetDatabaseBlockVersion(5, 0);
    std::vector<uint8_t> a, b;
    ByteWriter wa(&a), wb(&b);
    target.slavePrimaryDb.Write(wa);
    source.primaryDb.Write(wb);
    EXPECT_EQ(a, b);
    EXPECT_NE(target.slaveSecondaryDb.FindStruct("dsp_status_struct", false), nullptr);
    // The master part stays empty.
    EXPECT_TRUE(target.filterSet.psModules.empty());
}

TEST_F(DatabaseBlockTest, DamagedRecordsAreRefused) {
    const auto record = Record(source);
    // Returns a changed copy of the record with the bytes overwritten from the given offset on;
    // the original stays intact for the next case.
    auto patch = [&](size_t at, std::initializer_list<uint8_t> bytes) {
        auto r = record;
        size_t i = at;
        for (uint8_t b : bytes)
            r[i++] = b;
        return r;
    };
    // 20 is the 16-byte header plus the 4-byte plain length, so 16 + stored is the offset of that
    // last number.
    const size_t stored = record.size() - 20;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        // Empty means that the error output isn't compared for this case, not that there must be
        // none.
        const char* stderrText;
    };
    // Numbers are stored low byte first, so 01 00 00 10 stands for 0x10000001, far more than the
    // record holds. The off-by-one case changes only the low byte, which differs from the old one
    // even if it wraps from 255 to 0.
    const Case cases[] = {
        {"tag", patch(0, {'L', 'U', 'M', 'X'}), ""},
        {"version 6", patch(4, {6}), ""},
        {"sub-version 1", patch(8, {1}), ""},
        {"stored length too large", patch(12, {0x01, 0x00, 0x00, 0x10}), ""},
        {"truncated", std::vector<uint8_t>(record.begin(), record.begin() + 16 + stored / 2), ""},
        {"plain length off by one", patch(16 + stored, {static_cast<uint8_t>(record[16 + stored] + 1)}), ""},
        {"corrupted block", patch(16, {static_cast<uint8_t>(record[16] ^ 0x5A)}),
         "Load Error: The input data was corrupted or incomplete.\n"},
        {"plain length too large", patch(16 + stored, {0x01, 0x00, 0x00, 0x10}), ""},
    };
    // Each damaged record goes through both readers, with a new engine and reader each time so no
    // state carries over.
    for (const auto& c : cases) {
        {
            LumbrixTran target;
            ByteReader r(c.bytes);
            ::testing::internal::CaptureStderr();
            EXPECT_FALSE(ReadDatabaseSection(r, target)) << c.what;
            const std::string err = ::testing::internal::GetCapturedStderr();
            // The reader must be marked as failed as well, so that whoever reads on from it
            // notices.
            EXPECT_TRUE(r.Failed()) << c.what;
            if (*c.stderrText) {
                EXPECT_EQ(err, c.stderrText) << c.what;
            }
        }
        {
            LumbrixTran target;
            ByteReader r(c.bytes);
            ::testing::internal::CaptureStderr();
            EXPECT_FALSE(target.LoadDatabaseBlock(r)) << c.what;
            const std::string err = ::testing::internal::GetCapturedStderr();
            EXPECT_TRUE(r.Failed()) << c.what;
            if (*c.stderrText) {
                EXPECT_EQ(err, c.stderrText) << c.what;
            }
        }
    }
    LumbrixTran target;
    ByteReader failed(record);
    // The bytes are intact here; a reader that has already failed must be refused all the same.
    failed.Fail();
    EXPECT_FALSE(target.LoadDatabaseBlock(failed));
}

TEST_F(DatabaseBlockTest, TwoLogsInARowCarryIdenticalRecords) {
    EXPECT_EQ(Record(source), Record(source));
    TempDir dir;
    const std::string path = dir.Path() + "/log.bin";
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(source.WriteDatabaseBlock(f));
    // Closing flushes the buffered bytes, without which the file read below could be incomplete.
    std::fclose(f);
    const std::string bytes = ReadWholeFile(path);
    const auto record = Record(source);
    EXPECT_EQ(bytes, std::string(record.begin(), record.end()));
}

TEST_F(DatabaseBlockTest, LoadingAnotherDatabaseRebuildsTheBlock) {
    const auto before = Record(source);
    // Another build's database arrives through a log.
    LumbrixTran other;
    ASSERT_TRUE(FillSampleTargetDatabase(other));
    other.unionSelectorTable.clear();
    // The table was changed directly, so any block already built is dropped and the next record is
    // made from the changed tables.
    other.InvalidateDatabaseBlock();
    const auto otherRecord = Record(other);
    // If the two records were equal, the comparisons below would prove nothing.
    ASSERT_NE(otherRecord, before);
    ByteReader r(otherRecord);
    ASSERT_TRUE(ReadDatabaseSection(r, source));
    EXPECT_TRUE(source.unionSelectorTable.empty());
    EXPECT_EQ(Record(source), otherRecord);
    // A database that fails to read leaves no stale block behind.
    const auto content = Content(other);
    // Half of the content makes the read fail partway, after which the old block would no longer
    // match the tables.
    ByteReader truncated(content.data(), content.size() / 2);
    source.ReadDatabase(truncated);
    EXPECT_TRUE(truncated.Failed());
    EXPECT_TRUE(source.DatabaseBlock().Empty());
    // Fills and builds again so that there is a block for ClearDatabase to drop; after the failed
    // read it was already empty.
    ASSERT_TRUE(FillSampleTargetDatabase(source));
    ASSERT_TRUE(source.BuildDatabaseBlock());
    // A cleared engine no longer writes the old block either.
    source.ClearDatabase();
    EXPECT_TRUE(source.DatabaseBlock().Empty());
}

TEST_F(DatabaseBlockTest, SampleDatabaseFileLoads) {
    const std::string bytes = ReadWholeFile(LUMBRIX_SAMPLE_DB);
    ASSERT_FALSE(bytes.empty());
    LumbrixTran engine;
    ByteReader r(bytes);
    ASSERT_TRUE(ReadDatabaseSection(r, engine));
    EXPECT_TRUE(r.AtEnd());
    EXPECT_NE(engine.primaryDb.FindStruct("tst_read_memory_addr_cmd_struct", false), nullptr);
    EXPECT_NE(engine.primaryDb.FindStruct("rrc_data_req_struct", false), nullptr);
    ASSERT_NE(engine.primaryDb.GetMsgTypeEnum(), nullptr);
    // Lower bounds let the sample file gain entries without breaking the test, whereas the exact
    // counts below must be kept in step with it.
    EXPECT_GE(engine.primaryDb.GetMsgTypeEnum()->enumerators.size(), 30u);
    EXPECT_GE(engine.primaryDb.Messages().entries.size(), 30u);
    EXPECT_TRUE(engine.IsTstCommandSupported("TST_READ_MEMORY_ADDR_CMD"));
    EXPECT_FALSE(engine.IsTstCommandSupported("TST_UNKNOWN_CMD"));
    EXPECT_EQ(engine.l1Groups.Size(), 5u); // three ordinary groups, the Tx power and sleep-mode reports
    EXPECT_GE(engine.decoder.TraceMessages().size(), 10u);
    EXPECT_EQ(engine.globalVariables.size(), 8u);
    int32_t bchs = -1;
    EXPECT_TRUE(engine.filterSet.FindModuleId("MOD_BCHS", bchs));
    // Only the return value counts; the id is written to the same variable as before and not
    // looked at.
    EXPECT_TRUE(engine.filterSet.FindModuleId(kSampleModuleEnd, bchs));
    EXPECT_EQ(engine.filterSet.l1Modules.size(), 5u);
    EXPECT_EQ(engine.filterSet.GetTraceClassName(1, 4), "TRACE_ERROR");
    bool lastSap = false;
    for (const auto& [id, sap] : engine.filterSet.psSaps)
        lastSap = lastSap || sap.name == kSampleLastSap;
    EXPECT_TRUE(lastSap);
}

} // namespace
