#pragma once
// The chart kinds of CGraph, each drawn into the plot the layout computed
// (CGraph::DrawGraph calls them through CGraph::DrawByType).
#include <optional>
#include <string>
#include <vector>

#include "CGraph.h"

class ChartKinds {
public:
    ChartKinds(CGraph& graph, ChartCanvas& dc) : g_(graph), dc_(dc) {}

    void TimeChart();      // type 21
    void GroupedBars();    // type 0
    void CellChart();      // type 30
    void Lines();          // type 1
    void Scatter();        // type 3
    void BoxPlots();       // type 4
    void StackedBars();    // type 20
    void Pies();           // types 2 and 32
    void Ribbons();        // type 31
    void StackedBars3D();  // type 320

    // The five values of a box plot: minimum, lower quartile, median, upper
    // quartile, maximum of the values in ascending order.
    struct BoxValues {
        int minimum = 0, lowerQuartile = 0, median = 0, upperQuartile = 0, maximum = 0;
        // The middle pair of the sorted values (one value twice for an odd
        // count): the median line stands halfway between their heights, so
        // a median that the halving put on a quartile is still seen.
        int lowMiddle = 0, highMiddle = 0;
    };
    static BoxValues BoxOf(std::vector<int> values);

    // The pie slices' labels before the overlap moves are applied; exposed
    // for the layout rules' tests.
    static void ResolveLabelOverlaps(std::vector<CGraphPieLabel>& labels, int maxCharWidth, int textHeight);

private:
    // Offset of v above the x axis in the time charts; none when the y
    // scale is empty.
    std::optional<double> TimeOffset(int v, bool lifted) const;
    void TimeLevelHistory();
    void TimeClipped();
    void TimeSampleLines(bool stopAtNegative);
    void TimeState(bool cursorLine);
    void CellMain(const CGraphSeries& series);
    void CellCompact(const CGraphSeries& series);
    int CellHeight(int v, bool compact) const;
    int ScaledHeight(int v) const;
    void QuadrantBars();
    void Pie(const CGraphSeries& series, int k, bool thick);
    // Black pen of width 1 and white brush, the context's defaults.
    void DefaultPenAndBrush();

    CGraph& g_;
    ChartCanvas& dc_;
};
