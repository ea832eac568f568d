#pragma once
// "Video Telephony" (dialog 264, page kind 13): the state of a video call
// from the decoder's video-telephony values - call state, channels, counters,
// the two multiplex tables, four bar charts of the control frames' sequence
// counts and eight rate charts of the media streams - from VtStatusModel,
// refreshed on every tick. "Reset All" clears the decoder's video-telephony
// values and starts the charts anew.
#include <array>
#include <memory>

#include "EmPage.h"
#include "VtStatusModel.h"

class CGraph;
class EmChartPane;
class EmForm;
class QPushButton;
class QTableWidget;

class CVTPage : public EmPage {
public:
    explicit CVTPage(int pageKind = 13, QWidget* parent = nullptr);
    ~CVTPage() override;
    void Refresh() override;
    // Button 1418.
    void OnResetAll();

    const VtStatusModel& Model() const { return model_; }
    const EmForm& Form() const { return *form_; }
    CGraph* BarChart(int index) const;
    CGraph* RateChart(int index) const;
    QTableWidget* MuxGrid(bool incoming) const { return incoming ? incomingMux_ : outgoingMux_; }
    QPushButton* ResetAllButton() const { return resetAll_; }

private:
    // The twelve charts as a new page has them (bar limits from the decoder).
    void MakeCharts();

    VtStatusModel model_;
    std::unique_ptr<EmForm> form_;
    std::array<std::unique_ptr<CGraph>, VtStatusModel::kBarCharts> bars_;
    std::array<std::unique_ptr<CGraph>, VtStatusModel::kRateCharts> rates_;
    std::array<EmChartPane*, VtStatusModel::kBarCharts> barWidgets_{};
    std::array<EmChartPane*, VtStatusModel::kRateCharts> rateWidgets_{};
    QTableWidget* incomingMux_;
    QTableWidget* outgoingMux_;
    QPushButton* resetAll_;
};
