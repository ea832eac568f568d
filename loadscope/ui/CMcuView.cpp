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
#include "RazeUiDoc.h"

QColor McuQColor(ColorRef color) {
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>((color >> 16) & 0xFF));
}

namespace {
// Text with its top-left corner at (x, y), as the drawing routines place it.
void McuTextAt(QPainter& p, int x, int y, const QString& text) {
    p.drawText(x, y + p.fontMetrics().ascent(), text);
}

// White on a dark fill, black on a light one.
QColor McuLabelColor(ColorRef fill) {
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
    McuStepRow(int y, int leftX, int rightX)
        : low(y - 5), high(y - 15), left(leftX), right(rightX), cur(leftX), runStart(leftX) {}
    void LowTo(int x) {
        if (x > runStart)
            lines.emplace_back(runStart, low, x, low);
        runStart = x;
    }
    // A job of the row at x, w wide (w may pass the right end).
    void Job(int x, int64_t w) {
        LowTo(std::max(x, cur));
        if (x > left) {
            if (x != edgeX)
                lines.emplace_back(x, low, x, high);
            edgeX = x;
        }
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
    void Finish() { LowTo(right); }

    int low, high, left, right;
    int cur, runStart;
    int edgeX = INT_MIN;
    std::vector<QLine> lines;
};

void McuDrawStepRow(QPainter& p, McuStepRow& row) {
    row.Finish();
    p.drawLines(row.lines.data(), static_cast<int>(row.lines.size()));
}

// Restores the pen, brush and font colour a routine found.
struct McuPainterState {
    explicit McuPainterState(QPainter& p) : painter(p) { painter.save(); }
    ~McuPainterState() { painter.restore(); }
    QPainter& painter;
};
} // namespace

CMcuView::CMcuView(McuJobList& list, RAZEUIDoc& doc, QWidget* parent)
    : QWidget(parent), list_(list), doc_(doc), hScrollBar_(new QScrollBar(Qt::Horizontal, this)),
      vScrollBar_(new QScrollBar(Qt::Vertical, this)) {
    setObjectName("McuView");
    hScrollBar_->setObjectName("McuHScrollBar");
    vScrollBar_->setObjectName("McuVScrollBar");
    setAttribute(Qt::WA_OpaquePaintEvent);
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

void CMcuView::InvalidateView() {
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

void CMcuView::SetZoom(float level) {
    geo.SetZoom(list_, level);
    SyncBars();
    InvalidateView();
}

void CMcuView::SyncBars() {
    syncingBars_ = true;
    hScrollBar_->setRange(geo.hScrollMin, geo.hScrollMax);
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
    painter.setClipRect(event->rect());
    Render(painter, rect());
}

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
        DrawJobList(p, McuTimelineGeometry::kLeftMargin, h);
    }
    DrawFrameNo(p, McuTimelineGeometry::kLeftMargin);
    DrawCurTime(p, geo.axisHeight, McuTimelineGeometry::kLeftMargin, h);
    DrawYAxis(p, geo.axisHeight, McuTimelineGeometry::kLeftMargin, h);
    if (timeUnit == TIMEUNIT_COUNT)
        DrawXAxis_Count(p, geo.axisWidth, McuTimelineGeometry::kLeftMargin, h);
    else
        DrawXAxis(p, geo.axisWidth, McuTimelineGeometry::kLeftMargin, h);
    DrawIdleRatio(p, 10, h + 80);
}

uint64_t CMcuView::EffectiveEnd(const std::vector<McuJob>& jobs, size_t i) const {
    const McuJob& job = jobs[i];
    if (job.end > job.start)
        return job.end;
    return i + 1 < jobs.size() ? jobs[i + 1].start : list_.endTime;
}

// ------------------------------------------------------------ job drawing

void CMcuView::DrawJobList(QPainter& p, int barHeight, int, int barBottom) {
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
        if (McuTimelineGeometry::OffCanvas(x))
            break;
        int64_t w = geo.WidthOf(end - start);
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
            int next = i;
            list_.Search(geo.TimeAtX(xi + 1), next);
            if (next > i + 1)
                i = next - 1;
        }
    }
}

void CMcuView::DrawRowName(QPainter& p, const std::string& name, int left, int y) {
    const QString text = QString::fromStdString(name);
    McuTextAt(p, (left - p.fontMetrics().horizontalAdvance(text)) / 2, y - 15, text);
}

template <typename Match>
void CMcuView::DrawStepRow(QPainter& p, const std::vector<McuJob>& jobs, int first, int last, int left, int y,
                           Match match) {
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

void CMcuView::DrawTaskRows(QPainter& p, const std::vector<std::pair<std::string, int>>& rows, int left) {
    // Each row as DrawJob draws it, all rows from one pass over the visible
    // jobs: a job goes to its own name's row only (other rows stay low).
    if (jobNameIds_.size() != list_.size())
        IndexJobNames();
    std::vector<McuStepRow> states;
    states.reserve(rows.size());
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

void CMcuView::DrawHWJob(QPainter& p, const std::string& name, int left, int y, int first, int last) {
    auto it = list_.hwJobs.find(name);
    if (it == list_.hwJobs.end())
        return;
    McuPainterState state(p);
    p.setPen(QPen(Qt::black, 1));
    DrawStepRow(p, it->second, first, last, left, y, [](const McuJob&) { return true; });
    DrawRowName(p, name, left, y);
}

void CMcuView::DrawJobList(QPainter& p, int left, int bottom) {
    McuPainterState state(p);
    int row = 0;
    auto drawRow = [&](auto&& draw) {
        const int y = bottom - 5 - McuTimelineGeometry::kRowHeight * (row - geo.firstRow);
        ++row;
        if (row - 1 >= geo.firstRow && y > 50)
            draw(y);
    };
    // The task and interrupt rows in one pass over the jobs.
    std::vector<std::pair<std::string, int>> taskRows;
    for (const std::string& name : geo.relativeList)
        drawRow([&](int y) { taskRows.emplace_back(name, y); });
    DrawTaskRows(p, taskRows, left);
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
            const bool known = at < geo.firstHWJob.size() && at < geo.lastHWJob.size();
            DrawHWJob(p, name, left, y, known ? geo.firstHWJob[at] : 0, known ? geo.lastHWJob[at] : 0);
        });
    }
}

void CMcuView::DrawExtraInfo(QPainter& p, int) {
    if (list_.extraInfoCount == 0)
        return;
    McuPainterState state(p);
    const std::vector<ExtraInfo>& infos = list_.extraInfos;
    geo.extraInfoValues.resize(static_cast<size_t>(std::max(list_.extraInfoCount, 0)), 0);
    const int last = std::min(geo.lastExtraInfo, static_cast<int>(infos.size()));
    for (int at = std::max(geo.firstExtraInfo, 0); at < last; ++at) {
        const ExtraInfo& rec = infos[static_cast<size_t>(at)];
        const int64_t x1 = geo.XOf(std::max(rec.time, geo.timeOffset));
        if (McuTimelineGeometry::OffCanvas(x1))
            break;
        if (static_cast<size_t>(at) + 1 >= infos.size() || rec.values.empty())
            continue;
        const ExtraInfo& next = infos[static_cast<size_t>(at) + 1];
        for (size_t i = 0; i < rec.values.size() && i < next.values.size(); ++i) {
            if (i >= geo.extraInfoShown.size() || !geo.extraInfoShown[i] || i >= list_.extraInfoMax.size() ||
                i >= list_.extraInfoMin.size())
                continue;
            if (rec.time <= geo.curTime && geo.curTime < next.time && i < geo.extraInfoValues.size())
                geo.extraInfoValues[i] = rec.values[i];
            // The range, the distance from the minimum and its product in 32
            // bits, the division unsigned (the values may span the whole int
            // range). The lines are level or upright, so a y far above the
            // window is held just above it.
            const uint32_t low = static_cast<uint32_t>(list_.extraInfoMin[i]);
            uint32_t range = static_cast<uint32_t>(list_.extraInfoMax[i]) - low;
            if (range == 0 || range == 1)
                range = 1;
            auto yOf = [&](int v) {
                const uint32_t scaled = (static_cast<uint32_t>(v) - low) * static_cast<uint32_t>(geo.axisHeight);
                return static_cast<int>(std::max<int64_t>(geo.canvasBottom - int64_t{scaled / range}, kMcuAboveWindowY));
            };
            const int y1 = yOf(rec.values[i]);
            const int y2 = yOf(next.values[i]);
            p.setPen(QPen(McuQColor(doc_.extraInfoColors.ColorOfKey(static_cast<int32_t>(i))), 2));
            const int64_t xq = geo.XOf(next.time);
            int x2 = 0;
            if (next.time > geo.timeOffset + geo.visibleQBits || McuTimelineGeometry::OffCanvas(xq))
                x2 = geo.leftMargin + static_cast<int>(static_cast<double>(geo.visibleQBits) * geo.pixelsPerQBit);
            else
                x2 = static_cast<int>(xq);
            p.drawLine(static_cast<int>(x1), y1, x2, y1);
            p.drawLine(x2, y1, x2, y2);
        }
    }
    if (!infos.empty()) {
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

QString CMcuView::DurationText() const {
    const int d = std::abs(geo.pixelMarker[0] - geo.pixelMarker[1]);
    const auto n = static_cast<long long>(std::floor(static_cast<float>(d) / geo.pixelsPerQBit));
    return QString::asprintf("Duration: %lld Qbits (%.1f ms)", n, static_cast<double>(n) * 120.0 / 130000.0);
}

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
    for (int x : geo.pixelMarker) {
        p.drawLine(x, top, x, bottom + 10);
        p.drawPolygon(QPolygon({QPoint(x, top), QPoint(x - 5, top - 10), QPoint(x + 5, top - 10)}));
    }
    const QFontMetrics metrics = p.fontMetrics();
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
    if (outlook != OUTLOOK_PURE)
        return;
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

void CMcuView::DrawXAxis(QPainter& p, int axisWidth, int left, int bottom) {
    // The QBit and execution-time axes: the line, its arrow and the unit
    // (their tick labels come with the axis routines of their own).
    McuPainterState state(p);
    const int xa = left + axisWidth;
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(left, bottom, xa, bottom);
    p.setBrush(Qt::black);
    p.drawPolygon(QPolygon({QPoint(xa + 10, bottom), QPoint(xa, bottom - 5), QPoint(xa, bottom + 5)}));
    const QString unit = timeUnit == TIMEUNIT_CLOCK ? QString::asprintf("QBit (x%d)", clockBase)
                                                    : QString::asprintf("Execute Time (x%d ms)", timeBase);
    McuTextAt(p, xa - p.fontMetrics().horizontalAdvance(unit), bottom + 30, unit);
}

void CMcuView::DrawXAxis_Count(QPainter& p, int axisWidth, int left, int bottom) {
    McuPainterState state(p);
    p.setPen(QPen(Qt::black, 1));
    const QFontMetrics metrics = p.fontMetrics();
    const std::vector<McuJob>& jobs = list_;
    int cur = left;
    int lanes[3] = {-1, -1, -1};
    const int last = std::min(geo.lastJob, static_cast<int>(jobs.size()));
    for (int i = std::max(geo.firstJob, 0); i < last; ++i) {
        const McuJob& job = jobs[static_cast<size_t>(i)];
        const uint64_t start = std::max(job.start, geo.timeOffset);
        const int64_t x64 = geo.XOf(start);
        if (McuTimelineGeometry::OffCanvas(x64))
            break;
        const int x = static_cast<int>(x64);
        bool labelled = false;
        if (start != geo.timeOffset) {
            p.drawLine(cur, bottom, x, bottom);
            p.drawLine(x, bottom - 3, x, bottom + 10);
            const QString label = QString::number(job.counter);
            const int width = metrics.horizontalAdvance(label);
            const int lx = x - width / 2;
            for (int lane = 0; lane < 3 && !labelled; ++lane) {
                if (lx >= lanes[lane] + 2) {
                    McuTextAt(p, lx, bottom + 10 + 15 * lane, label);
                    lanes[lane] = lx + width;
                    labelled = true;
                }
            }
        }
        cur = x;
        // Every lane taken at this column: the column's other jobs add
        // nothing but the same tick, so they are passed over.
        if (!labelled) {
            int next = i;
            list_.Search(geo.TimeAtX(x + 1), next);
            if (next > i + 1)
                i = next - 1;
        }
    }
    p.drawLine(cur, bottom, left + axisWidth, bottom);
}
