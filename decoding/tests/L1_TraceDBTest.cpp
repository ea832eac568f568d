// L1_TraceDB: storing layer-1 records in both storage modes, restoring the
// frame values of messages decoded again, record times, the per-SIM time maps,
// notes and texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeHubPeers.h"
#include "L1_TraceDB.h"
#include "MainFrameMessages.h"
#include "StoreTestSupport.h"

namespace {

// Base local time of the stored records. Tests add small offsets such as kDbT0 + 3, so a time read
// back names the record it was stored with and cannot be mistaken for a zero time.
constexpr FileTime kDbT0 = 130000000000000000ull;

// Sets just the four values most tests vary. Callers fill in time, ul1TimeStamp and the raw bytes
// themselves where a test depends on them.
L1_Trace Line(int32_t type, uint32_t frame, uint32_t targetTime, const std::string& text) {
    L1_Trace r;
    r.recordType = type;
    r.frame = frame;
    r.targetTime = targetTime;
    r.text = text;
    return r;
}

// Turns a record into bytes through its own Write, so that two records can be compared in one
// step. The comparison covers what Write puts out and nothing more; the raw-frame run test
// therefore compares time and raw bytes separately as well.
std::vector<uint8_t> Encoded(const L1_Trace& r) {
    std::vector<uint8_t> b;
    ByteWriter w(&b);
    r.Write(w);
    return b;
}

// Fixture with one store and one fake decoder. The tests change process-wide state (the raw-frame
// flag, target capabilities, DumpStartTime, RecordTimeOverride), so it is reset before and after
// each test to keep one test from steering the next.
class L1Store : public testing::Test {
protected:
    void SetUp() override { ResetStoreGlobals(); }
    void TearDown() override {
        ResetStoreGlobals();
        // One test registers a window that is a local of its body. The receiver is cleared here so
        // that nothing posts to that window after it is gone.
        SetMainWindowReceiver(nullptr);
    }
    // Connects db_ to a log that is a local of the test body. db_ is a member and lives longer
    // than that log, so it must not be used once the body has returned.
    void Bind(TestLog& log) {
        BindStore(db_, log, kL1IndexSlot);
        db_.SetRedecoder(&decoder_);
    }
    // Stores one message as the decoder delivers it in raw-storage mode: one
    // record per line, the first carrying the message's bytes.
    void StoreMessage(std::vector<L1_Trace> lines, FileTime time) {
        // The lines are encoded together, once. These are the bytes a later read decodes, so each
        // line of the message must come out of this one buffer.
        const std::vector<uint8_t> bytes = FakeL1Redecoder::EncodeL1Message(lines);
        for (size_t i = 0; i < lines.size(); ++i) {
            L1_Trace r = lines[i];
            r.time = time;
            // Later lines go in without bytes and are taken as belonging to the message stored
            // just before them. The lines of one message must therefore be added in order, with
            // nothing in between. A record without bytes and with no message before it is refused,
            // as StoreFailuresTellTheMainWindow checks.
            if (i == 0)
                r.SetRawBytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
            // A failed ASSERT leaves this helper only; the calling test goes on and is still
            // reported as failed.
            ASSERT_TRUE(db_.AddRecord(r));
        }
    }

    L1_TraceDB db_;
    FakeL1Redecoder decoder_;
};

// Shows where a re-read record gets its frame and target time: from the tables filled while
// storing, or from its own decoded bytes. Record 2 carries 5100 in its bytes but was stored with
// 5000. It reads back 5000 without the L1 timestamp capability and 5100 with it. Records 2 and 3
// must not disturb the values in force: record 4 still gives 100 and 5000.
TEST_F(L1Store, RawFrameModeRestoresTheFrameValuesOfEachMessage) {
    // A capture as the live decoder delivers it, each message stored alone.
    // Each record: what it is stored with (live values) and the target time
    // its own message carries when the target stamps L1 times.
    struct Stored {
        int32_t type;
        uint32_t frame;
        uint32_t targetTime;
        uint32_t ownStamp;
    };
    const Stored capture[] = {
        {3, 100, 5000, 5000}, // 0 L1Time
        {1, 100, 5000, 0},    // 1 ordinary
        {7, 300, 5000, 5100}, // 2 L1Time of SIM 2
        {5, 12, 77, 77},      // 3 UL1Time (A 77, B 12)
        {1, 100, 5000, 0},    // 4 ordinary
        {0, 200, 6000, 6000}, // 5 handover
        {1, 200, 6000, 0},    // 6 ordinary
        {2, 200, 6000, 0},    // 7 warning
    };
    struct Case {
        const char* name;
        bool l1Stamps;
        int64_t index;
        uint32_t frame;
        uint32_t targetTime;
    } cases[] = {
        {"L1Time: both from the tables", false, 0, 100, 5000},
        {"ordinary after it", false, 1, 100, 5000},
        {"SIM L1Time: own frame, time in force", false, 2, 300, 5000},
        {"SIM L1Time, stamped: as decoded", true, 2, 300, 5100},
        {"UL1Time: as decoded", false, 3, 12, 77},
        {"ordinary after UL1Time", false, 4, 100, 5000},
        {"handover: from the tables", false, 5, 200, 6000},
        {"ordinary after handover", false, 6, 200, 6000},
        {"warning", false, 7, 200, 6000},
        {"stamped L1Time: from the tables", true, 0, 100, 5000},
        {"stamped ordinary", true, 6, 200, 6000},
    };
    // The capture is stored anew for each case in a store of its own, so that the capability flag
    // is the same while storing and while reading, and no cached record or table entry carries
    // over from the case before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetStoreGlobals();
        SetRawFrameLogFlag(true);
        if (c.l1Stamps)
            TargetCapability::Global().Set(TargetCapability::kL1Timestamp);
        TestLog log;
        L1_TraceDB db;
        FakeL1Redecoder decoder;
        BindStore(db, log, kL1IndexSlot);
        db.SetRedecoder(&decoder);
        for (size_t i = 0; i < std::size(capture); ++i) {
            const Stored& s = capture[i];
            // The message's own bytes carry its stamp (or nothing for the frame values).
            L1_Trace inMessage = Line(s.type, s.frame, s.ownStamp, "line " + std::to_string(i));
            const auto bytes = FakeL1Redecoder::EncodeL1Message({inMessage});
            // The live record gets the target time in force, while its bytes hold ownStamp.
            // Because the two differ, for example 5000 against 0 for record 1, the value read back
            // tells which source was used.
            L1_Trace live = Line(s.type, s.frame, s.targetTime, inMessage.text);
            live.time = kDbT0 + i;
            live.SetRawBytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
            ASSERT_TRUE(db.AddRecord(live));
        }
        L1_Trace out;
        ASSERT_TRUE(db.GetRecord(c.index, out, false));
        EXPECT_EQ(out.frame, c.frame);
        EXPECT_EQ(out.targetTime, c.targetTime);
        EXPECT_EQ(out.time, kDbT0 + static_cast<FileTime>(c.index)) << "its local time";
        EXPECT_EQ(out.text, "line " + std::to_string(c.index));
    }
}

// Records 0 to 6 stand at target time 7 and record 7 moves it to 5000. Record 9 has to look back
// past record 8 to find its values, while record 3, before the change, must still give 7.
TEST_F(L1Store, AnOrdinaryRecordTakesTheLastL1TimeBeforeIt) {
    SetRawFrameLogFlag(true);
    TestLog log;
    Bind(log);
    for (int i = 0; i < 7; ++i)
        StoreMessage({Line(1, 7, 7, "before")}, kDbT0);
    StoreMessage({Line(3, 100, 5000, "L1Time")}, kDbT0 + 1); // index 7
    StoreMessage({Line(1, 100, 5000, "eight")}, kDbT0 + 2);
    StoreMessage({Line(1, 100, 5000, "nine")}, kDbT0 + 3);
    L1_Trace out;
    ASSERT_TRUE(db_.GetRecord(9, out, false));
    EXPECT_EQ(out.frame, 100u);
    EXPECT_EQ(out.targetTime, 5000u);
    EXPECT_EQ(out.time, kDbT0 + 3);
    ASSERT_TRUE(db_.GetRecord(3, out, false));
    EXPECT_EQ(out.targetTime, 7u);
    // Only changes are entered in the tables.
    EXPECT_EQ(db_.FrameByIndex().TableCount(), 1) << "type 3 is the only record entering frames";
    // Seven equal records leave a single entry, 7 from index 0 on; the L1Time adds the second,
    // 5000 from index 7 on.
    EXPECT_EQ(db_.TargetTimeByIndex().TableCount(), 2);
}

TEST_F(L1Store, AMessageOfThreeLinesIsStoredOnceAndDecodedOnce) {
    SetRawFrameLogFlag(true);
    TestLog log;
    Bind(log);
    StoreMessage({Line(3, 50, 900, "time")}, kDbT0);
    StoreMessage({Line(1, 50, 900, "first"), Line(1, 50, 900, "second"), Line(1, 50, 900, "third")}, kDbT0 + 5);
    ASSERT_EQ(db_.GetCount(), 4);
    // Further lines of a message write no entry of their own; their index entries point to the
    // position of the first line. Reading any of the three thus leads to the same bytes.
    EXPECT_EQ(db_.GetFilePosition(2), db_.GetFilePosition(1));
    EXPECT_EQ(db_.GetFilePosition(3), db_.GetFilePosition(1));

    L1_Trace out;
    // The last line is read first on purpose. Decoding the message for record 3 also yields
    // records 1 and 2, which must then be answered from the cache without a second decoding.
    ASSERT_TRUE(db_.GetRecord(3, out, false));
    EXPECT_EQ(out.text, "third");
    EXPECT_EQ(out.rawLength, 0u) << "only the first line keeps the bytes";
    EXPECT_EQ(out.frame, 50u);
    EXPECT_EQ(out.time, kDbT0 + 5);
    ASSERT_TRUE(db_.GetRecord(1, out, false));
    EXPECT_EQ(out.text, "first");
    const auto bytes = FakeL1Redecoder::EncodeL1Message(
        {Line(1, 50, 900, "first"), Line(1, 50, 900, "second"), Line(1, 50, 900, "third")});
    ASSERT_EQ(out.rawLength, bytes.size());
    EXPECT_EQ(std::vector<uint8_t>(out.rawBytes.get(), out.rawBytes.get() + out.rawLength), bytes);
    EXPECT_EQ(out.firstByte, bytes[0]);
    ASSERT_TRUE(db_.GetRecord(2, out, false));
    EXPECT_EQ(out.text, "second");
    EXPECT_EQ(decoder_.At(DecodeWorkArea::kViewReadBack).decodes, 1) << "the other two came from the cache";
    // Lines the decoder has produced wait in its work area until they are taken. A line left there
    // could be mistaken for part of the next message decoded.
    EXPECT_EQ(decoder_.L1PendingCount(DecodeWorkArea::kViewReadBack), 0u);

    ASSERT_TRUE(db_.GetRecord(2, out, true));
    EXPECT_EQ(decoder_.At(DecodeWorkArea::kReplay).decodes, 0) << "cached records need no decoding";
    // Reset drops the cached records, so the next read has to decode again. With true as the last
    // argument, GetRecord uses the replay work area instead of the view's, which is why the count
    // rises there.
    db_.Reset();
    ASSERT_TRUE(db_.GetRecord(2, out, true));
    EXPECT_EQ(decoder_.At(DecodeWorkArea::kReplay).decodes, 1) << "the replay thread's own work area";
}

// Checks the layout of raw entries on disk, then reads that cannot produce the real record. A
// message too long or without lines gives a substitute record and true; a decoder that throws, an
// index outside the store or a missing decoder gives false.
TEST_F(L1Store, RawEntriesAndUndecodableMessages) {
    SetRawFrameLogFlag(true);
    TestLog log;
    Bind(log);
    const std::vector<uint8_t> small(200, 0x11);
    const std::vector<uint8_t> large(70000, 0x22);
    L1_Trace r = Line(1, 0, 0, "");
    r.time = kDbT0 + 1;
    r.SetRawBytes(small.data(), 200);
    ASSERT_TRUE(db_.AddRecord(r));
    r.time = kDbT0 + 2;
    r.SetRawBytes(large.data(), 70000);
    ASSERT_TRUE(db_.AddRecord(r));
    const std::vector<uint8_t> empty = FakeL1Redecoder::EncodeL1Message({});
    r.time = kDbT0 + 3;
    r.SetRawBytes(empty.data(), static_cast<uint32_t>(empty.size()));
    ASSERT_TRUE(db_.AddRecord(r));
    ASSERT_TRUE(log.Frames().Flush());

    const std::string bytes = log.Bytes();
    // The entry starts with its length in groups of seven bits, lowest first, the high bit marking
    // that more follow: 200 is 0x48 + 1 * 128, hence C8 01. 70000 is 0x70 + 0x22 * 128 + 4 *
    // 16384, hence F0 A2 04. The last byte compared is the first of the message. The string
    // lengths are given explicitly so the count of bytes compared is plain.
    EXPECT_EQ(bytes.substr(static_cast<size_t>(db_.GetFilePosition(0)), 3), std::string("\xC8\x01\x11", 3));
    EXPECT_EQ(bytes.substr(static_cast<size_t>(db_.GetFilePosition(1)), 4),
              std::string("\xF0\xA2\x04\x22", 4));

    // 70,000 bytes are too many to decode again; a message yielding nothing
    // (here 0 lines) reads back the same way.
    for (int64_t index : {1, 2}) {
        L1_Trace out;
        ASSERT_TRUE(db_.GetRecord(index, out, false));
        EXPECT_EQ(out.text, "Decode L1 trace failed");
        EXPECT_EQ(out.recordType, 2);
        // Record 1 was stored at kDbT0 + 2 and record 2 at kDbT0 + 3. The substitute record keeps
        // this local time, so it still stands at its place in the log.
        EXPECT_EQ(out.time, kDbT0 + 1 + static_cast<FileTime>(index));
    }
    EXPECT_EQ(decoder_.At(DecodeWorkArea::kViewReadBack).decodes, 1) << "only the short message was decoded";

    // An exception from the decoder must end in a plain false. If it left GetRecord, gtest would
    // report the test as failed.
    decoder_.throwOnDecode = true;
    db_.Reset();
    L1_Trace out;
    EXPECT_FALSE(db_.GetRecord(0, out, false));
    EXPECT_FALSE(db_.GetRecord(3, out, false));
    L1_TraceDB noDecoder;
    BindStore(noDecoder, log, kL1IndexSlot);
    // Adds an index entry for bytes already in the log without writing anything, so this store has
    // a valid raw entry to read and lacks nothing but a decoder.
    ASSERT_TRUE(noDecoder.AddPosition(db_.GetFilePosition(0)));
    EXPECT_FALSE(noDecoder.GetRecord(0, out, false));
}

// In record mode each record is written whole, so reading needs neither the frame tables, the
// local time map nor the decoder; the zero counts check that none of them is touched.
TEST_F(L1Store, RecordModeStoresTheStoredForm) {
    TestLog log;
    Bind(log);
    std::vector<L1_Trace> records = {Line(3, 1, 2, "time"), Line(1, 1, 2, "ordinary"), Line(22, 3, 4, "ul1")};
    records[2].ul1TimeStamp = 99;
    for (L1_Trace& r : records) {
        r.time = kDbT0;
        ASSERT_TRUE(db_.StoreRecord(r, false));
    }
    EXPECT_EQ(db_.LocalTimeMap().TableCount(), 0);
    EXPECT_EQ(db_.FrameByIndex().TableCount(), 0);
    for (size_t i = 0; i < records.size(); ++i) {
        L1_Trace out;
        ASSERT_TRUE(db_.GetRecord(static_cast<int64_t>(i), out, false));
        EXPECT_EQ(Encoded(out), Encoded(records[i])) << i;
    }
    EXPECT_EQ(decoder_.At(DecodeWorkArea::kViewReadBack).decodes, 0);
    // On disk: the stored forms one after the other, byte for byte.
    std::string stored;
    for (const L1_Trace& r : records) {
        const std::vector<uint8_t> e = Encoded(r);
        stored.append(e.begin(), e.end());
    }
    // The stored forms must follow one another with nothing between them. A header or padding
    // added per record would shift the bytes and fail here.
    EXPECT_EQ(log.Bytes().substr(static_cast<size_t>(db_.GetFilePosition(0))), stored);
    // Forced record mode in a raw-frame log.
    SetRawFrameLogFlag(true);
    // The second argument of StoreRecord forces the stored form although the log is in raw-frame
    // mode. The flag is cleared again before reading so that the read runs in record mode,
    // matching what was written.
    ASSERT_TRUE(db_.StoreRecord(records[1], true));
    SetRawFrameLogFlag(false);
    L1_Trace out;
    ASSERT_TRUE(db_.GetRecord(3, out, false));
    EXPECT_EQ(out.text, "ordinary");
}

// A run read in blocks gives each record as a read of its own does: up,
// down, sparse and mixed runs across block edges, stored forms longer than
// a block takes for one record, and indexes outside the store.
TEST_F(L1Store, RecordModeRunsReadInBlocksAnswerAsSingleReads) {
    TestLog log;
    Bind(log);
    std::vector<L1_Trace> records;
    // Index 7 and each 131st after it get a text of 9000 + i characters, from 9007 up to 12937,
    // which makes 31 long records among short ones of a few characters. The limit of 8000 in
    // longOnes falls between the two kinds.
    for (int i = 0; i < 4000; ++i) {
        records.push_back(Line(1 + i % 5, static_cast<uint32_t>(i), static_cast<uint32_t>(7 * i),
                               i % 131 == 7 ? std::string(9000 + static_cast<size_t>(i), 'x')
                                            : "line " + std::to_string(i)));
        records.back().time = kDbT0 + static_cast<FileTime>(i);
        ASSERT_TRUE(db_.StoreRecord(records.back(), false));
    }
    const int64_t n = db_.GetCount();
    // Records outside the store are read alone, and at most the long ones
    // besides (one a block does not hold whole): every other record comes
    // from a block.
    auto outside = [&](const std::vector<int64_t>& run) {
        return std::count_if(run.begin(), run.end(), [&](int64_t i) { return i < 0 || i >= n; });
    };
    auto longOnes = [&](const std::vector<int64_t>& run) {
        return std::count_if(run.begin(), run.end(), [&](int64_t i) {
            return i >= 0 && i < n && records[static_cast<size_t>(i)].text.size() > 8000;
        });
    };
    auto expectRun = [&](const std::vector<int64_t>& run, const char* what) {
        std::vector<L1_Trace> out(run.size());
        // Filled with 7, which is neither of the two valid answers, so a position GetRecords fails
        // to set shows up as an error.
        std::vector<uint8_t> ok(run.size(), 7);
        // The counter runs on over the life of the store, so a run is measured by the difference.
        // It is taken before the single reads below, which must not enter into it.
        const int64_t before = db_.RunRecordsReadAlone();
        // The callback hands out the place for the record at position i of the run, not at index i
        // of the store. A run may therefore be in any order and name an index twice.
        db_.GetRecords(run.data(), run.size(), [&out](size_t i) -> L1_Trace& { return out[i]; }, ok.data());
        const int64_t alone = db_.RunRecordsReadAlone() - before;
        EXPECT_GE(alone, outside(run)) << what;
        EXPECT_LE(alone, outside(run) + longOnes(run)) << what;
        for (size_t i = 0; i < run.size(); ++i) {
            L1_Trace single;
            const bool read = db_.GetRecord(run[i], single, false);
            ASSERT_EQ(ok[i], read ? 1 : 0) << what << " " << i;
            if (read) {
                ASSERT_EQ(Encoded(out[i]), Encoded(single)) << what << " " << i;
                ASSERT_EQ(Encoded(out[i]), Encoded(records[static_cast<size_t>(run[i])])) << what << " " << i;
            }
        }
    };
    std::vector<int64_t> down(static_cast<size_t>(n)), up;
    for (int64_t i = 0; i < n; ++i)
        down[static_cast<size_t>(i)] = i;
    // The run called "down" goes through the indexes from 0 to n - 1, and "up" is the same list
    // reversed, so blocks have to serve reading in both directions.
    up.assign(down.rbegin(), down.rend());
    expectRun(down, "down");
    expectRun(up, "up");
    std::vector<int64_t> sparse;
    // Indexes 1, 38, 75 and so on up to 3997, 109 records. None of them is a long one, so both
    // limits in expectRun are 0 and no record of this run may be read alone.
    for (int64_t i = 1; i < n; i += 37)
        sparse.push_back(i);
    expectRun(sparse, "sparse");
    // Indexes outside the store, a repeated record, a step backwards and neighbours out of order.
    // Three of the indexes (-1, n and n + 9) lie outside and none names a long record, so exactly
    // three are read alone.
    expectRun({-1, n, 0, 0, n - 1, 3, 2, 1, 2000, 2001, 1999, n + 9}, "mixed");
}

// Raw-frame mode: a run's records, in any order, are what single reads give
// (frame values, local times, the first line's bytes, a message that yields
// nothing); each message is decoded once for the run's lines it yields while
// they stand next to one another, and the run leaves the cache as it was.
TEST_F(L1Store, RawFrameModeRunsDecodeEachMessageOnceAndAnswerAsSingleReads) {
    SetRawFrameLogFlag(true);
    TestLog log;
    Bind(log);
    int messages = 0;
    for (int m = 0; m < 1200; ++m, ++messages) {
        // Frame, stamp and time change after 3, 5 and 2 messages. The changes mostly fall on
        // different messages, so a value taken from a neighbouring message shows. The frame
        // changes where m % 6 is 0 or 3, at the L1Time and the handover.
        const uint32_t frame = 100u + static_cast<uint32_t>(m / 3);
        const uint32_t stamp = 5000u + static_cast<uint32_t>(m / 5);
        const FileTime time = kDbT0 + static_cast<FileTime>(m / 2);
        const std::string name = "m" + std::to_string(m);
        switch (m % 6) {
        case 0:
            StoreMessage({Line(3, frame, stamp, name)}, time);
            break;
        case 1:
            StoreMessage({Line(1, frame, stamp, name + " a"), Line(1, frame, stamp, name + " b"),
                          Line(1, frame, stamp, name + " c")},
                         time);
            break;
        case 2:
            StoreMessage({Line(5, frame, stamp, name)}, time);
            break;
        case 3:
            StoreMessage({Line(0, frame, stamp, name), Line(1, frame, stamp, name + " b")}, time);
            break;
        case 4: {
            // Stored as one line, yielding none when read again.
            const std::vector<uint8_t> empty = FakeL1Redecoder::EncodeL1Message({});
            L1_Trace r = Line(1, frame, stamp, name);
            r.time = time;
            r.SetRawBytes(empty.data(), static_cast<uint32_t>(empty.size()));
            ASSERT_TRUE(db_.AddRecord(r));
            break;
        }
        default:
            StoreMessage({Line(2, frame, stamp, name)}, time);
        }
    }
    // Six messages give 1 + 3 + 1 + 2 + 1 + 1 = 9 records, so 1200 messages make 1800. The indexes
    // 1999, 2000 and 2001 of the mixed run therefore lie outside this store.
    const int64_t n = db_.GetCount();
    std::vector<int64_t> down(static_cast<size_t>(n)), up;
    for (int64_t i = 0; i < n; ++i)
        down[static_cast<size_t>(i)] = i;
    up.assign(down.rbegin(), down.rend());
    std::vector<int64_t> sparse;
    for (int64_t i = 1; i < n; i += 37)
        sparse.push_back(i);
    // Message 1 is records 1 to 3, message 3 records 5 and 6.
    struct Case {
        const char* name;
        std::vector<int64_t> run;
        // Records 2 to 7 touch messages 1, 2, 3 and 4, hence 4 decodings, although message 1 is
        // entered at its second line. Records 3 down to 0 touch messages 1 and 0, hence 2.
        int decodes; // messages decoded for the run; -1: not checked
    } cases[] = {
        {"down", down, messages},
        {"up", up, messages},
        {"from inside a message", {2, 3, 4, 5, 6, 7}, 4},
        {"down through a message", {3, 2, 1, 0}, 2},
        {"sparse", sparse, -1},
        {"mixed", {-1, n, 0, 0, n - 1, 3, 2, 1, 2000, 2001, 1999, n + 9}, -1},
    };
    const auto& area = decoder_.At(DecodeWorkArea::kViewReadBack);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cache must be empty before each run. A message left over from the single reads of
        // the case before would be answered without decoding and make the count too small.
        db_.Reset();
        std::vector<L1_Trace> out(c.run.size());
        std::vector<uint8_t> ok(c.run.size(), 7);
        const int before = area.decodes;
        db_.GetRecords(c.run.data(), c.run.size(), [&out](size_t i) -> L1_Trace& { return out[i]; }, ok.data());
        if (c.decodes >= 0)
            EXPECT_EQ(area.decodes - before, c.decodes);
        EXPECT_EQ(decoder_.L1PendingCount(DecodeWorkArea::kViewReadBack), 0u) << "the work area is left empty";
        const int singleBefore = area.decodes;
        for (size_t i = 0; i < c.run.size(); ++i) {
            const int64_t index = c.run[i];
            L1_Trace single;
            const bool read = db_.GetRecord(index, single, false);
            // Success depends on the index alone here: a message that yields no lines still reads
            // as true, with the substitute record.
            ASSERT_EQ(read, index >= 0 && index < n) << index;
            ASSERT_EQ(ok[i], read ? 1 : 0) << i;
            if (!read)
                continue;
            ASSERT_EQ(Encoded(out[i]), Encoded(single)) << i;
            ASSERT_EQ(out[i].time, single.time) << i;
            ASSERT_EQ(std::vector<uint8_t>(out[i].rawBytes.get(), out[i].rawBytes.get() + out[i].rawLength),
                      std::vector<uint8_t>(single.rawBytes.get(), single.rawBytes.get() + single.rawLength))
                << i;
        }
        // The single reads had to decode again, which shows that the run did not put its records
        // into the cache.
        if (c.decodes >= 0)
            EXPECT_GT(area.decodes, singleBefore) << "the single reads found nothing of the run in the cache";
    }
}

// One sequence in which each case builds on those before it, so the order of the run matters. With
// 1000 as the base, stamp 1002 gives 2 frames and UL1 stamp 1010 gives 10. Stamp 1003 then takes
// the time back to 3, and the warning after it repeats that 3. Records without a usable stamp take
// the last derived time, so the 77777 of an ordinary record has no effect.
TEST_F(L1Store, RecordTimesDerivedFromFrameStamps) {
    struct Case {
        const char* name;
        bool ul1Stamps;
        L1_Trace record;
        FileTime expected; // offset from DumpStartTime in frames
    };
    auto ul1 = [](int32_t type, int32_t stamp) {
        L1_Trace r = Line(type, 0, 0, "");
        r.ul1TimeStamp = stamp;
        return r;
    };
    // One run: the first L1 time stamp (1000) gives DumpStartTime.
    const Case run[] = {
        {"ordinary before any stamp: DumpStartTime", false, Line(1, 0, 0, ""), 0},
        {"L1Time 1000: the first stamp", false, Line(3, 0, 1000, ""), 0},
        {"L1Time of SIM 2, 1002", false, Line(8, 0, 1002, ""), 2},
        {"ordinary: the last derived time", false, Line(1, 0, 77777, ""), 2},
        {"UL1Time without UL1 stamps: the last derived time", false, ul1(5, 1010), 2},
        {"UL1Time with UL1 stamps", true, ul1(5, 1010), 10},
        {"numbered UL1Time with UL1 stamps", true, ul1(23, 1003), 3},
        {"warning", true, Line(2, 0, 0, ""), 3},
    };
    TestLog log;
    Bind(log);
    const FileTime start = kDbT0;
    DumpStartTime = start;
    RecordTimeOverride = kRecordTimeFromFrames;
    for (const Case& c : run) {
        // Once set, the capability stays on for the remaining cases. This is why the same UL1
        // record gives 2 at first and 10 afterwards.
        if (c.ul1Stamps)
            TargetCapability::Global().Set(TargetCapability::kUl1Timestamp);
        L1_Trace r = c.record;
        // A value that must be replaced: AddRecord writes the derived time back into the caller's
        // record, and that is what the check reads.
        r.time = 5;
        ASSERT_TRUE(db_.AddRecord(r));
        EXPECT_EQ(r.time, start + c.expected * kFrameTime100ns) << c.name;
    }
    // Without the override the decoder's time stays.
    RecordTimeOverride = 0;
    L1_Trace r = Line(3, 0, 5000, "");
    r.time = 42;
    ASSERT_TRUE(db_.AddRecord(r));
    EXPECT_EQ(r.time, 42u);
}

// Goes through the record types that add a point to a time map and those that do not, in both
// storage modes. Type 6 belongs to the second map of group 1 and type 22 to the second map of
// group 2. With three and two maps set up, types 8 and 23 add no point to any of them.
TEST_F(L1Store, TimedRecordsBecomePointsOfTheirSimsTimeMap) {
    struct Case {
        int32_t type;
        int group; // 0: no map
        int map;
    } cases[] = {
        {3, 1, 0},  {6, 1, 1},  {7, 1, 2},  {8, 0, 0}, {20, 0, 0}, {5, 2, 0},
        {22, 2, 1}, {23, 0, 0}, {36, 0, 0}, {0, 0, 0}, {1, 0, 0},  {2, 0, 0},
    };
    for (bool raw : {false, true}) {
        SCOPED_TRACE(raw ? "raw-frame mode" : "record mode");
        for (const Case& c : cases) {
            ResetStoreGlobals();
            SetRawFrameLogFlag(raw);
            TestLog log;
            L1_TraceDB db;
            BindStore(db, log, kL1IndexSlot);
            db.InitTimeMaps(3, 2);
            L1_Trace r = Line(c.type, 10, 1000, "t");
            // Both stamps are 1000, so the record has a key whether its type uses the target time
            // or the UL1 stamp. The single raw byte is there for raw-frame mode, where a first
            // record without bytes is refused.
            r.ul1TimeStamp = 1000;
            r.SetRawBytes("x", 1);
            // Without the PS-no-frame-number feature no map takes points.
            ASSERT_TRUE(db.AddRecord(r));
            TargetCapability::Global().Set(TargetCapability::kPsNoFn);
            ASSERT_TRUE(db.AddRecord(r));
            for (int group : {1, 2}) {
                for (int m = 0; m < db.TimeMapCount(group); ++m) {
                    const bool expected = group == c.group && m == c.map;
                    EXPECT_EQ(db.TimeMaps(group)[static_cast<size_t>(m)].SegmentCount(), expected ? 1 : 0)
                        << "type " << c.type << " group " << group << " map " << m;
                }
            }
        }
    }
}

// Group 1 maps a target time to a frame. Group 2 maps a UL1 stamp to a target time, so 7005 gives
// 40 + 5 = 45. The record's local time chooses the segment, which is needed because keys repeat
// after a target restart.
TEST_F(L1Store, MapFrameThroughTheStore) {
    TargetCapability::Global().Set(TargetCapability::kPsNoFn);
    TestLog log;
    Bind(log);
    db_.InitTimeMaps(2, 1);
    EXPECT_EQ(db_.TimeMapCount(1), 2);
    EXPECT_EQ(db_.TimeMapCount(2), 1);
    // SIM 1: (1000, 10) then (1001, 11), (1002, 12) on the same line, (1003, 20) a second point.
    for (auto [key, frame] : {std::pair{1000u, 10u}, {1001u, 11u}, {1002u, 12u}, {1003u, 20u}}) {
        L1_Trace r = Line(3, frame, key, "t");
        r.time = kDbT0;
        ASSERT_TRUE(db_.AddRecord(r));
    }
    // A target restart: keys run backwards, a new segment from kDbT0 + 100 on.
    L1_Trace restart = Line(3, 5, 900, "t");
    restart.time = kDbT0 + 100;
    ASSERT_TRUE(db_.AddRecord(restart));
    L1_Trace ul1 = Line(5, 0, 40, "u");
    ul1.ul1TimeStamp = 7000;
    ul1.time = kDbT0;
    ASSERT_TRUE(db_.AddRecord(ul1));

    // From (1000, 10) the line predicts 11, 12 and 13. The first two match and need no point; 1003
    // brings 20 instead of 13 and becomes the second point.
    EXPECT_EQ(db_.TimeMaps(1)[0].Segment(0).Count(), 2);
    struct Case {
        int group;
        int sim;
        uint32_t key;
        FileTime time;
        uint32_t frame;
    } cases[] = {
        {1, 0, 1000, kDbT0, 10},      {1, 0, 1002, kDbT0, 12},        {1, 0, 1003, kDbT0, 20},
        {1, 0, 1010, kDbT0 + 50, 27}, {1, 0, 995, kDbT0, 5},          {1, 0, 985, kDbT0, 0},
        {1, 0, 905, kDbT0 + 100, 10}, {1, 0, 1003, kDbT0 + 200, 108}, {1, 0, 1000, kDbT0 - 1, 10},
        {1, 1, 1000, kDbT0, 0},       {1, 2, 1000, kDbT0, 0},         {2, 0, 7005, kDbT0, 45},
        {2, 1, 7005, kDbT0, 0},       {3, 0, 1000, kDbT0, 0},         {1, -1, 1000, kDbT0, 0},
    };
    // Between and beyond points the frame moves with the key: 1010 gives 20 + 7 = 27 and 995 gives
    // 10 - 5 = 5. 985 would give -5 and is held at 0. After the restart 1003 gives 5 + 103 = 108
    // instead of 20. A time before the first segment uses that segment. An empty map, or a group
    // or SIM outside the maps, gives 0.
    for (const Case& c : cases)
        EXPECT_EQ(db_.MapFrame(c.group, c.sim, c.key, c.time), c.frame)
            << "group " << c.group << " sim " << c.sim << " key " << c.key;
}

TEST_F(L1Store, NotesAndTexts) {
    SetRawFrameLogFlag(true);
    TestLog log;
    Bind(log);
    StoreMessage({Line(3, 100, 5000, "L1Time 100(100) : 0")}, kDbT0);
    for (int i = 1; i < 7; ++i)
        StoreMessage({Line(1, 100, 5000, "msg " + std::to_string(i))}, kDbT0);

    std::string note;
    EXPECT_FALSE(db_.GetRecordNote(5, note));
    // Read once before the note is added, so the next check also shows that no earlier text is
    // kept and returned. With true as the last argument the text keeps its case; with false it
    // comes back in capitals.
    EXPECT_EQ(db_.GetRecordText(5, nullptr, true), "msg 5");
    db_.AddRecordNote(5, "A");
    EXPECT_EQ(db_.GetRecordText(5, nullptr, true), "msg 5 A") << "a new note is shown at once";
    db_.AddRecordNote(5, "B");
    ASSERT_TRUE(db_.GetRecordNote(5, note));
    // A second note does not replace the first; the two are joined by a comma and a space.
    EXPECT_EQ(note, "A, B");
    EXPECT_EQ(db_.GetRecordText(5, nullptr, false), "MSG 5 A, B");
    EXPECT_EQ(db_.GetRecordText(0, nullptr, true), "L1Time 100(100) : 0 (5000)")
        << "a timed record shows its time";
    db_.AddRecordNote(0, "ignored in the text");
    EXPECT_EQ(db_.GetRecordText(0, nullptr, true), "L1Time 100(100) : 0 (5000)");
    // The search covers the note as well as the message: "5 a, b" is found in "msg 5 A, B"
    // regardless of case, and the answer is the index of the record.
    EXPECT_EQ(db_.MatchRecordText("5 a, b", 5, false, nullptr, ""), 5);
    EXPECT_EQ(db_.GetRecordText(99, nullptr, true), "");
}

TEST_F(L1Store, ResetKeepsTheFrameTablesAndClearEmptiesThem) {
    SetRawFrameLogFlag(true);
    TargetCapability::Global().Set(TargetCapability::kPsNoFn);
    TestLog log;
    Bind(log);
    db_.InitTimeMaps(1, 1);
    StoreMessage({Line(3, 100, 5000, "time")}, kDbT0);
    StoreMessage({Line(1, 100, 5000, "ordinary")}, kDbT0);
    db_.AddRecordNote(1, "note");
    L1_Trace out;
    ASSERT_TRUE(db_.GetRecord(1, out, false));
    const int64_t memory = db_.GetMemorySize();
    // The terms add up to 64 bytes and are compared exactly, so a change to what the store keeps
    // per entry has to be carried over here.
    EXPECT_EQ(memory, 4 * 2 + 8 * 1 + 12 * 1 + 8 * (1 + 1) + (8 + 12));

    // A reset (after a local-time shift) reads again with the frame values.
    db_.AdjustLocalTimes(10);
    // Record 1 was read before the shift and is cached with its old time. Without the reset the
    // read below could still give kDbT0 instead of kDbT0 + 10.
    db_.Reset();
    ASSERT_TRUE(db_.GetRecord(1, out, false));
    EXPECT_EQ(out.frame, 100u);
    EXPECT_EQ(out.targetTime, 5000u);
    EXPECT_EQ(out.time, kDbT0 + 10);
    EXPECT_EQ(db_.TimeMaps(1)[0].SegmentCount(), 1);

    db_.Clear();
    EXPECT_EQ(db_.GetCount(), 0);
    EXPECT_EQ(db_.FrameByIndex().TableCount(), 0);
    EXPECT_EQ(db_.TargetTimeByIndex().TableCount(), 0);
    EXPECT_EQ(db_.TimeMapCount(1), 1) << "the maps stay, emptied";
    EXPECT_EQ(db_.TimeMaps(1)[0].SegmentCount(), 0);
    std::string note;
    EXPECT_FALSE(db_.GetRecordNote(1, note));
    EXPECT_EQ(db_.GetMemorySize(), 0) << "empty maps hold nothing";
}

// Two records fail to be stored, one without bytes or a message before it and one after the log's
// file is detached. Each must return false, leave no index entry and send one message to the main
// window.
TEST_F(L1Store, StoreFailuresTellTheMainWindow) {
    MessageQueue queue;
    FakeHubWindow window(&queue);
    window.keep = false;
    SetMainWindowReceiver(window.Ref());
    SetRawFrameLogFlag(true);
    TestLog log;
    Bind(log);
    int calls = 0;
    // Called after a record has been stored, with the half-open index range [first, end) it takes
    // up. The text check would also catch a call for the record refused below.
    db_.SetNewRecordCallback([&](const L1_Trace& r, int64_t first, int64_t end) {
        EXPECT_EQ(end, first + 1);
        EXPECT_EQ(r.text, "first");
        ++calls;
    });
    L1_Trace further = Line(1, 0, 0, "no bytes, none before");
    EXPECT_FALSE(db_.AddRecord(further));
    StoreMessage({Line(1, 0, 0, "first")}, kDbT0);
    EXPECT_EQ(calls, 1);
    db_.SetNewRecordCallback(nullptr);
    log.Frames().Detach();
    L1_Trace r = Line(1, 0, 0, "x");
    r.SetRawBytes("ab", 2);
    EXPECT_FALSE(db_.AddRecord(r));
    EXPECT_EQ(db_.GetCount(), 1);
    // The messages are queued, not delivered at once, so nothing can be counted before the queue
    // is pumped.
    queue.Pump();
    ASSERT_EQ(window.received.size(), 2u);
    for (const auto& m : window.received) {
        EXPECT_EQ(m.id, UM_SAVE_TRACE_FAILED);
        EXPECT_EQ(m.lParam, 1);
    }
    L1_TraceDB unbound;
    EXPECT_FALSE(unbound.AddRecord(r));
}

} // namespace
