/*
 * Builds small dump files byte by byte in a temporary folder, opens them with DumpFileBuf and
 * checks the bytes that come back, their receive times, the mode byte and the segment table. The
 * usual path is that ByteWriter fills a vector, WriteWholeFile stores it, Open parses it and Drain
 * reads it to the end. ReadSome returns only bytes; the time that goes with them is published in
 * the global RecordTimeOverride, so Drain samples it straight after each read. That global,
 * DumpStartTime, TheFrameTimeBase and the main window receiver are shared by the whole process.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <vector>

#include "ByteStream.h"
#include "DumpFileBuf.h"
#include "MainFrameMessages.h"
#include "RecordTime.h"
#include "TempDir.h"

namespace {
std::string Str(const std::vector<uint8_t>& v) {
    return std::string(v.begin(), v.end());
}

// Reads the whole replay in chunks of at most `chunk` bytes, noting the time
// published for every byte.
struct Replay {
    std::string bytes;
    // Holds one entry for each byte in bytes, so both always have the same length.
    std::vector<FileTime> times;
};
// Gives one published time to all bytes of a read. ReadSome therefore has to stop where the
// recorded time changes, even when chunk has room for more.
Replay Drain(DumpFileBuf& buf, int chunk = 4096) {
    Replay r;
    std::vector<unsigned char> tmp(static_cast<size_t>(chunk));
    // The bound turns a replay that never ends into a failed IsEof check below instead of a hang.
    for (int guard = 0; guard < 1000000; ++guard) {
        const int n = buf.ReadSome(tmp.data(), chunk);
        if (n == 0) {
            // A read of zero bytes is not the end by itself; only IsEof decides that, otherwise
            // the read is tried again.
            if (buf.IsEof())
                break;
            continue;
        }
        r.bytes.append(reinterpret_cast<char*>(tmp.data()), static_cast<size_t>(n));
        r.times.insert(r.times.end(), static_cast<size_t>(n), RecordTimeOverride.load());
    }
    EXPECT_TRUE(buf.IsEof());
    return r;
}

// A version-21 segment: header, data, "NEWT" index.
std::vector<uint8_t> Kind21(const std::string& data,
                            const std::vector<std::pair<uint64_t, FileTime>>& entries, uint8_t mode = 1,
                            bool withIndex = true) {
    std::vector<uint8_t> out;
    ByteWriter w(&out);
    w.U32(21);
    // The fixed part takes 4 + 8 + 1 = 13 bytes, so the index of a 7-byte payload starts at offset
    // 20. Without an index the field holds all ones, the mark of a dump that was not closed.
    w.U64(withIndex ? 13 + data.size() : ~0ull);
    w.U8(mode);
    w.Bytes(data);
    if (withIndex) {
        w.Bytes("NEWT");
        w.U32(static_cast<uint32_t>(entries.size()));
        for (auto& [p, t] : entries) {
            // Positions are written as given; the caller has already added the 1 that the format
            // stores on top of the offset.
            w.U64(p);
            w.U64(t);
        }
    }
    return out;
}

class PinUtc {
public:
    // Keeps the zone offset at zero, so a conversion that goes through local time gives the same
    // result on every machine. tzset makes the C library take up the changed variable.
    PinUtc() {
        setenv("TZ", "UTC0", 1);
        tzset();
    }
    ~PinUtc() {
        unsetenv("TZ");
        tzset();
    }
};
} // namespace

TEST(DumpFileBuf, Version21ChunksKeepTheirOwnTimes) {
    TempDir dir;
    // Chunks "abc" at offset 13 (time 100) and "defg" at offset 16 (time 200),
    // stored as the writer stores them: offset + 1.
    const auto file = Kind21("abcdefg", {{14, 100}, {17, 200}}, 2);
    ASSERT_TRUE(WriteWholeFile(dir.File("a.dmp"), Str(file)));
    DumpFileBuf buf;
    // Starts at a value the file does not hold, so a 2 at the end can only have come from the
    // dump's header.
    uint8_t mode = 9;
    ASSERT_TRUE(buf.Open(dir.File("a.dmp"), &mode, 0));
    Replay r = Drain(buf);
    EXPECT_EQ(mode, 2);
    EXPECT_EQ(r.bytes, "abcdefg");
    EXPECT_EQ(r.times, (std::vector<FileTime>{100, 100, 100, 200, 200, 200, 200}));
}

TEST(DumpFileBuf, UnclosedVersion21DumpReplaysWithoutIndex) {
    TempDir dir;
    ASSERT_TRUE(WriteWholeFile(dir.File("u.dmp"), Str(Kind21("raw-bytes", {}, 1, false))));
    DumpFileBuf buf;
    ASSERT_TRUE(buf.Open(dir.File("u.dmp"), nullptr, 0));
    // With no index to mark where the data stops, the end of the file does. Reads of 3 bytes
    // spread the 9-byte payload over several calls.
    EXPECT_EQ(Drain(buf, 3).bytes, "raw-bytes");
}

TEST(DumpFileBuf, Version1WithSecondsIndex) {
    PinUtc utc;
    TempDir dir;
    std::vector<uint8_t> f;
    ByteWriter w(&f);
    w.U32(1);
    // The header is 4 + 4 + 1 = 9 bytes here because this version stores a 32-bit index position.
    // Data fills offsets 9 to 14 and the index starts at 15, with a count but no "NEWT" tag before
    // it.
    w.U32(9 + 6); // index position
    w.U8(1);
    w.Bytes("ABCDEF");
    w.U32(2);
    w.U32(10); // covers from offset 9
    w.U32(1000);
    w.U32(13); // from offset 12
    w.U32(2000);
    ASSERT_TRUE(WriteWholeFile(dir.File("v1.dmp"), Str(f)));
    DumpFileBuf buf;
    ASSERT_TRUE(buf.Open(dir.File("v1.dmp"), nullptr, 0));
    Replay r = Drain(buf);
    EXPECT_EQ(r.bytes, "ABCDEF");
    const FileTime t1 = UnixSecondsToFileTime(1000), t2 = UnixSecondsToFileTime(2000);
    EXPECT_EQ(r.times, (std::vector<FileTime>{t1, t1, t1, t2, t2, t2}));
}

TEST(DumpFileBuf, TrailersEndTheData) {
    TempDir dir;
    for (const char* kind : {"BASC", "DMPV", "NONE"}) {
        std::vector<uint8_t> f;
        ByteWriter w(&f);
        w.U32(4);
        w.Bytes("payload");
        // End of the real data: 4 bytes of version plus 7 of payload give 11. The trailer stores
        // this offset, and everything from there on has to stay out of the replay.
        const uint64_t end = f.size();
        w.Bytes("EXTENSION");
        if (std::string(kind) == "BASC") {
            w.Bytes("BASC");
            w.U64(end);
        } else if (std::string(kind) == "DMPV") {
            w.Bytes("DMPV");
            // This trailer carries an extra 32-bit field between its tag and the end offset, so it
            // is 16 bytes long where "BASC" takes 12.
            w.U32(1);
            w.U64(end);
        }
        ASSERT_TRUE(WriteWholeFile(dir.File("t.dmp"), Str(f)));
        DumpFileBuf buf;
        ASSERT_TRUE(buf.Open(dir.File("t.dmp"), nullptr, 0));
        // Without a trailer nothing separates the extension from the data, so its bytes are
        // replayed as well.
        const std::string expect = std::string(kind) == "NONE" ? "payloadEXTENSION" : "payload";
        EXPECT_EQ(Drain(buf).bytes, expect) << kind;
    }
}

TEST(DumpFileBuf, IntegratedDumpsReplayAllOrOneSegment) {
    TempDir dir;
    // Version 13: three segments of kinds 2, 21 and 4.
    std::vector<uint8_t> seg1, seg3;
    ByteWriter(&seg1).U32(2);
    seg1.insert(seg1.end(), {'o', 'n', 'e'});
    // The index position (16) and the entry (14) count from the start of this segment, not of the
    // file, although the segment lands at offset 47.
    auto seg2 = Kind21("two", {{14, 5}}, 1);
    ByteWriter(&seg3).U32(4);
    seg3.insert(seg3.end(), {'t', 'h', 'r', 'e', 'e'});
    std::vector<uint8_t> f;
    ByteWriter w(&f);
    w.U32(13);
    w.U32(3);
    // Version and count take 8 bytes, followed by three starts and one closing end offset of 8
    // bytes each, which gives 40. The segments are 7, 40 and 9 bytes long, so the table reads 40,
    // 47, 87, 96.
    const uint64_t base = 8 + 3 * 8 + 8;
    w.U64(base);
    w.U64(base + seg1.size());
    w.U64(base + seg1.size() + seg2.size());
    w.U64(base + seg1.size() + seg2.size() + seg3.size());
    w.Bytes(seg1.data(), seg1.size());
    w.Bytes(seg2.data(), seg2.size());
    w.Bytes(seg3.data(), seg3.size());
    ASSERT_TRUE(WriteWholeFile(dir.File("i.dmp"), Str(f)));

    DumpFileBuf all;
    ASSERT_TRUE(all.Open(dir.File("i.dmp"), nullptr, 0));
    EXPECT_TRUE(TheFrameTimeBase.useFirstPair.load());
    EXPECT_EQ(Drain(all).bytes, "onetwothree");

    DumpFileBuf second;
    uint8_t mode = 0;
    // Segment numbers start at 1, and 0 stands for all of them.
    ASSERT_TRUE(second.Open(dir.File("i.dmp"), &mode, 2));
    // A single chosen segment leaves just its start and its end in the table.
    EXPECT_EQ(second.SegmentTable().size(), 2u);
    EXPECT_EQ(Drain(second).bytes, "two");
    EXPECT_EQ(mode, 1);

    DumpFileBuf none;
    EXPECT_FALSE(none.Open(dir.File("i.dmp"), nullptr, 4)) << "no fourth segment";
    EXPECT_TRUE(none.IsEof());
}

TEST(DumpFileBuf, Version3WithFourByteStarts) {
    TempDir dir;
    std::vector<uint8_t> f;
    ByteWriter w(&f);
    w.U32(3);
    w.U32(2);
    // This version has 32-bit starts and no closing end offset, so the first segment begins at 4 +
    // 4 + 2 * 4 = 16. Each segment is 4 bytes of kind plus 2 of data, hence 22 for the second.
    w.U32(16);
    w.U32(16 + 6);
    w.U32(2);
    w.Bytes("ab");
    w.U32(4);
    w.Bytes("cd");
    const uint64_t end = f.size();
    w.Bytes("BASC");
    w.U64(end);
    ASSERT_TRUE(WriteWholeFile(dir.File("v3.dmp"), Str(f)));
    DumpFileBuf buf;
    ASSERT_TRUE(buf.Open(dir.File("v3.dmp"), nullptr, 0));
    // The last entry is taken from the trailer and equals 28, which keeps the "BASC" bytes out of
    // the second segment.
    EXPECT_EQ(buf.SegmentTable(), (std::vector<uint64_t>{16, 22, end}));
    EXPECT_EQ(Drain(buf).bytes, "abcd");
}

TEST(DumpFileBuf, RefusesWhatIsNoDump) {
    TempDir dir;
    // One object serves all attempts, so a failed Open must leave it at its end and ready for
    // another Open.
    DumpFileBuf buf;
    EXPECT_FALSE(buf.Open(dir.File("missing.dmp"), nullptr, 0));
    EXPECT_TRUE(buf.IsEof());
    // The lengths are explicit because the strings contain zero bytes. The first holds the
    // unsupported version 5; the second has the low byte of 21 but is too short for the 4-byte
    // version field.
    for (const std::string& bytes :
         {std::string("\x05\x00\x00\x00xx", 6), std::string("\x15\x00", 2), std::string()}) {
        ASSERT_TRUE(WriteWholeFile(dir.File("bad.dmp"), bytes));
        EXPECT_FALSE(buf.Open(dir.File("bad.dmp"), nullptr, 0));
        EXPECT_TRUE(buf.IsEof());
    }
}

TEST(DumpFileBuf, HostileTablesEndTheReplay) {
    TempDir dir;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        std::string expect;
    };
    std::vector<Case> cases;
    { // segment starts far beyond the file
        std::vector<uint8_t> f;
        ByteWriter w(&f);
        w.U32(13);
        w.U32(1);
        // The whole file is only 24 bytes long, so both offsets point far past its end.
        w.U64(1ull << 40);
        w.U64((1ull << 40) + 100);
        cases.push_back({"beyond", f, ""});
    }
    { // huge segment count
        std::vector<uint8_t> f;
        ByteWriter w(&f);
        w.U32(13);
        // The table would need one entry more than the count, a sum that wraps to 0 in 32 bits,
        // while the file holds a single entry.
        w.U32(0xFFFFFFFF);
        w.U64(0);
        cases.push_back({"count", f, ""});
    }
    { // index position beyond the segment, index count huge
        auto f = Kind21("xyz", {{14, 1}});
        // Offset 4 is the index position, right after the version. As it points past the file, the
        // index is not found and its own bytes replay as data after "xyz".
        StoreLe64(&f[4], 1ull << 50);
        cases.push_back({"index-beyond", f, "xyzNEWT"});
        auto g = Kind21("xyz", {{14, 1}});
        // Skips 13 bytes of header, 3 of data and 4 of "NEWT" to reach the entry count, which now
        // claims far more than the one entry present.
        StoreLe32(&g[13 + 3 + 4], 0x7FFFFFFF);
        cases.push_back({"index-count", g, "xyz"});
    }
    { // segments in descending order
        std::vector<uint8_t> f;
        ByteWriter w(&f);
        w.U32(13);
        w.U32(2);
        // The first segment would run from 40 back to 32, a negative length, inside a file padded
        // to 64 bytes so that all three offsets exist.
        w.U64(40);
        w.U64(32);
        w.U64(48);
        f.resize(64, 0);
        cases.push_back({"descending", f, ""});
    }
    for (auto& c : cases) {
        ASSERT_TRUE(WriteWholeFile(dir.File("h.dmp"), Str(c.bytes)));
        DumpFileBuf buf;
        // Refusing the file and opening it are both accepted. What counts is that the replay
        // finishes, which Drain checks, and that IsEof holds afterwards.
        if (buf.Open(dir.File("h.dmp"), nullptr, 0)) {
            Replay r = Drain(buf);
            // Compares only the beginning, since binary index bytes may follow. For a case with an
            // empty expect this checks nothing about the content.
            EXPECT_EQ(r.bytes.substr(0, c.expect.size()), c.expect) << c.name;
        }
        EXPECT_TRUE(buf.IsEof()) << c.name;
    }
}

TEST(DumpFileBuf, Version2TakesItsStartFromTheName) {
    TempDir dir;
    // The third field is the day of the week, left at 0; the 5 after it is the day of the month.
    SystemTime st{2013, 7, 0, 5, 12, 30, 45, 0};
    FileTime expect;
    ASSERT_TRUE(SystemTimeToFileTime(st, &expect));
    SystemTime st2{2013, 7, 0, 5, 12, 30, 0, 0};
    FileTime expect2;
    ASSERT_TRUE(SystemTimeToFileTime(st2, &expect2));
    const struct {
        const char* name;
        FileTime time;
    } cases[] = {
        {"/x/ABCDEFGH_2013_0705_123045.dmp", expect},
        {"/x/ABCDEFG_2013_0705_1230_00.dmp", expect2},
        {"/x/2013-07-05_12-30-45.dmp", expect},
        {"C:\\logs\\2013-07-05_12-30-45.dmp", expect},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DumpFileBuf::TimeFromDumpName(c.name), c.time) << c.name;
    // Names that give no time fall back to the current local time. The margin is 20000000 units of
    // 100 ns, or 2 seconds.
    const FileTime before = FileTimeToLocalFileTime(GetSystemTimeAsFileTime()) - 20000000ull;
    EXPECT_GE(DumpFileBuf::TimeFromDumpName("/x/ABCDEFGH_0_0_0.dmp"), before) << "all zero: the time now";
    EXPECT_GE(DumpFileBuf::TimeFromDumpName("nopath.dmp"), before);

    std::vector<uint8_t> f;
    ByteWriter(&f).U32(2);
    f.insert(f.end(), {'z', 'z'});
    const std::string path = dir.File("2013-07-05_12-30-45.dmp");
    ASSERT_TRUE(WriteWholeFile(path, Str(f)));
    DumpFileBuf buf;
    ASSERT_TRUE(buf.Open(path, nullptr, 0));
    // Version 2 has no index of times, so a marker is published instead of a time, and the start
    // taken from the name goes to DumpStartTime.
    EXPECT_EQ(RecordTimeOverride.load(), kRecordTimeFromFrames);
    EXPECT_EQ(DumpStartTime.load(), expect);
    EXPECT_EQ(Drain(buf).bytes, "zz");
}

TEST(DumpFileBuf, PostsOneProgressMessagePerMegabyte) {
    struct Main : MessageReceiver {
        using MessageReceiver::MessageReceiver;
        void OnMessage(WindowMessage& m) override {
            if (m.id == UM_PARSE_PROGRESS)
                values.push_back(m.lParam);
        }
        std::vector<intptr_t> values;
    };
    // Declared before main, so main is destroyed first and the queue outlives the receiver built
    // on it.
    MessageQueue q;
    Main main(&q);
    SetMainWindowReceiver(main.Ref());
    TempDir dir;
    std::vector<uint8_t> f;
    ByteWriter(&f).U32(4);
    f.resize((5u << 19) + 100, 0x55); // 2.5 MiB
    ASSERT_TRUE(WriteWholeFile(dir.File("big.dmp"), Str(f)));
    DumpFileBuf buf;
    ASSERT_TRUE(buf.Open(dir.File("big.dmp"), nullptr, 0));
    EXPECT_EQ(Drain(buf, 65536).bytes.size(), f.size() - 4);
    q.Pump();
    // 2.5 MiB give 0 at the beginning, then 1 and 2 as each full megabyte is passed. Reads of 64
    // KiB put many calls into one megabyte, yet each number is posted once.
    EXPECT_EQ(main.values, (std::vector<intptr_t>{0, 1, 2}));
    // The registration is global and main is a local, so it has to be withdrawn before main goes
    // away.
    SetMainWindowReceiver(nullptr);
}

TEST(DumpFileBuf, Version11WithWidePositionsAndSecondTimes) {
    PinUtc utc;
    TempDir dir;
    std::vector<uint8_t> f;
    ByteWriter w(&f);
    w.U32(11);
    // A 64-bit index position makes the header 13 bytes, so the index starts at 18. Its entries
    // pair a 64-bit position with 32-bit seconds, and no "NEWT" tag precedes the count.
    w.U64(13 + 5);
    w.U8(1);
    w.Bytes("vwxyz");
    w.U32(2);
    w.U64(14);
    w.U32(0); // a zero time stays zero
    w.U64(16);
    w.U32(86400);
    ASSERT_TRUE(WriteWholeFile(dir.File("v11.dmp"), Str(f)));
    DumpFileBuf buf;
    uint8_t mode = 0;
    ASSERT_TRUE(buf.Open(dir.File("v11.dmp"), &mode, 0));
    Replay r = Drain(buf, 2);
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(r.bytes, "vwxyz");
    const FileTime day = UnixSecondsToFileTime(86400);
    // Entry 14 covers offsets 13 and 14, and entry 16 covers 15 to 17. The first two bytes keep a
    // plain 0 rather than the FileTime of 1970.
    EXPECT_EQ(r.times, (std::vector<FileTime>{0, 0, day, day, day}));
}
