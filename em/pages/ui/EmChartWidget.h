#pragma once
// Paints a chart over its whole rectangle (double-buffered); the chart stays
// its owner's and may be replaced.
#include <QWidget>

class CGraph;

class EmChartWidget : public QWidget {
public:
    EmChartWidget(CGraph* chart, QWidget* parent = nullptr);
    CGraph* Chart() const { return chart_; }
    void SetChart(CGraph* chart);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CGraph* chart_;
};
