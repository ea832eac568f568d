#pragma once
// The two charts of the software trace without a window:
// - the pie's shares: how the units of a range are shared among the tasks
//   (or task-function pairs), largest first, its slices and labels, and its
//   text export;
// - the percentage chart's columns: the range cut into columns of equal
//   length and the share of each series per column;
// - the range settings of the percentage chart's dialog.
// Both are computed once per (re)load of their window, not per paint.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "RARUJobList.h"

class McuMarkerList;

// ------------------------------------------------------------------ pie
struct SwtrPieShares {
    // Duration (units) to name; equal durations keep their insertion order
    // (name order).
    std::multimap<int, std::string> shares;
    int total = 0;
};
// The shares of [pieStartUnit, pieEndUnit) by pieByFunction, without
// "IDLE" jobs when pieIncludeIdle is 0.
SwtrPieShares SwtrCalcShares(const RARUJobList& list);
// duration / total x 100, limited to 0..100.
double SwtrSharePercent(int duration, int total);
// The text export: "%s\t%.2f%%\n" per share, largest first.
std::string SwtrShareText(const SwtrPieShares& pie);

// One slice as the pie draws it, largest first.
struct SwtrPieSlice {
    std::string name;
    int duration = 0;
    double fraction = 0;
    double percent = 0;
    // The radial points of its edge: from (the end of this slice) and to
    // (the end of the previous one); drawn when they differ.
    int fromX = 0, fromY = 0, toX = 0, toY = 0;
    bool drawn = false;
    // Its label "%.1f%%" and where it stands; shown unless it overlaps the
    // label of the previous drawn slice.
    std::string label;
    int labelX = 0, labelY = 0, labelW = 0, labelH = 0;
    bool labelShown = false;
};
// The pie's centre, radius and bounding box.
inline constexpr int kSwtrPieCentreX = 210;
inline constexpr int kSwtrPieCentreY = 180;
inline constexpr int kSwtrPieRadius = 150;
// The slices of the shares; textSize gives the width and height of a label.
std::vector<SwtrPieSlice> SwtrPieSlices(const SwtrPieShares& pie,
                                        const std::function<std::pair<int, int>(const std::string&)>& textSize);

// ------------------------------------------------------------------ percentage chart
struct SwtrAreaColumns {
    // Per series text, one share (0.0 to 1.0) per column.
    std::map<std::string, std::vector<float>> series;
    int columnCount = 0;
};
// The columns of [start, end) of period units each, per task (byFunction
// false) or per SwtrJobText.
SwtrAreaColumns SwtrCalcColumns(const RARUJobList& list, int start, int end, int period, bool byFunction);

// The percentage chart's dialog on OK: the range from the chosen markers
// (-1: the start and the end of the trace; equal positions keep the old
// range), the column length, the range end rounded up to whole columns and
// the base. A column length of 0 or less changes nothing and returns false.
bool SwtrApplyAreaSettings(RARUJobList& list, const McuMarkerList& markers, int startMarker, int endMarker, int period,
                           int byFunction);
inline constexpr const char* kSwtrBadPeriodText = "The duration must be at least 1 unit.";

// "[T] f" back into (T, f): the task between the leading "[" and the first
// "]", the function after "] "; false when there is no "]" after the start.
bool SwtrParseFunctionEntry(const std::string& text, std::string& task, std::string& function);

// Saves the text export to path through a temporary file renamed over it
// (a failed save leaves any old file whole); false with the system's error
// code when it could not.
bool SwtrSaveShareText(const SwtrPieShares& pie, const std::string& path, int& error);
inline constexpr const char* kSwtrCantCreateFormat = "Can't create file : %s. Error code: %d";
