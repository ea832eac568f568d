#pragma once
// What the chart pages of the WiFi engineering and voice-driver dialogs show,
// without a window: each model owns its charts (CGraph), refreshes them and
// its texts from the WiFi database under the database's lock, and keeps the
// cursors and the hold flags of its mouse presses. The windows only paint
// the charts into the rectangles they lay out and pass the mouse on.
//
//   WiFiRssiModel model(&db);
//   model.Refresh();                       // every 500 ms while the tab shows
//   model.Press(chart, x);                 // left button in a cursor chart
//   model.Move(x);  model.Release();       // the hold flag is clear again
//
// Texts are "0" and "Pos: 100" (cursor charts) or "00:00:00" (elapsed
// times) until the first refresh.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Time.h"
#include "WiFiEngineerDB.h"
#include "WiFiPageRules.h"

#include "CGraph.h"

// The database's hold flags, by member.
using WiFiHoldFlag = uint8_t WiFiEngineerDB::*;

class WiFiChartModel {
public:
    static constexpr int kInitialCursor = 100;

    explicit WiFiChartModel(WiFiEngineerDB* db) : db_(db) {}
    virtual ~WiFiChartModel();
    WiFiChartModel(const WiFiChartModel&) = delete;
    WiFiChartModel& operator=(const WiFiChartModel&) = delete;

    // Reads the database (under its lock); nothing without a database.
    void Refresh();

    int ChartCount() const { return static_cast<int>(charts_.size()); }
    CGraph& Chart(int index) const { return *charts_.at(static_cast<size_t>(index)).graph; }
    // -1 for a chart without cursor.
    int CursorGroup(int chart) const { return charts_.at(static_cast<size_t>(chart)).cursorGroup; }
    int Cursor(int group) const { return cursors_.at(static_cast<size_t>(group)); }
    const std::string& Text(int index) const { return texts_.at(static_cast<size_t>(index)); }
    int TextCount() const { return static_cast<int>(texts_.size()); }

    // Mouse. A press on a cursor chart sets that chart's hold flag (under the
    // lock), moves its cursor group to the chart's data index at x and starts
    // dragging; false (nothing changed) for a chart without cursor.
    bool Press(int chart, int x);
    bool PressIndex(int chart, int index);
    // While dragging: the pressed chart's index at x becomes the cursor, then
    // a refresh.
    void Move(int x);
    void MoveIndex(int index);
    // Dragging ends and every hold flag of the model's charts is cleared
    // (also when nothing was pressed: a lost capture or a closing dialog).
    void Release();
    bool Dragging() const { return pressed_ >= 0; }
    int PressedChart() const { return pressed_; }
    // Every chart of the group gets the cursor (0 .. 199).
    void SetCursor(int group, int cursor);

    WiFiEngineerDB* Database() const { return db_; }

protected:
    // Called with the database locked.
    virtual void RefreshLocked(const WiFiEngineerDB& db) = 0;
    // A chart of type 21 with grid lines, x 0 .. 200 (interval 10), one
    // series per colour; returns its index.
    int AddChart(int subtype, std::vector<ChartColor> colours, int cursorGroup = -1, WiFiHoldFlag hold = nullptr);
    // A state chart (subtype 3) with its labels and label width.
    int AddStateChart(const std::vector<std::string>& labels, int labelWidth, ChartColor colour);
    int AddCursorGroup();
    // The window's x limits on the chart.
    void SetWindow(int chart, const WiFiWindow& window);
    void SetScale(int chart, const WiFiScale& scale);
    // Series s of the chart gets the window's samples: the sample at cursor
    // index `at` (0 when the window holds fewer points) and the smallest one
    // (0 for an empty window).
    struct Plotted {
        int32_t atCursor = 0;
        int32_t minimum = 0;
    };
    Plotted Plot(int chart, int series, const WiFiWindow& window, int at,
                 const std::function<int32_t(int32_t)>& sampleAt);
    // Every series of the chart emptied, x 0 .. 200 (interval 10).
    void Clear(int chart);
    void SetText(int index, std::string text) { texts_.at(static_cast<size_t>(index)) = std::move(text); }
    // n texts "0"; returns the first index.
    int AddTexts(int n, const std::string& initial = "0");

private:
    struct Slot {
        std::unique_ptr<CGraph> graph;
        int cursorGroup = -1;
        WiFiHoldFlag hold = nullptr;
    };
    WiFiEngineerDB* db_;
    std::vector<Slot> charts_;
    std::vector<int> cursors_;
    std::vector<std::string> texts_;
    int pressed_ = -1;
};

// The sample index i of a window over a ring: (start + i) mod length.
inline int32_t WiFiRingIndex(int32_t start, int32_t i, int32_t length) {
    return (start + i) % length;
}

// "MAC State/PS State": four power-saving charts, the MAC chart, and the
// time since the last MAC state report.
class WiFiStateModel : public WiFiChartModel {
public:
    enum ChartId { kPs0, kPs1, kPs2, kPs3, kMac };
    enum TextId { kElapsed };
    explicit WiFiStateModel(WiFiEngineerDB* db, std::function<FileTime()> clock = {});

protected:
    void RefreshLocked(const WiFiEngineerDB& db) override;

private:
    std::function<FileTime()> clock_;
};

// "Radio State/TX Rate": radio and SW radio charts, the rate chart, the last
// "LastBSSFrameRXTime" value and the time since it came.
class WiFiRateModel : public WiFiChartModel {
public:
    enum ChartId { kRadio, kSwRadio, kRate };
    enum TextId { kElapsed, kLastValue };
    explicit WiFiRateModel(WiFiEngineerDB* db, std::function<FileTime()> clock = {});

protected:
    void RefreshLocked(const WiFiEngineerDB& db) override;

private:
    std::function<FileTime()> clock_;
};

// "RSSI&SQ/Message Queue Size": RSSI and SQ charts on one cursor, the
// message-size chart (four series, one scale) on another.
class WiFiRssiModel : public WiFiChartModel {
public:
    enum ChartId { kRssi, kSq, kQueue };
    enum TextId { kSignalPos, kRssiValue, kSqValue, kQueuePos, kTxSys, kTxFlc, kRxSys, kRxFlc };
    explicit WiFiRssiModel(WiFiEngineerDB* db);

protected:
    void RefreshLocked(const WiFiEngineerDB& db) override;
};

// "TX ExQueueSize": four charts with their own scales on one cursor.
class WiFiTxExQueueModel : public WiFiChartModel {
public:
    enum TextId { kPos, kValue1, kValue2, kValue3, kValue4 };
    explicit WiFiTxExQueueModel(WiFiEngineerDB* db);

protected:
    void RefreshLocked(const WiFiEngineerDB& db) override;
};

// "TX QueueSize": a chart per transmit queue (six series each), all on one
// cursor; per queue six value texts and the bare cursor "Pos: %d".
class WiFiTxQueueModel : public WiFiChartModel {
public:
    static constexpr int kTextsPerQueue = 7; // six values, then the position
    explicit WiFiTxQueueModel(WiFiEngineerDB* db);
    static int ValueText(int queue, int row) { return queue * kTextsPerQueue + row; }
    static int PosText(int queue) { return queue * kTextsPerQueue + 6; }
    static const std::array<const char*, 6>& RowNames();

protected:
    void RefreshLocked(const WiFiEngineerDB& db) override;
};

// "Jitter Time" of the current session: current and estimated jitter time
// on one cursor. Samples are read as signed 16-bit numbers.
class WiFiJitterTimeModel : public WiFiChartModel {
public:
    enum ChartId { kCurrent, kEstimated };
    enum TextId { kCurrentPos, kCurrentMax, kCurrentAtCursor, kCurrentLatest,
                  kEstimatedPos, kEstimatedMax, kEstimatedAtCursor, kEstimatedLatest };
    // session: the voice sheet's current session, read at every refresh.
    WiFiJitterTimeModel(WiFiEngineerDB* db, const int32_t* session);

protected:
    void RefreshLocked(const WiFiEngineerDB& db) override;

private:
    const int32_t* session_;
};

// "Jitter Depth / Others": depth and overrun charts with their own cursors,
// marker-bit and prebuffering state charts.
class WiFiJitterDepthModel : public WiFiChartModel {
public:
    enum ChartId { kDepth, kOverrun, kMarker, kPrebuffer };
    enum TextId { kDepthPos, kDepthMax, kDepthAtCursor, kDepthLatest, kOverrunPos, kOverrunAtCursor,
                  kOverrunLatest };
    WiFiJitterDepthModel(WiFiEngineerDB* db, const int32_t* session);

protected:
    void RefreshLocked(const WiFiEngineerDB& db) override;

private:
    const int32_t* session_;
};
