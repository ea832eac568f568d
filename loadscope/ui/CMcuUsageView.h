#pragma once
// The usage charts over the per-period usage table: CMcuUsageView draws one
// line chart per task (the usage history), CMcuAreaView stacks every task as
// a coloured band with the remainder band "AfterIRQ" and an optional
// extra-information curve (the usage distribution). A click selects a period
// and moves the other RAZE windows there; a synchronisation token moves the
// selection. Both compute once per reload (Recalculate) and paint only the
// visible periods; Render paints into any painter so a test paints into a
// QImage.
#include <QWidget>

#include <string>

#include "McuUsage.h"

class QPainter;
class QScrollBar;
class RAZEUIDoc;
struct SyncToken_Struct;

struct McuUsageSpan {
    uint64_t period = 0;
    uint64_t start = 0;
    uint64_t end = 0;
};

class CMcuUsageView : public QWidget {
public:
    static constexpr int kZoomInCommand = 2020;
    static constexpr int kZoomOutCommand = 32771;

    CMcuUsageView(McuJobList& list, RAZEUIDoc& doc, QWidget* parent = nullptr);

    // First computation and layout for the client size.
    virtual void OnInitialUpdate();
    // Recomputes from the settings and relayouts (the frame's reload).
    virtual void Recalculate();
    virtual void UpdateScrollSizes(int cx, int cy, bool fit, bool keepFirstVisible);
    virtual void Render(QPainter& painter, const QSize& client);
    virtual void SyncToToken(const SyncToken_Struct& token);
    virtual void ZoomIn();
    virtual void ZoomOut();
    // The J key: every RAZE window to the last QBit of the selected period.
    void JumpToSelected();
    // Selects the period under x (the mouse handlers' rule).
    void SelectAt(int x);

    // The settings the chart shows: period and range.
    virtual McuUsageSpan Span() const;

    QSize ClientSize() const;
    QScrollBar* HorizontalBar() const { return hBar_; }
    QScrollBar* VerticalBar() const { return vBar_; }

    McuUsageTable table;
    int selectedSample = 0;
    bool dragging = false;
    bool initialised = false;
    int verticalPos = 0;
    int verticalMax = 0;
    int firstVisible = 0;
    int horizontalMax = 0;
    int plotWidth = 0;
    int rowHeight = 0;
    int sampleStep = 50;

protected:
    void CalculateUsage(uint64_t period, int type, const std::vector<std::string>& tasks, uint64_t start,
                        uint64_t end, int extraInfoIndex);
    // Scroll ranges and positions after the geometry changed.
    void ApplyScroll(bool keepFirstVisible);
    // The x axis along y = b for the visible samples, up to the right end r.
    void DrawSampleAxis(QPainter& p, int b, int r);
    // The red line of the selected period from y0 to y1 when it is visible.
    void DrawSelection(QPainter& p, int y0, int y1);
    bool SelectedVisible() const;
    float RatioAt(const std::vector<float>& row, int sample) const;
    // The zoom around the selected (or middle) period to newStep.
    void ZoomTo(int newStep);
    // The scroll bars along the right and bottom edges.
    void PlaceBars();

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

    McuJobList& list_;
    RAZEUIDoc& doc_;
    QScrollBar* hBar_;
    QScrollBar* vBar_;
    bool syncingBars_ = false;
};

class CMcuAreaView : public CMcuUsageView {
public:
    CMcuAreaView(McuJobList& list, RAZEUIDoc& doc, QWidget* parent = nullptr);

    void OnInitialUpdate() override;
    void Recalculate() override;
    void UpdateScrollSizes(int cx, int cy, bool fit, bool keepFirstVisible) override;
    void Render(QPainter& painter, const QSize& client) override;
    void ZoomIn() override;
    void ZoomOut() override;
    McuUsageSpan Span() const override;
    // The colour of a band (white for "AfterIRQ" without one).
    QColor BandColor(const std::string& name) const;
    // The extra-information index the chart overlays, -1 for none.
    int ExtraInfoIndex() const;

    int legendWidth = 0;
    int legendHeight = 0;
    bool firstSize = true;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void MeasureLegend();
};
