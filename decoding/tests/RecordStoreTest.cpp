// SYS_TraceDB and PS_Trc_PrimDB: storing, saving, reloading and reading
// records back in both storage modes, the caches, record times, texts,
// listeners and the copy into another log.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <random>
#include <set>
#include <stdexcept>
#include <thread>

#include <unistd.h>

#include "FakePsRedecoder.h"
#include "MainFrameMessages.h"
#include "PS_Trc_PrimDB.h"
#include "SYS_TraceDB.h"
#include "StoreTestSupport.h"

namespace {

constexpr uint8_t kBriefTrace = 0x95;

class RecordStore : public testing::Test {
protected:
    void SetUp() override { ResetStoreGlobals(); }
    void TearDown() override {
        ResetStoreGlobals();
        SetMainWindowReceiver(nullptr);
    }

    static void Bind(TraceDB& db, TestLog& log, int slot) { BindStore(db, log, slot); }
    // Both stores bound to the log, re-decoding with decoder.
    static void BindPair(SYS_TraceDB& sys, PS_Trc_PrimDB& ps, TestLog& log, FakePsRedecoder* decoder) {
        Bind(sys, log, kSysIndexSlot);
        Bind(ps, log, kPsIndexSlot);
        sys.SetRedecoder(decoder);
        ps.SetRedecoder(decoder);
    }
    void BindBoth(TestLog& log) { BindPair(sys_, ps_, log, &decoder_); }

    // Saves both index blocks and, for raw-frame logs, the local-time section.
    void SaveSegment(TestLog& log, SYS_TraceDB& sys, PS_Trc_PrimDB& ps) {
        log.BeginStdioWrites();
        ASSERT_TRUE(sys.SaveIndexIncrement(log.File()));
        ASSERT_TRUE(ps.SaveIndexIncrement(log.File()));
        if (RawFrameLogFlag()) {
            fseeko(log.File(), 0, SEEK_END);
            ASSERT_TRUE(WriteLocalTimeSection(
                log.File(), {nullptr, &sys.LocalTimeMap(), &ps.LocalTimeMap(), nullptr, nullptr}));
        }
        log.EndStdioWrites();
    }
    // Loads one segment (index blocks; local-time section right after them).
    void LoadSegment(TestLog& log, int64_t map, SYS_TraceDB& sys, PS_Trc_PrimDB& ps) {
        sys.SetIndexSlot(IndexMapSlotPosition(map, kSysIndexSlot, LogFormatVersion()));
        ps.SetIndexSlot(IndexMapSlotPosition(map, kPsIndexSlot, LogFormatVersion()));
        ASSERT_TRUE(sys.LoadIndex(log.File()));
        ASSERT_TRUE(ps.LoadIndex(log.File()));
        if (RawFrameLogFlag()) {
            ASSERT_TRUE(ReadLocalTimeSection(log.File(), {nullptr, &sys.MutableLocalTimeMap(),
                                                          &ps.MutableLocalTimeMap(), nullptr, nullptr}));
        }
    }

    SYS_TraceDB sys_;
    PS_Trc_PrimDB ps_;
    FakePsRedecoder decoder_;
};

PS_Trc_Prim MakePs(int i) {
    PS_Trc_Prim r;
    static const int32_t kinds[] = {kPsTrace,     kPsPrimitive,  kPsRawData,
                                    kPsErrorText, kPsBriefTrace, kPsException};
    r.kind = kinds[i % 6];
    r.frameNumber = 1000u + static_cast<uint32_t>(i);
    r.frameNumber2 = 7u * static_cast<uint32_t>(i);
    r.timeStamp = 50000u + static_cast<uint32_t>(i);
    r.srcModId = static_cast<uint32_t>(i % 5);
    r.destModId = static_cast<uint32_t>(10 + i % 3);
    r.msgId = static_cast<uint32_t>(i);
    r.sapId = 3;
    r.text = "ps record " + std::to_string(i);
    r.sfnLow = static_cast<int16_t>(i % 256);
    r.sfn = static_cast<uint16_t>(i);
    const uint8_t param[3] = {1, 2, static_cast<uint8_t>(i)};
    r.SetLocalParam(param, static_cast<uint16_t>(i % 4));
    r.time = 130000000000000000ull + static_cast<uint64_t>(i / 2) * 10000;
    return r;
}

SYS_Trace MakeSys(int i) {
    SYS_Trace r;
    r.frameNumber = static_cast<uint32_t>(i);
    r.timeStamp = 9000u + static_cast<uint32_t>(i);
    r.text = "sys line " + std::to_string(i);
    r.sfnLow = -1;
    r.time = 130000000000000000ull + static_cast<uint64_t>(i / 3) * 10000;
    return r;
}

// Gives a live record the raw frame it would have come from.
void AttachFrame(PS_Trc_Prim& r, uint8_t type, const std::vector<PS_Trc_Prim>& frameRecords) {
    r.frameType = type;
    const auto bytes = FakePsRedecoder::EncodePsFrame(frameRecords);
    r.SetRawFrame(bytes.data(), static_cast<uint32_t>(bytes.size()));
}
void AttachFrame(SYS_Trace& r, uint8_t type) {
    const auto bytes = FakePsRedecoder::EncodeSysFrame(r);
    r.SetRawFrame(type, bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// The PS records of a capture as a decoder delivers them: mostly one record a
// frame, every 7th frame a brief trace whose numbers travel in the entry's
// extra header, every 5th frame three records of which only the first carries
// the frame.
std::vector<PS_Trc_Prim> PsCapture(int frames, int first = 0) {
    std::vector<PS_Trc_Prim> out;
    int n = first;
    for (int f = 0; f < frames; ++f) {
        if (f % 5 == 4) {
            std::vector<PS_Trc_Prim> group;
            for (int j = 0; j < 3; ++j) {
                group.push_back(MakePs(n++));
                group.back().time = group.front().time;
            }
            AttachFrame(group[0], FakePsRedecoder::kPsFrameType, group);
            for (auto& r : group)
                out.push_back(std::move(r));
        } else if (f % 7 == 3) {
            PS_Trc_Prim r = MakePs(n++);
            r.kind = kPsBriefTrace;
            PS_Trc_Prim payload = r;
            payload.timeStamp = payload.frameNumber = payload.frameNumber2 = 0;
            payload.sfnLow = -1;
            payload.sfn = 0;
            AttachFrame(r, kBriefTrace, {payload});
            out.push_back(std::move(r));
        } else {
            PS_Trc_Prim r = MakePs(n++);
            AttachFrame(r, FakePsRedecoder::kPsFrameType, {r});
            out.push_back(std::move(r));
        }
    }
    return out;
}

std::vector<SYS_Trace> SysCapture(int n, int first = 0) {
    std::vector<SYS_Trace> out;
    for (int i = first; i < first + n; ++i) {
        SYS_Trace r = MakeSys(i);
        AttachFrame(r, i % 2 ? 101 : 185);
        out.push_back(std::move(r));
    }
    return out;
}

// Reads every record back in a shuffled order and compares.
void ExpectAllRecords(SYS_TraceDB& sys, const std::vector<SYS_Trace>& sysRecords, PS_Trc_PrimDB& ps,
                      const std::vector<PS_Trc_Prim>& psRecords, bool raw) {
    ASSERT_EQ(sys.GetCount(), static_cast<int64_t>(sysRecords.size()));
    ASSERT_EQ(ps.GetCount(), static_cast<int64_t>(psRecords.size()));
    std::vector<size_t> order(psRecords.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::shuffle(order.begin(), order.end(), std::mt19937(3));
    PS_Trc_Prim p;
    for (size_t i : order) {
        ASSERT_TRUE(ps.GetRecord(static_cast<int64_t>(i), p, false)) << "PS " << i;
        ASSERT_TRUE(SameRecord(psRecords[i], p, raw)) << "PS " << i;
    }
    SYS_Trace s;
    for (size_t i = sysRecords.size(); i-- > 0;) {
        ASSERT_TRUE(sys.GetRecord(static_cast<int64_t>(i), s, false)) << "SYS " << i;
        ASSERT_TRUE(SameRecord(sysRecords[i], s, raw)) << "SYS " << i;
    }
}

TEST_F(RecordStore, RecordModeRoundTripThroughTheLog) {
    TestLog log;
    BindBoth(log);
    std::vector<PS_Trc_Prim> psRecords;
    std::vector<SYS_Trace> sysRecords;
    for (int i = 0; i < 400; ++i) {
        psRecords.push_back(MakePs(i));
        ASSERT_TRUE(ps_.StoreRecord(psRecords.back(), false));
        if (i % 2) {
            sysRecords.push_back(MakeSys(i));
            ASSERT_TRUE(sys_.StoreRecord(sysRecords.back(), false));
        }
    }
    // Stored forms lie one after another at the end of the file.
    EXPECT_EQ(ps_.GetFilePosition(0), log.MapPosition() + IndexMapSize(LogFormatVersion()));
    EXPECT_EQ(ps_.LocalTimeMap().TableCount(), 0) << "record mode keeps no local times";
    ExpectAllRecords(sys_, sysRecords, ps_, psRecords, false);
    SaveSegment(log, sys_, ps_);

    SYS_TraceDB sys;
    PS_Trc_PrimDB ps;
    BindPair(sys, ps, log, nullptr);
    LoadSegment(log, log.MapPosition(), sys, ps);
    ExpectAllRecords(sys, sysRecords, ps, psRecords, false);
}

// A scan reads on where the record before ended; whatever another store of
// the same FILE reads or appends between two reads, and a record read twice
// or backwards, gives each record as it was stored.
TEST_F(RecordStore, RecordModeReadsOnAfterReadsAndAppendsBetween) {
    TestLog log;
    BindBoth(log);
    std::vector<PS_Trc_Prim> psRecords;
    std::vector<SYS_Trace> sysRecords;
    for (int i = 0; i < 60; ++i) {
        psRecords.push_back(MakePs(i));
        ASSERT_TRUE(ps_.StoreRecord(psRecords.back(), false));
    }
    PS_Trc_Prim p;
    SYS_Trace s;
    for (int i = 0; i < 60; ++i) {
        ASSERT_TRUE(ps_.GetRecord(i, p, false)) << i;
        ASSERT_TRUE(SameRecord(psRecords[static_cast<size_t>(i)], p, false)) << i;
        if (i % 5 == 1) { // an append between two reads
            sysRecords.push_back(MakeSys(i));
            ASSERT_TRUE(sys_.StoreRecord(sysRecords.back(), false));
        }
        if (i % 7 == 3) { // another store's read between two reads
            ASSERT_TRUE(sys_.GetRecord(0, s, false));
            ASSERT_TRUE(SameRecord(sysRecords[0], s, false));
        }
        if (i % 4 == 2) { // the same record again
            ASSERT_TRUE(ps_.GetRecord(i, p, false)) << i;
            ASSERT_TRUE(SameRecord(psRecords[static_cast<size_t>(i)], p, false)) << i;
        }
    }
    for (int i = 59; i >= 0; --i) {
        ASSERT_TRUE(ps_.GetRecord(i, p, false)) << i;
        ASSERT_TRUE(SameRecord(psRecords[static_cast<size_t>(i)], p, false)) << i;
    }
    // Records appended after the scan are read after it, and the scan goes on.
    psRecords.push_back(MakePs(60));
    ASSERT_TRUE(ps_.StoreRecord(psRecords.back(), false));
    for (int i = 58; i <= 60; ++i) {
        ASSERT_TRUE(ps_.GetRecord(i, p, false)) << i;
        ASSERT_TRUE(SameRecord(psRecords[static_cast<size_t>(i)], p, false)) << i;
    }
}

// A run read in blocks gives each record as a read of its own does: runs
// up and down, sparse and repeated, across block edges, with the other
// store's stored forms between, a stored form longer than a block takes
// for one record, and indexes outside the store.
TEST_F(RecordStore, RecordModeRunsReadInBlocksAnswerAsSingleReads) {
    TestLog log;
    BindBoth(log);
    std::vector<PS_Trc_Prim> psRecords;
    for (int i = 0; i < 3000; ++i) {
        psRecords.push_back(MakePs(i));
        if (i % 97 == 5)
            psRecords.back().text.assign(9000 + static_cast<size_t>(i), 'L'); // beyond one record's share
        ASSERT_TRUE(ps_.StoreRecord(psRecords.back(), false));
        for (int k = 0; k < (i % 500 == 250 ? 400 : i % 3); ++k) // a stretch of the other store's records
            ASSERT_TRUE(sys_.StoreRecord(MakeSys(i), false));
    }
    const int64_t n = ps_.GetCount();
    // Records outside the store are read alone, and at most the long ones
    // besides (one a block does not hold whole): every other record comes
    // from a block.
    auto outside = [&](const std::vector<int64_t>& run) {
        return std::count_if(run.begin(), run.end(), [&](int64_t i) { return i < 0 || i >= ps_.GetCount(); });
    };
    auto longOnes = [&](const std::vector<int64_t>& run) {
        return std::count_if(run.begin(), run.end(), [&](int64_t i) {
            return i >= 0 && i < ps_.GetCount() && psRecords[static_cast<size_t>(i)].text.size() > 8000;
        });
    };
    auto expectRun = [&](const std::vector<int64_t>& run, const char* what) {
        std::vector<PS_Trc_Prim> out(run.size());
        std::vector<uint8_t> ok(run.size(), 7);
        const int64_t before = ps_.RunRecordsReadAlone();
        ps_.GetRecords(run.data(), run.size(), out.data(), ok.data());
        const int64_t alone = ps_.RunRecordsReadAlone() - before;
        EXPECT_GE(alone, outside(run)) << what;
        EXPECT_LE(alone, outside(run) + longOnes(run)) << what;
        for (size_t i = 0; i < run.size(); ++i) {
            PS_Trc_Prim single;
            const bool read = ps_.GetRecord(run[i], single, false);
            ASSERT_EQ(ok[i], read ? 1 : 0) << what << " " << i;
            if (read) {
                ASSERT_TRUE(SameRecord(single, out[i], false)) << what << " " << i;
                ASSERT_TRUE(SameRecord(psRecords[static_cast<size_t>(run[i])], out[i], false)) << what << " " << i;
            }
        }
    };
    std::vector<int64_t> down(static_cast<size_t>(n)), up(static_cast<size_t>(n));
    std::iota(down.begin(), down.end(), int64_t{0});
    std::copy(down.rbegin(), down.rend(), up.begin());
    expectRun(down, "down");
    expectRun(up, "up");
    std::vector<int64_t> sparse;
    for (int64_t i = 3; i < n; i += 41)
        sparse.push_back(i);
    expectRun(sparse, "sparse");
    std::vector<int64_t> mixed = {-1, 0, n, 1, 1, n - 1, 5, 4, 102, 101, 100, n + 5, 2999, 2, 1500, 1501};
    std::shuffle(sparse.begin(), sparse.end(), std::mt19937(11));
    mixed.insert(mixed.end(), sparse.begin(), sparse.end());
    expectRun(mixed, "mixed");
    // Reads and appends go on as before after a run.
    psRecords.push_back(MakePs(3000));
    ASSERT_TRUE(ps_.StoreRecord(psRecords.back(), false));
    expectRun({n - 2, n - 1, n}, "appended");
}

// Raw-frame mode: a run's records, in any order, are what single reads give
// and what was stored; a frame is decoded once for the run's records it
// yields while they stand next to one another in the run (also a run that
// starts inside a frame or walks down through one), and the run leaves the
// record cache as it found it.
TEST_F(RecordStore, RawFrameModeRunsDecodeEachFrameOnceAndAnswerAsSingleReads) {
    SetRawFrameLogFlag(true);
    TestLog log;
    BindBoth(log);
    constexpr int kFrames = 3000;
    std::vector<PS_Trc_Prim> psRecords = PsCapture(kFrames);
    for (PS_Trc_Prim& r : psRecords)
        ASSERT_TRUE(ps_.AddRecord(r));
    const int64_t n = ps_.GetCount();
    ASSERT_GT(n, kFrames);
    std::vector<int64_t> down(static_cast<size_t>(n)), up(static_cast<size_t>(n));
    std::iota(down.begin(), down.end(), int64_t{0});
    std::copy(down.rbegin(), down.rend(), up.begin());
    std::vector<int64_t> sparse;
    for (int64_t i = 3; i < n; i += 41)
        sparse.push_back(i);
    std::vector<int64_t> mixed = {n, -1, 0, n, 1, 1, n - 1, 5, 4, 102, 101, 100, n + 5, 2999, 2, 1500, 1501};
    std::shuffle(sparse.begin(), sparse.end(), std::mt19937(11));
    mixed.insert(mixed.end(), sparse.begin(), sparse.end());
    // Frame 4 yields records 4, 5 and 6; frame 9 records 11, 12 and 13.
    struct Case {
        const char* name;
        std::vector<int64_t> run;
        int decodes; // frames decoded for the run; -1: not checked
    } cases[] = {
        {"down", down, kFrames},
        {"up", up, kFrames},
        {"from inside a frame", {5, 6, 7, 8, 9, 10, 11}, 6},
        {"down through a frame", {13, 12, 11, 10}, 2},
        {"twice the same", {12, 12, 5, 5}, 2},
        {"sparse", sparse, -1},
        {"mixed", mixed, -1},
    };
    const auto& area = decoder_.At(DecodeWorkArea::kViewReadBack);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ps_.Reset();
        std::vector<PS_Trc_Prim> out(c.run.size());
        std::vector<uint8_t> ok(c.run.size(), 7);
        const int before = area.decodes;
        ps_.GetRecords(c.run.data(), c.run.size(), out.data(), ok.data());
        if (c.decodes >= 0)
            EXPECT_EQ(area.decodes - before, c.decodes);
        for (const int64_t index : c.run) {
            int32_t kind = 0;
            ASSERT_FALSE(ps_.CachedKind(index, kind)) << index << " was put into the cache";
        }
        for (size_t i = 0; i < c.run.size(); ++i) {
            const int64_t index = c.run[i];
            PS_Trc_Prim single;
            const bool read = ps_.GetRecord(index, single, false);
            ASSERT_EQ(read, index >= 0 && index < n) << index;
            ASSERT_EQ(ok[i], read ? 1 : 0) << i;
            if (read) {
                ASSERT_TRUE(SameRecord(single, out[i], true)) << i;
                ASSERT_TRUE(SameRecord(psRecords[static_cast<size_t>(index)], out[i], true)) << i;
            }
        }
    }
    // A frame that cannot be decoded fails its records alone, and the run
    // goes on with the next frame.
    ps_.Reset();
    decoder_.throwOnDecode = true;
    std::vector<int64_t> run = {3, 4, 5};
    std::vector<PS_Trc_Prim> out(run.size());
    std::vector<uint8_t> ok(run.size(), 7);
    ps_.GetRecords(run.data(), run.size(), out.data(), ok.data());
    EXPECT_EQ(ok, (std::vector<uint8_t>{0, 0, 0}));
    decoder_.throwOnDecode = false;
    ps_.GetRecords(run.data(), run.size(), out.data(), ok.data());
    EXPECT_EQ(ok, (std::vector<uint8_t>{1, 1, 1}));
    EXPECT_EQ(decoder_.At(DecodeWorkArea::kViewReadBack).pending.size(), 0u) << "the work area is left empty";
}

// A record's time alone, in either mode: what a read of the record gives,
// asked once or again (also for records that share a kept slot), and after
// the store is emptied and filled anew the new records' times.
TEST_F(RecordStore, TimesAnswerAsTheRecordsRead) {
    for (const bool raw : {false, true}) {
        SCOPED_TRACE(raw ? "raw-frame mode" : "record mode");
        ResetStoreGlobals();
        SetRawFrameLogFlag(raw);
        TestLog log;
        SYS_TraceDB sys;
        PS_Trc_PrimDB ps;
        BindPair(sys, ps, log, &decoder_);
        for (PS_Trc_Prim& r : PsCapture(3600))
            ASSERT_TRUE(ps.AddRecord(r));
        const int64_t n = ps.GetCount();
        ASSERT_GT(n, 4096 + 500);
        auto expectTimes = [&](const char* when) {
            SCOPED_TRACE(when);
            for (int pass = 0; pass < 2; ++pass) {
                // Records 4096 apart in turn, each asked twice a pass.
                for (int64_t i = 0; i < 4096; i += 37) {
                    for (int64_t index = i; index < n; index += 4096) {
                        PS_Trc_Prim read;
                        ASSERT_TRUE(ps.GetRecord(index, read, false)) << index;
                        for (int again = 0; again < 2; ++again) {
                            FileTime time = 0;
                            ASSERT_TRUE(ps.GetTime(index, time)) << index;
                            ASSERT_EQ(time, read.time) << index;
                        }
                    }
                }
            }
            FileTime time = 7;
            EXPECT_FALSE(ps.GetTime(n, time));
            EXPECT_FALSE(ps.GetTime(-1, time));
            EXPECT_EQ(time, 7u);
        };
        expectTimes("first records");
        FileTime first = 0;
        ASSERT_TRUE(ps.GetTime(0, first));
        ps.Clear();
        std::vector<PS_Trc_Prim> later = PsCapture(3600, 100000);
        for (PS_Trc_Prim& r : later)
            ASSERT_TRUE(ps.AddRecord(r));
        FileTime now = 0;
        ASSERT_TRUE(ps.GetTime(0, now));
        EXPECT_NE(now, first);
        expectTimes("records stored after the store was emptied");
    }
}

// A caller that holds the record it read has the store's text built from
// it: the same answers as a search that reads the record itself.
TEST_F(RecordStore, MatchOnAHeldRecordAnswersAsTheStoresOwnSearch) {
    TestLog log;
    BindBoth(log);
    std::vector<PS_Trc_Prim> records;
    for (int i = 0; i < 12; ++i) {
        records.push_back(MakePs(i));
        ASSERT_TRUE(ps_.StoreRecord(records.back(), false));
    }
    const bool all[8] = {true, true, true, true, true, true, true, true};
    const char* searches[] = {"1003", "50007", "TRACE", "trace", "zzz", "Error"};
    for (int64_t i = 0; i < 12; ++i) {
        PS_Trc_Prim held;
        ASSERT_TRUE(ps_.GetRecord(i, held, false));
        for (const char* search : searches)
            for (const bool caseSensitive : {true, false}) {
                const int64_t own = ps_.MatchRecordText(search, i, caseSensitive, all, "");
                // The remembered text moves to another record first.
                ps_.MatchRecordText("x", (i + 1) % 12, caseSensitive, all, "");
                EXPECT_EQ(ps_.MatchHeldRecordText(search, i, held, caseSensitive, all, ""), own)
                    << i << " " << search;
            }
    }
    // The text comes from the held record, not from a read of the store.
    PS_Trc_Prim other = records[0];
    other.text = "held only";
    EXPECT_EQ(ps_.MatchHeldRecordText("held only", 0, other, true, all, ""), 0);
}

TEST_F(RecordStore, RawFrameModeRoundTripOverTwoChainedSegments) {
    SetRawFrameLogFlag(true);
    TestLog log;
    BindBoth(log);
    std::vector<PS_Trc_Prim> psRecords = PsCapture(300);
    std::vector<SYS_Trace> sysRecords = SysCapture(150);
    const size_t psSplit = 200;
    const size_t sysSplit = 90;
    for (size_t i = 0; i < psSplit; ++i)
        ASSERT_TRUE(ps_.AddRecord(psRecords[i]));
    for (size_t i = 0; i < sysSplit; ++i)
        ASSERT_TRUE(sys_.AddRecord(sysRecords[i]));
    const int64_t firstMap = log.MapPosition();
    SaveSegment(log, sys_, ps_);
    const int64_t secondMap = log.NewIndexMap();
    sys_.SetIndexSlot(log.Slot(kSysIndexSlot));
    ps_.SetIndexSlot(log.Slot(kPsIndexSlot));
    for (size_t i = psSplit; i < psRecords.size(); ++i)
        ASSERT_TRUE(ps_.AddRecord(psRecords[i]));
    for (size_t i = sysSplit; i < sysRecords.size(); ++i)
        ASSERT_TRUE(sys_.AddRecord(sysRecords[i]));
    // Records without a frame of their own share the position of the one before.
    EXPECT_EQ(ps_.GetFilePosition(5), ps_.GetFilePosition(4));
    EXPECT_EQ(ps_.GetFilePosition(6), ps_.GetFilePosition(4));
    EXPECT_NE(ps_.GetFilePosition(7), ps_.GetFilePosition(4));
    ExpectAllRecords(sys_, sysRecords, ps_, psRecords, true);
    SaveSegment(log, sys_, ps_);

    SYS_TraceDB sys;
    PS_Trc_PrimDB ps;
    FakePsRedecoder decoder;
    BindPair(sys, ps, log, &decoder);
    LoadSegment(log, firstMap, sys, ps);
    LoadSegment(log, secondMap, sys, ps);
    ExpectAllRecords(sys, sysRecords, ps, psRecords, true);
    EXPECT_EQ(decoder.At(DecodeWorkArea::kLive).decodes, 0);
    EXPECT_EQ(decoder.At(DecodeWorkArea::kReplay).decodes, 0);
}

TEST_F(RecordStore, RawFrameEntryLayout) {
    SetRawFrameLogFlag(true);
    TestLog log;
    BindBoth(log);
    PS_Trc_Prim brief = MakePs(1);
    const uint8_t payload[2] = {0xAB, 0xCD};
    brief.frameType = kBriefTrace;
    brief.SetRawFrame(payload, 2);
    brief.timeStamp = 0x01020304;
    brief.frameNumber = 5;
    brief.frameNumber2 = 6;
    brief.sfnLow = 7;
    brief.sfn = 8;
    ASSERT_TRUE(ps_.StoreRecord(brief, false));
    TargetCapability::Global().Set(TargetCapability::kPsNoFn);
    ASSERT_TRUE(ps_.StoreRecord(brief, false));
    SetLogFormatVersion(3, 10); // no extra header before 3.11
    ASSERT_TRUE(ps_.StoreRecord(brief, false));
    SetLogFormatVersion(4, 0);
    SYS_Trace sys = MakeSys(0);
    sys.SetRawFrame(101, payload, 2);
    ASSERT_TRUE(sys_.StoreRecord(sys, false));
    ASSERT_TRUE(log.Frames().Flush());

    const std::string bytes = log.Bytes();
    const auto at = [&](TraceDB& db, int64_t i) {
        return bytes.substr(static_cast<size_t>(db.GetFilePosition(i)));
    };
    EXPECT_EQ(at(ps_, 0).substr(0, 21),
              std::string("\x95\x02\x00\x04\x03\x02\x01\x05\0\0\0\x06\0\0\0\x07\0\x08\0"
                          "\xAB\xCD",
                          21));
    EXPECT_EQ(at(ps_, 1).substr(0, 9), std::string("\x95\x02\x00\x04\x03\x02\x01\xAB\xCD", 9));
    EXPECT_EQ(at(ps_, 2).substr(0, 5), std::string("\x95\x02\x00\xAB\xCD", 5));
    EXPECT_EQ(at(sys_, 0), std::string("\x65\x02\x00\xAB\xCD", 5));
    EXPECT_EQ(ps_.LocalTimeMap().TableCount(), 1) << "the same time is entered once";
}

TEST_F(RecordStore, AFrameOfThreeRecordsIsDecodedOnceAndCached) {
    SetRawFrameLogFlag(true);
    TestLog log;
    BindBoth(log);
    std::vector<PS_Trc_Prim> records = PsCapture(5); // frame 4 yields records 4, 5, 6
    for (auto& r : records)
        ASSERT_TRUE(ps_.StoreRecord(r, false));
    ASSERT_EQ(ps_.GetCount(), 7);
    PS_Trc_Prim out;
    ASSERT_TRUE(ps_.GetRecord(6, out, false));
    EXPECT_TRUE(SameRecord(records[6], out, true));
    EXPECT_EQ(decoder_.At(DecodeWorkArea::kViewReadBack).decodes, 1);
    ASSERT_TRUE(ps_.GetRecord(4, out, false));
    EXPECT_TRUE(SameRecord(records[4], out, true));
    ASSERT_TRUE(ps_.GetRecord(5, out, false));
    EXPECT_TRUE(SameRecord(records[5], out, true));
    EXPECT_EQ(decoder_.At(DecodeWorkArea::kViewReadBack).decodes, 1) << "all three came from the cache";
    EXPECT_EQ(decoder_.PendingCount(DecodeWorkArea::kViewReadBack), 0u);

    // The replay thread decodes in the third work area.
    ASSERT_TRUE(ps_.GetRecord(2, out, true));
    EXPECT_EQ(decoder_.At(DecodeWorkArea::kReplay).decodes, 1);

    // Reset empties the cache: the frame is decoded again.
    ps_.Reset();
    ASSERT_TRUE(ps_.GetRecord(5, out, false));
    EXPECT_EQ(decoder_.At(DecodeWorkArea::kViewReadBack).decodes, 2);
}

TEST_F(RecordStore, FailedReadsReportFailure) {
    // Record mode: a stored form cut short.
    {
        TestLog log;
        BindBoth(log);
        PS_Trc_Prim r = MakePs(1);
        ASSERT_TRUE(ps_.StoreRecord(r, false));
        SYS_Trace s = MakeSys(1);
        ASSERT_TRUE(sys_.StoreRecord(s, false));
        PS_Trc_Prim out;
        ASSERT_TRUE(ps_.GetRecord(0, out, false));
        // Overwrite the PS text count with a length the file cannot hold.
        log.BeginStdioWrites();
        fseeko(log.File(), ps_.GetFilePosition(0) + 40, SEEK_SET);
        WriteLe32(log.File(), 0x00FFFFFF);
        std::fflush(log.File());
        EXPECT_FALSE(ps_.GetRecord(0, out, false));
        // The SYS record lies at the end: truncate the file inside it.
        std::fflush(log.File());
        ASSERT_EQ(ftruncate(fileno(log.File()), sys_.GetFilePosition(0) + 10), 0);
        SYS_Trace sout;
        EXPECT_FALSE(sys_.GetRecord(0, sout, false));
    }
    // Raw-frame mode: the decoder throws.
    SetRawFrameLogFlag(true);
    {
        TestLog log;
        BindBoth(log);
        sys_.Clear();
        ps_.Clear();
        auto psRecords = PsCapture(2);
        auto sysRecords = SysCapture(2);
        ASSERT_TRUE(ps_.StoreRecord(psRecords[0], false));
        ASSERT_TRUE(sys_.StoreRecord(sysRecords[0], false));
        decoder_.throwOnDecode = true;
        PS_Trc_Prim out;
        SYS_Trace sout;
        EXPECT_FALSE(ps_.GetRecord(0, out, false));
        EXPECT_FALSE(sys_.GetRecord(0, sout, false));
        decoder_.throwOnDecode = false;
        EXPECT_TRUE(ps_.GetRecord(0, out, false));
        EXPECT_TRUE(sys_.GetRecord(0, sout, false));
        EXPECT_FALSE(sys_.GetRecord(1, sout, false));
        EXPECT_FALSE(ps_.GetRecord(-1, out, false));
        // Without a decoder nothing can be read back.
        PS_Trc_PrimDB noDecoder;
        Bind(noDecoder, log, kPsIndexSlot);
        ASSERT_TRUE(noDecoder.AddPosition(ps_.GetFilePosition(0)));
        EXPECT_FALSE(noDecoder.GetRecord(0, out, false));
    }
}

TEST_F(RecordStore, StoreFailuresTellTheMainWindow) {
    struct MainWindow : MessageReceiver {
        using MessageReceiver::MessageReceiver;
        void OnMessage(WindowMessage& m) override { got.emplace_back(m.id, m.lParam); }
        std::vector<std::pair<uint32_t, intptr_t>> got;
    };
    MessageQueue queue;
    MainWindow window(&queue);
    SetMainWindowReceiver(window.Ref());

    SetRawFrameLogFlag(true);
    TestLog log;
    BindBoth(log);
    PS_Trc_Prim further = MakePs(1); // no frame, and no frame stored before it
    EXPECT_FALSE(ps_.StoreRecord(further, false));
    log.Frames().Detach(); // frames cannot be written
    SYS_Trace sys = SysCapture(1)[0];
    EXPECT_FALSE(sys_.StoreRecord(sys, false));
    EXPECT_EQ(sys_.GetCount(), 0);
    EXPECT_EQ(ps_.GetCount(), 0);
    // A listener that throws: the record is indexed, the failure reported.
    int id = 0;
    ASSERT_TRUE(ps_.AddNewRecordCallback(
        [](const PS_Trc_Prim&, int64_t, int64_t) { throw std::runtime_error("x"); }, id));
    SetRawFrameLogFlag(false);
    EXPECT_FALSE(ps_.StoreRecord(further, false));
    queue.Pump();
    const std::vector<std::pair<uint32_t, intptr_t>> expected = {
        {UM_SAVE_TRACE_FAILED, 2}, {UM_SAVE_TRACE_FAILED, 3}, {UM_SAVE_TRACE_FAILED, 2}};
    EXPECT_EQ(window.got, expected);

    PS_Trc_PrimDB unbound;
    EXPECT_FALSE(unbound.StoreRecord(further, false)) << "no FILE, no lock: nothing happens";
}

TEST_F(RecordStore, RecordTimesFromFrameStamps) {
    TestLog log;
    BindBoth(log);
    const FileTime t = 131000000000000000ull;
    DumpStartTime = t;
    RecordTimeOverride = kRecordTimeFromFrames;

    PS_Trc_Prim early;
    early.timeStamp = 0;
    ASSERT_TRUE(ps_.AddRecord(early));
    EXPECT_EQ(early.time, t) << "DumpStartTime before any derivation";

    SYS_Trace a = MakeSys(0);
    a.timeStamp = 1000;
    ASSERT_TRUE(sys_.AddRecord(a));
    EXPECT_EQ(a.time, t);
    SYS_Trace b = MakeSys(1);
    b.timeStamp = 1002;
    ASSERT_TRUE(sys_.AddRecord(b));
    EXPECT_EQ(b.time, t + 92300);

    PS_Trc_Prim stamped;
    stamped.timeStamp = 1001;
    ASSERT_TRUE(ps_.AddRecord(stamped));
    EXPECT_EQ(stamped.time, t + 46150);
    PS_Trc_Prim unstamped;
    ASSERT_TRUE(ps_.AddRecord(unstamped));
    EXPECT_EQ(unstamped.time, t + 46150) << "LastDerivedTime";

    RecordTimeOverride = 0;
    SYS_Trace kept = MakeSys(2);
    ASSERT_TRUE(sys_.AddRecord(kept));
    EXPECT_EQ(kept.time, MakeSys(2).time) << "the decoder's time stays";
}

TEST_F(RecordStore, ListenersAndCallback) {
    TestLog log;
    BindBoth(log);
    std::vector<std::string> calls;
    int id1 = 0, id2 = 0, id3 = 0, id4 = 0, id5 = 0;
    auto listener = [&](const char* name) {
        return [&calls, name](const PS_Trc_Prim& r, int64_t first, int64_t end) {
            calls.push_back(std::string(name) + ":" + r.text + ":" + std::to_string(first) + "-" +
                            std::to_string(end));
        };
    };
    EXPECT_FALSE(ps_.AddNewRecordCallback(nullptr, id1));
    ASSERT_TRUE(ps_.AddNewRecordCallback(listener("a"), id1));
    ASSERT_TRUE(ps_.AddNewRecordCallback(listener("b"), id2));
    ASSERT_TRUE(ps_.AddNewRecordCallback(listener("c"), id3));
    ASSERT_TRUE(ps_.AddNewRecordCallback(listener("d"), id4));
    EXPECT_EQ(id1, 1);
    EXPECT_EQ(id4, 4);
    EXPECT_TRUE(ps_.RemoveNewRecordCallback(2));
    EXPECT_TRUE(ps_.RemoveNewRecordCallback(3));
    EXPECT_FALSE(ps_.RemoveNewRecordCallback(3));
    ASSERT_TRUE(ps_.AddNewRecordCallback(listener("e"), id5));
    EXPECT_EQ(id5, 5) << "after ids 1 and 4";

    PS_Trc_Prim r;
    r.text = "x";
    ASSERT_TRUE(ps_.StoreRecord(r, false));
    ASSERT_TRUE(ps_.StoreRecord(r, false));
    EXPECT_EQ(calls,
              (std::vector<std::string>{"a:x:0-1", "d:x:0-1", "e:x:0-1", "a:x:1-2", "d:x:1-2", "e:x:1-2"}));

    std::vector<std::pair<int64_t, int64_t>> sysCalls;
    sys_.SetNewRecordCallback([&](int64_t first, int64_t end) { sysCalls.emplace_back(first, end); });
    SYS_Trace s = MakeSys(0);
    ASSERT_TRUE(sys_.StoreRecord(s, false));
    ASSERT_TRUE(sys_.StoreRecord(s, false));
    EXPECT_EQ(sysCalls, (std::vector<std::pair<int64_t, int64_t>>{{0, 1}, {1, 2}}));
}

struct Names : PsNameMaps, PsMessageNames {
    bool ModuleName(uint32_t id, std::string& name) const override { return Lookup("MOD", id, name); }
    bool SapName(uint32_t id, std::string& name) const override { return Lookup("SAP", id, name); }
    bool TraceClassName(uint32_t c, std::string& name) const override { return Lookup("cls", c, name); }
    bool RawDataName(uint32_t module, uint32_t index, std::string& name) const override {
        name = "raw" + std::to_string(module) + "_" + std::to_string(index);
        return true;
    }
    bool MessageName(uint32_t id, std::string& name) const override { return Lookup("MSG", id, name); }
    static bool Lookup(const char* prefix, uint32_t id, std::string& name) {
        if (id >= 100)
            return false; // no name
        name = std::string(prefix) + std::to_string(id);
        return true;
    }
};

// A run's searches under one take of the lock answer as one search a record:
// ids that share a place in the table of names remembered (one named, one
// not), records left out, and names changed before the next run.
TEST_F(RecordStore, RunsOfHeldRecordSearchesAnswerAsOneSearchARecord) {
    TestLog log;
    BindBoth(log);
    struct RenamingNames : Names {
        std::string modulePrefix = "MOD";
        bool ModuleName(uint32_t id, std::string& name) const override {
            if (id >= 100)
                return false;
            name = modulePrefix + std::to_string(id);
            return true;
        }
    } names;
    ps_.SetNameMaps(&names);
    ps_.SetMessageDB(&names);
    std::vector<int64_t> indexes;
    std::vector<PS_Trc_Prim> held;
    const uint32_t ids[] = {1, 257, 2, 258, 3, 1 + 512, 99, 355};
    for (int i = 0; i < 64; ++i) {
        PS_Trc_Prim r;
        r.kind = i % 3 == 0 ? kPsTrace : kPsPrimitive;
        r.frameNumber = static_cast<uint32_t>(i);
        r.srcModId = ids[i % 8];
        r.destModId = ids[(i / 2) % 8];
        r.sapId = ids[(i / 3) % 8];
        r.msgId = ids[(i / 5) % 8];
        r.text = "line " + std::to_string(i);
        r.timeStamp = static_cast<uint32_t>(1000 - 7 * i);
        if (i % 11 == 4)
            r.localAddr = 0x2F00u + static_cast<uint32_t>(i); // a primitive's text with an address
        if (i % 13 == 2)
            r.kind = kPsEmPrimitive;
        ASSERT_TRUE(ps_.StoreRecord(r, false));
        indexes.push_back(i);
        held.push_back(r);
    }
    std::vector<uint8_t> take(indexes.size(), 1);
    take[5] = take[17] = 0;
    std::vector<std::string> extra(indexes.size());
    extra[9] = " (extra)";
    const bool all[8] = {true, true, true, true, true, true, true, true};
    const char* searches[] = {"MOD1 ", "MOD2 ", "MOD3 ", "MOD99", "SAP3 ", "MSG2 ", "NAMED1 ", "extra", "line 1",
                              // without a space: within one part of the text
                              "MOD1", "mod2", "SAP", "Sap1", "MSG3", "NAMED1", "Primitive", "RIMIT", "itiv", "9",
                              "93", "1000", "-", "0x", "ADDR", "2F0", "xtra", "ine", "E"};
    std::map<std::string, int> matched[2]; // case-sensitive matches of each run
    for (int run = 0; run < 2; ++run) {
        if (run == 1)
            names.modulePrefix = "NAMED";
        for (const char* search : searches)
            for (const bool caseSensitive : {true, false}) {
                std::vector<uint8_t> results(indexes.size(), 9);
                ps_.MatchHeldRecordTexts(search, indexes.data(), held.data(), take.data(), extra.data(),
                                         indexes.size(), caseSensitive, all, results.data());
                for (size_t i = 0; i < indexes.size(); ++i) {
                    const int expected =
                        take[i] ? (ps_.MatchHeldRecordText(search, indexes[i], held[i], caseSensitive, all,
                                                           extra[i]) != -1)
                                : 0;
                    EXPECT_EQ(results[i], expected) << run << " " << search << " " << i;
                    if (caseSensitive)
                        matched[run][search] += results[i] == 1;
                }
            }
    }
    // Stated outright: module 1's name is in a record's text when it is the
    // source, or a primitive's destination; once renamed, the new name is
    // found there and the old one nowhere.
    int module1 = 0;
    for (size_t i = 0; i < held.size(); ++i)
        module1 += take[i] && (held[i].srcModId == 1 || (held[i].kind == kPsPrimitive && held[i].destModId == 1));
    ASSERT_GT(module1, 0);
    EXPECT_EQ(matched[0]["MOD1 "], module1);
    EXPECT_EQ(matched[0]["NAMED1 "], 0);
    EXPECT_EQ(matched[1]["MOD1 "], 0);
    EXPECT_EQ(matched[1]["NAMED1 "], module1);
    EXPECT_EQ(matched[0]["extra"], 1); // record 9's extra text only
}

TEST_F(RecordStore, RecordTexts) {
    TestLog log;
    BindBoth(log);
    Names names;
    ps_.SetNameMaps(&names);
    ps_.SetMessageDB(&names);

    auto ps = [](int32_t kind) {
        PS_Trc_Prim r;
        r.kind = kind;
        r.frameNumber = 11;
        r.frameNumber2 = 12;
        r.timeStamp = 13;
        r.srcModId = 1;
        r.destModId = 2;
        r.sapId = 3;
        r.msgId = 4;
        r.traceClass = 5;
        r.text = "hello";
        return r;
    };
    PS_Trc_Prim prim = ps(kPsPrimitive);
    prim.localAddr = 0xABC;
    prim.peerAddr = 0x1234;
    PS_Trc_Prim raw = ps(kPsRawData);
    raw.SetPeerMsg("bytes\0tail", 10);
    PS_Trc_Prim unnamed = ps(kPsPrimitive);
    unnamed.destModId = 500;
    const PS_Trc_Prim records[] = {
        ps(kPsTrace), ps(kPsBriefTrace),    ps(kPsInternalTrace), ps(kPsErrorText), raw, ps(kPsStoredKind10),
        prim,         ps(kPsLossIndicator), ps(kPsSleepMode),     unnamed};
    for (const auto& r : records)
        ASSERT_TRUE(ps_.StoreRecord(r, false));

    const bool all[8] = {true, true, true, true, true, true, true, true};
    const bool tracesOff[8] = {false, true, true, true, true, true, true, true};
    const bool reportsOff[8] = {true, false, true, true, true, true, true, true};
    const bool minimal[8] = {true, true, false, false, false, false, false, false};
    struct Case {
        int64_t index;
        const bool* flags;
        const char* text;
    } cases[] = {
        {0, all, "Trace 11 12 13 MOD1 cls5 hello"},
        {1, all, "Brief Trace 11 12 13 MOD1 cls5 hello"},
        {2, all, "Trace 11 12 13 MOD1 cls5 hello"},
        {3, all, "Error 11 13 Lumbrix Lumbrix hello"},
        {4, all, "Var/Mem 11 13 MOD1 raw1_5 bytes"},
        {5, all, "GPS 13 GPSData"},
        {6, all, "Primitive 11 13 MOD1 MOD2 SAP3 MSG4 addr = 0x00000ABCaddr = 0x00001234"},
        {7, all, "Drop Indicator 13 hello"},
        {8, all, ""},
        {9, all, "Primitive 11 13 MOD1 SAP3 MSG4 "},
        {0, tracesOff, ""},
        {6, reportsOff, ""},
        {3, minimal, "Error "},
        {0, minimal, "Trace "},
        {0, nullptr, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ps_.GetRecordText(c.index, c.flags, true), c.text) << c.index;

    // The remembered text answers only the same request.
    EXPECT_EQ(ps_.GetRecordText(0, all, true), "Trace 11 12 13 MOD1 cls5 hello");
    EXPECT_EQ(ps_.GetRecordText(0, minimal, true), "Trace ");
    EXPECT_EQ(ps_.GetRecordText(0, all, false), "TRACE 11 12 13 MOD1 CLS5 HELLO");
    EXPECT_EQ(ps_.GetRecordText(99, all, true), "") << "no such record";

    EXPECT_EQ(ps_.MatchRecordText("hello", 0, true, all, ""), 0);
    EXPECT_EQ(ps_.MatchRecordText("HELLO", 0, true, all, ""), -1);
    EXPECT_EQ(ps_.MatchRecordText("Hello", 0, false, all, ""), 0);
    EXPECT_EQ(ps_.MatchRecordText("note", 0, false, all, "a Note"), 0);
    EXPECT_EQ(ps_.MatchRecordText("note", 0, true, all, "a Note"), -1);
    EXPECT_EQ(ps_.MatchRecordText("", 8, true, all, ""), -1) << "empty text never matches";

    SYS_Trace s = MakeSys(4);
    ASSERT_TRUE(sys_.StoreRecord(s, false));
    EXPECT_EQ(sys_.GetRecordText(0, nullptr, true), "sys line 4");
    EXPECT_EQ(sys_.GetRecordText(0, nullptr, false), "SYS LINE 4");
    EXPECT_EQ(sys_.MatchRecordText("line", 0, false, nullptr, ""), 0);
}

TEST_F(RecordStore, CopyIntoAnotherLogInRecordForm) {
    SetRawFrameLogFlag(true);
    TestLog log;
    BindBoth(log);
    auto psRecords = PsCapture(40);
    auto sysRecords = SysCapture(10);
    for (auto& r : psRecords)
        ASSERT_TRUE(ps_.StoreRecord(r, false));
    for (auto& r : sysRecords)
        ASSERT_TRUE(sys_.StoreRecord(r, false));

    TestLog copy("copy.lmg");
    copy.BeginStdioWrites();
    std::set<uint32_t> modules;
    ASSERT_TRUE(sys_.CopyRecordsToFile(copy.File()));
    ASSERT_TRUE(ps_.CopyRecordsToFile(copy.File(), &modules));
    EXPECT_EQ(ps_.CopiedCount(), static_cast<int64_t>(psRecords.size()));
    ASSERT_TRUE(sys_.SaveIndex(copy.File(), copy.Slot(kSysIndexSlot)));
    ASSERT_TRUE(ps_.SaveIndex(copy.File(), copy.Slot(kPsIndexSlot)));
    std::set<uint32_t> expectedModules;
    for (const auto& r : psRecords) {
        if (r.kind == kPsPrimitive || r.kind == kPsException || r.kind == kPsStatistics) {
            expectedModules.insert(r.srcModId);
            expectedModules.insert(r.destModId);
        }
    }
    EXPECT_EQ(modules, expectedModules);

    // The copy is a stored-record log.
    SetRawFrameLogFlag(false);
    SYS_TraceDB sys;
    PS_Trc_PrimDB ps;
    BindPair(sys, ps, copy, nullptr);
    ASSERT_TRUE(sys.LoadIndex(copy.File()));
    ASSERT_TRUE(ps.LoadIndex(copy.File()));
    ExpectAllRecords(sys, sysRecords, ps, psRecords, false);
}

TEST_F(RecordStore, ClearForgetsEverything) {
    SetRawFrameLogFlag(true);
    TestLog log;
    BindBoth(log);
    auto records = PsCapture(3);
    for (auto& r : records)
        ASSERT_TRUE(ps_.StoreRecord(r, false));
    const bool all[8] = {true, true, true, true, true, true, true, true};
    EXPECT_FALSE(ps_.GetRecordText(0, all, true).empty());
    ps_.Clear();
    EXPECT_EQ(ps_.GetCount(), 0);
    EXPECT_EQ(ps_.LocalTimeMap().TableCount(), 0);
    EXPECT_EQ(ps_.GetRecordText(0, all, true), "");
    PS_Trc_Prim further = MakePs(9); // the last frame position is forgotten too
    EXPECT_FALSE(ps_.StoreRecord(further, false));
}

} // namespace

namespace {

// The splitter thread stores while the user-interface thread reads: every
// record a reader can count is whole.
TEST_F(RecordStore, ReadersSeeOnlyWholeRecordsWhileAStoreAppends) {
    SetRawFrameLogFlag(true);
    TestLog log;
    BindBoth(log);
    const std::vector<PS_Trc_Prim> records = PsCapture(1500);
    const int64_t total = static_cast<int64_t>(records.size());
    std::thread writer([&] {
        for (const auto& r : records)
            ps_.StoreRecord(r, false);
    });
    PS_Trc_Prim out;
    int64_t seen = 0;
    while (seen < total) {
        const int64_t count = ps_.GetCount();
        if (count == 0)
            continue;
        const int64_t i = count - 1;
        ASSERT_TRUE(ps_.GetRecord(i, out, false)) << i;
        // The last stored record may be the first of a frame whose further
        // records are not stored yet: compare through its stored form only.
        ASSERT_EQ(StoredForm(out), StoredForm(records[static_cast<size_t>(i)])) << i;
        seen = count;
    }
    writer.join();
    EXPECT_EQ(ps_.GetCount(), total);
}

} // namespace

namespace {

// Record-mode stores find the end of the log without a seek while nothing
// moved the FILE since the last record; whatever else touches the FILE in
// between (a reader, another writer, a cut-back), each record still lands at
// the true end and reads back whole.
TEST_F(RecordStore, RecordModeAppendsAtTheTrueEndWhateverTouchedTheFileBetween) {
    enum Step {
        kNothing,
        kReadOther,
        kReadLastRecord,
        kForeignAppend,
        kForeignAppendThenReadLastRecord,
        kSlotWriteAndBack,
        kCutBack
    };
    const Step steps[] = {kNothing, kReadOther, kNothing, kReadLastRecord, kForeignAppend, kSlotWriteAndBack,
                          kCutBack, kNothing,   kForeignAppendThenReadLastRecord, kReadOther};
    TestLog log;
    BindBoth(log);
    TraceDB::FileEnd shared; // as LoggingDB shares one between its stores
    sys_.ShareFileEnd(&shared);
    ps_.ShareFileEnd(&shared);
    FILE* f = log.File();
    int64_t end = log.MapPosition() + IndexMapSize(LogFormatVersion());
    std::vector<PS_Trc_Prim> psRecords;
    std::vector<SYS_Trace> sysRecords;
    for (int round = 0; round < 3; ++round) {
        for (size_t k = 0; k < std::size(steps); ++k) {
            const int i = round * 100 + static_cast<int>(k);
            psRecords.push_back(MakePs(i));
            ASSERT_TRUE(ps_.StoreRecord(psRecords.back(), false));
            ASSERT_EQ(ps_.GetFilePosition(ps_.GetCount() - 1), end) << "PS record " << i;
            end += static_cast<int64_t>(StoredForm(psRecords.back()).size());
            sysRecords.push_back(MakeSys(i));
            ASSERT_TRUE(sys_.StoreRecord(sysRecords.back(), false));
            ASSERT_EQ(sys_.GetFilePosition(sys_.GetCount() - 1), end) << "SYS record " << i;
            end += static_cast<int64_t>(StoredForm(sysRecords.back()).size());
            PS_Trc_Prim p;
            SYS_Trace s;
            switch (steps[k]) {
            case kNothing:
                break;
            case kReadOther: // leaves the FILE inside the log, after a record
                ASSERT_TRUE(ps_.GetRecord(0, p, false));
                break;
            case kReadLastRecord: // leaves it at the end, but reading
                ASSERT_TRUE(sys_.GetRecord(sys_.GetCount() - 1, s, false));
                break;
            case kForeignAppend: { // bytes still buffered, the FILE past the mark
                const std::string block(37, 'X');
                ASSERT_EQ(fseeko(f, 0, SEEK_END), 0);
                ASSERT_EQ(std::fwrite(block.data(), 1, block.size(), f), block.size());
                end += static_cast<int64_t>(block.size());
                break;
            }
            case kForeignAppendThenReadLastRecord: { // the FILE back where the mark is, the end beyond
                const std::string block(21, 'Z');
                ASSERT_EQ(fseeko(f, 0, SEEK_END), 0);
                ASSERT_EQ(std::fwrite(block.data(), 1, block.size(), f), block.size());
                ASSERT_EQ(std::fflush(f), 0);
                end += static_cast<int64_t>(block.size());
                ASSERT_TRUE(sys_.GetRecord(sys_.GetCount() - 1, s, false));
                break;
            }
            case kSlotWriteAndBack: { // as an index save writes its slot
                const int64_t here = ftello(f);
                const uint8_t zero[8] = {};
                ASSERT_EQ(fseeko(f, log.Slot(kSysIndexSlot), SEEK_SET), 0);
                ASSERT_EQ(std::fwrite(zero, 1, sizeof zero, f), sizeof zero);
                ASSERT_EQ(fseeko(f, here, SEEK_SET), 0);
                break;
            }
            case kCutBack: { // a failed save cuts the log back: a foreign block goes
                const std::string block(50, 'Y');
                ASSERT_EQ(fseeko(f, 0, SEEK_END), 0);
                ASSERT_EQ(std::fwrite(block.data(), 1, block.size(), f), block.size());
                ASSERT_EQ(std::fflush(f), 0);
                ASSERT_EQ(::ftruncate(fileno(f), static_cast<off_t>(end)), 0);
                ASSERT_EQ(fseeko(f, 0, SEEK_END), 0);
                break;
            }
            }
        }
    }
    EXPECT_EQ(static_cast<int64_t>(log.Bytes().size()), end);
    ExpectAllRecords(sys_, sysRecords, ps_, psRecords, false);
}

} // namespace

namespace {

// Record form on disk, byte for byte: each record's stored form right after
// the one before, the small ones and those larger than the store's usual
// buffer alike, the PS and system-trace stores taking turns on one log; and
// the copy into another log the same way.
TEST_F(RecordStore, RecordFormBytesOnDiskAreTheStoredFormsInOrder) {
    TestLog log;
    BindBoth(log);
    TraceDB::FileEnd shared;
    sys_.ShareFileEnd(&shared);
    ps_.ShareFileEnd(&shared);
    std::vector<PS_Trc_Prim> psRecords;
    std::vector<SYS_Trace> sysRecords;
    std::string expected;
    auto append = [&](const std::vector<uint8_t>& form) { expected.append(form.begin(), form.end()); };
    // Text and parameter lengths around the usual buffer of 4,096 bytes.
    const size_t sizes[] = {0, 10, 4000, 4096, 5000, 60000, 3, 70000, 1};
    for (size_t k = 0; k < std::size(sizes); ++k) {
        PS_Trc_Prim p = MakePs(static_cast<int>(k));
        p.text.assign(std::min<size_t>(sizes[k], 30000), static_cast<char>('a' + k));
        const std::vector<uint8_t> param(std::min<size_t>(sizes[k], 65535), static_cast<uint8_t>(k));
        p.SetLocalParam(param.data(), static_cast<uint16_t>(param.size()));
        ASSERT_TRUE(ps_.StoreRecord(p, false)) << k;
        append(StoredForm(p));
        psRecords.push_back(std::move(p));
        SYS_Trace s = MakeSys(static_cast<int>(k));
        s.text.assign(sizes[k], 'S');
        ASSERT_TRUE(sys_.StoreRecord(s, false)) << k;
        append(StoredForm(s));
        sysRecords.push_back(std::move(s));
    }
    const int64_t first = log.MapPosition() + IndexMapSize(LogFormatVersion());
    const std::string bytes = log.Bytes();
    ASSERT_EQ(bytes.size(), static_cast<size_t>(first) + expected.size());
    EXPECT_TRUE(bytes.compare(static_cast<size_t>(first), std::string::npos, expected) == 0);
    ExpectAllRecords(sys_, sysRecords, ps_, psRecords, false);

    TestLog copy("copy.lmg");
    copy.BeginStdioWrites();
    ASSERT_TRUE(ps_.CopyRecordsToFile(copy.File()));
    ASSERT_TRUE(sys_.CopyRecordsToFile(copy.File()));
    std::string copied;
    int64_t position = first;
    for (size_t i = 0; i < psRecords.size(); ++i) {
        const std::vector<uint8_t> form = StoredForm(psRecords[i]);
        EXPECT_EQ(ps_.CopyPositions().At(static_cast<int64_t>(i)), static_cast<uint16_t>(position & 0xFFFF)) << i;
        position += static_cast<int64_t>(form.size());
        copied.append(form.begin(), form.end());
    }
    for (const SYS_Trace& s : sysRecords) {
        const std::vector<uint8_t> form = StoredForm(s);
        copied.append(form.begin(), form.end());
    }
    EXPECT_EQ(copy.Bytes().substr(static_cast<size_t>(first)), copied);
}

} // namespace

// The names of a run: asked once a use, ids that share a place asked again,
// a lookup that throws remembers nothing, a new use asks anew.
TEST(RunNames, AskOnceAUseAndForgetWhatThrew) {
    RememberedNames<2, 4> names;
    int asked = 0;
    std::string answer = "one";
    auto ask = [&](std::string& name) {
        ++asked;
        name = answer;
        return !answer.empty();
    };
    ASSERT_NE(names.Find(0, 1, ask), nullptr);
    EXPECT_EQ(*names.Find(0, 1, ask), "one");
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(*names.Find(1, 1, ask), "one"); // another kind has its own
    EXPECT_EQ(asked, 2);
    answer.clear();
    EXPECT_EQ(names.Find(0, 5, ask), nullptr); // shares id 1's place: asked, not found
    EXPECT_EQ(names.Find(0, 5, ask), nullptr);
    EXPECT_EQ(asked, 3);
    answer = "two";
    EXPECT_EQ(*names.Find(0, 1, ask), "two"); // pushed out by 5: asked again
    EXPECT_EQ(asked, 4);
    EXPECT_THROW(names.Find(0, 2, [](std::string& name) -> bool {
        name = "half";
        throw std::runtime_error("lookup failed");
    }),
                 std::runtime_error);
    EXPECT_EQ(*names.Find(0, 2, ask), "two"); // nothing was remembered of the throw
    EXPECT_EQ(asked, 5);
    names.NewUse();
    answer = "three";
    EXPECT_EQ(*names.Find(0, 2, ask), "three");
    EXPECT_EQ(asked, 6);
}
