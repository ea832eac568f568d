#pragma once
// The area of a page in which one chart (CGraph) paints itself, through an
// off-screen image (no flicker at the refresh).
#include <QWidget>

class CGraph;

class EmChartPane : public QWidget {
public:
    explicit EmChartPane(QWidget* parent = nullptr) : QWidget(parent) {}
    // The chart to draw (null: the pane stays empty).
    void SetChart(CGraph* chart) {
        chart_ = chart;
        update();
    }
    CGraph* Chart() const { return chart_; }
    // One painting of the chart at the pane's size.
    QImage Render() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CGraph* chart_ = nullptr;
};
