/*
 * Feeds charts and texts from the WiFi database rings. A constructor registers cursor groups,
 * charts and texts, and their ids are positions in the base class's vectors, so the order of these
 * calls must match the enums and the literal group numbers. Refresh takes the database lock and
 * calls RefreshLocked, which reads a ring's start and count, derives a window, plots the samples
 * through Plot and writes the texts. The mouse calls share the pressed chart, the cursors and the
 * hold flags: PressIndex starts a drag, MoveIndex moves the cursor and refreshes, and Release ends
 * it and clears the flags.
 */
#include "WiFiChartModels.h"

#include <algorithm>

#include "CGraph.h"
#include "RecordTime.h"

namespace {
constexpr int kWiFiTimeChart = 21;
constexpr int kWiFiStateSubtype = 3;
constexpr int kWiFiCursorSubtype = 4;

std::function<FileTime()> WiFiClockOr(std::function<FileTime()> clock) {
    return clock ? std::move(clock) : std::function<FileTime()>([] { return LocalTimeNowMs(); });
}

std::string WiFiNumber(int32_t value) {
    return std::to_string(value);
}
} // namespace

// ------------------------------------------------------------ the common part

WiFiChartModel::~WiFiChartModel() = default;

// The returned index is the chart's position in charts_, so a model must add its charts in ChartId
// order. A cursor group has to exist before a chart joins it, because at() throws for an unknown
// group; a negative group leaves the chart without a cursor.
int WiFiChartModel::AddChart(int subtype, std::vector<ChartColor> colours, int cursorGroup, WiFiHoldFlag hold) {
    auto graph = std::make_unique<CGraph>(kWiFiTimeChart);
    graph->SetGraphSubType(subtype);
    graph->SetGridLines(1);
    graph->SetXTickLimits(0, WiFiEngineerDB::kWindow, 10);
    for (size_t s = 0; s < colours.size(); ++s) {
        graph->AddSeries(std::make_unique<CGraphSeries>());
        graph->SetDataColor(static_cast<int>(s), colours[s]);
    }
    if (cursorGroup >= 0) {
        int cursor = cursors_.at(static_cast<size_t>(cursorGroup));
        graph->SetCursorPosition(cursor);
    }
    // The slot takes ownership of the graph through a pointer, so references returned by Chart
    // stay valid when charts_ grows.
    charts_.push_back({std::move(graph), cursorGroup, hold});
    return ChartCount() - 1;
}

int WiFiChartModel::AddStateChart(const std::vector<std::string>& labels, int labelWidth, ChartColor colour) {
    const int index = AddChart(kWiFiStateSubtype, {colour});
    CGraph& graph = Chart(index);
    graph.SetYLabelWidth(labelWidth);
    for (const std::string& label : labels)
        graph.AddAxisLabel(label);
    SetScale(index, WiFiStateScale(static_cast<int32_t>(labels.size())));
    return index;
}

int WiFiChartModel::AddCursorGroup() {
    cursors_.push_back(kInitialCursor);
    return static_cast<int>(cursors_.size()) - 1;
}

// Texts get consecutive indices, so the calls in a constructor must follow the order of TextId;
// the new texts start at the old count.
int WiFiChartModel::AddTexts(int n, const std::string& initial) {
    const int first = TextCount();
    texts_.insert(texts_.end(), static_cast<size_t>(n), initial);
    return first;
}

void WiFiChartModel::SetWindow(int chart, const WiFiWindow& window) {
    Chart(chart).SetXTickLimits(window.xMin, window.xMax, window.xInterval);
}

void WiFiChartModel::SetScale(int chart, const WiFiScale& scale) {
    Chart(chart).SetYTickLimits(scale.minimum, scale.maximum, scale.interval);
}

// Feeds the series and picks out two results in the same pass, relying on WiFiFeedSeries to ask
// for each index once. The argument `at` is an offset within the window, not an absolute sample
// number; passing -1 matches no index, which the state charts use because they have no cursor.
WiFiChartModel::Plotted WiFiChartModel::Plot(int chart, int series, const WiFiWindow& window, int at,
                                             const std::function<int32_t(int32_t)>& sampleAt) {
    Plotted result;
    bool first = true;
    WiFiFeedSeries(*Chart(chart).Series(series), window.points, [&](int32_t i) {
        const int32_t v = sampleAt(i);
        if (i == at)
            result.atCursor = v;
        // The first sample must replace the initial 0, or a window of positive samples would
        // report 0 as its minimum: 7, 5, 9 gives 7, then 5, then 5.
        result.minimum = first ? v : std::min(result.minimum, v);
        first = false;
        return v;
    });
    return result;
}

void WiFiChartModel::Clear(int chart) {
    CGraph& graph = Chart(chart);
    graph.SetXTickLimits(0, WiFiEngineerDB::kWindow, 10);
    for (int s = 0; s < graph.SeriesCount(); ++s)
        graph.Series(s)->RemoveAllData();
}

void WiFiChartModel::Refresh() {
    if (!db_)
        return;
    // The lock is held for the whole refresh, so the ring positions and the samples read with them
    // belong to the same state of the database, as long as writers take it too.
    ALockGuard guard(db_->lock);
    RefreshLocked(*db_);
}

// Moves the charts' cursors but not the texts; the values at the cursor follow with the next
// refresh.
void WiFiChartModel::SetCursor(int group, int cursor) {
    // A drag can leave the plot area, so the index is limited before it is stored: with a window
    // of 200, -5 becomes 0 and 250 becomes 199.
    cursor = std::clamp(cursor, 0, WiFiEngineerDB::kWindow - 1);
    cursors_.at(static_cast<size_t>(group)) = cursor;
    for (Slot& slot : charts_) {
        if (slot.cursorGroup != group)
            continue;
        int x = cursor;
        slot.graph->SetCursorPosition(x);
    }
}

bool WiFiChartModel::Press(int chart, int x) {
    if (chart < 0 || chart >= ChartCount())
        return false;
    return PressIndex(chart, Chart(chart).PointToDataIndex(x));
}

// All refusals come before the first change, so a false result leaves the flags, the drag and the
// cursor as they were. A chart without a hold flag can still be dragged.
bool WiFiChartModel::PressIndex(int chart, int index) {
    if (!db_ || chart < 0 || chart >= ChartCount() || CursorGroup(chart) < 0)
        return false;
    const Slot& slot = charts_[static_cast<size_t>(chart)];
    // hold is a pointer to a member of the database, so the flag is reached through db_. The inner
    // block releases the lock before the cursor moves, which touches only the model's own data.
    if (slot.hold) {
        ALockGuard guard(db_->lock);
        db_->*slot.hold = 1;
    }
    pressed_ = chart;
    SetCursor(slot.cursorGroup, index);
    return true;
}

void WiFiChartModel::Move(int x) {
    if (pressed_ >= 0)
        MoveIndex(Chart(pressed_).PointToDataIndex(x));
}

void WiFiChartModel::MoveIndex(int index) {
    if (pressed_ < 0)
        return;
    SetCursor(CursorGroup(pressed_), index);
    // The refresh recomputes the texts at the new cursor. It takes the lock itself, so it is
    // called with none held here.
    Refresh();
}

void WiFiChartModel::Release() {
    // The drag ends before the database check, so this also works for a model without a database.
    pressed_ = -1;
    if (!db_)
        return;
    ALockGuard guard(db_->lock);
    // Charts may share a flag, and clearing it twice changes nothing. jitterHold belongs to both
    // jitter models, so a release in one also clears it for the other when they use the same
    // database.
    for (const Slot& slot : charts_)
        if (slot.hold)
            db_->*slot.hold = 0;
}

// ------------------------------------------------------------ state and rate

WiFiStateModel::WiFiStateModel(WiFiEngineerDB* db, std::function<FileTime()> clock)
    : WiFiChartModel(db), clock_(WiFiClockOr(std::move(clock))) {
    AddStateChart({"AWAKE", "DOZE"}, 100, WiFiPaletteColor(0));
    AddStateChart({"NO_BC", "BC_IN_AP"}, 100, WiFiPaletteColor(1));
    AddStateChart({"NO_UC", "UC_IN_AP"}, 100, WiFiPaletteColor(2));
    AddStateChart({"MIB_PWR_ACTIVE", ""}, 100, WiFiPaletteColor(3));
    AddStateChart(WiFiMacStateLabels(), 125, kWiFiSingleSeriesColor);
    AddTexts(1, "00:00:00");
}

void WiFiStateModel::RefreshLocked(const WiFiEngineerDB& db) {
    int32_t start = 0, count = 0;
    // The four power-saving rings share one start and count, so one window serves all of them; the
    // MAC ring below has its own.
    db.GetPsStateRing(start, count);
    WiFiWindow w = WiFiShortWindow(count);
    for (int k = 0; k < 4; ++k) {
        const auto& ring = db.psStateRing[static_cast<size_t>(k)];
        SetWindow(kPs0 + k, w);
        Plot(kPs0 + k, 0, w, -1, [&](int32_t i) {
            // The cast reads the low byte as signed, so 255 plots as -1, the lower limit of the
            // state scale.
            return static_cast<int8_t>(ring[static_cast<size_t>(WiFiRingIndex(start, i, WiFiEngineerDB::kShortRing))]);
        });
    }
    // start and count are overwritten for the next ring. The lambdas above capture start by
    // reference, but Plot has finished calling them by now.
    db.GetMacStateRing(start, count);
    w = WiFiShortWindow(count);
    SetWindow(kMac, w);
    Plot(kMac, 0, w, -1, [&](int32_t i) {
        return static_cast<int8_t>(
            db.macStateRing[static_cast<size_t>(WiFiRingIndex(start, i, WiFiEngineerDB::kShortRing))]);
    });
    SetText(kElapsed, WiFiElapsedText(clock_(), db.macStateTime));
}

WiFiRateModel::WiFiRateModel(WiFiEngineerDB* db, std::function<FileTime()> clock)
    : WiFiChartModel(db), clock_(WiFiClockOr(std::move(clock))) {
    AddStateChart({"Radio OFF", "Radio ON"}, 100, kWiFiSingleSeriesColor);
    AddStateChart({"SWRadio OFF", "SWRadio ON"}, 100, kWiFiSingleSeriesColor);
    AddStateChart(WiFiRateLabels(), 100, kWiFiSingleSeriesColor);
    AddTexts(1, "00:00:00");
    AddTexts(1);
}

void WiFiRateModel::RefreshLocked(const WiFiEngineerDB& db) {
    int32_t start = 0, count = 0;
    db.GetRadioStateRing(start, count);
    WiFiWindow w = WiFiShortWindow(count);
    for (int k = 0; k < 2; ++k) {
        const auto& ring = db.radioStateRing[static_cast<size_t>(k)];
        SetWindow(kRadio + k, w);
        Plot(kRadio + k, 0, w, -1, [&](int32_t i) {
            return static_cast<int8_t>(ring[static_cast<size_t>(WiFiRingIndex(start, i, WiFiEngineerDB::kShortRing))]);
        });
    }
    db.GetRateRing(start, count);
    w = WiFiShortWindow(count);
    SetWindow(kRate, w);
    Plot(kRate, 0, w, -1, [&](int32_t i) {
        return static_cast<int32_t>(db.rateRing[static_cast<size_t>(WiFiRingIndex(start, i, WiFiEngineerDB::kShortRing))]);
    });
    SetText(kElapsed, WiFiElapsedText(clock_(), db.bssFrameRxTimeStamp));
    SetText(kLastValue, WiFiNumber(db.bssFrameRxTime));
}

// ------------------------------------------------------------ signal and queue sizes

WiFiRssiModel::WiFiRssiModel(WiFiEngineerDB* db) : WiFiChartModel(db) {
    // The groups get the numbers 0 and 1 here, and RefreshLocked asks for them by those literals,
    // so the two calls must keep their order.
    const int signal = AddCursorGroup();
    const int queue = AddCursorGroup();
    AddChart(kWiFiCursorSubtype, {WiFiPaletteColor(5)}, signal, &WiFiEngineerDB::rssiHold);
    AddChart(kWiFiCursorSubtype, {WiFiPaletteColor(4)}, signal, &WiFiEngineerDB::rssiHold);
    AddChart(kWiFiCursorSubtype, {WiFiPaletteColor(0), WiFiPaletteColor(1), WiFiPaletteColor(2), WiFiPaletteColor(3)},
             queue, &WiFiEngineerDB::messageSizeHold);
    if (db) {
        ALockGuard guard(db->lock);
        SetScale(kRssi, {db->rssiMin, db->rssiMax, 1});
        SetScale(kSq, {db->sqMin, db->sqMax, 1});
        SetScale(kQueue, {0, db->messageSizeMax, 1});
    }
    for (int text : {kSignalPos, kRssiValue, kSqValue, kQueuePos, kTxSys, kTxFlc, kRxSys, kRxFlc})
        AddTexts(1, text == kSignalPos || text == kQueuePos ? WiFiPosText(kInitialCursor) : "0");
}

void WiFiRssiModel::RefreshLocked(const WiFiEngineerDB& db) {
    int32_t start = 0, write = 0, count = 0;
    db.GetRssiSqRing(start, write, count);
    WiFiWindow w = WiFiLongWindow(start, write, count, WiFiEngineerDB::kLongRing);
    const int signal = Cursor(0);
    SetScale(kRssi, WiFiSignalScale(db.rssiMin, db.rssiMax));
    SetScale(kSq, WiFiSignalScale(db.sqMin, db.sqMax));
    SetWindow(kRssi, w);
    SetWindow(kSq, w);
    // Builds the sample reader for one ring. The inner lambda copies start at the moment of the
    // call, so readers made after GetMessageSizeRing use the new start. The ring is held by
    // reference, which is valid because the reader is used within the locked refresh.
    auto at = [&](const std::array<int32_t, WiFiEngineerDB::kLongRing>& ring) {
        return [&ring, start](int32_t i) {
            return ring[static_cast<size_t>(WiFiRingIndex(start, i, WiFiEngineerDB::kLongRing))];
        };
    };
    SetText(kRssiValue, WiFiNumber(Plot(kRssi, 0, w, signal, at(db.rssiRing)).atCursor));
    SetText(kSqValue, WiFiNumber(Plot(kSq, 0, w, signal, at(db.sqRing)).atCursor));
    // The cursor counts from the left edge of the window, so the absolute position adds w.first: a
    // window starting at 300 with the cursor at 100 shows "Pos: 400".
    SetText(kSignalPos, WiFiPosText(w.first + signal));

    db.GetMessageSizeRing(start, write, count);
    w = WiFiLongWindow(start, write, count, WiFiEngineerDB::kLongRing);
    const int queue = Cursor(1);
    SetScale(kQueue, WiFiValueScale(db.messageSizeMax));
    SetWindow(kQueue, w);
    for (int k = 0; k < 4; ++k)
        SetText(kTxSys + k, WiFiNumber(Plot(kQueue, k, w, queue, at(db.messageSizeRing[static_cast<size_t>(k)])).atCursor));
    SetText(kQueuePos, WiFiPosText(w.first + queue));
}

WiFiTxExQueueModel::WiFiTxExQueueModel(WiFiEngineerDB* db) : WiFiChartModel(db) {
    const int group = AddCursorGroup();
    for (int k = 0; k < 4; ++k)
        AddChart(kWiFiCursorSubtype, {WiFiPaletteColor(k)}, group, &WiFiEngineerDB::txQueueExHold);
    if (db) {
        ALockGuard guard(db->lock);
        for (int k = 0; k < 4; ++k)
            SetScale(k, {0, db->txQueueExMax[static_cast<size_t>(k)], 1});
    }
    AddTexts(1, WiFiPosText(kInitialCursor));
    AddTexts(4);
}

void WiFiTxExQueueModel::RefreshLocked(const WiFiEngineerDB& db) {
    int32_t start = 0, write = 0, count = 0;
    db.GetTxQueueExRing(start, write, count);
    const WiFiWindow w = WiFiLongWindow(start, write, count, WiFiEngineerDB::kLongRing);
    const int cursor = Cursor(0);
    for (int k = 0; k < 4; ++k) {
        const auto& ring = db.txQueueExRing[static_cast<size_t>(k)];
        SetScale(k, WiFiValueScale(db.txQueueExMax[static_cast<size_t>(k)]));
        SetWindow(k, w);
        const Plotted p = Plot(k, 0, w, cursor, [&](int32_t i) {
            return ring[static_cast<size_t>(WiFiRingIndex(start, i, WiFiEngineerDB::kLongRing))];
        });
        SetText(kValue1 + k, WiFiNumber(p.atCursor));
    }
    SetText(kPos, WiFiPosText(w.first + cursor));
}

WiFiTxQueueModel::WiFiTxQueueModel(WiFiEngineerDB* db) : WiFiChartModel(db) {
    const int group = AddCursorGroup();
    std::vector<ChartColor> colours;
    for (int k = 0; k < WiFiEngineerDB::kQueueSeries; ++k)
        colours.push_back(WiFiPaletteColor(k));
    // Each queue adds one chart and seven texts, which is what ValueText and PosText count on:
    // queue 2, row 3 is 2 * 7 + 3 = 17, and its position text is 20. kQueueSeries must not exceed
    // six, or ValueText would reach the position text.
    for (int q = 0; q < WiFiEngineerDB::kQueues; ++q) {
        AddChart(kWiFiCursorSubtype, colours, group, &WiFiEngineerDB::txQueueHold);
        AddTexts(6);
        AddTexts(1, WiFiPosText(kInitialCursor));
    }
    if (db) {
        ALockGuard guard(db->lock);
        for (int q = 0; q < WiFiEngineerDB::kQueues; ++q)
            SetScale(q, {0, db->txQueueMax[static_cast<size_t>(q)], 1});
    }
}

const std::array<const char*, 6>& WiFiTxQueueModel::RowNames() {
    static const std::array<const char*, 6> names{"WaitSend",      "BusySend", "postponedSend",
                                                  "SendWaitQueue", "TFCBused", "allocatedMSDU"};
    return names;
}

void WiFiTxQueueModel::RefreshLocked(const WiFiEngineerDB& db) {
    const int cursor = Cursor(0);
    for (int q = 0; q < WiFiEngineerDB::kQueues; ++q) {
        int32_t start = 0, write = 0, count = 0;
        db.GetTxQueueRing(q, start, write, count);
        const WiFiWindow w = WiFiLongWindow(start, write, count, WiFiEngineerDB::kLongRing);
        SetScale(q, WiFiValueScale(db.txQueueMax[static_cast<size_t>(q)]));
        SetWindow(q, w);
        for (int k = 0; k < WiFiEngineerDB::kQueueSeries; ++k) {
            const auto& ring = db.txQueueRing[static_cast<size_t>(k)][static_cast<size_t>(q)];
            const Plotted p = Plot(q, k, w, cursor, [&](int32_t i) {
                return ring[static_cast<size_t>(WiFiRingIndex(start, i, WiFiEngineerDB::kLongRing))];
            });
            SetText(ValueText(q, k), WiFiNumber(p.atCursor));
        }
        // The queue charts show the index within the window.
        SetText(PosText(q), WiFiPosText(cursor));
    }
}

// ------------------------------------------------------------ voice jitter

namespace {
// Both a missing session pointer and an id that is not in the map give null, which the models show
// as empty charts. The result points into sessionMap, so it may be used only while the database is
// locked.
const VoRTPSession* WiFiFindSession(const WiFiEngineerDB& db, const int32_t* session) {
    if (!session)
        return nullptr;
    auto s = db.sessionMap.find(*session);
    return s == db.sessionMap.end() ? nullptr : &s->second;
}

// The samples are 16-bit numbers that may be negative (a time-stamp step
// backwards): read them signed.
int32_t WiFiSigned16(uint16_t v) {
    // The same 16 bits are read as two's complement: 65534 becomes -2, while values up to 32767
    // stay as they are.
    return static_cast<int16_t>(v);
}
} // namespace

// session_ keeps the caller's pointer rather than the number, so a change of session takes effect
// at the next refresh and the integer must outlive the model.
WiFiJitterTimeModel::WiFiJitterTimeModel(WiFiEngineerDB* db, const int32_t* session)
    : WiFiChartModel(db), session_(session) {
    const int group = AddCursorGroup();
    AddChart(kWiFiCursorSubtype, {kWiFiSingleSeriesColor}, group, &WiFiEngineerDB::jitterHold);
    AddChart(kWiFiCursorSubtype, {kWiFiSingleSeriesColor}, group, &WiFiEngineerDB::jitterHold);
    SetScale(kCurrent, WiFiValueScale(2));
    SetScale(kEstimated, WiFiValueScale(2));
    for (int t = 0; t < 8; ++t)
        AddTexts(1, t == kCurrentPos || t == kEstimatedPos ? WiFiPosText(kInitialCursor) : "0");
}

void WiFiJitterTimeModel::RefreshLocked(const WiFiEngineerDB& db) {
    const int cursor = Cursor(0);
    const VoRTPSession* s = WiFiFindSession(db, session_);
    if (!s) {
        for (int chart : {kCurrent, kEstimated}) {
            Clear(chart);
            SetScale(chart, WiFiValueScale(2));
        }
        for (int t : {kCurrentMax, kCurrentAtCursor, kCurrentLatest, kEstimatedMax, kEstimatedAtCursor,
                      kEstimatedLatest})
            SetText(t, "0");
        SetText(kCurrentPos, WiFiPosText(cursor));
        SetText(kEstimatedPos, WiFiPosText(cursor));
        return;
    }
    const WiFiWindow w = WiFiLongWindow(s->jitterStart, s->jitterWrite, s->jitterCount, VoRTPSession::kLongRing);
    // Ties a curve to its ring, its stored figures and its text ids, so one loop body fills both
    // charts. The ring is a reference into the session, so a Line must not outlive this call.
    struct Line {
        int chart;
        const std::array<uint16_t, VoRTPSession::kLongRing>& ring;
        uint16_t maximum, latest;
        int pos, max, atCursor, last;
    };
    const Line lines[] = {
        {kCurrent, s->curJitRing, s->curJitMax, s->lastCurJit, kCurrentPos, kCurrentMax, kCurrentAtCursor,
         kCurrentLatest},
        {kEstimated, s->tsStepRing, s->tsStepMax, s->lastTsStep, kEstimatedPos, kEstimatedMax, kEstimatedAtCursor,
         kEstimatedLatest},
    };
    for (const Line& line : lines) {
        SetWindow(line.chart, w);
        const Plotted p = Plot(line.chart, 0, w, cursor, [&](int32_t i) {
            return WiFiSigned16(line.ring[static_cast<size_t>(WiFiRingIndex(s->jitterStart, i, VoRTPSession::kLongRing))]);
        });
        // The scale comes after Plot because it needs the window's minimum; the maximum is the one
        // kept in the session. A minimum of -30 and a maximum of 70 give an axis from -30 in steps
        // of 15, while 5 and 70 give one from 0 in steps of 10.
        SetScale(line.chart, WiFiSignedScale(p.minimum, WiFiSigned16(line.maximum)));
        SetText(line.atCursor, WiFiNumber(p.atCursor));
        SetText(line.last, WiFiNumber(WiFiSigned16(line.latest)));
        SetText(line.max, WiFiNumber(WiFiSigned16(line.maximum)));
        SetText(line.pos, WiFiPosText(w.first + cursor));
    }
}

WiFiJitterDepthModel::WiFiJitterDepthModel(WiFiEngineerDB* db, const int32_t* session)
    : WiFiChartModel(db), session_(session) {
    const int depth = AddCursorGroup();
    const int overrun = AddCursorGroup();
    AddChart(kWiFiCursorSubtype, {kWiFiSingleSeriesColor}, depth, &WiFiEngineerDB::jitterHold);
    AddChart(kWiFiCursorSubtype, {kWiFiSingleSeriesColor}, overrun, &WiFiEngineerDB::overrunHold);
    AddStateChart({"0", "1"}, 20, kWiFiSingleSeriesColor);
    AddStateChart({"0", "1"}, 20, kWiFiSingleSeriesColor);
    SetScale(kDepth, WiFiValueScale(2));
    SetScale(kOverrun, WiFiValueScale(2));
    for (int t = 0; t < 7; ++t)
        AddTexts(1, t == kDepthPos || t == kOverrunPos ? WiFiPosText(kInitialCursor) : "0");
}

void WiFiJitterDepthModel::RefreshLocked(const WiFiEngineerDB& db) {
    const int depthCursor = Cursor(0);
    const int overrunCursor = Cursor(1);
    const VoRTPSession* s = WiFiFindSession(db, session_);
    if (!s) {
        // All four charts lose their data, but only the two cursor charts get a new scale; the
        // state charts keep the limits from their labels.
        for (int chart : {kDepth, kOverrun, kMarker, kPrebuffer})
            Clear(chart);
        SetScale(kDepth, WiFiValueScale(2));
        SetScale(kOverrun, WiFiValueScale(2));
        for (int t : {kDepthMax, kDepthAtCursor, kDepthLatest, kOverrunAtCursor, kOverrunLatest})
            SetText(t, "0");
        SetText(kDepthPos, WiFiPosText(depthCursor));
        SetText(kOverrunPos, WiFiPosText(overrunCursor));
        return;
    }
    constexpr int32_t kLong = VoRTPSession::kLongRing;
    constexpr int32_t kShort = VoRTPSession::kShortRing;
    WiFiWindow w = WiFiLongWindow(s->jitterStart, s->jitterWrite, s->jitterCount, kLong);
    SetWindow(kDepth, w);
    Plotted p = Plot(kDepth, 0, w, depthCursor, [&](int32_t i) {
        return WiFiSigned16(s->depthRing[static_cast<size_t>(WiFiRingIndex(s->jitterStart, i, kLong))]);
    });
    SetScale(kDepth, WiFiSignedScale(p.minimum, WiFiSigned16(s->depthMax)));
    SetText(kDepthAtCursor, WiFiNumber(p.atCursor));
    SetText(kDepthLatest, WiFiNumber(WiFiSigned16(s->lastDepth)));
    SetText(kDepthMax, WiFiNumber(WiFiSigned16(s->depthMax)));
    SetText(kDepthPos, WiFiPosText(w.first + depthCursor));

    // w and p are reused for the overrun chart, so every depth text has to be written above this
    // line.
    w = WiFiLongWindow(s->overrunStart, s->overrunWrite, s->overrunCount, kLong);
    SetWindow(kOverrun, w);
    p = Plot(kOverrun, 0, w, overrunCursor, [&](int32_t i) {
        return WiFiSigned16(s->overrunRing[static_cast<size_t>(WiFiRingIndex(s->overrunStart, i, kLong))]);
    });
    SetScale(kOverrun, WiFiSignedScale(p.minimum, WiFiSigned16(s->overrunMax)));
    SetText(kOverrunAtCursor, WiFiNumber(p.atCursor));
    SetText(kOverrunLatest, WiFiNumber(WiFiSigned16(s->lastOverrun)));
    SetText(kOverrunPos, WiFiPosText(w.first + overrunCursor));

    w = WiFiShortWindow(s->arrivalCount);
    SetWindow(kMarker, w);
    Plot(kMarker, 0, w, -1, [&](int32_t i) {
        return WiFiSigned16(s->arrivalRing[static_cast<size_t>(WiFiRingIndex(s->arrivalStart, i, kShort))]);
    });
    w = WiFiShortWindow(s->prebufferCount);
    SetWindow(kPrebuffer, w);
    Plot(kPrebuffer, 0, w, -1, [&](int32_t i) {
        return WiFiSigned16(s->prebufferRing[static_cast<size_t>(WiFiRingIndex(s->prebufferStart, i, kShort))]);
    });
}
