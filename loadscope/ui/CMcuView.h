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

#include <string>

#include "McuJobList.h"
#include "McuTimelineGeometry.h"
#include "SettingsTypes.h"
#include "TraceSyncToken.h"

class QContextMenuEvent;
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
    // Custom logging and source marks (drawn by their own routines later).
    void DrawCustomJobListCS(QPainter&, int, int, int) {}
    void DrawCustomJobList(QPainter&, int, int, int) {}
    void DrawSourceMarkList(QPainter&, int, int) {}
    void DrawCustomJobCS(QPainter& p, const std::string& name, int left, int y, int, int) { DrawRowName(p, name, left, y); }
    void DrawCustomJob(QPainter& p, const std::string& name, int left, int y) { DrawRowName(p, name, left, y); }
    void DrawSourceMark(QPainter& p, const std::string& name, int left, int y) { DrawRowName(p, name, left, y); }
    // Axes, cursor and markers.
    void DrawFrameNo(QPainter&, int) {}
    void DrawCurTime(QPainter& p, int axisHeight, int left, int bottom);
    void DrawYAxis(QPainter& p, int axisHeight, int left, int bottom);
    void DrawXAxis(QPainter& p, int axisWidth, int left, int bottom);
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

    McuJobList& list_;
    RAZEUIDoc& doc_;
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
    static constexpr const char* kSyncNotEnabledText = "Sync manager is not enabled.";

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

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void OpenChartWindow(McuChartKind kind);
    bool syncBusy_ = false;
};

// The QColor of a 0x00BBGGRR colour.
class QColor;
QColor McuQColor(ColorRef color);
