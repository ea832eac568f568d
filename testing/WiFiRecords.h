#pragma once
// The WiFi driver's types and records for tests, benchmarks, fuzzers and the
// simulated target.
//
//   TestTargetDb decl;
//   DeclareWiFiTypes(decl);                       // the indications and their blocks
//   TargetTypeDB db;  decl.LoadInto(db);
//   EmReportBuilder b(db);
//   b.Start("wndrv_scan_indication_struct").Set("num", 1).Set("more_flag", 0);
//   wifi.HandleRecord(WiFiIndicationRecord(db, "MSG_ID_WNDRV_SCAN_INDICATION", b.Bytes()));
//   wifi.HandleRecord(WiFiTraceRecord("[WIFI] RSSI_SQ: -60, 40"));
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "DecodedRecords.h"

class TargetTypeDB;
class TestTypeDb;

struct WiFiTypeOptions {
    // Elements of the receive status' "intRateOkNum" and "intRateCrcErrNum".
    int rateArrayLength = 12;
    // BSS entries an indication holds.
    int bssEntries = 4;
    // Declares the three indication ids as the enumeration
    // "wndrv_msg_id_enum"; false when the database's own message enumeration
    // lists them (WiFiIndicationEnumerators). Their messages are declared
    // either way.
    bool messageIds = true;
};

// The three indications' message names.
extern const char* const kWiFiIndicationMessages[3];
// The local parameter structure of each of them, in the same order.
extern const char* const kWiFiIndicationStructs[3];

// The three ids as enumerators ("MSG_ID_WNDRV_SCAN_INDICATION = 0x2A0, ..."),
// for a message enumeration that lists them.
std::string WiFiIndicationEnumerators();

// "wndrv_supc_bss_info_struct", the scan, site-survey and statistic
// indications, their five statistic blocks and two enumerations.
void DeclareWiFiTypes(TestTypeDb& db, const WiFiTypeOptions& options = {});

// A trace record (kind 0 unless told) carrying text.
PS_Trc_Prim WiFiTraceRecord(std::string_view text, uint32_t timeStamp = 0, FileTime time = 0,
                            int32_t kind = kPsTrace);
// A primitive (kind 1) of the named message (a "msg_type" or other
// enumerator of the database) whose local parameter is bytes.
PS_Trc_Prim WiFiIndicationRecord(const TargetTypeDB& db, std::string_view messageName,
                                 const std::vector<uint8_t>& bytes);

// The "[WIFI]" and "[VoRTP]" lines of one second of a running target: every
// "[WIFI]" key once and a voice session's start, packets and jitter lines
// (second counts the seconds, so the numbers move).
std::vector<std::string> WiFiSecondOfLines(int second);
