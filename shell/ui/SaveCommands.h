#pragma once
// The File menu's save commands (Save Log, Save Log As..., Save Log As
// (Quick), Save Log & Find...) on the current document, and the wait of the
// user interface while a running capture is copied.
//
// While the copy of a running capture runs on its own thread the event loop
// goes on (views follow the capture, timers fire, posted messages arrive)
// with the progress window showing how far it got; user input waits until
// the copy ended, and a save asked for meanwhile is refused by the document
// (or, for a remote copy, made after this one).
class CLumbrixApp;
class LiveLogCopy;
class MainMenus;
class QtShell;

void InstallSaveCommands(MainMenus& menus, CLumbrixApp& app);
// Starts the copy and returns when it ended.
void RunLiveCopyWithProgress(QtShell& shell, LiveLogCopy& copy);
