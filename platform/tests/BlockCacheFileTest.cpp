/*
 * Exercises a page cache laid over a caller's FILE and compares its answers with the bytes on
 * disk. A test attaches an open FILE, seeks, reads and writes through the cache, then flushes or
 * detaches and inspects the file by its path. Written bytes wait in cached pages until a page is
 * replaced, flushed or detached, so several checks expect the disk to lag behind. The FILE remains
 * the caller's to close. Where the fixture is used, the cache is declared after it and so is
 * destroyed while the FILE is still open.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "BlockCacheFile.h"
#include "TempDir.h"

namespace {

constexpr int64_t kPage = BlockCacheFile::kPageSize;

// i * 31 alone repeats after 256 bytes, so i >> 8 shifts each block of 256 by one more. With seed
// 1, index 0 gives 1, index 1 gives 32 and index 256 gives 2. A page written at the wrong offset
// therefore shows up as a mismatch.
std::vector<uint8_t> Pattern(size_t n, uint8_t seed) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<uint8_t>(seed + i * 31 + (i >> 8));
    return v;
}

// Asks the file system, not the FILE, so bytes still held in the cache or in the stdio buffer do
// not count. A failed stat gives -1, which cannot be mistaken for an empty file.
int64_t DiskSize(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

// An open file for update with the given content, removed with the folder.
struct UpdateFile {
    // Must stay the first member: path is built from it, and it is destroyed last, after the
    // destructor body has closed f.
    TempDir dir;
    std::string path;
    FILE* f = nullptr;
    explicit UpdateFile(const std::string& content = "") : path(dir.File("cache.bin")) {
        WriteWholeFile(path, content);
        // "rb+" needs an existing file, which is why the content is written first. It neither
        // truncates nor forces writes to the end.
        f = std::fopen(path.c_str(), "rb+");
    }
    ~UpdateFile() {
        if (f)
            std::fclose(f);
    }
    // Reads through a second handle, so it shows what another reader of the file would see at this
    // moment.
    std::string Disk() const { return ReadWholeFile(path); }
};

std::string Str(const std::vector<uint8_t>& v) {
    return std::string(v.begin(), v.end());
}

} // namespace

TEST(BlockCacheFile, AttachToEmptyFileThenWriteAcrossPages) {
    UpdateFile uf;
    BlockCacheFile c;
    ASSERT_EQ(c.Attach(uf.f), 0);
    EXPECT_EQ(c.FileSize(), 0);
    char b[4];
    EXPECT_EQ(c.Read(b, sizeof b), 0u);

    // 20000 bytes do not fit in one page of 16384, so the write has to be split: 16384 bytes in
    // page 0 and 3616 in page 1.
    const auto data = Pattern(20000, 1);
    EXPECT_EQ(c.Write(data.data(), data.size()), 20000u);
    EXPECT_EQ(c.FileSize(), 20000) << "known at once";
    int64_t wp = 0;
    EXPECT_EQ(c.GetWritePos(&wp), 0);
    EXPECT_EQ(wp, 20000);
    EXPECT_EQ(DiskSize(uf.path), 0) << "the FILE receives the bytes at write-back";
    EXPECT_TRUE(c.Flush());
    EXPECT_EQ(uf.Disk(), Str(data));
}

TEST(BlockCacheFile, WriteEndingAtPageBoundaryLeavesNextPageAlone) {
    UpdateFile uf;
    BlockCacheFile c(1); // one page: touching page 1 would write page 0 back
    ASSERT_EQ(c.Attach(uf.f), 0);
    const auto data = Pattern(kPage, 3);
    EXPECT_EQ(c.Write(data.data(), data.size()), static_cast<size_t>(kPage));
    EXPECT_EQ(DiskSize(uf.path), 0);
    const uint8_t one = 9;
    // With a single slot, this byte at the start of page 1 forces page 0 out, and the file grows
    // from 0 to exactly one page.
    c.Write(&one, 1);
    EXPECT_EQ(DiskSize(uf.path), kPage) << "the next write replaces page 0";
    EXPECT_TRUE(c.Detach());
    EXPECT_EQ(uf.Disk(), Str(data) + "\x09");
}

TEST(BlockCacheFile, SeekTable) {
    UpdateFile uf(std::string(100, 'x'));
    BlockCacheFile c;
    ASSERT_EQ(c.Attach(uf.f), 0);
    struct Case {
        bool write;
        int64_t offset;
        int origin;
        int result;
        int64_t position;
    };
    // The rows share one cache and build on each other, so their order matters. The read position
    // goes 100, 99, 95. A step of -100 from 99 would give -1 and is refused, leaving 99. The write
    // position goes 0, 500, 510, 99, and INT64_MAX added to 99 would overflow, so that is refused
    // too.
    const Case cases[] = {
        {false, 100, 0, 0, 100},                            // to the file size
        {false, 101, 0, -1, 100},                           // one further: refused, unchanged
        {false, -1, 1, 0, 99},    {false, -100, 1, -1, 99}, // negative: refused
        {false, -5, 2, 0, 95},    {false, 0, 7, -1, 95},    // unknown origin
        {true, 0, 0, 0, 0},       {true, 500, 0, 0, 500},   // beyond the size is allowed for writing
        {true, -1, 0, -1, 500},   {true, 10, 1, 0, 510},
        {true, -1, 2, 0, 99},     {true, INT64_MAX, 1, -1, 99},
    };
    for (const auto& cs : cases) {
        SCOPED_TRACE(testing::Message()
                     << (cs.write ? "write " : "read ") << cs.offset << " origin " << cs.origin);
        const int r = cs.write ? c.SeekWrite(cs.offset, cs.origin) : c.SeekRead(cs.offset, cs.origin);
        EXPECT_EQ(r, cs.result);
        EXPECT_EQ(cs.write ? c.WritePos() : c.ReadPos(), cs.position);
    }
    ASSERT_EQ(c.SeekRead(0, 2), 0);
    char b;
    EXPECT_EQ(c.Read(&b, 1), 0u) << "a read at the file size";
    EXPECT_EQ(c.FileSize(), 100) << "seeking never changes the size";
}

TEST(BlockCacheFile, SeparateReadAndWritePositions) {
    const auto old = Pattern(50000, 5);
    UpdateFile uf(Str(old));
    BlockCacheFile c;
    ASSERT_EQ(c.Attach(uf.f), 0);
    EXPECT_EQ(c.ReadPos(), 0);
    EXPECT_EQ(c.WritePos(), 50000);
    // Interleave: append a record, read the next old chunk.
    std::string appended;
    std::string readBack;
    // The 50 reads of 1000 bytes use up exactly the 50000 old bytes, while the writes add 50 * 777
    // = 38850 behind them. The next read then starts at the first appended byte.
    for (int i = 0; i < 50; ++i) {
        const auto rec = Pattern(777, static_cast<uint8_t>(i));
        ASSERT_EQ(c.Write(rec.data(), rec.size()), rec.size());
        appended += Str(rec);
        char buf[1000];
        const size_t got = c.Read(buf, sizeof buf);
        ASSERT_EQ(got, sizeof buf);
        readBack.append(buf, got);
    }
    EXPECT_EQ(readBack, Str(old)) << "appending never disturbs the reader";
    EXPECT_EQ(c.WritePos(), 50000 + 50 * 777);
    // Reading on reaches what was written but not flushed.
    std::string rest(60000, '\0');
    // Asks for 60000 bytes where 38850 are left, so the count returned must be the short one.
    EXPECT_EQ(c.Read(rest.data(), rest.size()), appended.size());
    EXPECT_EQ(rest.substr(0, appended.size()), appended);
    EXPECT_TRUE(c.Detach());
    EXPECT_EQ(uf.Disk(), Str(old) + appended);
}

TEST(BlockCacheFile, EleventhPageReplacesLeastRecentlyUsed) {
    UpdateFile uf;
    BlockCacheFile c;
    ASSERT_EQ(c.Attach(uf.f), 0);
    std::vector<std::vector<uint8_t>> pages;
    for (int p = 0; p < 10; ++p) {
        pages.push_back(Pattern(kPage, static_cast<uint8_t>(p)));
        c.Write(pages.back().data(), pages.back().size());
    }
    EXPECT_EQ(DiskSize(uf.path), 0) << "ten pages fit";
    // Page 0 becomes the most recently used; page 1 is now the oldest.
    ASSERT_EQ(c.SeekRead(10, 0), 0);
    char b;
    ASSERT_EQ(c.Read(&b, 1), 1u);
    pages.push_back(Pattern(kPage, 10));
    c.Write(pages.back().data(), pages.back().size());
    // Page 1 was written back (dirty); page 0 still waits in the cache.
    EXPECT_EQ(DiskSize(uf.path), 2 * kPage);
    const std::string disk = uf.Disk();
    EXPECT_EQ(disk.substr(0, kPage), std::string(kPage, '\0'));
    EXPECT_EQ(disk.substr(kPage, kPage), Str(pages[1]));
    // Page 1 comes back from the file intact.
    ASSERT_EQ(c.SeekRead(kPage, 0), 0);
    std::string again(kPage, '\0');
    EXPECT_EQ(c.Read(again.data(), again.size()), static_cast<size_t>(kPage));
    EXPECT_EQ(again, Str(pages[1]));
    EXPECT_TRUE(c.Flush());
    std::string all;
    for (const auto& p : pages)
        all += Str(p);
    EXPECT_EQ(uf.Disk(), all);
}

TEST(BlockCacheFile, OverwriteInsideAPageKeepsTheBytesBehindIt) {
    const auto old = Pattern(40000, 7);
    UpdateFile uf(Str(old));
    BlockCacheFile c;
    ASSERT_EQ(c.Attach(uf.f), 0);
    // Patch inside page 0, and a patch that crosses into page 1.
    ASSERT_EQ(c.SeekWrite(100, 0), 0);
    c.Write("ABCD", 4);
    // "wx" fills the last two bytes of page 0 and "yz" the first two of page 1.
    ASSERT_EQ(c.SeekWrite(kPage - 2, 0), 0);
    c.Write("wxyz", 4);
    EXPECT_EQ(c.FileSize(), 40000);
    std::string expect = Str(old);
    expect.replace(100, 4, "ABCD");
    expect.replace(kPage - 2, 4, "wxyz");
    std::string through(40000, '\0');
    // The read position is still 0, since the write seeks leave it alone. A page whose length
    // shrank to the end of the patch, 104 after "ABCD", would cut this read short.
    EXPECT_EQ(c.Read(through.data(), through.size()), 40000u) << "the page keeps its valid length";
    EXPECT_EQ(through, expect);
    EXPECT_TRUE(c.Detach());
    EXPECT_EQ(uf.Disk(), expect);
}

TEST(BlockCacheFile, WriteBeyondTheEndLeavesZerosInTheGap) {
    UpdateFile uf("abc");
    BlockCacheFile c;
    ASSERT_EQ(c.Attach(uf.f), 0);
    ASSERT_EQ(c.SeekWrite(10, 0), 0); // same page
    c.Write("Z", 1);
    ASSERT_EQ(c.SeekWrite(3 * kPage + 5, 0), 0); // a later page
    c.Write("Y", 1);
    EXPECT_EQ(c.FileSize(), 3 * kPage + 6);
    // Filled with a byte other than zero, so that zeros found in the gap must have come from Read
    // and not from the buffer's own start value.
    std::string through(c.FileSize(), '\x55');
    EXPECT_EQ(c.Read(through.data(), through.size()), through.size()) << "the gap pages read as zeros";
    std::string expect(3 * kPage + 6, '\0');
    expect.replace(0, 3, "abc");
    expect[10] = 'Z';
    expect[3 * kPage + 5] = 'Y';
    EXPECT_EQ(through, expect);
    EXPECT_TRUE(c.Detach());
    EXPECT_EQ(uf.Disk(), expect);
}

TEST(BlockCacheFile, SparseFileAboveFourGiB) {
    UpdateFile uf;
    BlockCacheFile c;
    ASSERT_EQ(c.Attach(uf.f), 0);
    const int64_t fourGiB = int64_t{1} << 32;
    // 5 GiB + 100 lies above the 32-bit range. An offset cut to 32 bits would land at 1 GiB + 100,
    // and the size checks below would fail.
    const int64_t far = 5 * (int64_t{1} << 30) + 100;
    // A record across the 4 GiB line (pages 262143 and 262144) and one far above.
    ASSERT_EQ(c.SeekWrite(fourGiB - 10, 0), 0);
    // Ten bytes fall on each side of the 4 GiB line, so one record is split between two pages.
    const auto across = Pattern(20, 11);
    c.Write(across.data(), across.size());
    ASSERT_EQ(c.SeekWrite(far, 0), 0);
    c.Write("tail", 4);
    EXPECT_EQ(c.FileSize(), far + 4);
    ASSERT_TRUE(c.Detach());
    ASSERT_EQ(DiskSize(uf.path), far + 4);

    // A fresh cache holds no pages, so what it returns has to come from the file and its 64-bit
    // offsets.
    BlockCacheFile r;
    ASSERT_EQ(r.Attach(uf.f), 0);
    EXPECT_EQ(r.FileSize(), far + 4);
    char buf[20];
    ASSERT_EQ(r.SeekRead(far, 0), 0);
    ASSERT_EQ(r.Read(buf, sizeof buf), 4u);
    EXPECT_EQ(std::string(buf, 4), "tail");
    ASSERT_EQ(r.SeekRead(fourGiB - 10, 0), 0);
    ASSERT_EQ(r.Read(buf, 20), 20u);
    EXPECT_EQ(std::string(buf, 20), Str(across));
    ASSERT_EQ(r.SeekRead(far - 10, 0), 0);
    ASSERT_EQ(r.Read(buf, 10), 10u);
    EXPECT_EQ(std::string(buf, 10), std::string(10, '\0')) << "the hole";
    // The write position of the new cache is the 64-bit end of the file.
    EXPECT_EQ(r.WritePos(), far + 4);
    r.Write("!", 1);
    ASSERT_TRUE(r.Detach());
    EXPECT_EQ(DiskSize(uf.path), far + 5);
}

TEST(BlockCacheFile, AttachRefusesUnusableFiles) {
    BlockCacheFile c;
    EXPECT_EQ(c.Attach(nullptr), -1);
    EXPECT_FALSE(c.IsAttached());
    char b = 'x';
    EXPECT_EQ(c.Write(&b, 1), 0u) << "nothing to write to";
    EXPECT_EQ(c.Read(&b, 1), 0u);

    TempDir dir;
    const std::string path = dir.File("append.bin");
    FILE* f = std::fopen(path.c_str(), "ab+");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(c.Attach(f), -1) << "append mode would misplace every write-back";
    // A refused Attach leaves the FILE with the test, which still has to close it.
    std::fclose(f);
}

TEST(BlockCacheFile, FailedWriteBackIsReported) {
    TempDir dir;
    const std::string path = dir.File("ro.bin");
    ASSERT_TRUE(WriteWholeFile(path, "0123456789"));
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    BlockCacheFile c;
    ASSERT_EQ(c.Attach(f), 0);
    char buf[10];
    EXPECT_EQ(c.Read(buf, 10), 10u);
    EXPECT_TRUE(c.Flush()) << "nothing dirty";
    // The result is not checked here, because the failure belongs to the write-back: Flush reports
    // it first, and Detach reports it again since the bytes still cannot be stored.
    c.Write("abc", 3);
    EXPECT_FALSE(c.Flush()) << "the FILE cannot be written";
    EXPECT_TRUE(c.HasError());
    EXPECT_FALSE(c.Detach());
    std::fclose(f);
    EXPECT_EQ(ReadWholeFile(path), "0123456789");
}

TEST(BlockCacheFile, ReattachTakesTheNewEndAfterDirectWrites) {
    UpdateFile uf("hello");
    BlockCacheFile c;
    ASSERT_EQ(c.Attach(uf.f), 0);
    c.Write(" world", 6);
    ASSERT_TRUE(c.Detach());
    // Positions the FILE explicitly instead of relying on where the cache left it.
    std::fseek(uf.f, 0, SEEK_END);
    std::fputs("!!", uf.f);
    // The two direct bytes have not been flushed by the test, yet the size must include them: 5 +
    // 6 + 2 = 13.
    ASSERT_EQ(c.Attach(uf.f), 0);
    EXPECT_EQ(c.FileSize(), 13);
    std::string all(20, '\0');
    EXPECT_EQ(c.Read(all.data(), all.size()), 13u) << "a read stops at the file size";
    EXPECT_EQ(all.substr(0, 13), "hello world!!");
}
