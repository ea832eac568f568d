#pragma once
// The main window's commands that open the settings and value dialogs, and
// the application's on/off options of the "Options" pop-up, connected to
// the frame's menus. Every dialog runs through the control chooser
// (ControlChooser.h), so a test answers it instead of a person.
//
// Use (once, after the main frame exists):
//
//   InstallDialogCommands(*shell.MainFrame(), app, shell);
//
// The time panel (CDlgTimePanel) goes into the frame's "CDlgTimePanel" dock
// at the same time. The dialogs that the application and the frame keep for
// the whole run (the Lmg2Txt settings, the bus-monitor and smart-phone
// dialogs) and the KDWP port live with the frame.
#include <string>

class CLumbrixApp;
class CMainFrame;
class QtShell;
class QWidget;
class RegData;

void InstallDialogCommands(CMainFrame& frame, CLumbrixApp& app, QtShell& shell);

// "Set Path" on the settings' target database, second database (shown only
// for DNT) and DbgInfo database folder; on OK the settings take the three
// paths and the database joins the recent databases. False when cancelled.
bool RunDatabasePathDialog(QWidget* parent, CLumbrixApp& app, RegData& settings, bool dnt);

// "Set Path" on the default log path for Save and Quick Save (the base of
// the automatic names); false when cancelled.
bool RunDefaultLogPathDialog(QWidget* parent, CLumbrixApp& app, std::string& path);
