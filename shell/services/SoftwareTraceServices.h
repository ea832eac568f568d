#pragma once
// What the shell uses of Traceloom, the software trace (RARU): its shared
// data (Traceloom_Shared_Data_T), the job list (RARUJobList), its frames,
// and the capture configuration dialog (CSWTRConfigDlg). The operation names
// are Traceloom's own.
#include <string>

#include "ShellServiceTypes.h"

struct SyncToken_Struct;

// Callbacks the main program hands to the capture (plain functions; they
// answer false without a current document and engine).
using RaruStartCallback = bool (*)(int timeScale, bool allTasks, bool traceRegister, bool traceCallStack,
                                   bool traceData, int* taskFilter, int taskFilterCount, int stackSize,
                                   int** dataAddresses, int dataAddressCount, bool waitForAnswer, int& error);
using RaruQueryHeaderCallback = bool (*)(int* error);
using RaruStopCallback = bool (*)(int& startTime1, int& startTime2, unsigned long& bufferStartAddr,
                                  unsigned long& bufferEndAddr, unsigned long& bufferCurrentIndexAddr,
                                  int& timeScaleForOneSec, bool& bufferWrapAround, int* error);
using ReadTargetMemoryCallback = bool (*)(unsigned long address, unsigned long length, unsigned long step,
                                          void* buffer, const int& lengthRef, bool fcore, unsigned int memType,
                                          bool accessType, int* error);
using AbortTargetWaitCallback = void (*)();

// CSWTRConfigDlg::OnAdvanceConfigRARU, in its argument order.
struct RaruConfigArgs {
    RaruStartCallback start = nullptr;
    RaruQueryHeaderCallback queryHeader = nullptr;
    RaruStopCallback stop = nullptr;
    ReadTargetMemoryCallback readMemory = nullptr;
    AbortTargetWaitCallback abort = nullptr;
    const TargetCapability* capability = nullptr;
    bool hint = true; // error texts point to the main program's information view
};

class SoftwareTraceServices {
public:
    virtual ~SoftwareTraceServices() = default;

    // ------------------------------------------------ shared data
    virtual void SetResID(int /*resourceId*/) {}
    // Deletes Traceloom's templates.
    virtual void freeUsedDocTemplate() {}
    // Keeps the switch: CSWTRView sends its tokens (item 10) through it.
    virtual void registerRARUSyncSwitch(CSyncSwitch* /*syncSwitch*/) {}
    // Traceloom takes a copy of the target's capabilities.
    virtual void GetTargetCapability(const TargetCapability* /*capability*/) {}
    // RARUJobList::ReadFile: the symbol file and the trace file.
    virtual bool ReadFile(const std::string& /*symbolPath*/, const std::string& /*tracePath*/) { return false; }

    // ------------------------------------------------ frames
    // The main frame (CSWTRChildFrame) and its two secondary frames.
    virtual bool IsMainFrameOpen() const { return false; }
    virtual void CloseSecondaryFrames() {}
    // CSWTRChildFrame::Reload.
    virtual void Reload() {}
    // Makes the template once and opens the RARU document (or a frame for
    // the existing one), titling its frame.
    virtual FrameOpenResult OpenMainFrame(const std::string& /*title*/) { return FrameOpenResult::TemplateFailed; }
    // SWTRUIDoc::InitRARUColor.
    virtual void InitRARUColor() {}

    // ------------------------------------------------ configuration
    // CSWTRConfigDlg::OnAdvanceConfigRARU: the modal capture configuration.
    virtual void OnAdvanceConfigRARU(const RaruConfigArgs& /*args*/) {}
    // The document whose callbacks the capture uses closes: a running
    // download is cancelled and joined, so that they are not called again.
    virtual void OnDocumentClosing() {}

    // Whether the implementation offers the command (the others stay
    // disabled while it is installed).
    virtual bool OffersCommand(int /*id*/) const { return true; }

    // ------------------------------------------------ timeline
    // Runs a main-menu command (the chart windows, "RAZE - Expand...") on
    // the open timeline.
    virtual void RunTimelineCommand(int /*id*/) {}
    // Whether the timeline is the main window's active window.
    virtual bool IsTimelineActive() const { return false; }
    // A token of another window: the open timeline follows it.
    virtual void OnSyncToken(const SyncToken_Struct& /*token*/) {}
};
