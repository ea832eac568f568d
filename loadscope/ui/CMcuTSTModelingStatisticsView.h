#pragma once
// "Load Analysis Extra Info (Statisitcs)": one horizontal bar chart per
// extra-information channel, each bar a task's or interrupt's share of the
// channel's total over the extra-information range (McuTstStatistics).
#include "McuStatisticCanvas.h"
#include "McuTstModeling.h"

class RAZEUIDoc;

class CMcuTSTModelingStatisticsView : public McuStatisticCanvas {
public:
    static constexpr int kRowHeight = 25;
    static constexpr int kLeftMargin = 80;

    CMcuTSTModelingStatisticsView(McuJobList& list, RAZEUIDoc& doc, QWidget* parent = nullptr);

    void OnInitialUpdate();
    // Recomputed over the list's extra-information range, laid out, repainted
    // (once initialised).
    void ReloadView() override;
    void Calculate(uint64_t rangeStart, uint64_t rangeEnd);
    void UpdateScrollSizes(int clientWidth, int clientHeight);

    const McuTstStatistics& Statistics() const { return stats_; }

    int groupHeight = 10;
    float scale = 1.0f;
    int axisLength = 1;

protected:
    void Draw(QPainter& p) override;
    void Layout(int clientWidth, int clientHeight) override { UpdateScrollSizes(clientWidth, clientHeight); }

private:
    void DrawChart(QPainter& p, size_t channel, int y0);

    McuJobList& list_;
    RAZEUIDoc& doc_;
    McuTstStatistics stats_;
};
