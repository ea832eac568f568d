#pragma once
// The message sequence chart window: MscLayout (charts/) with its own two
// scroll bars (40044 horizontal, 40045 vertical), the mouse (click an arrow:
// the PS log view shows its record; drag a module box onto another column:
// the two swap), the hover line and the full-name tip, zoom, copy as an
// image, and the find (CMscFindDlg and MscFindWorker; F3 and Shift+F3 repeat
// it). Everything is painted off screen and the image put on the window.
//
//   MscDocRowSource rows(doc);
//   CMscView view(rows, &settings);
//   view.syncPsView = [](int32_t record) { ...the PS log view shows it... };
//   view.Reload();                 // the document re-filtered its records
//   view.GoToRecord(record);       // view synchronisation, item 1
//
// The find runs on a worker the view owns: one at a time, its questions and
// result come back to this thread, and destroying the view aborts and joins
// it first.
#include <QImage>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "BlockDragDrop.h"
#include "MscFind.h"
#include "MscLayout.h"

class QScrollBar;
class RegData;

class CMscView : public QWidget {
public:
    static constexpr int kHScrollId = 40044;
    static constexpr int kVScrollId = 40045;
    // The commands the view handles.
    static constexpr int kCmdCopy = 57634;
    static constexpr int kCmdFind = 57636;
    static constexpr int kCmdFindNext = 40022;
    static constexpr int kCmdFindPrevious = 40056;
    static constexpr int kCmdZoomIn = 2020;
    static constexpr int kCmdZoomOut = 32771;
    static constexpr const char* kDropFailed = "Drop failed.";

    // settings: the application's find history and column flags (null: none).
    explicit CMscView(MscRowSource& rows, RegData* settings = nullptr, QWidget* parent = nullptr);
    ~CMscView() override;

    MscLayout& Layout() { return layout_; }
    BlockDragDrop& DragDrop() { return dnd_; }

    // The PS log view shows the record (CMscView::SyncPsView).
    std::function<void(int32_t record)> syncPsView;
    // The find's Yes/No questions; a Qt message box when not set.
    std::function<bool(const std::string& question)> askYesNo;
    // Runs the find dialog; a modal CMscFindDlg when not set (tests set it).
    std::function<bool(class CMscFindDlg& dialog)> runFindDialog;

    void Reload();
    bool GoToRecord(int32_t record);

    // The commands: whether the view handles id now (enable state), and
    // running it.
    bool Handles(int id) const;
    void RunCommand(int id);

    void OnZoomIn();
    void OnZoomOut();
    void OnEditCopy();
    void OnFind();
    // Direction 1 down, 0 up; nothing while a search runs.
    void StartFind(int direction);
    bool SearchIdle() const { return searchIdle_.load(); }
    // Waits until the find's worker has ended its run (its report is then
    // posted to this thread, not yet handled).
    void WaitForSearch() { worker_->Join(); }
    const MscSearch& Search() const { return search_; }
    void SetSearch(const MscSearch& search) { search_ = search; }

    // The view as it paints, at its size.
    QImage Render();
    // The box dragged from here (index into the layout's modules; -1 none).
    int DragSource() const { return dragSource_; }
    void SetDragSource(int index) { dragSource_ = index; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void SyncBars();
    void OnVScroll(MscScrollCode code, int thumb = 0);
    void OnHScroll(MscScrollCode code, int thumb = 0);
    void ShowTip(int x, int y, const std::string& text);
    void HideTip();
    void OnFindReport(const MscFindReport& report);
    void SyncPsView(int32_t record);
    bool Ask(const std::string& question);

    MscRowSource& rows_;
    RegData* settings_;
    MscLayout layout_;
    QScrollBar* hbar_ = nullptr;
    QScrollBar* vbar_ = nullptr;
    BlockDragDrop dnd_;
    int dragSource_ = -1;
    bool syncingBars_ = false;
    bool tipShown_ = false;

    MscSearch search_;
    int searchDirection_ = 1;
    std::atomic<bool> searchIdle_{true};
    std::unique_ptr<MscFindWorker> worker_;
};
