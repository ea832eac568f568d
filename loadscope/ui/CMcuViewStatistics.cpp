// The timeline's statistic windows, its marker files and text exports, and
// its synchronisation with the other windows.
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QMdiArea>
#include <QMenu>

#include <functional>

#include "CFileDialogEx.h"
#include "CMcuChildFrame.h"
#include "CMcuTSTModelingDlg.h"
#include "CMcuTSTModelingStatisticsView.h"
#include "CMcuTableDlg.h"
#include "CMcuTableView.h"
#include "CMcuView.h"
#include "CommonDialog.h"
#include "ControlChooser.h"
#include "LoadscopeSharedData.h"
#include "MCUMarkerPairDialog.h"
#include "McuChartFactory.h"
#include "McuMarkerFile.h"
#include "McuTextExport.h"
#include "McuViewRanges.h"
#include "RazeUiDoc.h"

namespace {
// A filter string holds label and pattern pairs parted by bars, here one pair for marker files.
constexpr const char* kSlamFilter = "Slam file (*.slam)|*.slam|";
constexpr const char* kTextFilter = "Text file (*.txt)|*.txt|All files (*.*)|*.*||";

// A statistic window's document template (made on first use, deleted by
// freeUsedDocTemplate).
class McuStatisticTemplate : public LoadscopeDocTemplate {};

struct McuWindowTexts {
    const char* templateFailed;
    const char* frameFailed;
};

// Picks the messages by frame kind. Kinds outside 1 to 6 take the default, which is how kind 9,
// the extra information window, gets its TSTModelingStatistics texts.
McuWindowTexts McuTextsOfKind(int kind) {
    switch (kind) {
    case 1:
        return {"Failed to new McuTable DocTemplate.", "Failed to create McuTable frame."};
    case 2:
        return {"Failed to new McuUsage DocTemplate.", "Failed to create McuUsage frame."};
    case 3:
        return {"Failed to new McuArea DocTemplate.", "Failed to create McuArea frame."};
    case 4:
        return {"Failed to new McuBM DocTemplate.", "Failed to create McuBM frame."};
    case 5:
        return {"Failed to new McuBMTask DocTemplate.", "Failed to create McuBMTask frame."};
    case 6:
        return {"Failed to new McuIPC DocTemplate.", "Failed to create McuIPC frame."};
    default:
        return {"Failed to new McuTSTModelingStatistics DocTemplate.",
                "Failed to create McuTSTModelingStatistics frame."};
    }
}

// Null stands both for an empty slot and for a frame of another class, so callers need a single
// test. The kind is used as an index as it is, and a negative one would turn into a huge size_t.
CMcuChildFrame* McuFrameOfKind(int kind) {
    return dynamic_cast<CMcuChildFrame*>(loadscope_shared_data.frames[static_cast<size_t>(kind)]);
}

// Climbs the parent chain, starting with the widget itself, to the nearest MDI subwindow. Null
// means the widget sits in none, which McuOpenOrReload reports as a failed frame.
QMdiSubWindow* McuFrameOf(QWidget* widget) {
    for (QWidget* w = widget; w; w = w->parentWidget())
        if (auto* frame = qobject_cast<QMdiSubWindow*>(w))
            return frame;
    return nullptr;
}

// Reloads the open window of kind, or makes its template (once) and a frame
// on the timeline's document holding the view makeView gives, placed from the
// kind's slot and remembered.
void McuOpenOrReload(QWidget* timeline, int kind, const std::function<QWidget*(CMcuChildFrame*)>& makeView,
                     const std::function<void(QWidget*)>& initialUpdate) {
    // An open window is reused: it is recalculated, raised and activated, and neither makeView nor
    // initialUpdate runs. New settings therefore have to be stored where Reload finds them before
    // this call.
    if (CMcuChildFrame* open = McuFrameOfKind(kind)) {
        open->Reload();
        open->raise();
        if (QMdiArea* area = open->mdiArea())
            area->setActiveSubWindow(open);
        return;
    }
    const McuWindowTexts texts = McuTextsOfKind(kind);
    // A reference to the shared slot, so a template made here is kept there and found again at the
    // next opening of this kind.
    LoadscopeDocTemplate*& docTemplate = loadscope_shared_data.docTemplates[static_cast<size_t>(kind)];
    if (!docTemplate)
        docTemplate = new McuStatisticTemplate;
    // The new window goes into the MDI area that holds the timeline, so a timeline outside such an
    // area cannot open one.
    QMdiSubWindow* timelineFrame = McuFrameOf(timeline);
    QMdiArea* area = timelineFrame ? timelineFrame->mdiArea() : nullptr;
    if (!area) {
        ShowDialogMessage(texts.frameFailed);
        return;
    }
    auto* frame = new CMcuChildFrame(kind);
    QWidget* view = makeView(frame);
    // The chart factory gives null when there is no job list. The frame is neither in the area nor
    // in the shared array yet, so deleting it is all the undoing needed.
    if (!view) {
        delete frame;
        ShowDialogMessage(texts.frameFailed);
        return;
    }
    // The subwindow takes ownership of the view, which from here on is destroyed with the frame.
    frame->setWidget(view);
    frame->setWindowTitle(LoadscopeFrameCaption(kind));
    area->addSubWindow(frame);
    // Half the area in each direction, so 1200 by 800 gives 600 by 400. This comes before the
    // saved placement of the slot is applied below and so does not override it.
    frame->resize(area->size() / 2);
    // Calling an empty std::function throws, hence the test. Chart windows pass an empty one
    // because their factory has already run OnInitialUpdate on the view.
    if (initialUpdate)
        initialUpdate(view);
    frame->show();
    loadscope_shared_data.SetWindowPlacement(LoadscopeSlotOfKind(kind), frame);
    loadscope_shared_data.frames[static_cast<size_t>(kind)] = frame;
    // The document goes with the timeline's frame: so does every window on it.
    QObject::connect(timelineFrame, &QObject::destroyed, frame, &QWidget::close);
    // Empties the slot when the frame is destroyed, so that the next command builds a new window
    // instead of reloading a dead one. The comparison keeps a newer frame that has taken the slot
    // meanwhile.
    QObject::connect(frame, &QObject::destroyed, frame, [kind, frame] {
        LoadscopeFrame*& kept = loadscope_shared_data.frames[static_cast<size_t>(kind)];
        if (kept == static_cast<LoadscopeFrame*>(frame))
            kept = nullptr;
    });
}

// A save or open dialog of the given extension and filter; the chosen path
// or "" on Cancel.
std::string McuAskPath(QWidget* parent, bool open, const char* extension, const char* filter,
                       const std::string& proposed = {}) {
    CFileDialogEx dialog(open, extension, proposed, filter, parent, false);
    // An accepted dialog without a file counts as Cancel, which also keeps front() from being
    // called on an empty list.
    if (dialog.DoModal() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().front().toStdString();
}
} // namespace

// ------------------------------------------------------------ files

void CMcuView::OnMcuExportMarker() {
    // The proposed name is derived from the log's file name. Cancel gives an empty path, and
    // nothing is written.
    const std::string path = McuAskPath(this, false, "slam", kSlamFilter, MarkerFileProposedName(list_.fileName));
    if (!path.empty())
        WriteMarkerFile(path, doc_.markers);
}

void CMcuView::OnMcuImportMarker() {
    const std::string path = McuAskPath(this, true, "slam", kSlamFilter);
    // A failed read returns without repainting. After Cancel the empty path skips the read, and
    // the view is just repainted with the markers it had.
    if (!path.empty() && !ReadMarkerFile(path, doc_.markers))
        return;
    InvalidateView();
}

namespace {
// The callers build the whole text before this runs, so it reflects the list at the moment of the
// command, not at the moment the dialog is closed. The work is done even if the user then cancels.
void McuSaveText(QWidget* parent, const std::string& text) {
    const std::string path = McuAskPath(parent, false, "txt", kTextFilter);
    if (path.empty())
        return;
    // Filled by WriteMcuTextFile when it fails, and shown to the user as it is.
    std::string error;
    if (!WriteMcuTextFile(path, text, error))
        ShowDialogMessage(error);
}
} // namespace

void CMcuView::OnViewSavetext() {
    McuSaveText(this, McuTimelineText(list_));
}

void CMcuView::OnViewSavetext_ExtraInfo() {
    McuSaveText(this, McuExtraInfoText(list_));
}

void CMcuView::OnViewSavetext_CustomLogging() {
    McuSaveText(this, McuCustomLoggingText(list_));
}

// ------------------------------------------------------------ expand

bool CMcuView::OnEditExpandOpenDialog(uint64_t& start, uint64_t& end) {
    // rangeSelection holds marker numbers, not times, with -1 for the start or end of the log.
    // Passing it in preselects the previous choice.
    MCUMarkerPairDialog dialog(&doc_.markers, list_.includeIdle, geo.rangeSelection[0], geo.rangeSelection[1], this);
    // Cancel leaves before anything is stored, so the selection, the idle setting and both output
    // times stay as they were.
    if (GetControlChooser().RunDialog(dialog) != QDialog::Accepted)
        return false;
    geo.rangeSelection[0] = dialog.chosenStart;
    geo.rangeSelection[1] = dialog.chosenEnd;
    list_.includeIdle = dialog.includeIdle;
    // Here the two marker numbers become the times the caller works with.
    McuMarkerPairTimes(list_, doc_.markers, dialog.chosenStart, dialog.chosenEnd, start, end);
    return true;
}

void CMcuView::OnEditExpand() {
    uint64_t start = 0;
    uint64_t end = 0;
    if (!OnEditExpandOpenDialog(start, end))
        return;
    // The two scroll calls below are given no range and rely on the view's own state, so the
    // geometry has to be changed first. The scroll range is then set before the position within
    // it.
    McuExpandGeometry(geo, start, end);
    SetHScrollRange();
    Cal_HScrollPos();
    InvalidateView();
}

// ------------------------------------------------------------ statistic windows

bool CMcuView::OnAdvanceMcutableOpenDialog(uint64_t& start, uint64_t& end) {
    // The dialog opens with the values of the last run. The argument before the parent says
    // whether there is overhead at all: a taskOverhead of 0 with a functionOverhead of 5 gives
    // true.
    CMcuTableDlg dialog(&doc_.markers, list_.includeIdle, geo.rangeSelection[0], geo.rangeSelection[1],
                        list_.statisticsKind, list_.ratioMode, list_.deductOverhead,
                        list_.taskOverhead != 0 || list_.functionOverhead != 0, this);
    if (GetControlChooser().RunDialog(dialog) != QDialog::Accepted)
        return false;
    // The same selection is used by the Expand dialog, so a range chosen in one is preselected in
    // the other.
    geo.rangeSelection[0] = dialog.startMarker;
    geo.rangeSelection[1] = dialog.endMarker;
    list_.includeIdle = dialog.includeIdle;
    list_.statisticsKind = dialog.statisticsKind;
    list_.ratioMode = dialog.ratioMode;
    list_.deductOverhead = dialog.deductOverhead;
    McuMarkerPairTimes(list_, doc_.markers, dialog.startMarker, dialog.endMarker, start, end);
    // Puts the range into the job list, after the options above. The table view gets the list but
    // not the two times, so this must happen before the window is opened or reloaded.
    McuApplyStatisticsRange(list_, start, end);
    return true;
}

void CMcuView::OnAdvanceMcutable() {
    uint64_t start = 0;
    uint64_t end = 0;
    if (!OnAdvanceMcutableOpenDialog(start, end))
        return;
    // The table is frame kind 1. The cast in the second function fits because it receives the very
    // widget that the first one returned.
    McuOpenOrReload(
        this, 1, [this](CMcuChildFrame* frame) { return new CMcuTableView(list_, doc_, frame); },
        [](QWidget* view) { static_cast<CMcuTableView*>(view)->OnInitialUpdate(); });
}

// Nothing is copied back here, unlike in the dialogs above: the dialog is handed the job list, and
// the caller reads the chosen type from it afterwards.
bool CMcuView::OnAdvanceMcuTSTModelingOpenDialog() {
    CMcuTSTModelingDlg dialog(&doc_.markers, list_, doc_.extraInfoStatistic.onlySelected, &doc_, this);
    return GetControlChooser().RunDialog(dialog) == QDialog::Accepted;
}

void CMcuView::OnAdvanceMcuTSTModeling() {
    if (!OnAdvanceMcuTSTModelingOpenDialog())
        return;
    // The type is a set of bits. Unless the statistics bit is among them, the command ends with
    // the dialog and opens no window.
    if (!(list_.tstModelling.type & CMcuTSTModelingDlg::kDisplayStatistics))
        return;
    McuOpenOrReload(
        this, 9, [this](CMcuChildFrame* frame) { return new CMcuTSTModelingStatisticsView(list_, doc_, frame); },
        [](QWidget* view) { static_cast<CMcuTSTModelingStatisticsView*>(view)->OnInitialUpdate(); });
}

// The settings dialog runs first, even when the window is already open, so a reload and a new view
// both work from the accepted settings. The enum values are the frame kinds themselves, for
// example 4 for AverageEmi, which is why the cast gives the right slot. Changing them would send a
// chart to another slot.
void CMcuView::OpenChartWindow(McuChartKind kind) {
    McuChartFactory* factory = GetMcuChartFactory();
    if (!factory || !factory->RunSettingsDialog(kind, doc_, this))
        return;
    McuOpenOrReload(
        this, static_cast<int>(kind),
        [this, factory, kind](CMcuChildFrame* frame) { return factory->CreateView(kind, doc_, frame); }, {});
}

void CMcuView::OnAdvanceMcuUsage() {
    OpenChartWindow(McuChartKind::UsageHistory);
}

void CMcuView::OnAdvanceMcuArea() {
    OpenChartWindow(McuChartKind::UsageDistribution);
}

void CMcuView::OnAdvanceMcuBM() {
    OpenChartWindow(McuChartKind::AverageEmi);
}

void CMcuView::OnAdvanceMcuBM_Task() {
    OpenChartWindow(McuChartKind::TaskEmi);
}

void CMcuView::OnAdvanceMcuIPC_Task() {
    OpenChartWindow(McuChartKind::Ipc);
}

// ------------------------------------------------------------ synchronisation

void CMcuView::SendSyncToken(uint64_t t) {
    // The switch delivers at once: the windows it reaches may send back.
    if (syncBusy_)
        return;
    // Both are filled by McuSyncTarget from the job at t. If it finds none, nothing is sent and no
    // message appears.
    uint32_t frameNo = 0;
    uint64_t start = 0;
    if (!McuSyncTarget(list_, t, frameNo, start))
        return;
    // The token carries the start of the job, not t itself, so a time in the middle of a job moves
    // the other windows to where that job begins.
    SyncToken_Struct token;
    token.Insert(SyncToken_Struct::kTargetTime, frameNo);
    token.Insert(SyncToken_Struct::kQbitTime, start);
    TraceSyncSender* sender = loadscope_shared_data.syncSwitch;
    // Without a switch the command stops here, before the load analysis windows are moved as well.
    if (!sender) {
        ShowDialogMessage(kSyncNotEnabledText);
        return;
    }
    // The flag covers just the delivery. A token that comes back during it reaches OnSyncToken and
    // is dropped there, which prevents an endless exchange.
    syncBusy_ = true;
    sender->SendSyncToken(token);
    syncBusy_ = false;
    // The timeline and the usage charts are moved directly, because the returning token that could
    // have moved them was dropped above.
    DoSyncBetweenRAZEViews(&token);
    if (loadscope_shared_data.syncCallback)
        loadscope_shared_data.syncCallback(&token);
}

void CMcuView::SyncBySyncToken(const SyncToken_Struct* token) {
    if (!loadscope_shared_data.syncSwitch || !token)
        return;
    // DoSyncBetweenRAZEViews has already turned away tokens without this time, so the message can
    // appear just for a token handed in by another way.
    if (token->Has(SyncToken_Struct::kQbitTime))
        SyncByQbits(token->Value(SyncToken_Struct::kQbitTime));
    else
        ShowDialogMessage(kSyncNotEnabledText);
}

void CMcuView::SyncByQbits(uint64_t t) {
    // The scroll position is worked out again when McuMoveCursor returns true. The repaint follows
    // in either case.
    if (McuMoveCursor(geo, list_, t))
        Cal_HScrollPos();
    InvalidateView();
}

// The result tells whether the token carried a load analysis time, not whether a window moved: it
// is true even with no window open. The timeline is looked up in the shared frames, so it need not
// be this view.
bool CMcuView::DoSyncBetweenRAZEViews(const SyncToken_Struct* token) {
    if (!token || !token->Has(SyncToken_Struct::kQbitTime))
        return false;
    if (CMcuChildFrame* frame = McuFrameOfKind(0))
        if (CMcuView* timeline = frame->TimelineView())
            timeline->SyncBySyncToken(token);
    if (McuChartFactory* factory = GetMcuChartFactory()) {
        // Just the usage history and distribution charts are asked, as the EMI and IPC charts do
        // not follow tokens.
        for (int kind : {2, 3})
            if (CMcuChildFrame* frame = McuFrameOfKind(kind))
                if (QWidget* view = frame->widget())
                    factory->SyncToToken(view, *token);
    }
    return true;
}

void CMcuView::OnSyncToken(const TraceSyncToken& token) {
    // The timeline's own token coming back through the main frame is
    // dropped; tokens of the other windows without a load-analysis time
    // move nothing here.
    if (syncBusy_)
        return;
    // While this is set, SendSyncToken on this view returns at once, so moving the windows cannot
    // send the token out again.
    syncBusy_ = true;
    DoSyncBetweenRAZEViews(&token);
    syncBusy_ = false;
}

// ------------------------------------------------------------ commands

const std::vector<int>& CMcuView::StatisticsCommandIds() {
    // Built once and kept until the program ends, so the returned reference stays valid. A new
    // command needs an entry here, a case in RunStatisticsCommand and, to be seen, a line in
    // AddStatisticsActions.
    static const std::vector<int> ids{kCmdExportMarker, kCmdImportMarker,     kCmdSaveText,   kCmdSaveExtraInfoText,
                                      kCmdSaveCustomLoggingText, kCmdExpand, kCmdStatistics, kCmdUsageHistory,
                                      kCmdUsageDistribution,     kCmdAverageEmi, kCmdTaskEmi, kCmdIpc,
                                      kCmdExtraInfoStatistics};
    return ids;
}

// True means that the id belongs to this group, not that the command succeeded: a cancelled dialog
// still gives true. False leaves the id to the caller.
bool CMcuView::RunStatisticsCommand(int id) {
    switch (id) {
    case kCmdExportMarker:
        OnMcuExportMarker();
        return true;
    case kCmdImportMarker:
        OnMcuImportMarker();
        return true;
    case kCmdSaveText:
        OnViewSavetext();
        return true;
    case kCmdSaveExtraInfoText:
        OnViewSavetext_ExtraInfo();
        return true;
    case kCmdSaveCustomLoggingText:
        OnViewSavetext_CustomLogging();
        return true;
    case kCmdExpand:
        OnEditExpand();
        return true;
    case kCmdStatistics:
        OnAdvanceMcutable();
        return true;
    case kCmdUsageHistory:
        OnAdvanceMcuUsage();
        return true;
    case kCmdUsageDistribution:
        OnAdvanceMcuArea();
        return true;
    case kCmdAverageEmi:
        OnAdvanceMcuBM();
        return true;
    case kCmdTaskEmi:
        OnAdvanceMcuBM_Task();
        return true;
    case kCmdIpc:
        OnAdvanceMcuIPC_Task();
        return true;
    case kCmdExtraInfoStatistics:
        OnAdvanceMcuTSTModeling();
        return true;
    default:
        return false;
    }
}

void CMcuView::AddStatisticsActions(QMenu& menu) {
    // A null text marks a separator, and the 0 beside it is not used as a command.
    const std::pair<int, const char*> entries[] = {
        {kCmdExpand, "Expand"},
        {0, nullptr},
        {kCmdExportMarker, "Export Markers..."},
        {kCmdImportMarker, "Import Markers..."},
        {0, nullptr},
        {kCmdSaveText, "Save to &Text ..."},
        {kCmdSaveExtraInfoText, "Save Extra Info to Text..."},
        {kCmdSaveCustomLoggingText, "Save CustomLogging to Text..."},
        {0, nullptr},
        {kCmdStatistics, "Load Analysis Statistics..."},
        {kCmdUsageHistory, "Usage History..."},
        {kCmdUsageDistribution, "Usage Distribution..."},
        {kCmdAverageEmi, "Average EMI Usage Ratio..."},
        {kCmdTaskEmi, "Task/Function EMI Usage Ratio..."},
        {kCmdIpc, "IPC Usage Ratio..."},
        {kCmdExtraInfoStatistics, "Load Analysis Extra Information..."},
    };
    // Asked once for each menu built, so a factory installed later shows in the next menu.
    const bool charts = GetMcuChartFactory() != nullptr;
    for (const auto& [id, text] : entries) {
        if (!text) {
            menu.addSeparator();
            continue;
        }
        // The id is copied into the lambda under its own name, since the action is triggered after
        // the loop has ended and a structured binding cannot be captured plainly before C++20.
        QAction* action = menu.addAction(text, this, [this, id = id] { RunStatisticsCommand(id); });
        action->setData(id);
        // The chart windows come with their factory.
        const bool chart = id == kCmdUsageHistory || id == kCmdUsageDistribution || id == kCmdAverageEmi ||
                           id == kCmdTaskEmi || id == kCmdIpc;
        // Without a factory the chart entries stay visible but greyed, as OpenChartWindow would
        // return without doing anything.
        if (chart)
            action->setEnabled(charts);
    }
}


