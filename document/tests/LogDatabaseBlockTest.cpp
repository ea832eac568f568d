// The database block of a log and the database files of the same form, moved
// between the engine and stdio files.
#include <gtest/gtest.h>

#include "DatabaseBlock.h"
#include "LogBuilder.h"
#include "LogDatabaseBlock.h"
#include "LogTestSupport.h"
#include "TestTargetDb.h"

namespace {

// Serialises the engine's database so that tests can compare two databases byte by byte. The check
// inside is an EXPECT because gtest's ASSERT macros return without a value and so do not compile
// in a function that returns one.
std::vector<uint8_t> Content(LumbrixTran& engine) {
    std::vector<uint8_t> out;
    ByteWriter w(&out);
    EXPECT_TRUE(engine.WriteDatabase(w));
    return out;
}

class LogDatabaseBlock : public LogTest {
protected:
    // Writes bytes, then reads a block from offset `at` of that file.
    bool ReadAt(const std::vector<uint8_t>& bytes, int64_t at, LumbrixTran& into, int64_t* end,
                std::string* error = nullptr) {
        const std::string path = dir.File("block.bin");
        WriteFileBytes(path, bytes);
        FILE* f = std::fopen(path.c_str(), "rb");
        EXPECT_NE(f, nullptr);
        fseeko(f, at, SEEK_SET);
        // The end position is taken before the file is closed and is set on failure too. Callers
        // compare it with the block's size to see that the reader stopped exactly behind the
        // block.
        const bool ok = ReadDatabaseBlock(f, into, error);
        *end = ftello(f);
        std::fclose(f);
        return ok;
    }
};

TEST_F(LogDatabaseBlock, WrittenBlockReadsBackWithTheSameDatabase) {
    const std::string path = dir.File("w.bin");
    FILE* f = std::fopen(path.c_str(), "wb+");
    // Two bytes in front put the block at a nonzero offset, and four behind it give the reader
    // something to overrun. Both calls must therefore work from the current file position.
    std::fwrite("xy", 1, 2, f);
    ASSERT_TRUE(WriteDatabaseBlock(f, engine));
    std::fwrite("TAIL", 1, 4, f);
    std::fclose(f);
    std::vector<uint8_t> bytes = FileBytes(path);
    const std::vector<uint8_t> block = DatabaseBlock();
    ASSERT_EQ(bytes.size(), 2 + block.size() + 4);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 2, bytes.end() - 4), block);

    LumbrixTran copy;
    int64_t end = 0;
    std::string error;
    ASSERT_TRUE(ReadAt(bytes, 2, copy, &end, &error)) << error;
    EXPECT_EQ(end, static_cast<int64_t>(2 + block.size()));
    EXPECT_EQ(Content(copy), Content(engine));
    EXPECT_EQ(copy.filterSet, engine.filterSet);
    ASSERT_NE(copy.primaryDb.GetMsgTypeEnum(), nullptr);
    EXPECT_TRUE(copy.primaryDb.GetMsgTypeEnum()->HasReverseTable());
    EXPECT_EQ(CurrentDatabaseBlockVersions(), (DatabaseBlockVersions{5, 0}));
}

TEST_F(LogDatabaseBlock, ASecondLogReusesTheStoredBytes) {
    DatabaseBlock();
    const uint8_t* stored = engine.DatabaseBlock().stored.data();
    ASSERT_TRUE(WriteTestLog(engine, dir.File("1.lmg"), {{}}));
    ASSERT_TRUE(WriteTestLog(engine, dir.File("2.lmg"), {{}}));
    // Compares the address, not the content: a rebuilt block could hold equal bytes, but an
    // unchanged pointer shows that both logs used the same buffer.
    EXPECT_EQ(engine.DatabaseBlock().stored.data(), stored);
    const std::vector<uint8_t> block = DatabaseBlock();
    const std::vector<uint8_t> one = FileBytes(dir.File("1.lmg"));
    const std::vector<uint8_t> two = FileBytes(dir.File("2.lmg"));
    EXPECT_EQ(std::vector<uint8_t>(one.begin(), one.begin() + block.size()), block);
    EXPECT_EQ(std::vector<uint8_t>(two.begin(), two.begin() + block.size()), block);
}

TEST_F(LogDatabaseBlock, PlainBlocksBelowVersionFiveEndWhereTheirContentEnds) {
    // Content larger than the first window the reader looks through.
    std::vector<Enumerator> many;
    // The names alone make 1,888,890 bytes (33 characters plus one to five digits each), short of
    // the 2,097,152 checked below. The rest has to come from the other serialised data, so
    // shortening the prefix or the count can break that check.
    for (int i = 0; i < 50000; ++i)
        many.push_back({"SOME_RATHER_LONG_ENUMERATOR_NAME_" + std::to_string(i), i});
    AddEnum(engine, "big_enum", std::move(many));
    const std::vector<uint8_t> content = Content(engine);
    ASSERT_GT(content.size(), 1u << 21);
    std::vector<uint8_t> bytes = TestTargetDb::BlockFromContent(content, 4, 0);
    const size_t blockSize = bytes.size();
    // Filler behind the block: the reader has to find the end from the content and may not take
    // the remainder of the file as part of it.
    bytes.insert(bytes.end(), 100, 0x55);
    LumbrixTran copy;
    int64_t end = 0;
    std::string error;
    ASSERT_TRUE(ReadAt(bytes, 0, copy, &end, &error)) << error;
    EXPECT_EQ(end, static_cast<int64_t>(blockSize));
    EXPECT_NE(copy.primaryDb.FindEnum("big_enum"), nullptr);
    EXPECT_EQ(DatabaseBlockVersion(), 4);

    // Cut off: no window reads it.
    LumbrixTran cut;
    // One byte short of the block, with the filler left out too, so the missing byte cannot be
    // replaced by 0x55.
    EXPECT_FALSE(
        ReadAt(std::vector<uint8_t>(bytes.begin(), bytes.begin() + blockSize - 1), 0, cut, &end, &error));
    EXPECT_EQ(error, "The database block's content cannot be read.");
}

TEST_F(LogDatabaseBlock, RefusedHeadersAndLengths) {
    const std::vector<uint8_t> good = DatabaseBlock();
    struct Case {
        const char* what;
        size_t at;
        uint32_t value;
        const char* error;
    };
    // Each case overwrites one little-endian 32-bit field: version at 4, sub-version at 8, stored
    // length at 12, plain length in the last four bytes. The limit itself is allowed: 0x10000000
    // passes the 256 MiB check and fails only against the file's size, while 0x10000001 also
    // exceeds the file but reports the limit, so that error takes precedence.
    const Case cases[] = {
        {"version 6", 4, 6, "The database block header is not an accepted \"LUMD\" header."},
        {"sub-version 1", 8, 1, "The database block header is not an accepted \"LUMD\" header."},
        {"stored length one above 256 MiB", 12, 0x10000001,
         "The database block's stored length is above 256 MiB."},
        {"stored length 256 MiB", 12, 0x10000000,
         "The database block's stored length runs past the end of the file."},
        {"plain length", good.size() - 4, 7, "The database block does not unpack into a readable database."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case, so that only one field is wrong at a time.
        std::vector<uint8_t> bytes = good;
        StoreLe32(bytes.data() + c.at, c.value);
        LumbrixTran copy;
        int64_t end = 0;
        std::string error;
        EXPECT_FALSE(ReadAt(bytes, 0, copy, &end, &error));
        EXPECT_EQ(error, c.error);
    }
    LumbrixTran copy;
    int64_t end = 0;
    std::string error;
    // Too short to hold even the four-letter mark, which is reported as a cut-off header and not
    // as an unaccepted one.
    EXPECT_FALSE(ReadAt({'L', 'U', 'M'}, 0, copy, &end, &error));
    EXPECT_EQ(error, "The file ends inside the database block header.");
}

TEST_F(LogDatabaseBlock, DatabaseFiles) {
    LumbrixTran loaded;
    std::string error;
    ASSERT_TRUE(LoadDatabaseFile(LUMBRIX_SAMPLE_DB, loaded, &error)) << error;
    EXPECT_EQ(Content(loaded), Content(engine));
    EXPECT_FALSE(LoadDatabaseFile(dir.File("absent.db"), loaded, &error));
    EXPECT_EQ(error, "The database file cannot be opened.");
}

TEST_F(LogDatabaseBlock, SlaveDatabase) {
    LumbrixTran master;
    ASSERT_TRUE(FillSampleTargetDatabase(master));
    // Taken before any load, so the last comparison covers the failed attempts as well as the
    // successful one.
    const std::vector<uint8_t> masterContent = Content(master);
    std::string error;
    EXPECT_FALSE(LoadSlaveDatabase(dir.File("absent.db"), master, &error));
    EXPECT_EQ(error, "Failed to open slave database.");
    const std::string garbage = dir.File("garbage.db");
    // Starts with the right four letters, so the mark alone must not be enough to accept a file.
    WriteFileBytes(garbage, ToBytes("LUMD this is not a database"));
    EXPECT_FALSE(LoadSlaveDatabase(garbage, master, &error));
    EXPECT_EQ(error, "Failed to read slave database.");
    const std::string empty = dir.File("empty.db");
    // An empty file can be opened, so the error is the one for reading, unlike that of the absent
    // file.
    WriteFileBytes(empty, {});
    EXPECT_FALSE(LoadSlaveDatabase(empty, master, &error));
    EXPECT_EQ(error, "Failed to read slave database.");

    // The failed loads left no modules behind, so those compared below come from the successful
    // load.
    EXPECT_TRUE(master.slaveFilterSet.psModules.empty());
    ASSERT_TRUE(LoadSlaveDatabase(LUMBRIX_SAMPLE_DB, master, &error)) << error;
    EXPECT_EQ(master.slaveFilterSet.psModules, engine.filterSet.psModules);
    EXPECT_NE(master.slavePrimaryDb.GetMsgTypeEnum(), nullptr);
    // The slave database lives in members of its own, and the master's serialised content must not
    // change with it.
    EXPECT_EQ(Content(master), masterContent);
}

} // namespace
