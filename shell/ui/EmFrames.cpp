/*
 * Links the engineering-mode controller to the application. Menu commands, run-time command ids
 * and window messages go to `control_`, which is built with a reference to this object; the
 * remaining methods give it access to the target, the decoders, the document and the frames. The
 * current document and its views are looked up on each call, and most methods do nothing or return
 * a neutral value without them. Frames are registered with the document's views under one id range
 * shared by kinds and graphs. Closing a frame saves its state, hides it and sends a message to the
 * controller, while DestroyFrame deletes it later. The Tx power view is the exception to the fresh
 * lookups, as it is kept together with the document it was made for.
 */
#include "EmFrames.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include <algorithm>

#include "CLumbrixApp.h"
#include "CMainFrame.h"
#include "CommandRules.h"
#include "FramePlacement.h"
#include "LumbrixDoc.h"
#include "LumbrixDocTables.h"
#include "LumbrixDocViews.h"
#include "LumbrixTran.h"
#include "MainCommandIds.h"
#include "MainFrameMessages.h"
#include "MainFrameViews.h"
#include "MainMenus.h"
#include "MessageSink.h"
#include "QtShell.h"
#include "ShellServices.h"
#include "ShellViewFrame.h"
#include "TargetCapability.h"
#include "WorksheetLists.h"

namespace {
// The level takes the low three bits of a SAP's flags; the higher bits must survive a change of
// level.
constexpr uint8_t kSapLevelMask = 0x07;
constexpr uint8_t kEmPsSapLevel = 4;

// Both limits belong to the range. An id outside it is treated as an engineering kind.
bool IsGraphId(int32_t id) {
    return id >= EmControl::kFirstGraphId && id <= EmControl::kLastGraphId;
}

} // namespace

// One engineering-mode frame: a kind's (engineering view) or a graph's.
class EmFrames::EmFrame : public ShellViewFrame {
public:
    // The id alone decides which view is made, so at most one of the two handles is set. The
    // service may supply none, so users of the frame must test the handle.
    EmFrame(int32_t id, EmPageServices& pages, CLumbrixDoc& doc) : id_(id), pages_(pages) {
        if (IsGraphId(id))
            graphView_ = pages.CreateGraphView(doc);
        else
            engineerView_ = pages.CreateEngineerView(doc);
    }
    // The view goes back to the service that made it before the base class deletes the frame's
    // child widgets. The service must therefore outlive the frame, including one whose deletion is
    // still pending.
    ~EmFrame() override {
        if (graphView_)
            pages_.DestroyView(graphView_);
        if (engineerView_)
            pages_.DestroyView(engineerView_);
    }
    int32_t Id() const { return id_; }
    EngineerViewHandle* EngineerView() const { return engineerView_; }
    EmGraphViewHandle* GraphView() const { return graphView_; }

private:
    const int32_t id_;
    EmPageServices& pages_;
    EngineerViewHandle* engineerView_ = nullptr;
    EmGraphViewHandle* graphView_ = nullptr;
};

EmFrames::EmFrames(CLumbrixApp& app, QtShell& shell)
    : app_(app), shell_(shell), control_(*this, shell.Timers()) {}

// The frames are children of the MDI area and need no release here; the Tx power view comes from
// the chart services and does.
EmFrames::~EmFrames() {
    ReleaseTxPowerView();
}

// Resets the handle, the document and the set together, so that they never describe different
// views. It may be called with no view, and a caller that wants to keep a set number must store it
// again afterwards.
void EmFrames::ReleaseTxPowerView() {
    if (txPowerView_)
        app_.Services().Charts().DestroyView(txPowerView_);
    txPowerView_ = nullptr;
    txPowerDoc_ = nullptr;
    txPowerSet_ = -1;
}

CLumbrixDoc* EmFrames::Doc() const {
    return app_.CurrentDocument();
}

LumbrixDocViews* EmFrames::Views() const {
    return shell_.CurrentDocViews();
}

// Null means either that no document views exist or that no frame is registered under the id.
QMdiSubWindow* EmFrames::Frame(int32_t id) const {
    LumbrixDocViews* views = Views();
    return views ? views->EmFrame(id) : nullptr;
}

// The dynamic cast passes a null pointer through and also gives null for a window of another
// class, so callers need one test for both cases.
EmFrames::EmFrame* EmFrames::FrameOf(int32_t id) const {
    return dynamic_cast<EmFrame*>(Frame(id));
}

// ------------------------------------------------------------ commands

void EmFrames::InstallCommands(MainMenus& menus) {
    // The kind number is copied into the handler, because the loop's reference does not outlast
    // this function.
    for (const EmControl::Kind& kind : EmControl::Kinds())
        menus.Connect(kind.command, [this, k = kind.kind] { control_.ShowEngineeringFrame(k); });
    menus.Connect(kCmdEngineeringMode, [this] { control_.OnEngineeringModeDialog(); });
    menus.Connect(kCmdEmGraph, [this] { control_.OnNewEmGraph(); });
    menus.Connect(kCmdEmReenter, [this] { control_.ReenterEngineeringMode(); });
    menus.Connect(kCmdEmEnableAllInfo, [this] { control_.OnEnableAllEmInfo(); });
    // The sleep-mode view opens with its lists and timer.
    menus.Reconnect(kCmdSleepMode, [this] { control_.OnSleepMode(); });
}

// True means the id was handled here; false leaves it to the caller. Kinds are tried first, and a
// kind number of 0 marks an id that belongs to no kind.
bool EmFrames::OnRuntimeCommand(int id) {
    // A kind without a menu item (11) opens only as a worksheet asks.
    if (const int kind = EmControl::KindOfCommand(id)) {
        control_.ShowEngineeringFrame(kind);
        return true;
    }
    if (id >= kCmdEmSimFirst && id <= kCmdEmSimLast) {
        // This handler takes the full command id, unlike the Tx power one below, which takes an
        // offset.
        control_.OnSelectEmSim(id);
        return true;
    }
    if (id >= kCmdTxPowerSimFirst && id <= kCmdTxPowerSimLast) {
        // The offset counts from the first id of the range: that id gives 0, and the id two above
        // it gives 2.
        control_.OnTxPowerCommand(id - kCmdTxPowerSimFirst);
        return true;
    }
    return false;
}

bool EmFrames::OnMessage(WindowMessage& message) {
    switch (message.id) {
    case UM_CLOSE_EM_FRAME:
        // The frame's id travels in lParam, where OnFrameClose puts it.
        message.result = control_.OnCloseEmFrame(message.lParam);
        return true;
    case UM_EM_STOPPED:
        message.result = control_.OnEmStopped();
        return true;
    default:
        return false;
    }
}

// Lists kinds first and then graphs, both in ascending id order. A frame that was closed but not
// yet deleted is hidden and so left out. Graph entries carry kind 0, which no engineering kind
// uses because those start at 1.
std::vector<EmFrameView> EmFrames::VisibleFrames() const {
    std::vector<EmFrameView> frames;
    if (!Views())
        return frames;
    for (int kind = 1; kind <= EmControl::kKindCount; ++kind) {
        if (EmFrame* frame = FrameOf(kind); frame && frame->isVisible())
            frames.push_back({kind, frame->EngineerView(), nullptr});
    }
    for (int32_t id : GraphIds()) {
        if (EmFrame* frame = FrameOf(id); frame && frame->isVisible())
            frames.push_back({0, nullptr, frame->GraphView()});
    }
    return frames;
}

// The first two values are filled in without a document too. The others then keep what the caller
// put there, so the context must arrive with sensible defaults.
void EmFrames::FillContext(CommandContext& c) const {
    c.emEntered = control_.IsEmEntered();
    c.currentSim = control_.SimIndex();
    CLumbrixDoc* doc = Doc();
    if (!doc)
        return;
    c.simCount = doc->SimCount();
    c.gprsTbfOldFormat = app_.Services().EmDecoding().IsOldTbfFormat(*doc);
    for (const EmControl::Kind& kind : EmControl::Kinds()) {
        // Visibility is recorded under the kind's command id, not its kind number, because the
        // command rules work with commands.
        if (QMdiSubWindow* frame = Frame(kind.kind); frame && frame->isVisible())
            c.visibleEmFrames.insert(kind.command);
    }
    if (LumbrixDocViews* views = Views()) {
        QMdiSubWindow* tx = views->AuxFrame(kAuxTxPower);
        c.txPowerFrameVisible = tx && tx->isVisible();
        // A hidden frame reports -1, although the member still remembers the set last shown.
        c.txPowerSet = c.txPowerFrameVisible ? txPowerSet_ : -1;
        QMdiSubWindow* sleep = views->AuxFrame(kAuxSleepMode);
        c.sleepModeFrameVisible = sleep && sleep->isVisible();
    }
}

// ------------------------------------------------------------ application

bool EmFrames::HasDocument() const {
    // Both are needed: the document supplies the data and the views hold the frames.
    return Doc() && Views();
}
int EmFrames::State() const {
    return app_.m_loggingState.StateNumber();
}
int EmFrames::Mode() const {
    return app_.m_loggingState.ModeNumber();
}
bool EmFrames::IndependentUpdate() const {
    return TargetCapability::Global().IsSupported(LumbrixDocViews::kCapabilityKeepsEmMode);
}
bool EmFrames::IsOfflineParse() const {
    return app_.m_bOfflineParse;
}
void EmFrames::ShowMessage(const std::string& text) {
    shell_.ShowMessage(text);
}
bool EmFrames::EnableAllEmInfo() const {
    return app_.m_settings.enableAllEmInfo != 0;
}
void EmFrames::SetEnableAllEmInfo(bool on) {
    app_.m_settings.enableAllEmInfo = on ? 1 : 0;
}

// ------------------------------------------------------------ target

bool EmFrames::EnableEmMode() {
    CLumbrixDoc* doc = Doc();
    int out = 0;
    // Success needs a document, a call that returns true and a zero in `out`. The order of the
    // tests matters, since `out` has its final value only after the call.
    return doc && doc->Engine().EnableEmMode(&out) && out == 0;
}
bool EmFrames::DisableEmMode() {
    CLumbrixDoc* doc = Doc();
    int out = 0;
    // Judged like EnableEmMode: a call that returns true but leaves a non-zero `out` is still a
    // failure.
    return doc && doc->Engine().DisableEmMode(&out) && out == 0;
}
bool EmFrames::ConfigureEmInfo(const std::vector<uint8_t>& request, uint32_t simSelection) {
    CLumbrixDoc* doc = Doc();
    int out = 0;
    // The engine gets the request's address and byte count, and success is judged as in
    // EnableEmMode.
    return doc &&
           doc->Engine().ConfigureEmInfo(request.data(), static_cast<int>(request.size()), simSelection,
                                         &out) &&
           out == 0;
}
bool EmFrames::MakeEmPsSapVisible() {
    CLumbrixDoc* doc = Doc();
    // With no document there is nothing to make visible, which counts as success. The same holds
    // below when the filter set has no such SAP, so false means only that applying the filter
    // failed.
    if (!doc)
        return true;
    LumbrixTran& engine = doc->Engine();
    const auto sap = FindSapByName(engine.filterSet.psSaps, "EM_PS_SAP");
    if (sap == engine.filterSet.psSaps.end())
        return true;
    // Replaces the level and keeps the other bits. Flags of 0x1A, for example, become 0x18 when
    // the level is cleared and 0x1C with level 4 set.
    sap->second.flags = static_cast<uint8_t>((sap->second.flags & ~kSapLevelMask) | kEmPsSapLevel);
    int out = 0;
    // The new level stays in the engine's filter set even if this call fails; nothing here puts
    // the old one back.
    return engine.SetPrimSapFilter(false, false, &out) && out == 0;
}
bool EmFrames::HasEnum(const char* enumName) const {
    CLumbrixDoc* doc = Doc();
    return doc && doc->Engine().primaryDb.FindEnum(enumName) != nullptr;
}
bool EmFrames::EnumValue(const char* enumName, const char* name, int32_t* value) const {
    CLumbrixDoc* doc = Doc();
    // Without a document or the enum the result is false and `value` is left untouched, so a
    // caller must not read it before testing the result.
    const EnumContent* content = doc ? doc->Engine().primaryDb.FindEnum(enumName) : nullptr;
    return content && content->GetValue(name, *value);
}

// ------------------------------------------------------------ document

int EmFrames::DecoderCount() const {
    CLumbrixDoc* doc = Doc();
    if (!doc)
        return 0;
    // The document and the decoding service may give different counts, and the larger one wins: 1
    // and 2 give 2. The cast gives std::max two arguments of the same type.
    return std::max(static_cast<int>(doc->EmDecoders().Count()),
                    app_.Services().EmDecoding().DecoderCount(*doc));
}
void EmFrames::ResetDecoder(int decoder, int32_t flcPoolTotal, int32_t maxPdpSupport) {
    if (CLumbrixDoc* doc = Doc())
        app_.Services().EmDecoding().Reset(*doc, decoder, flcPoolTotal, maxPdpSupport);
}
void EmFrames::SetDecoderActive(int decoder, bool active) {
    if (CLumbrixDoc* doc = Doc())
        app_.Services().EmDecoding().SetActive(*doc, decoder, active);
}
// The table belongs to the document, so the pointer must not be kept beyond it.
EmInfoPageTable* EmFrames::EmInfoPages() {
    CLumbrixDoc* doc = Doc();
    return doc ? &doc->EmInfoPages() : nullptr;
}
void EmFrames::BuildEmInfoPageTable() {
    if (CLumbrixDoc* doc = Doc())
        doc->BuildEmInfoPageTable();
}
// The replayed EM records belong to the decoders; a reset clears them, and
// the replay's next engineering-mode record is announced again.
void EmFrames::ClearReplayedEmRecords() {
    // With no document the count is 0 and the loop does not run.
    for (int i = 0; i < DecoderCount(); ++i)
        ResetDecoder(i, -1, -1);
    if (CLumbrixDoc* doc = Doc())
        app_.Services().TargetTools().ClearReplayEmNotice(*doc);
}
bool EmFrames::IsLogVersionAtLeast33() const {
    CLumbrixDoc* doc = Doc();
    if (!doc)
        return false;
    // A capture (live or replayed) writes its log in the current format;
    // only a log opened from disk can be older.
    return app_.m_loggingState.State() != LiveState::LogOpen || doc->IsLogVersionAtLeast33() != 0;
}

// ------------------------------------------------------------ worksheets

WindowMap* EmFrames::CurrentEmMap() {
    CLumbrixDoc* doc = Doc();
    LumbrixDocViews* views = Views();
    // An empty problem text means that the current worksheet can be used. This is tested first
    // because the worksheet number is then used directly as an index into the settings' maps.
    // Callers must be ready for null.
    if (!doc || !views || !views->WorksheetProblem().empty())
        return nullptr;
    return &app_.m_settings.emViewMaps[static_cast<size_t>(doc->CurrentWorksheet())];
}
bool EmFrames::NoEmViewShownAnywhere() const {
    // Without any views nothing can be shown, so the answer is true. The next two questions treat
    // that case in the same way.
    return !shell_.Views() || shell_.Views()->NoEmViewShownAnywhere();
}
bool EmFrames::NoEmViewShownInWorksheet() const {
    return !shell_.Views() || shell_.Views()->NoEmViewShownInWorksheet();
}
bool EmFrames::ViewShownNowhere(int32_t id) const {
    return !shell_.Views() || shell_.Views()->ViewShownNowhere(id);
}

// ------------------------------------------------------------ frames

bool EmFrames::HasFrame(int32_t id) const {
    return Frame(id) != nullptr;
}

// Collects the ids in ascending order, both limits included, and counts hidden frames too;
// VisibleFrames filters those out itself.
std::vector<int32_t> EmFrames::GraphIds() const {
    std::vector<int32_t> ids;
    if (LumbrixDocViews* views = Views()) {
        for (int32_t id = EmControl::kFirstGraphId; id <= EmControl::kLastGraphId; ++id)
            if (views->EmFrame(id))
                ids.push_back(id);
    }
    return ids;
}

bool EmFrames::CreateFrame(int32_t id, const std::string& title) {
    CLumbrixDoc* doc = Doc();
    LumbrixDocViews* views = Views();
    CMainFrame* main = shell_.MainFrame();
    // Everything is checked before the frame is made, so false means that nothing was created and
    // nothing needs undoing.
    if (!doc || !views || !main)
        return false;
    EmPageServices& pages = app_.Services().EmPages();
    auto* frame = new EmFrame(id, pages, *doc);
    // The engineering or graph view is the frame's content (an empty pane
    // while the pages offer none).
    QWidget* content = frame->EngineerView() ? pages.EngineerViewWidget(frame->EngineerView())
                       : frame->GraphView()  ? pages.GraphViewWidget(frame->GraphView())
                                             : nullptr;
    frame->setWidget(content ? content : new QWidget);
    frame->setWindowTitle(QString::fromStdString(title));
    // The cast is valid because this rule is set only on frames built just above as EmFrame. The
    // rule holds a pointer to this object, which must be alive whenever such a frame closes.
    frame->SetCloseRule([this](ShellViewFrame& f) { return OnFrameClose(static_cast<EmFrame&>(f)); });
    // From here the MDI area is the frame's parent and owns it.
    main->MdiArea()->addSubWindow(frame);
    TrackFramePlacement(frame);
    frame->show();
    // Frame and FrameOf find the window only after this call.
    views->SetEmFrame(id, frame);
    return true;
}

bool EmFrames::OnFrameClose(EmFrame& frame) {
    // The id is copied first because it is still needed for the message. Placement and scroll
    // position are saved next, while the frame is still visible and its view exists.
    const int32_t id = frame.Id();
    KeepPlacementHidden(CurrentEmMap(), id, &frame);
    // The active page (or the graph) keeps its scroll position (1158).
    EmPageServices& pages = app_.Services().EmPages();
    if (frame.GraphView())
        pages.SaveScrollPosition(frame.GraphView());
    else if (frame.EngineerView())
        pages.SaveScrollPosition(frame.EngineerView());
    frame.hide();
    // The handler may destroy the frame; it goes once its close has ended.
    SendMessageTo(shell_.MainWindowReceiver(), UM_CLOSE_EM_FRAME, 0, id);
    return false;
}

WindowPlacement EmFrames::FramePlacement(int32_t id) const {
    QMdiSubWindow* frame = Frame(id);
    // A missing frame gives a value-initialized placement, not an error.
    return frame ? GetFramePlacement(frame) : WindowPlacement{};
}
void EmFrames::ApplyPlacement(int32_t id, const WindowPlacement& placement) {
    if (QMdiSubWindow* frame = Frame(id))
        SetFramePlacement(frame, placement);
}
void EmFrames::MoveFrame(int32_t id, int width, int height) {
    // Also moves the frame to the top left corner of its parent, not just to the new size.
    if (QMdiSubWindow* frame = Frame(id))
        frame->setGeometry(0, 0, width, height);
}
// The leading colons on the call below select the free function of the same name; an unqualified
// call would find this member instead.
void EmFrames::ShowFrame(int32_t id) {
    QMdiSubWindow* frame = Frame(id);
    if (!frame)
        return;
    ::ShowFrame(frame, kSwShow);
    frame->raise();
    // Raising changes only the stacking order. Activation is asked of the area, and a frame
    // outside any area is merely shown and raised.
    if (QMdiArea* area = frame->mdiArea())
        area->setActiveSubWindow(frame);
}
void EmFrames::DestroyFrame(int32_t id) {
    LumbrixDocViews* views = Views();
    QMdiSubWindow* frame = Frame(id);
    if (!views || !frame)
        return;
    // Unregistering comes first, so lookups stop finding the frame at once and the id is free for
    // a new frame even while the old one still waits for deletion.
    views->SetEmFrame(id, nullptr);
    frame->hide();
    // Later: the frame may be the one whose close is running.
    frame->deleteLater();
}
void EmFrames::SetFrameFont(int32_t id) {
    QMdiSubWindow* frame = Frame(id);
    LumbrixDocViews* views = Views();
    // The font goes to the content widget, not to the frame, whose title keeps its own.
    if (frame && views && frame->widget())
        frame->widget()->setFont(views->ListFont());
}
void EmFrames::RestoreLayout(int32_t id, ViewPlacement&) {
    // The page keeps its layout itself (message 1158 stored it).
    EmPageServices& pages = app_.Services().EmPages();
    if (EmFrame* frame = FrameOf(id)) {
        if (frame->GraphView())
            pages.RestoreScrollPosition(frame->GraphView());
        else if (frame->EngineerView())
            pages.RestoreScrollPosition(frame->EngineerView());
    }
}
void EmFrames::AttachSource(int32_t id, int simIndex) {
    CLumbrixDoc* doc = Doc();
    EmFrame* frame = FrameOf(id);
    if (!doc || !frame)
        return;
    // The two overloads take the last two arguments in opposite order: a graph gets the SIM index
    // and then the id, an engineering view the id and then the SIM index. Both are integers, so a
    // swap would compile without complaint.
    EmPageServices& pages = app_.Services().EmPages();
    if (frame->GraphView())
        pages.AttachSource(frame->GraphView(), *doc, simIndex, id);
    else if (frame->EngineerView())
        pages.AttachSource(frame->EngineerView(), *doc, id, simIndex);
}
void EmFrames::SetSimIndex(int32_t id, int simIndex) {
    EmFrame* frame = FrameOf(id);
    if (!frame)
        return;
    // For a graph the SIM index picks the decoder and no id is passed; an engineering view gets
    // both.
    EmPageServices& pages = app_.Services().EmPages();
    if (frame->GraphView())
        pages.SelectDecoder(frame->GraphView(), simIndex);
    else if (frame->EngineerView())
        pages.SetSimIndex(frame->EngineerView(), simIndex, id);
}
bool EmFrames::ForwardVtConfig(const PS_Trc_Prim& record) {
    // Only this one kind takes the record. False covers a missing frame, a frame without a view
    // and a page that did not accept it.
    EmFrame* frame = FrameOf(EmControl::kVtConfigKind);
    return frame && frame->EngineerView() &&
           app_.Services().EmPages().OnGetConfigResponse(frame->EngineerView(), record);
}

void EmFrames::SetActivePage(int32_t id, int page) {
    EmFrame* frame = FrameOf(id);
    // A graph frame has no engineering view, so the call does nothing for it.
    if (frame && frame->EngineerView())
        app_.Services().EmPages().SetActivePage(frame->EngineerView(), page);
}

// ------------------------------------------------------------ the EM dialog

bool EmFrames::HasEmDialog() const {
    return app_.Services().EmPages().IsDialogOpen(EmDialog::Engineer);
}
bool EmFrames::OpenEmDialog() {
    CLumbrixDoc* doc = Doc();
    // Without a document no dialog is opened. The main window's receiver is passed along with the
    // document.
    return doc && app_.Services().EmPages().OpenDialog(EmDialog::Engineer, *doc, shell_.MainWindowReceiver());
}
void EmFrames::ShowEmDialog() {
    // An open dialog comes to the front.
    OpenEmDialog();
}
void EmFrames::HideEmDialog() {
    app_.Services().EmPages().HideDialog(EmDialog::Engineer);
}
void EmFrames::DestroyEmDialog() {
    app_.Services().EmPages().CloseDialog(EmDialog::Engineer);
}

// ------------------------------------------------------------ Tx power, sleep mode

TxPowerViewHandle* EmFrames::TxPowerView() const {
    // The whole chain before the question mark is the condition. A view made for another document
    // is withheld, though it exists until it is replaced or released. The first test matters
    // because without it a null stored document would equal a null current one.
    return txPowerDoc_ && txPowerDoc_ == Doc() && HasTxPowerFrame() ? txPowerView_ : nullptr;
}
bool EmFrames::HasTxPowerFrame() const {
    LumbrixDocViews* views = Views();
    return views && views->AuxFrame(kAuxTxPower);
}
void EmFrames::BuildTxPowerRecordSets() {
    if (CLumbrixDoc* doc = Doc())
        doc->CollectTxPowerReports();
}
// One record set per SIM.
int EmFrames::TxPowerSetCount() const {
    CLumbrixDoc* doc = Doc();
    // An open document has at least one set: a SIM count of 0 gives 1, and 2 gives 2. No document
    // gives 0.
    return doc ? std::max(doc->SimCount(), 1) : 0;
}
void EmFrames::ShowTxPowerFrame(int set, bool /*selectNow*/) {
    if (!shell_.Views())
        return;
    shell_.Views()->ShowAuxFrame(kAuxTxPower);
    // Stored before the document is looked up, so FillContext can report the set even if no view
    // follows.
    txPowerSet_ = set;
    // The view shows the set at once; while records come, the refresh timer
    // (which asks the view for its set) keeps it current.
    CLumbrixDoc* doc = Doc();
    if (!doc)
        return;
    ChartServices& charts = app_.Services().Charts();
    // A view is tied to the document it was made for, so another document needs a new one. For the
    // same document the view is kept and only its set changes.
    if (txPowerDoc_ != doc) {
        ReleaseTxPowerView();
        // The release above has just reset the set to -1, so it is stored a second time.
        txPowerSet_ = set;
        txPowerView_ = charts.CreateTxPowerView(*doc);
        // Recorded even if no view was made, so creation is not tried again on the next call for
        // the same document.
        txPowerDoc_ = doc;
        if (txPowerView_)
            charts.SetSourceMember(txPowerView_, *doc);
    }
    // Runs for a new view and a kept one alike, after a new one has been given its source.
    if (txPowerView_)
        charts.SelectRecordSet(txPowerView_, set);
}
bool EmFrames::HasSleepModeFrame() const {
    LumbrixDocViews* views = Views();
    return views && views->AuxFrame(kAuxSleepMode);
}
// Collects the reports in the document only; showing the frame and refreshing its lists are
// separate steps.
void EmFrames::BuildSleepModeLists() {
    if (CLumbrixDoc* doc = Doc())
        doc->CollectSleepModeReports();
}
void EmFrames::ShowSleepModeFrame() {
    if (shell_.Views())
        shell_.Views()->ShowAuxFrame(kAuxSleepMode);
}
void EmFrames::RefreshSleepModeLists() {
    shell_.RefreshSleepModeLists();
}

// ------------------------------------------------------------ WiFi

void EmFrames::SetWiFiSampleInterval(int32_t milliseconds) {
    // Without a document the interval is dropped here, not kept for the next one.
    if (CLumbrixDoc* doc = Doc())
        app_.Services().EmDecoding().SetSampleInterval(*doc, milliseconds);
}
void EmFrames::RefreshWiFiDialogs() {
    EmPageServices& pages = app_.Services().EmPages();
    // Closed dialogs are skipped, so this never opens one.
    for (EmDialog dialog : {EmDialog::WiFiEngineer, EmDialog::WiFiVoiceDriver}) {
        if (pages.IsDialogOpen(dialog))
            pages.RefreshTimerInterval(dialog);
    }
}
