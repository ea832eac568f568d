#pragma once
// The software-trace pie chart: how the units of the chosen range are shared
// among the tasks (or task-function pairs), as slices with percentage labels
// and a legend, largest first; "Save to &Text..." writes the shares. The
// shares and slices are computed when the window is created or reloaded.
#include <QAbstractScrollArea>

#include <string>
#include <vector>

#include "CSWTRChildFrame.h"
#include "SwtrShares.h"

class QPainter;
class RARUJobList;
class SWTRUIDoc;

class CSWTRPieView : public QAbstractScrollArea, public SwtrReloadable {
public:
    static constexpr int kCmdSaveToText = 40451;

    CSWTRPieView(RARUJobList& list, SWTRUIDoc* doc, QWidget* parent = nullptr);

    void OnInitialUpdate();
    void Reload() override;
    void CalcShares();
    void UpdateScrollRange(int width, int height);
    // The pie and the legend (scrolled) into a painter.
    void OnDraw(QPainter& p);
    // Asks for a file and saves the shares; false when nothing was saved.
    bool OnSaveToText();
    bool SaveToText(const std::string& path);

    const SwtrPieShares& Shares() const { return pie_; }
    const std::vector<SwtrPieSlice>& Slices() const { return slices_; }
    // The legend's percentage text of a slice: " (%.2f%%)".
    static QString LegendPercent(const SwtrPieSlice& slice);

    int vScrollPos = 0, vScrollMax = 0, hScrollPos = 0, hScrollMax = 0;
    int contentWidth = 0, contentHeight = 0;
    int legendWidth = 0, legendHeight = 0;
    bool initialised = false;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void MeasureLegend();
    void SyncBars();
    QColor ColorOf(const std::string& name) const;

    RARUJobList& list_;
    SWTRUIDoc* doc_;
    SwtrPieShares pie_;
    std::vector<SwtrPieSlice> slices_;
    bool syncingBars_ = false;
};
