/*
 * Turns decoded video-telephony values into box texts, two grids and chart points. Refresh writes
 * into the model's own values_ and grids, which persist between calls, so a box that is skipped
 * keeps its last text. The chart functions are static and hold no state: MakeBarChart and
 * MakeRateChart create series with a fixed number of points, and the matching update functions
 * later overwrite those points by index. The tables of boxes and names are constant and are built
 * on first use.
 */
#include "VtStatusModel.h"

#include <algorithm>
#include <string>
#include <utility>

#include "CGraph.h"
#include "EmPageFormat.h"

namespace {

// first is the code of names[0]. The name lists below pass -1, so in the call states -1 is "INIT",
// 0 is "SYNCHRONIZED", 5 is "LOSTSYNC", and 6 gives null.
template <size_t N> const char* VtName(const std::array<const char*, N>& names, int32_t first, int32_t code) {
    if (code < first || code - first >= static_cast<int32_t>(N))
        return nullptr;
    return names[static_cast<size_t>(code - first)];
}

// Sets the box to the name, or leaves it for a code without one.
void VtSetName(EmFormValues& values, int id, const char* name) {
    if (name)
        values.Set(id, name);
}

// Fills the grid row by row: entry 6 goes to row 1, column 2. Entries are converted to signed
// first, so 0xFFFFFFFF is formatted as -1.
void VtSetMux(EmGridValues& grid, const std::array<uint32_t, 16>& table) {
    for (size_t i = 0; i < table.size(); ++i)
        grid.SetCell(static_cast<int>(i) / VtStatusModel::kMuxColumns, static_cast<int>(i) % VtStatusModel::kMuxColumns,
                     EmFormat::Signed(static_cast<int32_t>(table[i])));
}

} // namespace

// Refresh pairs these entries by position with its own list of channels, so both must keep the
// same order. A resolution id of 0 marks a channel without that box.
const std::array<VtStatusModel::ChannelBoxes, 4>& VtStatusModel::Channels() {
    static const std::array<ChannelBoxes, 4> channels = {{
        {"Incoming audio channel ", 1451, 1452, 1453, 1454, 1455, 0},
        {"Incoming video channel ", 1456, 1457, 1458, 1459, 1460, 1461},
        {"Outgoing audio channel", 1466, 1467, 1468, 1469, 1470, 0},
        {"Outgoing video channel ", 1471, 1472, 1473, 1474, 1475, 1476},
    }};
    return channels;
}

const std::array<VtStatusModel::ChartBox, VtStatusModel::kBarCharts>& VtStatusModel::BarCharts() {
    static const std::array<ChartBox, kBarCharts> charts = {{
        {"Command", 1524},
        {"Response", 1525},
        {"Duplicates (Command)", 1526},
        {"Duplicates (Response)", 1527},
    }};
    return charts;
}

const std::array<VtStatusModel::ChartBox, VtStatusModel::kRateCharts>& VtStatusModel::RateCharts() {
    static const std::array<ChartBox, kRateCharts> charts = {{
        {"VT_DL_Video", 1528},
        {"VT_UL_Video", 1529},
        {"VT_UL_Video_Drop", 1530},
        {"VT_DL_Audio", 1531},
        {"VT_UL_Audio", 1532},
        {"VT_UL_Audio_Drop", 1533},
        {"VT_DL_CSR", 1534},
        {"VT_UL_CSR", 1535},
    }};
    return charts;
}

const char* VtStatusModel::CallStateName(int32_t code) {
    static const std::array<const char*, 7> names = {"INIT",      "SYNCHRONIZED", "CONNECTED", "CONNECTEDCHANNELS",
                                                     "IDLE",      "RESETTING",    "LOSTSYNC"};
    return VtName(names, -1, code);
}

const char* VtStatusModel::MasterSlaveName(int32_t code) {
    static const std::array<const char*, 3> names = {"INVALID", "SLAVE", "MASTER"};
    return VtName(names, -1, code);
}

const char* VtStatusModel::RetransmissionName(int32_t code) {
    static const std::array<const char*, 4> names = {"INVALID", "SRP", "NSRP", "WNSRP"};
    return VtName(names, -1, code);
}

// The position is the code plus one: 11 is "H263" and 19 is "Last". A name inserted in the middle
// would shift the meaning of the codes after it.
const char* VtStatusModel::CodecTypeName(int32_t code) {
    static const std::array<const char*, 21> names = {
        "UNKNOWN",           "Amr",          "Mpeg4",
        "H264",              "H239Control",  "H239ExtendedVideo",
        "G7221",             "G726",         "H324AnnexI",
        "SessionReset",      "G7222",        "G7231",
        "H263",              "G711",         "G722",
        "G729",              "H249NavigationKey", "H249SoftKeys",
        "H249PointingDevice", "H249ModalInterface", "Last"};
    return VtName(names, -1, code);
}

const char* VtStatusModel::ForwardAlName(int32_t code) {
    static const std::array<const char*, 4> names = {"UNKNOWN", "AL1", "AL2", "AL3"};
    return VtName(names, -1, code);
}

const char* VtStatusModel::ResolutionName(int32_t code) {
    static const std::array<const char*, 4> names = {"INVALID", "SQCIF", "QCIF", "CIF"};
    return VtName(names, -1, code);
}

// The minimum lies one below the lowest number drawn, which makes the axis fifteen units long for
// fifteen bars. With mark 20 the axis runs from 5 to 20 and the bars stand for 6 to 20.
VtStatusModel::AxisLimits VtStatusModel::BarLimits(int32_t mark) {
    return {mark - kBars, mark, 1};
}

// Until forty samples have been taken the axis stays at 0 to 40. From then on it slides with the
// count: 40 gives 1 to 40, and 100 gives 61 to 100.
VtStatusModel::AxisLimits VtStatusModel::RateLimits(int32_t count) {
    if (count >= kRatePoints)
        return {count - (kRatePoints - 1), count, 5};
    return {0, kRatePoints, 5};
}

// Adding 500 before the division rounds, so 1499 gives 1 and 1500 gives 2. The sum is 64 bits wide
// because a sample near the int32_t maximum would overflow.
int VtStatusModel::RatePoint(int32_t sample) {
    return static_cast<int>((static_cast<int64_t>(sample) + 500) / 1000);
}

std::unique_ptr<CGraph> VtStatusModel::MakeBarChart(const int32_t* mark) {
    auto chart = std::make_unique<CGraph>(0);
    chart->SetGraphSubType(6);
    chart->SetGridLines(1);
    chart->SetYTickLimits(0, 10, 1);
    if (mark) {
        const AxisLimits x = BarLimits(*mark);
        chart->SetXTickLimits(x.minimum, x.maximum, x.interval);
    }
    // Each bar is a series of its own with a single point, which is why UpdateBarChart picks the
    // series by bar and writes to point 0. The caller owns the finished chart.
    for (int i = 0; i < kBars; ++i) {
        auto series = std::make_unique<CGraphSeries>();
        series->AddData(0, 0);
        chart->AddSeries(std::move(series));
    }
    chart->SetDataColor(0, kChartColour);
    return chart;
}

std::unique_ptr<CGraph> VtStatusModel::MakeRateChart() {
    auto chart = std::make_unique<CGraph>(21);
    chart->SetGraphSubType(7);
    chart->SetGridLines(1);
    chart->SetYTickLimits(0, 70, 10);
    chart->SetXTickLimits(0, kRatePoints, 5);
    chart->SetXLabelAngle(0);
    auto series = std::make_unique<CGraphSeries>();
    // All forty points are created up front because UpdateRateChart only overwrites by index. The
    // value -1 lies below the y axis minimum of 0, which sets points not yet sampled apart from a
    // real rate of 0.
    for (int group = 0; group < kRatePoints; ++group)
        series->AddData(group, -1);
    chart->AddSeries(std::move(series));
    chart->SetDataColor(0, kChartColour);
    return chart;
}

void VtStatusModel::UpdateBarChart(CGraph& chart, const VtXsrpTable& table) {
    const int32_t t = table.mark;
    const AxisLimits x = BarLimits(t);
    chart.SetXTickLimits(x.minimum, x.maximum, x.interval);
    // Limits the loop to the series the chart really has, so a chart with fewer than fifteen is
    // not indexed past its end.
    const int series = std::min(chart.SeriesCount(), kBars);
    for (int i = 0; i < series; ++i) {
        // The mark never leaves 14..255; a number outside the table counts 0.
        const int32_t number = t - (kBars - 1) + i;
        const int count = number >= 0 && number < static_cast<int32_t>(table.counters.size())
                              ? table.counters[static_cast<size_t>(number)]
                              : 0;
        chart.Series(i)->SetData(0, count);
    }
}

// Copies one ring into the chart's first series in time order, so point 0 is the oldest sample. An
// unknown ring or a chart without series is left untouched.
void VtStatusModel::UpdateRateChart(CGraph& chart, const VtRings& rings, int ring) {
    if (ring < 0 || ring >= kRateCharts || chart.SeriesCount() == 0)
        return;
    const VtRings::State& state = rings.state[static_cast<size_t>(ring)];
    const auto& samples = rings.samples[static_cast<size_t>(ring)];
    const AxisLimits x = RateLimits(state.count);
    chart.SetXTickLimits(x.minimum, x.maximum, x.interval);
    CGraphSeries& series = *chart.Series(0);
    // The count goes on past the ring size, as the sliding axis shows, while the ring holds only
    // forty samples. A count of 12 therefore updates 12 points, 100 updates 40, and a negative
    // count none.
    const int n = std::min(std::max(state.count, 0), kRatePoints);
    // A start outside the ring falls back to slot 0, so the first read stays inside samples.
    int32_t p = state.oldest >= 0 && state.oldest < kRatePoints ? state.oldest : 0;
    for (int i = 0; i < n; ++i) {
        series.SetData(i, RatePoint(samples[static_cast<size_t>(p)]));
        // Wraps at the end of the ring: starting from 38 the slots read are 38, 39, 0, 1 and so
        // on.
        p = p >= kRatePoints - 1 ? 0 : p + 1;
    }
}

// Numbers are written on every call, whereas names go through VtSetName and may be skipped. After
// an unlisted code a box can therefore show an older name beside newer numbers.
void VtStatusModel::Refresh(const VtEmGroups& vt) {
    using EmFormat::Signed;
    using EmFormat::Unsigned;
    VtSetName(values_, kCallState, CallStateName(vt.callState));
    VtSetName(values_, kMasterSlave, MasterSlaveName(vt.masterSlaveStatus));
    VtSetName(values_, kRetransmission, RetransmissionName(vt.retransmissionProtocol));
    values_.Set(kRoundTripDelay, Signed(vt.roundTripDelay));
    values_.Set(kAdmMemMaxUsed, Signed(vt.admMemMaxUsed));

    // Pointers avoid copying the four records, and they stay valid because vt outlives the loop.
    // The order is that of Channels().
    const std::array<const VtEmChannelInfo*, 4> channels = {&vt.incomingAudio, &vt.incomingVideo, &vt.outgoingAudio,
                                                            &vt.outgoingVideo};
    for (size_t i = 0; i < channels.size(); ++i) {
        const VtEmChannelInfo& c = *channels[i];
        const ChannelBoxes& b = Channels()[i];
        values_.Set(b.lcn, Unsigned(c.lcn));
        values_.Set(b.duplex, Unsigned(c.is_chan_duplex));
        VtSetName(values_, b.codec, CodecTypeName(c.codec_type));
        VtSetName(values_, b.forwardAl, ForwardAlName(c.forward_al));
        values_.Set(b.maxSdu, Unsigned(c.max_sdu_size));
        // The audio entries have 0 here, and without this test their resolution would be stored
        // under control id 0.
        if (b.resolution)
            VtSetName(values_, b.resolution, ResolutionName(c.resolution_choice));
    }

    const VtEmStatisticInfo& s = vt.statistic;
    // The control ids do not follow the order of the counters, so each pair is spelled out. A new
    // counter needs only another line here, as the loop below writes whatever the list holds.
    const std::pair<int, uint32_t> counters[] = {
        {1463, s.vt_incoming_audio_crc_errors},
        {1478, s.vt_incoming_video_crc_errors},
        {1479, s.vt_ra_add_failures},
        {1520, s.vt_incoming_control_crc_errors},
        {1521, s.vt_incoming_control_total_packets},
        {1480, s.vt_csr_DL_Q_frame_num},
        {1481, s.vt_csr_UL_Q_frame_num},
        {1482, s.vt_MED_DL_Q_frame_num},
        {1483, s.vt_MED_DL_Q_state},
        {1464, s.vt_DL_video_frame_num},
        {1484, s.vt_DL_video_frame_size},
        {1485, s.vt_DL_video_I_frame_num},
        {1465, s.vt_DL_video_P_frame_num},
        {1486, s.vt_DL_audio_frame_num},
        {1487, s.vt_DL_audio_frame_size},
        {1496, s.vt_UL_audio_frame_num},
        {1497, s.vt_UL_audio_frame_size},
        {1498, s.vt_UL_audio_drop_frame_num},
        {1499, s.vt_UL_audio_drop_frame_size},
        {1500, s.vt_UL_video_frame_num},
        {1501, s.vt_UL_video_frame_size},
        {1502, s.vt_UL_video_drop_frame_num},
        {1503, s.vt_UL_video_drop_frame_size},
        {1504, s.vt_DL_csr_num},
        {1505, s.vt_DL_csr_size},
        {1506, s.vt_UL_csr_num},
        {1507, s.vt_UL_csr_size},
    };
    for (const auto& [id, value] : counters)
        values_.Set(id, Unsigned(value));

    // Downlink is the incoming direction and uplink the outgoing one, so swapping the two tables
    // would show each under the wrong heading.
    VtSetMux(incomingMux_, s.vt_downlink_mc_tbl);
    VtSetMux(outgoingMux_, s.vt_uplink_mc_tbl);
}
