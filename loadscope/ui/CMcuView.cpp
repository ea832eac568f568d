/*
 * Paints a scrollable, zoomable timeline of jobs, function calls, source marks and value curves
 * into a Qt widget. The geometry object geo holds the time offset, the visible span and the index
 * ranges of the records in view, and the draw routines ask it to turn times into pixels. Scroll
 * bar moves go into geo, SyncBars carries geo's state back to the bars, and Render paints either
 * one shared bar band or a row per name, with axes and cursor on top. Painting also writes state:
 * the extra-information pass stores the values at the cursor time, which the status line prints
 * afterwards.
 */
#include "CMcuView.h"

#include <QColor>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QLine>
#include <QPolygon>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <unordered_map>

#include "McuTextFit.h"
#include "McuTimelineAxis.h"
#include "RazeUiDoc.h"

// The lowest byte of a ColorRef is red, the next green and the third blue, so 0xFF8010 becomes red
// 16, green 128, blue 255. Bits above the third byte are masked away.
QColor McuQColor(ColorRef color) {
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>((color >> 16) & 0xFF));
}

namespace {
// Text with its top-left corner at (x, y), as the drawing routines place it.
void McuTextAt(QPainter& p, int x, int y, const QString& text) {
    // Qt places text by its baseline, so the ascent is added to turn a top edge into a baseline.
    p.drawText(x, y + p.fontMetrics().ascent(), text);
}

// White on a dark fill, black on a light one.
QColor McuLabelColor(ColorRef fill) {
    // One component of 128 or less is enough to count as dark. Black text therefore needs all
    // three components above 128: a fill of 200, 200, 100 gets white, one of 200, 200, 129 gets
    // black.
    const bool dark = (fill & 0xFF) <= 128 || ((fill >> 8) & 0xFF) <= 128 || ((fill >> 16) & 0xFF) <= 128;
    return dark ? Qt::white : Qt::black;
}

// A y above every window the timeline is painted in.
constexpr int64_t kMcuAboveWindowY = -32768;

int McuBarExtent(const QWidget* widget) {
    return widget->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, widget);
}

// One step-line row being built: low at y - 5, high at y - 15 while a job
// of the row runs. The low level is one line per run (the same pixels as one
// per job), and an edge already drawn in a column is not drawn again, so
// jobs narrower than a pixel add nothing once their column has its edge.
struct McuStepRow {
    // Starts with nothing drawn: cur is the right end of the last job, runStart the column where
    // the pending low line begins, and edgeX the column of the latest upright edge. INT_MIN stands
    // for no edge yet, a column that no job can have.
    McuStepRow(int y, int leftX, int rightX)
        : low(y - 5), high(y - 15), left(leftX), right(rightX), cur(leftX), runStart(leftX) {}
    // Emits the pending low line only when it has a length, then restarts the run at x. Job
    // overwrites runStart once it knows where the job ends.
    void LowTo(int x) {
        if (x > runStart)
            lines.emplace_back(runStart, low, x, low);
        runStart = x;
    }
    // A job of the row at x, w wide (w may pass the right end).
    void Job(int x, int64_t w) {
        // Taking the larger of x and cur keeps a job that begins before the previous one ended
        // from pulling the low line backwards.
        LowTo(std::max(x, cur));
        if (x > left) {
            if (x != edgeX)
                lines.emplace_back(x, low, x, high);
            edgeX = x;
        }
        // The comparison is made in 64 bits, so a width too large for an int takes this branch and
        // is not cast. The cast below runs on widths that fit before the right end.
        if (w > right - x) {
            // Running past the window: no falling edge.
            lines.emplace_back(x, high, right, high);
            cur = right;
        } else {
            const int xe = x + static_cast<int>(w);
            if (xe != x)
                lines.emplace_back(x, high, xe, high);
            if (xe != edgeX)
                lines.emplace_back(xe, high, xe, low);
            edgeX = xe;
            cur = xe;
        }
        runStart = cur;
    }
    // Closes the row with its last low line. After a job that ran past the window runStart equals
    // right, so nothing is added.
    void Finish() { LowTo(right); }

    int low, high, left, right;
    int cur, runStart;
    int edgeX = INT_MIN;
    std::vector<QLine> lines;
};

// Finishes the row and sends its lines in one call. The pen is the caller's, so it must be set
// before each row.
void McuDrawStepRow(QPainter& p, McuStepRow& row) {
    row.Finish();
    p.drawLines(row.lines.data(), static_cast<int>(row.lines.size()));
}

// Restores the pen, brush and font colour a routine found.
struct McuPainterState {
    // Saves on construction and restores on destruction, so a routine may leave by an early return
    // or a break without leaking its pen and brush into the next one. The painter is held by
    // reference and must outlive this object.
    explicit McuPainterState(QPainter& p) : painter(p) { painter.save(); }
    ~McuPainterState() { painter.restore(); }
    QPainter& painter;
};
} // namespace

// Both scroll bars are created as children of the widget, so Qt deletes them with it and the
// destructor has nothing to do.
CMcuView::CMcuView(McuJobList& list, RAZEUIDoc& doc, QWidget* parent)
    : QWidget(parent), list_(list), doc_(doc), hScrollBar_(new QScrollBar(Qt::Horizontal, this)),
      vScrollBar_(new QScrollBar(Qt::Vertical, this)) {
    setObjectName("McuView");
    hScrollBar_->setObjectName("McuHScrollBar");
    vScrollBar_->setObjectName("McuVScrollBar");
    // Qt does not erase the background of an opaque widget before a paint, so Render has to fill
    // the whole area itself, which it does as its first step.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, Qt sends move events only while a button is held.
    setMouseTracking(true);
    // Values set by SyncBars are ignored here, since they came from geo in the first place. A move
    // by the user goes into geo, and a repaint follows when geo reports true.
    connect(hScrollBar_, &QScrollBar::valueChanged, this, [this](int value) {
        if (!syncingBars_ && geo.HScrollTo(list_, value))
            InvalidateView();
    });
    connect(vScrollBar_, &QScrollBar::valueChanged, this, [this](int value) {
        if (!syncingBars_ && geo.VScrollTo(value))
            InvalidateView();
    });
    InitCanvas();
    Init();
}

CMcuView::~CMcuView() = default;

// Resets everything that depends on the contents of the job list: the geometry, the name index,
// the markers and the module list in the document. The module list is cleared before it is filled
// from jobCount, otherwise a second call would append the same names again. The bars are synced
// last so that they show what geo has become.
void CMcuView::Init() {
    geo.Init(list_);
    IndexJobNames();
    doc_.markers.Clear();
    doc_.extraInfoStatistic.modules.clear();
    for (const auto& entry : list_.jobCount)
        doc_.extraInfoStatistic.modules.push_back(entry.first);
    SyncBars();
}

void CMcuView::InitCanvas() {
    geo.InitCanvas(width(), height(), McuBarExtent(this));
}

void CMcuView::SetHScrollRange() {
    geo.SetHScrollRange(list_);
    SyncBars();
}

void CMcuView::SetVScrollRange() {
    geo.SetVScrollRange(list_);
    SyncBars();
}

void CMcuView::Cal_HScrollPos() {
    geo.Cal_HScrollPos(list_);
    SyncBars();
}

void CMcuView::Cal_HTimeOffset() {
    geo.Cal_HTimeOffset(list_);
}

void CMcuView::Cal_VScrollPos() {
    geo.Cal_VScrollPos();
    SyncBars();
}

// Asks for a repaint of the timeline without the scroll bars. The area reaches 100 pixels below
// the canvas bottom because axis labels, frame numbers and the status line, which starts 80 pixels
// below, are painted there. The counter counts requests, not paints, as Qt may merge several
// updates into one paint event.
void CMcuView::InvalidateView() {
    ++repaints_;
    const int bar = McuBarExtent(this);
    update(QRect(0, 0, width() - bar, std::min(geo.canvasBottom + 100, height() - bar)));
}

void CMcuView::SetOutlook(OUTLOOKTYPE value) {
    if (outlook == value)
        return;
    outlook = value;
    InvalidateView();
}

void CMcuView::SetTimeunit(TIMEUNITTYPE value) {
    if (timeUnit == value)
        return;
    timeUnit = value;
    InvalidateView();
}

// Zooming changes the visible span, from which the page and single steps are computed, so the bars
// are synced before the repaint is asked for.
void CMcuView::SetZoom(float level) {
    geo.SetZoom(list_, level);
    SyncBars();
    InvalidateView();
}

// Copies the scroll state from geo to the bars. Setting a range or a value can emit valueChanged,
// so syncingBars_ is raised meanwhile to keep the handlers from scrolling geo again. The range
// goes in before the value because a bar clamps its value to the current range.
void CMcuView::SyncBars() {
    syncingBars_ = true;
    hScrollBar_->setRange(geo.hScrollMin, geo.hScrollMax);
    // A page is two thirds of the visible span and a single step a fortieth: 3000 visible gives
    // 2000 and 75. Both are limited to INT_MAX before the cast, and raised to at least 1, since a
    // span of 30 would give a step of 0.
    const uint64_t page = std::min<uint64_t>(geo.visibleQBits * 2 / 3, INT_MAX);
    hScrollBar_->setPageStep(std::max(1, static_cast<int>(page)));
    hScrollBar_->setSingleStep(std::max(1, static_cast<int>(std::min<uint64_t>(geo.visibleQBits / 40, INT_MAX))));
    hScrollBar_->setValue(geo.hScrollPos);
    vScrollBar_->setRange(0, geo.vScrollMax);
    vScrollBar_->setPageStep(5);
    vScrollBar_->setSingleStep(1);
    vScrollBar_->setValue(geo.vScrollPos);
    syncingBars_ = false;
}

// Each bar stops short of the corner where the two would meet, and both are raised above any other
// child. The geometry learns the new size before the bars are synced, because their ranges come
// from it.
void CMcuView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int h = McuBarExtent(this);
    hScrollBar_->setGeometry(0, height() - h, width() - h, h);
    vScrollBar_->setGeometry(width() - h, 0, h, height() - h);
    hScrollBar_->raise();
    vScrollBar_->raise();
    geo.OnSize(list_, width(), height(), h);
    SyncBars();
}

void CMcuView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // Clipping limits the pixels touched to the exposed part, while Render still gets the full
    // widget rectangle, so positions do not depend on what was exposed.
    painter.setClipRect(event->rect());
    Render(painter, rect());
}

// Paints background first, then jobs, then cursor and axes, so that later parts lie over earlier
// ones. In the pure outlook the bands are fractions of the canvas bottom: at 600 the job bars span
// 300 to 450, the function bars 140 to 240, and the source marks end with their tips at 140, right
// on top of the function bars.
void CMcuView::Render(QPainter& p, const QRect& rect) {
    p.fillRect(rect, Qt::white);
    p.setBackgroundMode(Qt::TransparentMode);
    const int h = geo.canvasBottom;
    if (outlook == OUTLOOK_PURE) {
        DrawJobList(p, h / 4, McuTimelineGeometry::kLeftMargin, h * 3 / 4);
        if (geo.showCustomLogging) {
            if (geo.contextSwitch)
                DrawCustomJobListCS(p, h / 6, McuTimelineGeometry::kLeftMargin, h * 2 / 5);
            else
                DrawCustomJobList(p, h / 6, McuTimelineGeometry::kLeftMargin, h * 2 / 5);
        }
        DrawSourceMarkList(p, McuTimelineGeometry::kLeftMargin, h * 7 / 30);
        DrawExtraInfo(p, McuTimelineGeometry::kLeftMargin);
    } else {
        // The overload without a bar height draws step-line rows, one per name, instead of the
        // shared band.
        DrawJobList(p, McuTimelineGeometry::kLeftMargin, h);
    }
    DrawFrameNo(p, McuTimelineGeometry::kLeftMargin);
    DrawCurTime(p, geo.axisHeight, McuTimelineGeometry::kLeftMargin, h);
    DrawYAxis(p, geo.axisHeight, McuTimelineGeometry::kLeftMargin, h);
    if (timeUnit == TIMEUNIT_CLOCK)
        DrawXAxis_Clock(p, geo.axisWidth, McuTimelineGeometry::kLeftMargin, h);
    else if (timeUnit == TIMEUNIT_TIME)
        DrawXAxis_Time(p, geo.axisWidth, McuTimelineGeometry::kLeftMargin, h);
    else
        DrawXAxis_Count(p, geo.axisWidth, McuTimelineGeometry::kLeftMargin, h);
    // The order matters in the pure outlook: DrawExtraInfo has by now stored the values at the
    // cursor time that the status line prints.
    DrawIdleRatio(p, 10, h + 80);
    const std::string hint = StartHint();
    if (!hint.empty()) {
        McuPainterState state(p);
        p.setPen(QColor(Qt::darkGray));
        McuTextAt(p, McuTimelineGeometry::kLeftMargin, 2, QString::fromStdString(hint));
    }
}

std::string CMcuView::StartHint() const {
    return McuStartHint(geo, list_.endTime);
}

uint64_t CMcuView::EffectiveEnd(const std::vector<McuJob>& jobs, size_t i) const {
    return McuEffectiveEnd(list_, jobs, i);
}

// ------------------------------------------------------------ job drawing

void CMcuView::DrawJobList(QPainter& p, int barHeight, int, int barBottom) {
    // Draws the visible jobs as filled, labelled bars in one band. The index range from geo is
    // half open and is also limited to the list size. Jobs that ended before the left end are
    // skipped, and one that crosses it is cut there by taking the later of its start and the time
    // offset.
    McuPainterState state(p);
    const std::vector<McuJob>& jobs = list_;
    const QFontMetrics metrics = p.fontMetrics();
    const int right = geo.RightEnd();
    const int last = std::min(geo.lastJob, static_cast<int>(jobs.size()));
    for (int i = std::max(geo.firstJob, 0); i < last; ++i) {
        const McuJob& job = jobs[static_cast<size_t>(i)];
        const uint64_t end = EffectiveEnd(jobs, static_cast<size_t>(i));
        if (end < geo.timeOffset)
            continue;
        const uint64_t start = std::max(job.start, geo.timeOffset);
        const int64_t x = geo.XOf(start);
        // Stopping here instead of skipping relies on the jobs lying in start order, so that those
        // after an off-canvas start are off canvas too.
        if (McuTimelineGeometry::OffCanvas(x))
            break;
        int64_t w = geo.WidthOf(end - start);
        // The width is cut at the right end: at x 900 with a right end of 1000, a width of 300
        // becomes 100. The off-canvas test comes first, so an extreme width is not added to x.
        if (McuTimelineGeometry::OffCanvas(w) || x + w > right)
            w = right - x;
        const ColorRef color = doc_.taskColors.ColorOf(job.name);
        const int xi = static_cast<int>(x);
        const int wi = static_cast<int>(std::max<int64_t>(w, 0));
        p.fillRect(xi, barBottom - barHeight, wi, barHeight, McuQColor(color));
        const QString name = QString::fromStdString(job.name);
        const int textWidth = metrics.horizontalAdvance(name);
        p.setPen(McuLabelColor(color));
        if (textWidth < wi)
            McuTextAt(p, xi + (wi - textWidth) / 2, barBottom - barHeight / 2 - 10, name);
        else
            McuTextAt(p, xi, barBottom - barHeight / 2 - 10, FitTextToWidth(name, metrics, wi));
        // Jobs narrower than a pixel share their column: the rest of the
        // column's jobs are passed over (one drawn per pixel).
        if (wi <= 1) {
            // Looks up the job at the time of the next pixel column. The loop increment follows,
            // hence the minus one: at i 40 with a result of 57, i becomes 56 and the loop goes on
            // at 57. A result that is not beyond i + 1 changes nothing, so the loop still moves
            // forward.
            int next = i;
            list_.Search(geo.TimeAtX(xi + 1), next);
            if (next > i + 1)
                i = next - 1;
        }
    }
}

// Centres the name in the margin left of the axis, with its top at the high level of the row. A
// name wider than the margin gets a negative x and loses its beginning at the window edge.
void CMcuView::DrawRowName(QPainter& p, const std::string& name, int left, int y) {
    const QString text = QString::fromStdString(name);
    McuTextAt(p, (left - p.fontMetrics().horizontalAdvance(text)) / 2, y - 15, text);
}

template <typename Match>
void CMcuView::DrawStepRow(QPainter& p, const std::vector<McuJob>& jobs, int first, int last, int left, int y,
                           Match match) {
    // Builds one row from the jobs that match accepts and draws it with the caller's pen. The
    // indices belong to the vector passed in, which may be the main list or one of the hardware
    // lists, and the vector has to be in start order for the break below.
    McuStepRow row(y, left, geo.RightEnd());
    last = std::min(last, static_cast<int>(jobs.size()));
    for (int i = std::max(first, 0); i < last; ++i) {
        const McuJob& job = jobs[static_cast<size_t>(i)];
        const uint64_t end = EffectiveEnd(jobs, static_cast<size_t>(i));
        if (end < geo.timeOffset || !match(job))
            continue;
        const uint64_t start = std::max(job.start, geo.timeOffset);
        const int64_t x = geo.XOf(start);
        if (McuTimelineGeometry::OffCanvas(x))
            break;
        row.Job(static_cast<int>(x), geo.WidthOf(end - start));
    }
    McuDrawStepRow(p, row);
}

// Gives each distinct name a small number in order of first appearance, so that painting compares
// numbers instead of strings. Names A, B, A yield the ids 0, 1, 0 and the name list A, B. An
// emplace that finds the name keeps the earlier id, and a new id equals the position at which the
// name is then appended.
void CMcuView::IndexJobNames() {
    jobNameIds_.assign(list_.size(), 0);
    jobNames_.clear();
    std::unordered_map<std::string, uint32_t> ids;
    for (size_t i = 0; i < list_.size(); ++i) {
        const auto [it, added] = ids.emplace(list_[i].name, static_cast<uint32_t>(jobNames_.size()));
        if (added)
            jobNames_.push_back(list_[i].name);
        jobNameIds_[i] = it->second;
    }
}

// The name index is rebuilt here only when its length differs from the job list. If names change
// while the count stays the same, IndexJobNames has to be run by other means, as Init does.
void CMcuView::DrawTaskRows(QPainter& p, const std::vector<std::pair<std::string, int>>& rows, int left) {
    // Each row as DrawJob draws it, all rows from one pass over the visible
    // jobs: a job goes to its own name's row only (other rows stay low).
    if (jobNameIds_.size() != list_.size())
        IndexJobNames();
    std::vector<McuStepRow> states;
    states.reserve(rows.size());
    // Maps a name id to its row, or -1 for a name without a visible row. String comparisons happen
    // here, once per row and distinct name, and not for every job. If a name occurs in two rows,
    // the later row receives the jobs.
    std::vector<int> rowOfName(jobNames_.size(), -1);
    for (size_t r = 0; r < rows.size(); ++r) {
        states.emplace_back(rows[r].second, left, geo.RightEnd());
        for (size_t id = 0; id < jobNames_.size(); ++id)
            if (jobNames_[id] == rows[r].first)
                rowOfName[id] = static_cast<int>(r);
    }
    const std::vector<McuJob>& jobs = list_;
    const int last = std::min(geo.lastJob, static_cast<int>(jobs.size()));
    for (int i = std::max(geo.firstJob, 0); i < last; ++i) {
        const int r = rowOfName[jobNameIds_[static_cast<size_t>(i)]];
        if (r < 0)
            continue;
        const McuJob& job = jobs[static_cast<size_t>(i)];
        const uint64_t end = EffectiveEnd(jobs, static_cast<size_t>(i));
        if (end < geo.timeOffset)
            continue;
        const uint64_t start = std::max(job.start, geo.timeOffset);
        const int64_t x = geo.XOf(start);
        if (McuTimelineGeometry::OffCanvas(x))
            break;
        states[static_cast<size_t>(r)].Job(static_cast<int>(x), geo.WidthOf(end - start));
    }
    // Drawing waits until all jobs are distributed, so each row needs its pen set once and goes
    // out as one batch.
    McuPainterState state(p);
    for (size_t r = 0; r < rows.size(); ++r) {
        p.setPen(QPen(McuQColor(doc_.taskColors.ColorOf(rows[r].first)), 1));
        McuDrawStepRow(p, states[r]);
        DrawRowName(p, rows[r].first, left, rows[r].second);
    }
}

void CMcuView::DrawJob(QPainter& p, const std::string& name, int left, int y) {
    McuPainterState state(p);
    p.setPen(QPen(McuQColor(doc_.taskColors.ColorOf(name)), 1));
    DrawStepRow(p, list_, geo.firstJob, geo.lastJob, left, y, [&name](const McuJob& job) { return job.name == name; });
    DrawRowName(p, name, left, y);
}

// Hardware jobs are kept in one vector per name, so the filter accepts every entry and the range
// refers to that vector. An unknown name draws nothing, not even its label.
void CMcuView::DrawHWJob(QPainter& p, const std::string& name, int left, int y, int first, int last) {
    auto it = list_.hwJobs.find(name);
    if (it == list_.hwJobs.end())
        return;
    McuPainterState state(p);
    p.setPen(QPen(Qt::black, 1));
    DrawStepRow(p, it->second, first, last, left, y, [](const McuJob&) { return true; });
    DrawRowName(p, name, left, y);
}

// Stacks the rows from the bottom up: tasks and interrupts, then logged functions, then source
// marks, then hardware jobs.
void CMcuView::DrawJobList(QPainter& p, int left, int bottom) {
    McuPainterState state(p);
    int row = 0;
    // Assigns the next row its y and draws it if it is in view. The counter also advances for rows
    // that are scrolled away, so positions stay consistent: with bottom 600 and firstRow 2, rows 0
    // and 1 are passed over and row 2 stands at 595. Rows whose y is 50 or less would run into the
    // top of the canvas and are dropped.
    auto drawRow = [&](auto&& draw) {
        const int y = bottom - 5 - McuTimelineGeometry::kRowHeight * (row - geo.firstRow);
        ++row;
        if (row - 1 >= geo.firstRow && y > 50)
            draw(y);
    };
    // The task and interrupt rows in one pass over the jobs.
    std::vector<std::pair<std::string, int>> taskRows;
    // These rows are only collected here, each with its y, so that DrawTaskRows can fill them in a
    // single pass.
    for (const std::string& name : geo.relativeList)
        drawRow([&](int y) { taskRows.emplace_back(name, y); });
    DrawTaskRows(p, taskRows, left);
    // An entry beyond the end of the flags counts as hidden.
    auto shown = [](const std::vector<bool>& flags, size_t k) { return k < flags.size() && flags[k]; };
    if (geo.showCustomLogging) {
        size_t k = 0;
        if (geo.contextSwitch) {
            for (const auto& entry : list_.customJobsCS) {
                const std::string& name = entry.first;
                if (shown(list_.customJobShown, k)) {
                    const size_t at = k;
                    drawRow([&](int y) {
                        DrawCustomJobCS(p, name, left, y, geo.firstCustomJobCS[at], geo.lastCustomJobCS[at]);
                    });
                }
                // Hidden entries are counted too, because k is the position in the map and indexes
                // both the flags and the first and last arrays of geo. Those arrays must follow
                // the order of the map.
                ++k;
            }
        } else {
            for (const auto& entry : list_.customJobTime) {
                const std::string& name = entry.first;
                if (shown(list_.customJobShown, k))
                    drawRow([&](int y) { DrawCustomJob(p, name, left, y); });
                ++k;
            }
        }
    }
    size_t k = 0;
    for (const auto& entry : list_.sourceMarkCount) {
        const std::string& name = entry.first;
        if (shown(list_.sourceMarkShown, k))
            drawRow([&](int y) { DrawSourceMark(p, name, left, y); });
        ++k;
    }
    k = 0;
    for (const auto& entry : list_.hwJobs) {
        const std::string& name = entry.first;
        const size_t at = k++;
        drawRow([&](int y) {
            // Without a stored range the row gets the empty range 0 to 0, which still draws its
            // name and a flat low line.
            const bool known = at < geo.firstHWJob.size() && at < geo.lastHWJob.size();
            DrawHWJob(p, name, left, y, known ? geo.firstHWJob[at] : 0, known ? geo.lastHWJob[at] : 0);
        });
    }
}

// Draws each value as a staircase: a record holds from its own time until that of the next record,
// where an upright line leads to the new value. On the way it notes the values valid at the cursor
// time.
void CMcuView::DrawExtraInfo(QPainter& p, int) {
    if (list_.extraInfoCount == 0)
        return;
    McuPainterState state(p);
    const std::vector<ExtraInfo>& infos = list_.extraInfos;
    // Growing the vector fills new places with 0 and keeps what earlier paints stored.
    geo.extraInfoValues.resize(static_cast<size_t>(std::max(list_.extraInfoCount, 0)), 0);
    const int last = std::min(geo.lastExtraInfo, static_cast<int>(infos.size()));
    for (int at = std::max(geo.firstExtraInfo, 0); at < last; ++at) {
        const ExtraInfo& rec = infos[static_cast<size_t>(at)];
        const int64_t x1 = geo.XOf(std::max(rec.time, geo.timeOffset));
        if (McuTimelineGeometry::OffCanvas(x1))
            break;
        // The last record has no successor to end its step, so it draws no line. Its values are
        // used after the loop if the cursor lies at or beyond it.
        if (static_cast<size_t>(at) + 1 >= infos.size() || rec.values.empty())
            continue;
        const ExtraInfo& next = infos[static_cast<size_t>(at) + 1];
        for (size_t i = 0; i < rec.values.size() && i < next.values.size(); ++i) {
            if (i >= geo.extraInfoShown.size() || !geo.extraInfoShown[i] || i >= list_.extraInfoMax.size() ||
                i >= list_.extraInfoMin.size())
                continue;
            // The interval includes its start and excludes its end, so a cursor exactly on a
            // change shows the new value.
            if (rec.time <= geo.curTime && geo.curTime < next.time && i < geo.extraInfoValues.size())
                geo.extraInfoValues[i] = rec.values[i];
            // The range, the distance from the minimum and its product in 32
            // bits, the division unsigned (the values may span the whole int
            // range). The lines are level or upright, so a y far above the
            // window is held just above it.
            const uint32_t low = static_cast<uint32_t>(list_.extraInfoMin[i]);
            uint32_t range = static_cast<uint32_t>(list_.extraInfoMax[i]) - low;
            // A value that does not vary would otherwise divide by zero. With a range of 1 its
            // distance from the minimum is 0 and the line lies on the axis.
            if (range == 0 || range == 1)
                range = 1;
            auto yOf = [&](int v) {
                // Unsigned arithmetic carries negative values through correctly: for a minimum of
                // -10, a maximum of 10 and an axis height of 400, the value 0 is 10 above the
                // minimum, 10 times 400 divided by 20 is 200, and the line lies 200 pixels above
                // the canvas bottom.
                const uint32_t scaled = (static_cast<uint32_t>(v) - low) * static_cast<uint32_t>(geo.axisHeight);
                return static_cast<int>(std::max<int64_t>(geo.canvasBottom - int64_t{scaled / range}, kMcuAboveWindowY));
            };
            const int y1 = yOf(rec.values[i]);
            const int y2 = yOf(next.values[i]);
            p.setPen(QPen(McuQColor(doc_.extraInfoColors.ColorOfKey(static_cast<int32_t>(i))), 2));
            const int64_t xq = geo.XOf(next.time);
            int x2 = 0;
            // A successor beyond the window, or one whose x does not fit the canvas, is replaced
            // by the right end of the visible span, so the step is still drawn up to there.
            if (next.time > geo.timeOffset + geo.visibleQBits || McuTimelineGeometry::OffCanvas(xq))
                x2 = geo.leftMargin + static_cast<int>(static_cast<double>(geo.visibleQBits) * geo.pixelsPerQBit);
            else
                x2 = static_cast<int>(xq);
            p.drawLine(static_cast<int>(x1), y1, x2, y1);
            p.drawLine(x2, y1, x2, y2);
        }
    }
    if (!infos.empty()) {
        // Before the first record and from the last one on, no pair of records encloses the
        // cursor, so the nearest end record supplies the values. This relies on the records being
        // in time order.
        const ExtraInfo* from = nullptr;
        if (geo.curTime < infos.front().time)
            from = &infos.front();
        else if (geo.curTime >= infos.back().time)
            from = &infos.back();
        if (from)
            for (size_t i = 0; i < from->values.size() && i < geo.extraInfoValues.size(); ++i)
                geo.extraInfoValues[i] = from->values[i];
    }
}

// Lists the idle ratio, the cursor time and the extra values switched on for display. A missing
// name prints as empty and a missing value as 0. Values are printed unsigned, matching the limits
// that DrawYAxis writes beside the axis.
QString CMcuView::StatusLine() const {
    QString line = QString::asprintf("Ratio of Idle Time : %d %%, CurTime : %llu", geo.idleRatio,
                                     static_cast<unsigned long long>(geo.curTime));
    for (int i = 0; i < list_.extraInfoCount; ++i) {
        const auto at = static_cast<size_t>(i);
        if (at >= geo.extraInfoShown.size() || !geo.extraInfoShown[at])
            continue;
        const std::string name = at < list_.extraInfoNames.size() ? list_.extraInfoNames[at] : std::string();
        const int value = at < geo.extraInfoValues.size() ? geo.extraInfoValues[at] : 0;
        line += QString::asprintf(", %s: %u", name.c_str(), static_cast<unsigned>(value));
    }
    return line;
}

// Measures between the two pixel markers, whichever is further left. The count is rounded down to
// whole units, and 130000 of them make 120 ms: 250 pixels at 0.125 pixels per unit are 2000 units,
// shown as 1.8 ms.
QString CMcuView::DurationText() const {
    const int d = std::abs(geo.pixelMarker[0] - geo.pixelMarker[1]);
    const auto n = static_cast<long long>(std::floor(static_cast<float>(d) / geo.pixelsPerQBit));
    return QString::asprintf("Duration: %lld Qbits (%.1f ms)", n, static_cast<double>(n) * 120.0 / 130000.0);
}

// The status line starts at x, while the duration is right-aligned on the same line, so its start
// shifts with the length of its text.
void CMcuView::DrawIdleRatio(QPainter& p, int x, int y) {
    McuPainterState state(p);
    p.setPen(QColor(0, 0, 255));
    McuTextAt(p, x, y, StatusLine());
    const QString duration = DurationText();
    McuTextAt(p, geo.RightEnd() - p.fontMetrics().horizontalAdvance(duration), y, duration);
}

// ------------------------------------------------------------ axes and cursor

void CMcuView::DrawCurTime(QPainter& p, int axisHeight, int, int bottom) {
    McuPainterState state(p);
    const int top = bottom - axisHeight;
    // Both ends of the visible span count as inside. A cursor outside it is not drawn, rather than
    // held at the edge.
    if (geo.curTime >= geo.timeOffset && geo.curTime <= geo.timeOffset + geo.visibleQBits) {
        const int64_t x = geo.XOf(geo.curTime);
        if (!McuTimelineGeometry::OffCanvas(x)) {
            p.setPen(QPen(QColor(255, 0, 0), 1));
            p.drawLine(static_cast<int>(x), top, static_cast<int>(x), geo.canvasBottom + 10);
        }
    }
    const QColor measuring(255, 214, 20);
    p.setPen(QPen(measuring, 1));
    p.setBrush(measuring);
    // These markers are pixel columns, not times, so they are drawn without conversion and without
    // a range test.
    for (int x : geo.pixelMarker) {
        p.drawLine(x, top, x, bottom + 10);
        p.drawPolygon(QPolygon({QPoint(x, top), QPoint(x - 5, top - 10), QPoint(x + 5, top - 10)}));
    }
    const QFontMetrics metrics = p.fontMetrics();
    // Markers are visited by number and nothing assumes that their times rise with it, so one
    // outside the window is skipped and the loop goes on.
    for (const auto& [number, t] : doc_.markers.markers) {
        if (t < geo.timeOffset || t > geo.timeOffset + geo.visibleQBits)
            continue;
        const int64_t x64 = geo.XOf(t);
        if (McuTimelineGeometry::OffCanvas(x64))
            continue;
        const int x = static_cast<int>(x64);
        const bool selected = number == geo.selectedMarker;
        p.setPen(QPen(selected ? QColor(0, 127, 255) : QColor(122, 188, 255), 1));
        p.setBrush(selected ? QColor(0, 127, 255) : QColor(174, 214, 255));
        p.drawLine(x, top, x, geo.canvasBottom + 10);
        const QString label = QString::number(number);
        const int cw = metrics.horizontalAdvance(label);
        const int ch = metrics.height();
        // The badge is centred on the marker line, 10 pixels to each side, and halfway between the
        // window top and the axis top. The label starts at the same top edge, so the two stay
        // aligned when the font changes.
        p.drawRoundedRect(QRect(QPoint(x - 10, (top - ch) / 2), QPoint(x + 10, (top + ch) / 2)), 5, 5);
        p.setPen(selected ? QColor(0, 0, 0) : QColor(40, 99, 160));
        McuTextAt(p, x - cw / 2, (top - ch) / 2, label);
    }
}

void CMcuView::DrawYAxis(QPainter& p, int axisHeight, int left, int bottom) {
    McuPainterState state(p);
    const int top = bottom - axisHeight;
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(left, bottom, left, top);
    p.setBrush(Qt::black);
    p.drawPolygon(QPolygon({QPoint(left, top), QPoint(left - 5, top + 10), QPoint(left + 5, top + 10)}));
    const QFontMetrics metrics = p.fontMetrics();
    McuTextAt(p, left - metrics.horizontalAdvance("Job") / 2, (top - metrics.height()) / 2, "Job");
    // The limits below belong to the value curves, which Render draws in the pure outlook only.
    if (outlook != OUTLOOK_PURE)
        return;
    // Offset of the next label pair. Maxima are stacked downwards from the axis top and minima
    // upwards from the bottom, each in the colour of its curve. Only curves that are shown move
    // the offset, so hidden ones leave no gap.
    int k = 0;
    for (int i = 0; i < list_.extraInfoCount; ++i) {
        const auto at = static_cast<size_t>(i);
        if (at >= geo.extraInfoShown.size() || !geo.extraInfoShown[at] || at >= list_.extraInfoMax.size() ||
            at >= list_.extraInfoMin.size())
            continue;
        p.setPen(McuQColor(doc_.extraInfoColors.ColorOfKey(i)));
        const QString high = QString::number(static_cast<unsigned>(list_.extraInfoMax[at]));
        const QString low = QString::number(static_cast<unsigned>(list_.extraInfoMin[at]));
        McuTextAt(p, (left - metrics.horizontalAdvance(high)) / 2, top + k, high);
        McuTextAt(p, (left - metrics.horizontalAdvance(low)) / 2, bottom - metrics.height() - k, low);
        k += metrics.height() + 2;
    }
}

void CMcuView::DrawXAxis_Clock(QPainter& p, int axisWidth, int left, int bottom) {
    const uint64_t minor = McuMinorStep(geo.pixelsPerQBit);
    const int base = clockBase;
    // The label at the right end of the window carries the largest time in view, so its width
    // stands in for all labels when the label spacing is chosen.
    const std::string endLabel = McuClockLabel(geo.timeOffset + geo.visibleQBits, base);
    const int width = p.fontMetrics().horizontalAdvance(QString::fromStdString(endLabel));
    DrawTimeAxis(p, axisWidth, left, bottom, McuClockLabelStep(minor, base, geo.pixelsPerQBit, width), minor,
                 [base](uint64_t t) { return McuClockLabel(t, base); }, McuClockUnitText(base));
}

void CMcuView::DrawXAxis_Time(QPainter& p, int axisWidth, int left, int bottom) {
    const uint64_t minor = McuMinorStep(geo.pixelsPerQBit);
    const int base = timeBase;
    const std::string endLabel = McuTimeLabel(geo.timeOffset + geo.visibleQBits, base);
    // As on the clock axis, the text at the right end of the window decides how far apart the
    // labels must stand.
    const int width = p.fontMetrics().horizontalAdvance(QString::fromStdString(endLabel));
    DrawTimeAxis(p, axisWidth, left, bottom, McuTimeLabelStep(minor, geo.pixelsPerQBit, width), minor,
                 [base](uint64_t t) { return McuTimeLabel(t, base); }, McuTimeUnitText(base));
}

// Common part of the clock and time axes, which differ in label text, spacing and unit. The base
// line is laid in pieces, first to lineStartX and then from tick to tick. Minor ticks reach 5
// pixels down, labelled ones run from 3 above to 10 below the line. Lines are gathered and drawn
// together, while texts are drawn at once.
void CMcuView::DrawTimeAxis(QPainter& p, int axisWidth, int left, int bottom, uint64_t labelStep, uint64_t minor,
                            const std::function<std::string(uint64_t)>& label, const std::string& unit) {
    McuPainterState state(p);
    p.setPen(QPen(Qt::black, 1));
    const McuAxisTicks ticks = McuComputeAxisTicks(geo, minor, labelStep);
    std::vector<QLine> lines;
    lines.reserve(ticks.minorX.size() * 2 + 1);
    lines.emplace_back(left, bottom, ticks.lineStartX, bottom);
    int cur = ticks.lineStartX;
    for (int x : ticks.minorX) {
        lines.emplace_back(cur, bottom, x, bottom);
        lines.emplace_back(x, bottom, x, bottom + 5);
        cur = x;
    }
    const QFontMetrics metrics = p.fontMetrics();
    for (const auto& [t, x] : ticks.labels) {
        lines.emplace_back(x, bottom - 3, x, bottom + 10);
        const QString text = QString::fromStdString(label(t));
        McuTextAt(p, x - metrics.horizontalAdvance(text) / 2, bottom + 10, text);
    }
    p.drawLines(lines.data(), static_cast<int>(lines.size()));
    const int xa = left + axisWidth;
    p.setBrush(Qt::black);
    p.drawPolygon(QPolygon({QPoint(xa + 10, bottom), QPoint(xa, bottom - 5), QPoint(xa, bottom + 5)}));
    const QString unitText = QString::fromStdString(unit);
    McuTextAt(p, xa - metrics.horizontalAdvance(unitText), bottom + 30, unitText);
}

// Marks the starts of jobs with their counters instead of even time steps, so ticks are as
// irregular as the jobs themselves.
void CMcuView::DrawXAxis_Count(QPainter& p, int axisWidth, int left, int bottom) {
    McuPainterState state(p);
    p.setPen(QPen(Qt::black, 1));
    const QFontMetrics metrics = p.fontMetrics();
    const std::vector<McuJob>& jobs = list_;
    int cur = left;
    McuCountLanes lanes;
    const int last = std::min(geo.lastJob, static_cast<int>(jobs.size()));
    for (int i = std::max(geo.firstJob, 0); i < last; ++i) {
        const McuJob& job = jobs[static_cast<size_t>(i)];
        const uint64_t start = std::max(job.start, geo.timeOffset);
        const int64_t x64 = geo.XOf(start);
        if (McuTimelineGeometry::OffCanvas(x64))
            break;
        const int x = static_cast<int>(x64);
        bool labelled = false;
        // A job cut at the left end gets no tick, since its x is the window edge and not its
        // start.
        if (start != geo.timeOffset) {
            p.drawLine(cur, bottom, x, bottom);
            p.drawLine(x, bottom - 3, x, bottom + 10);
            const QString label = QString::number(job.counter);
            const int width = metrics.horizontalAdvance(label);
            const int lx = x - width / 2;
            // A lane is a text line below the axis, 15 pixels apart, so lane 2 starts 40 pixels
            // below the line. A negative result means no lane has room, and the tick stands
            // without a label.
            const int lane = lanes.Place(lx, width);
            if (lane >= 0) {
                McuTextAt(p, lx, bottom + 10 + 15 * lane, label);
                labelled = true;
            }
        }
        cur = x;
        // Every lane taken at this column: the column's other jobs add
        // nothing but the same tick, so they are passed over.
        if (!labelled) {
            // Jobs cut at the left end arrive here as well, being unlabelled. As in the bar
            // drawing, the index is set one short of the found job because the loop increment
            // follows.
            int next = i;
            list_.Search(geo.TimeAtX(x + 1), next);
            if (next > i + 1)
                i = next - 1;
        }
    }
    p.drawLine(cur, bottom, left + axisWidth, bottom);
}

// ------------------------------------------------------------ custom logging and source marks

namespace {
// The colour of a function's marks: each component halved.
QColor McuMarkColor(ColorRef color) {
    // Each byte is masked before halving, so no bit slips into the neighbouring component.
    // 0xC86432 becomes 0x643219.
    return McuQColor(((color & 0xFF) / 2) | ((((color >> 8) & 0xFF) / 2) << 8) | ((((color >> 16) & 0xFF) / 2) << 16));
}

// Points right from x, as McuEndTriangle points left, so both marks lie inside their bar. Each is
// 5 pixels wide, which is why callers drop a pair on bars narrower than 10.
void McuStartTriangle(QPainter& p, int x, int ym) {
    p.drawPolygon(QPolygon({QPoint(x + 5, ym), QPoint(x, ym + 5), QPoint(x, ym - 5)}));
}

void McuEndTriangle(QPainter& p, int x, int ym) {
    p.drawPolygon(QPolygon({QPoint(x - 5, ym), QPoint(x, ym + 5), QPoint(x, ym - 5)}));
}

// The x of a time clipped to the right end (off canvas or beyond it).
int McuClippedX(const McuTimelineGeometry& g, uint64_t t) {
    // The off-canvas test comes before the cast, so a position that does not fit the canvas is
    // replaced by the right end.
    const int64_t x = g.XOf(t);
    return McuTimelineGeometry::OffCanvas(x) || x > g.RightEnd() ? g.RightEnd() : static_cast<int>(x);
}
} // namespace

// Draws one function segment for both the plain and the context-switch band. False means that the
// start is off the canvas and tells the caller to stop. On success width receives the drawn width,
// by which the caller decides whether to pass over the rest of the pixel column.
bool CMcuView::DrawFunctionBar(QPainter& p, const McuJob& job, uint64_t s, uint64_t e, int barHeight, int barBottom,
                               bool startMark, bool endMark, int& width) {
    const int64_t x64 = geo.XOf(s);
    if (McuTimelineGeometry::OffCanvas(x64))
        return false;
    const int x = static_cast<int>(x64);
    const int right = geo.RightEnd();
    // The times are unsigned, so an end at or before the start would wrap to a huge width and is
    // turned into 0 first.
    int64_t w = e > s ? geo.WidthOf(e - s) : 0;
    if (McuTimelineGeometry::OffCanvas(w) || x + w > right)
        w = right - x;
    const int wi = static_cast<int>(std::max<int64_t>(w, 0));
    width = wi;
    const ColorRef color = doc_.functionColors.ColorOf(job.name);
    p.fillRect(x + 1, barBottom - barHeight, wi, barHeight, McuQColor(color));
    // Both marks need 10 pixels, a single one 5. A bar of 8 pixels keeps a lone mark but loses a
    // pair entirely, because both flags are cleared together.
    if (startMark && endMark && wi < 10)
        startMark = endMark = false;
    if (startMark && wi < 5)
        startMark = false;
    if (endMark && wi < 5)
        endMark = false;
    if (startMark || endMark) {
        const QColor mark = McuMarkColor(color);
        p.setPen(QPen(mark, 1));
        p.setBrush(mark);
        // The marks sit a quarter of the height below the top, away from the name. With height 100
        // and bottom 240 they are centred at 165, while the text begins at 180.
        const int ym = barBottom - (3 * barHeight) / 4;
        if (startMark) {
            McuStartTriangle(p, x, ym);
            p.drawLine(x, barBottom, x, barBottom - barHeight);
        }
        if (endMark) {
            McuEndTriangle(p, x + wi, ym);
            p.drawLine(x + wi, barBottom, x + wi, barBottom - barHeight);
        }
    }
    if (wi > 0) {
        const QFontMetrics metrics = p.fontMetrics();
        const QString name = QString::fromStdString(job.name);
        const int textWidth = metrics.horizontalAdvance(name);
        p.setPen(McuLabelColor(color));
        if (textWidth < wi)
            McuTextAt(p, x + (wi - textWidth) / 2, barBottom - barHeight / 2 - 10, name);
        else if (wi > 8)
            McuTextAt(p, x, barBottom - barHeight / 2 - 10, FitTextToWidth(name, metrics, wi));
    }
    return true;
}

void CMcuView::DrawCustomJobList(QPainter& p, int barHeight, int, int barBottom) {
    McuPainterState state(p);
    p.setPen(Qt::black);
    p.setBrush(Qt::black);
    const std::vector<McuJob>& jobs = list_.customJobs;
    const uint64_t windowEnd = geo.timeOffset + geo.visibleQBits;
    const int last = std::min(geo.lastCustomJob, static_cast<int>(jobs.size()));
    for (int i = std::max(geo.firstCustomJob, 0); i < last; ++i) {
        const McuJob& job = jobs[static_cast<size_t>(i)];
        const uint64_t e = EffectiveEnd(jobs, static_cast<size_t>(i));
        if (e < geo.timeOffset)
            continue;
        const uint64_t s = std::max(job.start, geo.timeOffset);
        // A segment gets its start mark only if it opens the call and was not cut at the left end.
        // The end mark likewise needs an exit whose end was neither altered by EffectiveEnd nor
        // lies beyond the window.
        const bool startMark = (job.flags & McuJob::CallEntry) && job.start == s;
        const bool endMark = (job.flags & McuJob::CallExit) && job.end == e && job.end <= windowEnd;
        int width = 0;
        if (!DrawFunctionBar(p, job, s, e, barHeight, barBottom, startMark, endMark, width))
            break;
        // Segments narrower than a pixel share their column: one is drawn.
        if (width <= 1) {
            int next = i;
            list_.SearchOtherJob(geo.TimeAtX(static_cast<int>(geo.XOf(s)) + 1), next, &jobs);
            if (next > i + 1)
                i = next - 1;
        }
    }
}

void CMcuView::DrawCustomJobListCS(QPainter& p, int barHeight, int, int barBottom) {
    McuPainterState state(p);
    // The segments come merged from a cache and are keyed by time, which allows the jump by
    // lower_bound below.
    const std::map<uint64_t, McuJob>& segments = mergeCache_.Segments(list_, geo);
    const uint64_t windowEnd = geo.timeOffset + geo.visibleQBits;
    for (auto it = segments.begin(); it != segments.end();) {
        const McuJob& g = it->second;
        const uint64_t s = std::max(g.start, geo.timeOffset);
        if (s > windowEnd)
            break;
        if (g.end < geo.timeOffset) {
            ++it;
            continue;
        }
        const bool startMark = (g.flags & McuJob::CallEntry) && g.start == s;
        const bool endMark = (g.flags & McuJob::CallComplete) && g.end <= windowEnd;
        int width = 0;
        if (!DrawFunctionBar(p, g, s, g.end, barHeight, barBottom, startMark, endMark, width))
            break;
        auto next = std::next(it);
        // Slices narrower than a pixel share their column: one is drawn.
        if (width <= 1) {
            const uint64_t column = geo.TimeAtX(static_cast<int>(geo.XOf(s)) + 1);
            // The jump happens only when the following segment lies before the next column, so the
            // result is beyond that segment and the loop cannot stall.
            if (next != segments.end() && next->first < column)
                next = segments.lower_bound(column);
        }
        it = next;
    }
}

void CMcuView::DrawSourceMarkList(QPainter& p, int, int y) {
    McuPainterState state(p);
    const QColor color(158, 0, 93);
    p.setPen(QPen(color, 1));
    p.setBrush(color);
    const std::vector<McuJob>& marks = list_.sourceMarks;
    const int last = std::min(geo.lastSourceMark, static_cast<int>(marks.size()));
    int lastX = INT_MIN;
    for (int i = std::max(geo.firstSourceMark, 0); i < last; ++i) {
        const McuJob& mark = marks[static_cast<size_t>(i)];
        // A mark is a single moment, so one before the window is skipped. Moving it to the left
        // end, as is done with jobs, would show a mark where there is none.
        if (mark.start < geo.timeOffset)
            continue;
        const int64_t x64 = geo.XOf(mark.start);
        if (McuTimelineGeometry::OffCanvas(x64))
            break;
        const int x = static_cast<int>(x64);
        // Marks in one column draw the same triangle.
        if (x == lastX)
            continue;
        lastX = x;
        p.drawPolygon(QPolygon({QPoint(x, y), QPoint(x - 2, y - 10), QPoint(x + 2, y - 10)}));
    }
}

// Draws a flat low line with an upright stroke at each mark of this name, in the same heights as
// the job rows. The line is extended from mark to mark and finally to the right end, so a name
// without marks in view still has its row.
void CMcuView::DrawSourceMark(QPainter& p, const std::string& name, int left, int y) {
    McuPainterState state(p);
    const QColor color(158, 0, 93);
    p.setPen(QPen(color, 1));
    p.setBrush(color);
    const int low = y - 5;
    const int high = y - 15;
    int cur = left;
    const std::vector<McuJob>& marks = list_.sourceMarks;
    const int last = std::min(geo.lastSourceMark, static_cast<int>(marks.size()));
    std::vector<QLine> lines;
    for (int i = std::max(geo.firstSourceMark, 0); i < last; ++i) {
        const McuJob& mark = marks[static_cast<size_t>(i)];
        if (mark.start < geo.timeOffset || mark.name != name)
            continue;
        const int64_t x64 = geo.XOf(mark.start);
        if (McuTimelineGeometry::OffCanvas(x64))
            break;
        const int x = static_cast<int>(x64);
        lines.emplace_back(cur, low, x, low);
        if (x > left)
            lines.emplace_back(x, low, x, high);
        cur = x;
    }
    lines.emplace_back(cur, low, geo.RightEnd(), low);
    p.drawLines(lines.data(), static_cast<int>(lines.size()));
    DrawRowName(p, name, left, y);
}

// Draws a function as a row that stays high while its call is open, even when other functions run
// in between. isHigh carries the level from one segment to the next, and cur the column up to
// which the row has been drawn.
void CMcuView::DrawCustomJob(QPainter& p, const std::string& name, int left, int y) {
    McuPainterState state(p);
    const QColor color = McuQColor(doc_.functionColors.ColorOf(name));
    p.setPen(QPen(color, 1));
    p.setBrush(color);
    const int low = y - 5;
    const int high = y - 15;
    const int ym = y - 10;
    const int right = geo.RightEnd();
    const std::vector<McuJob>& jobs = list_.customJobs;
    // The level the row starts at: high while the last segment of the name
    // before the window leaves its call open.
    bool isHigh = false;
    // Walks back from the first visible segment and stops at the nearest one of this name. Without
    // a match the row starts low.
    for (int i = std::min(geo.firstCustomJob, static_cast<int>(jobs.size())) - 1; i >= 0; --i) {
        if (jobs[static_cast<size_t>(i)].name == name) {
            isHigh = !(jobs[static_cast<size_t>(i)].flags & McuJob::CallComplete);
            break;
        }
    }
    int cur = left;
    const int last = std::min(geo.lastCustomJob, static_cast<int>(jobs.size()));
    for (int i = std::max(geo.firstCustomJob, 0); i < last; ++i) {
        const McuJob& job = jobs[static_cast<size_t>(i)];
        const uint64_t e = EffectiveEnd(jobs, static_cast<size_t>(i));
        const bool mine = job.name == name;
        // Segments inside the index range can still end before the window. They draw nothing but
        // must update the level, or the row would start at the wrong height.
        if (e < geo.timeOffset) {
            if (mine)
                isHigh = !(job.flags & McuJob::CallComplete);
            continue;
        }
        const uint64_t s = std::max(job.start, geo.timeOffset);
        // While another function runs, the row is extended at its present level, so an interrupted
        // call remains visibly open. cur does not move back, even if that segment ends left of it.
        if (!mine) {
            const int xe = McuClippedX(geo, e);
            if (xe > cur)
                p.drawLine(cur, isHigh ? high : low, xe, isHigh ? high : low);
            cur = std::max(cur, xe);
            continue;
        }
        const int64_t x64 = geo.XOf(s);
        if (McuTimelineGeometry::OffCanvas(x64))
            break;
        const int x = static_cast<int>(x64);
        int64_t w = geo.WidthOf(e - s);
        if (McuTimelineGeometry::OffCanvas(w))
            w = right - x;
        const bool entry = job.flags & McuJob::CallEntry;
        const bool exit = job.flags & McuJob::CallExit;
        bool wantStart = false;
        bool wantEnd = false;
        if (entry) {
            wantStart = job.start >= geo.timeOffset;
            // An entry draws an upright stroke whatever the level was, so a call that begins while
            // the row is already high remains distinguishable from the one before.
            if (isHigh) {
                p.drawLine(cur, high, x, high);
                if (x > left)
                    p.drawLine(x, high, x, low);
            } else {
                p.drawLine(cur, low, x, low);
                if (x > left)
                    p.drawLine(x, low, x, high);
            }
        } else {
            p.drawLine(cur, isHigh ? high : low, x, isHigh ? high : low);
        }
        int endX = 0;
        if (w > right - x) {
            p.drawLine(x, high, right, high);
            endX = right;
            if (wantStart && right - x < 5)
                wantStart = false;
        } else {
            endX = x + static_cast<int>(w);
            p.drawLine(x, high, endX, high);
            if (exit) {
                p.drawLine(endX, high, endX, low);
                wantEnd = true;
            }
            // Below 10 pixels an entry segment loses both marks, and below 5 a segment with only
            // an exit loses its end mark, because the triangles would not fit.
            if (entry && w < 10)
                wantStart = wantEnd = false;
            else if (!entry && wantEnd && w < 5)
                wantEnd = false;
            if (wantStart && !exit && w < 5)
                wantStart = false;
        }
        if (wantStart)
            McuStartTriangle(p, x, ym);
        if (wantEnd)
            McuEndTriangle(p, endX, ym);
        cur = endX;
        isHigh = !(job.flags & McuJob::CallComplete);
    }
    p.drawLine(cur, isHigh ? high : low, right, isHigh ? high : low);
    DrawRowName(p, name, left, y);
}

// Here each entry is a call with its own start and end, and calls may overlap. maxEnd, the latest
// end so far, decides whether the row falls low between two calls.
void CMcuView::DrawCustomJobCS(QPainter& p, const std::string& name, int left, int y, int first, int last) {
    const auto found = list_.customJobsCS.find(name);
    if (found == list_.customJobsCS.end())
        return;
    McuPainterState state(p);
    const QColor color = McuQColor(doc_.functionColors.ColorOf(name));
    p.setPen(QPen(color, 1));
    p.setBrush(color);
    const std::vector<McuJob>& calls = found->second;
    const int low = y - 5;
    const int high = y - 15;
    const int ym = y - 10;
    const int right = geo.RightEnd();
    // Clamping last against the already clamped first makes a reversed or outdated range empty.
    first = std::clamp(first, 0, static_cast<int>(calls.size()));
    last = std::clamp(last, first, static_cast<int>(calls.size()));
    // Calls before the range that still run at the left end.
    bool running = false;
    uint64_t maxEnd = 0;
    for (int i = 0; i < first; ++i) {
        if (calls[static_cast<size_t>(i)].end > geo.timeOffset) {
            running = true;
            maxEnd = std::max(maxEnd, calls[static_cast<size_t>(i)].end);
        }
    }
    int lastX = left;
    for (int i = first; i < last; ++i) {
        const McuJob& call = calls[static_cast<size_t>(i)];
        const uint64_t s = std::max(call.start, geo.timeOffset);
        // Raising the end to the left end of the window prevents a call that ended earlier from
        // yielding a wrapped, huge width.
        const uint64_t e = std::max(McuEffectiveEnd(list_, calls, static_cast<size_t>(i)), geo.timeOffset);
        bool wantStart = call.start >= geo.timeOffset;
        bool wantEnd = false;
        const int64_t xMax = geo.XOf(std::max(maxEnd, geo.timeOffset));
        const int64_t x64 = geo.XOf(s);
        if (McuTimelineGeometry::OffCanvas(xMax) || McuTimelineGeometry::OffCanvas(x64))
            break;
        const int x = static_cast<int>(x64);
        const int xm = static_cast<int>(std::min<int64_t>(xMax, right));
        if (i == first) {
            if (running) {
                p.drawLine(left, high, xm, high);
                McuEndTriangle(p, xm, ym);
                if (x > left)
                    p.drawLine(x, high, x, low);
            } else {
                p.drawLine(left, low, x, low);
                if (x > left)
                    p.drawLine(x, low, x, high);
            }
        } else {
            // The row is low between calls only if this one starts after all earlier ones have
            // ended. With maxEnd 500, a start at 600 gets a low line before it, while a start at
            // 400 lies within a running call and gets none.
            if (s >= maxEnd)
                p.drawLine(xm, low, x, low);
            else
                wantStart = wantEnd = true;
            p.drawLine(x, high, x, low);
        }
        int64_t w = geo.WidthOf(e - s);
        if (McuTimelineGeometry::OffCanvas(w))
            w = right - x;
        if (w > right - x) {
            p.drawLine(x, high, right, high);
            if (i == first && wantStart && right - x < 5)
                wantStart = false;
            lastX = right;
        } else {
            const int xe = x + static_cast<int>(w);
            p.drawLine(x, high, xe, high);
            p.drawLine(xe, high, xe, low);
            wantEnd = true;
            if (w < 10)
                wantStart = wantEnd = false;
            lastX = xe;
        }
        if (wantStart)
            McuStartTriangle(p, x, ym);
        if (wantEnd)
            McuEndTriangle(p, lastX, ym);
        // Keeping the maximum means that a short call nested in a longer one does not make the row
        // look finished too early.
        maxEnd = std::max(maxEnd, e);
    }
    // The closing low line is drawn when the last end lies left of the right end. With no calls in
    // view and none running, maxEnd is 0 and the whole row is low.
    const int64_t xEnd = geo.XOf(std::max(maxEnd, geo.timeOffset));
    if (maxEnd < geo.timeOffset || (!McuTimelineGeometry::OffCanvas(xEnd) && xEnd < right))
        p.drawLine(lastX, low, right, low);
    DrawRowName(p, name, left, y);
}

// ------------------------------------------------------------ frame numbers

void CMcuView::DrawFrameNo(QPainter& p, int) {
    if (!showDottedLine && !showTimeStamp)
        return;
    McuPainterState state(p);
    const std::vector<McuJob>& jobs = list_;
    const int first = std::max(geo.firstJob, 0);
    const int last = std::min(geo.lastJob, static_cast<int>(jobs.size()));
    // Takes the frame number of the job just before the range, so that the first visible job is
    // labelled only if it really begins a new frame. At the start of the list -1 stands for no
    // frame yet.
    int32_t previous = first > 0 && first <= static_cast<int>(jobs.size())
                           ? static_cast<int32_t>(jobs[static_cast<size_t>(first - 1)].frameNo)
                           : -1;
    int lastDotted = -1;
    int lastLabelEnd = 0;
    const QFontMetrics metrics = p.fontMetrics();
    QPen dotted(QColor(180, 180, 180), 1, Qt::DotLine);
    QPen frameLine(QColor(50, 60, 150), 2);
    for (int i = first; i < last; ++i) {
        const McuJob& job = jobs[static_cast<size_t>(i)];
        const auto frame = static_cast<int32_t>(job.frameNo);
        if (job.start <= geo.timeOffset)
            previous = frame;
        if (EffectiveEnd(jobs, static_cast<size_t>(i)) >= geo.timeOffset) {
            const uint64_t s = std::max(job.start, geo.timeOffset);
            const int64_t x64 = geo.XOf(s);
            if (McuTimelineGeometry::OffCanvas(x64))
                break;
            const int x = static_cast<int>(x64);
            if (s != geo.timeOffset) {
                // Dotted lines keep at least one free column between them: after one at 10, column
                // 11 is passed over and 12 is drawn. Otherwise short jobs would merge into a solid
                // grey area.
                if (showDottedLine && x > lastDotted + 1) {
                    p.setPen(dotted);
                    p.drawLine(x, 30, x, geo.canvasBottom + 10);
                    lastDotted = x;
                }
                if (showTimeStamp && frame != previous) {
                    p.setPen(frameLine);
                    p.drawLine(x, 30, x, geo.canvasBottom + 45);
                    const QString label = QString::number(frame);
                    const int width = metrics.horizontalAdvance(label);
                    const int lx = x - width / 2;
                    // A label needs 2 pixels of space after the previous one, so with a label
                    // ending at 120 the next may start at 122. The frame line itself is drawn even
                    // when its number is left out.
                    if (lx >= lastLabelEnd + 2) {
                        McuTextAt(p, lx, geo.canvasBottom + 55, label);
                        lastLabelEnd = lx + width;
                    }
                }
            }
        }
        // Updated for jobs left of the window too, so a change of frame is judged against the
        // directly preceding job.
        previous = frame;
    }
}
