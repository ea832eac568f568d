#pragma once
// Per-SIM collections of the layer-1 Tx-power and sleep-mode reports, from
// which the Tx power and sleep-mode views draw their curves and lists. The
// document keeps one record per SIM (two when it has one SIM).
#include <cstdint>
#include <string>
#include <vector>

struct TxPowerEntry {
    uint32_t frameNumber = 0;
    uint32_t sequence = 0; // within the frame
    int32_t txPower = 0;
    int32_t burst = 0; // 0 normal burst ("NB"), 1 access burst ("AB")
    int32_t time = 0;  // report time
};

struct AgcEntry {
    uint32_t frameNumber = 0;
    uint32_t sequence = 0;
    int32_t antennaPower = 0;
    int32_t source = 0; // 0 S_AGCNB, 1 PDTCH_TS0_AGC, 2 PDTCH_TS123_AGC
    int32_t time = 0;
};

struct TacEntry {
    uint32_t frameNumber = 0;
    float errorRatio = 0; // error sum / error count, 0 for no count
    int32_t time = 0;
};

struct FmResultEntry {
    int32_t time = 0;
    uint32_t fmResult = 0;
};

struct SleepLockEntry {
    int32_t time = 0;
    std::string sleepDisable;
    std::string sleepDisableExtended;
    std::string lockIndex;
    std::string api; // the caller's code address, resolved later
    int32_t state = 0;
    std::string function;    // filled when the caller is resolved
    std::string fileAndLine; // likewise
};

struct WakeUpEntry {
    int32_t time = 0;
    int32_t firstCount = 0;
    int32_t secondCount = 0;
};

struct SimReportRecord {
    int32_t firstTime = -1; // ms of the day of the first report, -1 none
    int32_t lastTime = 0;   // ms since the start of the day of the first report
    int32_t dayCount = 0;   // midnight crossings seen
    uint32_t frameNumber = 0;
    int32_t currentTime = 0;
    std::vector<TxPowerEntry> txPower;
    std::vector<AgcEntry> agc;
    std::vector<TacEntry> tac;
    std::vector<FmResultEntry> fmResults;
    std::vector<SleepLockEntry> sleepLocks;
    std::vector<WakeUpEntry> wakeUps;

    SimReportRecord() { Reset(); }
    // Empties the six lists; first time -1, the other numbers 0.
    void Reset() {
        txPower.clear();
        agc.clear();
        tac.clear();
        fmResults.clear();
        sleepLocks.clear();
        wakeUps.clear();
        firstTime = -1;
        lastTime = 0;
        dayCount = 0;
        frameNumber = 0;
        currentTime = 0;
    }
};
