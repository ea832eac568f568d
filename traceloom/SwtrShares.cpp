/*
 * Adds up how many units tasks or functions ran, either over one range for the pie or per column
 * of fixed length for the chart. SwtrSeriesIndex numbers the series in the order they are met, and
 * both sums keep vectors indexed by that number. The pie then goes through SwtrPieSlices for
 * drawing or SwtrShareText for saving; the remaining functions set the chart's range and take
 * entry texts apart.
 */
#include "SwtrShares.h"

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <cstdio>
#include <string_view>
#include <unordered_map>

#include "McuColors.h"
#include "IniFile.h"
#include "McuUsage.h"
#include "SwtrNavigation.h"

namespace {
// The angle constant the pie has always used (not quite pi).
constexpr double kSwtrPiePi = 3.1415;

std::string SwtrShareName(const RARUJobList& list, const RARUJob& job, bool byFunction) {
    return byFunction ? SwtrJobText(list, job) : job.taskName;
}

// The series (a task, or a task and its function) of each job as a small
// number: a job's task name and function entry are hashed, and a series'
// text is made only the first time it is met. Jobs whose texts are equal
// (an unknown function beside one of that name, every IDLE job) share one
// series, as they shared one text.
class SwtrSeriesIndex {
public:
    // Keeps a reference to the list, and its keys view the jobs' task names, so the list must stay
    // unchanged while the index is in use.
    SwtrSeriesIndex(const RARUJobList& list, bool byFunction) : list_(list), byFunction_(byFunction) {}

    // The job's series; added is set when the series is new.
    size_t Of(const RARUJob& job, bool& added) {
        added = false;
        const void* function = byFunction_ && list_.HasFunction(job) ? &*job.function : nullptr;
        const Key key{job.taskName, function};
        if (const auto it = byKey_.find(key); it != byKey_.end())
            return it->second;
        std::string text = SwtrShareName(list_, job, byFunction_);
        // A text met before keeps its old number, so two keys can lead to one series. A new text
        // takes the next number from 0 up, which lets callers grow their vectors by one element
        // whenever added is set.
        auto [at, fresh] = byText_.emplace(std::move(text), texts_.size());
        if (fresh) {
            texts_.push_back(at->first);
            added = true;
        }
        byKey_.emplace(key, at->second);
        return at->second;
    }
    // The reference lasts until the next new series, which may move the strings.
    const std::string& Text(size_t series) const { return texts_[series]; }
    size_t Count() const { return texts_.size(); }

private:
    struct Key {
        std::string_view task;
        const void* function;
        bool operator==(const Key& o) const { return function == o.function && task == o.task; }
    };
    struct KeyHash {
        size_t operator()(const Key& k) const {
            return std::hash<std::string_view>{}(k.task) ^ (std::hash<const void*>{}(k.function) * 31u);
        }
    };
    const RARUJobList& list_;
    const bool byFunction_;
    std::unordered_map<Key, size_t, KeyHash> byKey_;
    std::unordered_map<std::string, size_t> byText_;
    std::vector<std::string> texts_;
};
} // namespace

SwtrPieShares SwtrCalcShares(const RARUJobList& list) {
    SwtrPieShares pie;
    const int64_t from = list.pieStartUnit;
    const int64_t to = list.pieEndUnit;
    int index = 0;
    if (list.empty())
        return pie;
    list.Search(list.pieStartUnit, index);
    SwtrSeriesIndex series(list, list.pieByFunction != 0);
    std::vector<int64_t> units;
    int64_t total = 0;
    for (size_t i = static_cast<size_t>(index); i < list.size(); ++i) {
        const RARUJob& job = list[i];
        // This exit needs the jobs in order of start: none after this one can then reach into the
        // range.
        if (job.start >= to)
            break;
        const int64_t end = static_cast<int64_t>(job.start) + job.executionUnit;
        if (end < from)
            continue;
        // Idle units left out here are missing from the total as well, so the percentages refer to
        // the counted jobs.
        if (job.taskName == kRaruIdleTask && list.pieIncludeIdle == 0)
            continue;
        // Counts just the part of the job inside the range. For 100 to 200, a job from 90 to 120
        // counts 20 units, one from 190 to 220 counts 10 and one from 50 to 350 counts 100. A job
        // ending exactly at 100 comes out as 0 and is dropped.
        int64_t length = job.executionUnit;
        if (job.start < from)
            length = (end < to ? end : to) - from;
        else if (end >= to)
            length = to - job.start;
        if (length <= 0)
            continue;
        bool added = false;
        const size_t k = series.Of(job, added);
        if (added)
            units.push_back(0);
        units[k] += length;
        total += length;
    }
    // By name, so that equal shares keep their names' order.
    std::map<std::string, int64_t> sums;
    for (size_t k = 0; k < units.size(); ++k)
        sums.emplace(series.Text(k), units[k]);
    // Keyed by duration, so the readers walk backwards to get the largest share first.
    for (const auto& [name, duration] : sums)
        pie.shares.emplace(static_cast<int>(duration), name);
    pie.total = static_cast<int>(total);
    return pie;
}

double SwtrSharePercent(int duration, int total) {
    if (total <= 0)
        return 0;
    return std::clamp(static_cast<double>(duration) / total * 100.0, 0.0, 100.0);
}

std::string SwtrShareText(const SwtrPieShares& pie) {
    std::string text;
    char line[64];
    for (auto it = pie.shares.rbegin(); it != pie.shares.rend(); ++it) {
        std::snprintf(line, sizeof line, "\t%.2f%%\n", SwtrSharePercent(it->first, pie.total));
        text += it->second;
        text += line;
    }
    return text;
}

std::vector<SwtrPieSlice> SwtrPieSlices(const SwtrPieShares& pie,
                                        const std::function<std::pair<int, int>(const std::string&)>& textSize) {
    std::vector<SwtrPieSlice> slices;
    slices.reserve(pie.shares.size());
    double sum = 0;
    int px = kSwtrPieCentreX + kSwtrPieRadius, py = kSwtrPieCentreY;
    bool havePrevious = false;
    int prevL = 0, prevT = 0, prevR = 0, prevB = 0;
    size_t k = 0;
    for (auto it = pie.shares.rbegin(); it != pie.shares.rend(); ++it, ++k) {
        SwtrPieSlice slice;
        slice.name = it->second;
        slice.duration = it->first;
        // The smallest share closes the pie.
        const bool last = k + 1 == pie.shares.size();
        // The last slice takes what is left of 1, so rounding leaves no gap in the circle.
        const double f = last ? 1.0 - sum : (pie.total > 0 ? static_cast<double>(it->first) / pie.total : 0.0);
        sum += f;
        slice.fraction = f;
        const double a = sum * 2 * kSwtrPiePi;
        const int qx = static_cast<int>(std::cos(a) * kSwtrPieRadius + kSwtrPieCentreX);
        const int qy = static_cast<int>(std::sin(a) * kSwtrPieRadius + kSwtrPieCentreY);
        slice.fromX = qx;
        slice.fromY = qy;
        slice.toX = px;
        slice.toY = py;
        // A slice too thin to reach another pixel is not drawn, and the next one starts from the
        // same point.
        slice.drawn = qx != px || qy != py;
        if (slice.drawn) {
            px = qx;
            py = qy;
        }
        slice.percent = std::clamp(f * 100.0, 0.0, 100.0);
        char label[32];
        std::snprintf(label, sizeof label, "%.1f%%", slice.percent);
        slice.label = label;
        const auto [cx, cy] = textSize ? textSize(slice.label) : std::pair<int, int>{0, 0};
        const double m = (sum - f / 2) * 2 * kSwtrPiePi;
        const int x0 = static_cast<int>(std::cos(m) * 162 + kSwtrPieCentreX);
        const int y0 = static_cast<int>(std::sin(m) * 162 + kSwtrPieCentreY);
        // Shifts the label by a part of its own size, away from the centre: not at all to the left
        // at angle 0, by its full width at half a circle.
        slice.labelX = static_cast<int>(x0 - std::fabs(std::sin(m / 2)) * cx);
        slice.labelY = static_cast<int>(y0 - std::fabs(std::cos((m + 1.57) / 2)) * cy);
        slice.labelW = cx;
        slice.labelH = cy;
        if (slice.drawn) {
            const int l = slice.labelX, t = slice.labelY, r = l + cx, b = t + cy;
            // Compares with the label of the drawn slice before this one only, whether or not that
            // label is shown.
            const bool overlaps = havePrevious && l < prevR && prevL < r && t < prevB && prevT < b;
            slice.labelShown = !overlaps;
            prevL = l;
            prevT = t;
            prevR = r;
            prevB = b;
            havePrevious = true;
        }
        slices.push_back(std::move(slice));
    }
    return slices;
}

// Walks jobs and columns side by side: a job reaching past the open column fills it, closes it and
// is looked at again for the next. With start 0 and period 10, a job from 5 to 25 gives 0.5, 1 and
// 0.5. A last column only partly in the range still counts as one, so a range of 25 units makes 3.
SwtrAreaColumns SwtrCalcColumns(const RARUJobList& list, int start, int end, int period, bool byFunction) {
    SwtrAreaColumns out;
    if (period <= 0)
        return out;
    int index = 0;
    if (!list.Search(start, index))
        return out;
    // Units per series in the open column, and each series' column values.
    // A column touches few of many series: only those are written when it
    // closes, the others catch up with zeros when next written (and at the
    // end).
    SwtrSeriesIndex series(list, byFunction);
    std::vector<int64_t> acc;
    std::vector<char> open;
    std::vector<size_t> touched;
    std::vector<std::vector<float>*> values;
    int64_t a = start, b = static_cast<int64_t>(start) + period;
    const int64_t e = end;
    int columns = 0;
    bool done = a >= e;
    const float p = static_cast<float>(period);
    // Every series ends with a value per column: room for them all at once
    // instead of a vector grown step by step for each of many series.
    const auto expectedColumns =
        static_cast<size_t>(e > a ? std::min<int64_t>((e - a + period - 1) / period, int64_t{1} << 24) : 0);
    auto add = [&](size_t k, int64_t units) {
        if (!open[k]) {
            open[k] = 1;
            touched.push_back(k);
        }
        acc[k] += units;
    };
    auto close = [&] {
        for (const size_t k : touched) {
            std::vector<float>& column = *values[k];
            // Fills in the columns the series missed. Last written in column 0 and now in column
            // 3, it grows from 1 value to 3 and then gets its fourth.
            column.resize(static_cast<size_t>(columns), 0.0f);
            column.push_back(acc[k] == 0 ? 0.0f : static_cast<float>(acc[k]) / p);
            acc[k] = 0;
            open[k] = 0;
        }
        touched.clear();
        // Must follow the loop, which uses columns as the index of the column being closed.
        ++columns;
        a = b;
        b = a + period;
        done = a >= e;
    };
    const size_t n = list.size();
    size_t i = static_cast<size_t>(index);
    while (!done && i < n) {
        const RARUJob& job = list[i];
        const int64_t js = job.start;
        const int64_t je = js + job.executionUnit;
        if (js >= e)
            break;
        bool added = false;
        const size_t k = series.Of(job, added);
        if (added) {
            acc.push_back(0);
            open.push_back(0);
            // A map does not move its values when it grows, so values can keep a pointer to this
            // vector.
            std::vector<float>& column = out.series.emplace(series.Text(k), std::vector<float>()).first->second;
            column.reserve(expectedColumns);
            values.push_back(&column);
        }
        if (js < a) {
            if (je < a) {
                ++i;
            } else if (je > b) {
                add(k, b - a);
                close();
            } else {
                add(k, je - a);
                ++i;
            }
        } else if (js < b) {
            if (je > b) {
                add(k, b - js);
                close();
            } else {
                add(k, je - js);
                ++i;
            }
        } else {
            // The job begins later: columns are closed until its own is open, and i stays on it.
            close();
        }
    }
    // Columns after the last job still belong to the range.
    while (!done)
        close();
    for (std::vector<float>* column : values)
        column->resize(static_cast<size_t>(columns), 0.0f);
    out.columnCount = out.series.empty() ? 0 : static_cast<int>(out.series.begin()->second.size());
    return out;
}

bool SwtrApplyAreaSettings(RARUJobList& list, const McuMarkerList& markers, int startMarker, int endMarker, int period,
                           int byFunction) {
    // Checked before anything is written, so a refused period leaves the settings alone.
    if (period <= 0)
        return false;
    list.areaStartMarker = startMarker;
    const uint32_t startPos =
        startMarker == -1 ? 0u : static_cast<uint32_t>(markers.GetMarkerTime(startMarker));
    list.areaEndMarker = endMarker;
    const uint32_t endPos = endMarker == -1 ? static_cast<uint32_t>(list.totalUnits)
                                            : static_cast<uint32_t>(markers.GetMarkerTime(endMarker));
    // Equal positions would make an empty range, so the previous one stays. Otherwise the markers
    // may come in either order.
    if (startPos != endPos) {
        list.areaStartUnit = static_cast<int>(std::min(startPos, endPos));
        list.areaEndUnit = static_cast<int>(std::max(startPos, endPos));
    }
    list.areaPeriod = period;
    // Whole columns, counted through single precision as the dialog always did.
    const uint64_t count = McuUsagePeriodCount(static_cast<uint64_t>(std::max(list.areaStartUnit, 0)),
                                               static_cast<uint64_t>(std::max(list.areaEndUnit, 0)),
                                               static_cast<uint64_t>(period));
    // Moves the end to a whole number of columns: start 100, period 50 and a count of 3 give 250.
    if (list.areaEndUnit > list.areaStartUnit)
        list.areaEndUnit = static_cast<int>(static_cast<int64_t>(period) * static_cast<int64_t>(count) +
                                            list.areaStartUnit);
    list.areaByFunction = byFunction;
    return true;
}

// Takes apart a text as SwtrJobText makes it: "[T] f" gives T and f, "[T]" gives T and an empty
// function. The opening bracket may be missing, but a text without "]", or beginning with it, is
// refused. The first "]" ends the task name.
bool SwtrParseFunctionEntry(const std::string& text, std::string& task, std::string& function) {
    const size_t close = text.find(']');
    if (close == std::string::npos || close == 0)
        return false;
    const size_t from = text[0] == '[' ? 1 : 0;
    task = text.substr(from, close - from);
    const size_t rest = close + 1 < text.size() && text[close + 1] == ' ' ? close + 2 : close + 1;
    function = rest < text.size() ? text.substr(rest) : std::string();
    return true;
}

bool SwtrSaveShareText(const SwtrPieShares& pie, const std::string& path, int& error) {
    // Cleared so that error does not carry a value from an earlier call.
    errno = 0;
    if (WriteFileAtomically(path, SwtrShareText(pie))) {
        error = 0;
        return true;
    }
    error = errno;
    return false;
}
