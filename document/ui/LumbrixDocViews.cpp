/*
 * Connects the document's record tables with the list windows that show them. Trace windows are
 * found through the view-state map, PS windows through the module table, and further system,
 * layer-1 and layer-2 lists through index maps of their own; a key says which table a window
 * belongs to. The Show methods reuse a registered window or have the host make one, the Refresh
 * methods carry record counts from the tables into the windows, and the frame-closed methods take
 * entries out again. Tables that record handlers also write are read under the document's record
 * lock during refreshes.
 */
#include "LumbrixDocViews.h"

#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <vector>

#include "CDBWarningDlg.h"
#include "CommonHelpers.h"
#include "FindResultMap.h"
#include "FramePlacement.h"
#include "LumbrixDoc.h"
#include "PsListFillRunner.h"
#include "RegData.h"

namespace {
bool IsL1FilterKey(int key) {
    return key >= LumbrixDocViews::kFirstL1FilterKey && key <= LumbrixDocViews::kLastL1FilterKey;
}
// PS filter keys count downwards, so the first key is the upper bound and the last one the lower.
bool IsPsFilterKey(int key) {
    return key <= LumbrixDocViews::kFirstPsFilterKey && key >= LumbrixDocViews::kLastPsFilterKey;
}
// The keys whose PS windows live as long as the document (shown and hidden).
bool IsFixedPsKey(int key) {
    // SyncPSModuleViews and TogglePSView only show or hide the windows of these keys; they never
    // create or close them.
    return key == LumbrixDocViews::kPsIntegratedKey || key == LumbrixDocViews::kPsTracePeerKey ||
           IsPsFilterKey(key);
}
// The named filter whose view slot is index, scanning in order; null when none.
const FilterSetting* NamedFilterAt(const RegData& settings, int index) {
    // When two filters carry the same slot, the one earlier in the list wins.
    for (const FilterSetting& filter : settings.namedFilters) {
        if (filter.viewSlot == index)
            return &filter;
    }
    return nullptr;
}
// Either pointer may be null: a view without a frame still gets its key and title, and a frame
// without a view still gets its caption.
void SetFrameTitle(QMdiSubWindow* frame, DocViewWindow* view, int key, const std::string& title) {
    if (view) {
        view->SetViewKey(key);
        view->SetViewTitle(title);
    }
    if (frame)
        frame->setWindowTitle(QString::fromStdString(title));
}
} // namespace

// The fonts are built here because each window set up later is handed the stored pair. ApplyFont
// also walks the document's view tables, so these must exist before this object is made.
LumbrixDocViews::LumbrixDocViews(CLumbrixDoc& doc, DocWindowHost& host) : doc_(doc), host_(host) {
    ApplyFont();
}

// A dialog that was closed has deleted itself and the pointer then reads null, which delete
// accepts.
LumbrixDocViews::~LumbrixDocViews() {
    delete warning_.data();
}

// Asked of the host on each call and returned by reference, so a changed setting is seen without
// telling this class.
RegData& LumbrixDocViews::Settings() const {
    return doc_.Host().Settings();
}
int LumbrixDocViews::LoggingState() const {
    return doc_.Host().LoggingState();
}
int LumbrixDocViews::LoggingMode() const {
    return doc_.Host().LoggingMode();
}

// ---------------------------------------------------------------- lookups

DocViewWindow* LumbrixDocViews::AsWindow(DocumentView* view) {
    return dynamic_cast<DocViewWindow*>(view);
}

// Climbs the parents of the view's widget to the MDI frame. Gives null for a null view, for one
// that is not a list window, and for a widget that sits in no frame.
QMdiSubWindow* LumbrixDocViews::FrameOf(DocumentView* view) {
    DocViewWindow* window = AsWindow(view);
    return window ? FrameOfWidget(window->Widget()) : nullptr;
}

// Looks only in the view-state map; PS windows and layer-2 windows are not found here.
DocViewWindow* LumbrixDocViews::TraceView(int key) const {
    return AsWindow(doc_.ViewStates().GetView(key));
}

DocViewWindow* LumbrixDocViews::PSView(int key) const {
    return AsWindow(doc_.PsModules().FindWindow(key));
}

// The map keeps a guarded pointer, so after the frame is destroyed AuxFrame gives null, just as
// for a kind that was never set. A second call for the same kind replaces the frame.
void LumbrixDocViews::SetAuxFrame(int kind, QMdiSubWindow* frame) {
    auxFrames_[kind] = frame;
}
QMdiSubWindow* LumbrixDocViews::AuxFrame(int kind) const {
    const auto it = auxFrames_.find(kind);
    return it == auxFrames_.end() ? nullptr : it->second.data();
}
void LumbrixDocViews::SetEmFrame(int32_t id, QMdiSubWindow* frame) {
    emFrames_[id] = frame;
}
DocViewWindow* LumbrixDocViews::L1View(int key) const {
    return AsWindow(doc_.L1ViewIndexes().GetView(key));
}

QMdiSubWindow* LumbrixDocViews::EmFrame(int32_t id) const {
    const auto it = emFrames_.find(id);
    return it == emFrames_.end() ? nullptr : it->second.data();
}

// A frame outside the host's area is only raised; making it the active subwindow is left to frames
// that belong to that area. With no area the raise still happens.
void LumbrixDocViews::Activate(QMdiSubWindow* frame) {
    if (!frame)
        return;
    frame->raise();
    if (QMdiArea* area = host_.MdiArea(); area && frame->mdiArea() == area)
        area->setActiveSubWindow(frame);
}

// An unchanged count is not set again, but the scroll does not depend on that: a list with
// auto-scroll goes to its end on each call, even when no row was added.
void LumbrixDocViews::SetViewCount(DocViewWindow* view, int64_t count, bool autoScroll) {
    if (view->RowCount() != count)
        view->SetRowCount(count);
    if (autoScroll)
        view->ScrollToEnd();
}

// ---------------------------------------------------------------- titles

std::string LumbrixDocViews::TraceViewTitle(int key, const RegData& settings) {
    switch (key) {
    case kSysTraceKey:
        return "Sys Trace";
    case kInfoKey:
        return "Lumbrix Information";
    case kL1TraceKey:
        return "L1 Trace";
    case kDefaultKey:
        return "Default";
    default:
        break;
    }
    // The slot is the distance from the first filter key: the third key of the range looks for
    // slot 2. A slot without a filter gets the plain title.
    if (IsL1FilterKey(key)) {
        const FilterSetting* filter = NamedFilterAt(settings, key - kFirstL1FilterKey);
        return filter ? "L1 : Filter (" + filter->name + ")" : "L1 : Filter";
    }
    return {};
}

std::string LumbrixDocViews::PSViewTitle(int key) const {
    if (key == kPsIntegratedKey)
        return "Integrated";
    if (key == kPsTracePeerKey)
        return "TracePeer Window for Air Message Trace Only.";
    if (IsPsFilterKey(key)) {
        // The slot is counted from -2 downwards, so a filter key of -2 means slot 0 and one of -5
        // means slot 3.
        const FilterSetting* filter = NamedFilterAt(Settings(), -key - 2);
        return filter ? "Filter (" + filter->name + ")" : "Filter";
    }
    // Keys from 0 up are modules and take their name from the document's module entry; without an
    // entry the title stays at the bare prefix.
    if (key >= 0) {
        const PsModuleItem* module = doc_.FindPSModuleEntry(key);
        return module ? "Module " + module->name : "Module ";
    }
    return {};
}

// ---------------------------------------------------------------- set-up

void LumbrixDocViews::SetUpViewWindow(int key, QMdiSubWindow* frame, int showCmd) {
    DocViewWindow* view = nullptr;
    if (frame && frame->widget()) {
        // The frame's view: the widget itself or the list inside it.
        view = dynamic_cast<DocViewWindow*>(frame->widget());
        // The frame may hold a container, such as a splitter, around the list; the first
        // descendant that is a list window is then taken.
        if (!view) {
            for (QWidget* child : frame->widget()->findChildren<QWidget*>()) {
                if ((view = dynamic_cast<DocViewWindow*>(child)))
                    break;
            }
        }
    }
    if (view)
        SendFontToView(view);
    // The key gets its state entry even when no view was found, in which case the entry holds null
    // and the refresh methods pass over it.
    doc_.ViewStates().Insert(key, ViewStateMap::Entry{showCmd, 0, 1, view});
    const std::string title = TraceViewTitle(key, Settings());
    switch (key) {
    case kSysTraceKey:
        SetFrameTitle(frame, view, key, title);
        doc_.SysViewIndexes().SetView(key, view);
        break;
    case kInfoKey:
    case kDefaultKey:
        SetFrameTitle(frame, view, key, title);
        break;
    case kL1TraceKey:
        SetFrameTitle(frame, view, key, title);
        doc_.L1ViewIndexes().SetView(key, view);
        break;
    default:
        // Keys of further views leave here with a state entry but no title, no index entry and not
        // yet shown. ShowL1View and ShowSysView do these steps themselves around this call.
        if (!IsL1FilterKey(key))
            return; // the opener titles and shows it
        SetFrameTitle(frame, view, key, title);
        doc_.L1ViewIndexes().SetView(key, view);
        break;
    }
    ShowFrame(frame, showCmd);
}

void LumbrixDocViews::SetUpPSModuleView(int key, QMdiSubWindow* frame, int showCmd, PsListFilling filling) {
    // Taken before the frame is looked at, because the table entry needs the name even when there
    // is no frame.
    const std::string title = PSViewTitle(key);
    DocViewWindow* view = nullptr;
    if (frame && frame->widget()) {
        view = dynamic_cast<DocViewWindow*>(frame->widget());
        if (!view) {
            for (QWidget* child : frame->widget()->findChildren<QWidget*>()) {
                if ((view = dynamic_cast<DocViewWindow*>(child)))
                    break;
            }
        }
        SetFrameTitle(frame, view, key, title);
        if (view)
            SendFontToView(view);
    }
    {
        // The lock covers the registration alone and is given back before the list is filled or
        // queued.
        ALockGuard guard(doc_.RecordLock());
        doc_.PsModules().AddModule(key, view, showCmd, title);
    }
    // A list registered after records were stored (an opened log) gets them.
    if (filling == PsListFilling::Later)
        pendingPsFills_.push_back(key);
    else
        RunPsListFill(doc_, {key});
}

void LumbrixDocViews::FillPendingPsLists() {
    // The swap empties the queue at once, so a key queued from here on waits for the next call and
    // none is filled twice.
    std::vector<int32_t> keys;
    keys.swap(pendingPsFills_);
    // The background pass is polled by a timer, which needs the event loop of the user-interface
    // thread. Without an application, or on another thread, the lists are filled before this
    // returns.
    if (!QCoreApplication::instance() || QThread::currentThread() != QCoreApplication::instance()->thread()) {
        RunPsListFill(doc_, keys);
        return;
    }
    // When no pass was started there is nothing to poll, and the final refresh is not made either.
    if (!doc_.BeginPsListFillThread(keys))
        return;
    // One timer serves all passes. It is also the context object of its own connection, so the
    // lambda, which uses this object, cannot run once the timer is gone.
    if (!psFillPoll_) {
        psFillPoll_ = std::make_unique<QTimer>();
        QObject::connect(psFillPoll_.get(), &QTimer::timeout, psFillPoll_.get(), [this] {
            if (doc_.PollPsListFillThread())
                return;
            // The stop must come before the refresh: PsListsFilling looks at the timer, and while
            // it is active RefreshPSModuleViews would not scroll the lists to their ends.
            psFillPoll_->stop();
            RefreshPSModuleViews(nullptr);
        });
    }
    psFillPoll_->start(kPsFillPollMs);
}

// True only between the start of a background pass and the poll that finds it ended; a fill done
// directly by RunPsListFill does not count.
bool LumbrixDocViews::PsListsFilling() const {
    return psFillPoll_ && psFillPoll_->isActive();
}

// ---------------------------------------------------------------- showing

bool LumbrixDocViews::ShowL1View(int key, const std::string& title) {
    // A window that is already registered is reused: it is retitled, brought back from minimized
    // or maximized, and given the present row count.
    if (DocViewWindow* view = L1View(key)) {
        QMdiSubWindow* frame = FrameOf(view);
        if (frame)
            frame->setWindowTitle(QString::fromStdString(title));
        ShowFrame(frame, kSwShowNormal);
        Activate(frame);
        view->SetRowCount(L1RowCount(key));
        view->Repaint();
        return true;
    }
    const DocViewFrame made = host_.CreateViewFrame(DocViewTemplate::L1Trace, doc_);
    // Nothing has been registered yet at this point, so a failed creation leaves the tables as
    // they were.
    if (!made.frame || !made.view)
        return false;
    SendFontToView(made.view);
    made.view->SetViewKey(key);
    // Needed for the keys above the filter range, which SetUpViewWindow does not enter in the
    // layer-1 index map.
    doc_.L1ViewIndexes().SetView(key, made.view);
    SetUpViewWindow(key, made.frame, kSwShow);
    // Must follow SetUpViewWindow, which gives the whole trace and the filter views their standard
    // title; the caller's title has to replace it.
    SetFrameTitle(made.frame, made.view, key, title);
    made.view->SetRowCount(L1RowCount(key));
    ShowFrame(made.frame, kSwShow);
    Activate(made.frame);
    return true;
}

int64_t LumbrixDocViews::L1RowCount(int key) const {
    // The whole trace and the filter views count from the view-state map;
    // the further views list the records their search gave them.
    if (key <= kLastL1FilterKey && doc_.ViewStates().Contains(key))
        return doc_.ViewStates().GetCount(key);
    // Keys above the filter range come here even though SetUpViewWindow gave them a state entry
    // too, since their rows are those of the index map. A lower key without a state entry also
    // ends here.
    return doc_.L1ViewIndexes().GetCount(key);
}

bool LumbrixDocViews::ShowSysView(int key, const std::string& title) {
    // The open window is looked up in the view-state map, whereas its rows are counted by the
    // system index map. SetUpViewWindow and SetView below keep both in step for a new window.
    if (DocViewWindow* view = TraceView(key)) {
        QMdiSubWindow* frame = FrameOf(view);
        if (frame)
            frame->setWindowTitle(QString::fromStdString(title));
        ShowFrame(frame, kSwShowNormal);
        Activate(frame);
        view->SetRowCount(doc_.SysViewIndexes().GetCount(key));
        view->Repaint();
        return true;
    }
    const DocViewFrame made = host_.CreateViewFrame(DocViewTemplate::SysTrace, doc_);
    if (!made.frame || !made.view)
        return false;
    SendFontToView(made.view);
    made.view->SetViewKey(key);
    doc_.SysViewIndexes().SetView(key, made.view);
    SetUpViewWindow(key, made.frame, kSwShow);
    SetFrameTitle(made.frame, made.view, key, title);
    made.view->SetRowCount(doc_.SysViewIndexes().GetCount(key));
    ShowFrame(made.frame, kSwShow);
    Activate(made.frame);
    return true;
}

bool LumbrixDocViews::ShowPSModuleView(int key, const std::string& title) {
    PSModuleTable& table = doc_.PsModules();
    // With an open window the table keeps its messages, and no fill is run. The detail pane is
    // emptied because it may still show a message picked earlier.
    if (DocViewWindow* view = PSView(key)) {
        QMdiSubWindow* frame = FrameOf(view);
        SetFrameTitle(frame, view, key, title);
        ShowFrame(frame, kSwShowNormal);
        Activate(frame);
        view->SetRowCount(table.GetMessageCount(key));
        view->ClearDetail();
        view->Repaint();
    } else {
        const DocViewFrame made = host_.CreateViewFrame(DocViewTemplate::PsLog, doc_);
        if (!made.frame || !made.view)
            return false;
        SendFontToView(made.view);
        {
            // A key can be in the table without a window, for instance from ShowSavedFindResults
            // or after its frame was closed. Such an entry only takes the new window; adding the
            // module is for unknown keys.
            ALockGuard guard(doc_.RecordLock());
            if (table.Contains(key))
                table.SetWindow(key, made.view);
            else
                table.AddModule(key, made.view, kSwShow, title);
        }
        // Run before the row count is read below, so that the window opens with the messages the
        // fill stored.
        RunPsListFill(doc_, {key});
        SetFrameTitle(made.frame, made.view, key, title);
        made.view->SetRowCount(table.GetMessageCount(key));
        ShowFrame(made.frame, kSwShow);
        Activate(made.frame);
    }
    // Reached by both paths, but not after a failed creation, which leaves the show state as it
    // was.
    table.SetShowState(key, kShowStateShown);
    return true;
}

bool LumbrixDocViews::ShowL2CoproView(int key, const std::string& title) {
    // These windows are entered in this map alone and have no view state. RefreshAllViews
    // therefore does not reach them; RefreshL2CoproView updates them and OnL2CoproFrameClosed
    // takes them out.
    ViewIndexMap& map = doc_.L2CoproViewIndexes();
    if (DocViewWindow* view = AsWindow(map.GetView(key))) {
        QMdiSubWindow* frame = FrameOf(view);
        SetFrameTitle(frame, view, key, title);
        ShowFrame(frame, kSwShowNormal);
        Activate(frame);
        view->SetRowCount(map.GetCount(key));
        view->Repaint();
        return true;
    }
    const DocViewFrame made = host_.CreateViewFrame(DocViewTemplate::L2Copro, doc_);
    if (!made.frame || !made.view)
        return false;
    SendFontToView(made.view);
    map.SetView(key, made.view);
    SetFrameTitle(made.frame, made.view, key, title);
    made.view->SetRowCount(map.GetCount(key));
    ShowFrame(made.frame, kSwShow);
    Activate(made.frame);
    return true;
}

void LumbrixDocViews::SyncPSModuleViews() {
    PSModuleTable& table = doc_.PsModules();
    // The keys are copied first because making and closing frames below can change the table while
    // it is being walked; each entry is then looked up afresh.
    std::vector<int32_t> keys;
    for (const auto& [key, entry] : table.Entries())
        keys.push_back(key);
    for (int32_t key : keys) {
        const PSModuleEntry* entry = table.Find(key);
        if (!entry)
            continue; // a frame closed on the way took it
        // These windows stay in place whatever their state, so the state is only turned into
        // showing or hiding the frame.
        if (IsFixedPsKey(key)) {
            if (QMdiSubWindow* frame = FrameOf(entry->window))
                ShowFrame(frame, entry->showState == kShowStateShown ? kSwShow : kSwHide);
            continue;
        }
        // Keys from -100 down are the extra views, which are opened by their own calls and not
        // made to match a state here.
        if (key < -99)
            continue;
        // For a module the window itself follows the state: shown without a window makes one,
        // hidden with a window closes it, and the two other combinations need nothing.
        if (entry->showState == kShowStateShown && !entry->window) {
            const DocViewFrame made = host_.CreateViewFrame(DocViewTemplate::PsLog, doc_);
            if (!made.frame || !made.view)
                continue;
            SetFrameTitle(made.frame, made.view, key, entry->name);
            ShowFrame(made.frame, kSwShow);
            table.SetWindow(key, made.view);
            SendFontToView(made.view);
            SetViewCount(made.view, entry->messageCount, entry->autoScroll != 0);
        } else if (entry->showState == kShowStateHidden && entry->window) {
            // The frame is fetched while the entry still names its window. The table is told
            // before the close, so whatever the closing frame triggers finds the table already up
            // to date.
            QMdiSubWindow* frame = FrameOf(entry->window);
            table.OnViewClosed(key);
            if (frame)
                frame->close();
        }
    }
}

void LumbrixDocViews::ApplyTraceViewShowStates() {
    // Showing with kSwShow leaves a minimized or maximized frame in that state, unlike
    // kSwShowNormal, which would restore it.
    for (const auto& [key, entry] : doc_.ViewStates().Entries()) {
        if (QMdiSubWindow* frame = FrameOf(entry.view))
            ShowFrame(frame, entry.showState == kShowStateShown ? kSwShow : kSwHide);
    }
    CloseWhenNoViewLeft();
}

namespace {
// Called before a frame is hidden by a toggle, so that the next show opens it at its normal size
// and not minimized or maximized.
void RestoreNormalSize(QMdiSubWindow* frame) {
    if (frame->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized))
        frame->setWindowState(frame->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
}
} // namespace

void LumbrixDocViews::ToggleTraceView(int key) {
    // The map flips the state first and returns the new one; the frame, if there is one, then
    // follows it. A key without a frame still changes its state.
    const int32_t state = doc_.ViewStates().ToggleShow(key);
    if (QMdiSubWindow* frame = FrameOf(doc_.ViewStates().GetView(key))) {
        if (state != kShowStateShown) {
            RestoreNormalSize(frame);
            // The time panel belongs to the whole layer-1 trace and comes and goes with it;
            // toggling a filter view leaves it alone.
            if (key == kL1TraceKey)
                host_.ShowTimePanel(false);
            frame->hide();
        } else {
            frame->show();
            Activate(frame);
            if (key == kL1TraceKey)
                host_.ShowTimePanel(true);
        }
    }
    // Only hiding can take away the last visible view, so the check is left out when a view was
    // shown.
    if (state != kShowStateShown)
        CloseWhenNoViewLeft();
}

void LumbrixDocViews::TogglePSView(int key) {
    PSModuleTable& table = doc_.PsModules();
    const int32_t state = table.ToggleShown(key);
    // For a module key the toggle changes just the state in the table; SyncPSModuleViews is what
    // makes or closes its window to match.
    if (IsFixedPsKey(key)) {
        if (QMdiSubWindow* frame = FrameOf(table.FindWindow(key))) {
            if (state != kShowStateShown) {
                RestoreNormalSize(frame);
                frame->hide();
            } else {
                frame->show();
                Activate(frame);
                return;
            }
        }
    }
    if (state != kShowStateShown)
        CloseWhenNoViewLeft();
}

void LumbrixDocViews::ShowExtraL1Views() {
    for (const auto& [key, index] : doc_.L1ViewIndexes().Entries()) {
        DocViewWindow* view = AsWindow(index.view);
        // Leaves out the whole trace and the filter views, whose keys end at kLastL1FilterKey, and
        // entries that have no window.
        if (key <= kLastL1FilterKey || !view)
            continue;
        QMdiSubWindow* frame = FrameOf(view);
        ShowFrame(frame, kSwShowNormal);
        // Each window is activated in turn, so the last one in the map's order ends up active.
        Activate(frame);
        view->SetRowCount(L1RowCount(key));
        view->Repaint();
    }
}

void LumbrixDocViews::ShowExtraPSViews() {
    PSModuleTable& table = doc_.PsModules();
    for (const auto& [key, entry] : table.Entries()) {
        // The same border as the test for keys below -99 elsewhere: -100 is an extra view, -99 is
        // not.
        if (key > -100 || !entry.window)
            continue;
        DocViewWindow* view = AsWindow(entry.window);
        QMdiSubWindow* frame = FrameOf(entry.window);
        ShowFrame(frame, kSwShowNormal);
        Activate(frame);
        if (view) {
            view->SetRowCount(entry.messageCount);
            view->ClearDetail();
            view->Repaint();
        }
    }
    for (const auto& [key, entry] : table.Entries()) {
        if (key <= -100 && entry.window)
            table.SetShowState(key, kShowStateShown);
    }
}

// ---------------------------------------------------------------- find results

std::vector<LumbrixDocViews::FindResultWindow> LumbrixDocViews::FindResultWindows() const {
    std::vector<FindResultWindow> windows;
    // Only views that sit in a frame are listed, and the title is the frame's present caption, not
    // the one saved with the results.
    const auto add = [&windows](int32_t key, DocumentView* view) {
        if (QMdiSubWindow* frame = FrameOf(view))
            windows.push_back({key, frame->windowTitle().toStdString()});
    };
    // Held over both walks, so the layer-1 and PS windows listed come from one state of the
    // tables.
    ALockGuard guard(doc_.RecordLock());
    for (const auto& [key, list] : doc_.L1ViewIndexes().Entries()) {
        if (FindResultMap::IsL1ResultKey(key))
            add(key, list.view);
    }
    for (const auto& [key, entry] : doc_.PsModules().Entries()) {
        if (FindResultMap::IsPsResultKey(key))
            add(key, entry.window);
    }
    return windows;
}

std::vector<uint32_t> LumbrixDocViews::FindResultRecords(int32_t key) const {
    // The kind of key selects the table; a key that is no find result gives an empty list.
    std::vector<uint32_t> records;
    ALockGuard guard(doc_.RecordLock());
    if (FindResultMap::IsL1ResultKey(key)) {
        const L1ViewIndexMap& lists = doc_.L1ViewIndexes();
        const int64_t rows = lists.GetCount(key);
        records.reserve(static_cast<size_t>(rows));
        for (int64_t row = 0; row < rows; ++row) {
            // A row without a record gives a negative number and is left out, so the result can be
            // shorter than the row count.
            const int64_t record = lists.RowToRecord(key, row);
            if (record >= 0)
                records.push_back(static_cast<uint32_t>(record));
        }
    } else if (FindResultMap::IsPsResultKey(key)) {
        const PSModuleTable& table = doc_.PsModules();
        const int32_t rows = table.GetMessageCount(key);
        // A negative count must not reach the cast, where it would turn into a huge size and make
        // reserve throw.
        records.reserve(static_cast<size_t>(std::max(rows, 0)));
        for (int32_t row = 0; row < rows; ++row) {
            const int32_t record = table.GetMessageIndex(key, row);
            if (record >= 0)
                records.push_back(static_cast<uint32_t>(record));
        }
    }
    return records;
}

void LumbrixDocViews::ShowSavedFindResults() {
    // A copy: showing a window may run code that reads the document.
    const std::vector<FindResultEntry> entries = doc_.FindResults().Entries();
    for (const FindResultEntry& e : entries) {
        const bool ps = FindResultMap::IsPsResultKey(e.key);
        {
            // Taken for each result anew and given back before its window is opened below, so no
            // window is created or shown under this lock.
            ALockGuard guard(doc_.RecordLock());
            if (ps) {
                const int64_t count = doc_.Hub().GetPsDB().GetCount();
                PSModuleTable& table = doc_.PsModules();
                // The entry is made without a window so that the messages have a place;
                // ShowPSModuleView then finds the key and only adds the window.
                if (!table.Contains(e.key))
                    table.AddModule(e.key, nullptr, kSwShow, e.title);
                for (uint32_t record : e.records) {
                    // Saved numbers may point past the records now stored: with 100 records, 99 is
                    // kept and 100 dropped. The second test protects the cast, as the table takes
                    // signed 32-bit numbers.
                    if (record < count && record <= INT32_MAX)
                        table.AddMessage(e.key, static_cast<int32_t>(record), true);
                }
            } else {
                const int64_t count = doc_.Hub().GetL1DB().GetCount();
                L1ViewIndexMap& lists = doc_.L1ViewIndexes();
                for (uint32_t record : e.records) {
                    // The same bound as for PS results: a number at or past the stored count is
                    // left out of the list.
                    if (record < count)
                        lists.AddRecord(e.key, record);
                }
            }
        }
        if (ps)
            ShowPSModuleView(e.key, e.title);
        else
            ShowL1View(e.key, e.title);
    }
}

// ---------------------------------------------------------------- refresh

void LumbrixDocViews::RefreshAllViews(bool repaint) {
    // The record handlers count into the tables under the record lock.
    ALockGuard guard(doc_.RecordLock());
    ViewStateMap& states = doc_.ViewStates();
    // Only noted during the walk. The command is posted once after it, and the host runs it after
    // the current command, not in the middle of this loop.
    bool showSysTrace = false;
    for (const auto& [key, entry] : states.Entries()) {
        DocViewWindow* view = AsWindow(entry.view);
        if (!view)
            continue;
        if (key == kSysTraceKey) {
            // Growth sets the count and may scroll. If the window is hidden, the new records also
            // ask the main frame to show it.
            if (view->RowCount() < entry.recordCount) {
                view->SetRowCount(entry.recordCount);
                if (entry.autoScroll)
                    view->ScrollToEnd();
                if (entry.showState != kShowStateShown)
                    showSysTrace = true;
            } else if (!repaint && view->RowCount() > entry.recordCount) {
                // The records it shows went (a new capture, a reset): the
                // view counts its rows again and follows the new ones.
                view->SetRowCount(entry.recordCount);
            }
            if (repaint) {
                // Set even when the count is the same or smaller, so a repaint starts from the
                // table's number whichever branch ran before.
                view->SetRowCount(entry.recordCount);
                view->Repaint();
            }
        } else if (key == kInfoKey) {
            AppendInfoRows(view, true);
            // Told explicitly to drop its rows when the store is empty, in addition to the new row
            // count it got above.
            if (repaint && doc_.Hub().GetInfoDB().GetCount() == 0)
                view->DeleteAllRows();
            if (repaint)
                view->Repaint();
        } else if (key == kL1TraceKey || IsL1FilterKey(key)) {
            SetViewCount(view, entry.recordCount, entry.autoScroll != 0);
            if (repaint) {
                SetViewCount(view, entry.recordCount, entry.autoScroll != 0);
                view->Repaint();
            }
        }
    }
    // The main frame shows the hidden system trace view (its View command).
    if (showSysTrace)
        host_.PostMainCommand(kCmdShowSysTrace);
}

void LumbrixDocViews::AppendInfoRows(DocViewWindow* view, bool warnings) {
    // The view reads its rows from the store when it shows them: the
    // document only tells it how many there are.
    InfoTextDB& info = doc_.Hub().GetInfoDB();
    const int64_t total = info.GetCount();
    // The window's own row count marks where the new records begin: with 40 shown and 45 stored,
    // rows 40 to 44 are scanned for warnings.
    const int64_t shown = view->RowCount();
    if (total == shown)
        return;
    if (warnings)
        ScanForDatabaseWarnings(shown, total);
    view->SetRowCount(total);
    // Scrolls only when rows were added; a store that became shorter just lowers the count.
    if (total > shown && doc_.ViewStates().GetScroll(kInfoKey))
        view->ScrollToEnd();
}

void LumbrixDocViews::ScanForDatabaseWarnings(int64_t from, int64_t to) {
    // Only the new records, and only while another dialog may still show.
    InfoTextDB& info = doc_.Hub().GetInfoDB();
    if (to < warningScanned_)
        warningScanned_ = 0; // the store started again
    // The mark keeps records from being scanned again after the window's rows were deleted: from
    // 0, with 30 scanned and 35 stored, only rows 30 to 34 are read.
    for (int64_t row = std::max(from, warningScanned_); row < to; ++row) {
        if (warningsShown_ >= kMaxWarningDialogs)
            break;
        if (info.MatchText(kDatabaseWarningMark, row, true) >= 0)
            OnDatabaseWarning();
    }
    // Moves to the end even when the loop stopped at the dialog limit, so the rows left out are
    // not looked at later.
    warningScanned_ = std::max(warningScanned_, to);
}

void LumbrixDocViews::OnDatabaseWarning() {
    // A warning that comes while the dialog is visible is dropped without being counted: three
    // matches in one scan open one dialog and use up one of the allowed number.
    if (warningsShown_ >= kMaxWarningDialogs || (warning_ && warning_->isVisible()))
        return;
    ++warningsShown_;
    // The pointer is null before the first warning and again after a closed dialog deleted itself;
    // a dialog that exists but is hidden is shown again as it is.
    if (!warning_) {
        warning_ = new CDBWarningDlg(host_.MainWindowReceiver(), host_.DialogParent());
        // Its end (EXIT) deletes it; the next warning makes a new one.
        warning_->setAttribute(Qt::WA_DeleteOnClose, true);
    }
    warning_->show();
}

CDBWarningDlg* LumbrixDocViews::WarningDialog() const {
    return warning_.data();
}

void LumbrixDocViews::RefreshPSModuleViews(DocViewWindow* repaint) {
    // While the lists of an opened log fill, the windows take the rows they
    // have and stay where they are: they follow when the pass ended.
    const bool follow = !PsListsFilling();
    // Keeps the counts steady while they are copied into the windows, as the record handlers
    // change them under the same lock.
    ALockGuard guard(doc_.RecordLock());
    for (const auto& [key, entry] : doc_.PsModules().Entries()) {
        if (DocViewWindow* view = AsWindow(entry.window))
            SetViewCount(view, entry.messageCount, follow && entry.autoScroll != 0);
    }
    // With null only the counts are brought up to date; otherwise the given window alone is
    // repainted as well.
    if (!repaint)
        return;
    for (const auto& [key, entry] : doc_.PsModules().Entries()) {
        if (DocViewWindow* view = AsWindow(entry.window))
            SetViewCount(view, entry.messageCount, follow && entry.autoScroll != 0);
    }
    repaint->Repaint();
}

void LumbrixDocViews::RefreshSysView(int key) {
    ViewIndexMap& map = doc_.SysViewIndexes();
    if (DocViewWindow* view = AsWindow(map.GetView(key))) {
        // The decoded rows go first, otherwise the repaint could show rows of the previous list
        // under the same row numbers.
        view->ClearCache();
        view->SetRowCount(map.GetCount(key));
        view->Repaint();
    }
}

void LumbrixDocViews::RefreshL2CoproView(int key) {
    ViewIndexMap& map = doc_.L2CoproViewIndexes();
    if (DocViewWindow* view = AsWindow(map.GetView(key))) {
        // As for the system view: the cache is emptied before the new count and the repaint.
        view->ClearCache();
        view->SetRowCount(map.GetCount(key));
        view->Repaint();
    }
}

void LumbrixDocViews::OnL2CoproFrameClosed(DocViewWindow* view) {
    ViewIndexMap& map = doc_.L2CoproViewIndexes();
    // The closing frame gives only its view, so the key is found by comparing windows. Entries
    // without a view are passed over, or a null argument would match one of them.
    for (const auto& [key, entry] : map.Entries()) {
        if (entry.view && AsWindow(entry.view) == view) {
            // The erase ends the life of the entry the loop stands on, so the loop must be left at
            // once.
            map.Erase(key);
            break;
        }
    }
}

void LumbrixDocViews::ResetTraceViews() {
    for (const auto& [key, entry] : doc_.ViewStates().Entries()) {
        DocViewWindow* view = AsWindow(entry.view);
        if (!view)
            continue;
        // Only the windows are emptied; the counts in the tables stay untouched. Layer-1 filter
        // views are not handled here and get their count from RefreshAllViews.
        if (key == kSysTraceKey) {
            view->SetRowCount(0);
            if (entry.autoScroll)
                view->ScrollToEnd();
        } else if (key == kInfoKey) {
            view->DeleteAllRows();
        } else if (key == kL1TraceKey) {
            view->SetRowCount(0);
        }
    }
}

void LumbrixDocViews::ResetPSViews() {
    // Sets the windows to no rows without changing the module table, so a later
    // RefreshPSModuleViews brings back whatever count the table then holds.
    for (const auto& [key, entry] : doc_.PsModules().Entries()) {
        if (DocViewWindow* view = AsWindow(entry.window))
            view->SetRowCount(0);
    }
}

void LumbrixDocViews::FillInformationView() {
    if (DocViewWindow* view = TraceView(kInfoKey)) {
        // The rows must go first: AppendInfoRows does nothing when the shown and stored counts are
        // equal, and the window would keep its old rows.
        view->DeleteAllRows();
        AppendInfoRows(view, false);
    }
}

void LumbrixDocViews::AppendInformationRows() {
    // Without the warning scan: records added this way open no warning dialog, unlike those that
    // RefreshAllViews adds.
    if (DocViewWindow* view = TraceView(kInfoKey))
        AppendInfoRows(view, false);
}

void LumbrixDocViews::ClearTraceViewCaches() {
    for (const auto& [key, entry] : doc_.ViewStates().Entries()) {
        if (DocViewWindow* view = AsWindow(entry.view))
            view->ClearCache();
    }
    // Covers layer-1 windows that are only in the index map; those with a state entry were already
    // done by the loop above.
    for (const auto& [key, index] : doc_.L1ViewIndexes().Entries()) {
        if (DocViewWindow* view = AsWindow(index.view); view && !doc_.ViewStates().Contains(key))
            view->ClearCache();
    }
}

void LumbrixDocViews::ClearPSViewCaches() {
    for (const auto& [key, entry] : doc_.PsModules().Entries()) {
        if (DocViewWindow* view = AsWindow(entry.window))
            view->ClearCache();
    }
}

// Repaints only and keeps the decoded rows; when the records themselves changed,
// ClearTraceViewCaches has to run first.
void LumbrixDocViews::InvalidateTraceViews() {
    for (const auto& [key, entry] : doc_.ViewStates().Entries()) {
        if (DocViewWindow* view = AsWindow(entry.view))
            view->Repaint();
    }
}

void LumbrixDocViews::InvalidatePSModuleViews() {
    for (const auto& [key, entry] : doc_.PsModules().Entries()) {
        if (DocViewWindow* view = AsWindow(entry.window))
            view->Repaint();
    }
}

// ---------------------------------------------------------------- appearance

void LumbrixDocViews::ApplyFont() {
    const RegData& s = Settings();
    // The setting is in tenths of a point: 105 gives 10.5. Zero or a negative number falls back to
    // 9 points, since a font size must be above 0.
    const double points = s.fontSize > 0 ? s.fontSize / 10.0 : 9.0;
    listFont_ = QFont(QString::fromStdString(s.fontName));
    listFont_.setPointSizeF(points);
    fixedFont_ = QFont(QStringLiteral("Courier New"));
    // Lets Qt choose another typewriter-style font where Courier New is not installed.
    fixedFont_.setStyleHint(QFont::TypeWriter);
    fixedFont_.setPointSizeF(points);
    // Windows already open take the new fonts now; later ones get the stored pair from
    // SendFontToView.
    for (const auto& [key, entry] : doc_.ViewStates().Entries()) {
        if (DocViewWindow* view = AsWindow(entry.view))
            view->SetListFont(listFont_);
    }
    for (const auto& [key, entry] : doc_.PsModules().Entries()) {
        if (DocViewWindow* view = AsWindow(entry.window)) {
            view->SetListFont(listFont_);
            view->SetDetailFont(fixedFont_);
        }
    }
}

void LumbrixDocViews::SendFontToView(DocViewWindow* view) {
    if (!view)
        return;
    view->SetListFont(listFont_);
    view->SetDetailFont(fixedFont_);
}

void LumbrixDocViews::ApplyPSColumnWidths(bool tracePeer) {
    const std::vector<int32_t>& widths = tracePeer ? Settings().psKeyColumns : Settings().psColumns;
    for (const auto& [key, entry] : doc_.PsModules().Entries()) {
        DocViewWindow* view = AsWindow(entry.window);
        // With tracePeer set only the TracePeer window passes, without it every other PS window
        // does, so each call applies one set of widths to its own windows.
        if (!view || (key == kPsTracePeerKey) != tracePeer)
            continue;
        // Entry i is the width of column i, and only its low 16 bits count: 0x10050 sets a width
        // of 80.
        for (size_t i = 0; i < widths.size(); ++i)
            view->SetColumnWidth(static_cast<int>(i), static_cast<int>(widths[i] & 0xFFFF));
    }
}

void LumbrixDocViews::ApplyDetailViewHeaders() {
    for (const auto& [key, entry] : doc_.PsModules().Entries()) {
        if (DocViewWindow* view = AsWindow(entry.window)) {
            view->SetDetailHeaderWidths(Settings().treeColumns);
            view->Repaint();
        }
    }
}

void LumbrixDocViews::ReleaseDetailDecoders() {
    // Goes through every PS window, shown or hidden, because a single pane still bound to the
    // codec library would be left with decoders of an unloaded one.
    for (const auto& [key, entry] : doc_.PsModules().Entries()) {
        if (DocViewWindow* view = AsWindow(entry.window))
            view->ReleaseDetailDecoders();
    }
}

void LumbrixDocViews::RebindDetailDecoders() {
    // The counterpart of ReleaseDetailDecoders, to be called once the new library is loaded.
    for (const auto& [key, entry] : doc_.PsModules().Entries()) {
        if (DocViewWindow* view = AsWindow(entry.window))
            view->RebindDetailDecoders();
    }
}

// ---------------------------------------------------------------- time

void LumbrixDocViews::AdjustLocalTime(int64_t offset) {
    // The document shifts its records and reports it back (OnLocalTimeAdjusted).
    doc_.AdjustLocalTime(offset);
}

void LumbrixDocViews::OnLocalTimeAdjusted() {
    // The caches are emptied before the repaints, because rows decoded earlier still carry the old
    // times.
    ClearPSViewCaches();
    ClearTraceViewCaches();
    InvalidateTraceViews();
    InvalidatePSModuleViews();
    // The information view reads the new times when it paints again.
    if (DocViewWindow* info = TraceView(kInfoKey)) {
        info->ClearCache();
        info->Repaint();
    }
}

// ---------------------------------------------------------------- frames closing

void LumbrixDocViews::OnTraceFrameClosed(int key, bool closing) {
    // Without closing, the frame was only hidden and its entries stay, so the view can be shown
    // again. With it, the state entry goes before the call below, which then no longer touches
    // this frame.
    if (closing) {
        doc_.ViewStates().Erase(key);
        // Keys from kFirstExtraSysKey up are further system views; lower ones are taken out of the
        // layer-1 index map.
        if (key >= kFirstExtraSysKey)
            doc_.SysViewIndexes().Erase(key);
        else
            doc_.L1ViewIndexes().Erase(key);
    }
    ApplyTraceViewShowStates();
}

void LumbrixDocViews::OnPSFrameClosed(int key) {
    PSModuleTable& table = doc_.PsModules();
    // An extra view, from -100 down, loses its entry with its window. Other keys keep theirs, so
    // ShowPSModuleView or SyncPSModuleViews can later give the entry a new window.
    if (key < -99)
        table.Remove(key);
    else
        table.OnViewClosed(key);
    CloseWhenNoViewLeft();
}
