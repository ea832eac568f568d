// The simulated target's engineering-mode reports through a decoder: the
// graph's radio series and the received-level history get values of a live
// network, moving from report to report, on one continuous frame axis.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "EmTestDb.h"
#include "SimEmReports.h"

namespace {
struct SimulatedEm {
    SimulatedEm() {
        decl.Declare({{TestDecl::Enum, "module_type", "MOD_NIL, MOD_RRC, MOD_MM"}});
        decl.LoadInto(db);
        sim = std::make_unique<SimEmReports>(db);
    }
    // Reports 0 to count - 1 as the target sends them, kPerSecond a second.
    void Feed(EMInfoDecoder& decoder, uint64_t count) const { FeedRange(*sim, decoder, 0, count); }
    // Reports [from, to).
    static void FeedRange(const SimEmReports& sims, EMInfoDecoder& decoder, uint64_t from, uint64_t to) {
        const SimEmReports* sim = &sims;
        for (uint64_t n = from; n < to; ++n) {
            Bytes local, peer;
            sim->Report(n, local, peer);
            const double seconds = static_cast<double>(n) / SimEmReports::kPerSecond;
            PS_Trc_Prim r;
            r.kind = kPsEmPrimitive;
            r.srcModId = sim->Module();
            r.timeStamp = SimEmReports::FrameAt(seconds);
            r.time = 133000000000000000ull + static_cast<uint64_t>(seconds * 1e7);
            r.SetLocalParam(local.data(), static_cast<uint16_t>(local.size()));
            r.SetPeerMsg(peer.data(), static_cast<uint16_t>(peer.size()));
            decoder.Dispatch(r);
        }
    }
    EmTestDb em;
    TestTargetDb& decl = em.decl;
    TargetTypeDB db;
    std::unique_ptr<SimEmReports> sim;
};
} // namespace

TEST(SimulatedEmReports, RadioSeriesLieInTheirRangesAndMove) {
    const SimulatedEm s;
    ASSERT_TRUE(s.sim->Ready());
    EMInfoDecoder decoder;
    decoder.SetSourceModules(0, {static_cast<int32_t>(s.sim->Module())});
    decoder.SetDatabase(&s.db);
    const uint64_t rounds = 30;
    s.Feed(decoder, rounds * s.sim->Kinds().size());
    const EmHistoryMap h = decoder.CopyHistory();

    constexpr int32_t kDb = 4096;
    struct Case {
        int32_t series;
        const char* label;
        int32_t low, high;
    };
    const Case cases[] = {
        {5, "10700/33", -110 * kDb, -60 * kDb},  // RSCP of the active set
        {19, "10700/33", -25 * kDb, 0},          // its Ec/N0
        {9, "10700/120", -110 * kDb, -60 * kDb}, // RSCP of the monitored cell
        {6, "10700/33", 0, 40 * kDb},            // Srxlev of the serving cell
        {2, "Max BLER", 0, 1000},                // bad blocks per 1000
        {3, "Min BLER", 0, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.series) + " " + c.label);
        const auto item = h.Items().find(c.series);
        ASSERT_NE(item, h.Items().end());
        const auto curve = item->second.find(c.label);
        ASSERT_NE(curve, item->second.end());
        // One curve per cell: the labels do not change from report to report.
        EXPECT_EQ(item->second.size(), 1u);
        const std::vector<EmHistorySample>& samples = curve->second;
        ASSERT_GE(samples.size(), rounds);
        std::set<int32_t> values;
        for (size_t i = 0; i < samples.size(); ++i) {
            EXPECT_GE(samples[i].value, c.low) << i;
            EXPECT_LE(samples[i].value, c.high) << i;
            if (i > 0) {
                EXPECT_GE(samples[i].x, samples[i - 1].x) << i;
            }
            values.insert(samples[i].value);
        }
        EXPECT_GE(values.size(), 5u) << "the curve hardly moves";
    }
    // The reports' frames run on like a target's: one segment, and the x axis
    // reads frame numbers.
    ASSERT_EQ(h.Segments().size(), 1u);
    const int32_t first = h.FrameNumberAt(h.FirstX());
    EXPECT_GE(first, 0);
    EXPECT_EQ(h.FrameNumberAt(h.LastX()) - first, h.LastX() - h.FirstX());
    const double seconds = static_cast<double>((rounds - 1) * s.sim->Kinds().size()) / SimEmReports::kPerSecond;
    EXPECT_GE(h.LastX() - h.FirstX(), static_cast<int32_t>(SimEmReports::FrameAt(seconds)));
}

TEST(SimulatedEmReports, MeasurementReportsFillTheServingCellAndSixNeighbours) {
    const SimulatedEm s;
    EMInfoDecoder decoder;
    decoder.SetSourceModules(0, {static_cast<int32_t>(s.sim->Module())});
    decoder.SetDatabase(&s.db);
    const uint64_t rounds = 20;
    s.Feed(decoder, rounds * s.sim->Kinds().size());
    const EMInfoDecoder::RingState state = decoder.MeasurementRingState();
    EXPECT_EQ(state.count, static_cast<int32_t>(rounds));
    const EMInfoDecoder::MeasurementRing ring = decoder.CopyMeasurementRing();
    // Quarter dBm inside the history chart's -450 to -50; series 7 to 10 stay
    // empty.
    for (size_t series = 0; series < ring.size(); ++series) {
        SCOPED_TRACE(series);
        std::set<int32_t> levels, arfcns;
        for (int32_t i = 0, slot = state.start; i < state.count; ++i, slot = EMInfoDecoder::NextMeasurementSlot(slot)) {
            const EMInfoDecoder::RingSample& sample = ring[series][static_cast<size_t>(slot)];
            levels.insert(sample.level);
            arfcns.insert(sample.arfcn);
        }
        if (series > 6) {
            EXPECT_EQ(levels, std::set<int32_t>{0});
            continue;
        }
        EXPECT_GE(*levels.begin(), -450);
        EXPECT_LE(*levels.rbegin(), -50);
        EXPECT_GT(levels.size(), rounds / 3);
        ASSERT_EQ(arfcns.size(), 1u);
        EXPECT_NE(*arfcns.begin(), 0);
    }
}

TEST(SimulatedEmReports, EveryKindOfTheDecodersTableIsSentAndDecodes) {
    const SimulatedEm s;
    EXPECT_EQ(s.sim->Kinds().size(), EmReportKinds().size());
    EMInfoDecoder decoder;
    decoder.SetSourceModules(0, {static_cast<int32_t>(s.sim->Module())});
    decoder.SetDatabase(&s.db);
    decoder.Reset(3, 2);
    s.Feed(decoder, 3 * s.sim->Kinds().size());
    for (const std::string& kind : EmReportKinds()) {
        const int index = EMInfoDecoder::KindIndex(kind);
        ASSERT_GE(index, 0) << kind;
        EXPECT_EQ(decoder.KindReportCount(index), 3) << kind;
    }
}

// What the pages that had no report before show, and that it moves: the
// measurement rules, the RLC and HS-DSCH events, the FLC pools, the PDP
// contexts, the SIB reading and the PLMN list, the video call's bit rates.
TEST(SimulatedEmReports, LayerTwoNasAndVideoPagesGetMovingValues) {
    const SimulatedEm s;
    EMInfoDecoder decoder;
    decoder.SetSourceModules(0, {static_cast<int32_t>(s.sim->Module())});
    decoder.SetDatabase(&s.db);
    decoder.Reset(3, 2);
    const uint64_t rounds = 12;
    std::set<int32_t> sx, received, pools;
    for (uint64_t r = 0; r < rounds; ++r) {
        SimulatedEm::FeedRange(*s.sim, decoder, r * s.sim->Kinds().size(), (r + 1) * s.sim->Kinds().size());
        const EmValueGroups g = decoder.CopyGroups();
        sx.insert(g.csceMeasRule.sx);
        received.insert(static_cast<int32_t>(g.sib3g.current.received_Sib_Type));
        pools.insert(decoder.CopyFlcPoolStatus().at(0));
        EXPECT_TRUE(g.csceMeasRule.is_s_intra_search_valid);
        EXPECT_EQ(g.csceMeasRule.s_intra_search_value, 12);
        EXPECT_EQ(g.memeEvent1.num_event_info, 2);
        EXPECT_EQ(g.memeEvent1.em_event_info[1].TimeToTrigger, 640);
        ASSERT_EQ(g.csceMultiplePlmn.multi_plmn_count, 2);
        EXPECT_EQ(g.csceMultiplePlmn.multi_plmn_id[1].mnc2, 7);
        EXPECT_EQ(g.sib3g.current.uarfcn_DL, 10700);
        EXPECT_EQ(g.sib3g.current.Sib_Scheduled, 0x7FFu);
        ASSERT_EQ(g.sm.pdp[0].nsapi, 5);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(g.sm.pdp[0].apn.data())), "internet");
        EXPECT_EQ(g.sm.pdp[1].human_readable_neg_max_bitrate_down_lnk, 384u);
    }
    EXPECT_GE(sx.size(), 4u);
    EXPECT_GE(received.size(), 4u);
    EXPECT_EQ(pools, (std::set<int32_t>{1, 2, 3}));
    EXPECT_EQ(decoder.GetFlcPoolStatusText(2), "FLC_POOL_STATUS_NORMAL");

    const EmListRecords lists = decoder.CopyLists();
    ASSERT_EQ(lists.urlcEvents.size(), rounds);
    ASSERT_EQ(lists.hsdschReconfigEvents.size(), rounds);
    std::set<int32_t> actions, reconfigs, stamps;
    for (const UrlcEventRecord& e : lists.urlcEvents) {
        actions.insert(e.rlc_action);
        stamps.insert(e.time_stamp);
        EXPECT_EQ(e.rlc_parameter.pdu_Size, 336);
    }
    for (const HsdschReconfigRecord& h : lists.hsdschReconfigEvents)
        reconfigs.insert(h.reconfig_info[0]);
    EXPECT_EQ(actions.size(), 8u);
    EXPECT_EQ(reconfigs.size(), 8u);
    EXPECT_EQ(stamps.size(), rounds) << "every event at its own time";

    // The rate charts plot kbit/s: every sample is at least a few, and they move.
    const VtRings rings = decoder.CopyVtRings();
    for (int ring = 0; ring < VtRings::kRings; ++ring) {
        SCOPED_TRACE(ring);
        EXPECT_EQ(rings.state[static_cast<size_t>(ring)].count, static_cast<int32_t>(rounds));
        std::set<int32_t> kbps;
        for (uint64_t k = 0; k < rounds; ++k) {
            const int32_t sample = rings.samples[static_cast<size_t>(ring)][k];
            EXPECT_GE(sample, 500);
            kbps.insert((sample + 500) / 1000);
        }
        EXPECT_GE(kbps.size(), 2u);
    }
}

// A target of the older TBF layout gets the TBF report in that layout: the
// old TBF page's values, the coding schemes moving.
TEST(SimulatedEmReports, OlderTbfLayoutFillsTheOldTbfRecord) {
    EmTestDb em(true);
    em.decl.Declare({{TestDecl::Enum, "module_type", "MOD_NIL, MOD_RRC, MOD_MM"}});
    TargetTypeDB db;
    em.decl.LoadInto(db);
    const SimEmReports sim(db);
    EMInfoDecoder decoder;
    decoder.SetSourceModules(0, {static_cast<int32_t>(sim.Module())});
    decoder.SetDatabase(&db);
    ASSERT_TRUE(decoder.IsOldTbfLayout());
    std::set<int32_t> schemes;
    for (uint64_t round = 0; round < 6; ++round) {
        SimulatedEm::FeedRange(sim, decoder, round * sim.Kinds().size(), (round + 1) * sim.Kinds().size());
        const EmValueGroups g = decoder.CopyGroups();
        EXPECT_EQ(g.rrTbf.tbfOld.dl_ts_allocation, 0x1E);
        schemes.insert(g.rrTbf.tbfOld.ul_coding_scheme);
    }
    EXPECT_EQ(schemes.size(), 4u);
}
