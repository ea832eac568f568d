#pragma once
// The main frame's navigation history on screen: "Backward", "Forward" and
// "Set Anchor" with their drop-down lists on the main toolbar, the list
// entries' commands (52000-52059), and the jumps: switch to the entry's
// worksheet, show the entry's view (show state 5, frame on top) and select
// its rows. The views report their positions here (TraceViewLinks).
#include <string>

#include "NavigationHistory.h"
#include "TraceViewTypes.h"

class CMainFrame;
class MainFrameViewsOwner;
class MainMenus;
class QWidget;

class MainFrameNavigation : public NavigationHost {
public:
    MainFrameNavigation(CMainFrame& frame, MainFrameViewsOwner& owner);

    NavigationHistory& History() { return history_; }
    const NavigationHistory& History() const { return history_; }
    // The three commands, the list entries and the buttons' drop-down lists.
    void InstallCommands(MainMenus& menus);
    // A view's position (its kind as the history counts it: PS 0, layer-1 1,
    // system trace 2, the information view 3).
    void ReportPosition(const TracePosition& position);

    // NavigationHost
    bool HasDocument() const override;
    int CurrentWorksheet() const override;
    int WorksheetCount() const override;
    void SwitchWorksheet(int index) override;
    bool ShowHistoryView(int kind, int key, int selected, int middle) override;
    std::string HistoryRecordText(int kind, int key, int record) const override;
    void ShowMessage(const std::string& text) override;

private:
    // The view's widget of kind and key, null when there is none.
    QWidget* ViewOf(int kind, int key) const;

    CMainFrame& frame_;
    MainFrameViewsOwner& owner_;
    NavigationHistory history_{*this};
};
