#pragma once
// The RAZE document: what every RAZE window shows the one job list with -
// the task, function and extra-information colour tables, the user's
// markers and the settings the statistic dialogs remember. It holds no log
// data of its own. While it exists global_raze_doc_ptr points at it.
#include <string>
#include <vector>

#include "McuColors.h"

class McuJobList;

struct RazeStatisticSettings {
    int type = 0;
    std::vector<std::string> tasks;
    int durationValue = 5000;
    int durationUnit = 2;
};

struct RazeExtraInfoStatisticSettings {
    int displayFlags = 7;
    std::vector<std::string> modules;
    int durationValue = 5000;
    int durationUnit = 2;
    int onlySelected = 0; // "Only show the selected modules"
};

class RAZEUIDoc {
public:
    // Sets global_raze_doc_ptr and colours the shared job list.
    RAZEUIDoc();
    ~RAZEUIDoc();
    RAZEUIDoc(const RAZEUIDoc&) = delete;
    RAZEUIDoc& operator=(const RAZEUIDoc&) = delete;

    // Rebuilds the three colour tables from the shared job list (nothing
    // without one), keeping the colours already given.
    void InitRAZEColor();
    // The same from a given list.
    void InitRAZEColor(const McuJobList& list);

    McuColorTable taskColors;
    McuMarkerList markers;
    McuColorTable functionColors;
    McuColorTable extraInfoColors;
    RazeStatisticSettings usageHistory;
    RazeStatisticSettings usageDistribution;
    RazeExtraInfoStatisticSettings extraInfoStatistic;
};

// The open RAZE document, null without one.
extern RAZEUIDoc* global_raze_doc_ptr;
