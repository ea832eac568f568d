#pragma once
// The chart component of the engineering-mode pages: a chart owns its series
// of data points, colour entries and legend, and paints itself into a
// ChartCanvas inside a rectangle the owner gives (CGraph::DrawGraph). It is
// no window: the owner fills it, paints it from its own paint handler and
// turns mouse positions into a cursor with SetCursorPosition and
// PointToDataIndex.
//
// Graph types (constructor) and subtypes (SetGraphSubType):
//   0 grouped bars (subtypes 5 and 6 lay out tighter), 1 lines across the
//   categories, 2 flat pies, 3 scatter, 4 box plots, 20 stacked bars,
//   21 time and state charts (subtypes 1, 2, 3, 4, 7, others), 30 cell bars
//   with the information table (subtype 1 compact), 31 ribbons, 32 thick
//   pies, 320 three-dimensional stacked bars.
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ChartCanvas.h"

// One data point.
class CGraphDataSet {
public:
    virtual ~CGraphDataSet() = default;
    void SetDataSetX(int group) { group_ = group; }
    void SetDataSetY(int value) { value_ = value; }
    int GetDataSetY() const { return value_; }

    int group_ = 0;
    int value_ = 0;
    int detail1_ = 0, detail2_ = 0, detail4_ = 0, detail5_ = 0, detail6_ = 0;
    int extra1_ = 0, extra2_ = 0, extra3_ = 0, extra4_ = 0;
    int flag1_ = 0, flag2_ = 0, flag3_ = 0;
    int rangeValue_ = 0;
    int detail3_ = 0;
    int rangeFlag_ = 0;
};

// The nine detail fields written and read together: details 1 to 6, flags 1 to 3.
struct GraphDetails {
    int details[6] = {};
    int flags[3] = {};
};

class CGraphSeries {
public:
    CGraphSeries() = default;
    virtual ~CGraphSeries() = default;
    CGraphSeries(const CGraphSeries&) = delete;
    CGraphSeries& operator=(const CGraphSeries&) = delete;

    void AddData(int group, int value);
    void AddDataWithRange(int group, int value, int rangeValue);
    void AddDataDetail(int group, int value, const GraphDetails& details);

    // Overwrite the first point of the group; nothing when there is none.
    void SetData(int group, int value);
    void SetDataRange(int group, int value, int rangeValue, int rangeFlag);
    void SetDataDetail(int group, int value, const GraphDetails& details);
    // The four extra values the compact cell chart reads.
    void SetDataExtra(int group, int e1, int e2, int e3, int e4);

    // From the first point of the group; 0 or untouched outputs when there is none.
    int GetData(int group) const;
    void GetDataRange(int group, int& rangeValue, int& rangeFlag) const;
    void GetDataDetail(int group, int details[6], int flags[3]) const;
    void GetDataExtra(int group, int& e1, int& e2, int& e3, int& e4) const;
    const CGraphDataSet* FindData(int group) const;
    CGraphDataSet* FindData(int group);

    int GetDataCount() const { return static_cast<int>(points_.size()); }
    // Point index in the order added (0 .. GetDataCount() - 1).
    const CGraphDataSet& GetPoint(int index) const { return *points_.at(static_cast<size_t>(index)); }
    int GetFirstGroup() const { return points_.empty() ? 0 : points_.front()->group_; }
    int GetFirstValue() const { return points_.empty() ? 0 : points_.front()->value_; }
    const std::string& GetLabel() const { return label_; }
    void SetLabel(std::string label) { label_ = std::move(label); }
    void RemoveAllData() { points_.clear(); }

    void SetSeriesFlag(int flag) { seriesFlag_ = flag; }
    int GetSeriesFlag() const { return seriesFlag_; }
    void SetVisible(int visible) { visible_ = visible; }
    int IsVisible() const { return visible_; }

private:
    int seriesFlag_ = 0;
    int visible_ = 1;
    std::string label_;
    std::vector<std::unique_ptr<CGraphDataSet>> points_;
};

class CGraphDataColor {
public:
    virtual ~CGraphDataColor() = default;
    int group = 0;
    ChartColor color = 0;
};

class CGraphLegend {
public:
    virtual ~CGraphLegend() = default;
    void AddLegendText(std::string text);
    std::string GetLegendText(int index) const;
    int GetCount() const { return static_cast<int>(texts_.size()); }
    int LongestText() const { return longest_; }
    void RemoveAll() {
        texts_.clear();
        longest_ = 0;
    }

private:
    int longest_ = 0;
    std::vector<std::string> texts_;
};

// The label of one pie slice.
class CGraphPieLabel {
public:
    virtual ~CGraphPieLabel() = default;
    int lineStartX = 0, lineStartY = 0;
    int lineEndX = 0, lineEndY = 0;
    int textX = 0, textY = 0;
    int quarter = 0;
    std::string text;
};

class CGraph {
public:
    explicit CGraph(int graphType);
    virtual ~CGraph() = default;
    CGraph(const CGraph&) = delete;
    CGraph& operator=(const CGraph&) = delete;

    void RemoveAll();
    void RemoveAllSeries() { series_.clear(); }
    void RemoveAllLegendEntries() { legend_.RemoveAll(); }
    void RemoveAllColors() { colors_.clear(); }

    // Settings.
    void SetTitle(std::string title) { title_ = std::move(title); }
    void SetXAxisLabel(std::string text);
    void SetYAxisLabel(std::string text);
    void SetXTickLimits(int minimum, int maximum, int interval);
    void SetYTickLimits(int minimum, int maximum, int interval);
    void SetGridLines(int on) { gridLines_ = on; }
    void SetGraphSubType(int subtype) { subtype_ = subtype; }
    void SetXLabelAngle(int degrees) { xLabelAngle_ = degrees; }
    void SetYLabelWidth(int pixels) { yTextWidth_ = pixels; }
    // A ratio of the radius, kept within 0..1.
    void SetPieDepth(double ratio) { pieDepthRatio_ = std::isfinite(ratio) ? std::clamp(ratio, 0.0, 1.0) : 0.05; }
    void SetCursorPosition(int& x);
    void AddAxisLabel(std::string text) { yTexts_.push_back(std::move(text)); }
    // Legend: the switch, its rows and the colour boxes' character column.
    void SetLegendShown(int on) { legendShown_ = on; }
    void AddLegendText(std::string text) { legend_.AddLegendText(std::move(text)); }
    void SetLegendBoxColumn(int column) { legendBoxColumn_ = column; }

    // Data.
    void AddSeries(std::unique_ptr<CGraphSeries> series);
    void SetDataColor(int group, ChartColor color);
    ChartColor GetDataColor(int position) const;
    void SetSeriesVisible(int index, int visible);
    int SeriesCount() const { return static_cast<int>(series_.size()); }
    CGraphSeries* Series(int index) { return series_.at(static_cast<size_t>(index)).get(); }

    // Drawing and mapping.
    void DrawGraph(ChartCanvas& dc, ChartRect rect);
    int PointToDataIndex(int x) const;

    // Read-outs of the model and of the last paint's layout.
    int GraphType() const { return graphType_; }
    int GraphSubType() const { return subtype_; }
    int YTickCount() const { return yTickCount_; }
    int YInterval() const { return yInterval_; }
    int XTickCount() const { return xTickCount_; }
    int XMinimum() const { return xMin_; }
    int XMaximum() const { return xMax_; }
    int XInterval() const { return xInterval_; }
    int LargestPointCount() const { return largestPointCount_; }
    int CursorPosition() const { return cursor_; }
    int OriginX() const { return originX_; }
    int OriginY() const { return originY_; }
    int PlotWidth() const { return plotWidth_; }
    int PlotHeight() const { return plotHeight_; }
    int Quadrant() const { return quadrant_; }
    int AreaLeft() const { return areaLeft_; }
    int AreaTop() const { return areaTop_; }
    int AreaRight() const { return areaRight_; }
    int AreaWidth() const { return areaWidth_; }
    int AreaHeight() const { return areaHeight_; }
    int Depth() const { return depth_; }
    int LegendWidth() const { return legendWidth_; }

    // Fonts of the chart (heights in pixels; the point sizes of the table,
    // offset and cursor fonts at 96 dots per inch).
    static ChartFont TitleFont() { return {"Arial", 12, true, 0}; }
    static ChartFont SmallFont() { return {"Arial", 10, true, 0}; }
    static ChartFont VerticalFont() { return {"Arial", 10, true, 900}; }
    static ChartFont TableFont() { return {"Arial", 12, false, 0}; }  // 9 point
    static ChartFont OffsetFont() { return {"Arial", 9, false, 0}; }  // 7 point
    static ChartFont CursorFont() { return {"Arial", 12, false, 0}; } // 9 point

    // Where "No graph type to display." is logged (once per chart); standard
    // error unless set.
    static void SetMessageLog(std::function<void(std::string_view)> log);

    static constexpr ChartColor kBlack = 0;
    static constexpr ChartColor kWhite = ChartRgb(255, 255, 255);
    static constexpr ChartColor kBlue = ChartRgb(0, 0, 255);
    static constexpr ChartColor kRed = ChartRgb(255, 0, 0);
    static constexpr ChartColor kGrey = ChartRgb(128, 128, 128);
    static constexpr ChartColor kWallColor = ChartRgb(255, 255, 144);
    static constexpr ChartColor kYellow = ChartRgb(255, 255, 0);
    static constexpr ChartColor kCursorColor = ChartRgb(84, 124, 0);

    // Face colours of the three-dimensional bars: darker by `by` per
    // channel (0 at the bottom), lighter by `by` (255 at the top).
    static ChartColor Darker(ChartColor color, int by);
    static ChartColor Lighter(ChartColor color, int by);

private:
    friend class ChartKinds;

    void Layout(ChartCanvas& dc, ChartRect rect);
    void DrawAxes(ChartCanvas& dc, bool grid);
    void DrawAxes2D(ChartCanvas& dc, bool grid);
    void DrawAxes3D(ChartCanvas& dc);
    void DrawByType(ChartCanvas& dc);
    void DrawTitle(ChartCanvas& dc, const std::string& title);
    int DrawLegend(ChartCanvas& dc);
    int LongestLimitLength() const;
    bool TightLayout() const;
    bool KnownType() const;

    int graphType_;
    int subtype_ = 0;
    std::vector<std::unique_ptr<CGraphSeries>> series_;
    std::vector<std::unique_ptr<CGraphDataColor>> colors_;
    CGraphLegend legend_;
    std::string title_, xTitle_, yTitle_;
    int xTitleLength_ = 0, yTitleLength_ = 0;
    std::vector<std::string> yTexts_;
    int yTextWidth_ = 0;

    int xMin_ = 0, xMax_ = 0, xInterval_ = 0, xTickCount_ = 0;
    int yMin_ = 0, yMax_ = 100, yInterval_ = 10, yTickCount_ = 10;
    int tickLabelSize_ = 12;
    int titleSize_ = 12;
    int legendTextSize_ = 12;
    int largestPointCount_ = 0;
    int legendShown_ = 0;
    int legendBoxColumn_ = 0;
    int xLabelAngle_ = 0;
    int gridLines_ = 0;
    double pieDepthRatio_ = 0.05;
    int fixedQuadrant_;
    int reserved1_ = 0, reserved2_ = 0; // read by the ribbons only; nothing sets them
    int cursor_ = 0;
    bool reportedUnknownType_ = false;

    // Layout of the last paint.
    int areaLeft_ = 0, areaTop_ = 0, areaRight_ = 0, areaBottom_ = 0;
    int areaWidth_ = 0, areaHeight_ = 0;
    int rectLeft_ = 0;
    int originX_ = 0, originY_ = 0;
    int plotWidth_ = 0, plotHeight_ = 0;
    int quadrant_ = 1;
    int legendWidth_ = 0;
    int lastXTick_ = 0, lastYTick_ = 0;
    int depth_ = 0;
};

// A coordinate computed in floating point, clamped into the range the
// canvas takes (NaN becomes 0).
int ChartCoord(double value);
