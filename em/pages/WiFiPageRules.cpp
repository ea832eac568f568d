/*
 * Turns database numbers into what the pages draw: axis windows and scales, series data, band
 * rectangles, colours, and the texts of tables and lists. The functions keep no state apart from
 * constant tables, so each result depends on its arguments alone. A chart first gets its window
 * from WiFiLongWindow or WiFiShortWindow, then its samples through WiFiFeedSeries. Row names and
 * cell texts, and state labels and plotted values, are matched by position, so such pairs must
 * change together. None of the functions takes the database lock; callers that share the database
 * must hold it.
 */
#include "WiFiPageRules.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "CGraph.h"
#include "WiFiEngineerDB.h"

namespace {
std::string WiFiDecimal(int64_t value) {
    return std::to_string(value);
}
} // namespace

// ------------------------------------------------------------ window and scales

int32_t WiFiXInterval(int32_t first) {
    // From 10000 on the labels need five digits, so the ticks are set twice as far apart.
    return first < 10000 ? 10 : 20;
}

// Gives the absolute number of the first shown sample from the distance between the two ring
// positions. With a window of 200, a ring of 600, count 1000, start 500 and write 100, the span is
// 200 and first is 800, so x runs from 800 to 999. A negative count gives no points, and a ring
// length of 0 skips the division.
WiFiWindow WiFiLongWindow(int32_t start, int32_t write, int32_t count, int32_t ringLength) {
    WiFiWindow w;
    w.points = std::min<int32_t>(std::max<int32_t>(count, 0), WiFiEngineerDB::kWindow);
    if (count > WiFiEngineerDB::kWindow && ringLength > 0) {
        // The remainder of a negative number is negative in C++, so the ring length is added and
        // the remainder taken again: with a ring of 600, -400 becomes 200.
        const int32_t span = ((write - start) % ringLength + ringLength) % ringLength;
        w.first = count - span;
    }
    w.xMin = w.first;
    w.xMax = w.first + WiFiEngineerDB::kWindow - 1;
    w.xInterval = WiFiXInterval(w.first);
    return w;
}

// Needs no ring positions: the first sample follows from the count alone. A count of 250 with a
// window of 200 gives first 50, 200 points and x from 50 to 249; up to 200 the window starts at 0.
WiFiWindow WiFiShortWindow(int32_t count) {
    WiFiWindow w;
    w.points = std::min<int32_t>(std::max<int32_t>(count, 0), WiFiEngineerDB::kWindow);
    w.first = count > WiFiEngineerDB::kWindow ? count - WiFiEngineerDB::kWindow : 0;
    w.xMin = w.first;
    w.xMax = w.first + WiFiEngineerDB::kWindow - 1;
    w.xInterval = WiFiXInterval(w.first);
    return w;
}

// Keeps a positive range to fewer than ten steps, in multiples of 5 once the maximum reaches 10: 9
// gives a step of 1, 49 gives 5, 50 gives 10 and 120 gives 15.
WiFiScale WiFiValueScale(int32_t maximum) {
    return {0, maximum, maximum < 10 ? 1 : (maximum / 50) * 5 + 5};
}

WiFiScale WiFiSignalScale(int32_t minimum, int32_t maximum) {
    // The span in 64 bits: the extremes of two 32-bit samples may not fit.
    const auto c = static_cast<int64_t>((static_cast<int64_t>(maximum) - minimum) / 10);
    // The step is the next multiple of 5 above a tenth of the span, so there are fewer than ten
    // steps; a span under 10 uses 1. For -90 to -30 the span is 60, c is 6 and the step is 10.
    const int64_t interval = c == 0 ? 1 : (c / 5 + 1) * 5;
    return {minimum, maximum, static_cast<int32_t>(std::min<int64_t>(interval, INT32_MAX))};
}

// A window with negative samples starts its axis at the smallest one; otherwise it starts at 0,
// not at the window's minimum.
WiFiScale WiFiSignedScale(int32_t windowMinimum, int32_t maximum) {
    return windowMinimum < 0 ? WiFiSignalScale(windowMinimum, maximum) : WiFiValueScale(maximum);
}

WiFiScale WiFiStateScale(int32_t labelCount) {
    return {-1, labelCount - 1, 1};
}

// Updates a curve in place: existing points are overwritten, missing ones are appended, and only a
// shorter window empties it first. With 150 points present and 152 wanted, 0 to 149 are set and
// 150 and 151 added. sampleAt is called once for each index in rising order, which Plot relies on.
void WiFiFeedSeries(CGraphSeries& series, int32_t points, const std::function<int32_t(int32_t)>& sampleAt) {
    if (series.GetDataCount() > points)
        series.RemoveAllData();
    const int32_t have = series.GetDataCount();
    for (int32_t i = 0; i < points; ++i) {
        if (i < have)
            series.SetData(i, sampleAt(i));
        else
            series.AddData(i, sampleAt(i));
    }
}

// ------------------------------------------------------------ layout and colours

std::vector<ChartRect> WiFiChartBands(ChartRect box, int leftEdge, int bands) {
    std::vector<ChartRect> rects;
    if (bands <= 0)
        return rects;
    const int left = leftEdge + 5;
    const int top = box.top + 10;
    const int right = box.right - 5;
    const int bottom = box.bottom - 5;
    // The integer division drops the remainder, so bands are equally high and meet exactly. With
    // top 10, bottom 210 and 4 bands, h is 48 and the last band ends at 202.
    const int h = (bottom - top - 5) / bands;
    for (int j = 0; j < bands; ++j)
        rects.push_back({left, top + j * h, right, top + (j + 1) * h});
    return rects;
}

ChartColor WiFiPaletteColor(int position) {
    static constexpr ChartColor kPalette[6] = {ChartRgb(158, 0, 93),   ChartRgb(236, 0, 140), ChartRgb(99, 4, 96),
                                               ChartRgb(146, 39, 143), ChartRgb(46, 49, 146), ChartRgb(68, 140, 203)};
    return kPalette[((position % 6) + 6) % 6];
}

// ------------------------------------------------------------ texts

std::string WiFiElapsedText(FileTime now, FileTime since) {
    // A start at or after now counts as 0 seconds; a negative difference would turn into a huge
    // number in the unsigned result.
    const uint64_t seconds = now > since ? (now - since) / kFileTimeTicksPerSecond : 0;
    char text[48];
    // Hours are not reduced to a day and may need more than two digits: 90061 seconds give
    // "25:01:01".
    std::snprintf(text, sizeof text, "%02llu:%02llu:%02llu", static_cast<unsigned long long>(seconds / 3600),
                  static_cast<unsigned long long>((seconds / 60) % 60), static_cast<unsigned long long>(seconds % 60));
    return text;
}

std::string WiFiPosText(int32_t position) {
    std::string text = "Pos: ";
    text += WiFiDecimal(position);
    return text;
}

std::string WiFiUnsignedText(int32_t value) {
    // The cast must come before the widening to 64 bits, or -1 would print as -1 instead of
    // 4294967295.
    return WiFiDecimal(static_cast<uint32_t>(value));
}

std::string WiFiAssociationText(uint8_t associationType) {
    return associationType != 0 ? "Associate" : "Idle";
}

// Accepts a whole decimal number within spaces or tabs, including 0 and negative ones, so a caller
// with a narrower range has to check it.
std::optional<int32_t> WiFiParseInterval(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Stopping before the end means trailing characters, so "12a" is refused; 3000000000 does not
    // fit 32 bits and is refused through error.
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

const std::vector<std::string>& WiFiBssRowNames() {
    static const std::vector<std::string> names{
        "",         "bssid",   "privacy",         "ssid_len",          "ssid",       "rssi",
        "linkQuality", "modulation_type", "channel_number", "network_type", "max_rate", "wpa_ie_len",
        "wpa_ie",   "rsn_ie_len", "rsn_ie"};
    return names;
}

// Row numbers match the order of WiFiBssRowNames, so a new row must be added to both. Row 0 has no
// name and serves as the heading, "[2]" for index 2; an unknown row gives an empty text.
std::string WiFiBssCellText(const WiFiBssInfo& e, int index, int row) {
    switch (row) {
    case 0: {
        std::string text = "[";
        text += WiFiDecimal(index);
        text += ']';
        return text;
    }
    case 1:
        return e.bssid;
    case 2:
        return WiFiDecimal(e.privacy);
    case 3:
        return WiFiDecimal(e.ssid_len);
    case 4:
        return e.ssid;
    case 5:
        return WiFiDecimal(e.rssi);
    case 6:
        return WiFiDecimal(e.linkQuality);
    case 7:
        return e.modulation_type;
    case 8:
        return WiFiUnsignedText(e.channel_number);
    case 9:
        return e.network_type;
    case 10:
        return WiFiDecimal(e.max_rate);
    case 11:
        return WiFiDecimal(e.wpa_ie_len);
    case 12:
        return e.wpa_ie;
    case 13:
        return WiFiDecimal(e.rsn_ie_len);
    case 14:
        return e.rsn_ie;
    default:
        return {};
    }
}

int WiFiBssColumnWidth(int gridWidth, int entries) {
    const int w = (gridWidth - 125) / std::max(entries, 1);
    return w <= kWiFiBssNameWidth ? kWiFiBssNameWidth : w;
}

std::vector<WiFiStatField> WiFiSupcFields(const WiFiEngineerDB& d) {
    const std::string supc = "wndrv_supc_statistics_struct";
    const std::string conn = "wndrv_connection_statistics_struct";
    // s prints a member as signed and u prints the same bits as unsigned, so the choice decides
    // how a counter above 2147483647 looks.
    auto s = [](int32_t v) { return WiFiDecimal(v); };
    auto u = [](int32_t v) { return WiFiUnsignedText(v); };
    return {
        {supc, "rssi", s(d.rssi)},
        {supc, "linkQuality", s(d.linkQuality)},
        {supc, "current_data_rate", u(d.current_data_rate)},
        {"count", "transmitted_fragment_count", s(d.transmitted_fragment_count)},
        {"count", "multicast_transmitted_frame_count", s(d.multicast_transmitted_frame_count)},
        {"count", "failed_count", s(d.failed_count)},
        {"count", "retry_count", s(d.retry_count)},
        {"count", "multiple_retry_count", s(d.multiple_retry_count)},
        {"count", "RTS_success_count", s(d.RTS_success_count)},
        {"count", "RTS_failure_count", s(d.RTS_failure_count)},
        {"count", "ACK_failure_count", s(d.ACK_failure_count)},
        {"count", "frame_duplicate_count", s(d.frame_duplicate_count)},
        {"count", "received_fragment_count", s(d.received_fragment_count)},
        {"count", "multicast_received_frame_count", s(d.multicast_received_frame_count)},
        {"count", "FCS_error_count", s(d.FCS_error_count)},
        {"TKIP", "TKIP_local_MIC_failures", s(d.TKIP_local_MIC_failures)},
        {"TKIP", "TKIP_remote_MIC_errors", s(d.TKIP_remote_MIC_errors)},
        {"TKIP", "TKIP_ICV_errors", s(d.TKIP_ICV_errors)},
        {"TKIP", "TKIP_counter_measures_invoked", s(d.TKIP_counter_measures_invoked)},
        {"TKIP", "TKIP_replays", s(d.TKIP_replays)},
        {"CCMP", "CCMP_format_errors", s(d.CCMP_format_errors)},
        {"CCMP", "CCMP_replays", s(d.CCMP_replays)},
        {"CCMP", "CCMP_decrypt_errors", s(d.CCMP_decrypt_errors)},
        {supc, "four_way_handshake_failures", s(d.four_way_handshake_failures)},
        {conn, "associateCount", u(d.associateCount)},
        {conn, "reassociateCount", u(d.reassociateCount)},
        {conn, "authenticationCount", u(d.authenticationCount)},
        {conn, "deauthenticationCount", u(d.deauthenticationCount)},
        {conn, "associationType", WiFiAssociationText(d.associationType)},
        {conn, "associateDuration", u(d.associateDuration)},
        {conn, "lastScanDuration", u(d.lastScanDuration)},
        {conn, "lastBssFrameRxTime", u(d.lastBssFrameRxTime)},
    };
}

std::vector<WiFiStatField> WiFiRxFields(const WiFiEngineerDB& d) {
    // The hardware group keeps the target's own spelling.
    const std::string hw = "wndv_hw_statistics_struct";
    const std::string wep = "wndrv_wep_statistics_struct";
    const std::string rx = "wndrv_test_rx_status_struct";
    auto s = [](int32_t v) { return WiFiDecimal(v); };
    auto u = [](int32_t v) { return WiFiUnsignedText(v); };
    return {
        {hw, "length", u(d.length)},
        {hw, "rxFcsErrorCount", u(d.rxFcsErrorCount)},
        {hw, "rxFifoFullCount", u(d.rxFifoFullCount)},
        {hw, "rxPacketCount", u(d.rxPacketCount)},
        {hw, "channelIdleCount", u(d.channelIdleCount)},
        {hw, "ccaActiveCount", u(d.ccaActiveCount)},
        {hw, "ccaSampledActiveCount", u(d.ccaSampledActiveCount)},
        {hw, "rtsRetryCount", u(d.rtsRetryCount)},
        {hw, "frameRetryCount", u(d.frameRetryCount)},
        {hw, "txFrameCount", u(d.txFrameCount)},
        {hw, "txBeaconCount", u(d.txBeaconCount)},
        {wep, "weplcvErrorCount", u(d.wepIcvErrorCount)},
        {wep, "wepExcludedCount", u(d.wepExcludedCount)},
        {wep, "wepUndecryptableCount", u(d.wepUndecryptableCount)},
        {"Interrupt", "intRxOk", u(d.intRxOk)},
        {"Interrupt", "intCrcErr", u(d.intCrcErr)},
        {"Interrupt", "intShort", u(d.intShort)},
        {"Interrupt", "intLong", u(d.intLong)},
        {"PAU", "pauRxPktCount", u(d.pauRxPktCount)},
        {"PAU", "pauCrcErrCount", u(d.pauCrcErrCount)},
        {"PAU", "pauRxFifoFullCount", u(d.pauRxFifoFullCount)},
        {"PAU", "PauCCAcount", u(d.pauCCACount)},
        {rx, "intLongPreambleNum", u(d.intLongPreambleNum)},
        {rx, "intShortPreambleNum", u(d.intShortPreambleNum)},
        {"Rssi", "intRssiMax", s(d.intRssiMax)},
        {"Rssi", "intRssiMin", s(d.intRssiMin)},
        {"Rssi", "intRssiMean", s(d.intRssiMean)},
        {"Rssi", "intRssiVariance", s(d.intRssiVariance)},
    };
}

std::vector<WiFiStatGrid> WiFiRxGrids(const WiFiEngineerDB& d) {
    // The row names must stay in the order of the counter arrays: 11M comes before 6M, so the list
    // is not sorted by speed.
    WiFiStatGrid rate{"Rate", {"OkNum", "CrcErr"},
                      {"1M", "2M", "5.5M", "11M", "6M", "9M", "12M", "18M", "24M", "36M", "48M", "54M"}, {}};
    for (size_t r = 0; r < 12; ++r)
        rate.cells.push_back({WiFiUnsignedText(d.intRateOkNum[r]), WiFiUnsignedText(d.intRateCrcErrNum[r])});
    WiFiStatGrid size{"Packet size", {}, {"0~63", "64~127", "128~255", "256~511", "512~1023", "1024~2047"}, {}};
    for (size_t r = 0; r < 6; ++r)
        size.cells.push_back({WiFiUnsignedText(d.packetSize[r])});
    WiFiStatGrid type{"Packet type", {}, {"Data", "Management", "Control"}, {}};
    for (size_t r = 0; r < 3; ++r)
        type.cells.push_back({WiFiUnsignedText(d.packetType[r])});
    return {rate, size, type};
}

// ------------------------------------------------------------ state chart labels

const std::vector<std::string>& WiFiMacStateLabels() {
    // A state number is plotted as it is, so a label's position must equal its number; the nine
    // labels give the axis -1 to 8.
    static const std::vector<std::string> labels{
        "MAC_STATE_IDLE",      "MAC_STATE_STARTING",    "MAC_STATE_BSS_AUTH",
        "MAC_STATE_BSS_ASSOC", "MAC_STATE_BSS",         "MAC_STATE_IBSS_IDLE",
        "MAC_STATE_IBSS_ACTIVE", "MAC_STATE_AP_ACTIVE", "MAC_STATE_TEST_MODE"};
    return labels;
}

const std::vector<std::string>& WiFiRateLabels() {
    static const std::vector<std::string> labels{
        "WNDRV_RATE_1M",  "WNDRV_RATE_2M",  "WNDRV_RATE_5.5M", "WNDRV_RATE_11M", "WNDRV_RATE_6M",  "WNDRV_RATE_9M",
        "WNDRV_RATE_12M", "WNDRV_RATE_18M", "WNDRV_RATE_24M",  "WNDRV_RATE_36M", "WNDRV_RATE_48M", "WNDRV_RATE_54M"};
    return labels;
}

// ------------------------------------------------------------ voice lists

std::vector<WiFiVoiceColumn> WiFiVoiceColumns(WiFiVoiceKind kind, int clientWidth) {
    // The last column takes what is left, so all three layouts add up to clientWidth - 21: the
    // fixed uplink columns are 450 wide and the last is clientWidth - 471.
    switch (kind) {
    case WiFiVoiceKind::Events:
        return {{"Index", 100}, {"Event", 100}, {"Event Time", 200}, {"Session ID", clientWidth - 421}};
    case WiFiVoiceKind::Uplink:
        return {{"Index", 50},       {"Event", 80},       {"Event Time", 80},           {"Time Stamp", 70},
                {"Codec Type", 70}, {"Payload Size", 100}, {"Marker", clientWidth - 471}};
    case WiFiVoiceKind::Downlink:
    default:
        return {{"Index", 50},        {"Event", 50},        {"Event Time", 80}, {"Sequence Number", 100},
                {"Time Stamp", 70},   {"Codec Type", 70},   {"Payload Size", 80}, {"Payload Type", 80},
                {"Marker", 50},       {"Link", clientWidth - 651}};
    }
}

namespace {
const VoRTPSession* WiFiVoiceSession(const WiFiEngineerDB& db, int32_t session) {
    auto s = db.sessionMap.find(session);
    return s == db.sessionMap.end() ? nullptr : &s->second;
}
} // namespace

// Events belong to the whole database, so session is ignored for them; an unknown session has no
// rows.
int32_t WiFiVoiceRowCount(const WiFiEngineerDB& db, WiFiVoiceKind kind, int32_t session) {
    if (kind == WiFiVoiceKind::Events)
        return static_cast<int32_t>(db.eventMap.size());
    const VoRTPSession* s = WiFiVoiceSession(db, session);
    if (!s)
        return 0;
    return static_cast<int32_t>(kind == WiFiVoiceKind::Uplink ? s->ulPackets.size() : s->dlPackets.size());
}

// row is the key in the map, not a position, and is shown as column 0. A missing key, an unknown
// session or a column out of range gives an empty text.
std::string WiFiVoiceCellText(const WiFiEngineerDB& db, WiFiVoiceKind kind, int32_t session, int32_t row,
                              int column) {
    auto number = [](int64_t v) { return WiFiDecimal(v); };
    // Time stamps are printed as signed, so values above 2147483647 appear negative: 4294967295
    // becomes -1.
    auto time = [](uint32_t t) { return WiFiDecimal(static_cast<int32_t>(t)); };
    if (kind == WiFiVoiceKind::Events) {
        auto e = db.eventMap.find(row);
        if (e == db.eventMap.end())
            return {};
        // Slot 1 is never printed, because column 1 returns the label first; it only keeps the
        // later columns at their own index.
        const int64_t values[] = {row, 0, static_cast<int32_t>(e->second.timeStamp), e->second.sid};
        if (column == 1)
            return e->second.label;
        return column >= 0 && column < 4 ? number(values[column]) : std::string();
    }
    const VoRTPSession* s = WiFiVoiceSession(db, session);
    if (!s)
        return {};
    if (kind == WiFiVoiceKind::Uplink) {
        auto p = s->ulPackets.find(row);
        if (p == s->ulPackets.end())
            return {};
        const VoRTPUlPacket& k = p->second;
        if (column == 1)
            return k.label;
        if (column == 2)
            return time(k.timeStamp);
        const int64_t values[] = {row, 0, 0, k.ts, k.type, k.payload_sz, k.m};
        return column >= 0 && column < 7 ? number(values[column]) : std::string();
    }
    auto p = s->dlPackets.find(row);
    if (p == s->dlPackets.end())
        return {};
    const VoRTPDlPacket& k = p->second;
    if (column == 1)
        return k.label;
    if (column == 2)
        return time(k.timeStamp);
    const int64_t values[] = {row, 0, 0, k.seq, k.ts, k.type, k.payload_sz, k.pt, k.m, k.link};
    return column >= 0 && column < 10 ? number(values[column]) : std::string();
}

std::string WiFiVoiceEventName(const WiFiEngineerDB& db, WiFiVoiceKind kind, int32_t session, int32_t row) {
    return WiFiVoiceCellText(db, kind, session, row, 1);
}

// Looks for the entries anywhere in the name, case-sensitively, and takes the first that fits, so
// "DL start 7" gets the colour of "DL start". An empty name is white, and an unknown one gives no
// colour, which leaves the choice to the caller.
std::optional<ChartColor> WiFiVoiceRowColor(std::string_view eventName) {
    struct Entry {
        std::string_view text;
        ChartColor color;
    };
    static constexpr Entry kColours[] = {
        {"UL start", ChartRgb(242, 175, 204)}, {"UL stop", ChartRgb(240, 110, 170)},
        {"DL start", ChartRgb(180, 205, 236)}, {"DL stop", ChartRgb(125, 167, 217)},
        {"Born", ChartRgb(180, 205, 236)},     {"Sent", ChartRgb(125, 167, 217)},
        {"Arrival", ChartRgb(180, 205, 236)},  {"Play", ChartRgb(125, 167, 217)},
    };
    if (eventName.empty())
        return ChartRgb(255, 255, 255);
    for (const Entry& e : kColours)
        if (eventName.find(e.text) != std::string_view::npos)
            return e.color;
    return std::nullopt;
}

std::vector<std::string> WiFiSessionEntries(const WiFiEngineerDB& db, bool sortedAsText) {
    std::vector<std::string> entries;
    for (const auto& [sid, session] : db.sessionMap)
        entries.push_back(WiFiDecimal(sid));
    // Sorting compares characters, so "10" comes before "9"; without it the entries keep the order
    // of the map.
    if (sortedAsText)
        std::sort(entries.begin(), entries.end());
    return entries;
}

std::vector<std::string> WiFiVoiceTabTitles(int32_t session) {
    const std::string id = WiFiDecimal(session);
    std::string up = "VoRTP Session ";
    up += id;
    up += " Uplink Traffic";
    std::string down = "VoRTP Session ";
    down += id;
    down += " Downlink Traffic";
    std::string time = "Session ";
    time += id;
    time += " Jitter Time";
    std::string depth = "Session ";
    depth += id;
    depth += " Jitter Depth / Others";
    return {up, down, time, depth};
}
