#pragma once
// The FLC pool pages without a window. FlcPoolSelection: the unselected and
// selected pool maps every "FLC Pool Status" page shares for the run, made
// anew (every pool unselected) at each load of a target database.
// FlcMoveRows: moving chosen rows of one list box between the maps.
// PsHistoryAxes: the level axes of "FLC - PS Statistics II" (pool percent
// and throughput), their zoom and panning and which chart the mouse works on.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

using FlcPoolMap = std::map<int32_t, std::string>;

class FlcPoolSelection {
public:
    // The program's selection.
    static FlcPoolSelection& Global();

    // The pool names of a database whose content generation is generation:
    // when it is another load than the last, both maps are made anew with
    // every pool unselected. True when they were.
    bool Sync(uint64_t generation, const FlcPoolMap& names);
    FlcPoolMap& Unselected() { return unselected_; }
    FlcPoolMap& Selected() { return selected_; }

private:
    FlcPoolMap unselected_;
    FlcPoolMap selected_;
    uint64_t generation_ = 0;
    bool synced_ = false;
};

// Moves the pools of the chosen rows (ascending or not) of a list box whose
// rows hold rowIds from the source map to the destination (an id the source
// map lacks is only dropped from the list). Returns the ids of the rows
// that stay, in order; nothing changes without chosen rows.
std::vector<int32_t> FlcMoveRows(const std::vector<int32_t>& rowIds, std::vector<int> chosenRows,
                                 FlcPoolMap& from, FlcPoolMap& to);

class PsHistoryAxes {
public:
    enum Chart { kNone = 0, kPool = 1, kThroughput = 2 };
    static constexpr int kMaxZoom = 3;

    struct Axis {
        int32_t top = 0, bottom = 0;
        int zoom = 0;
    };

    // The intervals and spans of each chart's zoom levels; the upper limits
    // (100, 100000).
    static int32_t Interval(Chart chart, int level);
    static int32_t Span(Chart chart, int level);
    static int32_t UpperLimit(Chart chart);

    const Axis& Pool() const { return pool_; }
    const Axis& Throughput() const { return throughput_; }
    Axis& AxisOf(Chart chart) { return chart == kPool ? pool_ : throughput_; }

    // The chart the next zoom or drag works on (set by a button press or a
    // right click, back to none after a zoom, a dismissed menu, a release).
    Chart Active() const { return active_; }
    void SetActive(Chart chart) { active_ = chart; }

    // Zoom of the active chart; it is none afterwards.
    void ZoomIn();
    void ZoomOut();
    bool ZoomInEnabled(Chart chart) const;
    bool ZoomOutEnabled(Chart chart) const;
    // A drag of dy pixels on the active chart (negative: up).
    void Drag(int dy);

private:
    Axis pool_{100, 0, 0};
    Axis throughput_{100000, 0, 0};
    Chart active_ = kNone;
};
