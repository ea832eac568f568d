#pragma once
// The GDI half of AuxLogServices over the auxiliary-log windows: the GDI
// Snapshot frame's client (GdiFrameClient: the snapshot list beside the
// layer view) over the document's PS records and snapshot list. The frame
// embeds the client and owns it; the adapter keeps nothing of a view, so a
// frame that outlives the adapter holds no pointer into it.
#include <QSplitter>

#include <memory>

#include "AuxLogServices.h"
#include "GdiSnapshotRows.h"
#include "PsStoreGdiSource.h"

class CGDILayerView;
class CGDIListView;
class CLumbrixApp;
class QtShell;

class GdiFrameClient : public QSplitter {
public:
    GdiFrameClient(CLumbrixApp& app, QtShell& shell, CLumbrixDoc& doc);
    ~GdiFrameClient() override;

    CGDIListView* List() const { return list_; }
    CGDILayerView* LayerView() const { return layer_; }
    PsStoreGdiRows& Rows() { return rows_; }
    // CGDIChildFrame::UpdateList.
    void UpdateList(bool redraw, int32_t selectRow);
    // CGDILayerView::ShowSnapshot: what the row's report shows.
    void ShowSnapshot(int64_t row);
    void ClearLayerView();

private:
    void SendSync(const GdiSnapshotRow& report);

    CLumbrixApp& app_;
    QtShell& shell_;
    CLumbrixDoc& doc_;
    PsStoreGdiRows rows_;
    CGDIListView* list_;
    CGDILayerView* layer_;
};

// The handle the shell holds is the client itself.
struct GdiSnapshotHandle : GdiFrameClient {
    using GdiFrameClient::GdiFrameClient;
};

class AuxLogAdapters : public AuxLogServices {
public:
    AuxLogAdapters(CLumbrixApp& app, QtShell& shell) : app_(app), shell_(shell) {}

    GdiSnapshotHandle* CreateGdiSnapshotView(CLumbrixDoc& doc) override;
    // A client no frame took is deleted; an embedded one goes with its frame.
    void DestroyView(GdiSnapshotHandle* view) override;
    QWidget* GdiSnapshotWidget(GdiSnapshotHandle* view) override;
    void UpdateList(GdiSnapshotHandle* view, bool redraw, int32_t selectRow) override;
    bool SelectAndCenter(GdiSnapshotHandle* view, int32_t row) override;
    void ShowSnapshot(GdiSnapshotHandle* view, int32_t row) override;
    bool SaveAll(GdiSnapshotHandle* view, const std::string& folder) override;
    void SyncBySyncToken(GdiSnapshotHandle* view, const SyncToken_Struct& token) override;
    void ClearLayerView(GdiSnapshotHandle* view) override;

private:
    CLumbrixApp& app_;
    QtShell& shell_;
};
