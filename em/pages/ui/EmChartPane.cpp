/*
 * Draws the chart into an image of the pane's size and copies it to the screen in one step;
 * without a chart the image holds just the background colour.
 */
#include "EmChartPane.h"

#include <QImage>
#include <QPainter>

#include "CGraph.h"
#include "QtChartCanvas.h"

QImage EmChartPane::Render() const {
    QImage image(size(), QImage::Format_RGB32);
    image.fill(palette().color(QPalette::Button));
    if (!chart_)
        return image;
    QPainter p(&image);
    QtChartCanvas canvas(p);
    chart_->DrawGraph(canvas, ChartRect{0, 0, width(), height()});
    return image;
}

void EmChartPane::paintEvent(QPaintEvent*) {
    QPainter(this).drawImage(0, 0, Render());
}
