#pragma once
// The views the main frame opens and arranges: the frames of the document
// templates (made through the ViewFactory), the auxiliary windows with their
// placements per worksheet (message sequence chart, comments, exception
// handling, system statistics, Tx power, sleep mode, event view), the View
// menu's trace-view toggles, Scriptor's console and Pathwatch's bus-monitor
// trace, the window arrangement and worksheet commands, and the placement
// queries of the engineering-mode windows. It is the window side every
// document's LumbrixDocViews works with.
#include <QPointer>

#include <array>
#include <map>
#include <memory>
#include <string>

#include "DocWindowHost.h"
#include "ViewFactory.h"

class CLumbrixDoc;
class CMainFrame;
class CWorksheetPanel;
class LumbrixDocViews;
class MainMenus;
class QMdiSubWindow;
class RegData;
class ShellViewFrame;
struct ShellServices;

// What MainFrameViews asks of the program around it.
class MainFrameViewsOwner {
public:
    virtual CLumbrixDoc* CurrentDocument() const = 0;
    virtual RegData& ViewSettings() = 0;
    virtual const ShellServices& ViewServices() const = 0;
    // The application's logging state and mode (numbers).
    virtual int ViewLoggingState() const = 0;
    virtual int ViewLoggingMode() const = 0;
    virtual void ShowMessage(const std::string& text) = 0;
    // Runs a command now, or after the current one.
    virtual void RunCommand(int id) = 0;
    virtual void PostCommand(int id) = 0;
    virtual ReceiverRef MainWindowReceiver() = 0;
    // The application's new script document (CLumbrixApp::CreateScriptDocument).
    virtual void CreateScriptDocument() = 0;
    // The main frame's engineering mode as a worksheet switch asks for it:
    // entered, and an engineering-mode graph restored from the current
    // worksheet's entry (its frame then in the document's slot).
    virtual bool EngineeringModeEntered() const { return false; }
    virtual void RestoreEmGraph(int32_t id) { (void)id; }

protected:
    ~MainFrameViewsOwner() = default;
};

class MainFrameViews : public DocWindowHost {
public:
    // The auxiliary kinds' texts.
    struct AuxTemplate {
        int kind;
        const char* title;
        const char* templateFailed;
        const char* frameFailed;
        FrameKind content;
    };
    static const AuxTemplate* FindAuxTemplate(int kind);
    // The least size of a list frame before its placement is known.
    static constexpr int kFirstFrameWidth = 480;
    static constexpr int kFirstFrameHeight = 300;
    static constexpr int kTxPowerFirstWidth = 800;
    static constexpr int kTxPowerFirstHeight = 600;
    static constexpr const char* kBusMonitorTitle = "Bus Monitor Trace";
    static constexpr const char* kBusMonitorTemplateFailed = "Failed to new BM DocTemplate.";
    static constexpr const char* kBusMonitorFrameFailed = "Failed to create BM frame.";
    // The bus-monitor view of all records in Pathwatch's view map.
    static constexpr int32_t kBusMonitorAllModules = -1;
    // The command that opens engineering-mode window kind 1 to 16 (0: none).
    static int EmWindowCommand(int32_t kind);

    MainFrameViews(CMainFrame& frame, MainFrameViewsOwner& owner);
    ~MainFrameViews() override;
    MainFrameViews(const MainFrameViews&) = delete;
    MainFrameViews& operator=(const MainFrameViews&) = delete;

    ViewFactory& Factory() { return factory_; }
    // Connects the commands of this part to the frame's menus.
    void InstallCommands(MainMenus& menus);

    // ------------------------------------------------------------ documents
    // The window side of a document, made when the document is opened and
    // dropped (before the document) when it closes.
    LumbrixDocViews& AttachDocument(CLumbrixDoc& doc);
    void DetachDocument(CLumbrixDoc& doc);
    LumbrixDocViews* DocViews(const CLumbrixDoc* doc) const;
    LumbrixDocViews* CurrentDocViews() const;
    // A new frame of a list template for the document, hidden; {} when
    // its content cannot be made. Trace frames (layer-1, system trace,
    // information, layer-2 coprocessor) are CChildFrames, PS frames close
    // by the PS rule.
    DocViewFrame NewViewFrame(DocViewTemplate kind, CLumbrixDoc& doc);

    // ------------------------------------------------------------ auxiliary windows
    // The show operation of a kind (0 event view, 1 chart, 2 comments,
    // 5 statistics, 6 exception handling, 7 Tx power, 8 sleep mode) with show
    // command 5, or 0 for a statistics frame made and kept hidden. Nothing
    // without a current document.
    void ShowAuxFrame(int kind, int showCmd = 5);
    // A worksheet reopens a window (the restore rule of statistics and
    // exception handling included).
    void RestoreAuxWindow(int kind);

    // ------------------------------------------------------------ View menu
    // 40039-40041, 40165, 40339, 51200-51219, 51300-51319.
    void OnTraceViewCommand(int id);
    // 40096: opens the console when there is none; else a visible console is
    // hidden (its placement, show state 0 and splitter height stored in key 3
    // of the current worksheet) and a hidden one shown where key 3 says.
    void ToggleTclConsole();
    // The console shown (made when there is none), as a worksheet asks.
    void ShowTclConsole();
    // The script document's new frame takes the placement of key 3 and hides.
    void PlaceScriptFrame(CLumbrixDoc& doc);
    // 40449 (toggle) and "Display Bus Monitor..." (show).
    void ShowBusMonitorTrace(bool toggle);
    bool IsBusMonitorTraceShown() const;

    // ------------------------------------------------------------ worksheets
    // 40249 shows the panel and adds a worksheet; 40250 and 40251 rename
    // and delete the current one.
    void OnNewWorksheet();
    void OnRenameWorksheet();
    void OnDeleteWorksheet();
    // The placement queries of the engineering-mode windows.
    bool NoEmViewShownInWorksheet() const;
    bool NoEmViewShownAnywhere() const;
    bool ViewShownNowhere(int32_t viewId) const;

    // ------------------------------------------------------------ DocWindowHost
    QMdiArea* MdiArea() override;
    DocViewFrame CreateViewFrame(DocViewTemplate kind, CLumbrixDoc& doc) override;
    void PostMainCommand(int id) override;
    ReceiverRef MainWindowReceiver() override;
    QWidget* DialogParent() override;
    void ShowTimePanel(bool show) override;
    void OpenAuxWindow(int kind) override;
    QMdiSubWindow* OpenEmWindow(int32_t id) override;
    void SendEmViewMessage(QMdiSubWindow* frame, uint32_t message, ViewPlacement& entry) override;
    void SendLeaveEngineeringMode() override;
    bool IsEngineeringModeEntered() const override { return owner_.EngineeringModeEntered(); }
    bool TclEditorFrame(WindowPlacement& placement, int32_t& splitterHeight) override;
    void HideTclEditorFrame() override;
    void StoreLoadscopeWindowMap(WindowMap& auxMap) override;

private:
    // The current worksheet's auxiliary map (null after a message when the
    // worksheets cannot be used).
    WindowMap* CurrentAuxMap(LumbrixDocViews& views);
    bool OnAuxFrameClose(int kind, ShellViewFrame& frame, CLumbrixDoc* doc);
    bool OnPsFrameClose(ShellViewFrame& frame, CLumbrixDoc* doc);
    void Activate(QMdiSubWindow* frame);

    CMainFrame& frame_;
    MainFrameViewsOwner& owner_;
    ViewFactory factory_;
    // The auxiliary templates built so far (built on first use).
    std::array<bool, 9> auxTemplateBuilt_{};
    std::map<const CLumbrixDoc*, std::unique_ptr<LumbrixDocViews>> docViews_;
};
