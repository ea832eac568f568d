/*
 * Answers the codec library binding's questions from the application's current document. The
 * document is looked up afresh on each call, so a change of document takes effect at once, and
 * without one the answers are empty, false or null. Questions and messages go through that
 * document's host, while the detail decoder calls go to the callbacks the window side has set.
 */
#include "AppRuzIruHost.h"

#include <cstdio>

#include "CLumbrixApp.h"
#include "LumbrixDoc.h"
#include "LumbrixTran.h"

bool AppRuzIruHost::HasDocument() const {
    return app_.m_pCurrentDoc != nullptr;
}

std::string AppRuzIruHost::DocumentPath() const {
    const CLumbrixDoc* doc = app_.m_pCurrentDoc;
    if (!doc)
        return {};
    // The log file; in the logging modes (no log opened) the database file.
    return doc->OpenedLogPath().empty() ? app_.m_settings.databasePath : doc->OpenedLogPath();
}

std::string AppRuzIruHost::LogFilePath() const {
    return app_.m_pCurrentDoc ? app_.m_pCurrentDoc->OpenedLogPath() : std::string();
}

bool AppRuzIruHost::ReadLogLibrary(std::vector<uint8_t>& bytes) const {
    // Without a document the second call is not made and bytes stays as the caller passed it.
    return app_.m_pCurrentDoc && app_.m_pCurrentDoc->ReadOpenedCodecCopy(bytes);
}

const TargetTypeDB* AppRuzIruHost::Database() const {
    // The pointer leads into the current document's engine, so it must not be kept beyond that
    // document.
    return app_.m_pCurrentDoc ? &app_.m_pCurrentDoc->Engine().primaryDb : nullptr;
}

bool AppRuzIruHost::AllowCarriedLibrary(const std::string& carrierPath) {
    if (!app_.m_pCurrentDoc)
        return false;
    char text[2048];
    // snprintf limits the text to the buffer, so a very long path is cut and the question may lose
    // its end.
    std::snprintf(text, sizeof text, kAllowCarriedLibraryText, carrierPath.c_str());
    // No and Cancel both refuse the library.
    return app_.m_pCurrentDoc->Host().AskYesNoCancel(text) == LumbrixDocHost::Answer::Yes;
}

void AppRuzIruHost::ShowMessage(const std::string& text) {
    if (app_.m_pCurrentDoc)
        app_.m_pCurrentDoc->Host().ShowMessage(text);
}

void AppRuzIruHost::ReleaseDetailDecoders() {
    // Calling an empty std::function would throw, hence the test here and in the rebinding below.
    if (releaseDetailDecoders)
        releaseDetailDecoders();
}

void AppRuzIruHost::RebindDetailDecoders() {
    if (rebindDetailDecoders)
        rebindDetailDecoders();
}

void AppRuzIruHost::ResetScriptConsole(void* module, const std::string& errorText) {
    app_.ResetScriptConsoleCodec(module, errorText);
}
