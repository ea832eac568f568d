#pragma once
// The engineering-mode reports the simulated target sends while engineering
// mode is on: every kind the engineering-mode decoder reads (2G, 3G, GPRS,
// layer-2, NAS, flow-control and video-telephony reports) in turn, their
// values moving with the report's number, from a module of SIM 1. A target
// whose database declares engineering mode kept per item
// (LUMBRIX_ENGINEERING_MODE_INDEPENDENT_UPDATE) sends a report only while
// its item is switched on, and its neighbour cells in the report with the
// radio technology's choice of lists.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FrameEncoder.h"

class EmReportBuilder;
class TargetTypeDB;

class SimEmReports {
public:
    // Reports per second while engineering mode is on: every kind about once
    // a second.
    static constexpr double kPerSecond = 80.0;
    // The layer-1 frame (4.615 ms) the target's clock shows after seconds of
    // streaming: the time stamp its reports carry.
    static uint32_t FrameAt(double seconds) {
        return seconds > 0 ? static_cast<uint32_t>(static_cast<uint64_t>(seconds / 0.004615)) : 0;
    }

    explicit SimEmReports(const TargetTypeDB& db);
    ~SimEmReports();
    // False when the database lacks the request, the peer buffer or the
    // kinds: the target then sends none.
    bool Ready() const { return ready_; }
    // The sending module (MOD_RRC, else the first module).
    uint32_t Module() const { return module_; }
    // Report n: the local parameter and the peer buffer of its primitive.
    void Report(uint64_t n, Bytes& local, Bytes& peer) const;
    // The kinds sent in turn.
    const std::vector<std::string>& Kinds() const { return kinds_; }
    // Whether the target keeps engineering mode per item.
    bool PerItem() const { return perItem_; }
    // The item of report n (its kind's "em_info_enum" value; -1 when not Ready).
    int32_t Item(uint64_t n) const;

private:
    const TargetTypeDB& db_;
    std::unique_ptr<EmReportBuilder> builder_;
    std::vector<std::string> kinds_;
    std::vector<int32_t> items_; // of kinds_
    uint32_t module_ = 0;
    bool perItem_ = false;
    bool ready_ = false;
};
