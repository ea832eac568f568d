#pragma once
// The FLC pool pages. CPsPage, "FLC Pool Status" (dialog 186, page kind 10):
// pools moved between the "Unselected pool" and "Selected pool" lists (the
// maps of FlcPoolSelection) and the status of each selected pool.
// CPsHistoryPage, "FLC - PS Statistics II" (dialog 185, page kind 11): the
// pool statistics and throughput charts with their zoom, panning and the
// throughput chart's cursor line; nothing feeds them data.
#include <memory>

#include "EmPage.h"
#include "FlcPoolModel.h"

class CGraph;
class EmChartPane;
class LumbrixTran;
class QListWidget;
class QMenu;
class QPushButton;
class QTreeWidget;

class CPsPage : public EmPage {
public:
    static constexpr int kSelectId = 1144;   // ">>"
    static constexpr int kUnselectId = 1145; // "<<"

    explicit CPsPage(int pageKind = 10, QWidget* parent = nullptr);
    // The pool names come from the engine's target database.
    void SetEngine(LumbrixTran* engine) override;
    void Refresh() override;

    // ">>" (or a double click in the unselected list) and "<<".
    void OnSelect();
    void OnUnselect();

    QListWidget* UnselectedBox() const { return unselectedBox_; }
    QListWidget* SelectedBox() const { return selectedBox_; }
    QTreeWidget* PoolList() const { return poolList_; }

private:
    void SyncPools();
    void FillBoxes();
    void Move(QListWidget* source, FlcPoolMap& from, QListWidget* destination, FlcPoolMap& to);

    LumbrixTran* engine_ = nullptr;
    QTreeWidget* poolList_;
    QListWidget* selectedBox_;
    QListWidget* unselectedBox_;
};

class CPsHistoryPage : public EmPage {
public:
    static constexpr int kZoomInCommand = 40113;
    static constexpr int kZoomOutCommand = 40114;

    explicit CPsHistoryPage(int pageKind = 11, QWidget* parent = nullptr);
    ~CPsHistoryPage() override;

    // The mouse, in the coordinates of the chart it is over.
    void OnButtonDown(PsHistoryAxes::Chart chart, int x, int y);
    void OnMouseMove(int x, int y);
    void OnButtonUp(int x, int y);
    // The context menu of a chart: "Zoom &In" and "Zoom &Out" (greyed at the
    // ends); closing it without a command leaves no chart active.
    // A right click makes the chart active for the menu.
    void BeginZoomMenu(PsHistoryAxes::Chart chart) { axes_.SetActive(chart); }
    QMenu* MakeZoomMenu(PsHistoryAxes::Chart chart, QWidget* parent);
    void OnMenuClosed(int command);

    const PsHistoryAxes& Axes() const { return axes_; }
    CGraph* PoolChart() const { return poolChart_.get(); }
    CGraph* ThroughputChart() const { return throughputChart_.get(); }
    int32_t CursorX() const { return cursorX_; }
    QListWidget* PoolListBox() const { return poolBox_; }

private:
    class Pane;
    void ApplyAxes();

    PsHistoryAxes axes_;
    std::unique_ptr<CGraph> poolChart_;
    std::unique_ptr<CGraph> throughputChart_;
    Pane* poolPane_ = nullptr;
    Pane* throughputPane_ = nullptr;
    QListWidget* poolBox_ = nullptr;
    int32_t cursorX_ = -1;
    bool draggingCursor_ = false;
    int lastY_ = 0;
};
