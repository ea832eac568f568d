// The main frame's timer handler: the periodic work of a connection, a
// replay, engineering mode and the long saves, all on the user-interface
// thread.
#include "CMainFrame.h"

#include "L1Statistics.h"
#include "LumbrixDoc.h"
#include "MainFrameOwner.h"
#include "MainFrameReceiver.h"
#include "MainFrameRules.h"
#include "MainFrameTimerLogic.h"
#include "PSStatistics.h"
#include "ShellServices.h"
#include "TimerService.h"

namespace {
constexpr int kTimersTargetFilePane = 6;

// The same two numbers exist as constants outside the class. If one of a pair were changed alone,
// the build would stop here instead of the engineering-mode windows missing their ticks.
static_assert(CMainFrame::kEmRefreshTimer == kEmRefreshTimerId &&
              CMainFrame::kTbfRefreshTimer == kTbfRefreshTimerId);

// With a first number of 313 and a count of 32 this accepts 313 to 344; 345 is already outside.
bool IsEmHistoryTimer(int id) {
    return id >= CMainFrame::kEmHistoryTimerFirst &&
           id < CMainFrame::kEmHistoryTimerFirst + CMainFrame::kEmHistoryTimerCount;
}

// A new TimerId has to be added here as well, or OnTimer ignores its expiry. OnTimer's default
// case also relies on this list: what has no case of its own there must be a history timer.
bool IsFrameTimer(int id) {
    switch (id) {
    case CMainFrame::kViewRefreshTimer:
    case CMainFrame::kXonTimer:
    case CMainFrame::kAutoClearTimer:
    case CMainFrame::kTrafficCheckTimer:
    case CMainFrame::kThroughputTimer:
    case CMainFrame::kEmRefreshTimer:
    case CMainFrame::kTbfRefreshTimer:
    case CMainFrame::kWiFiStateTimer:
    case CMainFrame::kWiFiVoiceTimer:
    case CMainFrame::kWiFiQueueTimer:
    case CMainFrame::kAutoSaveTimer:
    case CMainFrame::kGdiSnapshotTimer:
    case CMainFrame::kTxPowerTimer:
    case CMainFrame::kSleepModeTimer:
    case CMainFrame::kMemoryWatchTimer:
    case CMainFrame::kStatisticsTimer:
    case CMainFrame::kSaveProgressTimer:
        return true;
    default:
        return IsEmHistoryTimer(id);
    }
}
} // namespace

void CMainFrame::SetServices(const ShellServices* services) {
    services_ = services;
}

const ShellServices& CMainFrame::Services() const {
    // An empty set, made at the first use and shared by all frames, stands in while no services
    // are set, so callers need no null test.
    static const ShellServices none;
    return services_ ? *services_ : none;
}

void CMainFrame::SetProcessProbes(ProcessProbes probes) {
    // Each probe is replaced on its own; an empty function leaves the present one in use.
    if (probes.workingSetBytes)
        probes_.workingSetBytes = std::move(probes.workingSetBytes);
    if (probes.tickCount)
        probes_.tickCount = std::move(probes.tickCount);
}

void CMainFrame::ShowTargetFileProgress() {
    CLumbrixDoc* doc = owner_.CurrentDocument();
    // The receiver may not exist when the pane is refreshed, and Messages() would then dereference
    // null; 0 files are shown instead.
    const int remaining = doc && messageParts_ ? static_cast<int>(Messages().PendingTargetFiles().Count()) : 0;
    SetStatusText(kTimersTargetFilePane, TargetFileProgressText(doc != nullptr, targetFileReading_, remaining));
}

void CMainFrame::OnTimer(int id) {
    if (!IsFrameTimer(id))
        return;
    // Read while the timer is still set, because the period is needed again at the end. Without a
    // timer service it is 0, which rules out a new start.
    const int period = timers_ ? timers_->PeriodOf(id) : 0;
    // Killing first keeps the same timer from expiring again while its work runs, for instance
    // while a message is shown. It also lets the test at the end tell whether the work itself has
    // set the timer.
    KillTimer(id);
    CLumbrixDoc* doc = owner_.CurrentDocument();
    if (!doc)
        return;
    bool again = true;
    switch (id) {
    case kViewRefreshTimer:
        again = RefreshViews(*doc);
        break;
    case kXonTimer:
        again = SendXon(*doc);
        break;
    case kAutoClearTimer:
        owner_.ClearAndRestart();
        break;
    case kTrafficCheckTimer:
        again = CheckTrafficWindow(*doc);
        break;
    case kThroughputTimer:
        again = UpdateThroughput(*doc);
        break;
    case kEmRefreshTimer:
    case kTbfRefreshTimer:
        again = RefreshEmWindows(*doc, id);
        break;
    case kWiFiStateTimer:
    case kWiFiVoiceTimer:
    case kWiFiQueueTimer: {
        EmDecodingServices& em = Services().EmDecoding();
        if (id == kWiFiStateTimer)
            em.OnStateTimer(*doc);
        else if (id == kWiFiVoiceTimer)
            em.OnVoiceTimer(*doc);
        else
            em.OnQueueTimer(*doc);
        // Again with the interval the user chose since (the WiFi pages').
        const int interval = em.SampleInterval(*doc);
        // If the timer ran with 1000 ms and the interval is now 500, it is set with 500. An
        // interval of 0 leaves it stopped, and a start made during the work above is kept.
        if (interval > 0 && timers_ && !timers_->IsTimerSet(id))
            SetTimer(id, interval);
        // Otherwise the code at the end would bring the old period back when the interval is 0.
        again = false;
        break;
    }
    case kAutoSaveTimer:
        // Saves only when connected in the logging or DNT mode.
        doc->PeriodicAutoSave();
        break;
    case kGdiSnapshotTimer:
        again = TakeGdiSnapshot(*doc);
        break;
    case kTxPowerTimer:
        again = RefreshTxPowerView();
        break;
    case kSleepModeTimer:
        again = owner_.RefreshSleepModeLists();
        break;
    case kMemoryWatchTimer:
        again = WatchMemory(*doc);
        break;
    case kStatisticsTimer:
        // The retrieval sets it again itself when it goes on.
        owner_.OnStatisticsTimer();
        again = false;
        break;
    case kSaveProgressTimer:
        doc->StepProgress();
        break;
    default:
        // The number's distance from the first history timer is the decoder's index: timer 315
        // repeats the measurement of decoder 2.
        Services().EmDecoding().RepeatLastMeasurement(*doc, id - kEmHistoryTimerFirst);
        break;
    }
    // The work may have started the timer afresh (auto clear restarts the
    // processing and with it the connection's timers): that start stands.
    if (again && period > 0 && timers_ && !timers_->IsTimerSet(id))
        SetTimer(id, period);
}

bool CMainFrame::RefreshViews(CLumbrixDoc& doc) {
    // New records reach the list views only here.
    doc.Host().RefreshAllViews();
    doc.ApplyBusMonitorItemCount();
    // Null when no snapshot view is visible; the list is then not updated.
    if (GdiSnapshotHandle* gdi = owner_.VisibleGdiSnapshotView())
        Services().AuxLogs().UpdateList(gdi, true, -1);
    // SetTargetFileReading changes just the flag, so this tick is what brings pane 6 up to date
    // without a separate call.
    ShowTargetFileProgress();
    return true;
}

bool CMainFrame::SendXon(CLumbrixDoc& doc) {
    // No XON while the system suspends; the timer goes on.
    if (!suspending_)
        doc.Engine().ResumeStalledTransports();
    return true;
}

bool CMainFrame::CheckTrafficWindow(CLumbrixDoc& doc) {
    // The counter is cleared as it is read, so each check judges the records since the previous
    // one. trafficSeen_ lives in the frame because it has to last from check to check.
    if (CheckTraffic(doc.TakeAndClearCounter(), trafficSeen_) == TrafficVerdict::KeepWatching)
        return true;
    // The records have stopped: no more automatic clearing this connection.
    KillTimer(kAutoClearTimer);
    // This timer stays killed too, so both auto-clear timers rest until they are started again.
    return false;
}

bool CMainFrame::UpdateThroughput(CLumbrixDoc& doc) {
    bool psSeen = false;
    bool l1Seen = false;
    // Without a tick probe the engine is given time 0.
    const uint32_t now = probes_.tickCount ? probes_.tickCount() : 0;
    const int kbps = doc.Engine().GetThroughput(psSeen, l1Seen, now);
    ShowThroughput(kbps, psSeen, l1Seen);
    // The decoders' running byte totals.
    ShowByteTotals(L1Statistics::Global().Bytes(), PSStatistics::Global().Bytes());
    return true;
}

bool CMainFrame::RefreshEmWindows(CLumbrixDoc& doc, int id) {
    EmPageServices& pages = Services().EmPages();
    // The page's index depends on the document's TBF format, so it is worked out at each tick.
    const int tbfPage = GprsTbfPageIndex(Services().EmDecoding().IsOldTbfFormat(doc));
    if (EmDialogPageTakesTimer(id, pages.EngineerDialogActivePage(), tbfPage))
        pages.EngineerDialogOnTimer(id);
    for (const EmFrameView& frame : owner_.VisibleEmFrames()) {
        if (!EmFrameTakesTimer(id, frame.kind))
            continue;
        // A frame's engineer view goes before its graph view; a frame with neither gets no call.
        if (frame.engineerView)
            pages.OnTimer(frame.engineerView, id);
        else if (frame.graphView)
            pages.OnTimer(frame.graphView, id);
    }
    // The timer goes on even if no window took this tick, so one opened later is served without a
    // new start.
    return true;
}

bool CMainFrame::TakeGdiSnapshot(CLumbrixDoc& doc) {
    if (!owner_.AutoGdiSnapshotOn())
        return false;
    int status = 0;
    // The request counts as failed if the call returns false or the status is not 0. Failure alone
    // does not end the timer, so the message can come again at the next period.
    if (!doc.Engine().RequestGdiSnapshot(0, &status) || status != 0)
        owner_.ShowMessage(kGdiSnapshotFailedText);
    // The option may have been switched off while the message was shown.
    return owner_.AutoGdiSnapshotOn();
}

bool CMainFrame::RefreshTxPowerView() {
    TxPowerViewHandle* view = owner_.TxPowerView();
    // Once the view is gone the timer ends; it has to be set again for a new view.
    if (!view)
        return false;
    ChartServices& charts = Services().Charts();
    const int set = charts.CurrentRecordSet(view);
    // The set that is already current is selected again. A negative number is passed over, and the
    // timer still goes on.
    if (set >= 0)
        charts.SelectRecordSet(view, set);
    return true;
}

bool CMainFrame::WatchMemory(CLumbrixDoc& doc) {
    MemoryWatchSample sample;
    sample.logFileTooLarge = doc.IsLogFileTooLarge();
    sample.storeBytes = doc.GetMemoryUse();
    // Without a probe the working set is given as 0, leaving the log file's size and the
    // document's own memory use to judge by.
    sample.workingSetBytes = probes_.workingSetBytes ? probes_.workingSetBytes() : 0;
    if (!MemoryWatchSplits(sample))
        return true;
    // One split; the next connection start watches again.
    doc.SplitLog();
    return false;
}
