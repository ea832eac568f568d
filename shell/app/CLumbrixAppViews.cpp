// The application's script document and the compare-structure option.
#include "CLumbrixApp.h"

#include "AppWindows.h"
#include "DebugOutput.h"
#include "LumbrixDoc.h"
#include "ShellServices.h"
#include "TraceFilterSet.h"

void CLumbrixApp::CreateScriptDocument() {
    const int mode = m_loggingState.ModeNumber();
    if (m_loggingState.State() == LiveState::LogOpen || mode < 1 || mode > 7)
        return;
    ScriptConsoleServices& console = Services().ScriptConsole();
    if (!console.OpenDocument()) {
        OutputDebugString(kScriptDocumentFailedText);
        return;
    }
    if (!m_pCurrentDoc)
        return;
    if (windows_)
        windows_->PlaceScriptFrame(*m_pCurrentDoc);
    LumbrixTran& engine = m_pCurrentDoc->Engine();
    console.Set_DataType_Static(engine.primaryDb.BasicTypes(), engine.secondaryDb.BasicTypes(),
                                TraceClassNames());
    // The codec library is reached through its path; no module handle is kept.
    console.SetDBPointer(mode, &engine, &m_pCurrentDoc->Hub(), nullptr, m_strRuzIruPath);
}

void CLumbrixApp::OnCompareStructure() {
    m_bCompareStructure = !m_bCompareStructure;
    if (m_pCurrentDoc && windows_)
        windows_->InvalidatePSModuleViews(*m_pCurrentDoc);
}
