#pragma once
// The commands the main frame routes to the active view first (the Edit
// menu and its keys: copy, select all, find, find next and previous, find by
// filter, go to, zoom in and out, the RAZE timeline's "Set Marker", and cut,
// paste and undo, which no list view has): each runs
// on the view inside the active frame, and is disabled while that view has
// no handler for it.
//
//   InstallActiveViewCommands(menus, [frame] { return frame->MdiArea()->activeSubWindow(); });
//   ...
//   DisableUnroutedViewCommands(menus, activeFrame);   // after the rules' update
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

void InstallActiveViewCommands(MainMenus& menus, std::function<QWidget*()> activeFrame);
// Disables the routed commands the active frame's view does not handle.
void DisableUnroutedViewCommands(MainMenus& menus, QWidget* activeFrame);
