#pragma once
// What the document's window operations need of the program around them:
// frames of the document templates, the main frame's commands and panels,
// and the windows other parts of the program own (the auxiliary windows,
// the engineering-mode windows, the script console, the load analysis
// frames). The Qt shell implements it; tests fake it.
#include <cstdint>

#include "DocViewWindow.h"
#include "MessageSink.h"
#include "SettingsTypes.h"

class CLumbrixDoc;
class QMdiArea;
class QMdiSubWindow;
class QWidget;

struct DocViewFrame {
    QMdiSubWindow* frame = nullptr;
    DocViewWindow* view = nullptr;
};

class DocWindowHost {
public:
    virtual ~DocWindowHost() = default;

    // The MDI area of the main window (frames are activated in it); may be null.
    virtual QMdiArea* MdiArea() = 0;
    // A new, hidden frame of the template for the document, holding its view;
    // {} when it cannot be made.
    virtual DocViewFrame CreateViewFrame(DocViewTemplate kind, CLumbrixDoc& doc) = 0;
    // WM_COMMAND to the main window, run after the current command: 40040
    // shows the system trace view, 57602 closes the document.
    virtual void PostMainCommand(int id) = 0;
    // The main window as a message receiver (the warning dialog reports its
    // end there) and as the parent of dialogs.
    virtual ReceiverRef MainWindowReceiver() { return {}; }
    virtual QWidget* DialogParent() { return nullptr; }
    // The main frame's GSM/UMTS time panel, which follows the layer-1 view.
    virtual void ShowTimePanel(bool show) { (void)show; }

    // ------------------------------------------------ other windows of the worksheets
    // Opens (or shows) the auxiliary window of the kind through its command,
    // as a worksheet asks for it; the kind's reopen condition already holds.
    virtual void OpenAuxWindow(int kind) { (void)kind; }
    // Opens the engineering-mode window of an id (kinds 1 to 16, graphs
    // 0x10000 + n) through its command; its frame, or null.
    virtual QMdiSubWindow* OpenEmWindow(int32_t id) {
        (void)id;
        return nullptr;
    }
    // Message 1157 (restore your layout) or 1158 (save it into the entry) to
    // the active view, or the active page, of an engineering-mode frame; the
    // message's lParam is the entry (ViewPlacement*).
    virtual void SendEmViewMessage(QMdiSubWindow* frame, uint32_t message, ViewPlacement& entry) {
        (void)frame;
        (void)message;
        (void)entry;
    }
    // The main frame's engineering mode: entered, or left through message 1145.
    virtual bool IsEngineeringModeEntered() const { return false; }
    virtual void EnterEngineeringMode() {}
    virtual void SendLeaveEngineeringMode() {}
    // The script console's frame (Scriptor's Tcl editor): false when there is
    // no console view; else its placement and splitter height.
    virtual bool TclEditorFrame(WindowPlacement& placement, int32_t& splitterHeight) {
        (void)placement;
        (void)splitterHeight;
        return false;
    }
    virtual void HideTclEditorFrame() {}
    // The load analysis frames' placements of the current worksheet, copied
    // into its auxiliary map (kinds 9 to 15 replaced).
    virtual void StoreLoadscopeWindowMap(WindowMap& auxMap) { (void)auxMap; }
};
