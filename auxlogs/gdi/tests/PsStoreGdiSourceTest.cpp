// The PS record store as the snapshot assembly's record source: reports and
// file chunks stored as the document stores them, assembled from the store's
// cache and again from the log file once the cache is forgotten.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PS_Trc_PrimDB.h"
#include "PsStoreGdiSource.h"
#include "StoreTestSupport.h"

namespace {

// Widens each character to two bytes, low byte first with a zero high byte, so only ASCII input
// gives correct UTF-16. No terminator is added: "C:\b" becomes exactly 8 bytes.
std::vector<uint8_t> StoreUtf16(const std::string& ascii) {
    std::vector<uint8_t> out;
    for (char c : ascii) {
        out.push_back(static_cast<uint8_t>(c));
        out.push_back(0);
    }
    return out;
}

// Puts the report fields where the record has room for them: the status in msgId, the clip index
// in srcModId and the clip bytes in the local parameter. The length is cut to 16 bits, so a clip
// must stay below 65536 bytes.
PS_Trc_Prim Report(uint32_t status, uint32_t clipIndex, const std::vector<uint8_t>& clip) {
    PS_Trc_Prim r;
    r.kind = kPsScreenImage;
    r.msgId = status;
    r.srcModId = clipIndex;
    r.destModId = 2; // layer count
    r.sapId = 'D';   // drive
    r.traceId = 77;  // token
    r.SetLocalParam(clip.data(), static_cast<uint16_t>(clip.size()));
    return r;
}

// A chunk uses both variable parts of the record, the path in the local parameter and the file
// bytes in the peer message. Filling each chunk with its own byte value shows in the result which
// chunk supplied which bytes.
PS_Trc_Prim Chunk(const std::string& path, uint32_t offset, size_t size, uint8_t fill) {
    PS_Trc_Prim r;
    r.kind = kPsFileTransfer;
    r.msgId = offset;
    const std::vector<uint8_t> name = StoreUtf16(path);
    r.SetLocalParam(name.data(), static_cast<uint16_t>(name.size()));
    const std::vector<uint8_t> data(size, fill);
    r.SetPeerMsg(data.data(), static_cast<uint16_t>(data.size()));
    return r;
}

// A record that is neither report nor file chunk. It still takes up an index, so the assemblers
// have to step over it.
PS_Trc_Prim Trace() {
    PS_Trc_Prim r;
    r.kind = kPsTrace;
    r.text = "between";
    return r;
}

// The store globals are reset before the store is bound and again in the destructor body, which
// runs while the members still exist. log_ is declared before store_, so it is destroyed after it.
class PsStoreGdiSourceTest : public testing::Test {
protected:
    PsStoreGdiSourceTest() {
        ResetStoreGlobals();
        BindStore(store_, log_, kPsIndexSlot);
    }
    ~PsStoreGdiSourceTest() override { ResetStoreGlobals(); }
    // A failed ASSERT_TRUE returns from Add only; the calling test is marked as failed but runs
    // on.
    void Add(PS_Trc_Prim record) { ASSERT_TRUE(store_.AddRecord(record)); }

    TestLog log_;
    PS_Trc_PrimDB store_;
    TempDir dir_;
};

TEST_F(PsStoreGdiSourceTest, ReportFieldsAndSegmentsFromCacheAndFile) {
    Add(Report(1, 0, {1, 2}));
    Add(Trace());
    Add(Report(3, 5, {9})); // another status between the segments
    Add(Report(1, 1, {3}));
    // Shares status 1, but its byte 8 must not turn up in the assembled report, which ends with
    // the 3 of clip index 1.
    Add(Report(1, 0xFFFF, {8}));
    PsStoreGdiSource source(store_);
    ASSERT_EQ(source.Count(), 5);

    GdiPsRecord first;
    ASSERT_TRUE(source.Fetch(0, first));
    EXPECT_EQ(first.kind, GdiPsRecord::kReport);
    EXPECT_EQ(first.status, 1);
    EXPECT_EQ(first.clipIndex, 0u);
    EXPECT_EQ(first.layerCount, 2u);
    EXPECT_EQ(first.driveIndex, 'D');
    EXPECT_EQ(first.clip, (std::vector<uint8_t>{1, 2}));
    GdiPsRecord other;
    ASSERT_TRUE(source.Fetch(1, other));
    EXPECT_EQ(other.kind, kPsTrace);
    // Both ends of the range are refused: 5 equals Count(), one past the last index, and -1 lies
    // before the first.
    EXPECT_FALSE(source.Fetch(5, other));
    EXPECT_FALSE(source.Fetch(-1, other));

    for (const char* when : {"cached", "read from the file"}) {
        std::vector<uint8_t> bytes;
        EXPECT_EQ(AssembleReportSegments(source, 0, bytes), GdiAssembly::kDone) << when;
        EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 2, 3})) << when;
        store_.Reset(); // the second round decodes the stored records
    }
}

TEST_F(PsStoreGdiSourceTest, TargetFileFromChunks) {
    const std::string name = "D:\\GDILog\\4.log";
    Add(Report(0, 0, {4, 0, 0, 0}));
    Add(Chunk("d:\\gdilog\\4.LOG", 0, 512, 0xA1));
    Add(Trace());
    Add(Chunk("D:\\GDILog\\5.log", 0, 100, 0xB2)); // another file
    Add(Chunk(name, 512, 512, 0xA2));
    Add(Chunk(name, 512, 512, 0xEE)); // sent again: passed over
    Add(Chunk(name, 1024, 100, 0xA3));
    // With the cache dropped before assembly, the chunks have to be decoded from the log file.
    store_.Reset();
    PsStoreGdiSource source(store_);
    const std::string local = dir_.File("4.log");
    // The cursor starts just after the report at index 0 and ends at 6, the index of the last
    // chunk used. The result is 512 + 512 + 100 = 1124 bytes, and the first chunk counts although
    // its path differs in case.
    int64_t cursor = 1;
    ASSERT_EQ(AssembleTargetFile(source, name, local, &cursor, false), GdiAssembly::kDone);
    EXPECT_EQ(cursor, 6);
    std::string expected(512, '\xA1');
    expected += std::string(512, '\xA2') + std::string(100, '\xA3');
    EXPECT_EQ(ReadWholeFile(local), expected);
}

// The kinds read in one pass (reading over the records between) are the
// kinds of the records, whether cached or read from the file, and the pass
// stops at the store's end.
TEST_F(PsStoreGdiSourceTest, KindsInOnePass) {
    Add(Report(1, 0, std::vector<uint8_t>(300, 7)));
    Add(Trace());
    Add(Chunk("C:\\x", 0, 512, 1));
    Add(Trace());
    Add(Report(1, 1, {}));
    const std::vector<int32_t> all = {kPsScreenImage, kPsTrace, kPsFileTransfer, kPsTrace, kPsScreenImage};
    for (const char* when : {"cached", "read from the file"}) {
        SCOPED_TRACE(when);
        std::vector<int32_t> kinds;
        store_.ReadKinds(0, 100, kinds);
        EXPECT_EQ(kinds, all);
        // ReadKinds replaces what the vector held: five kinds from the call before become one
        // here, and a start at the store's end leaves it empty.
        store_.ReadKinds(3, 1, kinds);
        EXPECT_EQ(kinds, std::vector<int32_t>{kPsTrace});
        store_.ReadKinds(5, 4, kinds);
        EXPECT_TRUE(kinds.empty());
        for (int64_t i = 0; i < 5; ++i) {
            int32_t kind = 0;
            ASSERT_TRUE(store_.ReadKind(i, kind));
            EXPECT_EQ(kind, all[static_cast<size_t>(i)]);
        }
        store_.Reset();
    }
}

TEST(PsStoreGdiRecord, FilePathWithinItsLength) {
    struct Case {
        const char* what;
        std::vector<uint8_t> path;
        std::string expected;
    };
    // Eight characters give 16 bytes, and the extra one makes 17. The lone last byte forms no
    // UTF-16 unit and must not reach the path.
    std::vector<uint8_t> odd = StoreUtf16("C:\\a.raw");
    odd.push_back('x');
    std::vector<uint8_t> terminated = StoreUtf16("C:\\b");
    terminated.insert(terminated.end(), {0, 0, 'z', 0});
    const Case cases[] = {
        {"odd last byte", odd, "C:\\a.raw"},
        {"terminated early", terminated, "C:\\b"},
        {"long path cut to 256 bytes", StoreUtf16(std::string(400, 'p')), std::string(256, 'p')},
        {"no path", {}, ""},
    };
    for (const auto& c : cases) {
        PS_Trc_Prim record;
        record.kind = kPsFileTransfer;
        record.msgId = 1536;
        record.SetLocalParam(c.path.data(), static_cast<uint16_t>(c.path.size()));
        GdiPsRecord out;
        // A leftover clip from an earlier use of the record; the conversion has to clear it, as
        // the last check of the loop expects.
        out.clip = {1};
        ToGdiPsRecord(record, out);
        EXPECT_EQ(out.kind, GdiPsRecord::kFileContent) << c.what;
        EXPECT_EQ(out.filePath, c.expected) << c.what;
        EXPECT_EQ(out.fileOffset, 1536u) << c.what;
        EXPECT_TRUE(out.data.empty() && out.clip.empty()) << c.what;
    }
}

} // namespace
