/*
 * Carries the shell's calls to two kinds of auxiliary window: a splitter pairing a snapshot list
 * with a layer view, and the layer-2 coprocessor's file view. In the splitter, the list's
 * callbacks lead back to the client, which shows a row's snapshot in the layer view or sends a
 * sync token. The coprocessor side keeps one handle per document and finds the frame through the
 * document's view index, making it again if rows arrive after it closed. Sync tokens leave through
 * the application's sync switch and come in through the SyncBySyncToken methods.
 */
#include "AuxLogAdapters.h"

#include "CGDILayerView.h"
#include "CL2CoproChildFrame.h"
#include "CL2CoproFilterDlg.h"
#include "CGDIListView.h"
#include "CLumbrixApp.h"
#include "CMainFrame.h"
#include "ControlChooser.h"
#include "L2CoproViewHost.h"
#include "LumbrixDocViews.h"
#include "MainFrameViews.h"
#include "GdiSnapshotFrames.h"
#include "GdiSnapshotShow.h"
#include "LumbrixDoc.h"
#include "MainFrameReceiver.h"
#include "PS_Trc_PrimDB.h"
#include "QtShell.h"
#include "SyncToken_Struct.h"
#include "TargetCapability.h"
#include "ViewFactory.h"

namespace {
// ShowSnapshot passes the log as complete in every logging state but this one.
constexpr int kStateConnected = 3;
// The panes' sizes when made (the list's width is the program's).
constexpr int kListHeight = 100;
constexpr int kLayerSize = 100;
} // namespace

GdiFrameClient::GdiFrameClient(CLumbrixApp& app, QtShell& shell, CLumbrixDoc& doc)
    : QSplitter(Qt::Horizontal), app_(app), shell_(shell), doc_(doc), rows_(doc.Hub().GetPsDB()) {
    setObjectName("GdiFrameClient");
    // Being made with the splitter as parent adds each pane to it, so this order gives the list
    // index 0 and the layer view index 1, which the stretch factors and setSizes below count on.
    list_ = new CGDIListView(rows_, app_.m_gdiColumnWidths, this);
    layer_ = new CGDILayerView(this);
    layer_->setObjectName("GdiLayerView");
    // The list keeps its width as the frame grows; made as wide as the
    // program remembers, or as its columns when it remembers none.
    setStretchFactor(0, 0);
    setStretchFactor(1, 1);
    int listWidth = app_.m_nGdiListWidth;
    if (listWidth <= 0) {
        // The frame's two edges plus the columns: an edge of 1 and columns of 60, 80 and 100 give
        // 2 + 240 = 242.
        listWidth = list_->frameWidth() * 2;
        for (int width : app_.m_gdiColumnWidths)
            listWidth += width;
    }
    setSizes({listWidth, kLayerSize});
    list_->resize(listWidth, kListHeight);
    layer_->resize(kLayerSize, kLayerSize);
    // The handlers are set after the sizing, so the resize calls above cannot store a width
    // through onWidth. Later changes are stored in the application, where the next client made
    // reads its starting width.
    list_->onShow = [this](int64_t row) { ShowSnapshot(row); };
    list_->onSendSync = [this](const GdiSnapshotRow& report) { SendSync(report); };
    list_->onWidth = [this](int width) { app_.m_nGdiListWidth = width; };
}

// Qt deletes the child views in the base class destructor, after this class's own members are
// gone. Clearing the handlers keeps a late call from the list from reaching them.
GdiFrameClient::~GdiFrameClient() {
    // The views go first: their handlers read this client's rows.
    list_->onShow = nullptr;
    list_->onSendSync = nullptr;
    list_->onWidth = nullptr;
}

// Fetches the current snapshot list and replaces the held one only when it differs or when the
// widget's item count is out of step. Without a frames object the fetched list is empty, which
// clears the view.
void GdiFrameClient::UpdateList(bool redraw, int32_t selectRow) {
    GdiSnapshotFrames* frames = shell_.GdiSnapshots();
    std::vector<int32_t> list = frames ? frames->SnapshotList() : std::vector<int32_t>{};
    if (static_cast<int64_t>(list.size()) != list_->ItemCount() || list != rows_.List()) {
        // Taken before the move, since the size of a moved-from vector cannot be relied on. The
        // rows are stored before the widget learns their count, so a row it asks for by the new
        // count is already there.
        const auto count = static_cast<int64_t>(list.size());
        rows_.SetList(std::move(list));
        list_->SetItemCount(count);
    }
    // Comes after the replacement, so selectRow is an index into the new list. A negative value
    // leaves the selection alone.
    if (selectRow >= 0)
        list_->SelectAndCenter(selectRow);
    if (redraw)
        list_->viewport()->update();
}

// Gathers what the reader needs from the document, the logging state and the target, then hands
// the outcome to the layer view. A row outside the list is ignored and the layer view keeps what
// it shows; the check also guards the index into rows_.List() at the end.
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
    // With no main frame or nothing pending, oldestPendingRecord keeps the default of the context.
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
    // One of the two capabilities is enough. Without either, the token carries no target time and
    // a receiver has the record and the local time to go by.
    if (target.IsSupported(TargetCapability::kL1Timestamp) || target.IsSupported(TargetCapability::kL1TimestampSim1))
        token.Insert(SyncToken_Struct::kTargetTime, report.timeStamp);
    app_.m_syncSwitch.Send(token);
}

// ------------------------------------------------------------ the adapter

GdiSnapshotHandle* AuxLogAdapters::CreateGdiSnapshotView(CLumbrixDoc& doc) {
    // Made without a parent, so until a frame embeds it, DestroyView is what frees it.
    return new GdiSnapshotHandle(app_, shell_, doc);
}

void AuxLogAdapters::DestroyView(GdiSnapshotHandle* view) {
    // A Qt parent deletes its children, so a client that has one is left to it.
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
    // A record number identifies the row directly, so it wins over the times. Only its low 32 bits
    // are used.
    if (token.GetItem(SyncToken_Struct::kPsRecord, low, high)) {
        view->List()->SyncToRecord(static_cast<int64_t>(low));
        return;
    }
    if (!token.GetItem(SyncToken_Struct::kLocalTime, low, high))
        return;
    // Widened before the shift, as a 32-bit value cannot be shifted by 32. High 1 and low 2 give
    // 4294967298.
    const FileTime pc = (static_cast<FileTime>(high) << 32) | low;
    // Stands for no target time. A real stamp comes from an unsigned 32-bit value and is never
    // negative, so the two cannot be confused.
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

// ------------------------------------------------------------ layer-2 coprocessor

namespace {
// The coprocessor windows' link to the program and to their document's
// window side.
class DocL2CoproViewHost : public L2CoproViewHost {
public:
    DocL2CoproViewHost(CLumbrixApp& app, QtShell& shell, CLumbrixDoc& doc) : app_(app), shell_(shell), doc_(doc) {}
    void ShowMessage(const std::string& text) override { shell_.ShowMessage(text); }
    bool AskYesNo(const std::string& text) override { return shell_.AskYesNo(text, "Lumbrix"); }
    void SendSync(const SyncToken_Struct& token) override { app_.m_syncSwitch.Send(token); }
    // When the table has no entry for the type, colorRef is left as the caller set it.
    bool TypeColor(uint8_t frameType, uint32_t& colorRef) override {
        const auto& table = app_.m_settings.colorTable;
        const auto it = table.find(frameType);
        if (it == table.end())
            return false;
        colorRef = it->second;
        return true;
    }
    // This and the column store point into the application's settings, so the windows of all
    // documents share them and changes land there directly.
    std::vector<std::string>* FindHistory() override { return &app_.m_settings.psFindStrings; }
    std::vector<bool>* FindColumnStore() override { return &app_.m_settings.l2CoproFindFlags; }
    void ShowView(int32_t viewId, const std::string& title) override {
        if (LumbrixDocViews* views = DocViews())
            views->ShowL2CoproView(viewId, title);
    }
    void RefreshView(int32_t viewId) override {
        if (LumbrixDocViews* views = DocViews())
            views->RefreshL2CoproView(viewId);
    }

private:
    // Looked up at each call rather than kept; while it gives null, showing and refreshing do
    // nothing.
    LumbrixDocViews* DocViews() const { return shell_.Views() ? shell_.Views()->DocViews(&doc_) : nullptr; }
    CLumbrixApp& app_;
    QtShell& shell_;
    CLumbrixDoc& doc_;
};
} // namespace

AuxLogAdapters::AuxLogAdapters(CLumbrixApp& app, QtShell& shell) : app_(app), shell_(shell) {}

AuxLogAdapters::~AuxLogAdapters() = default;

std::shared_ptr<L2CoproViewHost> AuxLogAdapters::L2CoproHost(CLumbrixDoc& doc) {
    // The host keeps references only, so the application, shell and document have to outlive each
    // holder of the pointer.
    return std::make_shared<DocL2CoproViewHost>(app_, shell_, doc);
}

void AuxLogAdapters::RegisterMakers(ViewFactory& factory) {
    // The maker captures this adapter, which must therefore live as long as the factory may call
    // it.
    factory.Register(FrameKind::L2Copro, [this](CLumbrixDoc& doc) {
        auto* frame = new CL2CoproChildFrame(doc.L2CoproReader(), doc.L2CoproViewIndexes(), L2CoproHost(doc));
        return FrameContent{frame, frame};
    });
}

bool AuxLogAdapters::OpenL2gFile(CLumbrixDoc& doc, const std::string& path) {
    return doc.OpenL2gFile(path);
}

// Showing the view and reaching its frame are two steps: the view is opened under the file key,
// then read back from the document's index by that key. Null means that either step failed.
CL2CoproChildFrame* AuxLogAdapters::ShowL2CoproFileView(CLumbrixDoc& doc) {
    LumbrixDocViews* views = shell_.Views() ? shell_.Views()->DocViews(&doc) : nullptr;
    if (!views || !views->ShowL2CoproView(LumbrixDocViews::kL2CoproFileKey, CL2CoproChildFrame::kFileViewTitle))
        return nullptr;
    return dynamic_cast<CL2CoproChildFrame*>(
        LumbrixDocViews::AsWindow(doc.L2CoproViewIndexes().GetView(LumbrixDocViews::kL2CoproFileKey)));
}

L2CoproViewHandle* AuxLogAdapters::CreateL2CoproView(CLumbrixDoc& doc) {
    CL2CoproChildFrame* frame = ShowL2CoproFileView(doc);
    if (!frame)
        return nullptr;
    // Reached only once a frame exists, so a failure adds no entry. A later call for the same
    // document refills the same handle, and pointers given out earlier see the new frame.
    std::unique_ptr<L2CoproViewHandle>& handle = l2CoproViews_[&doc];
    if (!handle)
        handle = std::make_unique<L2CoproViewHandle>();
    handle->doc = &doc;
    handle->frame = frame;
    return handle.get();
}

void AuxLogAdapters::DestroyView(L2CoproViewHandle* /*view*/) {
    // Handles stay with the adapter; frames go with their windows.
}

void AuxLogAdapters::SetViewIdAndTitle(L2CoproViewHandle* view, int32_t viewKey, const std::string& title) {
    if (view && view->frame)
        view->frame->SetViewIdAndTitle(viewKey, title);
}

void AuxLogAdapters::SetRowCount(L2CoproViewHandle* view, int64_t rows) {
    if (!view || !view->doc)
        return;
    const DocViewWindow* listed = LumbrixDocViews::AsWindow(
        view->doc->L2CoproViewIndexes().GetView(LumbrixDocViews::kL2CoproFileKey));
    // The QPointer turns null when the frame is deleted; the comparison also catches a frame that
    // still exists but is no longer the one listed under the file key.
    if (!view->frame || listed != view->frame) {
        // The file view was closed since: made again for the new file.
        view->frame = ShowL2CoproFileView(*view->doc);
        if (!view->frame)
            return;
    }
    // The cache goes before the new count is set and painted, so rows cached earlier are not drawn
    // as the new ones.
    view->frame->ClearCache();
    view->frame->SetRowCount(rows);
    view->frame->Repaint();
}

void AuxLogAdapters::SyncBySyncToken(L2CoproViewHandle* view, const SyncToken_Struct& token) {
    if (view && view->frame)
        view->frame->OnSyncToken(token);
}

bool AuxLogAdapters::RunL2CoproFilter(CLumbrixDoc& doc) {
    CL2CoproFilterDlg dialog(doc.L2CoproReader(), shell_.MainFrame());
    // The dialog runs through the control chooser, and any result but Accepted counts as false.
    return GetControlChooser().RunDialog(dialog) == QDialog::Accepted;
}
