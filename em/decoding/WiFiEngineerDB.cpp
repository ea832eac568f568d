/*
 * Turns trace records into ring samples and passes driver indications to their decoders.
 * HandleRecord sorts by kind and text; a "[WIFI]" line then goes through a table that pairs its
 * key with a scan format, a handler and a timer. The handler adds the new sample to its own ring
 * and repeats the last values of the other rings in its group, so the group advances together. The
 * timer entry points do the same repeating when no line comes. The tables share one re-entrant
 * lock, which lets handlers, adders and ArmTimer nest.
 */
#include "WiFiEngineerDB.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "EmDecoderHost.h"
#include "RecordTime.h"
#include "TargetTypeDB.h"
#include "TypedValue.h"
#include "WiFiLinePrefix.h"

namespace {

bool IsTraceLine(int32_t kind) {
    return kind == kPsTrace || kind == kPsInternalTrace || kind == kPsBriefTrace;
}

// The six characters of the C locale's isspace, written out so that the result depends on neither
// the locale nor the sign of char.
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
} // namespace

// ------------------------------------------------------------------ line scanner

int ScanWiFiLine(std::string_view text, std::string_view format, int32_t* numbers, int capacity) {
    // t walks the text while f walks the format. Numbers stored before a mismatch stay stored, so
    // a cut-off line still yields its first values.
    size_t t = 0;
    int stored = 0;
    for (size_t f = 0; f < format.size(); ++f) {
        const char c = format[f];
        // A blank in the format also matches no blank at all, so "RATE: %d" reads "RATE:5" as well
        // as "RATE:   5".
        if (IsSpace(c)) {
            while (t < text.size() && IsSpace(text[t]))
                ++t;
            continue;
        }
        if (c == '%' && f + 1 < format.size() && format[f + 1] == 'd') {
            // Steps on to the 'd'; the loop's own increment then passes it.
            ++f;
            while (t < text.size() && IsSpace(text[t]))
                ++t;
            bool negative = false;
            if (t < text.size() && (text[t] == '+' || text[t] == '-'))
                negative = text[t++] == '-';
            // A sign with no digit behind it ends the scan and stores nothing for this conversion.
            if (t >= text.size() || text[t] < '0' || text[t] > '9')
                return stored;
            // Held within 64 bits, then cut to 32 as the C scanner's long is.
            int64_t value = 0;
            // Chosen so that one more digit cannot overflow: a value below the cap, times ten plus
            // 9, stays under the int64_t maximum. From the cap on, further digits are consumed but
            // leave the value at the cap, and negating it is in range too.
            constexpr int64_t kCap = std::numeric_limits<int64_t>::max() / 10 - 9;
            for (; t < text.size() && text[t] >= '0' && text[t] <= '9'; ++t)
                value = value < kCap ? value * 10 + (text[t] - '0') : kCap;
            // Checked after the digits are read, so a format with more conversions than room ends
            // here without writing past the array.
            if (stored >= capacity)
                return stored;
            // Going through uint32_t keeps the low 32 bits: both "-1" and "4294967295" give -1.
            numbers[stored++] = static_cast<int32_t>(static_cast<uint32_t>(negative ? -value : value));
            continue;
        }
        // Any other format character must match exactly, case included. Text left over after the
        // end of the format is ignored.
        if (t >= text.size() || text[t] != c)
            return stored;
        ++t;
    }
    return stored;
}

// ------------------------------------------------------------------ session

void VoRTPSession::Reset() {
    ulActive = 0;
    dlActive = 0;
    ulPackets.clear();
    dlPackets.clear();
    jitterStart = jitterWrite = jitterCount = 0;
    depthMax = curJitMax = tsStepMax = 2;
    lastDepth = lastCurJit = lastTsStep = 0;
    arrivalStart = arrivalWrite = arrivalCount = 0;
    lastArrival = 0;
    overrunStart = overrunWrite = overrunCount = 0;
    overrunMax = 2;
    lastOverrun = 0;
    prebufferStart = prebufferWrite = prebufferCount = 0;
    lastPrebuffer = 0;
}

// ------------------------------------------------------------------ set-up

WiFiEngineerDB::WiFiEngineerDB() {
    // Needed besides the member initialisers: the transmit-queue maxima are built as 0 and become
    // 2 here, and the two time stamps get the current time.
    Reset();
}

WiFiEngineerDB::~WiFiEngineerDB() = default;

// Keeps the bare pointer without owning it, so the database has to outlive its use here.
void WiFiEngineerDB::SetDatabase(const TargetTypeDB* db) {
    if (!db)
        return;
    ALockGuard guard(lock);
    database = db;
    const EnumTable& enums = db->Enums();
    // The ids are atomics because HandleRecord compares them without the lock. Relaxed order is
    // enough, as each id is used as a number by itself and guards no other data.
    auto resolve = [&enums](const char* name, std::atomic<int32_t>& id) {
        int32_t value = 0;
        if (enums.FindValue(name, value))
            id.store(value, std::memory_order_relaxed);
    };
    resolve("MSG_ID_WNDRV_SCAN_INDICATION", scanIndicationId);
    resolve("MSG_ID_WNDRV_SUPC_SITE_SURVEY_IND", siteSurveyIndicationId);
    resolve("MSG_ID_WNDRV_STATISTIC_INDICATION", statisticIndicationId);
}

void WiFiEngineerDB::SetHost(EmDecoderHost* host) {
    ALockGuard guard(lock);
    host_ = host;
}

// The lock is held throughout, so a page that locks sees either the old tables or the cleared
// ones, not a mixture.
void WiFiEngineerDB::Reset() {
    ALockGuard guard(lock);
    rssi = linkQuality = 0;
    current_data_rate = 0;
    for (int32_t* m :
         {&transmitted_fragment_count, &multicast_transmitted_frame_count, &failed_count, &retry_count,
          &multiple_retry_count, &RTS_success_count, &RTS_failure_count, &ACK_failure_count, &frame_duplicate_count,
          &received_fragment_count, &multicast_received_frame_count, &FCS_error_count, &TKIP_local_MIC_failures,
          &TKIP_remote_MIC_errors, &TKIP_ICV_errors, &TKIP_counter_measures_invoked, &TKIP_replays,
          &CCMP_format_errors, &CCMP_replays, &CCMP_decrypt_errors, &four_way_handshake_failures, &wepIcvErrorCount,
          &wepExcludedCount, &wepUndecryptableCount, &length, &rxFcsErrorCount, &rxFifoFullCount, &rxPacketCount,
          &channelIdleCount, &ccaActiveCount, &ccaSampledActiveCount, &rtsRetryCount, &frameRetryCount,
          &txFrameCount, &txBeaconCount, &intRxOk, &intCrcErr, &intShort, &intLong, &pauRxPktCount,
          &pauCrcErrCount, &pauRxFifoFullCount, &pauCCACount, &intLongPreambleNum, &intShortPreambleNum,
          &intRssiMax, &intRssiMin, &intRssiMean, &intRssiVariance, &associateCount, &reassociateCount,
          &authenticationCount, &deauthenticationCount, &associateDuration, &lastScanDuration,
          &lastBssFrameRxTime})
        *m = 0;
    intRateOkNum.fill(0);
    intRateCrcErrNum.fill(0);
    packetSize.fill(0);
    packetType.fill(0);
    associationType = 0;

    // The extremes only widen as samples come, so this is the one place that narrows them. After a
    // first rssi of -70, rssiMin is -70 while rssiMax is still 2.
    rssiMax = sqMax = 2;
    rssiMin = sqMin = 0;
    rssiStart = rssiWrite = rssiCount = 0;
    lastRssi = lastSq = 0;
    rateStart = rateWrite = rateCount = 0;
    lastRateCode = 0;
    macStart = macWrite = macCount = 0;
    lastMacState = 0;
    psStart = psWrite = psCount = 0;
    // With the last values at 0, a repeat before the first line of a kind adds zeros to its ring.
    lastPsState.fill(0);
    radioStart = radioWrite = radioCount = 0;
    lastRadioState.fill(0);
    messageSizeMax = 2;
    messageSizeStart = messageSizeWrite = messageSizeCount = 0;
    lastMessageSize.fill(0);
    txQueueMax.fill(2);
    txQueueStart.fill(0);
    txQueueWrite.fill(0);
    txQueueCount.fill(0);
    for (auto& series : lastTxQueue)
        series.fill(0);
    txQueueExMax.fill(2);
    txQueueExStart = txQueueExWrite = txQueueExCount = 0;
    lastTxQueueEx.fill(0);
    // With the hold flags clear, the long rings' windows follow the newest samples again.
    rssiHold = messageSizeHold = txQueueHold = txQueueExHold = 0;
    jitterHold = overrunHold = 0;
    timersStopped = 0;
    bssFrameRxTime = 0;
    // Read once so that both stamps hold the same moment.
    const FileTime now = LocalTimeNowMs();
    macStateTime = now;
    bssFrameRxTimeStamp = now;
    bssListRestart = 1;
    bssList.clear();
    eventMap.clear();
    sessionMap.clear();
}

// ------------------------------------------------------------------ records

void WiFiEngineerDB::HandleRecord(const PS_Trc_Prim& record) {
    // Most records are ordinary trace lines: turned away here, with neither
    // the lock nor an allocation.
    if (IsTraceLine(record.kind)) {
        // A view into the record's own text, so testing the prefixes copies nothing.
        const std::string_view text = record.text;
        if (text.starts_with(kWiFiLinePrefix))
            HandleWiFiLine(record);
        else if (text.starts_with(kVoiceLinePrefix))
            HandleVoiceLine(record);
        return;
    }
    if (record.kind != kPsPrimitive)
        return;
    // -1 stands for an indication the database does not name.
    const auto id = static_cast<int32_t>(record.msgId);
    // An id not yet looked up is -1 as well, so without this test a record with -1 would match the
    // first such comparison below.
    if (id == -1 || !record.localParam)
        return;
    const uint8_t* data = record.localParam.get();
    if (id == scanIndicationId.load(std::memory_order_relaxed))
        DecodeBssIndication("wndrv_scan_indication_struct", data, record.localLen);
    else if (id == siteSurveyIndicationId.load(std::memory_order_relaxed))
        DecodeBssIndication("wndrv_supc_site_survey_ind_struct", data, record.localLen);
    else if (id == statisticIndicationId.load(std::memory_order_relaxed))
        DecodeStatisticIndication(data, record.localLen);
}

// The host is called with the lock held, so its RestartWiFiTimer must not wait for another thread
// that needs this lock.
void WiFiEngineerDB::ArmTimer(int32_t timer) {
    ALockGuard guard(lock);
    if (!timersStopped && host_)
        host_->RestartWiFiTimer(timer, sampleInterval);
}

// ------------------------------------------------------------------ "[WIFI]" lines

struct WiFiEngineerDB::LineKey {
    // A line is chosen by this prefix alone; the format is applied afterwards and may match only
    // in part.
    std::string_view key;
    std::string_view format;
    void (WiFiEngineerDB::*handle)(const int32_t* v, const PS_Trc_Prim& record);
    int32_t timer; // 0: none
};

const std::array<WiFiEngineerDB::LineKey, 9>& WiFiEngineerDB::LineKeys() {
    using D = WiFiEngineerDB;
    // The first key that begins the line wins. None of these is the start of another, so their
    // order is free; a new key that extends an existing one would have to stand before it. No
    // format may hold more than seven conversions, the room HandleWiFiLine provides.
    static const std::array<LineKey, 9> keys{{
        {"[WIFI] RSSI_SQ", "[WIFI] RSSI_SQ: %d, %d", &D::OnRssiSqLine, kStateTimer},
        {"[WIFI] RATE", "[WIFI] RATE: %d", &D::OnRateLine, kStateTimer},
        {"[WIFI] MAC_State", "[WIFI] MAC_State: %d", &D::OnMacStateLine, kStateTimer},
        {"[WIFI] PS_State", "[WIFI] PS_State: %d, %d, %d, %d", &D::OnPsStateLine, kStateTimer},
        {"[WIFI] Radio_State", "[WIFI] Radio_State: %d, %d", &D::OnRadioStateLine, kStateTimer},
        {"[WIFI] MessageSize", "[WIFI] MessageSize: %d, %d, %d, %d", &D::OnMessageSizeLine, kQueueTimer},
        {"[WIFI] TXQueueNumSize", "[WIFI] TXQueueNumSize: %d, %d, %d, %d, %d, %d, %d", &D::OnTxQueueNumSizeLine,
         kQueueTimer},
        {"[WIFI] TXQueueEXSize", "[WIFI] TXQueueEXSize: %d, %d, %d, %d, %d, %d", &D::OnTxQueueExSizeLine,
         kQueueTimer},
        {"[WIFI] LastBSSFrameRXTime", "[WIFI] LastBSSFrameRXTime: %d", &D::OnBssFrameRxTimeLine, 0},
    }};
    return keys;
}

void WiFiEngineerDB::HandleWiFiLine(const PS_Trc_Prim& record) {
    const std::string_view text = record.text;
    // Counted before the key is looked up, so lines with an unknown key are included.
    wifiLines_.fetch_add(1, std::memory_order_relaxed);
    for (const LineKey& k : LineKeys()) {
        if (!text.starts_with(k.key))
            continue;
        // Zeroed because a line may hold fewer numbers than its format: "[WIFI] PS_State: 1, 2"
        // reaches the handler as 1, 2, 0, 0.
        int32_t v[7] = {};
        ScanWiFiLine(text, k.format, v, 7);
        // Stores, repeats and the restart form one step for the timers.
        ALockGuard guard(lock);
        (this->*k.handle)(v, record);
        // The frame-time line has timer 0: it feeds no ring, so there is no silence to fill.
        if (k.timer)
            ArmTimer(k.timer);
        return;
    }
}

// The signal, rate, MAC, PS and radio rings form one group. Each of the five handlers adds one
// sample to its own ring and repeats the other four, so equal positions in these rings mean the
// same moment. A new ring in the group needs a repeat in every handler and in OnStateTimer.
void WiFiEngineerDB::OnRssiSqLine(const int32_t* v, const PS_Trc_Prim&) {
    AddRssiSq(v[0], v[1]);
    RepeatPsState();
    RepeatMacState();
    RepeatRadioState();
    RepeatRate();
}

void WiFiEngineerDB::OnRateLine(const int32_t* v, const PS_Trc_Prim&) {
    AddRate(v[0]);
    RepeatPsState();
    RepeatMacState();
    RepeatRadioState();
    RepeatRssiSq();
}

void WiFiEngineerDB::OnMacStateLine(const int32_t* v, const PS_Trc_Prim&) {
    AddMacState(v[0]);
    RepeatPsState();
    RepeatRadioState();
    RepeatRate();
    RepeatRssiSq();
    // Taken from the local clock at decoding, unlike the frame-time line, which keeps the record's
    // own time.
    macStateTime = LocalTimeNowMs();
}

void WiFiEngineerDB::OnPsStateLine(const int32_t* v, const PS_Trc_Prim&) {
    AddPsState(v[0], v[1], v[2], v[3]);
    RepeatMacState();
    RepeatRadioState();
    RepeatRate();
    RepeatRssiSq();
}

void WiFiEngineerDB::OnRadioStateLine(const int32_t* v, const PS_Trc_Prim&) {
    AddRadioState(v[0], v[1]);
    RepeatPsState();
    RepeatMacState();
    RepeatRate();
    RepeatRssiSq();
}

// The queue group works the same way: one sample each for the message-size ring, the four queue
// rings and the extra ring.
void WiFiEngineerDB::OnMessageSizeLine(const int32_t* v, const PS_Trc_Prim&) {
    AddMessageSize(v[0], v[1], v[2], v[3]);
    for (int32_t q = 0; q < kQueues; ++q)
        RepeatTxQueueSize(q);
    RepeatTxQueueExSize();
}

// v[0] is the queue number and v[1] to v[6] are its six series.
void WiFiEngineerDB::OnTxQueueNumSizeLine(const int32_t* v, const PS_Trc_Prim&) {
    AddTxQueueSize(v[0], v[1], v[2], v[3], v[4], v[5], v[6]);
    RepeatMessageSize();
    for (int32_t q = 0; q < kQueues; ++q) {
        // The reported queue already has its new sample. For a number outside 0 to 3 the adder
        // stores nothing and no queue is skipped here, so all four are repeated and the group
        // stays in step.
        if (q != v[0])
            RepeatTxQueueSize(q);
    }
    RepeatTxQueueExSize();
}

void WiFiEngineerDB::OnTxQueueExSizeLine(const int32_t* v, const PS_Trc_Prim&) {
    AddTxQueueExSize(v[0], v[1], v[2], v[3]);
    RepeatMessageSize();
    for (int32_t q = 0; q < kQueues; ++q)
        RepeatTxQueueSize(q);
}

void WiFiEngineerDB::OnBssFrameRxTimeLine(const int32_t* v, const PS_Trc_Prim& record) {
    bssFrameRxTime = v[0];
    bssFrameRxTimeStamp = record.time;
}

// ------------------------------------------------------------------ rings

void WiFiEngineerDB::StepShortRing(int32_t& start, int32_t& write, int32_t& count) {
    // Stops at the largest value instead of wrapping: a negative count would fail the window test
    // below and leave start standing still.
    if (count < std::numeric_limits<int32_t>::max())
        ++count;
    AdvanceShortRing(write);
    // After 200 samples start is 0 and write 200; the next one gives start 1 and write 201, so the
    // distance stays at 200.
    if (count > kWindow)
        AdvanceShortRing(start);
}

void WiFiEngineerDB::StepLongRing(int32_t& start, int32_t& write, int32_t& count, bool hold) {
    if (count < std::numeric_limits<int32_t>::max())
        ++count;
    AdvanceLongRing(write);
    if (count <= kWindow)
        return;
    // Worked out from write instead of stepped, so that the window jumps to the newest samples
    // once a hold ends. With write at 1000 start is 800; with write wrapped to 50 it is 50 + 1600
    // - 200 = 1450. While held, start waits until write has come round to it, then gives up one
    // old sample per new one.
    if (!hold)
        start = write < kWindow ? write + kLongRing - kWindow : write - kWindow;
    else if (write == start)
        AdvanceLongRing(start);
}

// Both series share one position, so signal and quality of a line lie at the same index. The
// samples go in first, because the step moves write.
void WiFiEngineerDB::AddRssiSq(int32_t rssiValue, int32_t sq) {
    ALockGuard guard(lock);
    const auto w = static_cast<size_t>(rssiWrite);
    rssiRing[w] = lastRssi = rssiValue;
    sqRing[w] = lastSq = sq;
    rssiMax = std::max(rssiMax, rssiValue);
    rssiMin = std::min(rssiMin, rssiValue);
    sqMax = std::max(sqMax, sq);
    sqMin = std::min(sqMin, sq);
    StepLongRing(rssiStart, rssiWrite, rssiCount, rssiHold != 0);
}

// Codes 4, 11 and 22 are 2, 5.5 and 11 Mbit/s; 12 to 108 are 6 to 54 Mbit/s. The classes therefore
// do not rise with speed throughout: class 3 is 11 Mbit/s and class 4 is 6. Any other code, 2 for
// 1 Mbit/s among them, gives class 0.
uint16_t WiFiEngineerDB::RateClass(int32_t rateCode) {
    switch (rateCode) {
    case 4:
        return 1;
    case 11:
        return 2;
    case 22:
        return 3;
    case 12:
        return 4;
    case 18:
        return 5;
    case 24:
        return 6;
    case 36:
        return 7;
    case 48:
        return 8;
    case 72:
        return 9;
    case 96:
        return 10;
    case 108:
        return 11;
    default:
        return 0;
    }
}

void WiFiEngineerDB::AddRate(int32_t rateCode) {
    ALockGuard guard(lock);
    rateRing[static_cast<size_t>(rateWrite)] = RateClass(rateCode);
    // The raw code is kept, not the class, since RepeatRate sends it through RateClass again. Code
    // 12 is class 4; keeping the 4 would make the repeat class 1.
    lastRateCode = static_cast<uint16_t>(rateCode);
    StepShortRing(rateStart, rateWrite, rateCount);
}

void WiFiEngineerDB::AddMacState(int32_t state) {
    ALockGuard guard(lock);
    // Only the low 8 bits are kept, in the ring and for the repeats alike.
    macStateRing[static_cast<size_t>(macWrite)] = lastMacState = static_cast<uint8_t>(state);
    StepShortRing(macStart, macWrite, macCount);
}

void WiFiEngineerDB::AddPsState(int32_t s0, int32_t s1, int32_t s2, int32_t s3) {
    ALockGuard guard(lock);
    const int32_t states[4] = {s0, s1, s2, s3};
    for (size_t i = 0; i < 4; ++i)
        psStateRing[i][static_cast<size_t>(psWrite)] = lastPsState[i] = static_cast<uint8_t>(states[i]);
    // One step for all four series, after the loop, so that they are written at the same index.
    StepShortRing(psStart, psWrite, psCount);
}

void WiFiEngineerDB::AddRadioState(int32_t s0, int32_t s1) {
    ALockGuard guard(lock);
    const int32_t states[2] = {s0, s1};
    for (size_t i = 0; i < 2; ++i)
        radioStateRing[i][static_cast<size_t>(radioWrite)] = lastRadioState[i] = static_cast<uint8_t>(states[i]);
    StepShortRing(radioStart, radioWrite, radioCount);
}

void WiFiEngineerDB::AddMessageSize(int32_t m0, int32_t m1, int32_t m2, int32_t m3) {
    ALockGuard guard(lock);
    const int32_t sizes[4] = {m0, m1, m2, m3};
    for (size_t i = 0; i < 4; ++i) {
        messageSizeRing[i][static_cast<size_t>(messageSizeWrite)] = lastMessageSize[i] = sizes[i];
        // One maximum covers all four series, so they can share a scale.
        messageSizeMax = std::max(messageSizeMax, sizes[i]);
    }
    StepLongRing(messageSizeStart, messageSizeWrite, messageSizeCount, messageSizeHold != 0);
}

void WiFiEngineerDB::AddTxQueueSize(int32_t queue, int32_t v0, int32_t v1, int32_t v2, int32_t v3, int32_t v4,
                                    int32_t v5) {
    // Tested before any indexing, because the number comes straight from the trace line.
    if (queue < 0 || queue >= kQueues)
        return;
    ALockGuard guard(lock);
    const auto q = static_cast<size_t>(queue);
    const int32_t values[kQueueSeries] = {v0, v1, v2, v3, v4, v5};
    for (size_t s = 0; s < kQueueSeries; ++s) {
        // Indexed by series, then queue, then slot; each queue has its own write position.
        txQueueRing[s][q][static_cast<size_t>(txQueueWrite[q])] = lastTxQueue[s][q] = values[s];
        txQueueMax[q] = std::max(txQueueMax[q], values[s]);
    }
    // Each queue steps its own ring, but the one hold flag applies to all four.
    StepLongRing(txQueueStart[q], txQueueWrite[q], txQueueCount[q], txQueueHold != 0);
}

void WiFiEngineerDB::AddTxQueueExSize(int32_t v0, int32_t v1, int32_t v2, int32_t v3) {
    ALockGuard guard(lock);
    const int32_t values[4] = {v0, v1, v2, v3};
    for (size_t i = 0; i < 4; ++i) {
        txQueueExRing[i][static_cast<size_t>(txQueueExWrite)] = lastTxQueueEx[i] = values[i];
        txQueueExMax[i] = std::max(txQueueExMax[i], values[i]);
    }
    StepLongRing(txQueueExStart, txQueueExWrite, txQueueExCount, txQueueExHold != 0);
}

// The lock is taken before the last values are read and kept through the adder, so no new sample
// can slip in between; this relies on the lock being re-entrant. The other repeats work alike.
void WiFiEngineerDB::RepeatRssiSq() {
    ALockGuard guard(lock);
    AddRssiSq(lastRssi, lastSq);
}

void WiFiEngineerDB::RepeatRate() {
    ALockGuard guard(lock);
    AddRate(lastRateCode);
}

void WiFiEngineerDB::RepeatMacState() {
    ALockGuard guard(lock);
    AddMacState(lastMacState);
}

void WiFiEngineerDB::RepeatPsState() {
    ALockGuard guard(lock);
    AddPsState(lastPsState[0], lastPsState[1], lastPsState[2], lastPsState[3]);
}

void WiFiEngineerDB::RepeatRadioState() {
    ALockGuard guard(lock);
    AddRadioState(lastRadioState[0], lastRadioState[1]);
}

void WiFiEngineerDB::RepeatMessageSize() {
    ALockGuard guard(lock);
    AddMessageSize(lastMessageSize[0], lastMessageSize[1], lastMessageSize[2], lastMessageSize[3]);
}

void WiFiEngineerDB::RepeatTxQueueSize(int32_t queue) {
    // AddTxQueueSize makes the same test, but lastTxQueue is indexed before that call.
    if (queue < 0 || queue >= kQueues)
        return;
    ALockGuard guard(lock);
    const auto q = static_cast<size_t>(queue);
    AddTxQueueSize(queue, lastTxQueue[0][q], lastTxQueue[1][q], lastTxQueue[2][q], lastTxQueue[3][q],
                   lastTxQueue[4][q], lastTxQueue[5][q]);
}

void WiFiEngineerDB::RepeatTxQueueExSize() {
    ALockGuard guard(lock);
    AddTxQueueExSize(lastTxQueueEx[0], lastTxQueueEx[1], lastTxQueueEx[2], lastTxQueueEx[3]);
}

// One lock spans all five repeats, so a reader does not find one ring a sample ahead of the
// others. No restart is requested here.
void WiFiEngineerDB::OnStateTimer() {
    ALockGuard guard(lock);
    RepeatPsState();
    RepeatMacState();
    RepeatRadioState();
    RepeatRate();
    RepeatRssiSq();
}

void WiFiEngineerDB::OnQueueTimer() {
    ALockGuard guard(lock);
    RepeatMessageSize();
    for (int32_t q = 0; q < kQueues; ++q)
        RepeatTxQueueSize(q);
    RepeatTxQueueExSize();
}

// ------------------------------------------------------------------ ring positions

void WiFiEngineerDB::GetRssiSqRing(int32_t& start, int32_t& write, int32_t& count) const {
    // The three numbers fit together, but may be outdated once this returns. A page that goes on
    // to read samples should hold Lock around both steps, which the re-entrant lock allows.
    ALockGuard guard(lock);
    start = rssiStart;
    write = rssiWrite;
    count = rssiCount;
}

// write is not handed out, as it follows from the others: start plus the smaller of count and
// kWindow, modulo kShortRing. A count of 250 has start 50 and write 250.
void WiFiEngineerDB::GetRateRing(int32_t& start, int32_t& count) const {
    ALockGuard guard(lock);
    start = rateStart;
    count = rateCount;
}

void WiFiEngineerDB::GetMacStateRing(int32_t& start, int32_t& count) const {
    ALockGuard guard(lock);
    start = macStart;
    count = macCount;
}

void WiFiEngineerDB::GetPsStateRing(int32_t& start, int32_t& count) const {
    ALockGuard guard(lock);
    start = psStart;
    count = psCount;
}

void WiFiEngineerDB::GetRadioStateRing(int32_t& start, int32_t& count) const {
    ALockGuard guard(lock);
    start = radioStart;
    count = radioCount;
}

// A long ring gives write too, because during a hold the distance from start can grow beyond
// kWindow.
void WiFiEngineerDB::GetMessageSizeRing(int32_t& start, int32_t& write, int32_t& count) const {
    ALockGuard guard(lock);
    start = messageSizeStart;
    write = messageSizeWrite;
    count = messageSizeCount;
}

void WiFiEngineerDB::GetTxQueueRing(int32_t queue, int32_t& start, int32_t& write, int32_t& count) const {
    // Set before the range test, so an invalid queue reads as an empty ring.
    start = write = count = 0;
    if (queue < 0 || queue >= kQueues)
        return;
    ALockGuard guard(lock);
    const auto q = static_cast<size_t>(queue);
    start = txQueueStart[q];
    write = txQueueWrite[q];
    count = txQueueCount[q];
}

void WiFiEngineerDB::GetTxQueueExRing(int32_t& start, int32_t& write, int32_t& count) const {
    ALockGuard guard(lock);
    start = txQueueExStart;
    write = txQueueExWrite;
    count = txQueueExCount;
}
