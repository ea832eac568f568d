#pragma once
// The main window's target-tool and tool-configuration commands, the
// layer-1 validation items' command, the port configuration, and files
// dropped on the main window (only the first one counts), connected to the
// frame's menus.
//
// Use (once, after the main frame exists):
//
//   InstallToolCommands(*shell.MainFrame(), app, shell);
class CLumbrixApp;
class CMainFrame;
class QtShell;
class TargetToolCommands;

// The commands' object lives with the frame; the returned pointer is valid
// while the frame is.
TargetToolCommands* InstallToolCommands(CMainFrame& frame, CLumbrixApp& app, QtShell& shell);
