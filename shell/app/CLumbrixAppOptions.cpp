// The two options of the Options pop-up that live in files of the program
// folder as well: the file is rewritten with the new value first, and the
// option takes that value only when the file was written.
#include <cstdint>

#include "AppWindows.h"
#include "CLumbrixApp.h"
#include "MainFrameMessages.h"
#include "MessageSink.h"
#include "ProgramOptionFiles.h"
#include "ShellServices.h"
#include "TargetToolServices.h"
#include "TimerService.h"

bool CLumbrixApp::OnFilterL1Option() {
    const bool next = !m_bParseL1;
    // "config.ini" that cannot be written is not reported.
    if (!RewriteParseL1Setting(ProgramConfigPath(), next))
        return false;
    m_bParseL1 = next;
    return true;
}

bool CLumbrixApp::OnDisableUpdaterOption() {
    const bool next = !m_bUpdateCheckDisabled;
    const std::string error = RewriteUpdateCheckSetting(UpliftSettingsPath(), next);
    if (!error.empty()) {
        ShowMessage(error);
        return false;
    }
    m_bUpdateCheckDisabled = next;
    return true;
}

void CLumbrixApp::OnQbrMasterOption() {
    m_bQbrMaster = !m_bQbrMaster;
    if (!m_bQbrMaster || !m_strAutoSaveBase.empty())
        return;
    std::string base;
    if (windows_ && windows_->AskAutoSaveBase(base) && !base.empty())
        m_strAutoSaveBase = base;
    if (m_strAutoSaveBase.empty()) {
        ShowMessage(kMasterModeFailedText);
        m_bQbrMaster = false;
    }
}

namespace {
// The batch dialog with the application's conversion type (files: read by
// themselves).
void RunDumpBatch(CLumbrixApp& app, const std::vector<std::string>& files) {
    app.m_bReadingDumpFile = true;
    app.m_bBatchDumpReading = true;
    app.m_bOfflineParse = false;
    app.Services().TargetTools().RunReadDumpFileBatch(app.m_nConversionType, files);
    app.m_bBatchDumpReading = false;
}
} // namespace

void CLumbrixApp::OnOpenDumpFileBatch() {
    if (m_loggingState.State() == LiveState::LogOpen &&
        (CloseAllViews() == 0 || (windows_ && windows_->ActiveChildFrame())))
        return;
    RunDumpBatch(*this, {});
}

void CLumbrixApp::RunDumpBatchFromSettings() {
    if (m_dumpFiles.empty()) {
        ShowMessage(kDumpFileFailedText);
        if (windows_)
            PostMessageTo(windows_->MainWindowReceiver(), UM_EXIT_AFTER_BATCH);
        return;
    }
    RunDumpBatch(*this, m_dumpFiles);
}

void CLumbrixApp::OnAutoGdiSnapshot(const std::function<bool(int& hours, int& minutes)>& askInterval) {
    m_bAutoGdiSnapshot = !m_bAutoGdiSnapshot;
    if (!m_bAutoGdiSnapshot) {
        if (timers_)
            timers_->KillTimer(kGdiSnapshotTimer);
        return;
    }
    int hours = m_nGdiSnapshotHours, minutes = m_nGdiSnapshotMinutes;
    if (!askInterval || !askInterval(hours, minutes)) {
        m_bAutoGdiSnapshot = false;
        return;
    }
    const int64_t period = static_cast<int64_t>(hours) * 3600000 + static_cast<int64_t>(minutes) * 60000;
    if (hours < 0 || minutes < 0 || period <= 0 || period > INT32_MAX) {
        m_bAutoGdiSnapshot = false;
        return;
    }
    m_nGdiSnapshotHours = hours;
    m_nGdiSnapshotMinutes = minutes;
    if (timers_)
        timers_->SetTimer(kGdiSnapshotTimer, static_cast<int>(period));
}
