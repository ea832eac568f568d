// The simulated target's engineering-mode reports through a decoder: the
// graph's radio series and the received-level history get values of a live
// network, moving from report to report, on one continuous frame axis.
#include <gtest/gtest.h>

#include <memory>
#include <set>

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
    void Feed(EMInfoDecoder& decoder, uint64_t count) const {
        for (uint64_t n = 0; n < count; ++n) {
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
