#pragma once
// The software-trace timeline: one row per task (or per task and function),
// a step line high while a job of the row runs, the layer-1 frame
// boundaries, the cursor and the numbered markers, the axes and two status
// lines. Its state and geometry are SwtrTimelineGeometry's; this widget
// paints them, keeps its scroll bars in step and offers the "&Raru" menu.
#include <QAbstractScrollArea>

#include <functional>
#include <string>

#include "McuColors.h"
#include "SwtrTimelineGeometry.h"
#include "TraceSyncToken.h"

class CSWTRFindDlg;
class CSWTRGotoDlg;
class QDialog;
class QMenu;
class QPainter;
class RARUJobList;
class SWTRUIDoc;

class CSWTRView : public QAbstractScrollArea, public SyncTokenReceiver {
public:
    // Command ids of the display commands.
    static constexpr int kCmdZoomIn = 2020;
    static constexpr int kCmdZoomOut = 32771;
    static constexpr int kCmdDisplayTask = 40207;
    static constexpr int kCmdDisplayFunction = 40208;
    static constexpr int kCmdDisableFrameInfo = 40212;
    static constexpr int kCmdFilter = 40209;
    static constexpr int kCmdSetMarker = 40142;
    static constexpr int kCmdExpand = 40143;
    static constexpr int kCmdGoto = 40102;
    static constexpr int kCmdFind = 57636;
    static constexpr int kCmdFindNext = 40022;
    static constexpr int kCmdFindPrevious = 40056;
    static constexpr int kCmdPercentageChart = 40210;
    static constexpr int kCmdPieChart = 40211;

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
    // The jobs it draws (the rows' lines are made from them with geo).
    const RARUJobList& JobList() const { return list_; }

    // ------------------------------------------------------------ pointer, keys, tooltips
    // (CSWTRViewInput.cpp)
    // Whether the view answers a command (its menu's and the main program's).
    bool Handles(int id) const;
    void OnLButtonDown(const QPoint& point);
    void OnMouseMove(const QPoint& point);
    void OnLButtonUp();
    // Virtual keys: 0x2E Delete, 0x4A J, 0x6A numeric-pad *, 0x71 F2.
    void OnKeyDown(int virtualKey, bool shift);
    // The job under a point of the plot (its index in the list), or -1.
    int HitTest(const QPoint& point, int x0, int yAxis, RARUJob& job) const;
    int InitToolTip() { return 1; }
    void DisplayToolTip(const QPoint& point, const QString& text);
    void DisplayToolTip(const QPoint& point, const RARUJob& job);
    void HideToolTip();
    // The tooltip shown now (empty when hidden).
    QString ToolTipText() const { return tipVisible ? tipText_ : QString(); }
    RARUJob tipJob;
    bool tipVisible = false;
    bool draggingCursor = false;
    bool draggingMarker = false;

    // ------------------------------------------------------------ commands
    void OnEditSetMarker();
    void OnEditExpand();
    void OnFilter();
    void OnEditGoto();
    void OnEditFind();
    void OnVkFind();
    void OnVkFindUp();
    void OnAdvanceRaruPie();
    void OnAdvanceRaruArea();
    void GoTo(int64_t unit);
    void GoTo_FrameNo(int32_t frame);
    void GoTo_Task(const std::string& name, bool up);
    void GoTo_Function(const std::string& text, bool up);
    CSWTRFindDlg& FindDialog();
    CSWTRGotoDlg& GotoDialog();

    // ------------------------------------------------------------ synchronisation
    // Sends unit u (item 6 its frame number, item 10 the unit) through the
    // program's switch, then to the percentage chart; nothing without a switch.
    void SendSyncToken(int unit);
    void SyncBySyncToken(const SyncToken_Struct* token);
    void SyncByUnits(int unit) { GoTo(unit); }
    bool DoSyncBetweenRARUViews(const SyncToken_Struct* token);
    // A token of another window; ignored while the view sends its own.
    void OnSyncToken(const TraceSyncToken& token) override;

    // Runs a dialog modally (a test answers it instead).
    std::function<int(QDialog&)> runDialog;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int RunDialog(QDialog& dialog);
    // Opens the pie or percentage frame, or reloads and raises the open one.
    void OpenChartFrame(int kind);
    CSWTRFindDlg* findDlg_ = nullptr;
    CSWTRGotoDlg* gotoDlg_ = nullptr;
    QString tipText_;
    bool syncBusy_ = false;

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
