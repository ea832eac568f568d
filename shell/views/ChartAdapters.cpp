/*
 * Keeps the chart windows of open documents and carries row selections between them and the trace
 * lists. Msc and Evv contents are widgets kept in one map per kind, keyed by document, and each
 * reports its own destruction so that its entry goes too. The Tx power and sleep-mode windows are
 * tracked by QPointer, while the handles given out for them only name a document whose window is
 * looked up at each call. RegisterMakers must run before those frames are opened and after the
 * main frame has set its trace view links, which it reads and extends.
 */
#include "ChartAdapters.h"

#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <memory>

#include "ACriticalSection.h"
#include "CEvvView.h"
#include "CMscView.h"
#include "CSleepModeView.h"
#include "CTxPowerView.h"
#include "CTraceListView.h"
#include "DocViewWindow.h"
#include "EvvDocSource.h"
#include "LumbrixDoc.h"
#include "MainCommandIds.h"
#include "MscDocRowSource.h"
#include "SyncToken_Struct.h"
#include "TraceViewAdapters.h"
#include "ViewFactory.h"

// The content of the Msc frame: the chart and the rows it reads.
struct MscViewHandle : public QWidget {
    MscViewHandle(CLumbrixDoc& document, RegData& settings) : doc(document), rows(document) {
        auto* box = new QVBoxLayout(this);
        box->setContentsMargins(0, 0, 0, 0);
        // The row source is a member, so it is complete before this body runs and the chart can
        // take a reference to it.
        view = new CMscView(rows, &settings, this);
        box->addWidget(view);
    }
    CLumbrixDoc& doc;
    MscDocRowSource rows;
    CMscView* view = nullptr;
    // Called at the end of the destructor to drop the map entry. It is emptied when the adapter
    // deletes the handle itself or goes away first.
    std::function<void()> destroyed;
    // Left to QWidget, the chart would be deleted as a child only after the members of this
    // struct, the row source among them, were gone.
    ~MscViewHandle() override {
        // The chart (and a search it runs) goes before the rows it reads.
        delete view;
        if (destroyed)
            destroyed();
    }
};

// The content of the Evv frame: the event view and the records it reads.
struct EvvViewHandle : public QWidget {
    explicit EvvViewHandle(CLumbrixDoc& document) : doc(document), records(document) {
        auto* box = new QVBoxLayout(this);
        box->setContentsMargins(0, 0, 0, 0);
        view = new CEvvView(records, {}, this);
        box->addWidget(view);
    }
    CLumbrixDoc& doc;
    EvvDocSource records;
    CEvvView* view = nullptr;
    std::function<void()> destroyed;
    // Deletes the event view by hand for the same reason as in the Msc handle: it reads the
    // records member, which would otherwise die first.
    ~EvvViewHandle() override {
        delete view;
        if (destroyed)
            destroyed();
    }
};

// What the shell holds of a document's Tx power or sleep-mode view: the
// document (its frame's view is looked up when used).
struct TxPowerViewHandle {
    CLumbrixDoc* doc = nullptr;
    // The index last passed to SelectRecordSet, -1 until then. It is kept here even when no window
    // is open.
    int set = -1;
};
struct SleepModeViewHandle {
    CLumbrixDoc* doc = nullptr;
};

namespace {
// Erasing the unique_ptr deletes the handle, so the pointer must not be used afterwards. A null
// pointer, or one not in the list, matches nothing and changes nothing.
template <class Handle>
void EraseChartHandle(std::vector<std::unique_ptr<Handle>>& handles, const Handle* handle) {
    handles.erase(std::remove_if(handles.begin(), handles.end(),
                                 [handle](const std::unique_ptr<Handle>& h) { return h.get() == handle; }),
                  handles.end());
}

// The document's view handle of a kind (Msc, Evv): found, forgotten, or
// forgotten and deleted.
template <class Handle>
Handle* DocHandleOf(const std::map<const CLumbrixDoc*, Handle*>& views, const CLumbrixDoc& doc) {
    // Uses find rather than operator[], so asking about a document without a view adds no null
    // entry.
    const auto it = views.find(&doc);
    return it == views.end() ? nullptr : it->second;
}
// Searches by value because a dying handle passes only itself. If the document's entry already
// names a newer handle, nothing matches and that entry stays. Returning right after the erase
// matters, as the iterator is no longer valid.
template <class Handle>
void ForgetDocHandle(std::map<const CLumbrixDoc*, Handle*>& views, const Handle* view) {
    for (auto it = views.begin(); it != views.end(); ++it) {
        if (it->second == view) {
            views.erase(it);
            return;
        }
    }
}
template <class Handle>
void DestroyDocHandle(std::map<const CLumbrixDoc*, Handle*>& views, Handle* view) {
    if (!view)
        return;
    ForgetDocHandle(views, view);
    // The entry is already gone, so the destructor need not call back into the adapter.
    view->destroyed = nullptr;
    delete view;
}

std::vector<SimReportRecord>* ReportsOf(CLumbrixDoc* doc) {
    return doc ? &doc->SimReports() : nullptr;
}
} // namespace

ChartAdapters::ChartAdapters(RegData& settings, std::function<void(int id)> runCommand)
    : settings_(settings), runCommand_(std::move(runCommand)) {}

// Cuts the ties that capture this adapter, since the widgets belong to their frames and can
// outlive it. The shared links are read, changed in one member and written back, so the links set
// by others stay in force.
ChartAdapters::~ChartAdapters() {
    TraceViewLinks links = GetTraceViewLinks();
    links.eventView = nullptr;
    SetTraceViewLinks(links);
    // Both the handle's own callback and the one on the inner chart point back here, so both are
    // emptied.
    for (auto& [doc, view] : views_) {
        view->destroyed = nullptr;
        view->view->syncPsView = nullptr;
    }
    for (auto& [doc, view] : evvViews_) {
        view->destroyed = nullptr;
        view->view->showL1Row = nullptr;
    }
}

// The sleep-mode view's callbacks read these members when they run, so hooks set after the view
// was made still take effect.
void ChartAdapters::SetCallerAddressHooks(std::function<std::string()> dbgInfoPath,
                                          std::function<CallerAddressResult(const CallerAddressRequest&)> dialog) {
    dbgInfoPath_ = std::move(dbgInfoPath);
    callerAddressDialog_ = std::move(dialog);
}

void ChartAdapters::RegisterMakers(ViewFactory& factory) {
    // The main layer-1 view's selection reaches the document's event view
    // (the links the main frame set up, kept).
    TraceViewLinks links = GetTraceViewLinks();
    // Without an event view EvvViewOf gives null, which SelectL1Row ignores, so a selection in the
    // trace list then has no effect.
    links.eventView = [this](CLumbrixDoc& doc, int64_t row) { SelectL1Row(EvvViewOf(doc), row); };
    SetTraceViewLinks(links);
    factory.Register(FrameKind::Msc, [this](CLumbrixDoc& doc) {
        MscViewHandle* view = CreateMscView(doc);
        return FrameContent{view, nullptr};
    });
    factory.Register(FrameKind::EventView, [this](CLumbrixDoc& doc) {
        return FrameContent{CreateEvvView(doc), nullptr};
    });
    factory.Register(FrameKind::TxPower, [this](CLumbrixDoc& doc) {
        auto* view = new CTxPowerView;
        // A frame opened again replaces the earlier entry. The QPointer turns null by itself when
        // the frame deletes the window, so no callback is needed here.
        txPowerViews_[&doc] = view;
        CLumbrixDoc* owner = &doc;
        // The view gets a lookup instead of a fixed record, so it follows changes in the
        // document's list. With two records, set 1 gives the second, while 2 and -1 give null. The
        // record lock goes along because the pointer leads into the document's own vector, not to
        // a copy.
        view->SetSource(
            [owner](int set) -> const SimReportRecord* {
                std::vector<SimReportRecord>* sets = ReportsOf(owner);
                return sets && set >= 0 && static_cast<size_t>(set) < sets->size() ? &(*sets)[static_cast<size_t>(set)]
                                                                                   : nullptr;
            },
            &doc.RecordLock());
        return FrameContent{view, nullptr};
    });
    factory.Register(FrameKind::SleepMode, [this](CLumbrixDoc& doc) {
        CLumbrixDoc* owner = &doc;
        auto* view = new CSleepModeView(
            [owner](unsigned sim) -> const SimReportRecord* {
                // The index is unsigned, so the upper bound is the only one to check.
                std::vector<SimReportRecord>* sims = ReportsOf(owner);
                return sims && sim < sims->size() ? &(*sims)[sim] : nullptr;
            },
            &doc.RecordLock());
        // Until the hooks are set, the path is empty and the dialog gives a default result, so the
        // view can call both without testing them.
        view->dbgInfoPath = [this] { return dbgInfoPath_ ? dbgInfoPath_() : std::string(); };
        view->runConvertDialog = [this](const CallerAddressRequest& request) {
            return callerAddressDialog_ ? callerAddressDialog_(request) : CallerAddressResult{};
        };
        // The path is stored first, so the refresh runs with the new one in place.
        view->resolveCallers = [owner](const std::string& path) {
            owner->SetSleepModeDbPath(path);
            owner->RefreshSleepModeLists();
        };
        sleepModeViews_[&doc] = view;
        return FrameContent{view, nullptr};
    });
}

// ---------------------------------------------------------------- event view

EvvViewHandle* ChartAdapters::CreateEvvView(CLumbrixDoc& doc) {
    // One event view per document: a second request gets the handle already there, with its
    // callbacks unchanged.
    if (EvvViewHandle* existing = EvvViewOf(doc))
        return existing;
    auto* handle = new EvvViewHandle(doc);
    CLumbrixDoc* owner = &doc;
    handle->view->showL1Row = [this, owner](int64_t row) { ShowInL1View(*owner, row); };
    handle->destroyed = [this, handle] { Forget(handle); };
    evvViews_[&doc] = handle;
    return handle;
}

void ChartAdapters::Forget(EvvViewHandle* view) {
    ForgetDocHandle(evvViews_, view);
}

void ChartAdapters::DestroyView(EvvViewHandle* view) {
    DestroyDocHandle(evvViews_, view);
}

EvvViewHandle* ChartAdapters::EvvViewOf(const CLumbrixDoc& doc) const {
    return DocHandleOf(evvViews_, doc);
}

void ChartAdapters::Reload(EvvViewHandle* view) {
    if (view)
        view->view->Reload();
}

void ChartAdapters::SelectL1Row(EvvViewHandle* view, int64_t row) {
    if (view)
        view->view->SelectL1Row(row);
}

// The command runs at once, so a hidden view's frame can be there by the time its window is looked
// up below. The list is then reached through two casts, window to DocViewWindow and its widget to
// TraceViewAdapter. If either fails, no row is selected.
void ChartAdapters::ShowInL1View(CLumbrixDoc& doc, int64_t row) {
    if (!doc.ViewStates().IsShown(L1ViewIndexMap::kMainKey) && runCommand_)
        runCommand_(kCmdL1TraceView);
    auto* window = dynamic_cast<DocViewWindow*>(doc.L1ViewIndexes().GetView(L1ViewIndexMap::kMainKey));
    auto* adapter = window ? dynamic_cast<TraceViewAdapter*>(window->Widget()) : nullptr;
    if (CTraceListView* list = adapter ? adapter->List() : nullptr)
        list->SelectRow(row);
}

// ---------------------------------------------------------------- Tx power

CTxPowerView* ChartAdapters::TxPowerViewOf(const CLumbrixDoc& doc) const {
    const auto it = txPowerViews_.find(&doc);
    return it == txPowerViews_.end() ? nullptr : it->second.data();
}

// Makes only the handle, not a window. The adapter owns it, and since the vector holds
// unique_ptrs, the address given out stays valid when the vector grows.
TxPowerViewHandle* ChartAdapters::CreateTxPowerView(CLumbrixDoc& doc) {
    txPowerHandles_.push_back(std::make_unique<TxPowerViewHandle>(TxPowerViewHandle{&doc, -1}));
    return txPowerHandles_.back().get();
}

void ChartAdapters::DestroyView(TxPowerViewHandle* view) {
    EraseChartHandle(txPowerHandles_, view);
}

void ChartAdapters::SetSourceMember(TxPowerViewHandle* view, CLumbrixDoc& doc) {
    if (view)
        view->doc = &doc;
}

void ChartAdapters::SelectRecordSet(TxPowerViewHandle* view, int setIndex) {
    if (!view)
        return;
    // Stored before the window is looked for, so CurrentRecordSet reports the choice even with no
    // window open.
    view->set = setIndex;
    if (CTxPowerView* window = view->doc ? TxPowerViewOf(*view->doc) : nullptr)
        window->SelectRecordSet(setIndex);
}

int ChartAdapters::CurrentRecordSet(const TxPowerViewHandle* view) const {
    return view ? view->set : -1;
}

// ---------------------------------------------------------------- sleep mode

CSleepModeView* ChartAdapters::SleepModeViewOf(const CLumbrixDoc& doc) const {
    const auto it = sleepModeViews_.find(&doc);
    return it == sleepModeViews_.end() ? nullptr : it->second.data();
}

SleepModeViewHandle* ChartAdapters::CreateSleepModeView(CLumbrixDoc& doc) {
    sleepModeHandles_.push_back(std::make_unique<SleepModeViewHandle>(SleepModeViewHandle{&doc}));
    return sleepModeHandles_.back().get();
}

void ChartAdapters::DestroyView(SleepModeViewHandle* view) {
    EraseChartHandle(sleepModeHandles_, view);
}

bool ChartAdapters::IsActive(const SleepModeViewHandle* view) const {
    // Tests that the window exists, not that it is visible.
    return view && view->doc && SleepModeViewOf(*view->doc);
}

unsigned ChartAdapters::ShownSim(const SleepModeViewHandle* view) const {
    CSleepModeView* window = view && view->doc ? SleepModeViewOf(*view->doc) : nullptr;
    // Without a window the answer is 0, the same as for the first SIM; IsActive tells the two
    // apart.
    return window ? window->ShownSim() : 0;
}

int64_t ChartAdapters::ListRowCount(const SleepModeViewHandle* view, int list) const {
    CSleepModeView* window = view && view->doc ? SleepModeViewOf(*view->doc) : nullptr;
    // The view has lists 0 to 2. Any other index, or a missing window, counts as an empty list.
    return window && list >= 0 && list < 3 ? window->List(list)->ItemCount() : 0;
}

bool ChartAdapters::ListAutoScroll(const SleepModeViewHandle* view, int list) const {
    CSleepModeView* window = view && view->doc ? SleepModeViewOf(*view->doc) : nullptr;
    return window && list >= 0 && list < 3 && window->List(list)->autoScroll;
}

void ChartAdapters::SetListCountAndScroll(SleepModeViewHandle* view, int list, int64_t count, bool scroll) {
    CSleepModeView* window = view && view->doc ? SleepModeViewOf(*view->doc) : nullptr;
    if (window && list >= 0 && list < 3)
        window->List(list)->SetItemCount(count, scroll);
}

void ChartAdapters::SetShownCount(SleepModeViewHandle* view, int count) {
    CSleepModeView* window = view && view->doc ? SleepModeViewOf(*view->doc) : nullptr;
    if (!window)
        return;
    // The three lists get the same count, and none of them is asked to scroll.
    for (int list = 0; list < 3; ++list)
        window->List(list)->SetItemCount(count, false);
}

// Makes a new chart at each call, and the map then names the newest. An older handle that dies
// later finds no entry of its own and leaves the newer one alone.
MscViewHandle* ChartAdapters::CreateMscView(CLumbrixDoc& doc) {
    auto* handle = new MscViewHandle(doc, settings_);
    CLumbrixDoc* owner = &doc;
    handle->view->syncPsView = [this, owner](int32_t record) { SyncPsView(*owner, record); };
    handle->destroyed = [this, handle] { Forget(handle); };
    views_[&doc] = handle;
    return handle;
}

void ChartAdapters::Forget(MscViewHandle* view) {
    ForgetDocHandle(views_, view);
}

void ChartAdapters::DestroyView(MscViewHandle* view) {
    DestroyDocHandle(views_, view);
}

MscViewHandle* ChartAdapters::MscViewOf(const CLumbrixDoc& doc) const {
    return DocHandleOf(views_, doc);
}

bool ChartAdapters::IsMscViewVisible(const MscViewHandle* view) const {
    // Qt reports a widget as visible only when its ancestors are too, so a chart in a hidden frame
    // gives false.
    return view && view->isVisible();
}

void ChartAdapters::SyncTo(MscViewHandle* view, const SyncToken_Struct& token) {
    uint32_t low = 0;
    uint32_t high = 0;
    // A token without this item leaves the chart where it is. Only the low part is used, as the
    // record number.
    if (view && token.GetItem(1, low, high))
        view->view->GoToRecord(static_cast<int32_t>(low));
}

void ChartAdapters::Reload(MscViewHandle* view) {
    if (view)
        view->view->Reload();
}

// Finds the record's row in the integrated list, opens that view if it is hidden, then selects the
// row.
void ChartAdapters::SyncPsView(CLumbrixDoc& doc, int32_t record) {
    PSModuleTable& modules = doc.PsModules();
    int32_t row = -1;
    {
        // A capture's decoding thread files records into the lists under
        // the record lock.
        ALockGuard lock(doc.RecordLock());
        row = modules.GetMessageRow(PSModuleTable::kIntegratedKey, record);
    }
    // The record is not in the integrated list, so return before a frame is opened for nothing.
    if (row < 0)
        return;
    // The lock was released with the block above, so the frame is not opened while this function
    // holds it.
    if (!modules.IsShown(PSModuleTable::kIntegratedKey) && runCommand_)
        runCommand_(kCmdPsIntegratedView);
    // Looked up only after the command, which may just have created the window.
    auto* window = dynamic_cast<DocViewWindow*>(modules.FindWindow(PSModuleTable::kIntegratedKey));
    if (!window)
        return;
    auto* adapter = dynamic_cast<TraceViewAdapter*>(window->Widget());
    if (CTraceListView* list = adapter ? adapter->List() : nullptr)
        list->SelectRow(row);
}
