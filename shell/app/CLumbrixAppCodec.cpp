// The application's message codec library: CLumbrixApp's side of RuzIruLibrary.
#include "AppRuzIruHost.h"
#include "CLumbrixApp.h"
#include "ShellServices.h"

// The host keeps a reference to this application and is handed to the library in RuzIru, so it has
// to outlive that library.
AppRuzIruHost& CLumbrixApp::RuzIruHost() {
    if (!m_ruzIruHost)
        m_ruzIruHost = std::make_unique<AppRuzIruHost>(*this);
    return *m_ruzIruHost;
}

RuzIruLibrary& CLumbrixApp::RuzIru() {
    if (!m_ruzIru)
        m_ruzIru = std::make_unique<RuzIruLibrary>(RuzIruHost());
    return *m_ruzIru;
}

void CLumbrixApp::LoadRUZIRU() {
    RuzIruLibrary& library = RuzIru();
    library.LoadRUZIRU(m_settings.ruzIruSource, m_settings.ruzIruPath);
    // Success is judged by the module handle. After a failed load the path is emptied, so it does
    // not go on naming an earlier library.
    m_bRuzIruLoaded = library.Module() != nullptr;
    m_strRuzIruPath = m_bRuzIruLoaded ? library.LibraryPath() : std::string();
}

void CLumbrixApp::OnRuzIruOptionsChanged(int oldSource, const std::string& oldPath) {
    // The new options must already be in m_settings, as only the old values are passed in. A
    // change in either one reloads.
    if (oldSource != m_settings.ruzIruSource || oldPath != m_settings.ruzIruPath)
        LoadRUZIRU();
}

bool CLumbrixApp::CheckDumpFileVersion(const std::string& dumpPath, std::string& databasePath) {
    return RuzIru().CheckDumpFileVersion(dumpPath, databasePath);
}

void CLumbrixApp::FreeCodecLibrary() {
    // The member is tested directly, since RuzIru() would create a library only to shut it down.
    if (m_ruzIru)
        m_ruzIru->Shutdown();
    m_bRuzIruLoaded = false;
}

void CLumbrixApp::ResetScriptConsoleCodec(void* module, const std::string& errorText) {
    ScriptConsoleServices& console = Services().ScriptConsole();
    if (console.HasDocument())
        console.ResetRUZIRU(module, errorText);
}
