/*
 * Paints a borrowed chart into an off-screen image of the widget's size, then copies that to the
 * screen.
 */
#include "EmChartWidget.h"

#include <QImage>
#include <QPainter>

#include "CGraph.h"
#include "QtChartCanvas.h"

EmChartWidget::EmChartWidget(CGraph* chart, QWidget* parent) : QWidget(parent), chart_(chart) {
    setObjectName(QStringLiteral("EmChart"));
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void EmChartWidget::SetChart(CGraph* chart) {
    chart_ = chart;
    update();
}

void EmChartWidget::paintEvent(QPaintEvent*) {
    // Qt makes a null image from a zero width or height, which cannot be painted on.
    if (!chart_ || width() <= 0 || height() <= 0)
        return;
    QImage image(size(), QImage::Format_RGB32);
    PaintChart(*chart_, image, rect());
    QPainter(this).drawImage(0, 0, image);
}
