/*
 * Shows one bar chart over the whole viewport. The page owns the chart and the pane draws it
 * through a plain pointer; Refresh copies the measurement report from the decoder, lets
 * TopChartModel put it into the chart and asks for a repaint.
 */
#include "CTopPage.h"

#include "CGraph.h"
#include "EMInfoDecoder.h"
#include "EmChartPane.h"
#include "TopChartModel.h"

namespace {
EmPageOptions TopOptions() {
    EmPageOptions o; // no design size: the ranges stay 0
    return o;
}
} // namespace

CTopPage::CTopPage(int pageKind, QWidget* parent)
    : EmPage(pageKind, TopOptions(), parent), chart_(TopChartModel::MakeChart()) {
    setObjectName(QStringLiteral("CTopPage"));
    widget_ = new EmChartPane(viewport());
    widget_->setObjectName(QStringLiteral("EmChart"));
    widget_->SetChart(chart_.get());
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
    // The pane is in no layout, so it is fitted to the viewport by hand at each resize.
    widget_->setGeometry(viewport()->rect());
}

void CTopPage::Refresh() {
    const EMInfoDecoder* decoder = CurrentDecoder();
    if (!decoder || !chart_)
        return;
    RrEmMeasurementReportInfo report;
    // Copies the report out, so the chart is updated after the callback has ended.
    decoder->WithGroups([&report](const EmValueGroups& g) { report = g.rrMeasurementReport; });
    TopChartModel::Update(*chart_, report);
    widget_->update();
}
