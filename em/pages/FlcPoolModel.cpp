/*
 * Keeps the pool choice and the two statistics level axes as plain state. Sync has to run before
 * the two shared maps are used, since it fills them; FlcMoveRows then shifts entries from one map
 * to the other and returns the rows left in the list. The axes are independent of the pools:
 * SetActive picks a chart, the next zoom or drag changes only that chart's axis, and a zoom also
 * clears the choice.
 */
#include "FlcPoolModel.h"

#include <algorithm>

FlcPoolSelection& FlcPoolSelection::Global() {
    static FlcPoolSelection selection;
    return selection;
}

bool FlcPoolSelection::Sync(uint64_t generation, const FlcPoolMap& names) {
    // Without synced_, a first load with generation 0 would equal the initial generation_ and
    // leave both maps empty.
    if (synced_ && generation == generation_)
        return false;
    synced_ = true;
    generation_ = generation;
    unselected_ = names;
    selected_.clear();
    return true;
}

std::vector<int32_t> FlcMoveRows(const std::vector<int32_t>& rowIds, std::vector<int> chosenRows,
                                 FlcPoolMap& from, FlcPoolMap& to) {
    std::sort(chosenRows.begin(), chosenRows.end());
    chosenRows.erase(std::unique(chosenRows.begin(), chosenRows.end()), chosenRows.end());
    std::vector<bool> chosen(rowIds.size(), false);
    for (int row : chosenRows) {
        if (row < 0 || static_cast<size_t>(row) >= rowIds.size())
            continue;
        chosen[static_cast<size_t>(row)] = true;
        const auto it = from.find(rowIds[static_cast<size_t>(row)]);
        if (it == from.end())
            continue;
        // Copy before erasing, because the erase invalidates it. When two chosen rows hold the
        // same id, the second lookup misses and only its row goes.
        to[it->first] = it->second;
        from.erase(it);
    }
    std::vector<int32_t> staying;
    for (size_t i = 0; i < rowIds.size(); ++i)
        if (!chosen[i])
            staying.push_back(rowIds[i]);
    return staying;
}

namespace {
constexpr int32_t kPsPoolIntervals[] = {10, 5, 2, 1};
constexpr int32_t kPsPoolSpans[] = {100, 50, 20, 10};
constexpr int32_t kPsThroughputScale = 1000;
} // namespace

int32_t PsHistoryAxes::Interval(Chart chart, int level) {
    const int32_t v = kPsPoolIntervals[std::clamp(level, 0, kMaxZoom)];
    return chart == kThroughput ? v * kPsThroughputScale : v;
}

int32_t PsHistoryAxes::Span(Chart chart, int level) {
    const int32_t v = kPsPoolSpans[std::clamp(level, 0, kMaxZoom)];
    return chart == kThroughput ? v * kPsThroughputScale : v;
}

int32_t PsHistoryAxes::UpperLimit(Chart chart) {
    return chart == kThroughput ? 100000 : 100;
}

bool PsHistoryAxes::ZoomInEnabled(Chart chart) const {
    return chart != kNone && (chart == kPool ? pool_ : throughput_).zoom < kMaxZoom;
}

bool PsHistoryAxes::ZoomOutEnabled(Chart chart) const {
    return chart != kNone && (chart == kPool ? pool_ : throughput_).zoom > 0;
}

void PsHistoryAxes::ZoomIn() {
    if (active_ != kNone) {
        Axis& a = AxisOf(active_);
        if (a.zoom < kMaxZoom) {
            ++a.zoom;
            // The top stays and the bottom rises: the pool axis goes from 100..0 to 100..50 at
            // level 1.
            a.bottom = a.top - Span(active_, a.zoom);
        }
    }
    active_ = kNone;
}

void PsHistoryAxes::ZoomOut() {
    if (active_ != kNone) {
        Axis& a = AxisOf(active_);
        if (a.zoom > 0) {
            --a.zoom;
            // Going back to the limit drops any panning. With the pool axis at 50..0 on level 1,
            // keeping the top would put the bottom at -50.
            a.top = UpperLimit(active_);
            a.bottom = a.top - Span(active_, a.zoom);
        }
    }
    active_ = kNone;
}

void PsHistoryAxes::Drag(int dy) {
    if (active_ == kNone)
        return;
    Axis& a = AxisOf(active_);
    const int32_t step = Interval(active_, a.zoom);
    const int32_t limit = UpperLimit(active_);
    // The sign of dy lets at most one of the two loops run, one interval per pixel.
    for (int i = 0; i < -dy && a.top < limit; ++i) {
        a.top += step;
        a.bottom += step;
    }
    for (int i = 0; i < dy && a.bottom > 0; ++i) {
        a.top -= step;
        a.bottom -= step;
    }
}
