#pragma once
// What Traceloom shares with the main program (one object,
// traceloom_shared_data): the job list, the three RARU frames (timeline, pie
// chart, percentage chart), the document templates, the view-synchronisation
// switch; and the library's copy of the target's feature flags.
//
// Threads: the user-interface thread only.
#include "RARUJobList.h"

class TargetCapability;
class TraceSyncSender;

// A RARU frame as the shared data sees it.
class TraceloomFrame {
public:
    virtual ~TraceloomFrame() = default;
};

// A document template the library or the main program made (deleted by
// freeUsedDocTemplate).
class TraceloomDocTemplate {
public:
    virtual ~TraceloomDocTemplate() = default;
};

// Frame kinds of CSWTRChildFrame.
inline constexpr int kSwtrTimelineKind = 0;
inline constexpr int kSwtrPieKind = 1;
inline constexpr int kSwtrAreaKind = 2;

class Traceloom_Shared_Data_T {
public:
    Traceloom_Shared_Data_T();
    Traceloom_Shared_Data_T(const Traceloom_Shared_Data_T&) = default;
    Traceloom_Shared_Data_T& operator=(const Traceloom_Shared_Data_T&) = default;
    ~Traceloom_Shared_Data_T();

    void SetResID(unsigned id) { resID = id; }
    int registerRARUSyncSwitch(TraceSyncSender* sender) {
        syncSwitch = sender;
        return 1;
    }
    // Copies the 40 flags into the library's own (and the job list's time
    // scale from flag 39); true.
    bool GetTargetCapability(const TargetCapability* capability);
    void freeUsedDocTemplate();
    // The shared pointer of a frame kind (1 pie, 2 percentage, else timeline).
    TraceloomFrame*& FrameOfKind(int kind);

    unsigned resID = 0;
    RARUJobList jobList;
    TraceloomFrame* timelineFrame = nullptr;
    TraceloomFrame* pieFrame = nullptr;
    TraceloomFrame* areaFrame = nullptr;
    TraceloomDocTemplate* timelineTemplate = nullptr;
    TraceloomDocTemplate* pieTemplate = nullptr;
    TraceloomDocTemplate* areaTemplate = nullptr;
    TraceSyncSender* syncSwitch = nullptr;
};

extern Traceloom_Shared_Data_T traceloom_shared_data;
// The library's feature flags (all clear at load).
TargetCapability& TraceloomCapability();
