// The two options of the Options pop-up that live in files of the program
// folder as well: the file is rewritten with the new value first, and the
// option takes that value only when the file was written.
#include "AppWindows.h"
#include "CLumbrixApp.h"
#include "ProgramOptionFiles.h"
#include "ShellServices.h"
#include "TargetToolServices.h"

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
    RunDumpBatch(*this, m_dumpFiles);
}
