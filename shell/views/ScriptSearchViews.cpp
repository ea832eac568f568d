/*
 * Lets a script search three kinds of list view through one interface. Find looks up the view
 * inside the given frame, points the adapter of that kind at it and returns the adapter; the
 * caller then sets text and direction and calls SearchFrom, which hands both to the view before
 * searching. Text and direction stay in the adapter from one Find to the next until they are set
 * again. The view pointers are guarded, so once a view is deleted its adapter answers -1, 0, false
 * or an empty string.
 */
#include "ScriptSearchViews.h"

#include <QPointer>
#include <QWidget>

#include <cstdio>
#include <string>

#include "CErrorMsgView.h"
#include "CSummaryView.h"
#include "CSysTraceView.h"
#include "RowWindow.h"
#include "TraceListCore.h"
#include "WidgetSearch.h"

namespace {
// The direction flag the views take: 1 searches forward.
int DirectionFlag(bool forward) {
    return forward ? 1 : 0;
}

// The system trace and information views search alike: their parameters,
// then FindNextRow from a row.
template <class View> class ListSearch : public ScriptSearchView {
public:
    QPointer<View> view;
    void SetSearchText(const std::string& text) override { text_ = text; }
    void SetSearchForward(bool forward) override { forward_ = forward; }
    int64_t SearchFrom(int64_t start) override {
        if (!view)
            return -1;
        view->SetFindParameters(DirectionFlag(forward_), text_, 0);
        // A script's request never asks the user: no wrap question (a wrap
        // ends the search with -1) and no message box.
        return view->FindNextRow(start, false);
    }
    // Empty for every row: of the three adapters only PsSearch supplies row text.
    std::string RowText(int64_t) override { return {}; }

private:
    std::string text_;
    bool forward_ = true;
};

class SysSearch : public ListSearch<CSysTraceView> {
public:
    int64_t ItemCount() const override { return view ? view->Core().Window().Total() : 0; }
    // False tells the caller that nothing was written.
    bool WriteRows(const std::string&) override { return false; }
};

class InfoSearch : public ListSearch<CErrorMsgView> {
public:
    int64_t ItemCount() const override { return view ? view->RowCount() : 0; }
    bool WriteRows(const std::string& path) override { return view && view->SaveAllRowsToText(path, true); }
};

// Separate from ListSearch because this view takes its settings through another call and its
// FindNextRow has no second argument.
class PsSearch : public ScriptSearchView {
public:
    QPointer<CSummaryView> view;
    void SetSearchText(const std::string& text) override { text_ = text; }
    void SetSearchForward(bool forward) override { forward_ = forward; }
    int64_t ItemCount() const override { return view ? view->RowTotal() : 0; }
    int64_t SearchFrom(int64_t start) override {
        if (!view)
            return -1;
        view->SetFindSettings(DirectionFlag(forward_), text_);
        return view->FindNextRow(start);
    }
    std::string RowText(int64_t row) override { return view ? view->RowSavedText(row) : std::string(); }
    bool WriteRows(const std::string&) override { return false; }

private:
    std::string text_;
    bool forward_ = true;
};

} // namespace

struct ScriptSearchViews::Adapters {
    SysSearch sys;
    PsSearch ps;
    InfoSearch info;
};

ScriptSearchViews::ScriptSearchViews() : adapters_(std::make_unique<Adapters>()) {}
// Defaulted here, where Adapters is complete, because unique_ptr needs the full type to delete it.
ScriptSearchViews::~ScriptSearchViews() = default;

ScriptSearchView* ScriptSearchViews::Find(ScriptView kind, QWidget* frame) {
    // Returns before any adapter is touched, so one handed out earlier keeps its view.
    if (!frame)
        return nullptr;
    switch (kind) {
    case ScriptView::SystemTrace:
        // The adapter is shared by all calls of this kind: a pointer returned earlier now works on
        // this frame's view, or on none if the frame has no such view.
        adapters_->sys.view = FindWidgetOf<CSysTraceView>(frame);
        return adapters_->sys.view ? &adapters_->sys : nullptr;
    case ScriptView::PsIntegrated:
        adapters_->ps.view = FindWidgetOf<CSummaryView>(frame);
        return adapters_->ps.view ? &adapters_->ps : nullptr;
    case ScriptView::Information:
        adapters_->info.view = FindWidgetOf<CErrorMsgView>(frame);
        return adapters_->info.view ? &adapters_->info : nullptr;
    }
    // Reached only for a value outside the three kinds.
    return nullptr;
}
