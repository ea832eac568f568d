#pragma once
// "Load Analysis Statistics": one horizontal bar per task or function name
// of the statistics range with its total in QBits and its share of the
// denominator (McuStatisticsTable), call statistics in a tooltip (function
// statistics, ratio mode 0), "Sync to The Longest Record" and a text export.
#include <string>

#include "McuStatisticCanvas.h"
#include "McuStatistics.h"

class RAZEUIDoc;

class CMcuTableView : public McuStatisticCanvas {
public:
    static constexpr int kRowHeight = 25;
    static constexpr int kLeftMargin = 80;
    static constexpr int kSyncToLongestRecord = 40332;
    static constexpr int kSaveToText = 40427;

    CMcuTableView(McuJobList& list, RAZEUIDoc& doc, QWidget* parent = nullptr);

    // The first computation and layout (the frame's initial update).
    void OnInitialUpdate();
    void ReloadView() override;
    void CalStatistics();
    void InitCanvas(int clientWidth, int clientHeight);

    // The row under a point of the window: its name, value and statistics.
    bool HitTest(const QPoint& point, std::string& name, uint64_t& value, FunctionStatistics& stats) const;
    // The tooltip text of a function row.
    QString ToolTipText(const std::string& name) const;
    void DisplayToolTip(const QPoint& point, const std::string& name);
    void HideToolTip();

    void OnSyncToLongestRecord();
    void OnSaveToText();

    const McuStatisticsTable& Table() const { return table_; }
    int BarWidth(uint64_t value) const;

    float scale = 1.0f;
    int axisLength = 1;
    int leftMargin = kLeftMargin;
    int axisY = 30;
    int unitFactor = 1;
    bool toolTipShown = false;
    std::string selectedName;
    QString toolTipText;

protected:
    void Draw(QPainter& p) override;
    void Layout(int clientWidth, int clientHeight) override { InitCanvas(clientWidth, clientHeight); }
    void OnScrolled() override { HideToolTip(); }
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    bool FunctionMode0() const;
    void DrawJobList(QPainter& p);
    void DrawYAxis(QPainter& p);
    void DrawXAxis_Count(QPainter& p);
    void ShowContextMenu(const QPoint& point);

    McuJobList& list_;
    RAZEUIDoc& doc_;
    McuStatisticsTable table_;
};
