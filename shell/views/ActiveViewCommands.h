#pragma once
// The commands the main frame routes to the active view first (the Edit
// menu and its keys: copy, select all, find, find next and previous, find by
// filter, go to, zoom in and out, the RAZE timeline's "Set Marker", and cut,
// paste and undo, which no list view has): each runs
// on the view inside the active frame, and is disabled while that view has
// no handler for it. Cut, copy, paste, undo and select all act on the text
// control that has the keyboard focus in the main window instead, when one
// has it (a line edit, an editable combo box, a spin box, a text editor such
// as the Tcl editor's), enabled when that control can do it now.
//
//   InstallActiveViewCommands(menus, frame, [frame] { return frame->MdiArea()->activeSubWindow(); });
//   ...
//   DisableUnroutedViewCommands(menus, frame, activeFrame);   // after the rules' update
#include <functional>
#include <vector>

class MainMenus;
class QWidget;

// The ids of the routed commands.
const std::vector<int>& ActiveViewCommandIds();
// True when the view inside frame (an MDI frame, or null) handles id.
bool ActiveViewHandles(QWidget* frame, int id);
// Runs id on the view inside frame; false when none handles it.
bool RunActiveViewCommand(QWidget* frame, int id);

// The text control with the keyboard focus inside window (null: none).
QWidget* FocusedTextControl(QWidget* window);
// Whether the text control can run the Edit command id now, and running it.
bool TextControlHandles(QWidget* control, int id);
void RunTextControlCommand(QWidget* control, int id);

void InstallActiveViewCommands(MainMenus& menus, QWidget* window, std::function<QWidget*()> activeFrame);
// Disables the routed commands that neither the focused text control of
// window nor the active frame's view handles.
void DisableUnroutedViewCommands(MainMenus& menus, QWidget* window, QWidget* activeFrame);
