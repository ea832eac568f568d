#pragma once
// The event view's grid without a window: one column per layer-1 frame (the
// document's frame index), one row per event the pattern file names, a
// coloured block per record of the frame that the event's pattern matches
// (several hits of one event side by side, each lighter than the one
// before), the frame header (frame number, its remainders modulo 51, 26 and
// 52 and its 51-multiframe count modulo 8), the row labels, the hit test of a
// click and the scroll arithmetic. It draws through a ChartCanvas; the
// window (CEvvView) owns the scroll bars and the mouse.
//
// Geometry at zoom z (1..5): columns 20 z wide from x = 150, rows 25 high
// from y = 80, blocks 3 z wide from 6 pixels below a row's top.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "ChartBlocks.h"
#include "ChartCanvas.h"
#include "TraceParser.h"

struct EvvRecord {
    uint32_t frame = 0;
    int32_t type = 0;
    std::string text;
};

// The layer-1 records as the event view reads them.
class EvvRecordSource {
public:
    virtual ~EvvRecordSource() = default;
    // Entries of the frame index.
    virtual int32_t ColumnCount() const = 0;
    // The frame's first record number; -1 outside the index.
    virtual int32_t ColumnRecord(int64_t column) const = 0;
    // The column of the frame that holds record; -1 for an empty index.
    virtual int64_t ColumnOf(int32_t record) const = 0;
    // The layer-1 view's (key 2) row of a record and back; -1 for none.
    virtual int64_t RecordToRow(int64_t record) const = 0;
    virtual int64_t RowToRecord(int64_t row) const = 0;
    virtual bool ReadRecord(int64_t record, EvvRecord& out) = 0;
};

struct EvvHit {
    int32_t event = -1;
    int32_t row = -1; // the label's row index
    int32_t hit = 0;  // the event's hits before it in the frame
};

class EvvChart {
public:
    static constexpr int kBlockUnit = 3;
    static constexpr int kColumnWidth = 20;
    static constexpr int kRowHeight = 25;
    static constexpr int kLeftMargin = 150;
    static constexpr int kTopMargin = 80;
    static constexpr int kHeaderLine = kRowHeight - 10;
    static constexpr int kMaxZoom = 5;
    static constexpr ChartColor kWhite = ChartRgb(255, 255, 255);
    static constexpr ChartColor kSelected = ChartRgb(255, 255, 0);
    static constexpr ChartColor kGrid = ChartRgb(171, 171, 171);
    static constexpr ChartColor kHeaderFill = ChartRgb(255, 255, 180);
    static constexpr ChartColor kCornerFill = ChartRgb(210, 210, 210);
    static constexpr const char* kNoFileText = "Cannot find Evv.pd file for input.";

    enum class Build { Ok, NoPatternFile, TableFull };

    EvvChart(EvvRecordSource& source, TraceParser::FileSearch search = {});

    TraceParser& Parser() { return parser_; }
    EvvRecordSource& Source() { return source_; }

    // Loads the pattern file and makes one row label per named event.
    Build BuildRows();

    // The chart area (right and bottom follow the window less its scroll bars).
    void SetArea(int right, int bottom);
    const ChartRect& Area() const { return area_; }

    // Scroll limits from the area; the first row or column moves back when
    // it lies at or beyond a new limit (oldRowPos/oldColumnPos: the bars').
    struct Ranges {
        int32_t rowMax = 0;
        int32_t columnMax = 0;
    };
    Ranges UpdateScrollRanges(int32_t oldRowPos, int32_t oldColumnPos);
    void SetFirstRow(int32_t row);
    void SetFirstColumn(int32_t column) { firstColumn_ = column; }
    int32_t FirstRow() const { return firstRow_; }
    int32_t FirstColumn() const { return firstColumn_; }
    int32_t RowCount() const { return rowCount_; }
    int32_t ColumnCount() const { return columnCount_; }
    int32_t VisibleColumns() const;
    int32_t VisibleRows() const;

    int Zoom() const { return zoom_; }
    bool ZoomIn();
    bool ZoomOut();

    int64_t SelectedRow() const { return selectedRow_; }
    int64_t CurrentColumn() const { return currentColumn_; }

    // The colour of shade hit of colour index (white past shade 5 or
    // outside 0..7).
    static ChartColor ShadeColour(int32_t colourIndex, int32_t hit);
    ChartColor BlockColour(int32_t eventId, int32_t hit) const { return ShadeColour(parser_.GetEvent(eventId), hit); }

    // The frame header lines of frame f: f, f mod 51, 26, 52, (f / 51) mod 8.
    static std::vector<std::string> HeaderTexts(uint32_t frame);

    // The record's event, label row and hit (then counted); false for
    // records of type 3, unmatched texts and events without a label.
    bool ClassifyRecord(const EvvRecord& record, EvvHit& out);
    // The layer-1 view row of the n-th hit of event in column; -1 for none.
    int64_t HitRecord(int64_t column, int32_t event, int32_t n);

    // Row labels.
    const std::map<int32_t, CTraceRect>& RowLabels() const { return labels_; }
    CTraceRect* RowLabelFromPoint(int x, int y);
    // The event of a visible row (row of the grid from the first row); -1 none.
    int32_t EventOfRow(int32_t row) const;
    void LayoutRowLabels();
    // Swaps the rows of two labels (a drop of source onto target).
    void SwapRows(CTraceRect& source, CTraceRect& target);

    // A left click outside the labels: the hit block's row becomes the
    // selected row (-1 for none). True when the record was found in the
    // frame index: the layer-1 view goes to SelectedRow().
    bool Click(int x, int y);
    // The layer-1 view selected row: the block is highlighted and scrolled
    // to. True when the view has to be repainted.
    bool SelectL1Row(int64_t row);

    // The whole view.
    void Draw(ChartCanvas& dc);

private:
    void ResetHitCounts();

    EvvRecordSource& source_;
    TraceParser parser_;
    ChartRect area_{0, 0, 1000, 1000};
    std::map<int32_t, CTraceRect> labels_;
    std::map<int32_t, int32_t> hits_;
    int32_t firstColumn_ = 0;
    int32_t firstRow_ = 0;
    int32_t columnCount_ = 0;
    int32_t rowCount_ = 0;
    int zoom_ = 1;
    int64_t selectedRow_ = -1;
    int64_t currentColumn_ = 0;
    EvvRecord scratch_;
};
