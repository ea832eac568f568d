/*
 * Builds queued dumps record by record in memory, writes them to a temporary folder and replays
 * them through DumpFileBuf. The replayed bytes are compared first; the side files written next to
 * the dump are read only after Reset. Which queue is replayed and which goes to a side file
 * depends on the flags given to OpenQueued and on the queue numbers in the configuration text.
 * L2CoproQueue is also fed directly, with a callback that collects its units, to check how it
 * splits a stream and reports faults.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ByteStream.h"
#include "DumpFileBuf.h"
#include "FrameEncoder.h"
#include "L2CoproQueue.h"
#include "QueuedReplay.h"
#include "RecordTime.h"
#include "TempDir.h"

namespace {
// Lowest byte first whatever the host order: 0x01020304 becomes 04 03 02 01.
Bytes Word(uint32_t w) {
    return {uint8_t(w), uint8_t(w >> 8), uint8_t(w >> 16), uint8_t(w >> 24)};
}

// A ".ptd" file in queued records.
class Ptd {
public:
    // Appends a four byte header (16 bit payload size, queue, kind) and the payload. The size is
    // cut to 16 bits, so a payload must stay below 65536 bytes. Returning the object lets a test
    // chain records in file order.
    Ptd& Record(uint8_t queue, int8_t kind, const Bytes& payload) {
        ByteWriter w(&bytes_);
        w.U16(static_cast<uint16_t>(payload.size()));
        w.U8(queue);
        w.U8(static_cast<uint8_t>(kind));
        w.Bytes(payload.data(), payload.size());
        return *this;
    }
    // Negative kinds describe the dump itself: -4 carries the version as two words, -3 a piece of
    // the configuration text.
    Ptd& Version(int32_t major, int32_t minor) { return Record(0, -4, Concat({Word(major), Word(minor)})); }
    Ptd& Config(const std::string& text) { return Record(9, -3, Bytes(text.begin(), text.end())); }
    std::string Str() const { return std::string(bytes_.begin(), bytes_.end()); }

private:
    std::vector<uint8_t> bytes_;
};

// Reads until the end in pieces of at most chunk bytes. A read may give 0 bytes before the end, so
// only IsEof ends the loop; the guard turns a replay that never ends into a failed check instead
// of a hang.
std::string Replay(DumpFileBuf& buf, int chunk = 4096) {
    std::string out;
    std::vector<unsigned char> tmp(static_cast<size_t>(chunk));
    for (int guard = 0; guard < 100000 && !buf.IsEof(); ++guard) {
        const int n = buf.ReadSome(tmp.data(), chunk);
        out.append(reinterpret_cast<char*>(tmp.data()), static_cast<size_t>(n));
    }
    EXPECT_TRUE(buf.IsEof());
    return out;
}

std::string Str(const Bytes& b) {
    return std::string(b.begin(), b.end());
}
bool Exists(const std::string& p) {
    return std::filesystem::exists(p);
}
} // namespace

TEST(QueuedReplay, OpenRefusesWhatIsNoQueuedDump) {
    TempDir dir;
    const std::string path = dir.File("a.ptd");
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"no version record", Ptd().Config("TRACE_LMU_MDARM=3").Str()},
        {"version too new", Ptd().Version(1, 1).Config("TRACE_LMU_MDARM=3").Str()},
        {"no configuration", Ptd().Version(1, 0).Record(3, 0, Word(1)).Str()},
        {"payload above 300", Ptd().Version(0, 5).Record(3, 0, Bytes(301, 0)).Config("x=1").Str()},
        {"empty", std::string()},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(WriteWholeFile(path, c.bytes));
        DumpFileBuf buf;
        EXPECT_FALSE(buf.OpenQueued(path, true, true, false, "")) << c.name;
        // A refused file must also count as ended, or a read loop that waits for the end would not
        // stop.
        EXPECT_TRUE(buf.IsEof()) << c.name;
    }
    DumpFileBuf missing;
    EXPECT_FALSE(missing.OpenQueued(dir.File("none.ptd"), true, true, false, ""));
}

TEST(QueuedReplay, PrimaryReplaysSecondaryGoesToFcoreSideRecordsToRaze) {
    TempDir dir;
    const std::string path = dir.File("cap.ptd");
    const Bytes v = FrameEncoder::ShortPsFrame(0x61, {1, 2, 3, 4}, true);
    // The header word 0xE5CF8203 announces two data words (the 2 in bits 8 and up); they belong to
    // the RAZE file. The two words before v must not show up in the replay either.
    const Bytes primaryWords =
        Concat({Word(0xE5CF0000), Word(0), v, Word(0xE5CF8203), Word(0xAAAA0001), Word(0xAAAA0002)});
    Ptd ptd;
    // The configuration is cut inside a key, so its pieces must be joined before they are parsed.
    // An item without "=" is ignored, and the first TRACE_LMU_MDARM wins: the primary queue stays
    // 3, not 8. The primary data is cut at byte 10, two bytes into v, with a record of queue 5
    // between the halves, so the state of a queue has to survive records of another.
    ptd.Version(1, 0)
        .Record(3, 0, Word(0xDEAD)) // before the configuration: skipped
        .Config("TRACE_LMU_MDARM=3,TRACE_LMU_")
        .Config("FCORE4=5,noequals,TRACE_LMU_MDARM=8")
        .Record(3, 0, Bytes(primaryWords.begin(), primaryWords.begin() + 10))
        .Record(5, 0, {0x11, 0x22})
        .Record(3, 0, Bytes(primaryWords.begin() + 10, primaryWords.end()))
        .Record(3, 1, {})
        .Record(5, 6, Word(7))
        .Record(4, 0, Word(0x99)); // no such queue: skipped
    ASSERT_TRUE(WriteWholeFile(path, ptd.Str()));

    DumpFileBuf buf;
    ASSERT_TRUE(buf.OpenQueued(path, true, true, false, ""));
    EXPECT_EQ(buf.Queued()->PrimaryQueueId(), 3);
    EXPECT_EQ(buf.Queued()->SecondaryQueueId(), 5);
    const std::string out = Replay(buf, 7); // small reads exercise the leftover
    buf.Reset();
    // Behind v comes the same four byte frame twice, for the empty record of kind 1. Its last byte
    // is the XOR of the first three: 0x56 ^ 0x00 ^ 0xE1 = 0xB7.
    EXPECT_EQ(out, Str(v) + Str({0x56, 0x00, 0xE1, 0xB7, 0x56, 0x00, 0xE1, 0xB7}));
    // Records of the secondary queue are copied with their headers, whatever their kind, so the
    // result is again in record form.
    EXPECT_EQ(ReadWholeFile(dir.File("cap_Fcore.ptd")),
              Str({2, 0, 5, 0, 0x11, 0x22}) + Str({4, 0, 5, 6}) + Str(Word(7)));
    // The file header is 512 bytes: the 8 byte mark and 504 zeros, as no RAZE configuration came
    // before the data.
    std::string raze0 =
        "RAZEBIN2" + std::string(504, '\0') + Str(Concat({Word(0xAAAA0001), Word(0xAAAA0002)}));
    EXPECT_EQ(ReadWholeFile(dir.File("cap_raze_0.bin")), raze0);
    EXPECT_FALSE(Exists(dir.File("cap_QBR.cqbr")));
    EXPECT_FALSE(Exists(dir.File("cap.l2g")));
}

TEST(QueuedReplay, SecondaryAloneReplaysAndQbrFramesGoToTheirFile) {
    TempDir dir;
    const std::string path = dir.File("q.ptd");
    // A frame of four payload bytes: 0x04 is the length and 0x64 the XOR of the three bytes before
    // it.
    const Bytes qbr{0x60, 0x04, 0x00, 0x64, 1, 2, 3, 4};
    const Bytes v = FrameEncoder::ShortPsFrame(0x62, {}, false);
    ASSERT_TRUE(WriteWholeFile(path, Ptd()
                                         .Version(0, 0)
                                         .Config("TRACE_LMU_MDARM=3,TRACE_LMU_FCORE4=5")
                                         .Record(5, 0, Concat({qbr, v}))
                                         .Record(3, 0, v) // not replayed: the primary is not asked for
                                         .Str()));
    DumpFileBuf buf;
    // With the primary switched off, the secondary queue is the replayed one and no Fcore file is
    // written.
    ASSERT_TRUE(buf.OpenQueued(path, false, true, false, ""));
    EXPECT_EQ(Replay(buf), Str(v));
    buf.Reset();
    // The file has its own ten byte header, and the payload follows without the four byte frame
    // header.
    EXPECT_EQ(ReadWholeFile(dir.File("q_QBR.cqbr")),
              Str({'C', 'Q', 'B', 'R', 1, 0, 0, 0, 0xAD, 0xDA, 1, 2, 3, 4}));
    EXPECT_FALSE(Exists(dir.File("q_raze_0.bin"))) << "no RAZE data, no RAZE file";
    EXPECT_FALSE(Exists(dir.File("q_Fcore.ptd")));
}

TEST(QueuedReplay, RazeConfigurationRecordsStartNewFiles) {
    TempDir dir;
    const std::string path = dir.File("r.ptd");
    // A length word counts itself: four bytes of data give 8.
    auto config = [](const Bytes& first, const Bytes& second) {
        // FC FD FE FF, two words, then the blocks, each led by its length word.
        return Concat({Bytes{0xFC, 0xFD, 0xFE, 0xFF}, Word(0), Word(0), Word(uint32_t(first.size() + 4)),
                       first, Word(uint32_t(second.size() + 4)), second});
    };
    const Bytes same = config({1, 2, 3, 4}, {1, 2, 3, 4});
    const Bytes changed = config({1, 2, 3, 4}, {9, 9, 9, 9});
    auto side = [](const Bytes& record) {
        // Header type 5: FC FD FE FF is put in front of the parameter word.
        const uint32_t words = static_cast<uint32_t>(record.size() - 4) / 4;
        Bytes out = Word(0xE5CF8004 | (words << 8));
        return Concat({out, Bytes(record.begin() + 4, record.end())});
    };
    ASSERT_TRUE(WriteWholeFile(path, Ptd()
                                         .Version(1, 0)
                                         .Config("TRACE_LMU_MDARM=3")
                                         .Record(3, 0, side(same))
                                         .Record(3, 0, Concat({Word(0xE5CF8103), Word(0x01020304)}))
                                         .Record(3, 0, side(changed))
                                         .Record(3, 0, Concat({Word(0xE5CF8103), Word(0x05060708)}))
                                         .Str()));
    DumpFileBuf buf;
    ASSERT_TRUE(buf.OpenQueued(path, true, false, false, ""));
    Replay(buf);
    // The counter is the number of the current file, not a count of files: 1 means that files 0
    // and 1 exist.
    EXPECT_EQ(buf.Queued()->RazeCounter(), 1);
    buf.Reset();
    const std::string r0 = ReadWholeFile(dir.File("r_raze_0.bin"));
    const std::string r1 = ReadWholeFile(dir.File("r_raze_1.bin"));
    ASSERT_EQ(r0.size(), 512u + 4);
    EXPECT_EQ(r0.substr(8, 8), Str(Concat({Word(8), Bytes{1, 2, 3, 4}})));
    EXPECT_EQ(r0.substr(512), Str(Word(0x01020304)));
    ASSERT_EQ(r1.size(), 512u + 4);
    // The blocks of the second configuration differ, and the header of the new file holds the
    // second one, with its length word.
    EXPECT_EQ(r1.substr(0, 16), "RAZEBIN2" + Str(Concat({Word(8), Bytes{9, 9, 9, 9}})));
    EXPECT_EQ(r1.substr(512), Str(Word(0x05060708)));
}

namespace {
struct Units {
    std::vector<Bytes> got;
};
// Copies the unit, because the tests feed temporary buffers that are gone when the units are
// compared.
void OnUnit(void* owner, uint32_t, const uint8_t* unit, int length) {
    static_cast<Units*>(owner)->got.emplace_back(unit, unit + length);
}
// Builds mark, check byte, length, header check, payload and XOR checksum. With check 0x42 and
// three counted words the length is 12, so the header check is 0x42 ^ 0xF3 = 0xB1. Each flag
// spoils one bit of one check and leaves the other right.
Bytes Record(uint8_t check, const std::vector<uint32_t>& payload, bool goodHeader = true,
             bool goodSum = true) {
    // Filler words do not count in the length; they do count in the checksum.
    uint32_t len = 0;
    for (uint32_t w : payload)
        len += w == L2CoproQueue::kFillerWord ? 0 : 4;
    const uint8_t b0 = uint8_t(len), b1 = uint8_t(len >> 8), b2 = 0;
    uint8_t b3 = uint8_t(check ^ b2 ^ b1 ^ uint8_t(~b0));
    if (!goodHeader)
        b3 ^= 1;
    Bytes out = Concat({Word(0x00A55A | (uint32_t(check) << 24)), Bytes{b0, b1, b2, b3}});
    uint32_t x = 0;
    for (uint32_t w : payload) {
        out = Concat({out, Word(w)});
        x ^= w;
    }
    return Concat({out, Word(goodSum ? x : x ^ 1)});
}
} // namespace

TEST(L2CoproQueue, RecordsGarbageAndFaults) {
    Units u;
    L2CoproQueue q(7, &u, OnUnit);
    // The three data words cancel out under XOR, so the checksum equals the filler word and is
    // right only if filler is included.
    const Bytes good = Record(0x42, {0x11111111, L2CoproQueue::kFillerWord, 0x22222222, 0x33333333});
    // A zero check byte marks a unit of just two words, without length or checksum.
    const Bytes twoWord = Concat({Word(0x0000A55A), Word(0x1234)});
    q.Feed(Concat({Word(0xDEADBEEF), good, twoWord}).data(), static_cast<int>(good.size() + 12));
    ASSERT_EQ(u.got.size(), 3u);
    // Stray bytes are not dropped: they come as a unit of their own, ending in 0xE6 in the first
    // word, then the queue number in the top byte with the byte count 4, then the bytes.
    EXPECT_EQ(u.got[0], Concat({Bytes{0x5A, 0xA5, 0x00, 0xE6}, Word((7u << 24) | 4), Word(0xDEADBEEF)}));
    EXPECT_EQ(u.got[1], good);
    EXPECT_EQ(u.got[2], twoWord);

    u.got.clear();
    const Bytes badSum = Record(0x42, {0x11111111}, true, false);
    const Bytes badHeader = Record(0x42, {0x11111111}, false);
    q.Feed(badSum.data(), static_cast<int>(badSum.size()));
    // Eight bytes are the header alone, so a bad header must be reported without waiting for a
    // payload.
    q.Feed(badHeader.data(), 8);
    ASSERT_EQ(u.got.size(), 2u);
    // A fault unit replaces the bad record, whose bytes are not passed on: 0xE8 for the checksum,
    // 0xE7 for the header.
    EXPECT_EQ(u.got[0], Concat({Bytes{0x5A, 0xA5, 0x00, 0xE8}, Word(7u << 24)}));
    EXPECT_EQ(u.got[1], Concat({Bytes{0x5A, 0xA5, 0x00, 0xE7}, Word(7u << 24)}));

    // A record split across feeds waits for its rest.
    u.got.clear();
    L2CoproQueue r(7, &u, OnUnit);
    // Ten bytes end two bytes into the first payload word.
    r.Feed(good.data(), 10);
    EXPECT_TRUE(u.got.empty());
    r.Feed(good.data() + 10, static_cast<int>(good.size()) - 10);
    EXPECT_EQ(u.got, (std::vector<Bytes>{good}));
}

TEST(QueuedReplay, LayerTwoLogLayoutAndIndexes) {
    TempDir dir;
    const std::string path = dir.File("l.ptd");
    const Bytes a = Concat({Word(0x0000A55A), Word(0x10)});
    const Bytes b = Concat({Word(0x0000A55A), Word(0x10)}); // same value: no new value entry
    const Bytes c = Concat({Word(0x0000A55A), Word(0x20)});
    const Bytes t = {0x01, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_TRUE(WriteWholeFile(path, Ptd()
                                         .Version(1, 0)
                                         .Config("TRACE_LMU_MDARM=3,L2A=7")
                                         .Record(7, -2, t)
                                         .Record(7, 0, Concat({a, b}))
                                         .Record(7, 0, c)
                                         .Record(7, 1, {})
                                         .Str()));
    DumpFileBuf buf;
    // A name that the configuration lacks adds no queue and does not make the open fail.
    ASSERT_TRUE(buf.OpenQueued(path, true, false, true, "L2A,MISSING"));
    EXPECT_EQ(buf.Queued()->L2CoproQueueIds(), (std::vector<int32_t>{7}));
    Replay(buf);
    buf.Reset();
    Bytes expect;
    ByteWriter w(&expect);
    w.Bytes("L2CP");
    w.U32(2);
    // The header takes 4 + 4 + 8 = 16 bytes, and each of the four units 9: a queue byte and two
    // words. The index therefore starts at 52, and the positions below are 16, 25, 34 and 43.
    const uint64_t index = 16 + 4 * 9;
    w.U64(index);
    for (const Bytes& unit : {a, b, c, Concat({Bytes{0x5A, 0xA5, 0x00, 0xE1}, Word(7u << 24)})}) {
        w.U8(7);
        w.Bytes(unit.data(), unit.size());
    }
    w.U32(4);
    for (uint64_t p : {16ull, 25ull, 34ull, 43ull})
        w.U64(p);
    // Entries name a unit by its number and are written only on a change: unit 1 repeats 0x10 and
    // gets none. The last unit, made from the empty record of kind 1, adds none either.
    w.U32(2); // values: record 0 -> 0x10, record 2 -> 0x20
    w.I32(0);
    w.U32(0x10);
    w.I32(2);
    w.U32(0x20);
    w.U32(1); // times: record 0 -> 1
    w.I32(0);
    w.U32(0);
    w.U64(1);
    EXPECT_EQ(ReadWholeFile(dir.File("l.l2g")), Str(expect));
}
