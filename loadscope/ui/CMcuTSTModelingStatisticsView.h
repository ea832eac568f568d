#pragma once
// "Load Analysis Extra Info (Statisitcs)": one horizontal bar chart per
// extra-information channel, each bar a task's or interrupt's share of the
// channel's total over the extra-information range (McuTstStatistics).
#include <QWidget>

#include "McuStatisticView.h"
#include "McuTstModeling.h"

class QPainter;
class QScrollBar;
class RAZEUIDoc;

class CMcuTSTModelingStatisticsView : public QWidget, public McuStatisticView {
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
    void Render(QPainter& p, const QRect& rect);

    const McuTstStatistics& Statistics() const { return stats_; }
    QScrollBar* VerticalBar() const { return vBar_; }

    int groupHeight = 10;
    float scale = 1.0f;
    int axisLength = 1;
    int vScrollPos = 0;
    int vScrollMax = 0;
    bool initialised = false;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void DrawChart(QPainter& p, size_t channel, int y0);
    void SetScrollPos(int position);

    McuJobList& list_;
    RAZEUIDoc& doc_;
    McuTstStatistics stats_;
    QScrollBar* vBar_;
    bool syncingBar_ = false;
};
