/*
 * Builds the input a WiFi decoder is exercised with: type declarations as C member text, binary
 * indication records, and trace lines. The declarations go into a test database; once that is
 * loaded into a TargetTypeDB, an indication record gets its numeric id by looking its message name
 * up there, so declaring has to come first. Two constant tables, paired by index, tie the message
 * names to their structures. The text records and the generated lines need no database.
 */
#include "WiFiRecords.h"

#include <stdexcept>

#include "TargetTypeDB.h"
#include "TestTargetDb.h"

// The order fixes the ids: WiFiIndicationEnumerators gives element 0 the value 0x2A0 and the
// others follow it, so swapping entries renumbers the messages.
const char* const kWiFiIndicationMessages[3] = {"MSG_ID_WNDRV_SCAN_INDICATION", "MSG_ID_WNDRV_SUPC_SITE_SURVEY_IND",
                                                "MSG_ID_WNDRV_STATISTIC_INDICATION"};
// Entry i is the parameter structure of message i, and each name must match a structure that
// DeclareWiFiTypes declares.
const char* const kWiFiIndicationStructs[3] = {"wndrv_scan_indication_struct", "wndrv_supc_site_survey_ind_struct",
                                               "wndrv_statistic_indication_struct"};

namespace {
// Turns {"a", "b"} into "int a; int b; ". The trailing separator lets a caller append further
// members directly, as the receive status does with its rate arrays. An empty list gives an empty
// string.
std::string Ints(std::initializer_list<const char*> names) {
    std::string members;
    for (const char* n : names)
        members += std::string("int ") + n + "; ";
    return members;
}
} // namespace

// Only the first enumerator has an explicit value; by C's rules the next two become 0x2A1 and
// 0x2A2. There are no braces and no trailing comma, so the text can be put into a longer
// enumerator list.
std::string WiFiIndicationEnumerators() {
    return std::string(kWiFiIndicationMessages[0]) + " = 0x2A0, " + kWiFiIndicationMessages[1] + ", " +
           kWiFiIndicationMessages[2];
}

// Both option lengths are pasted into the member text as array bounds, so they must be valid
// there; bssEntries = 4 gives "bss_info[4]" in the scan and the site-survey structure alike.
void DeclareWiFiTypes(TestTypeDb& db, const WiFiTypeOptions& options) {
    const std::string rates = std::to_string(options.rateArrayLength);
    const std::string entries = std::to_string(options.bssEntries);
    // Each type stands after the ones its members name: the enumerations, the BSS entry that uses
    // them, the indications holding such entries, and the statistic indication after its five
    // blocks. Keep that order when adding a type.
    std::vector<TestDecl> decls{
        {TestDecl::Enum, "wndrv_modulation_type_enum", "WNDRV_MOD_DSSS, WNDRV_MOD_CCK, WNDRV_MOD_OFDM"},
        {TestDecl::Enum, "wndrv_network_type_enum", "WNDRV_NET_INFRA, WNDRV_NET_ADHOC"},
        {TestDecl::Struct, "wndrv_supc_bss_info_struct",
         "unsigned char bssid[6]; unsigned char privacy; unsigned char ssid_len; unsigned char ssid[32]; "
         "int rssi; int linkQuality; enum wndrv_modulation_type_enum modulation_type; int channel_number; "
         "enum wndrv_network_type_enum network_type; unsigned char max_rate; unsigned char wpa_ie_len; "
         "unsigned char wpa_ie[8]; unsigned char rsn_ie_len; unsigned char rsn_ie[8]"},
        {TestDecl::Struct, "wndrv_scan_indication_struct",
         "unsigned char num; unsigned char more_flag; wndrv_supc_bss_info_struct bss_info[" + entries + "]"},
        {TestDecl::Struct, "wndrv_supc_site_survey_ind_struct",
         "unsigned char num; unsigned char more_flag; wndrv_supc_bss_info_struct bss_info[" + entries + "]"},
        {TestDecl::Struct, "wndrv_supc_statistics_struct",
         "int rssi; int linkQuality; unsigned char current_data_rate; " +
             Ints({"transmitted_fragment_count", "multicast_transmitted_frame_count", "failed_count", "retry_count",
                   "multiple_retry_count", "RTS_success_count", "RTS_failure_count", "ACK_failure_count",
                   "frame_duplicate_count", "received_fragment_count", "multicast_received_frame_count",
                   "FCS_error_count", "TKIP_local_MIC_failures", "TKIP_remote_MIC_errors", "TKIP_ICV_errors",
                   "TKIP_counter_measures_invoked", "TKIP_replays", "CCMP_format_errors", "CCMP_replays",
                   "CCMP_decrypt_errors", "four_way_handshake_failures"})},
        {TestDecl::Struct, "wndrv_wep_statistics_struct",
         Ints({"wepIcvErrorCount", "wepExcludedCount", "wepUndecryptableCount"})},
        {TestDecl::Struct, "wndrv_hw_statistics_struct",
         Ints({"length", "rxFcsErrorCount", "rxFifoFullCount", "rxPacketCount", "channelIdleCount", "ccaActiveCount",
               "ccaSampledActiveCount", "rtsRetryCount", "frameRetryCount", "txFrameCount", "txBeaconCount"})},
        {TestDecl::Struct, "wndrv_test_rx_status_struct",
         Ints({"intRxOk", "intCrcErr", "intShort", "intLong", "pauRxPktCount", "pauCrcErrCount",
               "pauRxFifoFullCount", "pauCCACount", "intLongPreambleNum", "intShortPreambleNum"}) +
             "int intRateOkNum[" + rates + "]; int intRateCrcErrNum[" + rates + "]; " +
             Ints({"intRssiMax", "intRssiMin", "intRssiMean", "intRssiVariance"}) +
             "int packetSize[6]; int packetType[3]"},
        {TestDecl::Struct, "wndrv_connection_statistics_struct",
         Ints({"associateCount", "reassociateCount", "authenticationCount", "deauthenticationCount"}) +
             "unsigned char associationType; " + Ints({"associateDuration", "lastScanDuration", "lastBssFrameRxTime"})},
        {TestDecl::Struct, "wndrv_statistic_indication_struct",
         "wndrv_supc_statistics_struct supc_stat; wndrv_wep_statistics_struct wep_stat; "
         "wndrv_hw_statistics_struct hw_stat; wndrv_test_rx_status_struct rx_stat; "
         "wndrv_connection_statistics_struct conn_stat"},
    };
    // Without this enumeration another one in the database has to name the ids, or
    // WiFiIndicationRecord throws.
    if (options.messageIds)
        decls.push_back({TestDecl::Enum, "wndrv_msg_id_enum", WiFiIndicationEnumerators()});
    // Messages come last because they refer to the structures and ids above.
    for (int i = 0; i < 3; ++i)
        decls.push_back({TestDecl::Message, kWiFiIndicationMessages[i], kWiFiIndicationStructs[i]});
    for (const TestDecl& d : decls)
        db.Declare({d});
}

PS_Trc_Prim WiFiTraceRecord(std::string_view text, uint32_t timeStamp, FileTime time, int32_t kind) {
    PS_Trc_Prim record;
    record.kind = kind;
    record.text = std::string(text);
    record.timeStamp = timeStamp;
    record.time = time;
    return record;
}

// The bytes should already be laid out as the message's structure; nothing here compares them with
// it. Time stamp and time are not set.
PS_Trc_Prim WiFiIndicationRecord(const TargetTypeDB& db, std::string_view messageName,
                                 const std::vector<uint8_t>& bytes) {
    int32_t id = 0;
    // An unknown name ends in an exception rather than a record that carries id 0.
    if (!db.Enums().FindValue(messageName, id))
        throw std::invalid_argument("no message " + std::string(messageName));
    PS_Trc_Prim record;
    record.kind = kPsPrimitive;
    record.msgId = static_cast<uint32_t>(id);
    // The length is passed as 16 bits, so bytes may hold at most 65535 elements.
    record.SetLocalParam(bytes.data(), static_cast<uint16_t>(bytes.size()));
    return record;
}

// The result depends on second alone, so runs are repeatable; second is expected to be
// non-negative. The remainders keep the values bounded: second 7 gives RSSI_SQ "-57, 67" and
// MessageSize "1437, 527, 1228, 200".
std::vector<std::string> WiFiSecondOfLines(int second) {
    // Serves as sequence number, queue size, jitter and fn, and wraps: second 50 gives 0 again
    // while its time stamp goes on to 8000.
    const std::string s = std::to_string(second % 50);
    // Each step advances by one 160-byte payload, matching payload_sz in the lines below.
    const std::string ts = std::to_string(second * 160);
    // Equals ts of the following second: second 7 has ts 1120 and new_ts 1280.
    const std::string next = std::to_string(second * 160 + 160);
    // Second 0 puts the two Start lines where later seconds have UL-Sent and UL-Born, so the
    // session opens before its first DL line and the number of lines stays the same.
    return {
        "[WIFI] RSSI_SQ: -" + std::to_string(50 + second % 30) + ", " + std::to_string(60 + second % 20),
        "[WIFI] RATE: " + std::string(second % 2 ? "108" : "22"),
        "[WIFI] MAC_State: " + std::to_string(second % 4),
        "[WIFI] PS_State: 1, 0, " + std::to_string(second % 2) + ", 0",
        "[WIFI] Radio_State: 1, " + std::to_string(second % 3),
        // Frame sizes in bytes of the four access queues: full data frames,
        // background traffic, video, and the voice frames (160 bytes of
        // speech behind their RTP, UDP and IP headers).
        "[WIFI] MessageSize: " + std::to_string(1514 - 11 * (second % 50)) + ", " +
            std::to_string(576 - 7 * (second % 30)) + ", " + std::to_string(1200 + 4 * (second % 40)) + ", 200",
        "[WIFI] TXQueueNumSize: " + std::to_string(second % 4) + ", 1, 2, 3, " + s + ", 5, 6",
        "[WIFI] TXQueueEXSize: 4, 3, 2, " + s + ", 0, 0",
        "[WIFI] LastBSSFrameRXTime: " + ts,
        second == 0 ? "[VoRTP] Enter UL::Start; sid=1, ts=0" : "[VoRTP] UL-Sent; sid=1, ts=" + ts +
                                                                   ", type=0, payload_sz=160, m=0",
        second == 0 ? "[VoRTP] Enter DL::Start; sid=1" : "[VoRTP] UL-Born; sid=1, ts=" + ts +
                                                             ", type=0, payload_sz=160, m=0",
        "[VoRTP] DL-Arrival; sid=1, seq=" + s + ", ts=" + ts + ", type=0, payload_sz=160, pt=0, m=" +
            std::to_string(second % 2),
        "[VoRTP] DL-Play; sid=1, seq=" + s + ", ts=" + ts + ", type=0, payload_sz=160, pt=0, m=0",
        "[VoRTP] DL-Jitter; sid=1, depth=" + std::to_string(3 + second % 4) + ", curJit=" + s + ", old_ts=" + ts +
            ", new_ts=" + next,
        "[VoRTP] DL-Jitter; sid=1, prebuf=" + std::to_string(second % 5) + ", fn=" + s,
    };
}
