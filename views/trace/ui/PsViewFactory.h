#pragma once
// Making the PS log windows of a document. The document's PS view state (its
// PS record source and view context, with the document's own hooks bound)
// is made with the first view and kept until ReleasePsViews; the program
// sets the further hooks (shell windows, sync switch, dialogs of other
// parts) on PsViewsOf(doc).Hooks() once.
//
//   CPSChildFrame* frame = CreatePsView(doc, settings, key, mdiArea);
//   frame->SetTitle(name);  // "Primitive Log : name"
#include <cstdint>

class CLumbrixDoc;
class CPSChildFrame;
class PsViewContext;
class QWidget;
class RegData;
class TraceListHost;

// The PS view context of the document (made on first use).
PsViewContext& PsViewsOf(CLumbrixDoc& doc, RegData& settings);
// The document closes: its context goes (after its last PS view).
void ReleasePsViews(CLumbrixDoc& doc);

// A PS log frame of the view key (-1 every record, -50 TracePeer, module
// ids, filter keys -21..-2, find-all results from -100 down).
CPSChildFrame* CreatePsView(CLumbrixDoc& doc, RegData& settings, int32_t moduleKey, QWidget* parent = nullptr,
                            TraceListHost* host = nullptr);
CPSChildFrame* CreatePsView(PsViewContext& context, int32_t moduleKey, QWidget* parent = nullptr,
                            TraceListHost* host = nullptr);
