#pragma once
// The layer-1 reports a handset's trace carries for the Tx power and the
// sleep-mode statistics: transmit power, received levels and timing-advance
// errors every TDMA block; the 32 kHz calibration result, sleep-mode locks
// and unlocks and the wake-up counters once a second. The simulated target
// sends them as layer-1 frames of their own (an L1Time mark, then the reports
// of the tick) when the database's layer-1 groups declare them.
#include <cstdint>
#include <string_view>
#include <vector>

#include "FrameEncoder.h"

class L1TraceGroupTable;

class SimL1Reports {
public:
    // Ticks a second: one per block of four TDMA frames (about 18 ms).
    static constexpr double kTicksPerSecond = 54.0;
    static constexpr uint32_t kTicksPerCycle = 54;

    explicit SimL1Reports(const L1TraceGroupTable& l1);
    // Whether a layer-1 message is one of these reports (the ordinary stream
    // leaves them to this class, whose values mean something).
    static bool IsReportMessage(std::string_view name);
    // False when the database declares none of the reports.
    bool Ready() const { return !reports_.empty(); }
    // The layer-1 frame payload of tick n at layer-1 frame l1Frame: the
    // L1Time mark, then the reports due at this tick (empty when none is).
    Bytes Tick(uint64_t n, uint32_t l1Frame) const;

    // The values of tick n, as the reports carry them.
    static int TxPower(uint64_t n);          // dBm, 5 to 33
    static bool AccessBurst(uint64_t n);     // an access burst instead of a normal one
    static int AntennaPower(uint64_t n, int source); // dBm; source 0 S_AGCNB, 1 TS0, 2 TS1-3
    static uint32_t CalibrationResult(uint64_t n);
    static uint32_t WakeUps(uint64_t n, bool external);

private:
    struct Report {
        int kind = 0; // which report (the index into the report names)
        uint8_t header = 0;
        std::vector<int> sizes; // parameter byte counts
    };
    std::vector<Report> reports_;
};
