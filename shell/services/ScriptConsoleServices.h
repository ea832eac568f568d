#pragma once
// What the shell uses of Scriptor, the Tcl script console: its document
// (CTclDocument, the first document of the Tcl template), its console view
// (CTclConsoleView) and its frame (CTclMDISpChild). Scriptor's requests to
// the main frame arrive as numbered messages (UM_TCL_...), not through here.
#include <cstdint>
#include <string>
#include <vector>

#include "ShellServiceTypes.h"

class ScriptConsoleServices {
public:
    virtual ~ScriptConsoleServices() = default;

    // ------------------------------------------------ document
    // Opens a new, visible console document; false when it cannot.
    virtual bool OpenDocument() { return false; }
    virtual bool HasDocument() const { return false; }
    // CTclDocument::OnCloseDocument.
    virtual void OnCloseDocument() {}
    // CTclDocument::Set_DataType_Static: Scriptor takes the program's
    // basic-type tables (both processor kinds) and trace-class names.
    virtual void Set_DataType_Static(const BasicTypeTables& /*master*/, const BasicTypeTables& /*slave*/,
                                     const std::vector<std::string>& /*traceClassNames*/) {}
    // CTclDocument::SetDBPointer: the logging mode, the document's engine
    // and record hub, and the message codec library (module, path).
    virtual void SetDBPointer(int /*mode*/, LumbrixTran* /*engine*/, LoggingDB* /*records*/, void* /*codecModule*/,
                              const std::string& /*codecPath*/) {}
    virtual void ConnectState(bool /*connected*/) {}
    virtual void ResetAssertFlag() {}
    // CTclDocument::SetAssertFlag: the target asserted (the record's text).
    virtual void SetAssertFlag(const std::string& /*assertText*/) {}
    // CTclDocument::SetAssertFileName: the source file of a converted caller
    // address (nothing without a console document).
    virtual void SetAssertFileName(const std::string& /*fileName*/) {}
    // CTclDocument::StartMemoryDump: the target asked for its memory dump.
    virtual void StartMemoryDump() {}
    // Scriptor's dumping flag (a memory dump of the target runs).
    virtual void SetDumping(bool /*dumping*/) {}
    // CTclDocument::ResetRUZIRU: resolve the codec entry points again from
    // the module (null: none) with its error text.
    virtual void ResetRUZIRU(void* /*codecModule*/, const std::string& /*codecError*/) {}
    // CTclDocument::RunTclCommand (line, external, echo); the shell passes 1, 1.
    virtual void RunTclCommand(const std::string& /*commandLine*/, int /*external*/, int /*echo*/) {}
    // The log file name last given by "logtofile".
    virtual std::string GetLogFileName() const { return {}; }

    // ------------------------------------------------ Tcl menu
    // Run the Script: a script the user picks is sourced in the console.
    virtual void RunScript() {}
    // Reset TCL Interpreter...: asks, then starts a new interpreter.
    virtual void ResetInterpreter() {}
    // The console shows its prompt (no command line runs).
    virtual bool IsIdle() const { return false; }
    // View Msg Database... / Inject a Message...: the message-instance
    // dialog; Read/Write PS Global Variables...: the global-variable dialog.
    virtual void ShowMessageDatabase() {}
    virtual void ShowGlobalVariables() {}
    // Opens a script in the Tcl window's editor.
    virtual void OpenScript(const std::string& /*path*/) {}

    // ------------------------------------------------ console view
    // CTclConsoleView::SaveTclTxt and CleanScreen on the first document's
    // console view; 0 without a document or console view.
    virtual int SaveTclTxt(const std::string& /*path*/) { return 0; }
    virtual int CleanScreen() { return 0; }

    // ------------------------------------------------ console frame
    virtual bool IsFrameVisible() const { return false; }
    // The Tcl frame is the main window's active frame (its Ctrl+S saves the
    // script, so the log's save commands are off meanwhile).
    virtual bool IsFrameActive() const { return false; }
    virtual void ShowFrame(bool /*show*/) {}
    // False without a frame.
    virtual bool GetFramePlacement(WindowPlacement& /*placement*/) const { return false; }
    virtual void SetFramePlacement(const WindowPlacement& /*placement*/) {}
    // The height of the first row of the frame's splitter.
    virtual int32_t SplitterRowHeight() const { return 0; }
    virtual void SetSplitterRowHeight(int32_t /*height*/) {}
};
