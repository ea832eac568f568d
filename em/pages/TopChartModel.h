#pragma once
// What the "Top 10 Power Level" page draws: the GSM serving cell and ten
// neighbours of the last measurement report as the cell bar chart (graph
// type 30) with its information table. The page only feeds the chart; the
// chart component draws bars, channels ("PCS%d" with the range flag) and the
// table.
//
//   std::unique_ptr<CGraph> chart = TopChartModel::MakeChart();
//   TopChartModel::Update(*chart, decoder.CopyGroups().rrMeasurementReport);
#include <array>
#include <cstdint>
#include <memory>

#include "ChartCanvas.h"
#include "EmValueGroups.h"

class CGraph;

class TopChartModel {
public:
    static constexpr int kGraphType = 30;
    static constexpr int kBars = 11; // the serving cell, then ten neighbours
    static const std::array<ChartColor, kBars>& Colours();

    // The chart with its title, axis, one series of eleven points at -50
    // and the eleven colours.
    static std::unique_ptr<CGraph> MakeChart();
    // The chart's first series from the report (nothing without a series).
    static void Update(CGraph& chart, const RrEmMeasurementReportInfo& report);
    // Quarter units as whole ones: floor(x / 4 + 0.5).
    static int Whole(int32_t quarters);
    // A neighbour's channel: PCS channels 1536 to 1834 as c - 1024 with the
    // flag set, any other as it is.
    static void Channel(uint16_t channel, int& value, int& pcsFlag);
};
