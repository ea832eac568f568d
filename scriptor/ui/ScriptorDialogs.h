#pragma once
// The questions, messages and file choices of the script editor and the
// instance dialogs go through the Tcl document's hooks, so that the host
// (and tests) decide how they are shown. InstallDefaultScriptorDialogs fills
// the hooks still empty with Qt's boxes and file dialogs.
#include <string>

class CTclDocument;
class QWidget;

inline constexpr const char* kTclFileFilter = "Tcl Script Files (*.tcl);;All Files (*)";

void InstallDefaultScriptorDialogs(CTclDocument& document, QWidget* parent);
// A message box with OK: the document's messageBox, else a Qt box.
void ScriptorMessage(CTclDocument* document, QWidget* parent, const std::string& text);
// A save-file choice (empty: cancelled).
std::string ScriptorChooseSaveFile(CTclDocument* document, QWidget* parent, const std::string& defaultName);
