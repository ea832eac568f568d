#pragma once
// The software-trace timeline: one row per task (or per task and function),
// a step line high while a job of the row runs, the layer-1 frame
// boundaries, the cursor and the numbered markers, the axes and two status
// lines. Its state and geometry are SwtrTimelineGeometry's; this widget
// paints them, keeps its scroll bars in step and offers the "&Raru" menu.
#include <QAbstractScrollArea>

#include <string>

#include "McuColors.h"
#include "SwtrTimelineGeometry.h"

class QMenu;
class QPainter;
class RARUJobList;
class SWTRUIDoc;

class CSWTRView : public QAbstractScrollArea {
public:
    // Command ids of the display commands.
    static constexpr int kCmdZoomIn = 2020;
    static constexpr int kCmdZoomOut = 32771;
    static constexpr int kCmdDisplayTask = 40207;
    static constexpr int kCmdDisplayFunction = 40208;
    static constexpr int kCmdDisableFrameInfo = 40212;

    CSWTRView(RARUJobList& list, SWTRUIDoc* doc, QWidget* parent = nullptr);
    ~CSWTRView() override;

    // A new capture in the same window: back to the start of the list.
    void Reload();
    void OnInitialUpdate();
    void InitRelativeList() { geo.InitRelativeList(list_); }
    void UpdateScrollRange();
    void ResetScrollbar();
    void Cal_VisibleIndex() { geo.Cal_VisibleIndex(list_); }
    void InvalidateView() { viewport()->update(); }
    // Runs a display command; false for an id the view does not know.
    bool RunCommand(int id);
    // The "&Raru" menu with its check marks for the current state.
    QMenu* CreateRaruMenu(QWidget* parent);

    // Everything the window shows, into a painter over a client of size.
    void OnDraw(QPainter& p);

    // Status texts.
    QString BaseText() const;
    QString CurUnitText() const;
    QString TotalText() const;

    SwtrTimelineGeometry geo;
    McuMarkerList markers;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void DrawJobList(QPainter& p, int x0, int yAxis);
    void DrawJob_Task(QPainter& p, const std::string& name, int x0, int y, ColorRef color);
    void DrawJob_Function(QPainter& p, const std::string& task, const std::string& function, int x0, int y,
                          ColorRef color);
    void DrawFrameNo(QPainter& p, int x0, int y);
    void DrawCurTime(QPainter& p);
    void DrawYAxis(QPainter& p);
    void DrawXAxis(QPainter& p, int width, int x0, int y);
    void DrawRowName(QPainter& p, const QString& name, int y, bool centred);
    void SyncBars();

    RARUJobList& list_;
    SWTRUIDoc* doc_;
    bool syncingBars_ = false;
};
