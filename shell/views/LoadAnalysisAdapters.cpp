/*
 * Connects the shell to the load analysis: data calls go to the shared loadscope_shared_data
 * object, window calls to the LoadscopeWindows object held here. A log is read into the shared job
 * list, with the split-range chooser and the message box attached just for the read, and the
 * profile frame then shows it in its timeline. Statistics commands and synchronisation tokens
 * reach that timeline only while the frame is open. The windows must be closed before the job list
 * is freed, which free_joblist does itself.
 */
#include "LoadAnalysisAdapters.h"

#include <QDialog>
#include <QMdiArea>

#include <cstdio>

#include "CMcuChildFrame.h"
#include "CMcuConfigDlg.h"
#include "CMcuNoHeaderDlg.h"
#include "CMcuView.h"
#include "CommonDialog.h"
#include "CommonHelpers.h"
#include "ControlChooser.h"
#include "LoadscopeSharedData.h"
#include "LoadscopeWindows.h"
#include "MainCommandIds.h"
#include "McuChartFactory.h"

LoadAnalysisAdapters::LoadAnalysisAdapters(std::function<QMdiArea*()> area, std::function<QWidget*()> parent,
                                           std::function<bool()> askPerson)
    : windows_(std::make_unique<LoadscopeWindows>(std::move(area))), parent_(parent), askPerson_(askPerson),
      splitChooser_(parent, askPerson) {}

// Defined here, where LoadscopeWindows is a complete type, as a unique_ptr needs for deleting it.
LoadAnalysisAdapters::~LoadAnalysisAdapters() = default;

void LoadAnalysisAdapters::setResID(int resourceId) {
    loadscope_shared_data.setResID(static_cast<unsigned>(resourceId));
}

void LoadAnalysisAdapters::freeUsedDocTemplate() {
    loadscope_shared_data.freeUsedDocTemplate();
}

void LoadAnalysisAdapters::free_joblist() {
    // The timeline reads the list while it is open.
    windows_->CloseAllFrames();
    loadscope_shared_data.free_joblist();
}

void LoadAnalysisAdapters::registerRAZESyncSwitch(TraceSyncSender* syncSwitch) {
    loadscope_shared_data.registerRAZESyncSwitch(syncSwitch);
}

void LoadAnalysisAdapters::registerDBCallback(FindDataFormatCallback findStruct, FindEnumContentCallback findEnum) {
    loadscope_shared_data.registerDBCallback(findStruct, findEnum);
}

bool LoadAnalysisAdapters::IsDBCallbackRegistered() const {
    return loadscope_shared_data.dbCallbacksRegistered;
}

void LoadAnalysisAdapters::GetTargetCapability(const TargetCapability* capability) {
    loadscope_shared_data.GetTargetCapability(capability);
}

void LoadAnalysisAdapters::SetAdvWindowMap(std::vector<WindowMap>* maps) {
    // A null pointer is ignored, so maps set earlier stay in use.
    if (maps)
        loadscope_shared_data.SetAdvWindowMap(*maps);
}

void LoadAnalysisAdapters::SetCurTab(int worksheet) {
    loadscope_shared_data.SetCurTab(worksheet);
}

void LoadAnalysisAdapters::RecordFramePlacements(WindowMap& auxMap) {
    // Must come before CurrentMap is read, so that the copied entries are the updated ones.
    loadscope_shared_data.UpdateWindowMap();
    const WindowMap* own = loadscope_shared_data.CurrentMap();
    if (!own)
        return;
    // Only slots that belong to a loadscope window kind are copied. They replace entries of the
    // same slot in auxMap, while its other entries stay.
    for (const auto& [slot, entry] : own->views)
        if (LoadscopeKindOfSlot(slot) >= 0)
            auxMap.views[slot] = entry;
}

template <typename Read>
bool LoadAnalysisAdapters::ReadWithSplitDialog(Read read) {
    // Without a job list nothing is read and the result is false; the caller's error text is then
    // left as it was, so it cannot be relied on to explain the failure.
    McuJobList* list = loadscope_shared_data.jobList.get();
    if (!list)
        return false;
    list->SetSplitRangeChooser(&splitChooser_);
    // The reader's own boxes (a parsing plug-in that cannot be bound, for
    // one) are the program's modal OK boxes while the log is read.
    list->SetMessageCallback([](const std::string& text) { ShowCommonMessageBox(text, kMessageCaption); });
    const bool ok = read(*list);
    // The job list is shared and can outlive this object, so it must not keep the pointer to
    // splitChooser_ after the read. A failed read comes through here as well, since its result is
    // held in ok.
    list->SetMessageCallback(nullptr);
    list->SetSplitRangeChooser(nullptr);
    return ok;
}

bool LoadAnalysisAdapters::ReadFile(const std::string& path, std::string& error) {
    return ReadWithSplitDialog([&](McuJobList& list) { return list.ReadFile(path, error); });
}

bool LoadAnalysisAdapters::ReadFileWithAnotherHeader(const std::string& dataPath, const std::string& headerPath,
                                                     std::string& error) {
    // The job list takes the header file first.
    return ReadWithSplitDialog(
        [&](McuJobList& list) { return list.ReadFileWithAnotherHeader(headerPath, dataPath, error); });
}

bool LoadAnalysisAdapters::RunNoHeaderDialog(std::string& dataPath, std::string& headerPath) {
    // The dialog is skipped only if askPerson_ is set, answers no, and no control chooser is
    // installed to answer instead. An empty askPerson_ counts as somebody being there.
    if (askPerson_ && !askPerson_() && !IsControlChooserInstalled()) {
        // Nobody answers: the question is told and cancelled.
        std::fprintf(stderr, "lumbrix: %s (answered Cancel)\n", "Display Load Analysis With Another Header File");
        return false;
    }
    CMcuNoHeaderDlg dialog(parent_ ? parent_() : nullptr);
    // Both paths are written only after OK; on cancel the caller's strings keep their values.
    if (GetControlChooser().RunDialog(dialog) != QDialog::Accepted)
        return false;
    dataPath = dialog.DataPath();
    headerPath = dialog.HeaderPath();
    return true;
}

bool LoadAnalysisAdapters::IsProfileFrameOpen() const {
    return windows_->IsProfileFrameOpen();
}

void LoadAnalysisAdapters::CloseAllFrames() {
    windows_->CloseAllFrames();
}

void LoadAnalysisAdapters::CloseSecondaryFrames() {
    windows_->CloseSecondaryFrames();
}

void LoadAnalysisAdapters::Reload() {
    windows_->Reload();
}

FrameOpenResult LoadAnalysisAdapters::OpenProfileFrame(const std::string& title) {
    switch (windows_->OpenProfileFrame(title)) {
    case LoadscopeWindows::OpenResult::Opened:
        return FrameOpenResult::Opened;
    case LoadscopeWindows::OpenResult::TemplateFailed:
        return FrameOpenResult::TemplateFailed;
    case LoadscopeWindows::OpenResult::FrameFailed:
        break;
    }
    // Reached for FrameFailed and for any value the switch does not name, so an unknown outcome
    // counts as a failure.
    return FrameOpenResult::FrameFailed;
}

void LoadAnalysisAdapters::SetWindowPlacement(int frameKind) {
    windows_->SetWindowPlacement(frameKind);
}

void LoadAnalysisAdapters::InitRAZEColor() {
    windows_->InitRAZEColor();
}

bool LoadAnalysisAdapters::OffersCommand(int id) const {
    // "RAZE - Set Marker" runs on the timeline when it is the active window.
    if (id == kCmdDisplayLoadAnalysis || id == kCmdDisplayLoadAnalysisOtherHeader || id == kCmdRazeSetMarker ||
        id == kCmdConfigLoadAnalysis)
        return true;
    // The commands above are offered with or without a window; those below work on the open
    // profile frame.
    if (!IsProfileFrameOpen())
        return false;
    switch (id) {
    case kCmdRazeExpand:
    case kCmdLoadAnalysisStatistics:
    case kCmdLoadAnalysisExtraInfo:
        return true;
    case kCmdUsageHistory:
    case kCmdUsageDistribution:
    case kCmdAverageEmiUsage:
    case kCmdTaskFunctionEmiUsage:
    case kCmdIpcUsageRatio:
        // The charts also need a factory: with the frame open but no factory set, kCmdUsageHistory
        // is refused while kCmdLoadAnalysisStatistics is still offered.
        return GetMcuChartFactory() != nullptr;
    default:
        return false;
    }
}

namespace {
// Gives null when no profile frame is open, so both callers below test the result and drop the
// command or token silently.
CMcuView* OpenTimeline(const LoadscopeWindows& windows) {
    CMcuChildFrame* frame = windows.ProfileFrame();
    return frame ? frame->TimelineView() : nullptr;
}
} // namespace

void LoadAnalysisAdapters::RunTimelineCommand(int id) {
    if (CMcuView* timeline = OpenTimeline(*windows_))
        timeline->RunStatisticsCommand(id);
}

void LoadAnalysisAdapters::OnSyncToken(const SyncToken_Struct& token) {
    if (SyncTokenReceiver* timeline = OpenTimeline(*windows_))
        timeline->OnSyncToken(token);
}

void LoadAnalysisAdapters::OnAdvanceConfigRAZE(const RazeConfigArgs& args) {
    // The dialog lives on the stack and is gone when this returns, so nothing may keep a pointer
    // to it.
    CMcuConfigDlg dialog(parent_ ? parent_() : nullptr);
    dialog.OnAdvanceConfigRAZE(args.findEnum, args.capability, args.startStop, args.logLumInfo, args.queryHeader,
                               args.enableAtPowerOn, args.dynamicControlAvailable, args.stopAvailable,
                               args.powerOnSettingAvailable);
}
