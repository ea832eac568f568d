/*
 * Passes the shell's software-trace calls on to the shared Traceloom data and to the window object
 * this adapter owns. Commands and sync tokens go through the main frame to its timeline view and
 * are dropped while there is none. The capture dialog is made on demand and watched through a
 * guarded pointer, as its parent window may delete it first. The message hook set at construction
 * is taken back at destruction.
 */
#include "SoftwareTraceAdapters.h"

#include <QMdiArea>

#include "CSWTRChildFrame.h"
#include "CSWTRConfigDlg.h"
#include "CSWTRView.h"
#include "CSyncSwitch.h"
#include "CommonHelpers.h"
#include "MainCommandIds.h"
#include "TraceloomSharedData.h"
#include "TraceloomWindows.h"

namespace {
// The reader's fixed texts in the main program's message boxes.
void ShowTraceloomMessage(const std::string& text) {
    ShowCommonMessageBox(text, "Lumbrix");
}
} // namespace

SoftwareTraceAdapters::SoftwareTraceAdapters(std::function<QMdiArea*()> area)
    : windows_(std::make_unique<TraceloomWindows>(area)), area_(area) {
    RARUJobList::SetMessageBox(&ShowTraceloomMessage);
}

// The order matters: the capture is shut down while the dialog and windows_ still exist, and the
// message hook is cleared last, so a text raised during the shutdown still finds it.
SoftwareTraceAdapters::~SoftwareTraceAdapters() {
    // No download outlives the program's windows.
    TraceloomCaptureState().Shutdown();
    delete configDialog_.data();
    RARUJobList::SetMessageBox(nullptr);
}

void SoftwareTraceAdapters::SetResID(int resourceId) {
    traceloom_shared_data.SetResID(static_cast<unsigned>(resourceId));
}

void SoftwareTraceAdapters::freeUsedDocTemplate() {
    traceloom_shared_data.freeUsedDocTemplate();
}

void SoftwareTraceAdapters::registerRARUSyncSwitch(CSyncSwitch* syncSwitch) {
    traceloom_shared_data.registerRARUSyncSwitch(syncSwitch);
}

void SoftwareTraceAdapters::GetTargetCapability(const TargetCapability* capability) {
    traceloom_shared_data.GetTargetCapability(capability);
}

// True means that both paths were handed to the job list; how the reading went is not reported
// here.
bool SoftwareTraceAdapters::ReadFile(const std::string& symbolPath, const std::string& tracePath) {
    traceloom_shared_data.jobList.ReadFile(symbolPath, tracePath);
    return true;
}

bool SoftwareTraceAdapters::IsMainFrameOpen() const {
    return windows_->IsMainFrameOpen();
}

void SoftwareTraceAdapters::CloseSecondaryFrames() {
    windows_->CloseSecondaryFrames();
}

void SoftwareTraceAdapters::Reload() {
    windows_->Reload();
}

FrameOpenResult SoftwareTraceAdapters::OpenMainFrame(const std::string& title) {
    switch (windows_->OpenMainFrame(title)) {
    case TraceloomWindows::OpenResult::Opened:
        return FrameOpenResult::Opened;
    case TraceloomWindows::OpenResult::TemplateFailed:
        return FrameOpenResult::TemplateFailed;
    // Leaves the switch for the common return, so a result other than the two above also counts as
    // a failed frame.
    case TraceloomWindows::OpenResult::FrameFailed:
        break;
    }
    return FrameOpenResult::FrameFailed;
}

void SoftwareTraceAdapters::InitRARUColor() {
    windows_->InitRARUColor();
}

// If the main window has deleted the dialog, the pointer is null and the next call builds a new
// one. Without an area the dialog gets no parent and the destructor frees it.
CSWTRConfigDlg& SoftwareTraceAdapters::ConfigDialog() {
    if (!configDialog_) {
        QMdiArea* area = area_ ? area_() : nullptr;
        configDialog_ = new CSWTRConfigDlg(area ? area->window() : nullptr);
    }
    return *configDialog_;
}

void SoftwareTraceAdapters::OnAdvanceConfigRARU(const RaruConfigArgs& args) {
    ConfigDialog().OnAdvanceConfigRARU(args.start, args.queryHeader, args.stop, args.readMemory, args.abort,
                                       args.capability, args.hint);
}

void SoftwareTraceAdapters::OnDocumentClosing() {
    TraceloomCaptureState().Shutdown();
    if (configDialog_) {
        // One tick is run by hand after the shutdown, so it works on the state the capture was
        // left in.
        configDialog_->OnTimer();
        configDialog_->close();
    }
}

bool SoftwareTraceAdapters::OffersCommand(int id) const {
    if (id == kCmdDisplaySoftwareTracer || id == kCmdConfigSoftwareTracer)
        return true;
    // The chart and expand commands need a live timeline; the two above are offered without one.
    const bool timeline = windows_->MainFrame() && windows_->MainFrame()->TimelineView();
    return timeline && (id == kCmdRaruPieChart || id == kCmdRaruPercentageChart || id == kCmdRazeExpand);
}

namespace {
CSWTRView* OpenSoftwareTimeline(const TraceloomWindows& windows) {
    CSWTRChildFrame* frame = windows.MainFrame();
    return frame ? frame->TimelineView() : nullptr;
}
} // namespace

void SoftwareTraceAdapters::RunTimelineCommand(int id) {
    if (CSWTRView* timeline = OpenSoftwareTimeline(*windows_))
        timeline->RunCommand(id);
}

bool SoftwareTraceAdapters::IsTimelineActive() const {
    CSWTRChildFrame* frame = windows_->MainFrame();
    return frame && frame->mdiArea() && frame->mdiArea()->activeSubWindow() == frame;
}

void SoftwareTraceAdapters::OnSyncToken(const SyncToken_Struct& token) {
    if (CSWTRView* timeline = OpenSoftwareTimeline(*windows_))
        timeline->OnSyncToken(token);
}
