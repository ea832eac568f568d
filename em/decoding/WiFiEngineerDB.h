#pragma once
// The WiFi engineering decoder of a document. The target's WiFi driver
// reports its state in trace lines that begin "[WIFI]" (signal, rate, state
// and transmit-queue samples) and in three driver indications (the scan and
// site-survey results, the statistic counters); its voice driver writes
// "[VoRTP]" lines (the voice-over-RTP sessions). This decoder turns them into
// the counters, the BSS list, the sample rings and the voice sessions that
// the WiFi and voice-driver pages draw.
//
//   auto wifi = std::make_unique<WiFiEngineerDB>();  // large: never on the stack
//   wifi->SetDatabase(&engine.primaryDb);            // the three indication ids
//   wifi->SetHost(&emHost);                          // timers 140 to 142
//   hub.SetWiFiDecoder(std::move(wifi));             // HandleRecord per PS record
//
// Rings. Every ring keeps `start` (the oldest sample of the window the pages
// draw), `write` (the next sample) and `count` (samples since the reset). A
// short ring holds 400 samples, a long one 1600 and may be held still by the
// pages (its hold flag); the window is the newest 200 samples unless held.
// The sample arrays are never cleared: the counts make old samples invisible.
//
// Timers. A line that feeds a ring group asks the host to restart that
// group's timer (140 the states, rate and signal; 141 the voice sessions; 142
// the queues) with `sampleInterval`; when it fires, the main window calls
// OnStateTimer, OnVoiceTimer or OnQueueTimer, which repeat the last samples.
// So a group gains one sample per line and one per interval of silence.
// While `timersStopped` is set no restart is asked for.
//
// Threads: HandleRecord runs on the thread that decodes the target's frames;
// the timer entry points, the getters and the pages on the user-interface
// thread. Every table is read and written under `lock` (re-entrant); the
// pages read the members directly between Lock and Unlock. The check that
// turns ordinary trace lines away takes no lock and allocates nothing.
#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "ACriticalSection.h"
#include "HubServices.h"
#include "Time.h"

class EmDecoderHost;
class TargetTypeDB;

// One BSS entry of a scan or site-survey result; the members bear the target
// field names of "wndrv_supc_bss_info_struct".
struct WiFiBssInfo {
    std::string bssid;
    uint8_t privacy = 0;
    uint8_t ssid_len = 0;
    std::string ssid;
    int32_t rssi = 0;
    int32_t linkQuality = 0;
    std::string modulation_type;
    int32_t channel_number = 0;
    std::string network_type;
    uint8_t max_rate = 0;
    uint8_t wpa_ie_len = 0;
    std::string wpa_ie;
    uint8_t rsn_ie_len = 0;
    std::string rsn_ie;
};

// A start or stop of a session's uplink or downlink.
struct VoRTPEvent {
    std::string label; // "UL start", "UL stop", "DL start" or "DL stop"
    uint32_t timeStamp = 0;
    int32_t sid = 0;
};

struct VoRTPUlPacket {
    std::string label; // "Born" or "Sent"
    uint32_t timeStamp = 0;
    int32_t ts = 0;
    int32_t type = 0;
    int32_t payload_sz = 0;
    int32_t m = 0;
};

struct VoRTPDlPacket {
    std::string label; // "Arrival" or "Play"
    uint32_t timeStamp = 0;
    int32_t ts = 0;
    int32_t seq = 0;
    int32_t type = 0;
    int32_t payload_sz = 0;
    int32_t pt = 0;
    int32_t m = 0;
    // The session's jitterCount when the packet came: its place on the
    // jitter timeline.
    int32_t link = 0;
};

// One voice session: its packets and the four sample rings of its downlink
// jitter buffer (samples are the low 16 bits of the numbers the lines give).
struct VoRTPSession {
    static constexpr int32_t kLongRing = 1600;
    static constexpr int32_t kShortRing = 400;

    VoRTPSession() { Reset(); }
    // Both packet lists emptied; every ring's control words and last values
    // 0, the maxima 2, both flags clear. The sample arrays stay.
    void Reset();

    uint8_t ulActive = 0;
    uint8_t dlActive = 0;
    std::map<int32_t, VoRTPUlPacket> ulPackets;
    std::map<int32_t, VoRTPDlPacket> dlPackets;
    // Jitter ring (long): buffer depth, current jitter, time-stamp step.
    std::array<uint16_t, kLongRing> depthRing{};
    std::array<uint16_t, kLongRing> curJitRing{};
    std::array<uint16_t, kLongRing> tsStepRing{};
    int32_t jitterStart = 0, jitterWrite = 0, jitterCount = 0;
    uint16_t depthMax = 2, curJitMax = 2, tsStepMax = 2;
    uint16_t lastDepth = 0, lastCurJit = 0, lastTsStep = 0;
    // Arrival-marker ring (short).
    std::array<uint16_t, kShortRing> arrivalRing{};
    int32_t arrivalStart = 0, arrivalWrite = 0, arrivalCount = 0;
    uint16_t lastArrival = 0;
    // Overrun ring (long).
    std::array<uint16_t, kLongRing> overrunRing{};
    int32_t overrunStart = 0, overrunWrite = 0, overrunCount = 0;
    uint16_t overrunMax = 2, lastOverrun = 0;
    // Prebuffer ring (short).
    std::array<uint16_t, kShortRing> prebufferRing{};
    int32_t prebufferStart = 0, prebufferWrite = 0, prebufferCount = 0;
    uint16_t lastPrebuffer = 0;
};

class WiFiEngineerDB final : public WiFiRecordDecoder {
public:
    static constexpr int32_t kShortRing = 400;
    static constexpr int32_t kLongRing = 1600;
    // The samples a window shows.
    static constexpr int32_t kWindow = 200;
    static constexpr int32_t kQueues = 4;
    static constexpr int32_t kQueueSeries = 6;
    // The main window's timers.
    static constexpr int32_t kStateTimer = 140;
    static constexpr int32_t kVoiceTimer = 141;
    static constexpr int32_t kQueueTimer = 142;

    WiFiEngineerDB();
    ~WiFiEngineerDB() override;
    WiFiEngineerDB(const WiFiEngineerDB&) = delete;
    WiFiEngineerDB& operator=(const WiFiEngineerDB&) = delete;

    // ------------------------------------------------ set-up
    // Binds the database (null changes nothing) and looks up the ids of the
    // three indications by enumerator name; a name it lacks keeps its id.
    void SetDatabase(const TargetTypeDB* db);
    // Where the timer requests go (null: nowhere).
    void SetHost(EmDecoderHost* host);
    // Every table to its initial state; keeps sampleInterval, the database,
    // the ids and the host.
    void Reset() override;

    // ------------------------------------------------ records
    // Trace lines (kinds 0, 16, 17) that begin "[WIFI]" or "[VoRTP]", and
    // the three indications (kind 1); anything else is ignored.
    void HandleRecord(const PS_Trc_Prim& record) override;

    void Lock() const { lock.Lock(); }
    void Unlock() const { lock.Unlock(); }

    // ------------------------------------------------ ring positions
    void GetRssiSqRing(int32_t& start, int32_t& write, int32_t& count) const;
    void GetRateRing(int32_t& start, int32_t& count) const;
    void GetMacStateRing(int32_t& start, int32_t& count) const;
    void GetPsStateRing(int32_t& start, int32_t& count) const;
    void GetRadioStateRing(int32_t& start, int32_t& count) const;
    void GetMessageSizeRing(int32_t& start, int32_t& write, int32_t& count) const;
    // queue 0 to 3 (any other: all 0).
    void GetTxQueueRing(int32_t queue, int32_t& start, int32_t& write, int32_t& count) const;
    void GetTxQueueExRing(int32_t& start, int32_t& write, int32_t& count) const;

    static void AdvanceShortRing(int32_t& index) { index = index >= kShortRing - 1 ? 0 : index + 1; }
    static void AdvanceLongRing(int32_t& index) { index = index >= kLongRing - 1 ? 0 : index + 1; }
    // After a sample was stored at write: count grows by one (never past
    // its largest value) and write advances; a short ring's start follows
    // once it holds more than the window, a long ring's stays kWindow behind
    // write unless held, and while held moves only when write reaches it.
    static void StepShortRing(int32_t& start, int32_t& write, int32_t& count);
    static void StepLongRing(int32_t& start, int32_t& write, int32_t& count, bool hold);

    // ------------------------------------------------ samples
    void AddRssiSq(int32_t rssi, int32_t sq);
    void AddRate(int32_t rateCode);
    void AddMacState(int32_t state);
    void AddPsState(int32_t s0, int32_t s1, int32_t s2, int32_t s3);
    void AddRadioState(int32_t s0, int32_t s1);
    void AddMessageSize(int32_t m0, int32_t m1, int32_t m2, int32_t m3);
    // Nothing for a queue other than 0 to 3.
    void AddTxQueueSize(int32_t queue, int32_t v0, int32_t v1, int32_t v2, int32_t v3, int32_t v4, int32_t v5);
    void AddTxQueueExSize(int32_t v0, int32_t v1, int32_t v2, int32_t v3);
    // Each adds once more the last values its adder stored.
    void RepeatRssiSq();
    void RepeatRate();
    void RepeatMacState();
    void RepeatPsState();
    void RepeatRadioState();
    void RepeatMessageSize();
    void RepeatTxQueueSize(int32_t queue);
    void RepeatTxQueueExSize();
    // The rate class (0 to 11) of a raw rate code in units of 500 kbit/s.
    static uint16_t RateClass(int32_t rateCode);

    // ------------------------------------------------ timers (user-interface thread)
    // 140: PS, MAC and radio state, rate, signal repeated.
    void OnStateTimer();
    // 142: message size, queues 0 to 3, extra queue repeated.
    void OnQueueTimer();
    // 141: every session's four rings repeated, in ascending sid order.
    void OnVoiceTimer();

    // ------------------------------------------------ indication blocks
    // Each decodes its structure at data (size bytes of the record from
    // there on); a field not wholly inside them is left as it was.
    void DecodeSupcStatistics(const uint8_t* data, size_t size);
    void DecodeWepStatistics(const uint8_t* data, size_t size);
    void DecodeHwStatistics(const uint8_t* data, size_t size);
    void DecodeRxStatus(const uint8_t* data, size_t size);
    void DecodeConnectionStatistics(const uint8_t* data, size_t size);
    // Appends one entry (with empty texts when the database lacks the
    // structure).
    void DecodeBssInfo(const uint8_t* data, size_t size);

    // ------------------------------------------------ voice over RTP
    void OnVoiceEnter(const PS_Trc_Prim& record);
    void OnVoiceUplink(const PS_Trc_Prim& record);
    void OnVoiceDownlink(const PS_Trc_Prim& record);
    // Nothing when sessionMap has no such sid.
    void AddJitter(int32_t sid, int32_t depth, int32_t curJit, int32_t tsStep);
    void AddArrivalMarker(int32_t sid, int32_t marker);
    void AddOverrun(int32_t sid, int32_t overrun);
    void AddPrebuffer(int32_t sid, int32_t prebuffer);
    void RepeatJitter(int32_t sid);
    void RepeatArrivalMarker(int32_t sid);
    void RepeatOverrun(int32_t sid);
    void RepeatPrebuffer(int32_t sid);
    // All 0 when the sid has no session.
    void GetJitterRing(int32_t sid, int32_t& start, int32_t& write, int32_t& count) const;
    void GetArrivalRing(int32_t sid, int32_t& start, int32_t& count) const;
    void GetOverrunRing(int32_t sid, int32_t& start, int32_t& write, int32_t& count) const;
    void GetPrebufferRing(int32_t sid, int32_t& start, int32_t& count) const;

    // Counts since construction (not reset), for the program's self-check:
    // "[WIFI]" and "[VoRTP]" lines seen, of a known form or not.
    int64_t WiFiLineCount() const { return wifiLines_.load(std::memory_order_relaxed); }
    int64_t VoiceLineCount() const { return voiceLines_.load(std::memory_order_relaxed); }

    // ================================================ the tables
    // The pages read them between Lock and Unlock.
    int32_t sampleInterval = 1000; // ms: the period of timers 140 to 142
    std::vector<WiFiBssInfo> bssList;
    // Supplicant statistics ("wndrv_supc_statistics_struct").
    int32_t rssi = 0, linkQuality = 0;
    uint8_t current_data_rate = 0;
    int32_t transmitted_fragment_count = 0, multicast_transmitted_frame_count = 0, failed_count = 0,
            retry_count = 0, multiple_retry_count = 0, RTS_success_count = 0, RTS_failure_count = 0,
            ACK_failure_count = 0, frame_duplicate_count = 0, received_fragment_count = 0,
            multicast_received_frame_count = 0, FCS_error_count = 0, TKIP_local_MIC_failures = 0,
            TKIP_remote_MIC_errors = 0, TKIP_ICV_errors = 0, TKIP_counter_measures_invoked = 0, TKIP_replays = 0,
            CCMP_format_errors = 0, CCMP_replays = 0, CCMP_decrypt_errors = 0, four_way_handshake_failures = 0;
    // WEP statistics ("wndrv_wep_statistics_struct").
    int32_t wepIcvErrorCount = 0, wepExcludedCount = 0, wepUndecryptableCount = 0;
    // Hardware statistics ("wndrv_hw_statistics_struct").
    int32_t length = 0, rxFcsErrorCount = 0, rxFifoFullCount = 0, rxPacketCount = 0, channelIdleCount = 0,
            ccaActiveCount = 0, ccaSampledActiveCount = 0, rtsRetryCount = 0, frameRetryCount = 0, txFrameCount = 0,
            txBeaconCount = 0;
    // Receive test status ("wndrv_test_rx_status_struct").
    int32_t intRxOk = 0, intCrcErr = 0, intShort = 0, intLong = 0, pauRxPktCount = 0, pauCrcErrCount = 0,
            pauRxFifoFullCount = 0, pauCCACount = 0, intLongPreambleNum = 0, intShortPreambleNum = 0;
    std::array<int32_t, 12> intRateOkNum{};
    std::array<int32_t, 12> intRateCrcErrNum{};
    int32_t intRssiMax = 0, intRssiMin = 0, intRssiMean = 0, intRssiVariance = 0;
    std::array<int32_t, 6> packetSize{};
    std::array<int32_t, 3> packetType{};
    // Connection statistics ("wndrv_connection_statistics_struct").
    int32_t associateCount = 0, reassociateCount = 0, authenticationCount = 0, deauthenticationCount = 0;
    uint8_t associationType = 0;
    int32_t associateDuration = 0, lastScanDuration = 0, lastBssFrameRxTime = 0;
    // Signal ring (long, two series).
    std::array<int32_t, kLongRing> rssiRing{};
    int32_t rssiMax = 2, rssiMin = 0;
    std::array<int32_t, kLongRing> sqRing{};
    int32_t sqMax = 2, sqMin = 0;
    int32_t rssiStart = 0, rssiWrite = 0, rssiCount = 0;
    int32_t lastRssi = 0, lastSq = 0;
    uint8_t rssiHold = 0;
    // Rate ring (short): rate classes 0 to 11.
    std::array<uint16_t, kShortRing> rateRing{};
    int32_t rateStart = 0, rateWrite = 0, rateCount = 0;
    uint16_t lastRateCode = 0;
    // MAC state ring (short).
    std::array<uint8_t, kShortRing> macStateRing{};
    int32_t macStart = 0, macWrite = 0;
    FileTime macStateTime = 0; // local time of the last "[WIFI] MAC_State" line
    int32_t macCount = 0;
    uint8_t lastMacState = 0;
    // Power-save state ring (short, four series).
    std::array<std::array<uint8_t, kShortRing>, 4> psStateRing{};
    int32_t psStart = 0, psWrite = 0, psCount = 0;
    std::array<uint8_t, 4> lastPsState{};
    // Radio state ring (short, two series).
    std::array<std::array<uint8_t, kShortRing>, 2> radioStateRing{};
    int32_t radioStart = 0, radioWrite = 0, radioCount = 0;
    std::array<uint8_t, 2> lastRadioState{};
    // Message-size ring (long, four series, one maximum).
    std::array<std::array<int32_t, kLongRing>, 4> messageSizeRing{};
    int32_t messageSizeMax = 2;
    int32_t messageSizeStart = 0, messageSizeWrite = 0, messageSizeCount = 0;
    std::array<int32_t, 4> lastMessageSize{};
    uint8_t messageSizeHold = 0;
    // Transmit-queue rings (long; six series by four queues; a maximum per queue).
    std::array<std::array<std::array<int32_t, kLongRing>, kQueues>, kQueueSeries> txQueueRing{};
    std::array<int32_t, kQueues> txQueueMax{};
    std::array<int32_t, kQueues> txQueueStart{};
    std::array<int32_t, kQueues> txQueueWrite{};
    std::array<int32_t, kQueues> txQueueCount{};
    std::array<std::array<int32_t, kQueues>, kQueueSeries> lastTxQueue{};
    uint8_t txQueueHold = 0;
    // Extra transmit-queue ring (long, four series, a maximum per series).
    std::array<std::array<int32_t, kLongRing>, 4> txQueueExRing{};
    std::array<int32_t, 4> txQueueExMax{};
    int32_t txQueueExStart = 0, txQueueExWrite = 0, txQueueExCount = 0;
    std::array<int32_t, 4> lastTxQueueEx{};
    uint8_t txQueueExHold = 0;
    // The last "[WIFI] LastBSSFrameRXTime" line and its record's time.
    int32_t bssFrameRxTime = 0;
    FileTime bssFrameRxTimeStamp = 0;
    // Voice over RTP: events numbered in order of arrival; sessions by sid.
    std::map<int32_t, VoRTPEvent> eventMap;
    std::map<int32_t, VoRTPSession> sessionMap;
    uint8_t jitterHold = 0, overrunHold = 0;
    uint8_t timersStopped = 0; // while set, handled lines restart no timer
    const TargetTypeDB* database = nullptr;
    // The indications' message ids; -1 until found in a database.
    std::atomic<int32_t> scanIndicationId{-1};
    std::atomic<int32_t> siteSurveyIndicationId{-1};
    std::atomic<int32_t> statisticIndicationId{-1};
    mutable ACriticalSection lock;
    uint8_t bssListRestart = 1; // the next scan or site-survey result starts a new list

private:
    struct LineKey;
    static const std::array<LineKey, 9>& LineKeys();

    void HandleWiFiLine(const PS_Trc_Prim& record);
    void HandleVoiceLine(const PS_Trc_Prim& record);
    void HandleJitterLine(std::string_view text);
    // Asks the host to restart a timer with sampleInterval (not while stopped).
    void ArmTimer(int32_t timer);
    void DecodeBssIndication(const char* structName, const uint8_t* data, size_t size);
    void DecodeStatisticIndication(const uint8_t* data, size_t size);
    // The session of sid, made (flags clear) when there is none.
    VoRTPSession& SessionFor(int32_t sid);
    VoRTPSession* FindSession(int32_t sid);
    const VoRTPSession* FindSession(int32_t sid) const;

    // The "[WIFI]" line handlers, by key.
    void OnRssiSqLine(const int32_t* v, const PS_Trc_Prim& record);
    void OnRateLine(const int32_t* v, const PS_Trc_Prim& record);
    void OnMacStateLine(const int32_t* v, const PS_Trc_Prim& record);
    void OnPsStateLine(const int32_t* v, const PS_Trc_Prim& record);
    void OnRadioStateLine(const int32_t* v, const PS_Trc_Prim& record);
    void OnMessageSizeLine(const int32_t* v, const PS_Trc_Prim& record);
    void OnTxQueueNumSizeLine(const int32_t* v, const PS_Trc_Prim& record);
    void OnTxQueueExSizeLine(const int32_t* v, const PS_Trc_Prim& record);
    void OnBssFrameRxTimeLine(const int32_t* v, const PS_Trc_Prim& record);

    EmDecoderHost* host_ = nullptr;
    std::atomic<int64_t> wifiLines_{0};
    std::atomic<int64_t> voiceLines_{0};
};

// Reads numbers from the start of text as the C scanner does with a format
// of literal text, blanks (any run of white space, none included) and "%d"
// conversions, stopping at the first mismatch; returns how many it stored.
// Numbers it does not reach keep their values.
int ScanWiFiLine(std::string_view text, std::string_view format, int32_t* numbers, int capacity);
