#pragma once
// What the shell uses of the engineering-mode pages: the engineering view
// (CEngineerView with its sheet) and the graph view (CEmGraphView) inside the
// shell's engineering frames, and the modeless engineering, WiFi engineering
// and WiFi voice-driver dialogs.
#include <cstdint>

#include "ShellServiceTypes.h"

struct EngineerViewHandle; // a CEngineerView
struct EmGraphViewHandle;  // a CEmGraphView
class QWidget;             // (ui side only: the widget a frame embeds)

// The modeless dialogs: CEngineerDlg (dialog 180, holding a CEngineerSheet),
// CWiFiEngineerDlg (218) and CWiFiVoiceDriverDlg (227).
enum class EmDialog { Engineer, WiFiEngineer, WiFiVoiceDriver };

class EmPageServices {
public:
    virtual ~EmPageServices() = default;

    // Whether the command id of this neighbour (the WiFi dialogs) has its
    // window yet; the menus disable the others.
    virtual bool OffersCommand(int /*id*/) const { return true; }

    // ------------------------------------------------ engineering views
    virtual EngineerViewHandle* CreateEngineerView(CLumbrixDoc& /*doc*/) { return nullptr; }
    // The view's widget, which the frame takes as its content (null: none).
    virtual QWidget* EngineerViewWidget(EngineerViewHandle* /*view*/) { return nullptr; }
    virtual void DestroyView(EngineerViewHandle* /*view*/) {}
    // CEngineerView::AttachSource: the view takes the document's
    // engineering-mode source list (a copy), its EM data and engine, and
    // builds its sheet for the kind (1 to 16) showing SIM simIndex.
    virtual void AttachSource(EngineerViewHandle* /*view*/, CLumbrixDoc& /*doc*/, int /*kind*/, int /*simIndex*/) {}
    // CEngineerSheet::SetSimIndex on the view's sheet.
    virtual void SetSimIndex(EngineerViewHandle* /*view*/, int /*simIndex*/, int /*kind*/) {}
    // The active page keeps (message 1158) or restores (message 1157) its
    // scroll position.
    virtual void SaveScrollPosition(EngineerViewHandle* /*view*/) {}
    virtual void RestoreScrollPosition(EngineerViewHandle* /*view*/) {}
    // A refresh timer (122 or 278) for the active page of the view's sheet.
    virtual void OnTimer(EngineerViewHandle* /*view*/, int /*timerId*/) {}
    // Page `page` of the view's sheet becomes the active page, unless it is
    // already (nothing for a page the sheet lacks).
    virtual void SetActivePage(EngineerViewHandle* /*view*/, int /*page*/) {}
    // CVTConfigPage::OnGetConfigResponse: the first page of a "Video
    // Telephony (Config)" view shows the configuration in the record; false
    // when the view has no page window.
    virtual bool OnGetConfigResponse(EngineerViewHandle* /*view*/, const PS_Trc_Prim& /*record*/) { return false; }

    // ------------------------------------------------ graph views
    virtual EmGraphViewHandle* CreateGraphView(CLumbrixDoc& /*doc*/) { return nullptr; }
    // The graph's widget, which the frame takes as its content (null: none).
    virtual QWidget* GraphViewWidget(EmGraphViewHandle* /*view*/) { return nullptr; }
    virtual void DestroyView(EmGraphViewHandle* /*view*/) {}
    // CEmGraphView::AttachSource: binds the graph (id 0x10000 + n) to the
    // document's decoder list and its database's EM value tables, plotting
    // decoder simIndex.
    virtual void AttachSource(EmGraphViewHandle* /*view*/, CLumbrixDoc& /*doc*/, int /*simIndex*/, int32_t /*graphId*/) {}
    // Plots decoder index of its list; an index outside the list plots none.
    virtual void SelectDecoder(EmGraphViewHandle* /*view*/, int /*index*/) {}
    virtual void SaveScrollPosition(EmGraphViewHandle* /*view*/) {}
    virtual void RestoreScrollPosition(EmGraphViewHandle* /*view*/) {}
    virtual void OnTimer(EmGraphViewHandle* /*view*/, int /*timerId*/) {}

    // ------------------------------------------------ modeless dialogs
    // Opens the dialog on the document (its EM decoders or store, target
    // database and engine), or brings an open one to the front; false when
    // it could not be made. On close the dialog posts UM_CLOSE_EM_FRAME (0),
    // UM_CLOSE_WIFI_EM_DLG or UM_CLOSE_WIFI_VOICE_DLG to mainFrame, which
    // then calls CloseDialog.
    virtual bool OpenDialog(EmDialog /*dialog*/, CLumbrixDoc& /*doc*/, const ReceiverRef& /*mainFrame*/) { return false; }
    virtual bool IsDialogOpen(EmDialog /*dialog*/) const { return false; }
    virtual bool IsDialogVisible(EmDialog /*dialog*/) const { return false; }
    virtual void HideDialog(EmDialog /*dialog*/) {}
    // Destroys the dialog (nothing when it is not open).
    virtual void CloseDialog(EmDialog /*dialog*/) {}
    // The WiFi dialogs show the sample interval again.
    virtual void RefreshTimerInterval(EmDialog /*dialog*/) {}
    // The document goes: the dialogs that show its data close.
    virtual void ForgetDocument(CLumbrixDoc& /*doc*/) {}
    // The engineering dialog's sheet: the index of its active page (-1 when
    // closed), and a refresh timer for that page.
    virtual int EngineerDialogActivePage() const { return -1; }
    virtual void EngineerDialogOnTimer(int /*timerId*/) {}
};
