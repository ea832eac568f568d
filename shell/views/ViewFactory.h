#pragma once
// Where the frames of the document templates and of the auxiliary windows
// get their contents: one maker per kind. Every kind starts with a stand-in
// (a placeholder list for the list templates, a caption for the auxiliary
// windows); a view plugs its real content in with Register, and nothing else
// of the frame mechanism changes:
//
//   shell.Views().Factory().Register(FrameKind::Comments, [](CLumbrixDoc& doc) {
//       auto* view = new CCommentView(doc);
//       return FrameContent{view, nullptr};
//   });
#include <functional>
#include <map>

#include "DocViewWindow.h"

class CLumbrixDoc;
class QWidget;

enum class FrameKind {
    // The document's list templates.
    SysTrace,
    Information,
    L1Trace,
    PsLog,
    L2Copro,
    // The auxiliary windows.
    EventView,
    Msc,
    Comments,
    Statistics,
    Exception,
    TxPower,
    SleepMode,
};
FrameKind FrameKindOf(DocViewTemplate kind);

// What goes into a frame: its client widget and, for the list templates, the
// document's view inside it. A null widget: the frame cannot be made.
struct FrameContent {
    QWidget* widget = nullptr;
    DocViewWindow* view = nullptr;
};
using FrameContentMaker = std::function<FrameContent(CLumbrixDoc& doc)>;

class ViewFactory {
public:
    ViewFactory();

    // The kind's content from now on; a null maker: the kind has no
    // template (its frames cannot be made).
    void Register(FrameKind kind, FrameContentMaker maker);
    bool HasTemplate(FrameKind kind) const;
    // New content of the kind ({} when it has no template or the maker failed).
    FrameContent Make(FrameKind kind, CLumbrixDoc& doc) const;

private:
    std::map<FrameKind, FrameContentMaker> makers_;
};
