/*
 * Opens, places, hides and restores the windows in the main window's MDI area, and connects the
 * menu commands that do so. One LumbrixDocViews is kept per attached document, and commands look
 * it up through the current document, so most of them do nothing until AttachDocument has run.
 * Frames report their closing back through rules set when they are made, and those rules look the
 * document up again. Placements and show states of auxiliary windows live in the owner's settings,
 * one map per worksheet, so the worksheet is checked before a map is used.
 */
#include "MainFrameViews.h"

#include <QCoreApplication>
#include <QDockWidget>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <algorithm>

#include "CDlgTimePanel.h"
#include "CMainFrame.h"
#include "CWorksheetPanel.h"
#include "FramePlacement.h"
#include "LumbrixDoc.h"
#include "LumbrixDocViews.h"
#include "MainCommandIds.h"
#include "MainMenus.h"
#include "RegData.h"
#include "ShellServices.h"
#include "ShellViewFrame.h"
#include "TraceViewAdapters.h"
#include "WorksheetLists.h"

namespace {
// Rows are found by their kind, so their order is free. The script console and the GDI snapshot
// have no row here, and RestoreAuxWindow handles them separately.
const MainFrameViews::AuxTemplate kAuxTemplates[] = {
    {kAuxMsc, "Msc", "Failed to new Msc DocTemplate.", "Failed to create Msc frame.", FrameKind::Msc},
    {kAuxComments, "Comments", "Failed to new Comment DocTemplate.", "Failed to create Comment frame.",
     FrameKind::Comments},
    {kAuxException, "Exception Handling", "Failed to new Error DocTemplate.",
     "Failed to create Error Record frame.", FrameKind::Exception},
    {kAuxStatistics, "System Statistics", "Failed to new Statistic DocTemplate.",
     "Failed to create system statistics frame.", FrameKind::Statistics},
    {kAuxTxPower, "Tx Power", "Failed to new Tx Power DocTemplate.", "Failed to create Tx Power frame.",
     FrameKind::TxPower},
    {kAuxSleepMode, "Sleep Mode", "Failed to new Sleep Mode DocTemplate.",
     "Failed to create Sleep Mode frame.", FrameKind::SleepMode},
    {kAuxEventView, "Evv", "Failed to new Evv DocTemplate.", "Failed to create Evv frame.",
     FrameKind::EventView},
};

// The commands of the engineering-mode windows, kinds 1 to 16.
constexpr int kEmWindowCommands[16] = {40220, 40219, 40221, 40222, 40223, 40229, 40230, 40224,
                                       40225, 40226, 40227, 40228, 40274, 40275, 40309, 40380};

bool IsFixedPsKey(int key) {
    // The PS filter keys run downwards, so the first filter key is the upper bound and the last
    // one the lower bound.
    return key == LumbrixDocViews::kPsIntegratedKey || key == LumbrixDocViews::kPsTracePeerKey ||
           (key <= LumbrixDocViews::kFirstPsFilterKey && key >= LumbrixDocViews::kLastPsFilterKey);
}

// The five callbacks Pathwatch's views reach the current document with, and
// the reader of runs beside them.
bool GetAsmTrace(int index, ASMTrace* out) {
    CLumbrixDoc* doc = CLumbrixDoc::Current();
    // A missing document, a null target and a negative index all give false before the database is
    // asked.
    return doc && out && index >= 0 && doc->Hub().GetAsmDB().GetRecord(index, *out);
}
void GetAsmTraces(const int* indexes, int count, ASMTrace* out, uint8_t* ok) {
    CLumbrixDoc* doc = CLumbrixDoc::Current();
    if (count <= 0)
        return;
    if (!doc) {
        // Without a document every flag is cleared, so the caller can tell that no record was
        // filled in. The count was found positive above, which keeps this range valid.
        std::fill(ok, ok + count, uint8_t{0});
        return;
    }
    doc->Hub().GetAsmDB().GetRecords(indexes, static_cast<size_t>(count), out, ok);
}
ASMTrace* NewAsmTrace() {
    // Records made here go back through FreeAsmTrace, so new and delete stay paired on this side
    // of the callbacks.
    return new ASMTrace;
}
void FreeAsmTrace(ASMTrace* record) {
    delete record;
}
void SaveLog() {
    if (CLumbrixDoc* doc = CLumbrixDoc::Current())
        doc->AutoSave();
}
bool UpdateSaveCommand() {
    CLumbrixDoc* doc = CLumbrixDoc::Current();
    return doc && doc->OnUpdateSaveLog();
}
} // namespace

// The result points into the static table and stays valid for the whole run; null means the kind
// has no row.
const MainFrameViews::AuxTemplate* MainFrameViews::FindAuxTemplate(int kind) {
    for (const AuxTemplate& t : kAuxTemplates) {
        if (t.kind == kind)
            return &t;
    }
    return nullptr;
}

int MainFrameViews::EmWindowCommand(int32_t kind) {
    // Kind 1 gives the first command, 40220, and kind 16 the last, 40380; a kind outside the range
    // gives 0, which OpenEmWindow takes as no command. kEmKindCount must not exceed the 16 entries
    // of the table.
    return kind >= 1 && kind <= kEmKindCount ? kEmWindowCommands[kind - 1] : 0;
}

MainFrameViews::MainFrameViews(CMainFrame& frame, MainFrameViewsOwner& owner)
    : frame_(frame), owner_(owner) {}

MainFrameViews::~MainFrameViews() = default;

void MainFrameViews::InstallCommands(MainMenus& menus) {
    // The trace views share one handler, which works out the view's key from the captured command
    // id.
    for (int id :
         {kCmdSysTraceView, kCmdInfoView, kCmdL1TraceView, kCmdPsIntegratedView, kCmdPsTracePeerView})
        menus.Connect(id, [this, id] { OnTraceViewCommand(id); });
    // Both ends of the filter ranges belong to them, here and in the layer-1 loop below.
    for (int id = kCmdPsFilterViewFirst; id <= kCmdPsFilterViewLast; ++id)
        menus.Connect(id, [this, id] { OnTraceViewCommand(id); });
    for (int id = kCmdL1FilterViewFirst; id <= kCmdL1FilterViewLast; ++id)
        menus.Connect(id, [this, id] { OnTraceViewCommand(id); });
    menus.Connect(kCmdTclEditor, [this] { ToggleTclConsole(); });
    menus.Connect(kCmdTclRunScript, [this] { owner_.ViewServices().ScriptConsole().RunScript(); });
    menus.Connect(kCmdTclReset, [this] { owner_.ViewServices().ScriptConsole().ResetInterpreter(); });
    for (int id : {kCmdTclViewMsgDatabase, kCmdTclInjectMessage})
        menus.Connect(id, [this] { owner_.ViewServices().ScriptConsole().ShowMessageDatabase(); });
    menus.Connect(kCmdTclPsGlobals, [this] { owner_.ViewServices().ScriptConsole().ShowGlobalVariables(); });
    // From the menu the bus monitor toggles; with false the same method shows it and never hides
    // it.
    menus.Connect(kCmdBusMonitorTrace, [this] { ShowBusMonitorTrace(true); });
    menus.Connect(kCmdShowMscView, [this] { ShowAuxFrame(kAuxMsc); });
    menus.Connect(kCmdShowCommentTable, [this] { ShowAuxFrame(kAuxComments); });
    menus.Connect(kCmdShowEvvWindow, [this] { ShowAuxFrame(kAuxEventView); });
    for (int id : {kCmdRetrieveException, kCmdShowException})
        menus.Connect(id, [this] { ShowAuxFrame(kAuxException); });
    for (int id : {kCmdRetrieveStatistics, kCmdShowStatistics})
        menus.Connect(id, [this] { ShowAuxFrame(kAuxStatistics); });
    menus.Connect(kCmdSleepMode, [this] { ShowAuxFrame(kAuxSleepMode); });
    for (int id = kCmdTxPowerSimFirst; id <= kCmdTxPowerSimLast; ++id)
        menus.Connect(id, [this] { ShowAuxFrame(kAuxTxPower); });
    // Find, Find by Filter and Go To reach the active view through the Edit
    // menu's routing (InstallActiveViewCommands).
    menus.Connect(kCmdNewWorksheet, [this] { OnNewWorksheet(); });
    menus.Connect(kCmdRenameWorksheet, [this] { OnRenameWorksheet(); });
    menus.Connect(kCmdDeleteWorksheet, [this] { OnDeleteWorksheet(); });
}

// ---------------------------------------------------------------- documents

LumbrixDocViews& MainFrameViews::AttachDocument(CLumbrixDoc& doc) {
    // The index operator makes an empty slot for a new document; attaching the same document again
    // returns the views it already has.
    auto& slot = docViews_[&doc];
    if (!slot)
        slot = std::make_unique<LumbrixDocViews>(doc, *this);
    return *slot;
}

void MainFrameViews::DetachDocument(CLumbrixDoc& doc) {
    // This destroys the document's views. Close rules that still hold the document pointer then
    // find no entry and do not follow the pointer.
    docViews_.erase(&doc);
}

LumbrixDocViews* MainFrameViews::DocViews(const CLumbrixDoc* doc) const {
    const auto it = docViews_.find(doc);
    return it == docViews_.end() ? nullptr : it->second.get();
}

LumbrixDocViews* MainFrameViews::CurrentDocViews() const {
    return DocViews(owner_.CurrentDocument());
}

DocViewFrame MainFrameViews::NewViewFrame(DocViewTemplate kind, CLumbrixDoc& doc) {
    const FrameContent content = factory_.Make(FrameKindOf(kind), doc);
    // An empty result tells the caller that no frame was made; nothing has been added to the MDI
    // area yet.
    if (!content.widget)
        return {};
    auto* frame = new ShellViewFrame(content.view);
    frame->setWidget(content.widget);
    // The close rules keep the document as a lookup key and not its LumbrixDocViews, so a frame
    // that closes after the document was detached finds null instead of a destroyed object.
    CLumbrixDoc* owner = &doc;
    // PS and coprocessor frames get a rule whose result decides whether the frame closes. The
    // other trace frames get a handler that is told of the closing and returns nothing.
    if (kind == DocViewTemplate::PsLog) {
        frame->SetCloseRule([this, owner](ShellViewFrame& f) { return OnPsFrameClose(f, owner); });
    } else if (kind == DocViewTemplate::L2Copro) {
        // Coprocessor windows always close; their id is free again.
        frame->SetCloseRule([this, owner](ShellViewFrame& f) {
            if (LumbrixDocViews* views = DocViews(owner))
                views->OnL2CoproFrameClosed(f.View());
            return true;
        });
    } else {
        frame->SetCloseHandler([this, owner](CChildFrame& f, bool closing) {
            if (LumbrixDocViews* views = DocViews(owner))
                views->OnTraceFrameClosed(f.ViewKey(), closing);
        });
    }
    // Adding the frame to the area hands its ownership to Qt. It stays hidden until the document
    // shows it.
    frame_.MdiArea()->addSubWindow(frame);
    frame->hide();
    // The view inside is made when the document gives the key: sized by its
    // still empty content, the frame would open as a bare title bar. A
    // placement the document restores later replaces this size.
    const QSize area = frame_.MdiArea()->viewport()->size();
    // An area of 1200 x 900 gives a frame of 800 x 600, unless the minimum sizes are larger.
    frame->resize(std::max(kFirstFrameWidth, area.width() * 2 / 3),
                  std::max(kFirstFrameHeight, area.height() * 2 / 3));
    TrackFramePlacement(frame);
    return {frame, content.view};
}

// True lets the frame close, false keeps it alive.
bool MainFrameViews::OnPsFrameClose(ShellViewFrame& frame, CLumbrixDoc* doc) {
    LumbrixDocViews* views = DocViews(doc);
    const int key = frame.ViewKey();
    // A frame the document no longer lists (it closes the frame itself).
    if (!views || LumbrixDocViews::FrameOf(doc->PsModules().FindWindow(key)) != &frame)
        return true;
    // The integrated, trace peer and filter windows are hidden and kept for the next toggle.
    // Windows with other PS keys are reported to the document and then really close.
    if (IsFixedPsKey(key)) {
        frame.hide();
        views->OnPSFrameClosed(key);
        return false;
    }
    views->OnPSFrameClosed(key);
    return true;
}

void MainFrameViews::Activate(QMdiSubWindow* frame) {
    frame->raise();
    // A frame that is in no MDI area is raised but cannot be made active.
    if (frame->mdiArea())
        frame->mdiArea()->setActiveSubWindow(frame);
}

// ---------------------------------------------------------------- auxiliary windows

WindowMap* MainFrameViews::CurrentAuxMap(LumbrixDocViews& views) {
    // The worksheet number is used as an index without a further check, so a failed worksheet
    // check must end here. The result points into the settings themselves, and what callers write
    // through it changes the stored placements.
    if (!views.CheckWorksheets())
        return nullptr;
    return &owner_.ViewSettings().auxViewMaps[static_cast<size_t>(views.Document().CurrentWorksheet())];
}

// A frame the document already has is reused; otherwise one is built and registered. Either way
// the current worksheet's map ends up with an entry holding the new show state.
void MainFrameViews::ShowAuxFrame(int kind, int showCmd) {
    CLumbrixDoc* doc = owner_.CurrentDocument();
    LumbrixDocViews* views = DocViews(doc);
    const AuxTemplate* t = FindAuxTemplate(kind);
    if (!doc || !views || !t)
        return;
    WindowMap* map = CurrentAuxMap(*views);
    if (!map)
        return;
    // Any show command other than hide counts as shown in the stored state.
    const int32_t showState = showCmd == kSwHide ? kShowStateHidden : kShowStateShown;

    if (QMdiSubWindow* frame = views->AuxFrame(kind)) {
        const auto entry = map->views.find(kind);
        // One frame serves all worksheets of the document. Where this worksheet has no entry yet,
        // the frame's present placement becomes its first one; otherwise the stored placement is
        // applied to the frame before it is shown.
        if (entry == map->views.end()) {
            map->views[kind] = NewViewPlacement(GetFramePlacement(frame), showState);
        } else {
            entry->second.showState = showState;
            SetFramePlacement(frame, entry->second.placement);
        }
        ShowFrame(frame, showCmd);
        if (showCmd != kSwHide)
            Activate(frame);
        return;
    }

    // The template is built the first time; one that cannot be is tried again next time.
    const size_t slot = static_cast<size_t>(kind);
    if (!auxTemplateBuilt_[slot]) {
        // The template is checked before the frame is made, because the two failures have
        // different messages. The flag is set only after success, which is what allows another
        // try.
        if (!factory_.HasTemplate(t->content)) {
            owner_.ShowMessage(t->templateFailed);
            return;
        }
        auxTemplateBuilt_[slot] = true;
    }
    const FrameContent content = factory_.Make(t->content, *doc);
    if (!content.widget) {
        owner_.ShowMessage(t->frameFailed);
        return;
    }
    auto* frame = new ShellViewFrame(content.view);
    frame->setWidget(content.widget);
    frame->SetViewKey(kind);
    frame->setWindowTitle(QString::fromLatin1(t->title));
    // The rule answers false for closing, so the frame survives and a later call takes the reuse
    // path above.
    frame->SetCloseRule([this, kind, doc](ShellViewFrame& f) { return OnAuxFrameClose(kind, f, doc); });
    if (kind == kAuxComments)
        content.widget->setFont(views->ListFont());
    frame_.MdiArea()->addSubWindow(frame);
    TrackFramePlacement(frame);
    // The Tx power and sleep-mode frames open 800 x 600 until a placement is saved.
    if ((kind == kAuxTxPower || kind == kAuxSleepMode) && !map->views.count(kind))
        frame->setGeometry(0, 0, kTxPowerFirstWidth, kTxPowerFirstHeight);
    ShowFrame(frame, showCmd);
    // A stored placement replaces whatever size the new frame has. Without one, the frame's
    // present geometry, including a first size set above, becomes the entry.
    const auto entry = map->views.find(kind);
    if (entry != map->views.end()) {
        entry->second.showState = showState;
        SetFramePlacement(frame, entry->second.placement);
    } else {
        map->views[kind] = NewViewPlacement(GetFramePlacement(frame), showState);
    }
    if (showCmd != kSwHide)
        Activate(frame);
    // From here on AuxFrame finds the frame. The error returns above leave nothing registered, so
    // the next command starts afresh.
    views->SetAuxFrame(kind, frame);
}

bool MainFrameViews::OnAuxFrameClose(int kind, ShellViewFrame& frame, CLumbrixDoc* doc) {
    LumbrixDocViews* views = DocViews(doc);
    // The worksheet number indexes the map directly, so the placement is kept only if the document
    // is still attached and its worksheets are in order.
    if (views && views->WorksheetProblem().empty())
        KeepPlacementHidden(&owner_.ViewSettings().auxViewMaps[static_cast<size_t>(doc->CurrentWorksheet())],
                            kind, &frame);
    // Kept hidden: the next show brings the same frame back.
    frame.hide();
    // The refresh timer of a hidden Tx power or sleep-mode window stops;
    // its command starts it again.
    if (kind == kAuxTxPower)
        frame_.KillTimer(CMainFrame::kTxPowerTimer);
    else if (kind == kAuxSleepMode)
        frame_.KillTimer(CMainFrame::kSleepModeTimer);
    // This comes last, when the frame is already hidden and its entry marked. The call may close
    // the document, so views and doc are not used after it.
    if (views)
        views->CloseWhenNoViewLeft();
    return false;
}

void MainFrameViews::RestoreAuxWindow(int kind) {
    switch (kind) {
    // The console and the GDI snapshot have no row in the auxiliary table, so ShowAuxFrame would
    // return without effect for them.
    case kAuxTclEditor:
        ShowTclConsole();
        break;
    case kAuxGdiSnapshot:
        owner_.PostCommand(kCmdGdiSnapshotView);
        break;
    case kAuxStatistics:
    case kAuxException:
        // Opened log (state 2) or connected (3). (The hand-over of the PS
        // records selected in state 2 belongs to the Show commands' own part.)
        if (owner_.ViewLoggingState() == LumbrixDocHost::kStateLogFileOpen ||
            owner_.ViewLoggingState() == LumbrixDocHost::kStateConnected)
            ShowAuxFrame(kind);
        break;
    default:
        // A kind without a table row ends in ShowAuxFrame with nothing shown.
        ShowAuxFrame(kind);
        break;
    }
}

// ---------------------------------------------------------------- View menu

void MainFrameViews::OnTraceViewCommand(int id) {
    // The command id is turned into a key first, and the ps flag then decides which toggle gets
    // it. An id outside the known commands and ranges is ignored.
    LumbrixDocViews* views = CurrentDocViews();
    if (!views)
        return;
    int psKey = 0;
    bool ps = false;
    int traceKey = 0;
    switch (id) {
    case kCmdSysTraceView:
        traceKey = LumbrixDocViews::kSysTraceKey;
        break;
    case kCmdInfoView:
        traceKey = LumbrixDocViews::kInfoKey;
        break;
    case kCmdL1TraceView:
        traceKey = LumbrixDocViews::kL1TraceKey;
        break;
    case kCmdPsIntegratedView:
        ps = true;
        psKey = LumbrixDocViews::kPsIntegratedKey;
        break;
    case kCmdPsTracePeerView:
        ps = true;
        psKey = LumbrixDocViews::kPsTracePeerKey;
        break;
    default:
        if (id >= kCmdPsFilterViewFirst && id <= kCmdPsFilterViewLast) {
            ps = true;
            // The first PS filter command gives key -2, the next one -3, and so on downwards.
            psKey = kCmdPsFilterViewFirst - 2 - id;
        } else if (id >= kCmdL1FilterViewFirst && id <= kCmdL1FilterViewLast) {
            // The first layer-1 filter command gives kFirstL1FilterKey, and each following command
            // a key one higher.
            traceKey = id - (kCmdL1FilterViewFirst - LumbrixDocViews::kFirstL1FilterKey);
        } else {
            return;
        }
        break;
    }
    if (ps) {
        views->TogglePSView(psKey);
        // The document may have closed itself on the way (its last window).
        if (LumbrixDocViews* still = CurrentDocViews())
            still->RestorePSViewPlacement(psKey);
    } else {
        views->ToggleTraceView(traceKey);
    }
}

void MainFrameViews::ToggleTclConsole() {
    CLumbrixDoc* doc = owner_.CurrentDocument();
    LumbrixDocViews* views = DocViews(doc);
    if (!doc || !views)
        return;
    ScriptConsoleServices& console = owner_.ViewServices().ScriptConsole();
    // A console that does not exist yet is treated like a hidden one, so the first use of the
    // command opens it.
    if (!console.HasDocument() || !console.IsFrameVisible()) {
        ShowTclConsole();
        return;
    }
    WindowMap* map = CurrentAuxMap(*views);
    WindowPlacement placement;
    // The placement is read while the frame is still visible, before it is hidden at the end.
    console.GetFramePlacement(placement);
    // Without a usable worksheet the console is still hidden, but its placement is not stored.
    if (map) {
        auto entry = map->views.find(kAuxTclEditor);
        if (entry == map->views.end())
            entry = map->views.emplace(kAuxTclEditor, NewViewPlacement(placement, kShowStateHidden)).first;
        // An entry found in the map may still say shown, so the state is set here for found and
        // new entries alike. The height of the splitter's row travels in splitB.
        entry->second.showState = kShowStateHidden;
        entry->second.placement = placement;
        entry->second.splitB = console.SplitterRowHeight();
    }
    console.ShowFrame(false);
}

void MainFrameViews::ShowTclConsole() {
    CLumbrixDoc* doc = owner_.CurrentDocument();
    LumbrixDocViews* views = DocViews(doc);
    if (!doc || !views)
        return;
    ScriptConsoleServices& console = owner_.ViewServices().ScriptConsole();
    if (!console.HasDocument())
        owner_.CreateScriptDocument();
    WindowPlacement placement;
    // The document is asked for again because creating it may have failed; without a frame
    // placement there is nothing to show.
    if (!console.HasDocument() || !console.GetFramePlacement(placement))
        return;
    if (WindowMap* map = CurrentAuxMap(*views)) {
        const auto entry = map->views.find(kAuxTclEditor);
        if (entry == map->views.end()) {
            map->views[kAuxTclEditor] = NewViewPlacement(placement, kShowStateShown);
        } else {
            // The stored placement and splitter height are applied before the frame becomes
            // visible.
            entry->second.showState = kShowStateShown;
            console.SetFramePlacement(entry->second.placement);
            // A negative stored height is raised to 0: -1 becomes 0, while 120 stays 120.
            console.SetSplitterRowHeight(std::max(entry->second.splitB, 0));
        }
    }
    console.ShowFrame(true);
}

// Applies the worksheet's stored layout like ShowTclConsole, but leaves the console hidden and its
// entry marked so. It creates no script document: without a frame placement it returns.
void MainFrameViews::PlaceScriptFrame(CLumbrixDoc& doc) {
    LumbrixDocViews* views = DocViews(&doc);
    ScriptConsoleServices& console = owner_.ViewServices().ScriptConsole();
    WindowPlacement placement;
    if (!views || !console.GetFramePlacement(placement))
        return;
    if (WindowMap* map = CurrentAuxMap(*views)) {
        const auto entry = map->views.find(kAuxTclEditor);
        if (entry == map->views.end()) {
            map->views[kAuxTclEditor] = NewViewPlacement(placement, kShowStateHidden);
        } else {
            entry->second.showState = kShowStateHidden;
            console.SetFramePlacement(entry->second.placement);
            console.SetSplitterRowHeight(std::max(entry->second.splitB, 0));
        }
    }
    console.ShowFrame(false);
}

void MainFrameViews::ShowBusMonitorTrace(bool toggle) {
    CLumbrixDoc* doc = owner_.CurrentDocument();
    if (!doc)
        return;
    BusMonitorServices& monitor = owner_.ViewServices().BusMonitor();
    BmViewHandle* view = monitor.GetView(kBusMonitorAllModules);
    // Hiding needs all of these: a toggling call, an entry, a show state other than 0 and a view.
    // If one is missing, the code below shows or opens the window.
    if (toggle && monitor.HasEntry(kBusMonitorAllModules) && monitor.GetShow(kBusMonitorAllModules) != 0 &&
        view) {
        monitor.ShowViewFrame(view, kSwShowNormal);
        monitor.ShowViewFrame(view, kSwHide);
        monitor.SetShow(kBusMonitorAllModules, kShowStateHidden);
        return;
    }
    // Reached with an existing view when it was hidden or when the caller asked only for showing.
    if (monitor.HasEntry(kBusMonitorAllModules) && view) {
        monitor.ShowViewFrame(view, kSwShow);
        monitor.SetShow(kBusMonitorAllModules, kShowStateShown);
    } else {
        // Both failures return before anything is registered, so the next call tries to open the
        // view again.
        switch (monitor.OpenView(kBusMonitorTitle, view)) {
        case FrameOpenResult::TemplateFailed:
            owner_.ShowMessage(kBusMonitorTemplateFailed);
            return;
        case FrameOpenResult::FrameFailed:
            owner_.ShowMessage(kBusMonitorFrameFailed);
            return;
        case FrameOpenResult::Opened:
            break;
        }
        monitor.SetBMModuleID(view, kBusMonitorAllModules);
        // The entry made here is what later calls find through HasEntry, so they show this view
        // instead of opening another.
        monitor.Insert(kBusMonitorAllModules, view, kShowStateShown);
        // The callbacks are registered only when a view is opened. They look up the current
        // document at each call, so they need no new registration when another document becomes
        // current.
        BmCallbacks callbacks;
        callbacks.getRecord = GetAsmTrace;
        callbacks.newRecord = NewAsmTrace;
        callbacks.freeRecord = FreeAsmTrace;
        callbacks.saveLog = SaveLog;
        callbacks.updateSaveCommand = UpdateSaveCommand;
        callbacks.getRecords = GetAsmTraces;
        monitor.RegisterCallBack(callbacks);
    }
    // Runs for a reopened view as well as for a new one, so records added while the window was
    // hidden are counted when it returns.
    monitor.SetDefaultViewItemCountEx(static_cast<int>(doc->Hub().GetAsmDB().GetCount()));
}

bool MainFrameViews::IsBusMonitorTraceShown() const {
    const BusMonitorServices& monitor = owner_.ViewServices().BusMonitor();
    // A monitor that was never opened has no entry and counts as not shown.
    return monitor.HasEntry(kBusMonitorAllModules) &&
           monitor.GetShow(kBusMonitorAllModules) == kShowStateShown;
}

// ---------------------------------------------------------------- worksheets

void MainFrameViews::OnNewWorksheet() {
    CWorksheetPanel* panel = frame_.WorksheetPanel();
    // The panel is shown first, so the new worksheet's tab is created in a visible panel.
    panel->ShowPanel();
    panel->NewWorksheet();
}

void MainFrameViews::OnRenameWorksheet() {
    frame_.WorksheetPanel()->RenameWorksheet();
}

void MainFrameViews::OnDeleteWorksheet() {
    frame_.WorksheetPanel()->DeleteWorksheet();
}

bool MainFrameViews::NoEmViewShownInWorksheet() const {
    // A visible engineering dialog counts as a shown view, whatever the worksheet's map says.
    if (owner_.ViewServices().EmPages().IsDialogVisible(EmDialog::Engineer))
        return false;
    const CLumbrixDoc* doc = owner_.CurrentDocument();
    const std::vector<WindowMap>& maps = owner_.ViewSettings().emViewMaps;
    // Without a document, or with a worksheet number that has no map, no view can be shown there,
    // so the answer is true. The test for a negative number must come before the cast to size_t.
    if (!doc || doc->CurrentWorksheet() < 0 || static_cast<size_t>(doc->CurrentWorksheet()) >= maps.size())
        return true;
    return !MapShowsAnyView(maps[static_cast<size_t>(doc->CurrentWorksheet())]);
}

bool MainFrameViews::NoEmViewShownAnywhere() const {
    if (owner_.ViewServices().EmPages().IsDialogVisible(EmDialog::Engineer))
        return false;
    const std::vector<WindowMap>& maps = owner_.ViewSettings().emViewMaps;
    // All worksheets are searched, not just the current one; with no maps at all the answer is
    // true.
    return std::none_of(maps.begin(), maps.end(), [](const WindowMap& m) { return MapShowsAnyView(m); });
}

bool MainFrameViews::ViewShownNowhere(int32_t viewId) const {
    const std::vector<WindowMap>& maps = owner_.ViewSettings().emViewMaps;
    // This looks at the stored entries alone and, unlike the two methods above, does not ask about
    // the engineering dialog.
    return std::none_of(maps.begin(), maps.end(),
                        [viewId](const WindowMap& m) { return MapShowsView(m, viewId); });
}

// ---------------------------------------------------------------- DocWindowHost

QMdiArea* MainFrameViews::MdiArea() {
    return frame_.MdiArea();
}

DocViewFrame MainFrameViews::CreateViewFrame(DocViewTemplate kind, CLumbrixDoc& doc) {
    return NewViewFrame(kind, doc);
}

void MainFrameViews::PostMainCommand(int id) {
    owner_.PostCommand(id);
}

ReceiverRef MainFrameViews::MainWindowReceiver() {
    return owner_.MainWindowReceiver();
}

QWidget* MainFrameViews::DialogParent() {
    return &frame_;
}

void MainFrameViews::ShowTimePanel(bool show) {
    QDockWidget* dock = frame_.TimePanel();
    // If the dock holds a CDlgTimePanel, the panel shows or hides itself. With no dock or another
    // widget inside, the pointer is null and the main frame does it below.
    if (auto* panel = dock ? dynamic_cast<CDlgTimePanel*>(dock->widget()) : nullptr) {
        if (show)
            panel->ShowPanel();
        else
            panel->HidePanel();
        return;
    }
    frame_.ShowTimePanel(show);
}

void MainFrameViews::OpenAuxWindow(int kind) {
    RestoreAuxWindow(kind);
}

QMdiSubWindow* MainFrameViews::OpenEmWindow(int32_t id) {
    // The window's command makes (or shows) it and gives the document its
    // frame; a graph is restored from its worksheet entry.
    const int command = EmWindowCommand(id);
    // Kind 1 runs command 40220. Graph ids are the 256 values from kEmGraphIdBase on, and any
    // other id gives null without running anything.
    if (command)
        owner_.RunCommand(command);
    else if (id >= kEmGraphIdBase && id < kEmGraphIdBase + 0x100)
        owner_.RestoreEmGraph(id);
    else
        return nullptr;
    // The frame is not returned by the command but read back from the current document, so the
    // command must have finished by now. Null means that no window came of it.
    LumbrixDocViews* views = CurrentDocViews();
    return views ? views->EmFrame(id) : nullptr;
}

// The entry's address travels as the last message argument, so the entry must stay alive until the
// view has handled it. A null frame, or one whose widget receives no messages, is skipped.
void MainFrameViews::SendEmViewMessage(QMdiSubWindow* frame, uint32_t message, ViewPlacement& entry) {
    // The view restores its layout from, or saves it into, the entry it is given.
    if (auto* view = frame ? dynamic_cast<MessageReceiver*>(frame->widget()) : nullptr)
        SendMessageTo(view->Ref(), message, 0, reinterpret_cast<intptr_t>(&entry));
}

void MainFrameViews::SendLeaveEngineeringMode() {
    PostMessageTo(owner_.MainWindowReceiver(), LumbrixDocViews::kMsgLeaveEngineeringMode);
}

bool MainFrameViews::TclEditorFrame(WindowPlacement& placement, int32_t& splitterHeight) {
    ScriptConsoleServices& console = owner_.ViewServices().ScriptConsole();
    // On false the splitter height is left untouched, so the caller must check the result before
    // using it.
    if (!console.HasDocument() || !console.GetFramePlacement(placement))
        return false;
    splitterHeight = console.SplitterRowHeight();
    return true;
}

void MainFrameViews::HideTclEditorFrame() {
    ScriptConsoleServices& console = owner_.ViewServices().ScriptConsole();
    // Without a script document there is no frame to hide, and none is created for it.
    if (console.HasDocument())
        console.ShowFrame(false);
}

void MainFrameViews::StoreLoadscopeWindowMap(WindowMap& auxMap) {
    // The load analysis side writes its own frames' placements into the map it is handed.
    owner_.ViewServices().LoadAnalysis().RecordFramePlacements(auxMap);
}
