#pragma once
// The main frame's filter and logging commands and its target actions,
// connected to the frame's menus: the filter commands (32777, 40167, 40161,
// 40053, 40054, 40233), force assert (40232), the mini-log dump (40437) and
// the file transfer (40334, CDlgFileTransfer), and what the frame's
// messages ask of them (UM_SEND_FILTER, UM_TCL_SETDEFAULTFILTER,
// UM_INJECT_ASSERT_CALLBACK, the sleep mode around the target-file reading).
//
// Use (once, after the main frame exists):
//
//   auto commands = std::make_unique<TargetCommands>(app, shell);
//   commands->Install(frame.Menus());
#include <memory>
#include <string>

class CLumbrixApp;
class MainFrameFilterCommands;
class MainMenus;
class QtShell;
class TargetActions;

class TargetCommands {
public:
    TargetCommands(CLumbrixApp& app, QtShell& shell);
    ~TargetCommands();
    TargetCommands(const TargetCommands&) = delete;
    TargetCommands& operator=(const TargetCommands&) = delete;

    void Install(MainMenus& menus);

    // UM_SEND_FILTER once connected: false when a filter was not sent.
    bool SendFilters();
    // UM_TCL_SETDEFAULTFILTER.
    int OnSetDefaultFilterByName(const std::string& name);
    // UM_INJECT_ASSERT_CALLBACK.
    int OnInjectAssertCallback();
    // Sleep mode off while target files are read, on afterwards.
    void SetSleepMode(bool enabled);
    // Command 40334: runs the dialog, then the console command.
    void OnFileTransfer();

    MainFrameFilterCommands& Filters() const { return *filters_; }
    TargetActions& Actions() const { return *actions_; }

private:
    class FilterWindows;
    class FilterHost;
    class ActionHost;
    CLumbrixApp& app_;
    QtShell& shell_;
    std::unique_ptr<FilterWindows> filterWindows_;
    std::unique_ptr<FilterHost> filterHost_;
    std::unique_ptr<ActionHost> actionHost_;
    std::unique_ptr<MainFrameFilterCommands> filters_;
    std::unique_ptr<TargetActions> actions_;
};
