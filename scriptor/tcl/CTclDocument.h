#pragma once
// The Tcl document: the hand-over point between the main program and the
// script console. The main program hands over its engine, record hub and
// codec library and reports connection, assert and memory-dump events; it
// runs command lines in the console. The document owns the Tcl thread (the
// console view starts it) and carries the Tcl menu commands.
//
//   CTclDocument doc;                     // becomes CTclDocument::Current()
//   doc.messageBox = [](const std::string& text) { ... };   // UI thread
//   view.StartTclThread();                // doc.StartThread(view's receiver)
//   doc.SetDBPointer(mode, &engine, &hub, codec, codecPath, mainWindow);
//   doc.RunTclCommand("puts hi", 1, 1);
//
// User-interface thread.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "MessageSink.h"
#include "TclThread.h"

class LoggingDB;
class LumbrixTran;
struct BasicTypeTables;

// What the document asks of a console view.
class TclConsoleViewHooks {
public:
    virtual ~TclConsoleViewHooks() = default;
    virtual void ExecuteCommand(const std::string& command, int external, int echo) = 0;
    virtual void StartTclThread() = 0;
    virtual void FocusConsole() {}
    // What a thread that has ended printed last and the console had not
    // taken yet.
    virtual void ShowFinalOutput(const std::string& /*text*/) {}
};

// What the document asks of a script editor view.
class TclEditorViewHooks {
public:
    virtual ~TclEditorViewHooks() = default;
    // 0 when refused (the page limit); 1 otherwise.
    virtual int AddNewEditPage(const std::string& title, const std::string& path, int fromFile, int line) = 0;
    virtual void SaveCurrentPage() = 0;
    virtual void SaveAsCurrentPage() = 0;
    // 0 without an active page, and when the page stays open because the
    // save the user asked for did not happen; 1 when it was closed.
    virtual int CloseCurrentPage() = 0;
    virtual void CloseAllPage() = 0;
    virtual void CheckFileModified() = 0;
    // The active page's path; empty (after "Please save this file first.")
    // when it has unsaved changes, or without an active page.
    virtual std::string GetCheckFilename() = 0;
    virtual int isFileOpened() const = 0;
    // The active page was never saved and holds no change.
    virtual bool IsActivePageUntouchedNew() const = 0;
    virtual void Repaint() {}
};

class CTclDocument {
public:
    static constexpr const char* kResetQuestion = "This will FORCE to stop and reset the Tcl Interpreter!";
    static constexpr const char* kStuckText = "Tcl is in eventloop, and can't stop running. Please Restart Lumbrix!";
    static constexpr const char* kNullPointerText = "CTclDocument::SetDBPointer,LumbrixTran or LoggingDB is NULL!\n";
    static constexpr const char* kCodecText = "Error: Can't start the QLN ENGINE! Some functions are not available!";
    static constexpr const char* kDumpEventText = "Can't set TCLMemoryDumEvent! Because event not be created yet!";
    // How long a stop may take before the thread counts as stuck.
    static constexpr int64_t kStopWaitMs = 2000;

    enum class StopResult { NotRunning, Stopped, Stuck };

    CTclDocument();
    ~CTclDocument();
    CTclDocument(const CTclDocument&) = delete;
    CTclDocument& operator=(const CTclDocument&) = delete;
    static CTclDocument* Current();

    // User-interface hooks: a message box (OK), a question (true on OK).
    std::function<void(const std::string& text)> messageBox;
    std::function<bool(const std::string& text)> confirm;
    // Opens a script at a line (the editor); absent: nothing happens.
    std::function<void(const std::string& title, const std::string& path, int line)> openScript;

    void AddConsoleView(TclConsoleViewHooks* view);
    void RemoveConsoleView(TclConsoleViewHooks* view);
    void AddEditorView(TclEditorViewHooks* view);
    void RemoveEditorView(TclEditorViewHooks* view);
    const std::vector<TclEditorViewHooks*>& EditorViews() const { return editors_; }

    // More user-interface hooks of the editor: a Yes/No question (true on
    // Yes), the scripts to open (empty: cancelled), the path to save a script
    // as (empty: cancelled; defaultName proposed).
    std::function<bool(const std::string& text)> askYesNo;
    std::function<std::vector<std::string>()> chooseOpenFiles;
    std::function<std::string(const std::string& defaultName)> chooseSaveFile;

    // The window title ("Tcl Editor - %s, Line:%d" while a script has the
    // caret); titleChanged follows every change.
    const std::string& Title() const { return title_; }
    void SetTitle(const std::string& title);
    std::function<void(const std::string& title)> titleChanged;

    // 1 while the console shows its prompt; 0 while a line runs.
    int idle = 1;
    // 0: the console had the focus last, 1: the editor.
    int focusView = 0;

    // ------------------------------------------------ the Tcl thread
    // A new thread for the console (stops the one before); false when it
    // could not start. options: tests and measurements.
    bool StartThread(ReceiverRef console, TclThreadOptions options = {});
    TclThread* Thread() const { return thread_.get(); }
    // Stops the thread and waits for it (bounded): Stuck leaves it running
    // and frees nothing. The document's end leaves no thread behind: one
    // that did not end (a read of a pipe, a program run by exec) is
    // cancelled then.
    StopResult TerminateTclThread();
    // Asks, stops, and starts a new thread on every console view.
    void OnTclReset();

    // ------------------------------------------------ hand-over
    void SetDBPointer(int mode, LumbrixTran* engine, LoggingDB* store, void* codecModule, const std::string& codecPath,
                      ReceiverRef mainWindow = {});
    void Set_DataType_Static(const BasicTypeTables& master, const BasicTypeTables& slave,
                             const std::vector<std::string>& traceClassNames);
    void ResetRUZIRU(void* codecModule, const std::string& codecPath);
    void ConnectState(bool connected);
    void SetAssertFlag(const std::string& assertText);
    void SetAssertFileName(const std::string& fileName);
    void ResetAssertFlag();
    void StartMemoryDump();
    void FinishMemoryDump(bool success);
    void SetDumpingFlag(bool dumping);
    void SetDumpErrFlag(bool error);
    std::string GetLogFileName() const;
    void RunTclCommand(const std::string& command, int external, int echo);

    // ------------------------------------------------ menu commands
    // New Tcl, Open Tcl..., Close Tcl, Save Tcl, Save As Tcl... on every
    // editor view.
    void OnTclNew();
    void OnTclOpen();
    void OnTclClose();
    void OnTclSave();
    void OnTclSaveAs();
    // Opens each script in a page of every editor view, the file name as
    // the page's title (a script already open is shown).
    void OpenScripts(const std::vector<std::string>& paths);
    // Closes every page of every editor view (asking about unsaved ones).
    void CloseDoc();
    void SaveCurrentPage() { OnTclSave(); }
    // Run the Script: the active page's saved file is sourced in the
    // console. Without a page, or with a page never saved nor touched, the
    // open dialog comes first; a page with unsaved changes runs nothing.
    void OnTclExeOne();
    // Run the Script on a saved file: "source" with the path as a list word.
    void OnTclExeOne(const std::string& path);
    static std::string SourceLine(const std::string& path);
    // The update rule of the Tcl commands (OnUpdateTclDisable).
    bool IsCommandEnabled(int id) const;
    // Opens a script at a line (relative names from the current folder).
    void ShowErrorFile(const std::string& file, int line);

private:
    void Message(const std::string& text) const;

    std::unique_ptr<TclThread> thread_;
    // Threads that did not end: never freed while the document lives.
    std::vector<TclThread*> stuck_;
    std::vector<TclConsoleViewHooks*> views_;
    std::vector<TclEditorViewHooks*> editors_;
    std::string title_;
};
