/*
 * Keeps one bundle of view state for a document in a map keyed by the document's address, and
 * builds frames on the context inside it. Frames are given that context by reference, so the
 * bundle must outlive them. It must also be released when its document goes, or a later document
 * at the same address would be handed the old state.
 */
#include "PsViewFactory.h"

#include <QCoreApplication>
#include <QPointer>

#include <map>
#include <memory>

#include "CCommentChildFrame.h"
#include "CCommentDlg.h"
#include "CDBWarningDlg.h"
#include "CPSChildFrame.h"
#include "PsDocRecordSource.h"
#include "LumbrixDoc.h"
#include "PsViewContext.h"
#include "TablePsComments.h"

namespace {

// Member order matters: context is built from source, so source is declared before it and
// destroyed after it.
struct PsDocumentViews {
    PsDocumentViews(CLumbrixDoc& doc, RegData& settings)
        : source(doc), context(source, settings), comments(doc.Comments()) {
        // Runs first, so the hooks assigned below win if it sets the same ones.
        BindPsDocumentHooks(context, doc);
        // The document's comments, edited through the comment dialog and
        // shown in its comment frame.
        context.SetComments(&comments);
        CommentTable* table = &doc.Comments();
        context.Hooks().runCommentDialog = [table](std::string& text) {
            return CCommentDlg::Run(table, std::string(), text, nullptr);
        };
        context.Hooks().updateCommentFrame = [table] { CCommentChildFrame::UpdateFramesOf(table, -1); };
        // The document's "Database Warning" window, until the program gives
        // the one it shares with the other views.
        PsViewHooks& hooks = context.Hooks();
        // Capturing this is sound because the map holds the bundle by unique_ptr, so its address
        // stays the same.
        hooks.showDatabaseWarning = [this] {
            if (!warning) {
                // Closing deletes the window and the QPointer turns null, so the next warning
                // makes a new one.
                warning = new CDBWarningDlg(ReceiverRef());
                warning->setAttribute(Qt::WA_DeleteOnClose, true);
            }
            warning->show();
        };
        hooks.databaseWarningOpen = [this] { return warning && warning->isVisible(); };
    }
    // The registry is static: a bundle not released by then is destroyed at program exit, possibly
    // after the application object.
    ~PsDocumentViews() {
        // A window only while the application still lives.
        if (QCoreApplication::instance())
            delete warning.data();
    }
    PsDocRecordSource source;
    PsViewContext context;
    TablePsComments comments;
    QPointer<CDBWarningDlg> warning;
};

// User-interface thread only.
std::map<CLumbrixDoc*, std::unique_ptr<PsDocumentViews>>& Registry() {
    static std::map<CLumbrixDoc*, std::unique_ptr<PsDocumentViews>> registry;
    return registry;
}

} // namespace

PsViewContext& PsViewsOf(CLumbrixDoc& doc, RegData& settings) {
    // A new document gets a null entry here, filled just below; settings matters only in that
    // first call.
    std::unique_ptr<PsDocumentViews>& views = Registry()[&doc];
    if (!views)
        views = std::make_unique<PsDocumentViews>(doc, settings);
    return views->context;
}

void ReleasePsViews(CLumbrixDoc& doc) {
    Registry().erase(&doc);
}

CPSChildFrame* CreatePsView(PsViewContext& context, int32_t moduleKey, QWidget* parent, TraceListHost* host) {
    return new CPSChildFrame(context, moduleKey, host, parent);
}

CPSChildFrame* CreatePsView(CLumbrixDoc& doc, RegData& settings, int32_t moduleKey, QWidget* parent,
                            TraceListHost* host) {
    return CreatePsView(PsViewsOf(doc, settings), moduleKey, parent, host);
}
