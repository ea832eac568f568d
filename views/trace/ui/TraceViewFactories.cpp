/*
 * Wires a document to its views: each factory fills a context with callbacks and pointers into the
 * document, builds the view or frame from it, then hands over the source object the view reads
 * through. Callbacks given by the program take precedence in the two trace views, and the
 * document's own fill the gaps. Since the contexts hold plain pointers to the document and its
 * parts, the document has to outlive them or be detached with DetachDocumentView.
 */
#include "TraceViewFactories.h"

#include "CCommentChildFrame.h"
#include "CCommentDlg.h"
#include "CErrorMsgView.h"
#include "DocumentInfoSource.h"
#include "CL1TraceView.h"
#include "CSysTraceView.h"
#include "DocumentCommentRecords.h"
#include "DocumentTraceSources.h"
#include "ControlChooser.h"
#include <QFileDialog>
#include "LogFormatVersion.h"
#include "LumbrixDoc.h"
#include "PsDocRecordSource.h"
#include "PsRowFormat.h"
#include "LumbrixTran.h"
#include "L1TraceGroupTable.h"
#include "DecodedRecords.h"
#include "TraceListCore.h"

// The lambdas ask the document at the time of each call, so state such as logging or read-only is
// current whenever a view checks it. They capture the plain pointer d and do not keep the document
// alive.
TraceDocumentAccess DocumentAccessOf(CLumbrixDoc& doc) {
    TraceDocumentAccess a;
    CLumbrixDoc* d = &doc;
    a.loggingState = [d] { return d->Host().LoggingState(); };
    a.readOnly = [d] { return d->IsReadOnly(); };
    // Captures nothing, because this version is asked of a free function and not of the document.
    a.hasLocalTime = [] { return LogFormatVersion().IsAtLeast(3, 3); };
    a.canSaveRange = [d] { return d->IsLogVersionAtLeast33() == 1; };
    a.canAdjustLocalTime = [d] { return d->Container().FrameStored(); };
    a.autoScroll = [d](int32_t key) { return d->ViewStates().GetScroll(key); };
    a.toggleScroll = [d](int32_t key) { d->ViewStates().ToggleScroll(key); };
    a.saveRangeAsLog = [d](int kind, int64_t first, int64_t last, FileTime start, FileTime end) {
        return d->SaveRangeAsLmg(kind, first, last, start, end);
    };
    a.saveSelectedAsLog = [d](int kind, const std::vector<int32_t>& records) {
        return d->SaveSelectedAsLmg(kind, records, std::string());
    };
    a.adjustLocalTime = [d](int64_t offset) { d->AdjustLocalTime(offset); };
    a.setModified = [d] { d->SetModifiedFlag(true); };
    a.comments = &doc.Comments();
    // Evaluated once here, unlike the callbacks above: a later change of the document's count does
    // not reach an access object already made.
    a.simCount = doc.SimCount();
    a.database = &doc.Engine().primaryDb;
    return a;
}

namespace {
// The comment dialog and the comment frame of the document, unless the
// program gives its own.
TraceViewServices WithCommentHooks(TraceViewServices services, CLumbrixDoc& doc) {
    // The services come in by value, so filling in the missing hooks changes this view's copy and
    // leaves the caller's object as it was.
    CommentTable* table = &doc.Comments();
    if (!services.editComment) {
        services.editComment = [table](const std::string& recordText, std::string& text) {
            return CCommentDlg::Run(table, recordText, text, nullptr);
        };
    }
    if (!services.commentsChanged)
        services.commentsChanged = [table] { CCommentChildFrame::UpdateFramesOf(table, -1); };
    return services;
}
} // namespace

CL1TraceView* CreateL1TraceView(CLumbrixDoc& doc, int key, QWidget* parent,
                                const TraceViewServices& services) {
    // The local shared pointer keeps the source alive while the view is constructed on
    // source->Source(); Adopt then gives the view its own share, so the source outlasts this
    // function.
    auto source = std::make_shared<DocumentL1Source>(doc, services.filters);
    TraceViewContext context;
    context.services = WithCommentHooks(services, doc);
    // The post-process submenu hands the run to the document.
    if (!context.services.runL1PostProcess) {
        CLumbrixDoc* d = &doc;
        context.services.runL1PostProcess = [d](int id) { d->RunL1PostProcessCommand(static_cast<unsigned>(id)); };
    }
    // The description of a trace line: its definition's comment in the
    // document's layer-1 trace groups.
    if (!context.services.describeL1) {
        // Holding the table and not a found definition means the lookup is made for each record
        // when its description is wanted. A record without a definition gets an empty text.
        const L1TraceGroupTable* groups = &doc.Engine().l1Groups;
        context.services.describeL1 = [groups](const L1_Trace& record) {
            const L1TraceDef* def = groups->DefinitionAt(record.moduleId, record.messageId);
            return def ? def->comment : std::string();
        };
    }
    context.document = DocumentAccessOf(doc);
    auto* view = new CL1TraceView(source->Source(), key, std::move(context), nullptr, parent);
    view->Adopt(source);
    return view;
}

// Same order as for layer 1: source, context, view, then Adopt. Only the comment hooks are filled
// in here, and the frame list settings go to the source, not to the view.
CSysTraceView* CreateSysTraceView(CLumbrixDoc& doc, int key, QWidget* parent,
                                  const TraceViewServices& services, const SysFrameListSettings& frames) {
    auto source = std::make_shared<DocumentSysSource>(doc, frames, services.filters);
    TraceViewContext context;
    context.services = WithCommentHooks(services, doc);
    context.document = DocumentAccessOf(doc);
    auto* view = new CSysTraceView(source->Source(), key, std::move(context), nullptr, parent);
    view->Adopt(source);
    return view;
}

// Takes just the filters and the last criterion from the optional services; the comment hooks are
// built here in any case. A null services pointer leaves those two members at their defaults.
CErrorMsgView* CreateInfoView(CLumbrixDoc& doc, QWidget* parent, TraceSyncSender* sync,
                              const TraceViewServices* services) {
    InfoViewContext context;
    context.document = DocumentAccessOf(doc);
    if (services) {
        context.filters = services->filters;
        context.lastCriterion = services->lastCriterion;
    }
    CLumbrixDoc* d = &doc;
    CommentTable* table = &doc.Comments();
    context.sync = sync;
    context.comments = table;
    // Read once while the view is made, whereas the readOnly callback in context.document asks the
    // document again on each call.
    context.readOnly = doc.IsReadOnly();
    context.editComment = [table](const std::string& recordText, std::string& text) {
        return CCommentDlg::Run(table, recordText, text, nullptr);
    };
    context.commentsChanged = [table] { CCommentChildFrame::UpdateFramesOf(table, -1); };
    context.autoScroll = [d] { return d->ViewStates().GetScroll(CErrorMsgView::kViewId) != 0; };
    context.toggleScroll = [d] { d->ViewStates().ToggleScroll(CErrorMsgView::kViewId); };
    context.askSavePath = [] {
        QFileDialog dialog(nullptr, QStringLiteral("Save As"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setNameFilters({QStringLiteral("Text file (*.txt)"), QStringLiteral("All files (*.*)")});
        // Cancelling and accepting without a file both give an empty string, which callers have to
        // take as no path chosen. The test for an empty list also protects first() below.
        if (GetControlChooser().RunDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::string();
        return dialog.selectedFiles().first().toStdString();
    };
    auto* view = new CErrorMsgView(std::move(context), parent);
    view->Adopt(std::make_shared<DocumentInfoSource>(doc.Hub().GetInfoDB()));
    return view;
}

// The concrete type is found by dynamic_cast, so a null pointer or a widget of another class is
// quietly ignored. A new kind of document view needs its own branch here.
void DetachDocumentView(QWidget* view) {
    if (auto* info = dynamic_cast<CErrorMsgView*>(view)) {
        info->DetachDocument();
        return;
    }
    if (auto* l1 = dynamic_cast<CL1TraceView*>(view))
        l1->DetachDocument();
    else if (auto* sys = dynamic_cast<CSysTraceView*>(view))
        sys->DetachDocument();
}

namespace {
// The comment file's records, their PS lines named from the document's
// database as the PS log names them.
class NamedCommentRecords : public DocumentCommentRecords {
public:
    // The base class is initialised before names_, so names.get() is read while the parameter
    // still owns the source. Moving it afterwards does not change the address the base received.
    NamedCommentRecords(CLumbrixDoc& doc, std::shared_ptr<PsDocRecordSource> names)
        : DocumentCommentRecords(doc, names.get()), names_(std::move(names)) {}

private:
    // Shares ownership of the source whose plain pointer was passed to the base class.
    std::shared_ptr<PsDocRecordSource> names_;
};
} // namespace

uint32_t PsCommentRowColor(PsRecordSource& source, const RegData& settings, const CommentItem& item) {
    PS_Trc_Prim record;
    // A read that returns false and one that throws a standard exception end alike with 0, so one
    // bad record does not stop the rest of the list from being painted.
    try {
        if (!source.ReadRecord(item.index, record))
            return 0;
    } catch (const std::exception&) {
        return 0; // a damaged record is drawn white
    }
    PsRowFormatter formatter(source);
    return formatter.RowColor(record, MakePsFormatOptions(settings, false, -1));
}

CCommentChildFrame* CreateCommentFrame(CLumbrixDoc& doc, TraceSyncSender* sync, std::function<void()> repaint,
                                       QWidget* parent) {
    CommentFrameContext context;
    CLumbrixDoc* d = &doc;
    context.table = &doc.Comments();
    context.sync = sync;
    context.setModified = [d] { d->SetModifiedFlag(true); };
    context.repaintMarkingViews = std::move(repaint);
    context.askFile = [](bool save) {
        QFileDialog dialog(nullptr, save ? QStringLiteral("Save As") : QStringLiteral("Open"));
        dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        // Saving may name a file that does not exist yet, while opening accepts existing ones
        // only.
        dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        dialog.setNameFilters({QStringLiteral("Text file (*.txt)"), QStringLiteral("All files (*.*)")});
        if (GetControlChooser().RunDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::string();
        return dialog.selectedFiles().first().toStdString();
    };
    // PS comments take the row colours and names of the PS log.
    auto psSource = std::make_shared<PsDocRecordSource>(doc);
    // Kept as a pointer, so each colour request formats with the settings as they are then, not as
    // they were when the frame was made.
    const RegData* settings = &doc.Host().Settings();
    // The callback and the comment records below share one PS source, which lives until the last
    // of the two lets go.
    context.psRowColor = [psSource, settings](const CommentItem& item) {
        return PsCommentRowColor(*psSource, *settings, item);
    };
    auto* frame = new CCommentChildFrame(std::move(context), parent);
    frame->Adopt(std::make_unique<NamedCommentRecords>(doc, psSource));
    return frame;
}
