#pragma once
// The rules the WiFi engineering and voice-driver pages share, without a
// window: which 200 samples of a ring a chart shows and how its axes are
// scaled, where the charts of a group box lie, the palette, the texts of the
// BSS grid and of the statistics, the voice lists' columns, cells and row
// colours.
//
//   WiFiWindow w = WiFiLongWindow(start, write, count, WiFiEngineerDB::kLongRing);
//   chart.SetXTickLimits(w.xMin, w.xMax, w.xInterval);
//   WiFiFeedSeries(*chart.Series(0), w.points, [&](int32_t i) { return ring[(start + i) % 1600]; });
//   WiFiScale y = WiFiValueScale(maximum);
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ChartCanvas.h"
#include "Time.h"

class CGraph;
class CGraphSeries;
class WiFiEngineerDB;
struct WiFiBssInfo;

// ------------------------------------------------------------ window and scales

// The samples a chart shows: `points` samples from sample number `first`,
// on the x axis xMin .. xMax.
struct WiFiWindow {
    int32_t first = 0;
    int32_t points = 0;
    int32_t xMin = 0;
    int32_t xMax = 199;
    int32_t xInterval = 10;
    bool operator==(const WiFiWindow&) const = default;
};

// A long ring (may be held): the window starts (write - start) mod length
// samples before the newest, so it stays while the ring is held.
WiFiWindow WiFiLongWindow(int32_t start, int32_t write, int32_t count, int32_t ringLength);
// A short ring (never held): the newest 200 samples.
WiFiWindow WiFiShortWindow(int32_t count);
// The x tick interval of a window starting at first: 10, from 10000 on 20.
int32_t WiFiXInterval(int32_t first);

struct WiFiScale {
    int32_t minimum = 0;
    int32_t maximum = 2;
    int32_t interval = 1;
    bool operator==(const WiFiScale&) const = default;
};

// 0 .. maximum: interval 1 below 10, else (maximum / 50) x 5 + 5.
WiFiScale WiFiValueScale(int32_t maximum);
// minimum .. maximum: c = (maximum - minimum) / 10; interval 1 when c is 0,
// else (c / 5 + 1) x 5.
WiFiScale WiFiSignalScale(int32_t minimum, int32_t maximum);
// A history read as signed numbers: the value rule, or the signal rule from
// the window's minimum when the window holds a negative value.
WiFiScale WiFiSignedScale(int32_t windowMinimum, int32_t maximum);
// A state chart of n labels: -1 .. n - 1, interval 1.
WiFiScale WiFiStateScale(int32_t labelCount);

// Puts the window's samples into a series: sampleAt(i) is point i. A series
// longer than the window is emptied first; existing points are overwritten,
// further ones appended.
void WiFiFeedSeries(CGraphSeries& series, int32_t points, const std::function<int32_t(int32_t)>& sampleAt);

// ------------------------------------------------------------ layout and colours

// The charts of a group box: box less margins (left: leftEdge + 5, where
// leftEdge is the box's left or the right edge of the value edits beside the
// charts; top + 10; right - 5; bottom - 5), cut into `bands` bands of equal
// height (bottom - top - 5) / bands from the top.
std::vector<ChartRect> WiFiChartBands(ChartRect box, int leftEdge, int bands);

// The six series colours by position (0 to 5); position 6 and on wrap.
ChartColor WiFiPaletteColor(int position);
inline constexpr ChartColor kWiFiSingleSeriesColor = ChartRgb(0, 0, 255);

// ------------------------------------------------------------ texts

// "%02d:%02d:%02d" of the time from since to now (hours grow past two digits;
// a time before since counts as 0).
std::string WiFiElapsedText(FileTime now, FileTime since);
// "Pos: %d".
std::string WiFiPosText(int32_t position);
// "%u" of a 32-bit field.
std::string WiFiUnsignedText(int32_t value);
// "Associate" when the type is not 0, else "Idle".
std::string WiFiAssociationText(uint8_t associationType);

// The interval edit: the whole text (blanks around it allowed) as a decimal
// integer; nothing for any other text.
std::optional<int32_t> WiFiParseInterval(std::string_view text);
// The message for a text that is no integer.
inline constexpr const char* kWiFiIntervalMessage = "Please enter an integer.";

// The BSS grid: 15 rows; column 0 holds the field names.
inline constexpr int kWiFiBssRows = 15;
inline constexpr int kWiFiBssNameWidth = 120;
const std::vector<std::string>& WiFiBssRowNames();
// The text of row 1 .. 14 for an entry, row 0 "[index]".
std::string WiFiBssCellText(const WiFiBssInfo& entry, int index, int row);
// The width of each data column of a grid gridWidth pixels wide showing n
// entries: (gridWidth - 125) / max(n, 1), at least 120.
int WiFiBssColumnWidth(int gridWidth, int entries);

// One read-out of a statistics page: its group box, label and text.
struct WiFiStatField {
    std::string group;
    std::string label;
    std::string text;
};
// The texts of the "SUPC / WEP Statistics" page (caller holds the lock).
std::vector<WiFiStatField> WiFiSupcFields(const WiFiEngineerDB& db);
// The texts of the "HW / Connection / Rx Statistics" page.
std::vector<WiFiStatField> WiFiRxFields(const WiFiEngineerDB& db);
// A small grid of that page: its label, fixed texts and cells.
struct WiFiStatGrid {
    std::string label;
    std::vector<std::string> columnHeaders; // empty: no fixed row
    std::vector<std::string> rowNames;
    std::vector<std::vector<std::string>> cells; // [row][data column]
};
// "Rate", "Packet size" and "Packet type".
std::vector<WiFiStatGrid> WiFiRxGrids(const WiFiEngineerDB& db);

// ------------------------------------------------------------ state chart labels

const std::vector<std::string>& WiFiMacStateLabels();
const std::vector<std::string>& WiFiRateLabels();

// ------------------------------------------------------------ voice lists

// 0 the session events, 1 a session's uplink packets, 2 its downlink packets.
enum class WiFiVoiceKind { Events = 0, Uplink = 1, Downlink = 2 };
struct WiFiVoiceColumn {
    std::string title;
    int width = 0;
};
// The columns of a list of clientWidth pixels; the last takes the rest.
std::vector<WiFiVoiceColumn> WiFiVoiceColumns(WiFiVoiceKind kind, int clientWidth);
// Rows of a list (caller holds the lock): the events, or the session's
// packets (0 when there is no such session).
int32_t WiFiVoiceRowCount(const WiFiEngineerDB& db, WiFiVoiceKind kind, int32_t session);
// The text of one cell (caller holds the lock); empty when there is no such
// record.
std::string WiFiVoiceCellText(const WiFiEngineerDB& db, WiFiVoiceKind kind, int32_t session, int32_t row,
                              int column);
// The event name of a row (column 1).
std::string WiFiVoiceEventName(const WiFiEngineerDB& db, WiFiVoiceKind kind, int32_t session, int32_t row);
// The row's background by its event name: the first of the table's texts in
// it; white for an empty name; none (not filled) for any other.
std::optional<ChartColor> WiFiVoiceRowColor(std::string_view eventName);
// The session combo's entries (caller holds the lock): "%d" per session in
// ascending id, or ordered as text for the sorted combos.
std::vector<std::string> WiFiSessionEntries(const WiFiEngineerDB& db, bool sortedAsText);

// The voice sheet's tab texts for a session (tabs 1 to 4).
std::vector<std::string> WiFiVoiceTabTitles(int32_t session);
