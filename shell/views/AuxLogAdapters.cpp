#include "AuxLogAdapters.h"

#include "CGDILayerView.h"
#include "CGDIListView.h"
#include "CLumbrixApp.h"
#include "CMainFrame.h"
#include "GdiSnapshotFrames.h"
#include "GdiSnapshotShow.h"
#include "LumbrixDoc.h"
#include "MainFrameReceiver.h"
#include "PS_Trc_PrimDB.h"
#include "QtShell.h"
#include "SyncToken_Struct.h"
#include "TargetCapability.h"

namespace {
constexpr int kStateConnected = 3;
// The panes' sizes when made (the list's width is the program's).
constexpr int kListHeight = 100;
constexpr int kLayerSize = 100;
} // namespace

GdiFrameClient::GdiFrameClient(CLumbrixApp& app, QtShell& shell, CLumbrixDoc& doc)
    : QSplitter(Qt::Horizontal), app_(app), shell_(shell), doc_(doc), rows_(doc.Hub().GetPsDB()) {
    setObjectName("GdiFrameClient");
    list_ = new CGDIListView(rows_, app_.m_gdiColumnWidths, this);
    layer_ = new CGDILayerView(this);
    layer_->setObjectName("GdiLayerView");
    // The list keeps its width as the frame grows; made as wide as the
    // program remembers, or as its columns when it remembers none.
    setStretchFactor(0, 0);
    setStretchFactor(1, 1);
    int listWidth = app_.m_nGdiListWidth;
    if (listWidth <= 0) {
        listWidth = list_->frameWidth() * 2;
        for (int width : app_.m_gdiColumnWidths)
            listWidth += width;
    }
    setSizes({listWidth, kLayerSize});
    list_->resize(listWidth, kListHeight);
    layer_->resize(kLayerSize, kLayerSize);
    list_->onShow = [this](int64_t row) { ShowSnapshot(row); };
    list_->onSendSync = [this](const GdiSnapshotRow& report) { SendSync(report); };
    list_->onWidth = [this](int width) { app_.m_nGdiListWidth = width; };
}

GdiFrameClient::~GdiFrameClient() {
    // The views go first: their handlers read this client's rows.
    list_->onShow = nullptr;
    list_->onSendSync = nullptr;
    list_->onWidth = nullptr;
}

void GdiFrameClient::UpdateList(bool redraw, int32_t selectRow) {
    GdiSnapshotFrames* frames = shell_.GdiSnapshots();
    std::vector<int32_t> list = frames ? frames->SnapshotList() : std::vector<int32_t>{};
    if (static_cast<int64_t>(list.size()) != list_->ItemCount() || list != rows_.List()) {
        const auto count = static_cast<int64_t>(list.size());
        rows_.SetList(std::move(list));
        list_->SetItemCount(count);
    }
    if (selectRow >= 0)
        list_->SelectAndCenter(selectRow);
    if (redraw)
        list_->viewport()->update();
}

void GdiFrameClient::ShowSnapshot(int64_t row) {
    if (row < 0 || row >= rows_.Count())
        return;
    // A source of its own: it reads the records' kinds ahead.
    PsStoreGdiSource source(doc_.Hub().GetPsDB());
    GdiShowContext context;
    context.source = &source;
    doc_.GetLogDirectory(context.logFolder);
    doc_.GetLogFileTitle(context.logFileName);
    context.logComplete = app_.m_loggingState.StateNumber() != kStateConnected;
    if (CMainFrame* frame = shell_.MainFrame())
        if (const TargetFileItem* head = frame->Messages().PendingTargetFiles().Front())
            context.oldestPendingRecord = head->recordIndex;
    const TargetCapability& target = TargetCapability::Global();
    context.read.compressed = GdiBuffersCompressed(doc_.Engine().primaryDb);
    context.read.bytesPerPixelField = target.IsSupported(TargetCapability::kGdiLayerBytesPerPixelInfo);
    context.read.psNoFn = target.IsSupported(TargetCapability::kPsNoFn);
    layer_->ShowOutcome(ShowGdiSnapshot(context, rows_.List()[static_cast<size_t>(row)]));
}

void GdiFrameClient::ClearLayerView() {
    layer_->Clear();
}

void GdiFrameClient::SendSync(const GdiSnapshotRow& report) {
    SyncToken_Struct token;
    token.Insert(SyncToken_Struct::kPsRecord, static_cast<uint64_t>(report.record));
    token.Insert(SyncToken_Struct::kLocalTime, report.pcTime);
    const TargetCapability& target = TargetCapability::Global();
    if (target.IsSupported(TargetCapability::kL1Timestamp) || target.IsSupported(TargetCapability::kL1TimestampSim1))
        token.Insert(SyncToken_Struct::kTargetTime, report.timeStamp);
    app_.m_syncSwitch.Send(token);
}

// ------------------------------------------------------------ the adapter

GdiSnapshotHandle* AuxLogAdapters::CreateGdiSnapshotView(CLumbrixDoc& doc) {
    return new GdiSnapshotHandle(app_, shell_, doc);
}

void AuxLogAdapters::DestroyView(GdiSnapshotHandle* view) {
    if (view && !view->parent())
        delete view;
}

QWidget* AuxLogAdapters::GdiSnapshotWidget(GdiSnapshotHandle* view) {
    return view;
}

void AuxLogAdapters::UpdateList(GdiSnapshotHandle* view, bool redraw, int32_t selectRow) {
    if (view)
        view->UpdateList(redraw, selectRow);
}

bool AuxLogAdapters::SelectAndCenter(GdiSnapshotHandle* view, int32_t row) {
    return view && view->List()->SelectAndCenter(row);
}

void AuxLogAdapters::ShowSnapshot(GdiSnapshotHandle* view, int32_t row) {
    if (view)
        view->ShowSnapshot(row);
}

bool AuxLogAdapters::SaveAll(GdiSnapshotHandle* view, const std::string& folder) {
    return view && view->LayerView()->SaveAll(folder);
}

void AuxLogAdapters::SyncBySyncToken(GdiSnapshotHandle* view, const SyncToken_Struct& token) {
    if (!view)
        return;
    uint32_t low = 0;
    uint32_t high = 0;
    if (token.GetItem(SyncToken_Struct::kPsRecord, low, high)) {
        view->List()->SyncToRecord(static_cast<int64_t>(low));
        return;
    }
    if (!token.GetItem(SyncToken_Struct::kLocalTime, low, high))
        return;
    const FileTime pc = (static_cast<FileTime>(high) << 32) | low;
    int64_t stamp = -1;
    uint32_t stampLow = 0;
    uint32_t stampHigh = 0;
    if (token.GetItem(SyncToken_Struct::kTargetTime, stampLow, stampHigh))
        stamp = stampLow;
    view->List()->SyncToPcTime(pc, stamp);
}

void AuxLogAdapters::ClearLayerView(GdiSnapshotHandle* view) {
    if (view)
        view->ClearLayerView();
}
