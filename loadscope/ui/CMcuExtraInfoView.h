#pragma once
// The extra-information ratio charts: CMcuExtraInfoView draws one bar per
// extra information with its time-weighted average over the range;
// CMcuExtraInfoTaskView one block per extra information with one bar per
// task (or function): its share of the average, or in the IPC window the
// average while the task ran. Both compute once per reload and scroll
// vertically; Render paints into any painter.
#include <map>
#include <string>
#include <vector>

#include "McuChartGeometry.h"
#include "McuStatisticCanvas.h"
#include "McuUsage.h"

class RAZEUIDoc;

// What the two charts share: the bar and the percent axis, on the
// vertically scrolled canvas of the statistic windows.
class McuRatioBarView : public McuStatisticCanvas {
public:
    McuRatioBarView(McuJobList& list, RAZEUIDoc& doc, QWidget* parent);

    virtual void Calculate() = 0;
    virtual void UpdateScrollSizes(int cx, int cy) = 0;
    void OnInitialUpdate();
    void Reload();
    void ReloadView() override { Reload(); }
    // The window less its scroll bar.
    QSize ClientSize() const;

    int horizontalPos = 0;
    float scale = 1.0f;
    int barWidth = 0;
    uint64_t rangeStart = 0;
    uint64_t rangeEnd = 0;

protected:
    void ResetScroll();
    void ApplyVerticalMax(int maximum);
    // Bar width and scale for a client cx wide, then a repaint.
    void ApplyBarWidth(int cx);
    // The bar of a name on the line whose baseline is y.
    void DrawBar(QPainter& p, int y, const std::string& name, QColor colour, int length, const QString& value,
                 int valueX);
    // The percent axis along y from x = 80 and its title.
    void DrawPercentAxis(QPainter& p, int y, const char* title);
    void Layout(int, int) override;

    McuJobList& list_;
    RAZEUIDoc& doc_;
};

class CMcuExtraInfoView : public McuRatioBarView {
public:
    CMcuExtraInfoView(McuJobList& list, RAZEUIDoc& doc, QWidget* parent = nullptr);

    void Calculate() override;
    void UpdateScrollSizes(int cx, int cy) override;

    int leftMargin = 80;
    int chartBottom = 0;
    std::map<std::string, McuWideSum> totals;

protected:
    void Draw(QPainter& painter) override;
};

class CMcuExtraInfoTaskView : public McuRatioBarView {
public:
    CMcuExtraInfoTaskView(McuJobList& list, RAZEUIDoc& doc, bool ipc, QWidget* parent = nullptr);

    void Calculate() override;
    void UpdateScrollSizes(int cx, int cy) override;

    bool ipcMode = false;
    int blockHeight = 0;
    std::vector<McuEmiBlock> blocks;

protected:
    void Draw(QPainter& painter) override;
};
