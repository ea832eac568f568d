#pragma once
// The software-trace percentage chart: the chosen range of the trace cut
// into columns of equal length, the share of each task (or task-function
// pair) per column as stacked areas from 0 % to 100 %, and a legend with
// the shares at the current column. It follows the timeline's
// synchronisation; 'J' (or the numeric-pad *) sends the timeline to the
// last unit of the current column. The columns are computed when the window
// is created or reloaded.
#include <QAbstractScrollArea>

#include <string>

#include "CSWTRChildFrame.h"
#include "SwtrAreaLayout.h"
#include "SwtrShares.h"

class QPainter;
class RARUJobList;
class SWTRUIDoc;

class CSWTRAreaView : public QAbstractScrollArea, public SwtrReloadable {
public:
    static constexpr int kCmdZoomIn = 2020;
    static constexpr int kCmdZoomOut = 32771;

    CSWTRAreaView(RARUJobList& list, SWTRUIDoc* doc, QWidget* parent = nullptr);

    void OnInitialUpdate();
    void Reload() override;
    void Recalculate();
    // Lays out for the client size (fit: every column on the width).
    void Layout(bool fit);
    void OnZoomIn();
    void OnZoomOut();
    bool RunCommand(int id);
    // The column of unit u becomes the current one.
    void SyncToUnit(int unit);
    // The pointer (client coordinates) and the keys.
    void OnLButtonDown(const QPoint& point);
    void OnMouseMove(const QPoint& point);
    void OnLButtonUp() { dragging = false; }
    // 0x4A 'J' and 0x6A numeric-pad *.
    void OnKeyDown(int virtualKey);

    void OnDraw(QPainter& p);
    QString BaseText() const;
    QString CurSampleText() const;

    const SwtrAreaColumns& Columns() const { return columns_; }

    SwtrAreaLayout layout;
    bool dragging = false;
    bool isReady = false;
    bool fitOnNextSize = true;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void MeasureLegend();
    void SyncBars();
    QColor ColorOf(const std::string& text) const;
    double YOf(double share) const { return layout.chartHeight + 10 - layout.chartHeight * share; }

    RARUJobList& list_;
    SWTRUIDoc* doc_;
    SwtrAreaColumns columns_;
    bool syncingBars_ = false;
};
