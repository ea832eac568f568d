#pragma once
// The real list views in the frames of the document templates: the layer-1
// trace, the system trace and the PS log. Each frame holds an adapter, the
// document's DocViewWindow, whose widget contains the view of the key the
// document gives it (the view is made, or made anew, when the key is set)
// and passes the document's row, scroll, repaint and cache operations on to
// the view.
//
//   RegisterTraceViewMakers(views.Factory());
//   ...
//   ReleaseTraceViews(doc);   // the document closes: its views go first
//
// The adapters are the views of the document's tables as the main frame's
// distribution of sync records finds them (SyncTokenReceiver); the views
// they make send their tokens and report their positions through the links
// the program sets once (SetTraceViewLinks).
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "CallerAddressTypes.h"
#include "DocViewWindow.h"
#include "TraceSyncToken.h"
#include "TraceViewTypes.h"

class CLumbrixDoc;
class CTraceListView;
class ViewFactory;
struct PsViewHooks;
struct TraceViewServices;

// What every trace view the adapters make is given: the application's sync
// switch and the main frame's navigation history.
struct TraceViewLinks {
    TraceSyncSender* sync = nullptr;
    std::function<void(const TracePosition& position)> reportPosition;
    std::function<void()> recordNavigation;
    // The system trace's "Convert the Caller Address" (40354): the dialog,
    // the main frame's conversion of the record with the chosen database,
    // and the remembered option.
    std::function<CallerAddressResult(const CallerAddressRequest& request)> runCallerAddressDialog;
    std::function<void(int64_t record, const std::string& dbgInfoPath)> convertCallerAddress;
    int32_t* callerAddressOption = nullptr;
    // The document's event view follows the main layer-1 view's selection.
    std::function<void(CLumbrixDoc& doc, int64_t row)> eventView;
    // The rest the program gives a document's views (result windows, find
    // by filter, panels, settings): filled in before a view is made; parts
    // already set stay.
    std::function<void(CLumbrixDoc& doc, TraceViewKind kind, TraceViewServices& services)> completeServices;
    std::function<void(CLumbrixDoc& doc, PsViewHooks& hooks)> completePsHooks;
};
void SetTraceViewLinks(const TraceViewLinks& links);
const TraceViewLinks& GetTraceViewLinks();

class TraceViewAdapter : public QWidget, public DocViewWindow, public SyncTokenReceiver {
public:
    ~TraceViewAdapter() override;
    TraceViewAdapter(const TraceViewAdapter&) = delete;
    TraceViewAdapter& operator=(const TraceViewAdapter&) = delete;

    // The view inside (null before a key with a view, after the release).
    QWidget* InnerView() const { return view_.data(); }
    // Its list.
    CTraceListView* List() const;
    CLumbrixDoc* Document() const { return doc_; }
    // The document closes: the view goes now and no other is made.
    void ReleaseView();

    QWidget* Widget() override { return this; }
    void SetViewKey(int32_t key) override;
    void SetViewTitle(const std::string& title) override;
    void SetListFont(const QFont& font) override;
    int64_t RowCount() const override;
    void SetRowCount(int64_t rows) override;
    void ScrollToEnd() override;
    // Its frame closes: a search the view runs ends.
    void EndSearches();
    // A main-menu command for the active view (Find, Find by Filter, Go
    // To, Find Next / Previous); false when the view does not take it.
    virtual bool RunViewCommand(int id);
    void Repaint() override;
    void ClearCache() override;
    // The view inside follows the token (its own sync guard applies).
    void OnSyncToken(const TraceSyncToken& token) override;

protected:
    TraceViewAdapter(CLumbrixDoc& doc, QWidget* parent);
    // The view of the key (null when the kind has none for it) and its list.
    struct Made {
        QWidget* view = nullptr;
        CTraceListView* list = nullptr;
    };
    virtual Made MakeView(CLumbrixDoc& doc, int32_t key) = 0;
    virtual void ApplyTitle(const std::string& title) = 0;
    virtual void FollowToken(QWidget* view, const TraceSyncToken& token) = 0;

private:
    void DropView();

    CLumbrixDoc* doc_;
    QPointer<QWidget> view_;
    CTraceListView* list_ = nullptr;
    std::string title_;
    std::unique_ptr<QFont> font_;
};

// Layer-1 keys 2 and above.
class L1TraceViewAdapter : public TraceViewAdapter {
public:
    explicit L1TraceViewAdapter(CLumbrixDoc& doc, QWidget* parent = nullptr)
        : TraceViewAdapter(doc, parent) {}

protected:
    Made MakeView(CLumbrixDoc& doc, int32_t key) override;
    void ApplyTitle(const std::string& title) override;
    void FollowToken(QWidget* view, const TraceSyncToken& token) override;
};

// System-trace keys 0 and above.
class SysTraceViewAdapter : public TraceViewAdapter {
public:
    explicit SysTraceViewAdapter(CLumbrixDoc& doc, QWidget* parent = nullptr)
        : TraceViewAdapter(doc, parent) {}

protected:
    Made MakeView(CLumbrixDoc& doc, int32_t key) override;
    void ApplyTitle(const std::string& title) override;
    void FollowToken(QWidget* view, const TraceSyncToken& token) override;
};

// Every PS key; the view is the PS frame (list above detail pane).
class PsLogViewAdapter : public TraceViewAdapter {
public:
    explicit PsLogViewAdapter(CLumbrixDoc& doc, QWidget* parent = nullptr) : TraceViewAdapter(doc, parent) {}
    void SetColumnWidth(int column, int width) override;
    int ColumnWidth(int column) const override;
    // The detail pane: emptied, and its codec binding follows the library.
    void ClearDetail() override;
    void ReleaseDetailDecoders() override;
    void SetDetailHeaderWidths(const std::vector<int32_t>& widths) override;
    void RebindDetailDecoders() override;

protected:
    Made MakeView(CLumbrixDoc& doc, int32_t key) override;
    void ApplyTitle(const std::string& title) override;
    void FollowToken(QWidget* view, const TraceSyncToken& token) override;
};

// The information view (key 1): the document tells it its row count only.
class CErrorMsgView;
class InfoViewAdapter : public TraceViewAdapter {
public:
    explicit InfoViewAdapter(CLumbrixDoc& doc, QWidget* parent = nullptr) : TraceViewAdapter(doc, parent) {}
    CErrorMsgView* View() const;
    int64_t RowCount() const override;
    void SetRowCount(int64_t rows) override;
    void DeleteAllRows() override { SetRowCount(0); }
    void ScrollToEnd() override;
    void Repaint() override;
    void ClearCache() override;
    void SetListFont(const QFont& font) override;
    bool RunViewCommand(int id) override;

protected:
    Made MakeView(CLumbrixDoc& doc, int32_t key) override;
    void ApplyTitle(const std::string& title) override;
    void FollowToken(QWidget* view, const TraceSyncToken& token) override;
};

// The makers of the kinds (the three lists, the information view, the
// comment frame).
void RegisterTraceViewMakers(ViewFactory& factory);
// The exception record viewer on the target tools.
class TargetToolServices;
// tools: the program's target tools when a frame is made.
void RegisterExceptionViewMaker(ViewFactory& factory, std::function<TargetToolServices&()> tools);
// Deleting a comment repaints every open view that marks comments: the shown
// PS views, the layer-1 views, the system-trace and information views.
void RepaintCommentMarkingViews(CLumbrixDoc& doc);
// Every adapter of the document lets go of its view, then the document's
// PS view state goes.
void ReleaseTraceViews(CLumbrixDoc& doc);
