/*
 * Makes layer-1 report values from sine waves and counters of the tick number and packs them into
 * frame payloads. The constructor notes where the database declares each report and how wide its
 * parameters are; Tick then picks the reports due at tick n and writes their values in those
 * widths. The values depend on n alone, so the same tick gives the same values again.
 */
#include "SimL1Reports.h"

#include <cmath>
#include <numbers>

#include "L1TraceGroupTable.h"

namespace {

// The reports by their layer-1 message names.
enum SimL1Kind { kTxPower, kAgcNb, kAgcTs0, kAgcTs123, kTac, kFmResult, kSleepLock, kWakeUp, kSimL1Kinds };
// Indexed by SimL1Kind, so the two lists must keep the same order.
constexpr const char* kSimL1Names[kSimL1Kinds] = {
    "L1I_Msg_TxPower",       "L1I_Msg_S_AGCNB",    "L1I_Msg_PDTCH_TS0_AGC", "L1I_Msg_PDTCH_TS123_AGC",
    "L1I_Msg_TAC",           "L1D_Trace_FMResult", "L1_Trace_sm5",          "L1_Trace_sm3"};

// A slow wave of tick n between -1 and 1 (period ticks, phase in radians).
double SimL1Wave(uint64_t n, double period, double phase) {
    return std::sin(2.0 * std::numbers::pi * static_cast<double>(n) / period + phase);
}

void PutBigEndian(Bytes& out, uint32_t value, int size) {
    // Keeps the low size bytes: -75 in one byte goes out as 0xB5. size must not exceed 4, as a
    // 32-bit value cannot be shifted by 32 or more.
    for (int k = size - 1; k >= 0; --k)
        out.push_back(static_cast<uint8_t>(value >> (8 * k)));
}

} // namespace

SimL1Reports::SimL1Reports(const L1TraceGroupTable& l1) {
    // The plain one-byte header addresses groups 0 to 6 and messages 0 to 31.
    for (size_t g = 0; g < l1.groups.size() && g < 7; ++g) {
        const L1TraceGroup& group = l1.groups[g];
        for (size_t m = 0; m < group.definitions.size() && m < 32; ++m) {
            const L1TraceDef& def = group.definitions[m];
            for (int kind = 0; kind < kSimL1Kinds; ++kind) {
                if (def.name != kSimL1Names[kind])
                    continue;
                Report r;
                r.kind = kind;
                // Three bits of group, five of message: group 2, message 5 gives 0x45. Group 7
                // would run into 0xFF, the L1Time mark.
                r.header = static_cast<uint8_t>(g << 5 | m);
                bool ok = true;
                for (const L1TraceArg& arg : def.params) {
                    const int n = arg.ByteCount();
                    // One parameter without a usable width drops the whole report, since the bytes
                    // behind it could not be placed.
                    ok = ok && n > 0 && n <= 4;
                    r.sizes.push_back(n);
                }
                if (ok)
                    reports_.push_back(std::move(r));
            }
        }
    }
}

bool SimL1Reports::IsReportMessage(std::string_view name) {
    for (const char* report : kSimL1Names)
        if (name == report)
            return true;
    return false;
}

int SimL1Reports::TxPower(uint64_t n) {
    // Power control follows the path loss: 19 dBm +- 14.
    return 19 + static_cast<int>(std::lround(14.0 * SimL1Wave(n, 700.0, 0.0)));
}

bool SimL1Reports::AccessBurst(uint64_t n) {
    return n % 27 == 0;
}

int SimL1Reports::AntennaPower(uint64_t n, int source) {
    // -75 dBm +- 20 with a little fading; the three sources a few dB apart.
    const double fading = 3.0 * SimL1Wave(n, 11.0, source);
    // The source shifts the phase as well as the level, so the three do not move in step; source 0
    // stays within -98 and -52 dBm.
    return -75 - 3 * source + static_cast<int>(std::lround(20.0 * SimL1Wave(n, 900.0, 1.0 + source) + fading));
}

uint32_t SimL1Reports::CalibrationResult(uint64_t n) {
    // About 212992 / 32768 * 10^6, drifting with temperature.
    return 6500000u + static_cast<uint32_t>(std::lround(400.0 + 300.0 * SimL1Wave(n, 30.0 * kTicksPerSecond, 0.5)));
}

uint32_t SimL1Reports::WakeUps(uint64_t n, bool external) {
    const uint64_t seconds = n / kTicksPerCycle;
    // From second 0 on, the external counter shows 1, 1, 1, 2 and the other one 5, 7, 9, 11.
    return static_cast<uint32_t>(external ? seconds / 3 + 1 : 2 * seconds + 5);
}

Bytes SimL1Reports::Tick(uint64_t n, uint32_t l1Frame) const {
    Bytes out;
    auto values = [n](int kind) -> std::vector<uint32_t> {
        switch (kind) {
        case kTxPower: // "TX power %d" and the burst ("NB" 0, "AB" 1)
            return {static_cast<uint32_t>(TxPower(n)), AccessBurst(n) ? 1u : 0u};
        case kAgcNb:
        case kAgcTs0:
        case kAgcTs123: // "AntPower %d"
            return {static_cast<uint32_t>(AntennaPower(n, kind - kAgcNb))};
        case kTac: { // "TAC : error-sum %d ebit, error-count %d"
            const auto count = static_cast<uint32_t>(4 + n / kTicksPerCycle % 5);
            // The factor stays between 0.5 and 5.5, so the sum is positive before its cast to
            // unsigned.
            const auto sum = static_cast<uint32_t>(std::lround(count * (3.0 + 2.5 * SimL1Wave(n, 400.0, 2.0))));
            return {sum, count};
        }
        case kFmResult: // "2G_SM: fmResult: %u"
            return {CalibrationResult(n)};
        case kSleepLock: { // state (error, lock, unlock), smDis, idx, Flag, API
            // k counts half cycles of 27 ticks; an even k locks an index and the next one unlocks
            // it. Tick 5 locks index 0, tick 32 unlocks it, tick 59 locks index 1.
            const uint64_t k = n / (kTicksPerCycle / 2);
            const uint32_t index = static_cast<uint32_t>(k / 2 % 6);
            const bool lock = k % 2 == 0;
            return {lock ? 1u : 2u, lock ? 1u << index : 0u, index, lock ? 1u : 0u, 0x90012340u + 0x40u * index};
        }
        case kWakeUp: // RTOS and external-interrupt wake-ups
            return {WakeUps(n, false), WakeUps(n, true)};
        default:
            return {};
        }
    };
    auto due = [n](int kind) {
        switch (kind) {
        case kTxPower:
        case kAgcNb:
            return true;
        case kAgcTs0:
            return n % 2 == 0;
        case kAgcTs123:
            return n % 4 == 1;
        case kTac:
            return n % 9 == 3;
        case kFmResult:
            return n % kTicksPerCycle == 0;
        case kSleepLock:
            return n % (kTicksPerCycle / 2) == 5;
        case kWakeUp:
            return n % kTicksPerCycle == kTicksPerCycle / 2;
        default:
            return false;
        }
    };
    for (const Report& r : reports_) {
        if (!due(r.kind))
            continue;
        // The mark is written with the first report due, so a tick without reports stays empty.
        if (out.empty()) {
            // L1Time: frame number (3 bytes), quarter-bit count (2 bytes), big-endian.
            out.push_back(0xFF);
            PutBigEndian(out, l1Frame & 0xFFFFFF, 3);
            PutBigEndian(out, static_cast<uint32_t>(n * 37 % 5000), 2);
        }
        out.push_back(r.header);
        const std::vector<uint32_t> v = values(r.kind);
        // The database's parameter list sets the layout: surplus values are dropped and parameters
        // without a value are sent as 0.
        for (size_t k = 0; k < r.sizes.size(); ++k)
            PutBigEndian(out, k < v.size() ? v[k] : 0, r.sizes[k]);
    }
    return out;
}
