/*
 * Builds the chart of the serving cell and its neighbours and refills it from each measurement
 * report. MakeChart creates one series with a point for every bar, and Update then overwrites
 * those points in place, so it relies on a chart that MakeChart has set up. Group 0 is the serving
 * cell, and neighbour i of the report goes to group i + 1.
 */
#include "TopChartModel.h"

#include "CGraph.h"
#include "EmPageFormat.h"

const std::array<ChartColor, TopChartModel::kBars>& TopChartModel::Colours() {
    // The array size is tied to kBars. Fewer entries than bars would still compile and leave the
    // remaining colours value-initialised.
    static const std::array<ChartColor, kBars> colours = {
        ChartRgb(255, 0, 0),   ChartRgb(255, 153, 51), ChartRgb(0, 192, 0),   ChartRgb(0, 147, 207),
        ChartRgb(0, 0, 255),   ChartRgb(255, 51, 153), ChartRgb(128, 0, 0),   ChartRgb(84, 124, 0),
        ChartRgb(0, 0, 192),   ChartRgb(153, 0, 204),  ChartRgb(128, 128, 128)};
    return colours;
}

int TopChartModel::Whole(int32_t quarters) {
    // Halves round up, also below zero: -342 quarters are -85.5 and give -85, while -343 are
    // -85.75 and give -86.
    return EmFormat::Quarter(quarters);
}

void TopChartModel::Channel(uint16_t channel, int& value, int& pcsFlag) {
    uint32_t number = 0;
    // Channel 1536 comes back as 512 with flag 1; channel 700 stays 700 with flag 0.
    pcsFlag = EmFormat::PcsChannel(channel, number) ? 1 : 0;
    value = static_cast<int>(number);
}

std::unique_ptr<CGraph> TopChartModel::MakeChart() {
    auto chart = std::make_unique<CGraph>(kGraphType);
    chart->SetTitle("Information of Neighbor Cell and Serving Cell");
    chart->SetXLabelAngle(0);
    chart->SetYAxisLabel("Received Level");
    chart->SetPieDepth(0.03);
    chart->SetYTickLimits(-450, -50, 20);
    auto series = std::make_unique<CGraphSeries>();
    for (int group = 0; group < kBars; ++group) {
        // At the top of the axis with channel 0 until a report comes.
        series->AddDataDetail(group, -50, GraphDetails{});
        series->SetDataRange(group, -50, 0, 0);
    }
    chart->AddSeries(std::move(series));
    for (ChartColor colour : Colours())
        chart->SetDataColor(0, colour);
    return chart;
}

void TopChartModel::Update(CGraph& chart, const RrEmMeasurementReportInfo& m) {
    if (chart.SeriesCount() == 0)
        return;
    CGraphSeries& series = *chart.Series(0);
    const int serving = Whole(m.serv_rla_in_quarter_dbm);
    GraphDetails d;
    d.details[0] = Whole(m.c1_serv_cell);
    d.details[1] = Whole(m.c2_serv_cell);
    d.details[2] = Whole(m.c31_serv_cell);
    d.details[5] = m.serv_gprs_supported;
    d.flags[0] = 0;
    d.flags[1] = 1;
    d.flags[2] = 1;
    series.SetDataDetail(0, serving, d);
    // The serving cell's PCS flag comes from its band, and its channel is passed on unconverted.
    // Neighbours go through Channel instead, which derives both from the number.
    series.SetDataRange(0, serving, m.serving_arfcn, m.serving_current_band == 4 ? 1 : 0);
    series.SetSeriesFlag(m.gprs_c31_c32_enable ? 1 : 0);
    for (size_t i = 0; i < kBars - 1; ++i) {
        // Bits 0, 1 and 2 of the status become the three flags, and bit 2 is also passed as detail
        // 5. A status of 5 sets flags 0 and 2 and leaves flag 1 clear.
        const int s = m.nc_info_status[i];
        const int level = Whole(m.rla_in_quarter_dbm[i]);
        GraphDetails n;
        n.details[0] = Whole(m.c1[i]);
        n.details[1] = Whole(m.c2[i]);
        n.details[2] = Whole(m.c31[i]);
        n.details[3] = m.frame_offset[i];
        n.details[4] = m.ebit_offset[i];
        n.details[5] = s & 4;
        n.flags[0] = s & 1;
        n.flags[1] = s & 2;
        n.flags[2] = s & 4;
        const int group = static_cast<int>(i) + 1;
        series.SetDataDetail(group, level, n);
        int channel = 0, flag = 0;
        Channel(m.nc_arfcn[i], channel, flag);
        series.SetDataRange(group, level, channel, flag);
    }
}
