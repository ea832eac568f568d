// LoggingDB: where each record kind goes and who owns it afterwards, and the
// record sets of a log saved and loaded with their indexes.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "FakeHubPeers.h"
#include "FakePsRedecoder.h"
#include "LoggingDB.h"
#include "StoreTestSupport.h"

namespace {

// Base time that the record builders add small multiples of the record number to, so a time that
// comes back from a store can be tied to the record it was given to.
constexpr FileTime kLoggingT0 = 130000000000000000ull;

// The number n drives every field, so a single wrong record shows in a comparison. The module ids
// cycle: n = 5 gives source 3 + 1 = 4 and destination 20 + 1 = 21, while an even n gives source 3
// or 5 and destination 20. SaveToLogWritesARecordFormCopy relies on this split between odd and
// even numbers.
PS_Trc_Prim Ps(int32_t kind, uint32_t n) {
    PS_Trc_Prim r;
    r.kind = kind;
    r.frameNumber = n;
    r.timeStamp = 1000 + n;
    r.srcModId = 3 + n % 4;
    r.destModId = 20 + n % 2;
    r.msgId = n;
    r.text = "ps " + std::to_string(n);
    r.time = kLoggingT0 + n;
    return r;
}
// With the raw frame the decoder would have built it from.
PS_Trc_Prim PsFramed(int32_t kind, uint32_t n) {
    PS_Trc_Prim r = Ps(kind, n);
    r.frameType = FakePsRedecoder::kPsFrameType;
    // The frame is encoded from the filled record, so decoding it again should give the same
    // fields. Any field set after this line would be missing from the raw bytes.
    const auto bytes = FakePsRedecoder::EncodePsFrame({r});
    r.SetRawFrame(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return r;
}
SYS_Trace Sys(uint32_t n) {
    SYS_Trace r;
    r.frameNumber = n;
    r.timeStamp = 2000 + n;
    r.text = "sys " + std::to_string(n);
    // Times step by 10 here, by 1 in Ps and by 3 in L1, so records with the same number from
    // different stores still carry different times (number 0 excepted).
    r.time = kLoggingT0 + 10 * n;
    const auto bytes = FakePsRedecoder::EncodeSysFrame(r);
    r.SetRawFrame(FakePsRedecoder::kSysFrameType, bytes.data(), static_cast<uint32_t>(bytes.size()));
    return r;
}
// The caller passes frame and targetTime apart from n, because ordinary layer-1 records share the
// values of the time record before them; n only numbers the text and the time.
L1_Trace L1(int32_t type, uint32_t frame, uint32_t targetTime, uint32_t n) {
    L1_Trace r;
    r.recordType = type;
    r.frame = frame;
    r.targetTime = targetTime;
    r.text = "l1 " + std::to_string(n);
    r.time = kLoggingT0 + 3 * n;
    const auto bytes = FakeL1Redecoder::EncodeL1Message({r});
    r.SetRawBytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return r;
}
InfoText LoggingInfo(const std::string& text, FileTime time) {
    InfoText r;
    r.text = text;
    r.time = time;
    return r;
}
// Fills just the first three raw bytes: the type, then the id with its low byte first, so id
// 0x0102 is stored as 02 01. The record text is left for the decoder.
ASMTrace LoggingBm(uint8_t type, uint16_t id, FileTime time) {
    ASMTrace r;
    r.raw[0] = type;
    StoreLe16(r.raw + 1, id);
    r.time = time;
    return r;
}

// Serializes a record through its own Write, so that two records can be compared by the bytes they
// would store instead of field by field.
template <class Record> std::vector<uint8_t> Form(const Record& r) {
    std::vector<uint8_t> b;
    ByteWriter w(&b);
    r.Write(w);
    return b;
}

// A hub bound as the log document binds it: the log, its index map, the
// bus-monitor file, the decoders.
class BoundHub {
public:
    // With createBm the file is created or truncated and given its header; without it, "rb+" opens
    // an existing file and keeps its contents, which is how a second hub reads back what a first
    // one saved. The block cache is not attached here, since loading and saving the bus-monitor
    // file go through the plain FILE first.
    BoundHub(TestLog& log, const std::string& bmPath, bool createBm) {
        hub.SetLog(log.File(), &log.Frames(), &log.Lock());
        hub.SetIndexMap(log.MapPosition());
        hub.SetRedecoders(&ps, &l1, &bm);
        bmFile = std::fopen(bmPath.c_str(), createBm ? "wb+" : "rb+");
        EXPECT_NE(bmFile, nullptr);
        if (createBm)
            WriteBusMonitorFileHeader(bmFile);
        // Pushes the header out of the stdio buffer, so that it is in the file before anything
        // reads the file by another route.
        std::fflush(bmFile);
    }
    ~BoundHub() {
        // The cache works on bmFile, so it has to let go before the file is closed.
        bmFrames.Detach();
        std::fclose(bmFile);
    }
    // Call it after LoadBusMonitorFile when reloading, and again after each Detach. Tests that
    // never look at bus-monitor records can leave it out.
    void AttachBm() {
        bmFrames.Attach(bmFile);
        hub.GetAsmDB().SetFile(&bmFrames);
    }

    // Declaration order matters: members are destroyed in reverse, so the hub, which holds
    // pointers to the decoders and to bmFrames, goes first while they still exist.
    FakePsRedecoder ps;
    FakeL1Redecoder l1;
    FakeBusMonitorDecoder bm;
    FILE* bmFile = nullptr;
    BlockCacheFile bmFrames;
    LoggingDB hub;
};

// A log with a bound hub and its bus-monitor file, as most tests want it.
struct Capture {
    TestLog log;
    TempDir dir;
    // Must stay the last member: its initializer uses log and dir, and being destroyed first it
    // closes bm.tmp before the directory object goes away.
    BoundHub bound{log, dir.File("bm.tmp"), true};
};

// The raw-frame flag and the target capability are process-wide, and tests set them without
// restoring them. Resetting on both sides keeps one test's choice from reaching the next.
class Hub : public testing::Test {
protected:
    void SetUp() override { ResetStoreGlobals(); }
    void TearDown() override { ResetStoreGlobals(); }
};

// ---------------------------------------------------------------------------
// Routing

struct Counts {
    // The order of the fields is the order of the braces in the routing table and in CountsOf;
    // moving one here means moving it in both.
    int64_t l1, sys, ps, info, secondInfo, bm;
    // The defaulted comparison covers all six counts, so one EXPECT_EQ also catches a record that
    // landed in a second store.
    bool operator==(const Counts&) const = default;
};
Counts CountsOf(LoggingDB& hub) {
    return {hub.GetL1DB().GetCount(),   hub.GetSysDB().GetCount(),        hub.GetPsDB().GetCount(),
            hub.GetInfoDB().GetCount(), hub.GetSecondInfoDB().GetCount(), hub.GetAsmDB().GetCount()};
}

// Runs each row twice, with and without registered windows. The expected counts are the same in
// both runs: SIM data is stored nowhere even when no window takes it, while exceptions and
// statistics are stored as well as posted.
TEST_F(Hub, EachRecordKindReachesItsStoreOrWindow) {
    // The values index the windows array further down, where kNone is the null entry that the
    // checking loop skips by starting at kSim.
    enum Window { kNone, kSim, kException, kStatistic };
    struct Case {
        const char* name;
        // The record kind passed to AddRecord, 0 to 5. It also selects the type allocated in the
        // switch, and psKind counts only when it is 2.
        int kind;
        int32_t psKind;
        Counts added;
        Window window;
        uint32_t message;
        int emSeen;
        int wifiSeen;
    } cases[] = {
        {"L1", 0, 0, {1, 0, 0, 0, 0, 0}, kNone, 0, 0, 0},
        {"SYS", 1, 0, {0, 1, 0, 0, 0, 0}, kNone, 0, 0, 0},
        {"PS trace", 2, kPsTrace, {0, 0, 1, 0, 0, 0}, kNone, 0, 0, 1},
        {"PS engineering mode", 2, kPsEmPrimitive, {0, 0, 1, 0, 0, 0}, kNone, 0, 1, 0},
        {"PS SIM data", 2, kPsSimData, {0, 0, 0, 0, 0, 0}, kSim, UM_SIM_CNF, 0, 0},
        {"PS exception", 2, kPsException, {0, 0, 1, 0, 0, 0}, kException, UM_EXCEPTION_RECORD, 0, 0},
        {"PS statistics", 2, kPsStatistics, {0, 0, 1, 0, 0, 0}, kStatistic, UM_STATISTIC_RECORD, 0, 0},
        {"PS stack statistics",
         2,
         kPsStackStatistics,
         {0, 0, 1, 0, 0, 0},
         kStatistic,
         UM_STATISTIC_RECORD,
         0,
         0},
        {"PS GPS", 2, kPsStoredKind10, {0, 0, 1, 0, 0, 0}, kNone, 0, 0, 1},
        {"PS primitive", 2, kPsPrimitive, {0, 0, 1, 0, 0, 0}, kNone, 0, 0, 1},
        {"information", 3, 0, {0, 0, 0, 1, 0, 0}, kNone, 0, 0, 0},
        {"second information", 4, 0, {0, 0, 0, 0, 1, 0}, kNone, 0, 0, 0},
        {"bus monitor", 5, 0, {0, 0, 0, 0, 0, 1}, kNone, 0, 0, 0},
    };
    for (bool windowsSet : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (windowsSet ? ", windows set" : ", no windows"));
            // A new log and hub for each row, so stored records, decoders and window registrations
            // do not carry over between rows.
            Capture capture;
            auto& [log, dir, bound] = capture;
            bound.AttachBm();
            LoggingDB& hub = bound.hub;
            FakeEmDecoder em1, em2;
            hub.AddEmDecoder(&em1);
            hub.AddEmDecoder(&em2);
            // The hub takes the decoder itself, so the test keeps a shared log of what the decoder
            // saw and reads that instead.
            auto wifiLog = std::make_shared<FakeWiFiDecoder::Log>();
            hub.SetWiFiDecoder(std::make_unique<FakeWiFiDecoder>(wifiLog));
            MessageQueue queue;
            FakeHubWindow sim(&queue), exception(&queue), statistic(&queue);
            if (windowsSet) {
                hub.SetSimWindow(sim.Ref());
                hub.SetExceptionWindow(exception.Ref());
                hub.SetStatisticWindow(statistic.Ref());
            }

            // AddRecord takes an untyped pointer and trusts the kind for its type, so each case
            // must allocate exactly the type its kind stands for. It comes from the heap because a
            // successful call passes ownership to the hub.
            void* record = nullptr;
            switch (c.kind) {
            case 0:
                record = new L1_Trace(L1(1, 5, 6, 1));
                break;
            case 1:
                record = new SYS_Trace(Sys(1));
                break;
            case 2:
                record = new PS_Trc_Prim(Ps(c.psKind, 77));
                break;
            case 3:
            case 4:
                record = new InfoText(LoggingInfo("line", kLoggingT0));
                break;
            case 5:
                record = new ASMTrace(LoggingBm(0xC2, 1, kLoggingT0));
                break;
            }
            const Counts before = CountsOf(hub);
            ASSERT_TRUE(hub.AddRecord(c.kind, record));
            const Counts after = CountsOf(hub);
            const Counts added{after.l1 - before.l1,
                               after.sys - before.sys,
                               after.ps - before.ps,
                               after.info - before.info,
                               after.secondInfo - before.secondInfo,
                               after.bm - before.bm};
            EXPECT_EQ(added, c.added);
            EXPECT_EQ(static_cast<int>(em1.seen.size()), c.emSeen);
            EXPECT_EQ(em2.seen, em1.seen) << "every EM decoder, in list order";
            EXPECT_EQ(static_cast<int>(wifiLog->seen.size()), c.wifiSeen);

            // Checked before Pump: one waiting message shows that AddRecord returned without the
            // window having handled it.
            EXPECT_EQ(queue.Pending(), windowsSet && c.window != kNone ? 1u : 0u) << "posted, not sent";
            queue.Pump();
            FakeHubWindow* windows[] = {nullptr, &sim, &exception, &statistic};
            for (int w = kSim; w <= kStatistic; ++w) {
                const bool gets = windowsSet && w == c.window;
                ASSERT_EQ(windows[w]->received.size(), gets ? 1u : 0u) << "window " << w;
                if (!gets)
                    continue;
                const auto& m = windows[w]->received[0];
                EXPECT_EQ(m.id, c.message);
                EXPECT_EQ(m.wParam, 0u);
                ASSERT_TRUE(m.record);
                // After AddRecord the local pointer serves only as an address to compare; the
                // record may already be freed when no window received it, so it is not
                // dereferenced here.
                EXPECT_EQ(m.record.get(), record) << "the window owns the record itself";
                EXPECT_EQ(m.record->frameNumber, 77u);
            }
            // Records not handed over were freed by the hub (the leak checker
            // tells otherwise).
        }
    }
}

TEST_F(Hub, UnknownKindsAndNullRecords) {
    Capture c;
    auto& [log, dir, bound] = c;
    auto* record = new PS_Trc_Prim(Ps(kPsTrace, 1));
    // A false return leaves ownership with the caller, hence the delete below. The same pointer
    // can be offered twice because neither call takes it.
    EXPECT_FALSE(bound.hub.AddRecord(6, record)) << "the caller keeps the record";
    EXPECT_FALSE(bound.hub.AddRecord(-1, record));
    delete record;
    // A null record of a known kind is accepted and adds nothing, as the zero count at the end
    // confirms.
    EXPECT_TRUE(bound.hub.AddRecord(2, nullptr));
    // Kind 5 is valid for AddRecord, where it means the bus monitor, but AddInfoRecord refuses it.
    EXPECT_FALSE(bound.hub.AddInfoRecord(5, LoggingInfo("x", 1)));
    EXPECT_EQ(bound.hub.GetRecordCount(), 0);
}

TEST_F(Hub, RecordsThatStayTheCallersAreCopiedToWindows) {
    Capture c;
    auto& [log, dir, bound] = c;
    MessageQueue queue;
    FakeHubWindow exception(&queue);
    bound.hub.SetExceptionWindow(exception.Ref());
    PS_Trc_Prim work = Ps(kPsException, 5);
    // The record is a local object here, so the window cannot be given the object itself: it would
    // still hold it after this function has ended. It must get a separate record with the same
    // written form.
    bound.hub.AddPsRecord(work);
    queue.Pump();
    ASSERT_EQ(exception.received.size(), 1u);
    EXPECT_NE(exception.received[0].record.get(), &work);
    EXPECT_EQ(Form(*exception.received[0].record), Form(work));
    EXPECT_EQ(bound.hub.GetPsDB().GetCount(), 1);
}

TEST_F(Hub, WindowRecordsArePostedInOrderWhileTheUiThreadWaitsForTheSplitter) {
    Capture c;
    auto& [log, dir, bound] = c;
    // The window lives on this (the user-interface) thread's queue.
    MessageQueue queue;
    FakeHubWindow sim(&queue), exception(&queue), statistic(&queue);
    bound.hub.SetSimWindow(sim.Ref());
    bound.hub.SetExceptionWindow(exception.Ref());
    bound.hub.SetStatisticWindow(statistic.Ref());
    // The position in this array is n % 4, so SIM data gets numbers 0, 4, 8 and so on, exceptions
    // 1, 5, 9, and the two statistics kinds share the rest.
    const int32_t kinds[] = {kPsSimData, kPsException, kPsStatistics, kPsStackStatistics};
    // The splitter thread routes records while this thread waits for it
    // without pumping its queue: a blocking send would never return.
    std::thread splitter([&] {
        for (uint32_t n = 0; n < 40; ++n)
            bound.hub.AddRecord(2, new PS_Trc_Prim(Ps(kinds[n % 4], n)));
    });
    // No Pump before the join: if routing waited for the window to answer, the two threads would
    // wait for each other and the test would hang here.
    splitter.join();
    EXPECT_EQ(queue.Pending(), 40u);
    queue.Pump();
    for (auto [window, first] : {std::pair{&sim, 0u}, {&exception, 1u}}) {
        ASSERT_EQ(window->received.size(), 10u);
        for (uint32_t i = 0; i < 10; ++i)
            EXPECT_EQ(window->received[i].record->frameNumber, first + 4 * i) << "in decoding order";
    }
    ASSERT_EQ(statistic.received.size(), 20u);
    // The statistics window gets two numbers out of every four: 2, 3, 6, 7, 10 and so on. For i =
    // 3 the formula gives 2 + 4 * 1 + 1 = 7.
    for (uint32_t i = 0; i < 20; ++i)
        EXPECT_EQ(statistic.received[i].record->frameNumber, 2 + 4 * (i / 2) + i % 2);
}

TEST_F(Hub, RecordsOfAWindowGoneAreFreedBySink) {
    Capture c;
    auto& [log, dir, bound] = c;
    MessageQueue queue;
    {
        auto sim = std::make_unique<FakeHubWindow>(&queue);
        auto statistic = std::make_unique<FakeHubWindow>(&queue);
        bound.hub.SetSimWindow(sim->Ref());
        bound.hub.SetStatisticWindow(statistic->Ref());
        // Posted while the windows live, delivered after they closed.
        bound.hub.AddRecord(2, new PS_Trc_Prim(Ps(kPsSimData, 1)));
        bound.hub.AddRecord(2, new PS_Trc_Prim(Ps(kPsStatistics, 2)));
        EXPECT_EQ(queue.Pending(), 2u);
    }
    // Both windows were destroyed at the end of the block with their messages still queued, so
    // Pump delivers none. The hub was not told and still holds both registrations.
    EXPECT_EQ(queue.Pump(), 0u);
    // Closed without clearing its registration: the sink refuses and frees.
    bound.hub.AddRecord(2, new PS_Trc_Prim(Ps(kPsSimData, 3)));
    EXPECT_EQ(queue.Pending(), 0u);
    // A window that leaves the record in its message: freed with it.
    FakeHubWindow careless(&queue);
    // With keep off the fake does not take the record out of the message, so the message remains
    // the owner and has to free it.
    careless.keep = false;
    bound.hub.SetExceptionWindow(careless.Ref());
    bound.hub.AddRecord(2, new PS_Trc_Prim(Ps(kPsException, 4)));
    EXPECT_EQ(queue.Pump(), 1u);
    // Cleared registration: nothing is posted.
    bound.hub.SetExceptionWindow(nullptr);
    bound.hub.AddRecord(2, new PS_Trc_Prim(Ps(kPsException, 5)));
    EXPECT_EQ(queue.Pending(), 0u);
    // The three are number 2 (statistics) and numbers 4 and 5 (exceptions). Numbers 1 and 3 were
    // SIM data, which is not stored.
    EXPECT_EQ(bound.hub.GetPsDB().GetCount(), 3) << "statistics and exceptions are stored all the same";
}

TEST_F(Hub, DecodersAreShownRecordsUntilRemoved) {
    Capture c;
    auto& [log, dir, bound] = c;
    FakeEmDecoder em1, em2;
    bound.hub.AddEmDecoder(&em1);
    bound.hub.AddEmDecoder(&em2);
    // A null decoder must be ignored; if it were listed, the next engineering-mode record would be
    // shown to it.
    bound.hub.AddEmDecoder(nullptr);
    bound.hub.AddRecord(2, new PS_Trc_Prim(Ps(kPsEmPrimitive, 1)));
    EXPECT_TRUE(bound.hub.RemoveEmDecoder(&em1));
    // The first call took the decoder off the list, so a second removal finds nothing and reports
    // false.
    EXPECT_FALSE(bound.hub.RemoveEmDecoder(&em1));
    bound.hub.AddRecord(2, new PS_Trc_Prim(Ps(kPsEmPrimitive, 2)));
    bound.hub.ClearEmDecoders();
    bound.hub.AddRecord(2, new PS_Trc_Prim(Ps(kPsEmPrimitive, 3)));
    EXPECT_EQ(em1.seen, (std::vector<uint32_t>{1}));
    EXPECT_EQ(em2.seen, (std::vector<uint32_t>{1, 2}));

    auto wifiLog = std::make_shared<FakeWiFiDecoder::Log>();
    auto otherLog = std::make_shared<FakeWiFiDecoder::Log>();
    bound.hub.SetWiFiDecoder(std::make_unique<FakeWiFiDecoder>(otherLog));
    // Setting a second decoder destroys the first at once, not when the hub ends.
    bound.hub.SetWiFiDecoder(std::make_unique<FakeWiFiDecoder>(wifiLog));
    EXPECT_TRUE(otherLog->destroyed) << "the hub owns its WiFi decoder";
    bound.hub.AddRecord(2, new PS_Trc_Prim(Ps(kPsTrace, 9)));
    // Reset passes on to the WiFi decoder but leaves it installed, which the resets count and the
    // destroyed flag check below.
    bound.hub.Reset();
    EXPECT_EQ(wifiLog->seen, (std::vector<uint32_t>{9}));
    EXPECT_EQ(wifiLog->resets, 1);
    EXPECT_FALSE(wifiLog->destroyed);
    {
        LoggingDB owner;
        owner.SetWiFiDecoder(std::make_unique<FakeWiFiDecoder>(otherLog));
        // The flag is still true from the first decoder that used this log. Clearing it after the
        // new one is installed means only the end of owner can set it again.
        otherLog->destroyed = false;
    }
    EXPECT_TRUE(otherLog->destroyed);
}

// ---------------------------------------------------------------------------
// Saving and loading

// Adds a segment's records of every kind; `from` numbers them.
void AddSegment(LoggingDB& hub, uint32_t from, uint32_t n) {
    // Ordinary layer-1 records carry the frame and target time of the last multiple of four.
    // Number 6 gives frame 104 and target time 5040, plus a type 6 record with frame 46 because 6
    // is also a multiple of three. A segment starting at 30 opens with values that belong to
    // number 28, in the segment before it.
    for (uint32_t i = from; i < from + n; ++i) {
        // Layer 1: an L1Time every 4 records, ordinary messages between.
        if (i % 4 == 0)
            hub.AddRecord(0, new L1_Trace(L1(3, 100 + i, 5000 + 10 * i, i)));
        else
            hub.AddRecord(0, new L1_Trace(L1(1, 100 + i - i % 4, 5000 + 10 * (i - i % 4), i)));
        if (i % 3 == 0)
            hub.AddRecord(0, new L1_Trace(L1(6, 40 + i, 5000 + 10 * (i - i % 4), i)));
        hub.AddRecord(1, new SYS_Trace(Sys(i)));
        // Odd numbers become primitives and even ones traces, so both kinds are mixed in one
        // store.
        hub.AddRecord(2, new PS_Trc_Prim(PsFramed(i % 2 ? kPsPrimitive : kPsTrace, i)));
        hub.AddRecord(3, new InfoText(LoggingInfo("info " + std::to_string(i), kLoggingT0 + i)));
        hub.AddRecord(4, new InfoText(LoggingInfo("memory only", kLoggingT0)));
        // Integer division gives neighbours the same time: numbers 2 and 3 both get kLoggingT0 +
        // 1. The store therefore has to cope with equal times.
        hub.AddRecord(5, new ASMTrace(LoggingBm(i % 2 ? 0xC2 : 0x41, static_cast<uint16_t>(i), kLoggingT0 + i / 2)));
    }
}

// Where the document put a segment's own sections.
struct SegmentSections {
    // Absolute offsets in the log file. LoadSegment seeks to them, so the sections can be read
    // back in any later hub without searching the log.
    int64_t map;
    int64_t localTimes;
    int64_t timeMaps;
};

// Call it before NewIndexMap: the map position is taken from the log on entry and must be the one
// the hub is bound to, or the segment would be looked up through the wrong map.
SegmentSections SaveSegment(TestLog& log, LoggingDB& hub) {
    SegmentSections s{log.MapPosition(), 0, 0};
    log.BeginStdioWrites();
    EXPECT_TRUE(hub.SaveIndexes(log.File()));
    // SaveIndexes also fills slots in the index map earlier in the file, so the position it leaves
    // is not relied on; the next section goes at the end. The time maps then follow directly where
    // the local time map stops.
    fseeko(log.File(), 0, SEEK_END);
    s.localTimes = ftello(log.File());
    EXPECT_TRUE(hub.SaveLocalTimeMap(log.File()));
    s.timeMaps = ftello(log.File());
    EXPECT_TRUE(hub.GetL1DB().SaveTimeMaps(log.File()));
    log.EndStdioWrites();
    return s;
}

// Adds one segment to whatever the hub already holds, so segments must be loaded in the order they
// were saved for the record numbers to match. A failed ASSERT leaves only this helper, not the
// test that called it.
void LoadSegment(TestLog& log, LoggingDB& hub, const SegmentSections& s) {
    hub.SetIndexMap(s.map);
    ASSERT_TRUE(hub.LoadIndexes(log.File()));
    ASSERT_EQ(fseeko(log.File(), s.localTimes, SEEK_SET), 0);
    ASSERT_TRUE(hub.LoadLocalTimeMap(log.File()));
    ASSERT_EQ(fseeko(log.File(), s.timeMaps, SEEK_SET), 0);
    ASSERT_TRUE(hub.GetL1DB().LoadTimeMaps(log.File()));
}

// The counts are compared first so that the loops can take their limit from one hub and index
// both. Second information and bus-monitor records are left out: the first are not saved, the
// second live in their own file and are compared by the test itself.
void ExpectSameRecordSet(LoggingDB& a, LoggingDB& b) {
    ASSERT_EQ(CountsOf(a).l1, CountsOf(b).l1);
    ASSERT_EQ(CountsOf(a).sys, CountsOf(b).sys);
    ASSERT_EQ(CountsOf(a).ps, CountsOf(b).ps);
    ASSERT_EQ(CountsOf(a).info, CountsOf(b).info);
    for (int64_t i = 0; i < a.GetL1DB().GetCount(); ++i) {
        L1_Trace x, y;
        ASSERT_TRUE(a.GetL1DB().GetRecord(i, x, false));
        ASSERT_TRUE(b.GetL1DB().GetRecord(i, y, false)) << "L1 " << i;
        ASSERT_EQ(Form(x), Form(y)) << "L1 " << i << ": " << x.text << " / " << y.text;
        // The time is compared on its own besides the written form, so a difference is reported
        // even if the written bytes agree.
        ASSERT_EQ(x.time, y.time) << "L1 " << i;
    }
    for (int64_t i = 0; i < a.GetSysDB().GetCount(); ++i) {
        SYS_Trace x, y;
        ASSERT_TRUE(a.GetSysDB().GetRecord(i, x, false));
        ASSERT_TRUE(b.GetSysDB().GetRecord(i, y, false)) << "SYS " << i;
        ASSERT_EQ(Form(x), Form(y)) << "SYS " << i;
    }
    for (int64_t i = 0; i < a.GetPsDB().GetCount(); ++i) {
        PS_Trc_Prim x, y;
        ASSERT_TRUE(a.GetPsDB().GetRecord(i, x, false));
        ASSERT_TRUE(b.GetPsDB().GetRecord(i, y, false)) << "PS " << i;
        ASSERT_EQ(Form(x), Form(y)) << "PS " << i;
    }
    for (int64_t i = 0; i < a.GetInfoDB().GetCount(); ++i) {
        InfoText x, y;
        ASSERT_TRUE(a.GetInfoDB().GetRecord(i, x));
        ASSERT_TRUE(b.GetInfoDB().GetRecord(i, y));
        ASSERT_EQ(Form(x), Form(y)) << "info " << i;
    }
}

TEST_F(Hub, AFullRecordSetSavedInTwoSegmentsReloadsEqual) {
    for (bool raw : {true, false}) {
        SCOPED_TRACE(raw ? "raw-frame log" : "record log");
        // The fixture resets the globals only around the whole test, so the second pass needs its
        // own reset before it chooses its log form.
        ResetStoreGlobals();
        SetRawFrameLogFlag(raw);
        TargetCapability::Global().Set(TargetCapability::kPsNoFn);
        TestLog log;
        TempDir dir;
        const std::string bmPath = dir.File("log_bm.bin");
        std::vector<SegmentSections> segments;
        auto source = std::make_unique<BoundHub>(log, bmPath, true);
        source->AttachBm();
        LoggingDB& hub = source->hub;
        hub.GetL1DB().InitTimeMaps(2, 1);
        AddSegment(hub, 0, 30);
        segments.push_back(SaveSegment(log, hub));
        // The first segment's map stays where it is in the log and is found again through its
        // saved position. The hub must be pointed at the new map before the next save, or that
        // save would overwrite the first segment's slots.
        log.NewIndexMap();
        hub.SetIndexMap(log.MapPosition());
        AddSegment(hub, 30, 25);
        segments.push_back(SaveSegment(log, hub));
        // SaveBusMonitorFile writes through the plain FILE, so the block cache is taken off during
        // the save and attached again afterwards for the reads below.
        source->bmFrames.Detach();
        ASSERT_TRUE(hub.GetAsmDB().SaveBusMonitorFile(source->bmFile));
        source->AttachBm();
        // Numbers 0 to 54 give 55 records, and the multiples of three among them, 0 to 54, give 19
        // more.
        EXPECT_EQ(hub.GetL1DB().GetCount(), 55 + 19);

        BoundHub reloaded(log, bmPath, false);
        for (const SegmentSections& s : segments)
            LoadSegment(log, reloaded.hub, s);
        // Loaded before AttachBm, while the FILE is used by nobody else in this hub.
        ASSERT_EQ(reloaded.hub.GetAsmDB().LoadBusMonitorFile(reloaded.bmFile), ASMTraceDB::FileStatus::kOk);
        reloaded.AttachBm();

        ExpectSameRecordSet(hub, reloaded.hub);
        EXPECT_EQ(reloaded.hub.GetSecondInfoDB().GetCount(), 0) << "kept in memory only";
        ASSERT_EQ(reloaded.hub.GetAsmDB().GetCount(), 55);
        for (int64_t i = 0; i < 55; ++i) {
            ASMTrace x, y;
            ASSERT_TRUE(hub.GetAsmDB().GetRecord(i, x));
            ASSERT_TRUE(reloaded.hub.GetAsmDB().GetRecord(i, y));
            EXPECT_EQ(x.text, y.text);
            EXPECT_EQ(x.time, y.time);
        }
        // The per-SIM time maps came back with their points.
        for (auto [group, sim, key] :
             {std::tuple{1, 0, 5000u}, {1, 0, 5290u}, {1, 1, 5000u}, {1, 1, 5490u}}) {
            // Without this check two hubs that both found no point and returned 0 would pass as
            // equal. The keys cover both segments: 5000 is the first time record, 5290 lies
            // between 5280 and 5320 at the segment border, and 5490 lies between two points of the
            // second segment.
            EXPECT_NE(hub.GetL1DB().MapFrame(group, sim, key, kLoggingT0 + 1000), 0u);
            EXPECT_EQ(reloaded.hub.GetL1DB().MapFrame(group, sim, key, kLoggingT0 + 1000),
                      hub.GetL1DB().MapFrame(group, sim, key, kLoggingT0 + 1000));
        }
        if (raw) {
            // Restored frame values: an ordinary record of the second segment.
            L1_Trace out;
            // Number 54 is a multiple of three, so it added an ordinary record and then a type 6
            // one; the ordinary one is second from the end. Its values come from number 52: frame
            // 100 + 52 = 152 and target time 5000 + 520 = 5520.
            ASSERT_TRUE(reloaded.hub.GetL1DB().GetRecord(reloaded.hub.GetL1DB().GetCount() - 2, out, false));
            EXPECT_EQ(out.frame, 152u);
            EXPECT_EQ(out.targetTime, 5520u);
        }
        // The layer-1 store accounts for 25 records plus the 9 multiples of three from 30 to 54,
        // and two other stores for 25 each. The count does not add up over the two loads.
        EXPECT_EQ(reloaded.hub.ReadIndexCount(), 25 + 9 + 25 + 25)
            << "the records of the last segment loaded";
    }
}

TEST_F(Hub, SaveSizeIsWhatSaveIndexesWrites) {
    SetRawFrameLogFlag(true);
    Capture c;
    auto& [log, dir, bound] = c;
    bound.AttachBm();
    AddSegment(bound.hub, 0, 40);
    // Measures growth at the end of the file, so slots rewritten inside the index map do not
    // count. Each call really saves, which is why the expected size is taken before the first call
    // and the second call finds nothing new.
    const auto written = [&] {
        log.BeginStdioWrites();
        fseeko(log.File(), 0, SEEK_END);
        const int64_t before = ftello(log.File());
        EXPECT_TRUE(bound.hub.SaveIndexes(log.File()));
        fseeko(log.File(), 0, SEEK_END);
        const int64_t grown = ftello(log.File()) - before;
        log.EndStdioWrites();
        return grown;
    };
    const int64_t expected = bound.hub.GetSaveSize();
    EXPECT_GT(expected, 40 * 2 + 200);
    EXPECT_EQ(written(), expected);
    // Nothing new: the estimate keeps room for the pair count of each block.
    EXPECT_EQ(bound.hub.GetSaveSize(), 3 * 8 + 4);
    // The estimate was 28 bytes and the save writes 16: three blocks of 4 bytes and 4 more. With
    // nothing new the estimate is an upper bound, not the exact size.
    EXPECT_EQ(written(), 3 * 4 + 4);
}

TEST_F(Hub, SaveIndexesCallsEverySaveWhenTheFirstFails) {
    Capture c;
    auto& [log, dir, bound] = c;
    AddSegment(bound.hub, 0, 3);
    bound.hub.GetL1DB().SetIndexSlot(0); // the L1 store cannot save
    log.BeginStdioWrites();
    EXPECT_FALSE(bound.hub.SaveIndexes(log.File()));
    log.EndStdioWrites();
    EXPECT_EQ(bound.hub.GetL1DB().SavedPositionCount(), 0);
    // The stores after the failing one must still have saved their three records, although the
    // call as a whole reports false.
    EXPECT_EQ(bound.hub.GetSysDB().SavedPositionCount(), 3);
    EXPECT_EQ(bound.hub.GetPsDB().SavedPositionCount(), 3);
    EXPECT_EQ(bound.hub.GetInfoDB().SavedForIndex(), 3);
    EXPECT_FALSE(bound.hub.SaveIndexes(nullptr));
    EXPECT_FALSE(bound.hub.LoadIndexes(nullptr));
    EXPECT_FALSE(bound.hub.SaveLocalTimeMap(nullptr));
    EXPECT_FALSE(bound.hub.LoadLocalTimeMap(nullptr));
}

TEST_F(Hub, LoadingAnUnsavedSegmentRaisesCorruptedLog) {
    Capture c;
    auto& [log, dir, bound] = c;
    AddSegment(bound.hub, 0, 3);
    // Only the SYS slot of the index map gets written.
    log.BeginStdioWrites();
    ASSERT_TRUE(bound.hub.GetSysDB().SaveIndexIncrement(log.File()));
    log.EndStdioWrites();
    LoggingDB reader;
    reader.SetLog(log.File(), &log.Frames(), &log.Lock());
    reader.SetIndexMap(log.MapPosition());
    // The layer-1 slot was never filled, and an empty slot raises an exception, unlike a damaged
    // block, which makes LoadIndexes return false.
    EXPECT_THROW(reader.LoadIndexes(log.File()), CorruptedLogException);
}

TEST_F(Hub, LoadIndexesSkipsTheInformationBlockAfterAFailedPsBlock) {
    Capture c;
    auto& [log, dir, bound] = c;
    AddSegment(bound.hub, 0, 3);
    log.BeginStdioWrites();
    ASSERT_TRUE(bound.hub.SaveIndexes(log.File()));
    // The PS block's count now claims more than the file holds.
    int64_t block;
    // The slot holds the 8-byte file position of the PS block, and the block starts with its
    // 4-byte count. Only that count is overwritten, so the slot itself still leads to a block.
    fseeko(log.File(), log.Slot(kPsIndexSlot), SEEK_SET);
    ASSERT_TRUE(ReadPosition(log.File(), 8, &block));
    fseeko(log.File(), block, SEEK_SET);
    WriteLe32(log.File(), 0x00FFFFFF);
    log.EndStdioWrites();
    LoggingDB reader;
    reader.SetLog(log.File(), &log.Frames(), &log.Lock());
    reader.SetIndexMap(log.MapPosition());
    EXPECT_FALSE(reader.LoadIndexes(log.File()));
    // The layer-1 records loaded before the failure stay in the reader; a false result does not
    // mean an empty hub.
    EXPECT_EQ(reader.GetL1DB().GetCount(), bound.hub.GetL1DB().GetCount());
    EXPECT_EQ(reader.GetInfoDB().GetCount(), 0) << "not read from an unknown position";
}

TEST_F(Hub, SaveToLogWritesARecordFormCopy) {
    SetRawFrameLogFlag(true);
    Capture c;
    auto& [log, dir, bound] = c;
    bound.AttachBm();
    AddSegment(bound.hub, 0, 12);

    TestLog copy("copy.lmg");
    copy.BeginStdioWrites();
    std::set<uint32_t> modules;
    ASSERT_TRUE(bound.hub.SaveToLog(copy.File(), copy.MapPosition(), &modules));
    copy.EndStdioWrites();
    // Only the odd numbers are primitives. Their sources are 3 + 1 = 4 and 3 + 3 = 6 and their
    // destination is 21; the traces' 3, 5 and 20 must not appear.
    EXPECT_EQ(modules, (std::set<uint32_t>{4, 6, 21})) << "source and destination of the primitives";
    int64_t slots[3];
    for (int s = 0; s < 3; ++s) {
        fseeko(copy.File(), copy.MapPosition() + 8 * s, SEEK_SET);
        ASSERT_TRUE(ReadPosition(copy.File(), 8, &slots[s]));
    }
    // The map starts with three 8-byte slots, and rising positions show that the blocks were
    // written in slot order.
    EXPECT_LT(slots[0], slots[1]);
    EXPECT_LT(slots[1], slots[2]);

    SetRawFrameLogFlag(false); // a copy is in record form
    LoggingDB reader;
    reader.SetLog(copy.File(), &copy.Frames(), &copy.Lock());
    reader.SetIndexMap(copy.MapPosition());
    ASSERT_TRUE(reader.LoadIndexes(copy.File()));
    SetRawFrameLogFlag(true);
    // Read the source first (raw frames), then the copy (record form).
    std::vector<std::vector<uint8_t>> l1;
    for (int64_t i = 0; i < bound.hub.GetL1DB().GetCount(); ++i) {
        L1_Trace x;
        ASSERT_TRUE(bound.hub.GetL1DB().GetRecord(i, x, false));
        l1.push_back(Form(x));
    }
    SetRawFrameLogFlag(false);
    ASSERT_EQ(reader.GetL1DB().GetCount(), static_cast<int64_t>(l1.size()));
    for (size_t i = 0; i < l1.size(); ++i) {
        L1_Trace y;
        ASSERT_TRUE(reader.GetL1DB().GetRecord(static_cast<int64_t>(i), y, false));
        EXPECT_EQ(Form(y), l1[i]) << i;
    }
    EXPECT_EQ(reader.GetSysDB().GetCount(), 12);
    EXPECT_EQ(reader.GetPsDB().GetCount(), 12);
    EXPECT_EQ(reader.GetInfoDB().GetCount(), 12);
    // A second copy holds only what was added since.
    SetRawFrameLogFlag(true);
    // SaveToLog has moved this counter past the 12 records already copied, although SaveIndexes
    // was never called here.
    EXPECT_EQ(bound.hub.GetInfoDB().SavedForCopy(), 12);
}

TEST_F(Hub, AdjustLocalTimeShowsShiftedTimesOfCachedRecords) {
    SetRawFrameLogFlag(true);
    Capture c;
    auto& [log, dir, bound] = c;
    AddSegment(bound.hub, 0, 8);
    LoggingDB& hub = bound.hub;
    L1_Trace l1;
    SYS_Trace sys;
    PS_Trc_Prim ps;
    // Reading first puts the records in the cache, so the later reads show whether the shift
    // reaches cached records too. Index 5 is number 5 in the SYS and PS stores, but in the layer-1
    // store it is the type 6 record of number 3, as numbers 0 and 3 add two each.
    ASSERT_TRUE(hub.GetL1DB().GetRecord(5, l1, false));
    ASSERT_TRUE(hub.GetSysDB().GetRecord(5, sys, false));
    ASSERT_TRUE(hub.GetPsDB().GetRecord(5, ps, false));
    const FileTime l1Time = l1.time, sysTime = sys.time, psTime = ps.time;
    const uint32_t frame = l1.frame, targetTime = l1.targetTime;

    hub.AdjustLocalTime(-700);
    ASSERT_TRUE(hub.GetL1DB().GetRecord(5, l1, false));
    ASSERT_TRUE(hub.GetSysDB().GetRecord(5, sys, false));
    ASSERT_TRUE(hub.GetPsDB().GetRecord(5, ps, false));
    EXPECT_EQ(l1.time, l1Time - 700);
    EXPECT_EQ(sys.time, sysTime - 700);
    EXPECT_EQ(ps.time, psTime - 700);
    EXPECT_EQ(l1.frame, frame) << "the frame values stay";
    EXPECT_EQ(l1.targetTime, targetTime);
}

TEST_F(Hub, CountsSizesModesAndReset) {
    Capture c;
    auto& [log, dir, bound] = c;
    bound.AttachBm();
    LoggingDB& hub = bound.hub;
    AddSegment(hub, 0, 4);
    // The layer-1 store has 4 records plus 2 for the multiples of three, 0 and 3. The total is 14
    // of the 26 records added, so not every store is counted.
    EXPECT_EQ(hub.GetRecordCount(), (4 + 2) + 4 + 4);
    EXPECT_EQ(hub.GetMemorySize(), hub.GetSysDB().GetMemorySize() + hub.GetPsDB().GetMemorySize() +
                                       hub.GetL1DB().GetMemorySize() + 40 * 4);
    EXPECT_EQ(hub.ReadIndexCount(), 0) << "nothing saved yet";
    hub.SetLoggingMode(5);
    EXPECT_EQ(hub.GetL1DB().LoggingMode(), 5);
    EXPECT_EQ(hub.GetSysDB().LoggingMode(), 5);
    EXPECT_EQ(hub.GetPsDB().LoggingMode(), 5);
    EXPECT_EQ(hub.GetInfoDB().LoggingMode(), 5);
    // The mode is not passed on to the second information store, which keeps its 0.
    EXPECT_EQ(hub.GetSecondInfoDB().LoggingMode(), 0);

    hub.Reset();
    EXPECT_EQ(CountsOf(hub), (Counts{0, 0, 0, 0, 0, 0}));
}

TEST_F(Hub, TheSplitterAddsWhileTheUserInterfaceReads) {
    SetRawFrameLogFlag(true);
    Capture c;
    auto& [log, dir, bound] = c;
    bound.AttachBm();
    LoggingDB& hub = bound.hub;
    MessageQueue queue;
    FakeHubWindow sim(&queue), statistic(&queue);
    hub.SetStatisticWindow(statistic.Ref());
    FakeEmDecoder em;
    constexpr uint32_t kRounds = 300;
    std::atomic<bool> done{false};
    std::atomic<int> passes{0};
    std::thread splitter([&] {
        for (uint32_t i = 0; i < kRounds; ++i) {
            // The reader makes a pass before the first round and within
            // every ten: it works all the while records arrive.
            const int seen = passes.load();
            // Every tenth round waits until the reader has begun another pass, which gives at
            // least 30 passes spread over the run. This cannot hang, because the reader loops
            // until done is set, and that happens only after the last round.
            while (i % 10 == 0 && passes.load() == seen)
                std::this_thread::yield();
            AddSegment(hub, i, 1);
            hub.AddRecord(2, new PS_Trc_Prim(PsFramed(i % 2 ? kPsSimData : kPsStatistics, i)));
            hub.AddRecord(2, new PS_Trc_Prim(PsFramed(kPsEmPrimitive, i)));
        }
        done = true;
    });
    size_t reads = 0;
    bool simSet = false;
    // Keep ASSERT macros out of this loop: they would return from the test while the splitter is
    // still joinable, and destroying a joinable std::thread ends the process.
    while (!done) {
        ++passes;
        L1_Trace l1;
        PS_Trc_Prim ps;
        InfoText info;
        ASMTrace bm;
        // The count is read first and the record fetched in a second call, with the splitter free
        // to add in between. That works because records are only appended here, so an index below
        // an earlier count stays valid.
        if (const int64_t n = hub.GetL1DB().GetCount(); n > 0)
            reads += hub.GetL1DB().GetRecord(n - 1, l1, false);
        if (const int64_t n = hub.GetPsDB().GetCount(); n > 0) {
            reads += hub.GetPsDB().GetRecord(n / 2, ps, false);
            hub.GetPsDB().GetRecordText(n - 1, nullptr, false);
        }
        if (const int64_t n = hub.GetInfoDB().GetCount(); n > 0)
            reads += hub.GetInfoDB().GetRecord(n - 1, info);
        if (const int64_t n = hub.GetAsmDB().GetCount(); n > 0)
            reads += hub.GetAsmDB().GetRecord(n - 1, bm);
        // Registers and unregisters the SIM window and the decoder on alternate passes, so the
        // lists change while the other thread is routing through them.
        simSet = !simSet;
        hub.SetSimWindow(simSet ? sim.Ref() : nullptr);
        if (simSet)
            hub.AddEmDecoder(&em);
        else
            hub.RemoveEmDecoder(&em);
        queue.Pump();
    }
    splitter.join();
    // Delivers what was posted after the reader's last pass; without it the statistics count below
    // could fall short.
    queue.Pump();
    // With 300 rounds: 300 records from AddSegment, 150 statistics from the even rounds and 300
    // engineering-mode records, 750 in all. The 150 SIM records of the odd rounds are not stored.
    EXPECT_EQ(hub.GetPsDB().GetCount(), 3 * kRounds / 2 + kRounds);
    EXPECT_EQ(hub.GetAsmDB().GetCount(), kRounds);
    EXPECT_EQ(statistic.received.size(), kRounds / 2);
    // Only an upper bound, since SIM records routed while the window was unregistered are dropped.
    EXPECT_LE(sim.received.size(), kRounds / 2);
    for (size_t i = 1; i < statistic.received.size(); ++i)
        EXPECT_LT(statistic.received[i - 1].record->frameNumber, statistic.received[i].record->frameNumber);
    // Everything stored reads back whole.
    for (int64_t i = 0; i < hub.GetL1DB().GetCount(); i += 7) {
        L1_Trace l1;
        ASSERT_TRUE(hub.GetL1DB().GetRecord(i, l1, false)) << i;
    }
    (void)reads;
}

} // namespace
