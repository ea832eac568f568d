#pragma once
// "Top 10 Power Level" (dialog 174, page kind 3): the serving cell and ten
// neighbours of the GSM measurement report as the cell bar chart over the
// whole page, fed by TopChartModel. The page never scrolls.
#include <memory>

#include "EmPage.h"

class CGraph;
class EmChartPane;

class CTopPage : public EmPage {
public:
    explicit CTopPage(int pageKind = 3, QWidget* parent = nullptr);
    ~CTopPage() override;
    void Refresh() override;

    CGraph* Chart() const { return chart_.get(); }
    QWidget* ChartWidget() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::unique_ptr<CGraph> chart_;
    EmChartPane* widget_;
};
