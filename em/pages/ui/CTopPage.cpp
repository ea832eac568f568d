#include "CTopPage.h"

#include <QImage>
#include <QPainter>

#include "CGraph.h"
#include "EMInfoDecoder.h"
#include "QtChartCanvas.h"
#include "TopChartModel.h"

// Paints a chart over its whole rectangle (double-buffered).
class EmChartWidget : public QWidget {
public:
    EmChartWidget(CGraph* chart, QWidget* parent) : QWidget(parent), chart_(chart) {
        setObjectName(QStringLiteral("EmChart"));
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!chart_ || width() <= 0 || height() <= 0)
            return;
        QImage image(size(), QImage::Format_RGB32);
        PaintChart(*chart_, image, rect());
        QPainter(this).drawImage(0, 0, image);
    }

private:
    CGraph* chart_;
};

namespace {
EmPageOptions TopOptions() {
    EmPageOptions o; // no design size: the ranges stay 0
    return o;
}
} // namespace

CTopPage::CTopPage(int pageKind, QWidget* parent)
    : EmPage(pageKind, TopOptions(), parent), chart_(TopChartModel::MakeChart()) {
    setObjectName(QStringLiteral("CTopPage"));
    widget_ = new EmChartWidget(chart_.get(), viewport());
    FinishSetUp();
}

CTopPage::~CTopPage() {
    if (chart_)
        chart_->RemoveAll();
}

QWidget* CTopPage::ChartWidget() const {
    return widget_;
}

void CTopPage::resizeEvent(QResizeEvent* event) {
    EmPage::resizeEvent(event);
    widget_->setGeometry(viewport()->rect());
}

void CTopPage::Refresh() {
    const EMInfoDecoder* decoder = CurrentDecoder();
    if (!decoder || !chart_)
        return;
    RrEmMeasurementReportInfo report;
    decoder->WithGroups([&report](const EmValueGroups& g) { report = g.rrMeasurementReport; });
    TopChartModel::Update(*chart_, report);
    widget_->update();
}
