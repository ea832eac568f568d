// The WiFi decoder on hostile trace texts and indication bytes over the
// driver's types. Input: one byte choosing what the rest is (a trace line
// behind "[WIFI] <key>" or "[VoRTP] <form>", a bare text, or the local
// parameter of one of the three indications), then the bytes. The decoder
// must stay within the record's bytes (ASan), keep every ring index inside
// its ring and never ask for a timer other than 140 to 142.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "EmDecoderHost.h"
#include "TestTargetDb.h"
#include "WiFiEngineerDB.h"
#include "WiFiRecords.h"

namespace {
struct CheckingHost : EmDecoderHost {
    void PostSetPage(int32_t) override {}
    void RestartMeasurementTimer(int32_t, bool) override {}
    void ReportMissingEnum(std::string_view) override {}
    void RestartWiFiTimer(int32_t timer, int32_t) override {
        if (timer < 140 || timer > 142)
            std::abort();
    }
};

struct Setup {
    Setup() {
        DeclareWiFiTypes(decl, WiFiTypeOptions{.rateArrayLength = 20});
        decl.LoadInto(db);
        wifi = std::make_unique<WiFiEngineerDB>();
        wifi->SetDatabase(&db);
        wifi->SetHost(&host);
    }
    TestTargetDb decl;
    TargetTypeDB db;
    CheckingHost host;
    std::unique_ptr<WiFiEngineerDB> wifi;
};

const char* const kPrefixes[] = {
    "[WIFI] RSSI_SQ: ",        "[WIFI] RATE: ",          "[WIFI] MAC_State: ",        "[WIFI] PS_State: ",
    "[WIFI] Radio_State: ",    "[WIFI] MessageSize: ",   "[WIFI] TXQueueNumSize: ",  "[WIFI] TXQueueEXSize: ",
    "[WIFI] LastBSSFrameRXTime: ", "[VoRTP] Enter UL::Start; sid=", "[VoRTP] Enter DL::Start; sid=",
    "[VoRTP] UL-Born; sid=",   "[VoRTP] DL-Play; sid=",  "[VoRTP] DL-Arrival; sid=", "[VoRTP] DL-Jitter; sid=",
    "[VoRTP] Enter UL::Stop; sid=", "[WIFI]",            "[VoRTP]",                  "",
};
constexpr size_t kPrefixCount = sizeof kPrefixes / sizeof kPrefixes[0];

bool Inside(int32_t index, int32_t size) {
    return index >= 0 && index < size;
}

void CheckRings(const WiFiEngineerDB& w) {
    constexpr int32_t L = WiFiEngineerDB::kLongRing, S = WiFiEngineerDB::kShortRing;
    bool ok = Inside(w.rssiStart, L) && Inside(w.rssiWrite, L) && Inside(w.rateStart, S) &&
              Inside(w.rateWrite, S) && Inside(w.macWrite, S) && Inside(w.psWrite, S) && Inside(w.radioWrite, S) &&
              Inside(w.messageSizeWrite, L) && Inside(w.txQueueExWrite, L);
    for (int q = 0; q < WiFiEngineerDB::kQueues; ++q)
        ok = ok && Inside(w.txQueueWrite[static_cast<size_t>(q)], L) && Inside(w.txQueueStart[static_cast<size_t>(q)], L);
    for (const auto& [sid, s] : w.sessionMap)
        ok = ok && Inside(s.jitterWrite, L) && Inside(s.jitterStart, L) && Inside(s.arrivalWrite, S) &&
             Inside(s.overrunWrite, L) && Inside(s.prebufferWrite, S);
    if (!ok)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Setup* s = new Setup;
    if (size < 1)
        return 0;
    WiFiEngineerDB& w = *s->wifi;
    const uint8_t choice = data[0];
    const std::vector<uint8_t> rest(data + 1, data + std::min<size_t>(size, 60000));
    if (choice >= 0xF0) {
        // An indication: the bytes are its local parameter, a heap block of
        // their own size.
        const char* message = kWiFiIndicationMessages[choice % 3];
        w.HandleRecord(WiFiIndicationRecord(s->db, message, rest));
        w.DecodeBssInfo(rest.data(), rest.size());
    } else {
        std::string text = kPrefixes[choice % kPrefixCount];
        text.append(rest.begin(), rest.end());
        const int32_t kinds[] = {kPsTrace, kPsInternalTrace, kPsBriefTrace, kPsPrimitive};
        w.HandleRecord(WiFiTraceRecord(text, choice, choice, kinds[choice % 4]));
    }
    // The pages hold charts now and then; silence repeats.
    w.rssiHold = w.txQueueHold = w.jitterHold = (choice >> 3) & 1;
    if (choice % 7 == 0) {
        w.OnStateTimer();
        w.OnQueueTimer();
        w.OnVoiceTimer();
    }
    w.Lock();
    CheckRings(w);
    w.Unlock();
    // Sessions, events and packets grow until a reset, as in a capture.
    static unsigned runs = 0;
    if (++runs % 4096 == 0)
        w.Reset();
    return 0;
}
