/*
 * Hosts the engineering-mode pages, graphs and dialogs and supplies them with a document's
 * decoders. Views are reached through handles whose QPointer turns null when a frame deletes the
 * window, so the methods test it before use. An attached view remembers the decoder pointers it
 * was given; on a timer tick that list is compared with the document's present one and replaced if
 * it differs. A dialog is made on first opening and reused until closed. BindGraphs has to come
 * before CreateGraphView, which copies the links into the new graph.
 */
#include "EmPageAdapters.h"

#include <QPointer>

#include "CEmGraphView.h"
#include "CEngineerDlg.h"
#include "CEngineerSheet.h"
#include "CEngineerView.h"
#include "CVTConfigPage.h"
#include "CWiFiEngineerDlg.h"
#include "EMInfoDecoder.h"
#include "EmPage.h"
#include "EmScrollStore.h"
#include "LumbrixDoc.h"
#include "LumbrixTran.h"
#include "MainFrameMessages.h"
#include "MessageSink.h"
#include "WorksheetLists.h"

// The caller holds this handle until DestroyView. The widget inside can go earlier, together with
// its frame.
struct EngineerViewHandle {
    QPointer<CEngineerView> view;
    CLumbrixDoc* doc = nullptr;
    std::vector<EMInfoDecoder*> decoders; // the list the pages have
    // Remembered so that OnTimer can apply the same SIM again after the pages get a new decoder
    // list.
    int simIndex = 0;
};

struct EmGraphViewHandle {
    QPointer<CEmGraphView> view;
    CLumbrixDoc* doc = nullptr;
    std::vector<EMInfoDecoder*> decoders; // the list the graph has
    int simIndex = 0;
};

// Asks for the window map at each access, so scroll positions go with the map that is current at
// that moment. Views keep a pointer to this object, so it stays the same one for the adapter's
// whole life.
struct EmPageAdapters::Store : EmScrollStore {
    explicit Store(std::function<WindowMap*()> map) : map_(std::move(map)) {}
    WindowMap* CurrentMap() override { return map_ ? map_() : nullptr; }
    std::function<WindowMap*()> map_;
};

struct EmPageAdapters::Dialog {
    QPointer<CEngineerDlg> window;
    QPointer<CWiFiEngineerDlg> wifi;
    QPointer<CWiFiVoiceDriverDlg> voice;
    // Compared by address in ForgetDocument, and only while the matching dialog exists.
    CLumbrixDoc* wifiDoc = nullptr; // the document of the WiFi dialogs
    CLumbrixDoc* voiceDoc = nullptr;
};

namespace {
// Collects pointers into the document's list, not copies of the decoders. They hold only as long
// as the document keeps those decoders, which is why the timers compare the lists again.
std::vector<EMInfoDecoder*> DecodersOf(CLumbrixDoc& doc) {
    EmDecoderList& list = doc.EmDecoders();
    std::vector<EMInfoDecoder*> decoders;
    decoders.reserve(list.Count());
    for (size_t i = 0; i < list.Count(); ++i)
        decoders.push_back(&list.At(i));
    return decoders;
}
} // namespace

// The store exists from the start with no map function, so CurrentMap gives null until Bind is
// called.
EmPageAdapters::EmPageAdapters() : store_(std::make_unique<Store>(nullptr)), dialog_(std::make_unique<Dialog>()) {}

void EmPageAdapters::Bind(std::function<WindowMap*()> currentEmMap, std::function<QWidget*()> dialogParent) {
    // Replaces only the function inside the store, so views that already hold the store's address
    // see the new map as well.
    store_->map_ = std::move(currentEmMap);
    dialogParent_ = std::move(dialogParent);
}

void EmPageAdapters::BindGraphs(EmGraphLinks links) {
    graphLinks_ = std::move(links);
}

// Deletes dialogs that are still open. A dialog already deleted by its parent has left a null
// QPointer, and deleting null does nothing.
EmPageAdapters::~EmPageAdapters() {
    delete dialog_->window.data();
    delete dialog_->wifi.data();
    delete dialog_->voice.data();
}

EngineerViewHandle* EmPageAdapters::CreateEngineerView(CLumbrixDoc& doc) {
    auto* handle = new EngineerViewHandle;
    // Made without a parent. The frame that takes the widget becomes its parent, and DestroyView
    // goes by that to tell who deletes it.
    handle->view = new CEngineerView;
    handle->doc = &doc;
    return handle;
}

QWidget* EmPageAdapters::EngineerViewWidget(EngineerViewHandle* view) {
    return view ? view->view.data() : nullptr;
}

void EmPageAdapters::DestroyView(EngineerViewHandle* view) {
    if (!view)
        return;
    // A view no frame took goes with its handle; a frame deletes its own.
    if (view->view && !view->view->parent())
        delete view->view.data();
    delete view;
}

void EmPageAdapters::AttachSource(EngineerViewHandle* view, CLumbrixDoc& doc, int kind, int simIndex) {
    if (!view || !view->view)
        return;
    view->doc = &doc;
    view->decoders = DecodersOf(doc);
    view->simIndex = simIndex;
    // The store is lent, not handed over: the view saves and restores its scroll positions through
    // it.
    view->view->AttachSource(view->decoders, &doc.Engine().primaryDb, &doc.Engine(), kind, simIndex, store_.get());
    // The video-telephony configuration page tells the user through the
    // document, as the document's own messages do.
    CEngineerSheet* sheet = view->view->Sheet();
    // The loop condition also covers a view without a sheet. Pages of other types fail the cast
    // and are left as they are.
    for (int i = 0; sheet && i < sheet->PageCount(); ++i)
        if (auto* page = dynamic_cast<CVTConfigPage*>(sheet->Page(i)))
            page->SetMessageSink([docPtr = &doc](const std::string& text) { docPtr->Host().ShowMessage(text); });
}

void EmPageAdapters::SetSimIndex(EngineerViewHandle* view, int simIndex, int kind) {
    if (!view || !view->view)
        return;
    view->simIndex = simIndex;
    view->view->SetSimIndex(simIndex, kind);
}

void EmPageAdapters::SaveScrollPosition(EngineerViewHandle* view) {
    if (view && view->view)
        view->view->SaveScrollPosition();
}

void EmPageAdapters::RestoreScrollPosition(EngineerViewHandle* view) {
    if (view && view->view)
        view->view->RestoreScrollPosition();
}

// Brings the decoder list up to date before the tick is passed on, so the pages do not work with
// decoders the document has replaced.
void EmPageAdapters::OnTimer(EngineerViewHandle* view, int timerId) {
    if (!view || !view->view || !view->doc)
        return;
    CEngineerSheet* sheet = view->view->Sheet();
    if (!sheet)
        return;
    std::vector<EMInfoDecoder*> decoders = DecodersOf(*view->doc);
    // Compares pointers in order, so a changed count or an exchanged decoder shows up. Going from
    // one decoder to two, for example, gives each page the new list, and the SIM index is then set
    // again on the sheet.
    if (decoders != view->decoders) {
        view->decoders = std::move(decoders);
        for (int i = 0; i < sheet->PageCount(); ++i)
            sheet->Page(i)->SetDecoders(view->decoders);
        sheet->SetSimIndex(view->simIndex, sheet->PageKind());
    }
    view->view->OnTimer(timerId);
}

void EmPageAdapters::SetActivePage(EngineerViewHandle* view, int page) {
    if (!view || !view->view)
        return;
    CEngineerSheet* sheet = view->view->Sheet();
    // A page outside the sheet is ignored, and the page already in front is not set again, so the
    // call does no needless switch.
    if (sheet && page >= 0 && page < sheet->PageCount() && sheet->currentIndex() != page)
        sheet->setCurrentIndex(page);
}

// Only the first page is tried. False tells the caller that no configuration page took the record.
bool EmPageAdapters::OnGetConfigResponse(EngineerViewHandle* view, const PS_Trc_Prim& record) {
    if (!view || !view->view || !view->view->Sheet())
        return false;
    auto* page = dynamic_cast<CVTConfigPage*>(view->view->Sheet()->Page(0));
    if (!page)
        return false;
    page->OnGetConfigResponse(record);
    return true;
}

// ------------------------------------------------------------ graphs

EmGraphViewHandle* EmPageAdapters::CreateGraphView(CLumbrixDoc& doc) {
    auto* handle = new EmGraphViewHandle;
    handle->view = new CEmGraphView;
    handle->doc = &doc;
    CEmGraphView::Links links;
    links.store = store_.get();
    links.savedGraphs = graphLinks_.savedGraphs;
    links.sync = graphLinks_.sync;
    // Capturing the raw handle works because DestroyView empties the links of a graph that lives
    // on before it deletes the handle. The first argument is not needed, as only the cursor's x
    // position is passed on.
    links.cursorMoved = [this, handle](int32_t, int32_t cursorX) { PostCursor(*handle, cursorX); };
    // Set only when a document lookup is bound, because calling an empty std::function would
    // throw.
    if (graphLinks_.currentDocument)
        links.hasDocument = [current = graphLinks_.currentDocument] { return current() != nullptr; };
    handle->view->SetLinks(std::move(links));
    // PostCursor finds the other graphs through this set, so each handle stays in it until
    // DestroyView.
    graphs_.insert(handle);
    return handle;
}

QWidget* EmPageAdapters::GraphViewWidget(EmGraphViewHandle* view) {
    return view ? view->view.data() : nullptr;
}

void EmPageAdapters::DestroyView(EmGraphViewHandle* view) {
    if (!view)
        return;
    // Taken out first, so no cursor move is sent to this handle any more.
    graphs_.erase(view);
    if (view->view && !view->view->parent())
        delete view->view.data();
    else if (view->view)
        view->view->SetLinks({}); // the frame deletes it later: it calls nothing of ours
    delete view;
}

void EmPageAdapters::AttachSource(EmGraphViewHandle* view, CLumbrixDoc& doc, int simIndex, int32_t graphId) {
    if (!view || !view->view)
        return;
    view->doc = &doc;
    view->decoders = DecodersOf(doc);
    view->simIndex = simIndex;
    // An index without a decoder falls back to the first: with two decoders, SIM 1 stays 1, while
    // 2 or -1 becomes 0. The handle keeps the index as requested, and OnTimer uses that one when
    // the decoder list changes.
    const int index = simIndex >= 0 && static_cast<size_t>(simIndex) < view->decoders.size() ? simIndex : 0;
    view->view->AttachSource(view->decoders, graphId, index);
}

void EmPageAdapters::SelectDecoder(EmGraphViewHandle* view, int index) {
    if (!view || !view->view)
        return;
    view->simIndex = index;
    view->view->SelectDecoder(index);
}

void EmPageAdapters::SaveScrollPosition(EmGraphViewHandle* view) {
    if (view && view->view)
        view->view->OnStoreState();
}

void EmPageAdapters::RestoreScrollPosition(EmGraphViewHandle* view) {
    if (view && view->view)
        view->view->OnRestoreState();
}

void EmPageAdapters::OnTimer(EmGraphViewHandle* view, int timerId) {
    if (!view || !view->view || !view->doc)
        return;
    std::vector<EMInfoDecoder*> decoders = DecodersOf(*view->doc);
    // As with the pages, a changed list is handed over before the tick, here together with the SIM
    // index in one call.
    if (decoders != view->decoders) {
        view->decoders = std::move(decoders);
        view->view->SetDecoders(view->decoders, view->simIndex);
    }
    view->view->OnTimer(timerId);
}

// Sends a cursor move in one graph to the other graphs of the same document that the current
// window map shows. Without a map nothing is sent.
void EmPageAdapters::PostCursor(const EmGraphViewHandle& from, int32_t cursorX) {
    const WindowMap* map = store_->CurrentMap();
    if (!map || !from.view)
        return;
    for (EmGraphViewHandle* other : graphs_) {
        // Skips the sender, graphs of other documents, graphs whose window is gone, those with the
        // sender's view id and those the map does not show.
        if (other == &from || other->doc != from.doc || !other->view ||
            other->view->ViewId() == from.view->ViewId() || !MapShowsView(*map, other->view->ViewId()))
            continue;
        // The call is queued and runs later from the event loop, when the handle may already be
        // deleted. The lambda therefore holds its own QPointer to the window and tests it again.
        QPointer<CEmGraphView> target = other->view;
        QMetaObject::invokeMethod(
            target.data(),
            [target, cursorX] {
                if (target)
                    target->OnGraphCursor(cursorX);
            },
            Qt::QueuedConnection);
    }
}

// ------------------------------------------------------------ the dialog

namespace {
// Makes a WiFi dialog on the document's WiFi database.
template <class Dlg>
Dlg* MakeWiFiDialog(QWidget* parent, CLumbrixDoc& doc, const ReceiverRef& mainFrame, uint32_t closeMessage,
                    const std::function<void(int)>& storeInterval) {
    auto* window = new Dlg(parent);
    // Source and links are both set before OnInitDialog, so the dialog can already use them while
    // it sets itself up.
    window->SetSource(&doc.WiFiDecoder());
    WiFiDialogLinks links;
    links.storeInterval = storeInterval;
    links.message = [docPtr = &doc](const std::string& text) { docPtr->Host().ShowMessage(text); };
    // Closing only posts a message to the main frame. The dialog itself stays until CloseDialog is
    // called.
    links.onClose = [mainFrame, closeMessage] { PostMessageTo(mainFrame, closeMessage, 0, 0); };
    window->SetLinks(std::move(links));
    window->OnInitDialog();
    return window;
}
} // namespace

QWidget* EmPageAdapters::DialogWindow(EmDialog dialog) const {
    switch (dialog) {
    case EmDialog::Engineer:
        return dialog_->window.data();
    case EmDialog::WiFiEngineer:
        return dialog_->wifi.data();
    // Any other value counts as the voice driver dialog, which matches the last branch in
    // OpenDialog and CloseDialog.
    case EmDialog::WiFiVoiceDriver:
    default:
        return dialog_->voice.data();
    }
}

bool EmPageAdapters::OpenDialog(EmDialog dialog, CLumbrixDoc& doc, const ReceiverRef& mainFrame) {
    QWidget* parent = dialogParent_ ? dialogParent_() : nullptr;
    // A dialog that already exists is only shown and raised. It keeps the document it was made
    // for, and doc is used only when a new one is made.
    if (!DialogWindow(dialog)) {
        if (dialog == EmDialog::Engineer) {
            auto* window = new CEngineerDlg(parent);
            window->SetSource(DecodersOf(doc), &doc.Engine().primaryDb, &doc.Engine());
            window->SetCloseHandler([mainFrame] { PostMessageTo(mainFrame, UM_CLOSE_EM_FRAME, 0, 0); });
            window->OnInitDialog();
            dialog_->window = window;
        } else if (dialog == EmDialog::WiFiEngineer) {
            dialog_->wifi =
                MakeWiFiDialog<CWiFiEngineerDlg>(parent, doc, mainFrame, UM_CLOSE_WIFI_EM_DLG, storeInterval_);
            // Noted so that ForgetDocument can close the dialog when this document goes, since its
            // source and message link point into it.
            dialog_->wifiDoc = &doc;
        } else {
            dialog_->voice =
                MakeWiFiDialog<CWiFiVoiceDriverDlg>(parent, doc, mainFrame, UM_CLOSE_WIFI_VOICE_DLG, storeInterval_);
            dialog_->voiceDoc = &doc;
        }
    }
    QWidget* window = DialogWindow(dialog);
    window->show();
    window->raise();
    return true;
}

bool EmPageAdapters::IsDialogOpen(EmDialog dialog) const {
    return DialogWindow(dialog) != nullptr;
}

bool EmPageAdapters::IsDialogVisible(EmDialog dialog) const {
    return IsDialogOpen(dialog) && DialogWindow(dialog)->isVisible();
}

void EmPageAdapters::HideDialog(EmDialog dialog) {
    if (IsDialogOpen(dialog))
        DialogWindow(dialog)->hide();
}

void EmPageAdapters::CloseDialog(EmDialog dialog) {
    if (!IsDialogOpen(dialog))
        return;
    QWidget* window = DialogWindow(dialog);
    // Later: the close may be running in the dialog's own handler.
    if (dialog == EmDialog::Engineer) {
        // The handler is removed first so that closing down does not post another close message to
        // the main frame.
        dialog_->window->SetCloseHandler(nullptr);
        dialog_->window = nullptr;
    } else {
        // The engineer dialog is handled above, so the window is one of the two WiFi dialogs,
        // which share this base.
        auto* wifi = static_cast<WiFiDialog*>(window);
        wifi->SetLinks({});
        wifi->Detach();
        // Cleared at once, because deleteLater keeps the window alive until the event loop runs.
        // IsDialogOpen is false from here on, and OpenDialog makes a new dialog instead of showing
        // the dying one.
        if (dialog == EmDialog::WiFiEngineer)
            dialog_->wifi = nullptr;
        else
            dialog_->voice = nullptr;
    }
    window->hide();
    window->deleteLater();
}

void EmPageAdapters::ForgetDocument(CLumbrixDoc& doc) {
    // The dialog is tested before the address, as wifiDoc keeps its old value after the dialog has
    // closed.
    if (dialog_->wifi && dialog_->wifiDoc == &doc)
        CloseDialog(EmDialog::WiFiEngineer);
    if (dialog_->voice && dialog_->voiceDoc == &doc)
        CloseDialog(EmDialog::WiFiVoiceDriver);
}

void EmPageAdapters::RefreshTimerInterval(EmDialog dialog) {
    // Only the two WiFi dialogs have this interval, so a call for the engineer dialog does
    // nothing.
    if (dialog == EmDialog::WiFiEngineer && dialog_->wifi)
        dialog_->wifi->RefreshTimerInterval();
    else if (dialog == EmDialog::WiFiVoiceDriver && dialog_->voice)
        dialog_->voice->RefreshTimerInterval();
}

int EmPageAdapters::EngineerDialogActivePage() const {
    // Gives -1 when the dialog or its sheet does not exist, so the caller can tell that from page
    // 0.
    if (!dialog_->window || !dialog_->window->Sheet())
        return -1;
    return dialog_->window->Sheet()->currentIndex();
}

void EmPageAdapters::EngineerDialogOnTimer(int timerId) {
    // A tick that arrives after the dialog was closed is dropped.
    if (dialog_->window && dialog_->window->Sheet())
        dialog_->window->Sheet()->OnTimer(timerId);
}
