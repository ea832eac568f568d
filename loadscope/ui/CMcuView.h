#pragma once
// The RAZE timeline: the jobs of the shared job list on a horizontal QBit
// axis - the task and interrupt bar row, custom logging, source marks and
// extra-information curves in the pure outlook, one step-line row per name
// in the relative outlook - with the current-time cursor, the measuring
// markers, its own two scroll bars and the status line under the axis.
//
// The geometry, the visible ranges and the scroll positions are kept in
// McuTimelineGeometry; this widget paints from them (Render paints into any
// painter, so a test paints into a QImage) and moves its bars to match.
#include <QWidget>

#include <functional>

#include <string>

#include "McuCustomJobMerge.h"
#include "McuChartSync.h"
#include "McuJobList.h"
#include "McuTimelineGeometry.h"
#include "McuTimelinePointer.h"
#include "SettingsTypes.h"
#include "TraceSyncToken.h"

class QContextMenuEvent;
class QDialog;
class QMenu;
class QPainter;
class QScrollBar;
class RAZEUIDoc;
enum class McuChartKind : int;

enum OUTLOOKTYPE { OUTLOOK_PURE = 0, OUTLOOK_RELATIVE = 1 };
enum TIMEUNITTYPE { TIMEUNIT_CLOCK = 0, TIMEUNIT_TIME = 1, TIMEUNIT_COUNT = 2 };

class CMcuView : public QWidget, public SyncTokenReceiver {
public:
    static constexpr int kHScrollBarId = 40044;
    static constexpr int kVScrollBarId = 40045;

    // The commands the timeline answers (the main program's and its own
    // context menu's).
    static constexpr int kCmdZoomIn = 2020;
    static constexpr int kCmdZoomOut = 32771;
    static constexpr int kCmdOutlookPure = 40131;
    static constexpr int kCmdOutlookRelative = 40132;
    static constexpr int kCmdOutlookContextSwitch = 40308;
    static constexpr int kCmdTimeunitClock = 40135;
    static constexpr int kCmdTimeunitTime = 40136;
    static constexpr int kCmdTimeunitCount = 40140;
    static constexpr int kCmdBasetimeUp = 40137;
    static constexpr int kCmdBasetimeDown = 40138;
    static constexpr int kCmdDisableFrame = 40186;
    static constexpr int kCmdDisableDottedLine = 40214;
    static constexpr int kCmdDisableCustomLogging = 40196;
    static constexpr int kCmdFilter = 40139;
    static constexpr int kCmdSetMarker = 40142;
    static constexpr int kCmdFind = 57636;
    static constexpr int kCmdGoto = 40102;
    static constexpr int kCmdFindNext = 40022;
    static constexpr int kCmdFindPrevious = 40056;
    // The find dialog's search targets.
    enum FindTarget { kFindTask = 0, kFindFunction = 1, kFindLabel = 2 };

    CMcuView(McuJobList& list, RAZEUIDoc& doc, QWidget* parent = nullptr);
    ~CMcuView() override;

    // Back to the start of the log (also after a new log was read).
    void Init();
    void InitCanvas();
    void Cal_VisibleIndex() { geo.Cal_VisibleIndex(list_); }
    void SetHScrollRange();
    void SetVScrollRange();
    void Cal_HScrollPos();
    void Cal_HTimeOffset();
    void Cal_VScrollPos();
    void Cal_VTimeOffset() { geo.Cal_VTimeOffset(); }
    void InvalidateView();
    void SetOutlook(OUTLOOKTYPE value);
    void SetTimeunit(TIMEUNITTYPE value);
    // The zoom level (pixels per QBit = 2 x level), bars and picture updated.
    void SetZoom(float level);

    // The whole picture into painter over rect (the widget's client area).
    void Render(QPainter& painter, const QRect& rect);
    // The line drawn at the top while the view is at its start and the log
    // runs past the window (McuStartHint); empty otherwise.
    std::string StartHint() const;

    // ------------------------------------------------------------ commands
    // Init and a full repaint (a new log was read).
    void Reload();
    void InitRelativeList();
    // Interrupt names (by number), task names, function and label names.
    void GetJobNameList(std::vector<std::string>& irqs, std::vector<std::string>& tasks,
                        std::vector<std::string>& functions, std::vector<std::string>& sourceMarks) const;
    void OnEditZoomIn();
    void OnEditZoomOut();
    // Applies zoomLevel keeping the cursor (or the middle) in place.
    void Zoom();
    void OnMcuOutlookPure() { SetOutlook(OUTLOOK_PURE); }
    void OnMcuOutlookRelative() { SetOutlook(OUTLOOK_RELATIVE); }
    void OnMcuOutlookContextSwitch();
    void OnMcuTimeunitClock() { SetTimeunit(TIMEUNIT_CLOCK); }
    void OnMcuTimeunitTime() { SetTimeunit(TIMEUNIT_TIME); }
    void OnMcuTimeunitCount() { SetTimeunit(TIMEUNIT_COUNT); }
    void OnMcuBasetimeUp();
    void OnMcuBasetimeDown();
    void OnMcuDisableFrame();
    void OnMcuDisableDottedLine();
    void OnMcuDisableCustomLogging();
    void OnMcuFilter();
    void OnEditSetMarker();
    void OnEditFind();
    void OnEditGoto();
    void OnVkFind();
    void OnVkFindUp();

    // Whether the timeline answers a command, whether it is enabled, whether
    // it shows a check mark, and running it.
    bool Handles(int id) const;
    bool CommandEnabled(int id) const;
    bool CommandChecked(int id) const;
    void RunCommand(int id);
    // The context menu "&Mcu" (owned by the caller) with the states of now.
    QMenu* CreateMcuMenu(QWidget* parent);
    // The check marks, enable states and texts of a menu's items.
    void OnInitMenuPopup(QMenu* menu) const;

    // ------------------------------------------------------------ find and go to
    void GoTo(uint64_t t);
    void GoTo_FrameNo(int frameNo);
    void GoTo_Task(const QString& name, bool up);
    void GoTo_Function(const QString& name, bool up);
    void GoTo_FunctionCS(const QString& name, bool up);
    void GoTo_SourceMark(const QString& name, bool up);
    // The last find (findMode -1 before the first: F3 does nothing then).
    QString findText;
    int findMode = -1;
    struct FindSettings {
        int target = kFindTask;
        int direction = 1; // 0 up, 1 down
        QString text;
    } findDlg;
    struct GotoSettings {
        uint64_t value = 0;
        int kind = 0; // 0 QBit, 1 layer-1 frame number
    } gotoDlg;

    // ------------------------------------------------------------ pointer and tooltips
    void OnLButtonDown(const QPoint& point);
    void OnMouseMove(const QPoint& point);
    void OnLButtonUp();
    // Virtual keys: 0x2E Delete, 0x4A J, 0x6A keypad *, 0x71 F2.
    void OnKeyDown(int virtualKey, bool shift);
    // Shows text (lines ending in "\r\n") at a client point.
    void DisplayToolTip(const QPoint& point, const QString& text);
    // The three band tooltips: nothing outside the band or without a hit.
    bool DisplayToolTip(const QPoint& point, const McuBand& band);
    bool DisplayCustomJobToolTip(const QPoint& point, const McuBand& band);
    bool DisplaySourceMarkToolTip(const QPoint& point, const McuBand& band);
    void HideToolTip();
    // The tooltip shown now (empty when hidden) and where.
    QString ToolTipText() const { return toolTipShown ? toolTipText_ : QString(); }
    QPoint ToolTipPoint() const { return toolTipPoint_; }
    McuJob toolTipJob;
    bool toolTipShown = false;
    bool draggingCurTime = false;
    bool draggingMarker = false;
    bool draggingPixelMarker = false;
    int draggedPixelMarker = 0;

    // Runs a dialog modally (a test answers it instead).
    std::function<int(QDialog&)> runDialog;
    // How often the picture was asked to repaint (a test counts them).
    int Repaints() const { return repaints_; }
    // The merge of the function row with the context-switch factor.
    const McuCustomJobMergeCache& MergeCache() const { return mergeCache_; }

    // The line under the axis: idle ratio, current time and the shown
    // extra-information values at it (as the last paint found them); and
    // the duration between the two measuring markers.
    QString StatusLine() const;
    QString DurationText() const;

    QScrollBar* HorizontalBar() const { return hScrollBar_; }
    QScrollBar* VerticalBar() const { return vScrollBar_; }

    McuTimelineGeometry geo;
    OUTLOOKTYPE outlook = OUTLOOK_PURE;
    TIMEUNITTYPE timeUnit = TIMEUNIT_COUNT;
    bool showTimeStamp = false;
    bool showDottedLine = false;
    int clockBase = 1;
    int timeBase = 1;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Job drawing.
    void DrawJobList(QPainter& p, int barHeight, int left, int barBottom);
    void DrawJobList(QPainter& p, int left, int bottom);
    void DrawJob(QPainter& p, const std::string& name, int left, int y);
    // The task and interrupt rows (name, baseline) as DrawJob draws each.
    void DrawTaskRows(QPainter& p, const std::vector<std::pair<std::string, int>>& rows, int left);
    // A small number per job for its name (rebuilt by Init).
    void IndexJobNames();
    void DrawHWJob(QPainter& p, const std::string& name, int left, int y, int first, int last);
    void DrawExtraInfo(QPainter& p, int left);
    void DrawIdleRatio(QPainter& p, int x, int y);
    // Custom logging and source marks.
    void DrawCustomJobListCS(QPainter& p, int barHeight, int left, int barBottom);
    void DrawCustomJobList(QPainter& p, int barHeight, int left, int barBottom);
    void DrawSourceMarkList(QPainter& p, int left, int y);
    void DrawCustomJobCS(QPainter& p, const std::string& name, int left, int y, int first, int last);
    void DrawCustomJob(QPainter& p, const std::string& name, int left, int y);
    void DrawSourceMark(QPainter& p, const std::string& name, int left, int y);
    // One bar of the function row: the span s..e of job, with its start and
    // end marks when wanted. False when x(s) is off the canvas.
    bool DrawFunctionBar(QPainter& p, const McuJob& job, uint64_t s, uint64_t e, int barHeight, int barBottom,
                         bool startMark, bool endMark, int& width);
    // Axes, cursor and markers.
    void DrawFrameNo(QPainter& p, int left);
    void DrawCurTime(QPainter& p, int axisHeight, int left, int bottom);
    void DrawYAxis(QPainter& p, int axisHeight, int left, int bottom);
    void DrawXAxis_Clock(QPainter& p, int axisWidth, int left, int bottom);
    void DrawXAxis_Time(QPainter& p, int axisWidth, int left, int bottom);
    // The ticks, labels, arrow and unit of the two axes above.
    void DrawTimeAxis(QPainter& p, int axisWidth, int left, int bottom, uint64_t labelStep, uint64_t minor,
                      const std::function<std::string(uint64_t)>& label, const std::string& unit);
    void DrawXAxis_Count(QPainter& p, int axisWidth, int left, int bottom);

    // One step-line row: the wave of the jobs of list [first, last) that
    // match, low at y - 5, high at y - 15, and the name in the margin.
    template <typename Match>
    void DrawStepRow(QPainter& p, const std::vector<McuJob>& jobs, int first, int last, int left, int y,
                     Match match);
    void DrawRowName(QPainter& p, const std::string& name, int left, int y);
    // The effective end of element i of a time-ordered list.
    uint64_t EffectiveEnd(const std::vector<McuJob>& jobs, size_t i) const;
    void SyncBars();

    // Runs a dialog through runDialog, else modally.
    int RunDialog(QDialog& dialog);
    // The vertical range again, scrolled to the bottom row, repainted.
    void ScrollToBottomRow();
    // The function-band tooltip: text, job and line count of the hit.
    bool FunctionToolTip(const QPoint& point, const McuBand& band, QString& text, McuJob& job, int& lines) const;
    // The tooltip placed as it fits on the screen, n lines high.
    void PlaceToolTip(const QPoint& point, const QString& text, int lines);

    McuJobList& list_;
    RAZEUIDoc& doc_;
    McuCustomJobMergeCache mergeCache_;
    QString toolTipText_;
    QPoint toolTipPoint_;
    int repaints_ = 0;
    QScrollBar* hScrollBar_;
    QScrollBar* vScrollBar_;
    bool syncingBars_ = false;
    std::vector<uint32_t> jobNameIds_;
    std::vector<std::string> jobNames_;

    // ------------------------------------------------------------ Statistics, exports and synchronisation
    // (CMcuViewStatistics.cpp)
public:
    static constexpr int kCmdExportMarker = 40202;
    static constexpr int kCmdImportMarker = 40203;
    static constexpr int kCmdSaveText = 40020;
    static constexpr int kCmdSaveExtraInfoText = 32798;
    static constexpr int kCmdSaveCustomLoggingText = 40307;
    static constexpr int kCmdExpand = 40143;
    static constexpr int kCmdStatistics = 40141;
    static constexpr int kCmdUsageHistory = 40184;
    static constexpr int kCmdUsageDistribution = 40194;
    static constexpr int kCmdAverageEmi = 40424;
    static constexpr int kCmdTaskEmi = 40425;
    static constexpr int kCmdIpc = 40452;
    static constexpr int kCmdExtraInfoStatistics = 40197;
    static constexpr const char* kSyncNotEnabledText = kMcuSyncNotEnabled;

    // Markers to and from ".slam" files; the three text exports.
    void OnMcuExportMarker();
    void OnMcuImportMarker();
    void OnViewSavetext();
    void OnViewSavetext_ExtraInfo();
    void OnViewSavetext_CustomLogging();
    // "Expand": the time-range dialog, then the zoom to the chosen range.
    bool OnEditExpandOpenDialog(uint64_t& start, uint64_t& end);
    void OnEditExpand();
    // The statistics table: its duration dialog (the range stored in the job
    // list), then the window opened or reloaded.
    bool OnAdvanceMcutableOpenDialog(uint64_t& start, uint64_t& end);
    void OnAdvanceMcutable();
    // The usage and EMI/IPC charts through the installed chart factory.
    void OnAdvanceMcuUsage();
    void OnAdvanceMcuArea();
    void OnAdvanceMcuBM();
    void OnAdvanceMcuBM_Task();
    void OnAdvanceMcuIPC_Task();
    // The extra-information statistics: its dialog, then (with the
    // statistics display ticked) the window opened or reloaded.
    bool OnAdvanceMcuTSTModelingOpenDialog();
    void OnAdvanceMcuTSTModeling();

    // Sends the job at t to every window through the switch, then to the
    // RAZE windows; "Sync manager is not enabled." without a switch. Nothing
    // while a token is being sent or followed.
    void SendSyncToken(uint64_t t);
    // Moves the cursor to the token's load-analysis time.
    void SyncBySyncToken(const SyncToken_Struct* token);
    // Moves the cursor to t (kept inside the log, the window centred on it
    // when it lies outside).
    void SyncByQbits(uint64_t t);
    // The token to the timeline, the usage history and the usage
    // distribution; false without a load-analysis time.
    bool DoSyncBetweenRAZEViews(const SyncToken_Struct* token);
    // A token of another window (the main frame's distribution).
    void OnSyncToken(const TraceSyncToken& token) override;

    // The commands above by id (false for another id), their menu entries.
    bool RunStatisticsCommand(int id);
    static const std::vector<int>& StatisticsCommandIds();
    void AddStatisticsActions(QMenu& menu);

private:
    void OpenChartWindow(McuChartKind kind);
    bool syncBusy_ = false;
};

// The QColor of a 0x00BBGGRR colour.
class QColor;
QColor McuQColor(ColorRef color);
