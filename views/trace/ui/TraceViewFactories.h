#pragma once
// The layer-1 and system trace views of a document, for the code that puts
// views into frames and worksheets:
//
//   QWidget* view = CreateL1TraceView(doc, 2, frame, services);   // "L1 Trace"
//   QWidget* sys = CreateSysTraceView(doc, 0, frame, services);   // "Sys Trace"
//
// Each view reads the document's stores and view index maps through its own
// source object, which it keeps; closing the view (deleting the widget)
// stops its find workers first. The document must outlive its views: close
// them (or call DetachDocumentView) before the document goes.
//
// Keys: layer-1 2 (complete trace), 3..22 (filter views), 99, 23 and above
// (find-all results, opened through services.showResultView); system trace
// 0 (whole trace), 100 and above (find-all results).
#include <QWidget>

#include <functional>

#include "SysTraceText.h"
#include "TraceViewContext.h"

class CLumbrixDoc;
class CL1TraceView;
class CSysTraceView;

// The document parts of a view's context.
TraceDocumentAccess DocumentAccessOf(CLumbrixDoc& doc);

CL1TraceView* CreateL1TraceView(CLumbrixDoc& doc, int key, QWidget* parent,
                                const TraceViewServices& services = {});
CSysTraceView* CreateSysTraceView(CLumbrixDoc& doc, int key, QWidget* parent,
                                  const TraceViewServices& services = {},
                                  const SysFrameListSettings& frames = {});

// The document's comment frame: its comment table, the comment file over its
// stores, the file dialogs; repaint: every view that marks comments.
class CCommentChildFrame;
class PsRecordSource;
class RegData;
struct CommentItem;
// The row colour of a PS comment as the PS log colours its record (0: white).
uint32_t PsCommentRowColor(PsRecordSource& source, const RegData& settings, const CommentItem& item);
CCommentChildFrame* CreateCommentFrame(CLumbrixDoc& doc, TraceSyncSender* sync, std::function<void()> repaint,
                                       QWidget* parent = nullptr);

// The information view of a document (view id 1) over its information
// store, with its comments, comment dialog and auto-scroll flag.
class CErrorMsgView;
// services: the program's find by filter and last criterion (optional).
CErrorMsgView* CreateInfoView(CLumbrixDoc& doc, QWidget* parent, TraceSyncSender* sync = nullptr,
                              const TraceViewServices* services = nullptr);

// The document closes while the view stays (a frame closing later): the
// view's workers stop and it shows nothing more.
void DetachDocumentView(QWidget* view);
