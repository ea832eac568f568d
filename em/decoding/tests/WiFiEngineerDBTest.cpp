// The WiFi engineering decoder: the "[WIFI]" lines and their rings, the
// timer requests, the driver's indications over a database of the driver's
// types, and the thread rules.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "EmReportBuilder.h"
#include "TestTargetDb.h"
#include "WiFiEngineerDB.h"
#include "WiFiRecords.h"
#include "WiFiTestHost.h"

namespace {
using TimerHost = WiFiTimerHost;
using Requests = TimerRequests;

// The sample counts of every ring group.
struct Counts {
    // One field per ring counter, in the order in which CountsOf fills them by position; a field
    // moved here must move there and in the constants below.
    int32_t rssi, rate, mac, ps, radio, message, q0, q1, q2, q3, ex;
    bool operator==(const Counts&) const = default;
};

Counts CountsOf(const WiFiEngineerDB& w) {
    return {w.rssiCount,       w.rateCount,         w.macCount,          w.psCount,
            w.radioCount,      w.messageSizeCount,  w.txQueueCount[0],   w.txQueueCount[1],
            w.txQueueCount[2], w.txQueueCount[3],   w.txQueueExCount};
}

std::ostream& operator<<(std::ostream& os, const Counts& c) {
    return os << "rssi " << c.rssi << " rate " << c.rate << " mac " << c.mac << " ps " << c.ps << " radio " << c.radio
              << " msg " << c.message << " q " << c.q0 << c.q1 << c.q2 << c.q3 << " ex " << c.ex;
}

class WiFiEngineerDBTest : public ::testing::Test {
protected:
    // The decoder is declared after the host and is therefore destroyed before it, so the host
    // outlives the address handed over here.
    WiFiEngineerDBTest() { w->SetHost(&host); }
    void Line(std::string_view text, int32_t kind = kPsTrace) { w->HandleRecord(WiFiTraceRecord(text, 0, 0, kind)); }

    TimerHost host;
    std::unique_ptr<WiFiEngineerDB> w = std::make_unique<WiFiEngineerDB>();
};

constexpr Counts kNone{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
// A line of any state key adds one sample to each of the five state rings: its own values to its
// own ring and the last known values to the other four. That keeps the rings equally long, so one
// index fits all of them.
constexpr Counts kStateGroup{1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0};
// The queue lines do the same for the message size, the four queues and the extra queue. Neither
// group adds to the other.
constexpr Counts kQueueGroup{0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1};
} // namespace

// ------------------------------------------------------------------ "[WIFI]" lines

TEST_F(WiFiEngineerDBTest, EveryKeyStoresItsSamplesRepeatsItsGroupAndRestartsItsTimer) {
    struct Case {
        const char* text;
        Counts counts;
        Requests timers;
        std::function<void(const WiFiEngineerDB&)> check;
    };
    const Case cases[] = {
        {"[WIFI] RSSI_SQ: -60, 40", kStateGroup, {{140, 1000}},
         [](const WiFiEngineerDB& d) {
             // The minimum starts at 0 and the maximum at 2, so -60 becomes the new minimum and 40
             // the new maximum.
             EXPECT_EQ(d.rssiRing[0], -60);
             EXPECT_EQ(d.sqRing[0], 40);
             EXPECT_EQ(d.rssiMin, -60);
             EXPECT_EQ(d.sqMax, 40);
         }},
        {"[WIFI] RATE: 108", kStateGroup, {{140, 1000}},
         [](const WiFiEngineerDB& d) {
             // The ring holds the class that AddRate derives from the code, here 11 for 108, while
             // lastRateCode keeps the code itself.
             EXPECT_EQ(d.rateRing[0], 11);
             EXPECT_EQ(d.lastRateCode, 108);
         }},
        {"[WIFI] MAC_State: 259", kStateGroup, {{140, 1000}},
         [](const WiFiEngineerDB& d) { EXPECT_EQ(d.macStateRing[0], 3); }}, // the low 8 bits
        {"[WIFI] PS_State: 1, 2, 3, 4", kStateGroup, {{140, 1000}},
         [](const WiFiEngineerDB& d) {
             EXPECT_EQ(d.lastPsState, (std::array<uint8_t, 4>{1, 2, 3, 4}));
             EXPECT_EQ(d.psStateRing[3][0], 4);
         }},
        {"[WIFI] Radio_State: 1, 2", kStateGroup, {{140, 1000}},
         [](const WiFiEngineerDB& d) { EXPECT_EQ(d.radioStateRing[1][0], 2); }},
        {"[WIFI] MessageSize: 5, 60, 7, 8", kQueueGroup, {{142, 1000}},
         [](const WiFiEngineerDB& d) {
             EXPECT_EQ(d.messageSizeRing[1][0], 60);
             EXPECT_EQ(d.messageSizeMax, 60);
         }},
        {"[WIFI] TXQueueNumSize: 2, 1, 2, 3, 4, 5, 66", kQueueGroup, {{142, 1000}},
         [](const WiFiEngineerDB& d) {
             // The indices are the size within the line, the queue and the ring position. The
             // first number of the line is the queue, so 66, the sixth size of queue 2, is at
             // [5][2][0].
             EXPECT_EQ(d.txQueueRing[5][2][0], 66);
             EXPECT_EQ(d.lastTxQueue[0][2], 1);
             EXPECT_EQ(d.txQueueMax, (std::array<int32_t, 4>{2, 2, 66, 2}));
         }},
        // Queue 7 stores nothing of its own, yet every queue is repeated.
        {"[WIFI] TXQueueNumSize: 7, 1, 2, 3, 4, 5, 66", kQueueGroup, {{142, 1000}},
         [](const WiFiEngineerDB& d) { EXPECT_EQ(d.txQueueMax, (std::array<int32_t, 4>{2, 2, 2, 2})); }},
        {"[WIFI] TXQueueEXSize: 1, 2, 30, 4, 5, 6", kQueueGroup, {{142, 1000}},
         [](const WiFiEngineerDB& d) {
             // The line has six numbers, but the last values and the maxima cover the first four.
             // Of these, 1 and 2 do not exceed the starting maximum of 2, so just 30 and 4 raise
             // it.
             EXPECT_EQ(d.lastTxQueueEx, (std::array<int32_t, 4>{1, 2, 30, 4}));
             EXPECT_EQ(d.txQueueExMax, (std::array<int32_t, 4>{2, 2, 30, 4}));
         }},
        {"[WIFI] LastBSSFrameRXTime: 77", kNone, {},
         [](const WiFiEngineerDB& d) {
             EXPECT_EQ(d.bssFrameRxTime, 77);
             EXPECT_EQ(d.bssFrameRxTimeStamp, 5000u);
         }},
        // No blank before the key: no key matches.
        {"[WIFI]RSSI_SQ: 1, 2", kNone, {}, nullptr},
        {"[WIFI]  RSSI_SQ: 1, 2", kNone, {}, nullptr},
        {"[WIFI] rssi_sq: 1, 2", kNone, {}, nullptr},
        {"[WIFI] Unknown: 1", kNone, {}, nullptr},
        {"[WIFI] RSSI_SQ:-3 ,4", kStateGroup, {{140, 1000}}, // no blank before ',' in the format
         [](const WiFiEngineerDB& d) { EXPECT_EQ(std::make_pair(d.lastRssi, d.lastSq), std::make_pair(-3, 0)); }},
        // Numbers a line lacks count 0.
        {"[WIFI] RSSI_SQ: 7", kStateGroup, {{140, 1000}},
         [](const WiFiEngineerDB& d) {
             // A short line still counts as a full sample: the group is repeated and the timer
             // restarted, with 0 in place of the number that is not there.
             EXPECT_EQ(d.lastRssi, 7);
             EXPECT_EQ(d.lastSq, 0);
         }},
        {"[WIFI] RSSI_SQ", kStateGroup, {{140, 1000}},
         [](const WiFiEngineerDB& d) { EXPECT_EQ(d.lastRssi, 0); }},
        {"[WIFI] PS_State: 1, x, 3, 4", kStateGroup, {{140, 1000}},
         [](const WiFiEngineerDB& d) { EXPECT_EQ(d.lastPsState, (std::array<uint8_t, 4>{1, 0, 0, 0})); }},
        // Blanks in the format take any run of white space, none included.
        {"[WIFI] RSSI_SQ:-3,\t+4", kStateGroup, {{140, 1000}},
         [](const WiFiEngineerDB& d) {
             EXPECT_EQ(d.lastRssi, -3);
             EXPECT_EQ(d.lastSq, 4);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto d = std::make_unique<WiFiEngineerDB>();
        TimerHost h;
        d->SetHost(&h);
        PS_Trc_Prim record = WiFiTraceRecord(c.text, 9, 5000);
        d->HandleRecord(record);
        EXPECT_EQ(CountsOf(*d), c.counts);
        EXPECT_EQ(h.Requests(), c.timers);
        EXPECT_EQ(d->WiFiLineCount(), 1);
        if (c.check)
            c.check(*d);
    }
}

TEST_F(WiFiEngineerDBTest, OnlyTraceKindsCarryLines) {
    for (int32_t kind : {kPsTrace, kPsInternalTrace, kPsBriefTrace})
        Line("[WIFI] RATE: 4", kind);
    EXPECT_EQ(w->rateCount, 3);
    for (int32_t kind : {kPsPrimitive, kPsEmPrimitive, kPsErrorText, kPsEmpty})
        Line("[WIFI] RATE: 4", kind);
    EXPECT_EQ(w->rateCount, 3);
    EXPECT_EQ(host.Requests().size(), 3u);
}

TEST_F(WiFiEngineerDBTest, FiveSignalLinesThenSilenceRepeatUntilTheTimersStop) {
    for (int i = 0; i < 5; ++i)
        Line("[WIFI] RSSI_SQ: -40, 30");
    // Five lines give five samples per ring, not more: a line's own ring is not repeated on top of
    // its new sample.
    EXPECT_EQ(CountsOf(*w), (Counts{5, 5, 5, 5, 5, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(host.Requests(), Requests(5, {140, 1000}));
    // The timer fires once per interval of silence.
    w->OnStateTimer();
    // The timer handler adds the last values once more to the five state rings. It asks for no new
    // timer itself, as the list checked at the end shows.
    EXPECT_EQ(CountsOf(*w), (Counts{6, 6, 6, 6, 6, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(w->rssiRing[5], -40);
    w->OnQueueTimer();
    EXPECT_EQ(CountsOf(*w), (Counts{6, 6, 6, 6, 6, 1, 1, 1, 1, 1, 1}));
    // A new interval goes with the next request; a stopped capture asks for none.
    w->sampleInterval = 250;
    Line("[WIFI] MessageSize: 1, 2, 3, 4");
    // With timersStopped set, lines are still decoded and stored but request no timer. The signal
    // line below makes the seventh sample: five lines, one repeat by the timer, and this one.
    w->timersStopped = 1;
    Line("[WIFI] RSSI_SQ: -41, 30");
    Line("[VoRTP] DL-Jitter; sid=1, prebuf=3, fn=1");
    EXPECT_EQ(w->rssiCount, 7);
    Requests expected(5, {140, 1000});
    expected.emplace_back(142, 250);
    EXPECT_EQ(host.Requests(), expected);
}

TEST_F(WiFiEngineerDBTest, ResetKeepsTheIntervalTheBindingAndTheArrays) {
    Line("[WIFI] RSSI_SQ: -70, 90");
    Line("[WIFI] MessageSize: 1, 2, 3, 400");
    Line("[VoRTP] Enter UL::Start; sid=1, ts=0");
    w->sampleInterval = 300;
    w->rssiHold = w->timersStopped = w->jitterHold = 1;
    w->bssListRestart = 0;
    w->Reset();
    EXPECT_EQ(w->sampleInterval, 300);
    EXPECT_EQ(CountsOf(*w), kNone);
    // Reset puts the maximum back to 2 and the minimum to 0, not to the first sample that follows.
    // A later sample of 1 therefore changes neither.
    EXPECT_EQ(std::make_pair(w->rssiMax, w->rssiMin), std::make_pair(2, 0));
    EXPECT_EQ(std::make_pair(w->sqMax, w->sqMin), std::make_pair(2, 0));
    EXPECT_EQ(w->messageSizeMax, 2);
    EXPECT_EQ(w->txQueueMax, (std::array<int32_t, 4>{2, 2, 2, 2}));
    EXPECT_EQ(w->txQueueExMax, (std::array<int32_t, 4>{2, 2, 2, 2}));
    EXPECT_EQ(w->lastRssi, 0);
    EXPECT_EQ(w->rssiHold + w->timersStopped + w->jitterHold, 0);
    EXPECT_EQ(w->bssListRestart, 1);
    EXPECT_TRUE(w->eventMap.empty());
    EXPECT_TRUE(w->sessionMap.empty());
    // The counts hide old samples; the arrays keep them.
    EXPECT_EQ(w->rssiRing[0], -70);
}

// ------------------------------------------------------------------ rings

TEST(WiFiRingTest, RateClasses) {
    // The classes do not rise with the code: 22 gives 3 but 12 gives 4. Codes with no class of
    // their own, such as 2 and 109, give 0. The whole code is compared, so 256 + 4 is not taken
    // for 4.
    const std::pair<int32_t, uint16_t> cases[] = {{4, 1},  {11, 2}, {22, 3},  {12, 4},   {18, 5},   {24, 6},
                                                  {36, 7}, {48, 8}, {72, 9},  {96, 10},  {108, 11}, {2, 0},
                                                  {0, 0},  {-4, 0}, {109, 0}, {256 + 4, 0}};
    auto w = std::make_unique<WiFiEngineerDB>();
    for (const auto& [code, rateClass] : cases) {
        w->AddRate(code);
        // One decoder takes all the codes, so the newest sample is at count - 1. That holds while
        // the 16 cases stay below the ring's 400 positions.
        EXPECT_EQ(w->rateRing[static_cast<size_t>(w->rateCount - 1)], rateClass) << code;
        // The last code is kept even when it has no class, cut to 16 bits: -4 becomes 65532.
        EXPECT_EQ(w->lastRateCode, static_cast<uint16_t>(code));
    }
}

TEST(WiFiRingTest, WindowOfEveryRing) {
    // Each ring: its adder and its control words (start, write, count).
    struct Ring {
        const char* name;
        int32_t size;
        std::function<void(WiFiEngineerDB&)> add;
        // The getters of the 400-position rings hand out no write position, so those entries read
        // the write member directly and fill a[1] from it.
        std::function<std::array<int32_t, 3>(const WiFiEngineerDB&)> words;
    };
    const Ring rings[] = {
        {"signal", 1600, [](WiFiEngineerDB& d) { d.AddRssiSq(1, 2); },
         [](const WiFiEngineerDB& d) {
             std::array<int32_t, 3> a{};
             d.GetRssiSqRing(a[0], a[1], a[2]);
             return a;
         }},
        {"rate", 400, [](WiFiEngineerDB& d) { d.AddRate(4); },
         [](const WiFiEngineerDB& d) {
             std::array<int32_t, 3> a{};
             d.GetRateRing(a[0], a[2]);
             a[1] = d.rateWrite;
             return a;
         }},
        {"mac", 400, [](WiFiEngineerDB& d) { d.AddMacState(1); },
         [](const WiFiEngineerDB& d) {
             std::array<int32_t, 3> a{};
             d.GetMacStateRing(a[0], a[2]);
             a[1] = d.macWrite;
             return a;
         }},
        {"ps", 400, [](WiFiEngineerDB& d) { d.AddPsState(1, 2, 3, 4); },
         [](const WiFiEngineerDB& d) {
             std::array<int32_t, 3> a{};
             d.GetPsStateRing(a[0], a[2]);
             a[1] = d.psWrite;
             return a;
         }},
        {"radio", 400, [](WiFiEngineerDB& d) { d.AddRadioState(1, 2); },
         [](const WiFiEngineerDB& d) {
             std::array<int32_t, 3> a{};
             d.GetRadioStateRing(a[0], a[2]);
             a[1] = d.radioWrite;
             return a;
         }},
        {"message size", 1600, [](WiFiEngineerDB& d) { d.AddMessageSize(1, 2, 3, 4); },
         [](const WiFiEngineerDB& d) {
             std::array<int32_t, 3> a{};
             d.GetMessageSizeRing(a[0], a[1], a[2]);
             return a;
         }},
        {"queue 3", 1600, [](WiFiEngineerDB& d) { d.AddTxQueueSize(3, 1, 2, 3, 4, 5, 6); },
         [](const WiFiEngineerDB& d) {
             std::array<int32_t, 3> a{};
             d.GetTxQueueRing(3, a[0], a[1], a[2]);
             return a;
         }},
        {"extra queue", 1600, [](WiFiEngineerDB& d) { d.AddTxQueueExSize(1, 2, 3, 4); },
         [](const WiFiEngineerDB& d) {
             std::array<int32_t, 3> a{};
             d.GetTxQueueExRing(a[0], a[1], a[2]);
             return a;
         }},
    };
    for (const Ring& r : rings) {
        SCOPED_TRACE(r.name);
        auto w = std::make_unique<WiFiEngineerDB>();
        for (int i = 0; i < 200; ++i)
            r.add(*w);
        // The window spans the last 200 samples, so up to 200 samples it starts at 0; the next one
        // moves the start to 1.
        EXPECT_EQ(r.words(*w), (std::array<int32_t, 3>{0, 200, 200}));
        r.add(*w);
        EXPECT_EQ(r.words(*w), (std::array<int32_t, 3>{1, 201, 201}));
        // Brings the total to 1601. In the ring of 1600 the writer is at 1601 - 1600 = 1 and the
        // window starts at 1 - 200 + 1600 = 1401; in the ring of 400 the writer is at 1601 - 4 *
        // 400 = 1 and the start is 1 - 200 + 400 = 201. The count itself does not wrap.
        for (int i = 201; i < 1601; ++i)
            r.add(*w);
        // 1601 samples: the short ring wrapped four times, the long one
        // once; both windows end at the writer.
        if (r.size == 1600)
            EXPECT_EQ(r.words(*w), (std::array<int32_t, 3>{1401, 1, 1601}));
        else
            EXPECT_EQ(r.words(*w), (std::array<int32_t, 3>{201, 1, 1601}));
    }
}

TEST(WiFiRingTest, AHeldSignalWindowStaysUntilTheWriterReachesIt) {
    auto w = std::make_unique<WiFiEngineerDB>();
    for (int i = 0; i < 300; ++i)
        w->AddRssiSq(i, 0);
    EXPECT_EQ(w->rssiStart, 100);
    // The hold freezes the start at 100 while samples are still written. After 1399 more the
    // writer is at 300 + 1399 - 1600 = 99, the last position before the window.
    w->rssiHold = 1;
    for (int i = 0; i < 1399; ++i)
        w->AddRssiSq(i, 0);
    EXPECT_EQ(w->rssiWrite, 99);
    EXPECT_EQ(w->rssiStart, 100);
    // Even when held, the start must give way once the writer stands on it, so from here each
    // sample pushes it one further: to 101, then to 102.
    w->AddRssiSq(0, 0); // write reaches start
    EXPECT_EQ(w->rssiStart, 101);
    w->AddRssiSq(0, 0);
    EXPECT_EQ(w->rssiStart, 102);
    w->rssiHold = 0;
    w->AddRssiSq(0, 0);
    // Released: back to 200 behind the writer (write 102).
    EXPECT_EQ(w->rssiStart, 1502);
}

TEST(WiFiRingTest, SignalExtremesAndRepeaters) {
    auto w = std::make_unique<WiFiEngineerDB>();
    w->AddRssiSq(-80, 1);
    w->AddRssiSq(5, 90);
    EXPECT_EQ(std::make_tuple(w->rssiMax, w->rssiMin, w->sqMax, w->sqMin), std::make_tuple(5, -80, 90, 0));
    w->RepeatRssiSq();
    EXPECT_EQ(std::make_pair(w->rssiRing[2], w->sqRing[2]), std::make_pair(5, 90));
    w->AddTxQueueSize(1, 1, 2, 3, 4, 5, 6);
    w->RepeatTxQueueSize(1);
    w->RepeatTxQueueSize(4); // no such queue
    w->RepeatTxQueueSize(-1);
    // AddTxQueueSize and its repeater touch one queue only; the rest of the group is added when a
    // line is handled. Queue numbers 4 and -1 are ignored rather than used as an index.
    EXPECT_EQ(w->txQueueCount, (std::array<int32_t, 4>{0, 2, 0, 0}));
    EXPECT_EQ(w->txQueueRing[5][1][1], 6);
    int32_t s = 9, wr = 9, c = 9;
    w->GetTxQueueRing(4, s, wr, c);
    EXPECT_EQ(std::make_tuple(s, wr, c), std::make_tuple(0, 0, 0));
}

TEST(WiFiLineScannerTest, ReadsAsTheCScannerDoes) {
    struct Case {
        const char* text;
        const char* format;
        int stored;
        std::vector<int32_t> numbers;
    };
    // Scanning stops at the first mismatch and the numbers stored before it stay, so "a: 1; 2"
    // gives 1. One sign is taken, so "+-1" is no number. 4294967297 is 2 to the 32nd plus 1 and
    // leaves 1. Empty text gives 0, where the sscanf of C returns EOF.
    const Case cases[] = {
        {"a: 1, 2", "a: %d, %d", 2, {1, 2}},
        {"a:1,2", "a: %d, %d", 2, {1, 2}},
        {"a: 1; 2", "a: %d, %d", 1, {1, 0}},
        {"a: -", "a: %d", 0, {0}},
        {"a: +-1", "a: %d", 0, {0}},
        {"b: 1", "a: %d", 0, {0}},
        {"a: 4294967297", "a: %d", 1, {1}},       // cut to 32 bits
        {"a: 99999999999999999999999", "a: %d", 1, {}}, // some value, no overflow
        {"", "a: %d", 0, {0}},
        {"a: 12abc", "a: %d, %d", 1, {12, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<int32_t> numbers(c.numbers.size(), 0);
        int32_t one = 0;
        int32_t* out = numbers.empty() ? &one : numbers.data();
        EXPECT_EQ(ScanWiFiLine(c.text, c.format, out, numbers.empty() ? 1 : static_cast<int>(numbers.size())),
                  c.stored);
        EXPECT_EQ(numbers, c.numbers);
    }
}
