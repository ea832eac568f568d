#pragma once
// A sheet with one chart of every kind the chart component draws, filled
// with made-up values, so that the drawing can be looked at
// (lumbrix --chart-demo FILE.png). Needs a QApplication (fonts, palette).
#include <QImage>
#include <QString>

#include <memory>
#include <vector>

#include "CGraph.h"

struct DemoChart {
    std::unique_ptr<CGraph> graph;
    const char* caption;
};

// The demonstration charts, in the order of the sheet.
std::vector<DemoChart> MakeDemoCharts();

// The whole sheet: the charts in cells of 480 x 300 pixels, four a row.
QImage RenderChartDemo();

// Writes the sheet as PNG; false when the file cannot be written.
bool WriteChartDemo(const QString& path);
