#pragma once
// What the "Video Telephony" page shows of a video call: the value boxes by
// control id (states and channel codes by name), the two multiplex tables,
// four bar charts of the control frames' sequence counts and eight charts of
// the media streams' rates. The page copies the decoder's video-telephony
// values and rings and hands them here on every refresh.
//
//   VtStatusModel model;
//   model.Refresh(decoder.CopyGroups().vt);
//   VtStatusModel::UpdateRateChart(*chart, rings, 0);
#include <array>
#include <cstdint>
#include <memory>

#include "ChartCanvas.h"
#include "EmFormValues.h"
#include "EmValueGroups.h"

class CGraph;

class VtStatusModel {
public:
    // The value boxes of the top of the page.
    static constexpr int kCallState = 1513;
    static constexpr int kMasterSlave = 1441;
    static constexpr int kRetransmission = 1442;
    static constexpr int kRoundTripDelay = 1462;
    static constexpr int kAdmMemMaxUsed = 1477;
    static constexpr int kResetAllButton = 1418;
    static constexpr int kIncomingMuxGrid = 1522;
    static constexpr int kOutgoingMuxGrid = 1523;
    static constexpr int kMuxRows = 4;
    static constexpr int kMuxColumns = 4;

    // The boxes of one logical channel; resolution is 0 for the audio ones.
    struct ChannelBoxes {
        const char* title;
        int lcn, duplex, codec, forwardAl, maxSdu, resolution;
    };
    // Incoming audio, incoming video, outgoing audio, outgoing video.
    static const std::array<ChannelBoxes, 4>& Channels();

    // Bar charts 0..3: the incoming commands and responses, the outgoing
    // commands and responses (the decoder's xSRP tables in that order).
    static constexpr int kBarCharts = 4;
    static constexpr int kBars = 15;
    // Rate charts 0..7, one per sample ring of the decoder: downlink video,
    // uplink video, uplink video drop, downlink audio, uplink audio, uplink
    // audio drop, downlink CSR, uplink CSR.
    static constexpr int kRateCharts = VtRings::kRings;
    static constexpr int kRatePoints = VtRings::kSlots;
    static constexpr ChartColor kChartColour = ChartRgb(158, 0, 93);

    struct ChartBox {
        const char* title;
        int id;
    };
    static const std::array<ChartBox, kBarCharts>& BarCharts();
    static const std::array<ChartBox, kRateCharts>& RateCharts();

    // The names of the codes; null for a code outside the list.
    static const char* CallStateName(int32_t code);
    static const char* MasterSlaveName(int32_t code);
    static const char* RetransmissionName(int32_t code);
    static const char* CodecTypeName(int32_t code);
    static const char* ForwardAlName(int32_t code);
    static const char* ResolutionName(int32_t code);

    struct AxisLimits {
        int minimum, maximum, interval;
        bool operator==(const AxisLimits&) const = default;
    };
    // The fifteen sequence numbers up to the highest one seen, mark.
    static AxisLimits BarLimits(int32_t mark);
    // The forty newest of count samples.
    static AxisLimits RateLimits(int32_t count);
    // A frame size as drawn: thousands, rounded half up.
    static int RatePoint(int32_t sample);

    // Type 0 subtype 6, y 0..10, fifteen series of one point at 0; the x
    // limits follow mark when there is one (a page without a decoder).
    static std::unique_ptr<CGraph> MakeBarChart(const int32_t* mark);
    // Type 21 subtype 7, y 0..70, x 0..40, one series of forty points at -1
    // (where the line stops).
    static std::unique_ptr<CGraph> MakeRateChart();
    // Series i shows how often sequence number mark - 14 + i was seen.
    static void UpdateBarChart(CGraph& chart, const VtXsrpTable& table);
    // The ring's samples from its oldest on; points past the samples taken
    // keep their values.
    static void UpdateRateChart(CGraph& chart, const VtRings& rings, int ring);

    // The boxes and grids from the decoder's values; a code outside its
    // list leaves the box as it was.
    void Refresh(const VtEmGroups& vt);
    const EmFormValues& Values() const { return values_; }
    const EmGridValues& IncomingMux() const { return incomingMux_; }
    const EmGridValues& OutgoingMux() const { return outgoingMux_; }

private:
    EmFormValues values_;
    EmGridValues incomingMux_{kMuxRows, kMuxColumns};
    EmGridValues outgoingMux_{kMuxRows, kMuxColumns};
};
