#include "SwtrTimelineGeometry.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cmath>
#include <functional>
#include <unordered_map>

#include "RaruFrameNumbers.h"

namespace {
// The smallest multiple of step that is at least width pixels wide at ppu
// pixels a unit, found without counting up to it (far zoomed out that
// count runs into the billions), and no greater than the largest multiple
// of step an int holds.
int64_t SmallestStepWide(int64_t step, double ppu, double width) {
    const int64_t limit = INT_MAX / step * step;
    if (static_cast<double>(step) * ppu >= width)
        return step;
    if (!(ppu > 0))
        return limit;
    const double times = std::ceil(width / (static_cast<double>(step) * ppu));
    if (!(times * static_cast<double>(step) <= static_cast<double>(limit)))
        return limit;
    int64_t m = static_cast<int64_t>(times) * step;
    while (m > step && static_cast<double>(m - step) * ppu >= width)
        m -= step;
    while (m < limit && static_cast<double>(m) * ppu < width)
        m += step;
    return m;
}

// Units across width pixels (0 to the largest int).
int UnitsAcross(double width, double ppu) {
    const double units = std::floor(width / ppu);
    if (!(units > 0))
        return 0;
    return units < static_cast<double>(INT_MAX) ? static_cast<int>(units) : INT_MAX;
}
} // namespace

void SwtrTimelineGeometry::InitRelativeList(const RARUJobList& list) {
    visibleTasks.assign(list.taskNames.rbegin(), list.taskNames.rend());
    visibleFunctions.assign(list.taskFunctions.rbegin(), list.taskFunctions.rend());
}

int SwtrTimelineGeometry::RowCount() const {
    return static_cast<int>(displayByFunction ? visibleFunctions.size() : visibleTasks.size());
}

void SwtrTimelineGeometry::UpdateScrollRange(const RARUJobList& list, int clientWidth, int clientHeight) {
    clientWidth_ = clientWidth;
    clientHeight_ = clientHeight;
    chartWidth = std::max(clientWidth - 190, 0);
    chartHeight = clientHeight >= 230 ? clientHeight - 130 : 100;
    visibleUnits = UnitsAcross(chartWidth, pixelsPerUnit);
    vScrollMax = std::max(RowCount() - chartHeight / kRowHeight, 0);
    hScrollMax = std::max(list.totalUnits - visibleUnits, 0);
    vScrollPos = std::clamp(vScrollPos, 0, vScrollMax);
    firstUnit = std::clamp(firstUnit, 0, hScrollMax);
}

void SwtrTimelineGeometry::ResetScrollbar() {
    vScrollPos = 0;
    firstUnit = 0;
    curUnit = 100;
}

void SwtrTimelineGeometry::Cal_VisibleIndex(const RARUJobList& list) {
    list.Search(firstUnit, firstJobIndex);
}

void SwtrTimelineGeometry::Init(const RARUJobList& list) {
    firstJobIndex = 0;
    curUnit = 100;
    selectedMarker = -1;
    rangeStartMarker = -1;
    rangeEndMarker = -1;
    unitsPerFrame = static_cast<float>(RaruUnitsPerFrame(list));
    InitRelativeList(list);
}

bool SwtrTimelineGeometry::HScrollTo(const RARUJobList& list, int position) {
    position = std::clamp(position, 0, hScrollMax);
    if (position == firstUnit)
        return false;
    firstUnit = position;
    Cal_VisibleIndex(list);
    return true;
}

bool SwtrTimelineGeometry::VScrollTo(int position) {
    position = std::clamp(position, 0, vScrollMax);
    if (position == vScrollPos)
        return false;
    vScrollPos = position;
    return true;
}

void SwtrTimelineGeometry::AfterZoom(const RARUJobList& list) {
    UpdateScrollRange(list, clientWidth_, clientHeight_);
    Cal_VisibleIndex(list);
}

void SwtrTimelineGeometry::Expand(const RARUJobList& list, int a, int b) {
    if (a != b) {
        firstUnit = std::min(a, b);
        pixelsPerUnit = static_cast<float>(chartWidth) / static_cast<float>(std::abs(b - a));
    }
    visibleUnits = UnitsAcross(chartWidth, pixelsPerUnit);
    Cal_VisibleIndex(list);
}

namespace {
struct PointerPairHash {
    size_t operator()(const std::pair<const void*, const void*>& p) const {
        return std::hash<const void*>()(p.first) * 31 ^ std::hash<const void*>()(p.second);
    }
};
} // namespace

const SwtrTimelineGeometry::RowIndex& SwtrTimelineGeometry::Index(const RARUJobList& list) const {
    if (index_.list == &list && index_.jobs == list.size() && index_.totalUnits == list.totalUnits)
        return index_;
    index_ = RowIndex{};
    index_.list = &list;
    index_.jobs = list.size();
    index_.totalUnits = list.totalUnits;
    // The idle row of the function display collects every "IDLE" job.
    const std::pair<std::string, std::string> idleRow{kRaruIdleTask, std::string()};
    // Each task name and each (task, function symbol) met finds its row in
    // the ordered maps once; later jobs reach it through hashed caches.
    // A task's rows while the index is made: its jobs and whether it is "IDLE".
    struct TaskRows {
        RowJobs* jobs = nullptr;
        bool idle = false;
    };
    std::unordered_map<std::string, TaskRows> tasks;
    std::unordered_map<std::pair<const void*, const void*>, RowJobs*, PointerPairHash> functions;
    int64_t lastEnd = INT64_MIN;
    for (size_t i = 0; i < list.size(); ++i) {
        const RARUJob& job = list[i];
        const int at = static_cast<int>(i);
        const int64_t end = static_cast<int64_t>(job.start) + job.executionUnit;
        if (job.start < lastEnd || end < job.start)
            index_.ordered = false;
        lastEnd = end;
        auto [task, newTask] = tasks.try_emplace(job.taskName);
        TaskRows& rows = task->second;
        if (newTask) {
            rows.jobs = &index_.byTask[job.taskName];
            rows.idle = job.taskName == kRaruIdleTask;
        }
        const RowJob entry{at, job.start, end};
        rows.jobs->push_back(entry);
        const void* function = !rows.idle && job.hasFunction ? &*job.function : nullptr;
        auto [row, newRow] = functions.try_emplace({rows.jobs, function}, nullptr);
        if (newRow) {
            if (rows.idle)
                row->second = &index_.byFunction[idleRow];
            else
                row->second = &index_.byFunction[{job.taskName, job.hasFunction ? job.function->second
                                                                                  : kRaruUnknownFunction}];
        }
        row->second->push_back(entry);
    }
    return index_;
}

std::vector<SwtrLine> SwtrTimelineGeometry::RowLines(int y, bool ownEdges, bool ordered, const RowJobs& own) const {
    std::vector<SwtrLine> lines;
    const double low = y - 5, high = y - 15;
    const double xEnd = XEnd();
    int64_t lastEdgeColumn = INT64_MIN;
    auto line = [&](double x1, double y1, double x2, double y2) {
        if (x1 == x2 && y1 == y2)
            return;
        const auto column = static_cast<int64_t>(std::floor(x1));
        if (x1 == x2) {
            // An edge spans low to high: one a column is enough.
            if (column == lastEdgeColumn)
                return;
            lastEdgeColumn = column;
        } else if (column == lastEdgeColumn && static_cast<int64_t>(std::floor(x2)) == column) {
            return;
        }
        lines.push_back({x1, y1, x2, y2});
    };
    double x = kX0;
    const int lastUnit = firstUnit + visibleUnits;
    auto it = std::lower_bound(own.begin(), own.end(), std::max(firstJobIndex, 0),
                               [](const RowJob& job, int at) { return job.at < at; });
    for (; it != own.end(); ++it) {
        // Jobs that begin and end in the pixel column where x stands and
        // whose edge is drawn already add no line: step over them to the
        // last one's end.
        if (ordered && lastEdgeColumn != INT64_MIN && static_cast<int64_t>(std::floor(x)) == lastEdgeColumn &&
            static_cast<double>(lastEdgeColumn + 1) <= xEnd) {
            const auto inColumn = [&](const RowJob& job) {
                return job.end <= lastUnit &&
                       static_cast<int64_t>(std::floor(XOf(static_cast<double>(job.end)))) <= lastEdgeColumn;
            };
            // Steps doubling from here bound them (a column holds few of a
            // row's jobs), then halving finds the first one outside.
            auto inside = it, outside = it;
            for (std::ptrdiff_t step = 1; outside != own.end() && inColumn(*outside); step *= 2) {
                inside = outside + 1;
                outside = own.end() - inside > step ? inside + step : own.end();
            }
            const auto past = std::partition_point(inside, outside, inColumn);
            if (past != it) {
                x = XOf(static_cast<double>((past - 1)->end));
                it = past;
                if (it == own.end())
                    break;
            }
        }
        const int s = std::max(it->start, firstUnit);
        if (s > lastUnit)
            break;
        const int64_t e = it->end;
        if (e < firstUnit)
            continue;
        const double xs = XOf(s), xe = XOf(static_cast<double>(e));
        // The jobs of other rows before it: low.
        const bool joined = !ownEdges && it != own.begin() && (it - 1)->at + 1 == it->at;
        if (joined) {
            line(x, high, xs, high);
        } else {
            line(x, low, std::min(xs, xEnd), low);
            if (xs >= xEnd) {
                x = xEnd;
                break;
            }
            if (xs > kX0)
                line(xs, low, xs, high);
        }
        if (xe > xEnd) {
            line(xs, high, xEnd, high);
            x = xEnd;
        } else {
            line(xs, high, xe, high);
            const bool nextJoins = !ownEdges && it + 1 != own.end() && (it + 1)->at == it->at + 1;
            if (!nextJoins)
                line(xe, high, xe, low);
            x = xe;
        }
        if (x >= xEnd)
            break;
    }
    if (x < xEnd)
        line(x, low, xEnd, low);
    return lines;
}

std::vector<SwtrLine> SwtrTimelineGeometry::TaskRowLines(const RARUJobList& list, const std::string& task,
                                                         int y) const {
    static const RowJobs kNone;
    const RowIndex& index = Index(list);
    const auto it = index.byTask.find(task);
    return RowLines(y, false, index.ordered, it == index.byTask.end() ? kNone : it->second);
}

std::vector<SwtrLine> SwtrTimelineGeometry::FunctionRowLines(const RARUJobList& list, const std::string& task,
                                                             const std::string& function, int y) const {
    static const RowJobs kNone;
    const RowIndex& index = Index(list);
    const auto it = index.byFunction.find({task, task == kRaruIdleTask ? std::string() : function});
    return RowLines(y, true, index.ordered, it == index.byFunction.end() ? kNone : it->second);
}

std::string SwtrTimelineGeometry::FunctionRowLabel(const std::string& task, const std::string& function) {
    if (task == kRaruIdleTask)
        return "[IDLE]";
    return "[" + task + "] " + function;
}

void SwtrTimelineGeometry::XAxisSteps(int labelWidth, int& tick, int& label) const {
    // Ticks: 1 unit apart, or the first multiple of 5 units that is 2
    // pixels wide. Labels: at the first tick, or multiple of the tick (of 5
    // for ticks 1 apart), that leaves the label 2 pixels to spare.
    const double ppu = pixelsPerUnit;
    const double labelRoom = labelWidth + 2;
    tick = ppu < 2 ? static_cast<int>(SmallestStepWide(5, ppu, 2)) : 1;
    if (tick == 1)
        label = ppu >= labelRoom ? 1 : static_cast<int>(SmallestStepWide(5, ppu, labelRoom));
    else
        label = static_cast<int>(SmallestStepWide(tick, ppu, labelRoom));
}

std::vector<SwtrFrameMark> SwtrTimelineGeometry::FrameMarks(const RARUJobList& list) const {
    std::vector<SwtrFrameMark> marks;
    if (list.samplingPeriod <= 0)
        return marks;
    const double xEnd = XEnd();
    int64_t unit = firstUnit;
    // A boundary at the left end only when the frame changes there.
    if (unit > 0 && RaruFramesAfter(list, unit - 1) == RaruFramesAfter(list, unit))
        unit = RaruFirstUnitAfterFrames(list, RaruFramesAfter(list, unit) + 1);
    while (unit < list.totalUnits) {
        const double x = XOf(static_cast<double>(unit));
        if (x >= xEnd)
            break;
        marks.push_back({x, FrameOfUnit(list, static_cast<int>(unit))});
        unit = RaruFirstUnitAfterFrames(list, RaruFramesAfter(list, unit) + 1);
    }
    return marks;
}
