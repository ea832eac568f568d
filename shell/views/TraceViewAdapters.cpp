/*
 * Puts the trace, PS log, information, comment and exception views into document frames.
 * RegisterTraceViewMakers gives the factory a maker for each kind; for the three lists and the
 * information view it builds an empty adapter, and the real view appears only when SetViewKey
 * calls the kind's MakeView. From then on the adapter forwards row, scroll, font, title, cache and
 * sync calls to that view, and does nothing while there is none. The adapters share one registry
 * and one set of links, both static. The links have to be set before a view is made, and
 * ReleaseTraceViews has to run while the document still exists.
 */
#include "TraceViewAdapters.h"

#include <QFont>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

#include "CCommentChildFrame.h"
#include "CErrorChildFrame.h"
#include "CErrorMsgView.h"
#include "LumbrixDocViews.h"
#include "QtTimerService.h"
#include "TargetToolServices.h"
#include "CL1TraceView.h"
#include "CDetailView.h"
#include "CPSChildFrame.h"
#include "CSummaryView.h"
#include "CSysTraceView.h"
#include "LumbrixDoc.h"
#include "PsViewContext.h"
#include "PsViewFactory.h"
#include "TraceListCore.h"
#include "TraceViewContext.h"
#include "TraceViewFactories.h"
#include "ViewFactory.h"

namespace {
// The adapters alive (user-interface thread only).
std::vector<TraceViewAdapter*>& Adapters() {
    // Holds plain pointers without ownership: the constructor adds an adapter and the destructor
    // removes it, so an entry is never a deleted adapter.
    static std::vector<TraceViewAdapter*> adapters;
    return adapters;
}
TraceViewLinks& Links() {
    static TraceViewLinks links;
    return links;
}

// Fills a fresh set of services from the links as they stand when the view is made. Links that are
// still empty at that moment are passed on empty.
TraceViewServices ServicesOfLinks(CLumbrixDoc& doc, TraceViewKind kind) {
    TraceViewServices services;
    services.sync = Links().sync;
    services.reportPosition = Links().reportPosition;
    services.recordNavigation = Links().recordNavigation;
    services.runCallerAddressDialog = Links().runCallerAddressDialog;
    services.convertCallerAddress = Links().convertCallerAddress;
    services.callerAddressOption = Links().callerAddressOption;
    // The event hook is wired only for layer-1 views, and only if the link is set by now. The
    // lambda looks the link up again on each call, so replacing or clearing it later also takes
    // effect for views already made.
    if (kind == TraceViewKind::L1 && Links().eventView) {
        CLumbrixDoc* d = &doc;
        services.eventView = [d](int64_t row) {
            if (Links().eventView)
                Links().eventView(*d, row);
        };
    }
    // Runs last so that the program sees what is already filled in and can leave those parts
    // alone.
    if (Links().completeServices)
        Links().completeServices(doc, kind, services);
    return services;
}
} // namespace

// Replaces the whole set, so a field left empty in the new links also clears the old one.
void SetTraceViewLinks(const TraceViewLinks& links) {
    Links() = links;
}

const TraceViewLinks& GetTraceViewLinks() {
    return Links();
}

void TraceViewAdapter::OnSyncToken(const TraceSyncToken& token) {
    if (QWidget* view = InnerView())
        FollowToken(view, token);
}

// The adapter starts without an inner view. The zero margins and spacing let the later view fill
// the frame completely.
TraceViewAdapter::TraceViewAdapter(CLumbrixDoc& doc, QWidget* parent) : QWidget(parent), doc_(&doc) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Adapters().push_back(this);
}

// Leaves the registry first, then deletes the view here, while the adapter's own members still
// exist, instead of leaving it to QWidget's deletion of children.
TraceViewAdapter::~TraceViewAdapter() {
    auto& adapters = Adapters();
    adapters.erase(std::remove(adapters.begin(), adapters.end(), this), adapters.end());
    DropView();
}

// list_ is a raw pointer into the view, whereas view_ is a QPointer that turns null if Qt deletes
// the widget. Testing view_ first keeps a stale list_ from being handed out.
CTraceListView* TraceViewAdapter::List() const {
    return view_ ? list_ : nullptr;
}

void TraceViewAdapter::DropView() {
    // Deleted now: the view's workers stop before anything it reads goes.
    delete view_.data();
    view_ = nullptr;
    list_ = nullptr;
}

// Clearing doc_ makes the release final: a later SetViewKey still stores its key but returns
// before MakeView.
void TraceViewAdapter::ReleaseView() {
    DropView();
    doc_ = nullptr;
}

// Setting the current key again keeps the live view. Any other key deletes the old view before the
// new one is made, so two never exist together. If the kind has no view for the key, the adapter
// stays empty, and setting the same key again makes another attempt because view_ is null.
void TraceViewAdapter::SetViewKey(int32_t key) {
    if (key == ViewKey() && view_)
        return;
    DocViewWindow::SetViewKey(key);
    DropView();
    if (!doc_)
        return;
    const Made made = MakeView(*doc_, key);
    if (!made.view)
        return;
    view_ = made.view;
    list_ = made.list;
    layout()->addWidget(made.view);
    // A font or title set before this view existed was only remembered, so both are applied now.
    // They also carry over when a key change replaces the view.
    if (font_ && list_)
        list_->Table()->setFont(*font_);
    if (!title_.empty())
        ApplyTitle(title_);
}

void TraceViewAdapter::SetViewTitle(const std::string& title) {
    title_ = title;
    if (view_)
        ApplyTitle(title);
}

void TraceViewAdapter::SetListFont(const QFont& font) {
    font_ = std::make_unique<QFont>(font);
    if (CTraceListView* list = List())
        list->Table()->setFont(font);
}

// The count comes from the list's own window, not from the number last passed to SetRowCount.
// Without a list it is 0.
int64_t TraceViewAdapter::RowCount() const {
    CTraceListView* list = List();
    return list ? list->Core().Window().Total() : 0;
}

void TraceViewAdapter::SetRowCount(int64_t) {
    // The view counts its rows from its source. The window stays where it
    // is: the document follows new rows (ScrollToEnd) only while the view's
    // auto-scroll flag is set.
    if (CTraceListView* list = List())
        list->Refresh(false);
}

void TraceViewAdapter::EndSearches() {
    if (CTraceListView* list = List())
        list->EndSearches();
}

bool TraceViewAdapter::RunViewCommand(int id) {
    CTraceListView* list = List();
    return list && list->RunCommand(id);
}

void TraceViewAdapter::ScrollToEnd() {
    if (CTraceListView* list = List())
        list->ScrollToEnd();
}

void TraceViewAdapter::Repaint() {
    if (CTraceListView* list = List())
        list->Table()->viewport()->update();
}

// Clears before asking for the repaint, so the next paint cannot draw the old cached rows.
void TraceViewAdapter::ClearCache() {
    if (CTraceListView* list = List()) {
        list->Core().Cache().Clear();
        list->Table()->viewport()->update();
    }
}

// ---------------------------------------------------------------- the kinds

TraceViewAdapter::Made L1TraceViewAdapter::MakeView(CLumbrixDoc& doc, int32_t key) {
    if (key < L1ViewIndexMap::kMainKey)
        return {};
    CL1TraceView* view = CreateL1TraceView(doc, key, this, ServicesOfLinks(doc, TraceViewKind::L1));
    return {view, view};
}

// The static_cast relies on OnSyncToken passing only the inner view, which this class's own
// MakeView created. The other kinds rely on the same pairing.
void L1TraceViewAdapter::FollowToken(QWidget* view, const TraceSyncToken& token) {
    static_cast<CL1TraceView*>(view)->OnSyncToken(token);
}

void L1TraceViewAdapter::ApplyTitle(const std::string& title) {
    if (auto* view = dynamic_cast<CL1TraceView*>(InnerView()))
        view->SetKeyAndTitle(title);
}

// Key 0 is the first one accepted; -1 gives an empty Made, which leaves the adapter without a
// view.
TraceViewAdapter::Made SysTraceViewAdapter::MakeView(CLumbrixDoc& doc, int32_t key) {
    if (key < 0)
        return {};
    CSysTraceView* view = CreateSysTraceView(doc, key, this, ServicesOfLinks(doc, TraceViewKind::Sys));
    return {view, view};
}

void SysTraceViewAdapter::FollowToken(QWidget* view, const TraceSyncToken& token) {
    static_cast<CSysTraceView*>(view)->SyncFromToken(token);
}

void SysTraceViewAdapter::ApplyTitle(const std::string& title) {
    if (QWidget* view = InnerView())
        view->setWindowTitle(QString::fromStdString(title));
}

TraceViewAdapter::Made PsLogViewAdapter::MakeView(CLumbrixDoc& doc, int32_t key) {
    // The hooks belong to the document's PS view state and are changed in place through the
    // reference. Hence each one is filled only if still empty: making a second PS view must not
    // overwrite what is there.
    PsViewHooks& hooks = PsViewsOf(doc, doc.Host().Settings()).Hooks();
    const TraceViewLinks& links = Links();
    if (!hooks.sendSyncToken && links.sync) {
        // The lambda captures the sender's pointer, not the links, so the sender must outlive the
        // hook, and later changes to the links do not reach it.
        TraceSyncSender* sync = links.sync;
        hooks.sendSyncToken = [sync](const TraceSyncToken& token) { sync->SendSyncToken(token); };
    }
    if (!hooks.reportPosition)
        hooks.reportPosition = links.reportPosition;
    if (!hooks.recordNavigation)
        hooks.recordNavigation = links.recordNavigation;
    if (links.completePsHooks)
        links.completePsHooks(doc, hooks);
    CPSChildFrame* frame = CreatePsView(doc, doc.Host().Settings(), key, this);
    return {frame, frame->ListView()};
}

void PsLogViewAdapter::FollowToken(QWidget* view, const TraceSyncToken& token) {
    if (CSummaryView* list = static_cast<CPSChildFrame*>(view)->ListView())
        list->OnSyncToken(token);
}

void PsLogViewAdapter::ApplyTitle(const std::string& title) {
    if (auto* frame = dynamic_cast<CPSChildFrame*>(InnerView()))
        frame->SetTitle(title);
}

void PsLogViewAdapter::SetColumnWidth(int column, int width) {
    if (auto* frame = dynamic_cast<CPSChildFrame*>(InnerView()))
        frame->SetColumnWidth(column, width);
}

// Returns 0 while there is no PS frame, so 0 can mean that no view exists.
int PsLogViewAdapter::ColumnWidth(int column) const {
    auto* frame = dynamic_cast<CPSChildFrame*>(InnerView());
    return frame ? frame->ColumnWidth(column) : 0;
}

TraceViewAdapter::Made InfoViewAdapter::MakeView(CLumbrixDoc& doc, int32_t key) {
    if (key != CErrorMsgView::kViewId)
        return {};
    // services is a local, so the pointer handed over is valid only during the CreateInfoView
    // call.
    const TraceViewServices services = ServicesOfLinks(doc, TraceViewKind::Info);
    // The list is null because this view is not a CTraceListView. List() therefore returns null
    // for this kind, and the base's list operations find nothing to act on, which is why this
    // class overrides them to go through View().
    return {CreateInfoView(doc, this, Links().sync, &services), nullptr};
}

void InfoViewAdapter::FollowToken(QWidget* view, const TraceSyncToken& token) {
    static_cast<CErrorMsgView*>(view)->SyncFromToken(token);
}

void InfoViewAdapter::ApplyTitle(const std::string& title) {
    if (QWidget* view = InnerView())
        view->setWindowTitle(QString::fromStdString(title));
}

CErrorMsgView* InfoViewAdapter::View() const {
    return dynamic_cast<CErrorMsgView*>(InnerView());
}

int64_t InfoViewAdapter::RowCount() const {
    CErrorMsgView* view = View();
    return view ? view->RowCount() : 0;
}

void InfoViewAdapter::SetRowCount(int64_t rows) {
    if (CErrorMsgView* view = View())
        view->SetRowCount(rows);
}

void InfoViewAdapter::ScrollToEnd() {
    if (CErrorMsgView* view = View())
        view->ScrollToEnd();
}

void InfoViewAdapter::Repaint() {
    if (CErrorMsgView* view = View())
        view->viewport()->update();
}

void InfoViewAdapter::ClearCache() {
    if (CErrorMsgView* view = View())
        view->ClearCache();
}

void InfoViewAdapter::SetListFont(const QFont& font) {
    TraceViewAdapter::SetListFont(font);
    if (CErrorMsgView* view = View())
        view->setFont(font);
}

void PsLogViewAdapter::ClearDetail() {
    if (auto* frame = dynamic_cast<CPSChildFrame*>(InnerView()))
        frame->ClearDetail();
}

void PsLogViewAdapter::ReleaseDetailDecoders() {
    if (auto* frame = dynamic_cast<CPSChildFrame*>(InnerView()))
        frame->Detail()->ReleaseDecoders();
}

void PsLogViewAdapter::SetDetailHeaderWidths(const std::vector<int32_t>& widths) {
    if (auto* frame = dynamic_cast<CPSChildFrame*>(InnerView()))
        frame->Detail()->SetColumnWidths(widths);
}

void PsLogViewAdapter::RebindDetailDecoders() {
    if (auto* frame = dynamic_cast<CPSChildFrame*>(InnerView()))
        frame->Detail()->RebindDecoders();
}

// ---------------------------------------------------------------- set-up

namespace {
// The same object fills both parts of FrameContent, once as the widget to show and once as the
// document's window interface. It has no parent yet.
template <class Adapter> FrameContentMaker MakerOf() {
    return [](CLumbrixDoc& doc) {
        auto* adapter = new Adapter(doc);
        return FrameContent{adapter, adapter};
    };
}
} // namespace

void RegisterTraceViewMakers(ViewFactory& factory) {
    factory.Register(FrameKind::L1Trace, MakerOf<L1TraceViewAdapter>());
    factory.Register(FrameKind::SysTrace, MakerOf<SysTraceViewAdapter>());
    factory.Register(FrameKind::PsLog, MakerOf<PsLogViewAdapter>());
    factory.Register(FrameKind::Information, MakerOf<InfoViewAdapter>());
    // The comment frame is no DocViewWindow, hence the null second part. The sync link is read
    // when a frame is made, so it may be set after this registration.
    factory.Register(FrameKind::Comments, [](CLumbrixDoc& doc) {
        CLumbrixDoc* d = &doc;
        return FrameContent{CreateCommentFrame(doc, Links().sync, [d] { RepaintCommentMarkingViews(*d); }), nullptr};
    });
}

// Goes through three tables because the PS, layer-1 and remaining views are registered separately.
// Entries without a usable window are skipped.
void RepaintCommentMarkingViews(CLumbrixDoc& doc) {
    constexpr int32_t kShown = 5;
    for (const auto& [key, entry] : doc.PsModules().Entries()) {
        if (entry.showState != kShown)
            continue;
        if (auto* view = dynamic_cast<DocViewWindow*>(entry.window))
            view->Repaint();
    }
    for (const auto& [key, index] : doc.L1ViewIndexes().Entries()) {
        if (DocViewWindow* view = LumbrixDocViews::AsWindow(index.view))
            view->Repaint();
    }
    for (const auto& [key, entry] : doc.ViewStates().Entries()) {
        // Keeps the system trace, the information view and keys from kFirstExtraSysKey upwards. A
        // key just below that limit is skipped unless it is one of the two named ones.
        if (key != LumbrixDocViews::kSysTraceKey && key != LumbrixDocViews::kInfoKey &&
            key < LumbrixDocViews::kFirstExtraSysKey)
            continue;
        if (DocViewWindow* view = LumbrixDocViews::AsWindow(entry.view))
            view->Repaint();
    }
}

// tools is called for each frame made, not at registration, so the makers can be registered before
// the target tools exist.
void RegisterExceptionViewMaker(ViewFactory& factory, std::function<TargetToolServices&()> tools) {
    factory.Register(FrameKind::Exception, [tools = std::move(tools)](CLumbrixDoc& doc) {
        ErrorViewContext context;
        CLumbrixDoc* d = &doc;
        context.tools = &tools();
        context.ownedTimers = std::make_shared<QtTimerService>();
        context.engine = &doc.Engine();
        context.database = &doc.Engine().primaryDb;
        context.registerWindow = [d](ReceiverRef window) { d->Hub().SetExceptionWindow(std::move(window)); };
        context.loggingState = [d] { return d->Host().LoggingState(); };
        // The target tools' record pane shows in the lower row.
        std::function<QWidget*(NvramViewHandle*)> paneWidget = [tools = context.tools](NvramViewHandle* pane) {
            return tools ? tools->NvramPaneWidget(pane) : nullptr;
        };
        auto* frame = new CErrorChildFrame(std::move(context), std::move(paneWidget));
        // A failed initialisation closes the frame (its window, once shown).
        if (!frame->View()->Initialised()) {
            // The close is queued because the frame has no parent window yet while the maker runs.
            // By the time the event loop delivers the call, the frame may have been placed or
            // deleted, so both the guard and the parent are checked.
            QPointer<CErrorChildFrame> guard(frame);
            QMetaObject::invokeMethod(
                frame,
                [guard] {
                    if (guard && guard->parentWidget())
                        guard->parentWidget()->close();
                },
                Qt::QueuedConnection);
        }
        return FrameContent{frame, nullptr};
    });
}

void ReleaseTraceViews(CLumbrixDoc& doc) {
    // Works on a copy, so a change to the registry while views are being deleted cannot invalidate
    // the loop.
    const std::vector<TraceViewAdapter*> adapters = Adapters();
    for (TraceViewAdapter* adapter : adapters) {
        if (adapter->Document() == &doc)
            adapter->ReleaseView();
    }
    // Comes after the loop, so the PS frames are gone before the state they were made from.
    ReleasePsViews(doc);
}

// True means the command belongs to this view, not that a search found something. Without a view,
// or for other ids, false leaves the command to the caller.
bool InfoViewAdapter::RunViewCommand(int id) {
    CErrorMsgView* view = View();
    if (!view)
        return false;
    switch (id) {
    case CErrorMsgView::ID_FIND:
    case CErrorMsgView::ID_FIND_NEXT:
    case CErrorMsgView::ID_FIND_PREVIOUS:
        view->setFocus();
        view->RunCommand(id);
        return true;
    case CErrorMsgView::ID_FIND_BY_FILTER:
        view->setFocus();
        view->OnFindByFilter();
        return true;
    default:
        return false;
    }
}
