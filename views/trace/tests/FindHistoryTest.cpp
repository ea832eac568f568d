// The find histories: adding and promoting texts, and their stored form in
// the workspace file byte for byte, with the reader's limits.
#include <gtest/gtest.h>

#include <algorithm>

#include "FindHistory.h"
#include "HexBytes.h"

namespace {

FindHistoryList Numbered(int n) {
    FindHistoryList list;
    for (int i = 0; i < n; ++i)
        list.push_back("t" + std::to_string(i));
    return list;
}

TEST(FindHistory, AddedTextsGoToTheFrontAndTheListKeepsEleven) {
    FindHistoryList list;
    AddToHistoryList(list, "");
    EXPECT_TRUE(list.empty());
    for (int i = 0; i < 13; ++i)
        AddToHistoryList(list, "t" + std::to_string(i));
    ASSERT_EQ(list.size(), kFindHistoryKept);
    EXPECT_EQ(list.front(), "t12");
    EXPECT_EQ(list.back(), "t2");
    // A known text moves to the front once, whatever its case twins do.
    list.insert(list.begin() + 3, "T5");
    PromoteInHistoryList(list, "t5");
    EXPECT_EQ(list[0], "t5");
    EXPECT_EQ(std::count(list.begin(), list.end(), "t5"), 1);
    EXPECT_EQ(std::count(list.begin(), list.end(), "T5"), 1);
}

TEST(FindHistory, StoredFormRoundTripsByteForByte) {
    const FindHistoryList list = {"newest", "", "ab"};
    std::vector<uint8_t> bytes;
    ByteWriter w(&bytes);
    ASSERT_TRUE(WriteHistory(w, list));
    EXPECT_EQ(bytes, HexBytes("03000000 06000000 6E6577657374 00000000 02000000 6162"));
    ByteReader r(bytes);
    FindHistoryList read = {"stale"};
    ASSERT_TRUE(ReadHistory(r, read).Ok());
    EXPECT_TRUE(r.AtEnd());
    // Stored order kept (most recent first); the empty text is skipped.
    EXPECT_EQ(read, (FindHistoryList{"newest", "ab"}));
    std::vector<uint8_t> again;
    ByteWriter w2(&again);
    ASSERT_TRUE(WriteHistory(w2, read));
    ByteReader r2(again);
    FindHistoryList twice;
    ASSERT_TRUE(ReadHistory(r2, twice).Ok());
    EXPECT_EQ(twice, read);
}

TEST(FindHistory, TheReaderKeepsElevenAndRefusesWhatNoWriterMakes) {
    struct Case {
        const char* name;
        FindHistoryList stored; // written with the writer's own limits
        uint32_t count;         // the count field, when it lies (0: the list's)
        size_t longText;        // a text of this length appended (0: none)
        bool ok;
        FindHistoryList read;
    };
    FindHistoryList first11 = Numbered(11);
    const Case cases[] = {
        {"fifteen texts: the first eleven", Numbered(15), 0, 0, true, first11},
        {"1024 texts", FindHistoryList(1024, "x"), 0, 0, true, FindHistoryList(11, "x")},
        {"count 1025", {}, 1025, 0, false, {}},
        {"count 2^32 - 1", {}, 0xFFFFFFFF, 0, false, {}},
        {"a text of 1023 bytes", {}, 1, 1023, true, {std::string(1023, 'y')}},
        {"a text of 1024 bytes", {}, 1, 1024, false, {}},
        {"count beyond the texts", {"a"}, 2, 0, false, {"a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes;
        ByteWriter w(&bytes);
        w.U32(c.count ? c.count : static_cast<uint32_t>(c.stored.size()));
        for (const std::string& s : c.stored) {
            w.U32(static_cast<uint32_t>(s.size()));
            w.Bytes(s);
        }
        if (c.longText) {
            w.U32(static_cast<uint32_t>(c.longText));
            w.Bytes(std::string(c.longText, 'y'));
        }
        ByteReader r(bytes);
        FindHistoryList read = {"old"};
        EXPECT_EQ(ReadHistory(r, read).Ok(), c.ok);
        EXPECT_EQ(read, c.read);
    }
    // The writer refuses what the reader could not take back.
    std::vector<uint8_t> bytes;
    ByteWriter w(&bytes);
    EXPECT_FALSE(WriteHistory(w, FindHistoryList(1025, "x")));
    EXPECT_FALSE(WriteHistory(w, {"a", std::string(1024, 'z')}));
    EXPECT_TRUE(bytes.empty());
    // A failed reader is left alone.
    ByteReader failed(bytes);
    failed.Fail();
    FindHistoryList untouched = {"keep"};
    ReadHistory(failed, untouched);
    EXPECT_EQ(untouched, (FindHistoryList{"keep"}));
}

} // namespace
