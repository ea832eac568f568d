// The two options of the Options pop-up that live in files of the program
// folder as well: the file is rewritten with the new value first, and the
// option takes that value only when the file was written.
#include "CLumbrixApp.h"
#include "ProgramOptionFiles.h"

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
