#pragma once
// The GDI half of AuxLogServices over the auxiliary-log windows: the GDI
// Snapshot frame's client (GdiFrameClient: the snapshot list beside the
// layer view) over the document's PS records and snapshot list. The frame
// embeds the client and owns it; the adapter keeps nothing of a view, so a
// frame that outlives the adapter holds no pointer into it.
#include <QSplitter>

#include <QPointer>

#include <map>
#include <memory>

#include "AuxLogServices.h"
#include "GdiSnapshotRows.h"
#include "PsStoreGdiSource.h"

class CGDILayerView;
class CL2CoproChildFrame;
class L2CoproViewHost;
class ViewFactory;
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

// The shell's handle of a document's layer-2 coprocessor file view: kept by
// the adapter for the program's life, so the command that remembers it never
// holds a dangling pointer; the frame it names may have closed since.
struct L2CoproViewHandle {
    CLumbrixDoc* doc = nullptr;
    QPointer<CL2CoproChildFrame> frame;
};

class AuxLogAdapters : public AuxLogServices {
public:
    AuxLogAdapters(CLumbrixApp& app, QtShell& shell);
    ~AuxLogAdapters() override;
    // The layer-2 coprocessor frames' content (CL2CoproChildFrame).
    void RegisterMakers(ViewFactory& factory);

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

    // The layer-2 coprocessor log. A handle whose frame has closed makes the
    // file view again when it is given rows.
    bool OpenL2gFile(CLumbrixDoc& doc, const std::string& path) override;
    L2CoproViewHandle* CreateL2CoproView(CLumbrixDoc& doc) override;
    void DestroyView(L2CoproViewHandle* view) override;
    void SetViewIdAndTitle(L2CoproViewHandle* view, int32_t viewKey, const std::string& title) override;
    void SetRowCount(L2CoproViewHandle* view, int64_t rows) override;
    void SyncBySyncToken(L2CoproViewHandle* view, const SyncToken_Struct& token) override;
    bool RunL2CoproFilter(CLumbrixDoc& doc) override;

private:
    std::shared_ptr<L2CoproViewHost> L2CoproHost(CLumbrixDoc& doc);
    CL2CoproChildFrame* ShowL2CoproFileView(CLumbrixDoc& doc);

    CLumbrixApp& app_;
    QtShell& shell_;
    std::map<CLumbrixDoc*, std::unique_ptr<L2CoproViewHandle>> l2CoproViews_;
};
