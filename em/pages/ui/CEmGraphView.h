#pragma once
// The engineering-mode graph: chosen values of one decoder's history plotted
// against time, a cursor that reads every label's value and moves the other
// graphs and views to its moment, zoom, scrolling, and the x axis in frame
// numbers or local time. The model (EmGraphModel) does the arithmetic; under
// the decoder's lock the view only brings its own copy of the plotted items'
// samples up to date (the samples that came since the last painting), then
// builds the scene from the copy and paints it into an off-screen image
// without the lock.
//
//   auto* view = new CEmGraphView;
//   view->SetLinks(links);                     // store, saved graphs, sync, peers
//   view->AttachSource(decoders, 0x10000, 0);  // restores its saved state later
//   view->OnTimer(122);                        // every 500 ms
#include <QAbstractScrollArea>
#include <QImage>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "EmGraphModel.h"
#include "EmHistoryMap.h"

class CEmGraphConfigDlg;
class EMInfoDecoder;
class EmScrollStore;
class QMenu;
class TraceSyncSender;

class CEmGraphView : public QAbstractScrollArea {
public:
    // Commands of the context menu "EMGRAPH".
    static constexpr int kCmdScroll = 40312;
    static constexpr int kCmdAddRemove = 40313;
    static constexpr int kCmdTime = 40441;
    static constexpr int kCmdLocalTime = 40442;
    // Messages: restore (0x485) and store (0x486) the state, and the cursor
    // of another graph.
    static constexpr int kRestoreStateMessage = 0x485;
    static constexpr int kStoreStateMessage = 0x486;
    static constexpr int UM_EM_GRAPH_CURSOR = 0x468;

    // What the program gives the view.
    struct Links {
        EmScrollStore* store = nullptr;                          // scroll positions per view id
        std::map<int32_t, EmGraphConfig>* savedGraphs = nullptr; // items and zoom per view id
        TraceSyncSender* sync = nullptr;                         // the other views follow the cursor
        // The cursor moved by a click: post it to the other shown graphs.
        std::function<void(int32_t viewId, int32_t cursorX)> cursorMoved;
        // Refreshes happen only while there is a current document.
        std::function<bool()> hasDocument;
        // The database is for TDD (the dialog's items); null: the target feature.
        std::function<bool()> tdd;
    };

    explicit CEmGraphView(QWidget* parent = nullptr);
    ~CEmGraphView() override;

    static const EmGraphTableEntry* GetItem(int32_t id) { return EmGraphFindItem(id); }

    void SetLinks(Links links);
    // Binds decoder index of the list (a valid index) and posts the restore.
    void AttachSource(std::vector<EMInfoDecoder*> decoders, int32_t viewId, int index);
    // A new list of the document's decoders (a log opened into it), showing
    // decoder index; nothing is restored.
    void SetDecoders(std::vector<EMInfoDecoder*> decoders, int index);
    // The decoder of the SIM switched to: the graph plots its history (none
    // outside the list); items, styles and zoom stay, label states go.
    void SelectDecoder(int index);
    EMInfoDecoder* Decoder() const { return decoder_; }
    int32_t ViewId() const { return viewId_; }

    // 0x485, 0x486, UM_EM_GRAPH_CURSOR (returns 1), WM_TIMER.
    int OnRestoreState();
    int OnStoreState();
    int OnGraphCursor(int32_t cursorX);
    void OnTimer(int timerId);
    void Refresh();

    // The main window's Zoom in and Zoom out.
    void ZoomIn();
    void ZoomOut();
    // The context menu's commands.
    void OnCommand(int id);
    // The context menu (the first submenu of "EMGRAPH"), checked as now.
    QMenu* MakeContextMenu(QWidget* parent);

    // Runs the Add/Remove dialog (tests put their own answer in).
    using DialogRunner = std::function<bool(CEmGraphConfigDlg&)>;
    void SetDialogRunner(DialogRunner runner) { dialogRunner_ = std::move(runner); }
    void RunAddRemove();

    // One painting of the client area.
    QImage Render(const QSize& size);
    EmGraphModel& Model() { return model_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    template <class F> bool WithHistory(F&& f) const;
    void OnLeftButton(int32_t x, int32_t y);
    void ScrollAction(Qt::Orientation orientation, int action);
    void SyncBars();
    void Relayout(bool keepXStart);

    std::vector<EMInfoDecoder*> decoders_;
    EMInfoDecoder* decoder_ = nullptr;
    bool bound_ = false; // AttachSource ran
    int32_t viewId_ = 0;
    EmGraphModel model_;
    EmHistoryCopy plotted_; // the plotted items' samples (painting only)
    Links links_;
    DialogRunner dialogRunner_;
    bool syncingBars_ = false;
};
