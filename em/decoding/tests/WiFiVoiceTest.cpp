// The voice-over-RTP session timeline of the WiFi decoder: the "[VoRTP]"
// forms, the sessions' rings, the voice timer, and the decoder's thread rule.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "WiFiEngineerDB.h"
#include "WiFiRecords.h"
#include "WiFiTestHost.h"

namespace {
// A session's four ring counts: jitter, arrival, overrun, prebuffer.
using RingCounts = std::array<int32_t, 4>;

// Reads the counts through the getters, so it also works for a sid that has no session, where all
// four are 0.
RingCounts CountsOf(const WiFiEngineerDB& w, int32_t sid) {
    RingCounts c{};
    int32_t start = 0, write = 0;
    w.GetJitterRing(sid, start, write, c[0]);
    w.GetArrivalRing(sid, start, c[1]);
    w.GetOverrunRing(sid, start, write, c[2]);
    w.GetPrebufferRing(sid, start, c[3]);
    return c;
}

class WiFiVoiceTest : public ::testing::Test {
protected:
    WiFiVoiceTest() { w->SetHost(&host); }
    void Line(std::string_view text, uint32_t timeStamp = 0) { w->HandleRecord(WiFiTraceRecord(text, timeStamp)); }
    // The at() call throws when the session is missing, so a test fails there instead of creating
    // an empty session by looking.
    const VoRTPSession& Session(int32_t sid) { return w->sessionMap.at(sid); }

    WiFiTimerHost host;
    std::unique_ptr<WiFiEngineerDB> w = std::make_unique<WiFiEngineerDB>();
};
} // namespace

TEST_F(WiFiVoiceTest, EveryFormOnAnExistingSession) {
    struct Case {
        const char* text;
        RingCounts rings; // of session 3, which exists with no samples
        size_t events, ulPackets, dlPackets;
        TimerRequests timers;
    };
    // Samples come from the arrival and jitter lines alone; such a line adds one to each of the
    // four rings and restarts timer 141. The enter lines give events and the packet lines give
    // packets, so an arrival line gives both a packet and samples. A form that is not known leaves
    // just the line count behind.
    const Case cases[] = {
        {"[VoRTP] Enter UL::Start; sid=3, ts=9", {0, 0, 0, 0}, 1, 0, 0, {}},
        {"[VoRTP] Enter UL::Stop; sid=3", {0, 0, 0, 0}, 1, 0, 0, {}},
        {"[VoRTP] Enter DL::Start; sid=3", {0, 0, 0, 0}, 1, 0, 0, {}},
        {"[VoRTP] Enter DL::Stop; sid=3", {0, 0, 0, 0}, 1, 0, 0, {}},
        {"[VoRTP] Enter Nothing; sid=3", {0, 0, 0, 0}, 0, 0, 0, {}},
        {"[VoRTP] UL-Born; sid=3, ts=1, type=2, payload_sz=3, m=4", {0, 0, 0, 0}, 0, 1, 0, {}},
        {"[VoRTP] UL-Sent; sid=3, ts=1, type=2, payload_sz=3, m=4", {0, 0, 0, 0}, 0, 1, 0, {}},
        {"[VoRTP] UL-Other; sid=3", {0, 0, 0, 0}, 0, 0, 0, {}},
        {"[VoRTP] DL-Play; sid=3, seq=1, ts=2, type=3, payload_sz=4, pt=5, m=6", {0, 0, 0, 0}, 0, 0, 1, {}},
        {"[VoRTP] DL-Arrival; sid=3, seq=1, ts=2, type=3, payload_sz=4, pt=5, m=6", {1, 1, 1, 1}, 0, 0, 1,
         {{141, 1000}}},
        {"[VoRTP] DL-Other; sid=3", {0, 0, 0, 0}, 0, 0, 0, {}},
        {"[VoRTP] DL-Jitter; sid=3, overrun=2", {1, 1, 1, 1}, 0, 0, 0, {{141, 1000}}},
        // A prebuffer line repeats the other three rings, then adds its own.
        {"[VoRTP] DL-Jitter; sid=3, prebuf=5, fn=7", {1, 1, 1, 1}, 0, 0, 0, {{141, 1000}}},
        {"[VoRTP] DL-Jitter; sid=3, depth=4, curJit=5, old_ts=160, new_ts=320", {1, 1, 1, 1}, 0, 0, 0,
         {{141, 1000}}},
        {"[VoRTP] DL-Jitter; sid=3, nothing=1", {0, 0, 0, 0}, 0, 0, 0, {}},
        {"[VoRTP]Enter UL::Start; sid=3", {0, 0, 0, 0}, 0, 0, 0, {}},
        {"[VoRTP] Other", {0, 0, 0, 0}, 0, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto d = std::make_unique<WiFiEngineerDB>();
        WiFiTimerHost h;
        d->SetHost(&h);
        d->sessionMap.try_emplace(3);
        d->HandleRecord(WiFiTraceRecord(c.text, 77));
        EXPECT_EQ(CountsOf(*d, 3), c.rings);
        EXPECT_EQ(d->eventMap.size(), c.events);
        EXPECT_EQ(d->sessionMap.size(), 1u);
        EXPECT_EQ(d->sessionMap.at(3).ulPackets.size(), c.ulPackets);
        EXPECT_EQ(d->sessionMap.at(3).dlPackets.size(), c.dlPackets);
        EXPECT_EQ(h.Requests(), c.timers);
        // The prefix alone counts, so "[VoRTP]Enter UL::Start" is counted although the missing
        // blank keeps it from matching a form.
        EXPECT_EQ(d->VoiceLineCount(), std::string_view(c.text).starts_with("[VoRTP]") ? 1 : 0);
    }
}

TEST_F(WiFiVoiceTest, JitterSamplesAreTheLow16BitsOfDepthJitterAndStep) {
    w->sessionMap.try_emplace(3);
    // The third sample is the step between the two time stamps divided by 8: (320 - 160) / 8 = 20.
    Line("[VoRTP] DL-Jitter; sid=3, depth=4, curJit=5, old_ts=160, new_ts=320");
    const VoRTPSession& s = Session(3);
    EXPECT_EQ(std::make_tuple(s.depthRing[0], s.curJitRing[0], s.tsStepRing[0]), std::make_tuple(4, 5, 20));
    Line("[VoRTP] DL-Jitter; sid=3, depth=70000, curJit=-2, old_ts=320, new_ts=310");
    // (310 - 320) / 8 is -1 (toward zero), kept as 65535.
    EXPECT_EQ(std::make_tuple(s.depthRing[1], s.curJitRing[1], s.tsStepRing[1]),
              std::make_tuple(70000 - 65536, 65534, 65535));
    // The maxima compare the samples as signed: -2 and -1 raise nothing.
    EXPECT_EQ(std::make_tuple(s.depthMax, s.curJitMax, s.tsStepMax), std::make_tuple(4464, 5, 20));
    // Time stamps whose difference leaves 32 bits.
    Line("[VoRTP] DL-Jitter; sid=3, depth=1, curJit=1, old_ts=-2147483648, new_ts=2147483647");
    // The difference is taken in more than 32 bits: 4294967295 / 8 is 536870911, whose low 16 bits
    // are 65535. In 32 bits it would wrap to -1 and the step would be 0.
    EXPECT_EQ(s.tsStepRing[2], static_cast<uint16_t>(4294967295LL / 8));
}

TEST_F(WiFiVoiceTest, ABackwardTimeStampStepIsNegativeAndLeavesTheMaximum) {
    w->sessionMap.try_emplace(3);
    Line("[VoRTP] DL-Jitter; sid=3, depth=1, curJit=1, old_ts=1000, new_ts=1480");
    Line("[VoRTP] DL-Jitter; sid=3, depth=1, curJit=1, old_ts=1480, new_ts=1000");
    const VoRTPSession& s = Session(3);
    EXPECT_EQ(static_cast<int16_t>(s.tsStepRing[0]), 60);
    // Kept in 16 unsigned bits, -60 reads as 65476; a reader must cast it back to a signed type to
    // get the direction.
    EXPECT_EQ(static_cast<int16_t>(s.tsStepRing[1]), -60);
    EXPECT_EQ(s.tsStepMax, 60);
    Line("[VoRTP] DL-Jitter; sid=3, overrun=-3");
    EXPECT_EQ(s.overrunMax, 2);
}

TEST_F(WiFiVoiceTest, AJitterLineForAnUnknownSessionStillRestartsTheVoiceTimer) {
    Line("[VoRTP] DL-Jitter; sid=9, depth=4, curJit=5, old_ts=160, new_ts=320");
    Line("[VoRTP] DL-Jitter; sid=9, overrun=1");
    EXPECT_TRUE(w->sessionMap.empty());
    // Jitter lines do not make a session as start and packet lines do, yet each one asks for the
    // voice timer.
    EXPECT_EQ(host.Requests(), (TimerRequests{{141, 1000}, {141, 1000}}));
    EXPECT_EQ(CountsOf(*w, 9), (RingCounts{0, 0, 0, 0}));
}

TEST_F(WiFiVoiceTest, ASecondUplinkStartEmptiesTheSession) {
    Line("[VoRTP] Enter UL::Start; sid=5, ts=0");
    Line("[VoRTP] Enter DL::Start; sid=5");
    Line("[VoRTP] UL-Sent; sid=5, ts=1, type=0, payload_sz=160, m=0");
    Line("[VoRTP] DL-Arrival; sid=5, seq=1, ts=2, type=0, payload_sz=160, pt=0, m=1");
    Line("[VoRTP] DL-Jitter; sid=5, depth=4, curJit=5, old_ts=160, new_ts=320");
    // The arrival line and the jitter line each add one sample to each ring.
    EXPECT_EQ(CountsOf(*w, 5), (RingCounts{2, 2, 2, 2}));
    // A start for a session whose uplink is already active begins it afresh: packets, rings,
    // maxima and the downlink flag all go back to their initial state.
    Line("[VoRTP] Enter UL::Start; sid=5, ts=3");
    const VoRTPSession& s = Session(5);
    EXPECT_EQ(std::make_pair(s.ulActive, s.dlActive), std::make_pair(uint8_t{1}, uint8_t{0}));
    EXPECT_TRUE(s.ulPackets.empty());
    EXPECT_TRUE(s.dlPackets.empty());
    EXPECT_EQ(CountsOf(*w, 5), (RingCounts{0, 0, 0, 0}));
    EXPECT_EQ(std::make_tuple(s.depthMax, s.overrunMax, s.lastDepth), std::make_tuple(2, 2, 0));
    // A downlink start on a session whose downlink is not active keeps it.
    Line("[VoRTP] UL-Born; sid=5, ts=1, type=0, payload_sz=160, m=0");
    // The restart above cleared the downlink flag, so this start finds it inactive and just sets
    // it; the packet and ulActive stay.
    Line("[VoRTP] Enter DL::Start; sid=5");
    EXPECT_EQ(s.ulPackets.size(), 1u);
    EXPECT_EQ(std::make_pair(s.ulActive, s.dlActive), std::make_pair(uint8_t{1}, uint8_t{1}));
}

TEST_F(WiFiVoiceTest, PacketsMakeTheirSessionAndLinkToTheJitterTimeline) {
    Line("[VoRTP] DL-Play; sid=8, seq=11, ts=12, type=13, payload_sz=14, pt=15, m=16", 500);
    ASSERT_EQ(w->sessionMap.count(8), 1u);
    const VoRTPSession& s = Session(8);
    // A packet line makes a missing session but marks neither direction active; that takes a start
    // line.
    EXPECT_EQ(std::make_pair(s.ulActive, s.dlActive), std::make_pair(uint8_t{0}, uint8_t{0}));
    const VoRTPDlPacket& p = s.dlPackets.at(0);
    EXPECT_EQ(p.label, "Play");
    // Each number field has its own value, 11 to 16, so two swapped fields would show. The link is
    // 0 because the rings are still empty.
    EXPECT_EQ(std::make_tuple(p.timeStamp, p.seq, p.ts, p.type, p.payload_sz, p.pt, p.m, p.link),
              std::make_tuple(500u, 11, 12, 13, 14, 15, 16, 0));
    Line("[VoRTP] DL-Jitter; sid=8, depth=1, curJit=1, old_ts=0, new_ts=8");
    Line("[VoRTP] DL-Jitter; sid=8, depth=1, curJit=1, old_ts=0, new_ts=8");
    Line("[VoRTP] DL-Arrival; sid=8, seq=12, ts=13, type=0, payload_sz=160, pt=0, m=1");
    EXPECT_EQ(s.dlPackets.at(1).label, "Arrival");
    // Two jitter lines have put two samples in each ring, so the link is 2, the index of the
    // sample that this arrival line itself adds. The packet must therefore take its link before
    // the rings are fed.
    EXPECT_EQ(s.dlPackets.at(1).link, 2);
    EXPECT_EQ(s.arrivalRing[s.arrivalCount - 1], 1);
    // An arrival line of a new sid makes the session, then feeds its rings.
    Line("[VoRTP] DL-Arrival; sid=4, seq=1, ts=2, type=0, payload_sz=160, pt=0, m=1");
    EXPECT_EQ(CountsOf(*w, 4), (RingCounts{1, 1, 1, 1}));
    EXPECT_EQ(Session(4).arrivalRing[0], 1);
    Line("[VoRTP] UL-Born; sid=4, ts=21, type=22, payload_sz=23, m=24", 600);
    const VoRTPUlPacket& u = Session(4).ulPackets.at(0);
    EXPECT_EQ(std::make_tuple(u.label, u.timeStamp, u.ts, u.type, u.payload_sz, u.m),
              std::make_tuple(std::string("Born"), 600u, 21, 22, 23, 24));
}

TEST_F(WiFiVoiceTest, EventsAreNumberedAcrossSessionsAndALineWithoutSidSpeaksOfSessionZero) {
    Line("[VoRTP] Enter UL::Start; sid=1, ts=0", 10);
    Line("[VoRTP] Enter DL::Start; sid=2", 11);
    Line("[VoRTP] Enter UL::Stop; sid=1", 12);
    Line("[VoRTP] Enter DL::Stop", 13);
    // Event keys run from 0 in order of arrival across all sessions, so key 2 is the uplink stop
    // of session 1, which came after the start of session 2.
    ASSERT_EQ(w->eventMap.size(), 4u);
    const char* labels[] = {"UL start", "DL start", "UL stop", "DL stop"};
    const int32_t sids[] = {1, 2, 1, 0};
    for (int32_t i = 0; i < 4; ++i) {
        const VoRTPEvent& e = w->eventMap.at(i);
        EXPECT_EQ(e.label, labels[i]);
        EXPECT_EQ(e.sid, sids[i]);
        EXPECT_EQ(e.timeStamp, static_cast<uint32_t>(10 + i));
    }
    // Stops end nothing; a start line without sid starts session 0.
    EXPECT_EQ(w->sessionMap.size(), 2u);
    Line("[VoRTP] Enter UL::Start");
    EXPECT_EQ(Session(0).ulActive, 1);
}

TEST_F(WiFiVoiceTest, TheVoiceTimerRepeatsEverySessionAndHeldWindowsStayStill) {
    for (int32_t sid : {2, 1}) {
        Line("[VoRTP] Enter DL::Start; sid=" + std::to_string(sid));
        Line("[VoRTP] DL-Jitter; sid=" + std::to_string(sid) + ", overrun=" + std::to_string(sid * 10));
    }
    // One call repeats the last values of each session in its own rings, bringing the one sample
    // of the jitter line to two.
    w->OnVoiceTimer();
    EXPECT_EQ(CountsOf(*w, 1), (RingCounts{2, 2, 2, 2}));
    EXPECT_EQ(CountsOf(*w, 2), (RingCounts{2, 2, 2, 2}));
    EXPECT_EQ(Session(2).overrunRing[1], 20);
    for (int i = 0; i < 300; ++i)
        w->OnVoiceTimer();
    int32_t start = 0, write = 0, count = 0;
    w->GetOverrunRing(1, start, write, count);
    // There are 2 + 300 = 302 samples, and the window starts 200 behind the writer, at 102.
    EXPECT_EQ(std::make_tuple(start, write, count), std::make_tuple(102, 302, 302));
    // Holding the overrun window stops its start at 102 while the writer goes on to 312; the
    // jitter and arrival windows still follow, to 312 - 200 = 112.
    w->overrunHold = 1;
    for (int i = 0; i < 10; ++i)
        w->OnVoiceTimer();
    w->GetOverrunRing(1, start, write, count);
    EXPECT_EQ(std::make_pair(start, write), std::make_pair(102, 312));
    w->GetJitterRing(1, start, write, count);
    EXPECT_EQ(std::make_pair(start, write), std::make_pair(112, 312)); // not held
    w->GetArrivalRing(1, start, count);
    EXPECT_EQ(start, 112);
}

// ------------------------------------------------------------------ threads

TEST(WiFiThreadTest, LinesTimersReadersAndResetsRunTogether) {
    auto w = std::make_unique<WiFiEngineerDB>();
    WiFiTimerHost host;
    w->SetHost(&host);
    std::atomic<bool> done{false};
    std::thread feeder([&] {
        for (int second = 0; second < 300; ++second) {
            for (const std::string& line : WiFiSecondOfLines(second))
                w->HandleRecord(WiFiTraceRecord(line));
        }
        done = true;
    });
    int rounds = 0;
    while (!done || rounds < 10) {
        w->OnStateTimer();
        w->OnVoiceTimer();
        w->OnQueueTimer();
        int32_t start = 0, write = 0, count = 0;
        w->GetRssiSqRing(start, write, count);
        EXPECT_LT(start, WiFiEngineerDB::kLongRing);
        w->GetJitterRing(1, start, write, count);
        // The walk over sessionMap needs the lock because the feeder may add or change sessions
        // meanwhile. The check inside is an EXPECT, which goes on after a failure; an ASSERT would
        // return with the lock still held.
        w->Lock();
        for (const auto& [sid, session] : w->sessionMap)
            EXPECT_LE(session.dlPackets.size(), 600u);
        w->Unlock();
        if (++rounds % 50 == 0)
            w->Reset();
    }
    // The join comes before the final counts so that the feeder's last lines are in; a thread
    // object must also be joined before it is destroyed.
    feeder.join();
    // The resets during the run must not clear the line counters: 300 seconds of nine and six
    // lines give 2700 and 1800 in full.
    EXPECT_EQ(w->WiFiLineCount(), 300 * 9);
    EXPECT_EQ(w->VoiceLineCount(), 300 * 6);
}
