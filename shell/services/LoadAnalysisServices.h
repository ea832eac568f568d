#pragma once
// What the shell uses of Loadscope, the software load analysis (RAZE): its
// shared data (Loadscope_Shared_Data_T), the job list (McuJobList), its
// frames, and the RAZE configuration dialog (CMcuConfigDlg). The operation
// names are Loadscope's own.
#include <string>
#include <vector>

#include "ShellServiceTypes.h"

class TraceSyncSender;
struct SyncToken_Struct;

// Callbacks the main program hands over (plain functions; they reach the
// current document themselves and answer null or false without one).
using FindDataFormatCallback = const DataFormat* (*)(const std::string& name);
using FindEnumContentCallback = const EnumContent* (*)(const std::string& name);
using RazeStartStopCallback = bool (*)(bool start, bool fromMemoryDump, int& status);
using LogLumInfoCallback = void (*)(const std::string& text);
using RazeQueryHeaderCallback = bool (*)(void* buffer, int& length, bool wait, int* status);
using RazeEnableAtPowerOnCallback = bool (*)(bool enable, int& status);

// CMcuConfigDlg::OnAdvanceConfigRAZE, in its argument order.
struct RazeConfigArgs {
    FindEnumContentCallback findEnum = nullptr;
    const TargetCapability* capability = nullptr;
    RazeStartStopCallback startStop = nullptr;
    LogLumInfoCallback logLumInfo = nullptr;
    RazeQueryHeaderCallback queryHeader = nullptr;
    RazeEnableAtPowerOnCallback enableAtPowerOn = nullptr;
    bool dynamicControlAvailable = false; // connected
    bool stopAvailable = false;           // DNT mode
    bool powerOnSettingAvailable = false; // the database has "TST_RAZE_DEFAULT_START_ENABLE_CMD"
};

class LoadAnalysisServices {
public:
    virtual ~LoadAnalysisServices() = default;

    // ------------------------------------------------ shared data
    // The resource id of Loadscope's templates.
    virtual void setResID(int /*resourceId*/) {}
    // Deletes the templates and the job list Loadscope made.
    virtual void freeUsedDocTemplate() {}
    virtual void free_joblist() {}
    // Keeps the switch (the program's CSyncSwitch): CMcuView sends its
    // tokens (item 9) through it.
    virtual void registerRAZESyncSwitch(TraceSyncSender* /*syncSwitch*/) {}
    // The database lookups; IsDBCallbackRegistered tells whether they were given.
    virtual void registerDBCallback(FindDataFormatCallback /*findStruct*/, FindEnumContentCallback /*findEnum*/) {}
    virtual bool IsDBCallbackRegistered() const { return false; }
    // Loadscope takes a copy of the target's capabilities.
    virtual void GetTargetCapability(const TargetCapability* /*capability*/) {}
    // The application's auxiliary window maps (one per worksheet; Loadscope
    // uses slots 9 to 16) and the current worksheet.
    virtual void SetAdvWindowMap(std::vector<WindowMap>* /*maps*/) {}
    virtual void SetCurTab(int /*worksheet*/) {}
    // Brings Loadscope's map of the current worksheet up to date from its
    // open frames and copies its entries into auxMap.
    virtual void RecordFramePlacements(WindowMap& /*auxMap*/) {}

    // ------------------------------------------------ job list
    // McuJobList::ReadFile and ReadFileWithAnotherHeader; error gets a text
    // to show (also on success, e.g. a warning).
    virtual bool ReadFile(const std::string& /*path*/, std::string& /*error*/) { return false; }
    virtual bool ReadFileWithAnotherHeader(const std::string& /*dataPath*/, const std::string& /*headerPath*/,
                                           std::string& /*error*/) {
        return false;
    }
    // CMcuNoHeaderDlg: the data and header files; false on Cancel.
    virtual bool RunNoHeaderDialog(std::string& /*dataPath*/, std::string& /*headerPath*/) { return false; }

    // ------------------------------------------------ frames
    // The profile frame (CMcuChildFrame) and its nine secondary frames.
    virtual bool IsProfileFrameOpen() const { return false; }
    // Closes the secondary frames, then the profile frame, and forgets it.
    virtual void CloseAllFrames() {}
    virtual void CloseSecondaryFrames() {}
    // CMcuChildFrame::Reload.
    virtual void Reload() {}
    // Makes the template once, opens the RAZE document (or a frame for the
    // existing one) and titles the profile frame.
    virtual FrameOpenResult OpenProfileFrame(const std::string& /*title*/) { return FrameOpenResult::TemplateFailed; }
    // Applies the saved placement of a frame kind (9: the profile frame).
    virtual void SetWindowPlacement(int /*frameKind*/) {}
    // RAZEUIDoc::InitRAZEColor.
    virtual void InitRAZEColor() {}

    // The menu commands of the service it serves (the others stay disabled).
    virtual bool OffersCommand(int /*id*/) const { return true; }
    // A main-menu command of the timeline (expand, the statistic windows)
    // run on the open timeline.
    virtual void RunTimelineCommand(int /*id*/) {}
    // A token of the main program's views for the open timeline, which
    // follows those with a load-analysis time.
    virtual void OnSyncToken(const SyncToken_Struct& /*token*/) {}

    // ------------------------------------------------ configuration
    // CMcuConfigDlg::OnAdvanceConfigRAZE: the modal RAZE configuration.
    virtual void OnAdvanceConfigRAZE(const RazeConfigArgs& /*args*/) {}
};
