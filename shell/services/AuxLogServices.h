#pragma once
// What the shell uses of the auxiliary logs: the GDI snapshot frame's
// contents (the snapshot list beside the layer view) and the layer-2
// coprocessor log with its list view and filter dialog.
#include <cstdint>
#include <string>

#include "ShellServiceTypes.h"

struct GdiSnapshotHandle; // the client of a CGDIChildFrame: CGDIListView and CGDILayerView
class QWidget;            // (ui side only: the widget a frame embeds)
struct L2CoproViewHandle; // a CL2CoproSummaryView in its CL2CoproChildFrame

class AuxLogServices {
public:
    virtual ~AuxLogServices() = default;

    // ------------------------------------------------ GDI snapshots
    virtual GdiSnapshotHandle* CreateGdiSnapshotView(CLumbrixDoc& /*doc*/) { return nullptr; }
    // A view no frame embedded; an embedded one goes with its frame.
    virtual void DestroyView(GdiSnapshotHandle* /*view*/) {}
    // The widget the GDI Snapshot frame embeds and owns (null: none).
    virtual QWidget* GdiSnapshotWidget(GdiSnapshotHandle* /*view*/) { return nullptr; }
    // CGDIChildFrame::UpdateList: the list's item count becomes the
    // document's snapshot count when it differs; selects the row when >= 0.
    virtual void UpdateList(GdiSnapshotHandle* /*view*/, bool /*redraw*/, int32_t /*selectRow*/) {}
    // Selects and focuses the list row, centred unless already visible;
    // false without a list pane.
    virtual bool SelectAndCenter(GdiSnapshotHandle* /*view*/, int32_t /*row*/) { return false; }
    // CGDILayerView::ShowSnapshot (row), then SaveAll (folder): what the
    // layer view shows is saved into the folder (made when missing).
    virtual void ShowSnapshot(GdiSnapshotHandle* /*view*/, int32_t /*row*/) {}
    virtual bool SaveAll(GdiSnapshotHandle* /*view*/, const std::string& /*folder*/) { return false; }
    // CGDIListView::SyncBySyncToken.
    virtual void SyncBySyncToken(GdiSnapshotHandle* /*view*/, const SyncToken_Struct& /*token*/) {}
    // CGDIChildFrame::ClearLayerView.
    virtual void ClearLayerView(GdiSnapshotHandle* /*view*/) {}

    // ------------------------------------------------ L2 coprocessor log
    // L2CoproLogReader::OpenL2gFile: reads an .l2g file into the document's
    // coprocessor log; false on failure (the reader has said why).
    virtual bool OpenL2gFile(CLumbrixDoc& /*doc*/, const std::string& /*path*/) { return false; }
    virtual L2CoproViewHandle* CreateL2CoproView(CLumbrixDoc& /*doc*/) { return nullptr; }
    virtual void DestroyView(L2CoproViewHandle* /*view*/) {}
    // CL2CoproChildFrame::SetViewIdAndTitle.
    virtual void SetViewIdAndTitle(L2CoproViewHandle* /*view*/, int32_t /*viewKey*/, const std::string& /*title*/) {}
    virtual void SetRowCount(L2CoproViewHandle* /*view*/, int64_t /*rows*/) {}
    // CL2CoproSummaryView::SyncBySyncToken.
    virtual void SyncBySyncToken(L2CoproViewHandle* /*view*/, const SyncToken_Struct& /*token*/) {}
    // CL2CoproFilterDlg, modal, on the document's coprocessor log; true on OK.
    virtual bool RunL2CoproFilter(CLumbrixDoc& /*doc*/) { return false; }
};
