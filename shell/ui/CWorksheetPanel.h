#pragma once
// The worksheet tabs: a bar docked at the bottom of the main window with one
// tab per worksheet, named after the worksheet (the names of the settings'
// first window-map list). Switching tabs has the current document record the
// worksheet it leaves and apply the one chosen; New, Rename and Delete keep
// the tabs and the settings' four window-map lists in step.
//
// The bar is hidden while a reset leaves a single worksheet and shown by a
// new worksheet or a loaded workspace with more than one; deleting
// worksheets never hides it again.
#include <QDockWidget>

#include <functional>
#include <memory>

class LumbrixDocViews;
class QMenu;
class QTabBar;
class RegData;
class ScriptConsoleServices;

// What the panel works on.
class WorksheetPanelOwner {
public:
    virtual RegData& WorksheetSettings() = 0;
    // The window side of the current document; null without a document.
    virtual LumbrixDocViews* WorksheetDocViews() = 0;
    // Scriptor's console (its document goes with a deleted worksheet that holds it).
    virtual ScriptConsoleServices& WorksheetConsole() = 0;

protected:
    ~WorksheetPanelOwner() = default;
};

class CWorksheetPanel : public QDockWidget {
public:
    enum { IDD = 104, IDC_TABS = 1424, kBarId = 40342 };
    // The commands of the tabs' context menu.
    static constexpr int kCmdNew = 40252;
    static constexpr int kCmdRename = 40253;
    static constexpr int kCmdDelete = 40254;

    // Made with the main frame, hidden, with the one tab "Worksheet 1".
    explicit CWorksheetPanel(QWidget* parent = nullptr);
    ~CWorksheetPanel() override;

    void SetOwner(WorksheetPanelOwner* owner) { owner_ = owner; }
    QTabBar* Tabs() const { return tabs_; }
    bool IsCreated() const { return created_; }
    int RunningNumber() const { return running_; }

    // The tabs at (6, 6), cx - 18 by cy - 18, in the bar's client area.
    void LayoutTabs(int cx, int cy);
    // Shows or hides the bar and lays the main window out again.
    void ShowPanel();
    void HidePanel();
    // The single-worksheet start: the bar hidden, the tab "Worksheet 1" and
    // one empty window map named so in each of the four lists.
    void Reset();
    // The tabs of a loaded workspace's count worksheets (an empty name reads
    // "Worksheet " and its number); the bar is shown for more than one.
    void LoadTabs(int count);
    void NewWorksheet();
    // The Rename dialog (through the control chooser) names the selected tab.
    void RenameWorksheet();
    // The selected worksheet goes; the tab at its place, or the one before
    // the last, is selected and applied. Refused for the only worksheet.
    void DeleteWorksheet();
    // The selected tab becomes the document's worksheet.
    void SwitchWorksheet();
    // Selects a tab without switching (the document chose it already).
    void SelectTab(int index);

    // The tabs' context menu with its items' states (New; Rename and Delete
    // grayed without a selected tab, Delete also with a single tab).
    std::unique_ptr<QMenu> ContextMenu();

private:
    class Client;
    RegData* Settings() const;
    LumbrixDocViews* DocViews() const;
    // The document applies its current worksheet.
    static void ApplyWorksheet(LumbrixDocViews& views);
    void SetTabsQuietly(const std::function<void()>& change);

    WorksheetPanelOwner* owner_ = nullptr;
    QTabBar* tabs_ = nullptr;
    bool created_ = false;
    bool quiet_ = false;
    int running_ = 1;
};
