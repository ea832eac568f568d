#pragma once
// The main program's windows as the program builds them: the main frame with
// every command installed (workspaces, dialogs, tools) over the services the
// program wires. shell/main and the menu sweep test build it the same way.
//
//   CLumbrixApp app;
//   QtShell shell(app);
//   app.SetWindows(&shell);
//   ProgramWindows windows(app, shell);
//   if (!windows.Create()) ...
//   neighbours.Wire(windows, shell);   // ProgramNeighbours made before app
//   app.InitInstance(argv);
#include <memory>

#include "ShellServices.h"

class AppWorkspaces;
class AuxLogAdapters;
class BusMonitorAdapters;
class EmDecodingAdapter;
class EmPageAdapters;
class LoadAnalysisAdapters;
class SoftwareTraceAdapters;
class ScriptConsoleAdapter;
class ChartAdapters;
class FilterAdapters;
class TargetToolAdapters;
class CLumbrixApp;
class QtShell;

class ProgramWindows {
public:
    ProgramWindows(CLumbrixApp& app, QtShell& shell);
    ~ProgramWindows();
    ProgramWindows(const ProgramWindows&) = delete;
    ProgramWindows& operator=(const ProgramWindows&) = delete;

    // Wires the neighbours, creates the main frame, the recent lists and the
    // program options, and connects the commands; false when the main frame
    // cannot be made.
    bool Create();
    AppWorkspaces& Workspaces() { return *workspaces_; }
    // The services the program runs on; the program adds the neighbours it
    // wires itself (set before a document opens).
    ShellServices& Services() { return services_; }
    CLumbrixApp& App() { return app_; }

private:
    CLumbrixApp& app_;
    QtShell& shell_;
    std::unique_ptr<AppWorkspaces> workspaces_;
    std::unique_ptr<FilterAdapters> filters_;
    std::unique_ptr<ChartAdapters> charts_;
    std::unique_ptr<AuxLogAdapters> auxLogs_;
    std::unique_ptr<BusMonitorAdapters> busMonitor_;
    std::unique_ptr<TargetToolAdapters> targetTools_;
    ShellServices services_;
};

// The neighbours whose windows live in the main frame's area: the
// engineering-mode decoders and pages and the script console. Made before
// the application and its shell, so that they outlive the frames that hold
// their views.
class ProgramNeighbours {
public:
    ProgramNeighbours();
    ~ProgramNeighbours();
    ProgramNeighbours(const ProgramNeighbours&) = delete;
    ProgramNeighbours& operator=(const ProgramNeighbours&) = delete;

    // Installs them in the windows' services once the main frame exists.
    void Wire(ProgramWindows& windows, QtShell& shell);
    // Ends the script console's thread while the main window still stands
    // (after the application's exit, before the windows go).
    void Close();

private:
    std::unique_ptr<EmDecodingAdapter> emDecoding_;
    std::unique_ptr<EmPageAdapters> emPages_;
    std::unique_ptr<ScriptConsoleAdapter> scriptConsole_;
    // Loadscope: the RAZE timeline in the main window's area.
    std::unique_ptr<LoadAnalysisAdapters> loadAnalysis_;
    // Traceloom: the software-trace timeline in the main window's area.
    std::unique_ptr<SoftwareTraceAdapters> softwareTrace_;
    ShellServices* services_ = nullptr;
};
