/*
 * Gives the target-file reading its access to the application: the reading, held here and attached
 * to the main frame's receiver, calls back through these methods for the document, the logging
 * state, transfers and the GDI Snapshot frame. The frame is looked up through the current
 * document's views on each call, so after a change of document the same methods act on another
 * frame or on none. A list rebuilt from an opened log's store is kept together with the document
 * it belongs to, and SnapshotList chooses between it and the document's own announcements.
 */
#include "GdiSnapshotFrames.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include "CLumbrixApp.h"
#include "CMainFrame.h"
#include "DecodedRecords.h"
#include "DocTargetFileSource.h"
#include "FramePlacement.h"
#include "LumbrixDoc.h"
#include "LumbrixDocViews.h"
#include "LumbrixTran.h"
#include "MainCommandIds.h"
#include "MainFrameMessages.h"
#include "MainFrameReceiver.h"
#include "MainMenus.h"
#include "PS_Trc_PrimDB.h"
#include "QtShell.h"
#include "ShellServices.h"
#include "ShellViewFrame.h"
#include "WorksheetLists.h"

// The GDI Snapshot frame: the snapshot list at the left, the layer view
// beside it, both in the client the GDI snapshot pages give. The frame owns
// the client; it asks the pages to destroy only a view it did not embed, and
// asks the pages the application has then (never ones that may be gone).
class GdiSnapshotFrames::GdiFrame : public ShellViewFrame {
public:
    GdiFrame(CLumbrixApp& app, CLumbrixDoc& doc)
        : app_(app), view_(app.Services().AuxLogs().CreateGdiSnapshotView(doc)) {
        // Without a view or a widget from the pages an empty client stands in, so widget() is not
        // null when CreateGdiFrame sets its font.
        QWidget* client = view_ ? app.Services().AuxLogs().GdiSnapshotWidget(view_) : nullptr;
        embedded_ = client != nullptr;
        if (!client) {
            client = new QWidget;
            client->setObjectName("GdiFrameClient");
        }
        // setWidget makes the client a child of the frame, so an embedded client is destroyed with
        // it.
        setWidget(client);
    }
    ~GdiFrame() override {
        if (view_ && !embedded_)
            app_.Services().AuxLogs().DestroyView(view_);
    }
    GdiSnapshotHandle* View() const { return view_; }

private:
    CLumbrixApp& app_;
    GdiSnapshotHandle* view_;
    bool embedded_ = false;
};

// retryTimers_ is declared before reading_, so it is constructed before the reading takes it and
// destroyed after the reading; keep that order in the header.
GdiSnapshotFrames::GdiSnapshotFrames(CLumbrixApp& app, QtShell& shell)
    : app_(app), shell_(shell),
      reading_(*this, shell.MainFrame()->Messages().PendingTargetFiles(), retryTimers_) {
    shell_.MainFrame()->Messages().AttachTargetFileReading(&reading_);
}

GdiSnapshotFrames::~GdiSnapshotFrames() {
    // The main frame may be gone by now; while it exists, its receiver must drop the pointer to
    // reading_, which dies with this object.
    if (CMainFrame* frame = shell_.MainFrame())
        frame->Messages().AttachTargetFileReading(nullptr);
}

void GdiSnapshotFrames::InstallCommands(MainMenus& menus) {
    menus.Connect(kCmdGdiSnapshotView, [this] { reading_.ShowGdiSnapshotFrame(true); });
}

void GdiSnapshotFrames::OnDocumentClosing() {
    reading_.ResetForDocument();
    snapshots_.clear();
    // A later document could be allocated at the same address and would then pass for the one the
    // list was rebuilt for.
    rebuiltFor_ = nullptr;
}

CLumbrixDoc* GdiSnapshotFrames::Doc() const {
    return app_.CurrentDocument();
}

LumbrixDocViews* GdiSnapshotFrames::Views() const {
    return shell_.CurrentDocViews();
}

QMdiSubWindow* GdiSnapshotFrames::Frame() const {
    LumbrixDocViews* views = Views();
    return views ? views->AuxFrame(kAuxGdiSnapshot) : nullptr;
}

GdiSnapshotFrames::GdiFrame* GdiSnapshotFrames::FrameOf() const {
    // Null both when the slot is empty and when it holds another type of frame.
    return dynamic_cast<GdiFrame*>(Frame());
}

GdiSnapshotHandle* GdiSnapshotFrames::View() const {
    GdiFrame* frame = FrameOf();
    return frame ? frame->View() : nullptr;
}

bool GdiSnapshotFrames::IsFrameVisible() const {
    QMdiSubWindow* frame = Frame();
    return frame && frame->isVisible();
}

GdiSnapshotHandle* GdiSnapshotFrames::VisibleView() const {
    GdiFrame* frame = FrameOf();
    return frame && frame->isVisible() ? frame->View() : nullptr;
}

// ------------------------------------------------------------ application

bool GdiSnapshotFrames::HasDocument() const {
    return Doc() != nullptr;
}
int GdiSnapshotFrames::State() const {
    return app_.m_loggingState.StateNumber();
}
bool GdiSnapshotFrames::IsReading() const {
    return shell_.MainFrame()->IsTargetFileReading();
}
void GdiSnapshotFrames::SetReading(bool reading) {
    shell_.MainFrame()->SetTargetFileReading(reading);
}
void GdiSnapshotFrames::SetSleepMode(bool on) {
    shell_.SetSleepMode(on);
}
void GdiSnapshotFrames::ShowTargetFileProgress() {
    shell_.MainFrame()->ShowTargetFileProgress();
}
void GdiSnapshotFrames::PostNext() {
    PostMessageTo(shell_.MainFrame()->Messages().Ref(), UM_TARGET_FILE_NEXT);
}
void GdiSnapshotFrames::PostStop() {
    PostMessageTo(shell_.MainFrame()->Messages().Ref(), UM_TARGET_FILE_STOP);
}
bool GdiSnapshotFrames::AutoRetryOn() const {
    return app_.m_bAutoRetryTransfer;
}
bool GdiSnapshotFrames::AskYesNo(const std::string& text) {
    return shell_.AskYesNo(text, "Lumbrix");
}
bool GdiSnapshotFrames::GetLogDirectory(std::string& folder) const {
    CLumbrixDoc* doc = Doc();
    return doc && doc->GetLogDirectory(folder);
}
bool GdiSnapshotFrames::GetLogFileTitle(std::string& title) const {
    CLumbrixDoc* doc = Doc();
    return doc && doc->GetLogFileTitle(title);
}

std::unique_ptr<TargetFileTransfer> GdiSnapshotFrames::StartTransfer(const std::string& path,
                                                                     uint32_t address) {
    return StartDocTargetFileTransfer(Doc(), shell_.MainFrame()->Messages().Ref(), path, address);
}

bool GdiSnapshotFrames::RequestGdiSnapshot(int32_t token) {
    CLumbrixDoc* doc = Doc();
    int out = 0;
    // Success takes both a true return and a zero out value; StartScreenCapture judges its two
    // calls the same way.
    return doc && doc->Engine().RequestGdiSnapshot(token, &out) && out == 0;
}
// The document outlives the call: its closing joins the reading's captures.
std::unique_ptr<TargetFileTransfer> GdiSnapshotFrames::StartScreenCapture(int32_t token) {
    CLumbrixDoc* doc = Doc();
    if (!doc)
        return nullptr;
    LumbrixTran* engine = &doc->Engine();
    // Both steps carry the same token and hold a bare engine pointer, valid only as long as the
    // document.
    return std::make_unique<ScreenCaptureCall>(
        [engine, token] {
            int out = 0;
            return engine->QuickCaptureScreen(token, &out) && out == 0;
        },
        [engine, token] {
            int out = 0;
            return engine->RequestGdiSnapshot(token, &out) && out == 0;
        });
}

// ------------------------------------------------------------ the frame

// While connected the document keeps the first record of every snapshot as
// its handlers file the records; an opened log's list is the one rebuilt from
// its store.
std::vector<int32_t> GdiSnapshotFrames::SnapshotList() const {
    CLumbrixDoc* doc = Doc();
    if (!doc)
        return {};
    // Both conditions must hold: an opened log not yet rebuilt, or any other state, falls through
    // to the document's announcements.
    if (rebuiltFor_ == doc && State() == kStateLogOpen)
        return snapshots_;
    return doc->GdiAnnouncements();
}

void GdiSnapshotFrames::RebuildSnapshotList() {
    CLumbrixDoc* doc = Doc();
    if (!doc)
        return;
    snapshots_.clear();
    // Set before the scan, so a log without snapshots still counts as rebuilt and gives an empty
    // list.
    rebuiltFor_ = doc;
    PS_Trc_PrimDB& store = doc->Hub().GetPsDB();
    const int64_t count = store.GetCount();
    const bool progress = doc->OpenProgress();
    int64_t step = kProgressStep;
    if (progress)
        doc->BeginProgress(count, &step, "Filtering ...", false);
    PS_Trc_Prim record;
    int64_t read = 0;
    // The list holds store positions, not tokens: if records 2, 3 and 5 are screen images with
    // part numbers 0, 1 and 0, it becomes {2, 5}.
    for (int64_t i = 0; i < count; ++i) {
        if (!store.GetRecord(i, record, false))
            continue;
        // The first record of a snapshot: part number 0.
        if (record.kind == kPsScreenImage && record.srcModId == 0)
            snapshots_.push_back(static_cast<int32_t>(i));
        // Only records that could be read are counted: 25 of them move the progress twice, at 10
        // and at 20.
        if (progress && ++read % kProgressStep == 0)
            doc->StepProgress();
    }
    if (progress)
        doc->CloseProgress();
}

bool GdiSnapshotFrames::HasGdiFrame() const {
    return Frame() != nullptr;
}

// Returns true even when the pages gave no view; the frame then shows the empty client, and the
// list and layer methods do nothing.
bool GdiSnapshotFrames::CreateGdiFrame() {
    CLumbrixDoc* doc = Doc();
    LumbrixDocViews* views = Views();
    CMainFrame* main = shell_.MainFrame();
    if (!doc || !views || !main) {
        shell_.ShowMessage("Failed to create GDI Snapshot frame.");
        return false;
    }
    auto* frame = new GdiFrame(app_, *doc);
    frame->setWindowTitle(kTitle);
    frame->SetViewKey(kAuxGdiSnapshot);
    frame->widget()->setFont(views->ListFont());
    // The rule is set only on a GdiFrame, which is what makes the static_cast valid.
    frame->SetCloseRule([this](ShellViewFrame& f) { return OnFrameClose(static_cast<GdiFrame&>(f)); });
    // The MDI area takes ownership of the frame here; the document's views only get a pointer to
    // it below.
    main->MdiArea()->addSubWindow(frame);
    TrackFramePlacement(frame);
    frame->show();
    // Until the slot is filled Frame() does not find the new frame, so HasGdiFrame and the other
    // lookups work only from here on.
    views->SetAuxFrame(kAuxGdiSnapshot, frame);
    return true;
}

bool GdiSnapshotFrames::OnFrameClose(GdiFrame& frame) {
    // Runs before hide(), while the frame is still as the user left it; the map is null when there
    // is no usable worksheet.
    KeepPlacementHidden(CurrentAuxMap(), kAuxGdiSnapshot, &frame);
    // Kept hidden: the next show brings the same frame back.
    frame.hide();
    // Asked after hide(), when this frame no longer counts as visible.
    if (LumbrixDocViews* views = Views())
        views->CloseWhenNoViewLeft();
    return false;
}

void GdiSnapshotFrames::ShowGdiFrame() {
    QMdiSubWindow* frame = Frame();
    if (!frame)
        return;
    ::ShowFrame(frame, kSwShow);
    frame->raise();
    if (QMdiArea* area = frame->mdiArea())
        area->setActiveSubWindow(frame);
}

WindowPlacement GdiSnapshotFrames::GdiFramePlacement() const {
    QMdiSubWindow* frame = Frame();
    // Without a frame the caller gets a default-constructed placement, not an error.
    return frame ? GetFramePlacement(frame) : WindowPlacement{};
}

void GdiSnapshotFrames::ApplyGdiPlacement(const WindowPlacement& placement) {
    if (QMdiSubWindow* frame = Frame())
        SetFramePlacement(frame, placement);
}

WindowMap* GdiSnapshotFrames::CurrentAuxMap() {
    CLumbrixDoc* doc = Doc();
    LumbrixDocViews* views = Views();
    // The worksheet number serves as an index only when no problem is reported; a negative one
    // would turn into a huge index in the size_t cast.
    if (!doc || !views || !views->WorksheetProblem().empty())
        return nullptr;
    // Points into the application's settings, so what a caller writes through it changes them
    // directly.
    return &app_.m_settings.auxViewMaps[static_cast<size_t>(doc->CurrentWorksheet())];
}

void GdiSnapshotFrames::UpdateGdiList() {
    GdiFrame* frame = FrameOf();
    if (frame && frame->View())
        app_.Services().AuxLogs().UpdateList(frame->View(), true, -1);
}

void GdiSnapshotFrames::OnDocumentReset() {
    // Done before the frame is checked, so the kept list goes even when no frame is open;
    // SnapshotList then reads the document's announcements.
    snapshots_.clear();
    rebuiltFor_ = nullptr;
    GdiFrame* frame = FrameOf();
    if (!frame || !frame->View())
        return;
    AuxLogServices& pages = app_.Services().AuxLogs();
    pages.UpdateList(frame->View(), true, -1);
    pages.ClearLayerView(frame->View());
}

bool GdiSnapshotFrames::SelectGdiRow(int row) {
    GdiFrame* frame = FrameOf();
    // Rows are positions in the current SnapshotList: with three snapshots 0 to 2 are accepted,
    // and with an empty list none is.
    if (!frame || !frame->View() || row < 0 || row >= static_cast<int>(SnapshotList().size()))
        return false;
    return app_.Services().AuxLogs().SelectAndCenter(frame->View(), row);
}

void GdiSnapshotFrames::SaveSnapshot(int row, const std::string& folder) {
    GdiFrame* frame = FrameOf();
    if (!frame || !frame->View())
        return;
    AuxLogServices& pages = app_.Services().AuxLogs();
    // SaveAll is given no row, so the wanted snapshot has to be shown in the view first.
    pages.ShowSnapshot(frame->View(), row);
    pages.SaveAll(frame->View(), folder);
}
