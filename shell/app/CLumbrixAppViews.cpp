// The application's script document and the compare-structure option.
#include "CLumbrixApp.h"

#include "AppWindows.h"
#include "DebugOutput.h"
#include "LumbrixDoc.h"
#include "RuzIruLibrary.h"
#include "ShellRecordHandlerHost.h"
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
    // The codec library loaded (null while none is): the console resolves its entry points.
    console.SetDBPointer(mode, &engine, &m_pCurrentDoc->Hub(), m_ruzIru ? m_ruzIru->Module() : nullptr,
                         m_strRuzIruPath);
    // A console opened while connected (or replaying) may reach the target at once.
    console.ConnectState(m_loggingState.State() == LiveState::Connected || mode == 6);
    PublishHandlerSettings();
}

void CLumbrixApp::RegisterRecordHandlerHost(CLumbrixDoc& doc) {
    if (RecordHandlerHost* own = windows_ ? windows_->DocumentHandlerHost(doc) : nullptr) {
        doc.SetHandlerHost(own);
        handlerHosts_.erase(&doc);
        return;
    }
    auto host = std::make_unique<ShellRecordHandlerHost>(windows_ ? windows_->MainWindowReceiver() : nullptr);
    doc.SetHandlerHost(host.get());
    handlerHosts_[&doc] = std::move(host); // a host given before is no longer used
}

RecordHandlerSettings CLumbrixApp::HandlerSettings() const {
    RecordHandlerSettings s;
    s.disableAutoConvert = m_bDisableAutoConvert;
    s.autoDumpOnCrash = windows_ && windows_->IsAutoDumpOn();
    // A recording read back (a dump or PTD file, an off-line parse) has no
    // target to fetch announced files from.
    s.offlineParse = m_bReadingDumpFile || m_bOfflineParse;
    s.scriptorDocument = Services().ScriptConsole().HasDocument();
    return s;
}

void CLumbrixApp::PublishHandlerSettings() {
    if (!m_pCurrentDoc)
        return;
    m_pCurrentDoc->PublishHandlerSettings(HandlerSettings());
    m_pCurrentDoc->PublishFilters();
}

void CLumbrixApp::OnCompareStructure() {
    m_bCompareStructure = !m_bCompareStructure;
    if (m_pCurrentDoc && windows_)
        windows_->InvalidatePSModuleViews(*m_pCurrentDoc);
}
