#pragma once
// The event view: the layer-1 trace as a grid of frames (columns) and the
// events "evv.pd" names (rows), EvvChart (charts/) with its own two scroll
// bars (40044 horizontal, 40045 vertical), zoom 1..5, copy as an image, a
// click on a block (the layer-1 view goes to its record) and row labels
// dragged onto one another (the two rows swap, format "CF_TRACE_BLK").
//
//   EvvDocSource records(doc);
//   CEvvView view(records);
//   view.showL1Row = [](int64_t row) { ...the layer-1 view of key 2 selects row... };
//   view.SelectL1Row(row);    // the layer-1 view's selection changed
//   view.Reload();            // the document re-filtered its layer-1 records
//
// Without a pattern file the view says "Cannot find Evv.pd file for input."
// when it is shown and closes its frame; a pattern file needing too many
// states is reported and the view shows no rows.
#include <QImage>
#include <QWidget>

#include <cstdint>
#include <functional>

#include "BlockDragDrop.h"
#include "EvvChart.h"

class QScrollBar;

class CEvvView : public QWidget {
public:
    static constexpr int kHScrollId = 40044;
    static constexpr int kVScrollId = 40045;
    static constexpr int kCmdCopy = 57634;
    static constexpr int kCmdZoomIn = 2020;
    static constexpr int kCmdZoomOut = 32771;
    static constexpr const char* kDropFailed = "Drop failed.";

    explicit CEvvView(EvvRecordSource& records, TraceParser::FileSearch search = {}, QWidget* parent = nullptr);
    ~CEvvView() override;

    EvvChart& Chart() { return chart_; }
    BlockDragDrop& DragDrop() { return dnd_; }

    // The layer-1 view (key 2) goes to a row (opened by its command first
    // when hidden): CEvvView::ShowInL1View.
    std::function<void(int64_t row)> showL1Row;
    // The frame closes (after a missing pattern file).
    std::function<void()> closeFrame;

    // Builds the rows again; false when the pattern file is missing.
    bool Reload();
    EvvChart::Build LastBuild() const { return build_; }
    void SelectL1Row(int64_t row);

    bool Handles(int id) const;
    void RunCommand(int id);
    void OnZoomIn();
    void OnZoomOut();
    void OnEditCopy();

    // The view as it paints, at its size.
    QImage Render();
    // The label dragged from here (null none).
    CTraceRect* DragSource() const { return dragSource_; }
    void SetDragSource(CTraceRect* label) { dragSource_ = label; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void UpdateScrollRanges();
    void SyncBars();
    void ReportBuild();

    EvvChart chart_;
    QScrollBar* hbar_ = nullptr;
    QScrollBar* vbar_ = nullptr;
    BlockDragDrop dnd_;
    CTraceRect* dragSource_ = nullptr;
    EvvChart::Build build_ = EvvChart::Build::Ok;
    bool reported_ = false;
    bool syncingBars_ = false;
};
