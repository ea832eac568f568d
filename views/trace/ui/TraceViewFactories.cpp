#include "TraceViewFactories.h"

#include "CCommentChildFrame.h"
#include "CCommentDlg.h"
#include "CL1TraceView.h"
#include "CSysTraceView.h"
#include "DocumentCommentRecords.h"
#include "DocumentTraceSources.h"
#include "ControlChooser.h"
#include <QFileDialog>
#include "LogFormatVersion.h"
#include "LumbrixDoc.h"
#include "LumbrixTran.h"
#include "L1TraceGroupTable.h"
#include "DecodedRecords.h"
#include "TraceListCore.h"

TraceDocumentAccess DocumentAccessOf(CLumbrixDoc& doc) {
    TraceDocumentAccess a;
    CLumbrixDoc* d = &doc;
    a.loggingState = [d] { return d->Host().LoggingState(); };
    a.readOnly = [d] { return d->IsReadOnly(); };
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
    a.simCount = doc.SimCount();
    a.database = &doc.Engine().primaryDb;
    return a;
}

namespace {
// The comment dialog and the comment frame of the document, unless the
// program gives its own.
TraceViewServices WithCommentHooks(TraceViewServices services, CLumbrixDoc& doc) {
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

void DetachDocumentView(QWidget* view) {
    if (auto* l1 = dynamic_cast<CL1TraceView*>(view))
        l1->DetachDocument();
    else if (auto* sys = dynamic_cast<CSysTraceView*>(view))
        sys->DetachDocument();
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
        dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        dialog.setNameFilters({QStringLiteral("Text file (*.txt)"), QStringLiteral("All files (*.*)")});
        if (GetControlChooser().RunDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::string();
        return dialog.selectedFiles().first().toStdString();
    };
    auto* frame = new CCommentChildFrame(std::move(context), parent);
    frame->Adopt(std::make_unique<DocumentCommentRecords>(doc, nullptr));
    return frame;
}
