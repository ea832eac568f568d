#pragma once
// What Loadscope shares with the main program (one object,
// loadscope_shared_data): the job list, the document templates, the open
// RAZE frames by frame kind, the window placements of the worksheets, the
// view-synchronisation switch and the database lookups.
//
// Frame kinds and the window-map slots their placements are saved under:
// 0 timeline 9, 1 statistics table 10, 2 usage history 11, 3 usage
// distribution 12, 9 extra-information statistics 13, 4 average EMI usage
// ratio 14, 5 task EMI usage ratio 15, 6 IPC usage ratio 16 (7 and 8 are
// never made).
//
// Threads: the user-interface thread only.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "McuJobList.h"
#include "SettingsTypes.h"

class TraceSyncSender;
struct SyncToken_Struct;

// A RAZE frame as the placements see it.
class LoadscopeFrame {
public:
    virtual ~LoadscopeFrame() = default;
    virtual WindowPlacement GetPlacement() const = 0;
    virtual void SetPlacement(const WindowPlacement& placement) = 0;
};

// A document template the library made (deleted by freeUsedDocTemplate).
class LoadscopeDocTemplate {
public:
    virtual ~LoadscopeDocTemplate() = default;
};

inline constexpr int kLoadscopeFrameKinds = 10;
// The window-map slot of a frame kind's placement (kinds 7, 8 and others
// count as the timeline).
int LoadscopeSlotOfKind(int kind);
// The frame kind saved under a slot, -1 for a slot that is not Loadscope's.
int LoadscopeKindOfSlot(int slot);

class Loadscope_Shared_Data_T {
public:
    Loadscope_Shared_Data_T();
    ~Loadscope_Shared_Data_T();
    // One object; its job list is its own.
    Loadscope_Shared_Data_T(const Loadscope_Shared_Data_T&) = delete;
    Loadscope_Shared_Data_T& operator=(const Loadscope_Shared_Data_T&) = delete;

    bool query_inited() const { return inited; }
    void setResID(unsigned value) { resID = value; }
    void setLumbrixWorkSpaceFileVersion(int value) { workspaceFileVersion = value; }
    // A new, empty job list (its lookups are no longer registered).
    void free_joblist();
    void freeUsedDocTemplate();
    // Forgets the frames of kinds 0-5 and 7-9 and the switch.
    void ZeroOutFrmValue();
    // A frame of kind 0-5 or 7-9 is remembered.
    bool CheckVisibleView() const;
    bool registerDBCallback(FindDataFormatFn findStruct, FindEnumContentFn findEnum);
    bool GetTargetCapability(const TargetCapability* capability);
    int registerRAZESyncSwitch(TraceSyncSender* sender) {
        syncSwitch = sender;
        return 1;
    }
    void SetAdvWindowMap(const std::vector<WindowMap>& maps) { windowMaps = maps; }
    void SetCurTab(int tab) { curTab = tab; }

    // The placement under slot in the current worksheet: applied to the
    // frame, or (slot absent) added from the frame as (1, 200, 5, 0, 0).
    void SetWindowPlacement(int slot, LoadscopeFrame* frame);
    // An existing slot takes the frame's placement and the closed state.
    void SaveWindowPlacement(int slot, LoadscopeFrame* frame);
    // Every slot 9-16 of the current worksheet whose frame is open takes the
    // frame's placement (its show state kept).
    void UpdateWindowMap();
    // The current worksheet's map, null when curTab is out of range.
    WindowMap* CurrentMap();

    std::array<LoadscopeDocTemplate*, kLoadscopeFrameKinds> docTemplates{};
    unsigned resID = 0;
    int workspaceFileVersion = 0;
    std::array<LoadscopeFrame*, kLoadscopeFrameKinds> frames{};
    TraceSyncSender* syncSwitch = nullptr;
    std::vector<WindowMap> windowMaps;
    int curTab = 0;
    std::unique_ptr<McuJobList> jobList;
    // The frame-interrupt number is the reader's (LoadscopeFrameIrqCode()).
    int frameNoSwitch = 1;
    bool inited = false;
    bool dbCallbacksRegistered = false;
    void (*syncCallback)(SyncToken_Struct*) = nullptr;
};

extern Loadscope_Shared_Data_T loadscope_shared_data;
