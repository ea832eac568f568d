#pragma once
// The target commands that the bus-monitor and smart-phone dialogs start,
// behind a small interface so that the dialogs can be driven without a
// target. LumbrixTranActions forwards to the engine.
//
// Result codes (status): 0 the command could not be built or sent, 1 the
// response carried wrong report data, 2 time-out, 3 not sent for this target
// (a failure even when the call returns true).
#include <cstdint>

class LumbrixTran;

class DialogTargetActions {
public:
    virtual ~DialogTargetActions() = default;
    // ranges: start and end of the four address ranges, in that order.
    virtual bool StartBusMonitor(const uint32_t (&ranges)[8], uint32_t timestampType, int* status) = 0;
    virtual bool StopBusMonitor(int* status) = 0;
    virtual void SetBusMonitorWorkaround(bool on) = 0;
    virtual bool SendSpConfig(int threshold, int interval, int* status) = 0;
};

class LumbrixTranActions : public DialogTargetActions {
public:
    explicit LumbrixTranActions(LumbrixTran& engine) : engine_(engine) {}
    bool StartBusMonitor(const uint32_t (&ranges)[8], uint32_t timestampType, int* status) override;
    bool StopBusMonitor(int* status) override;
    void SetBusMonitorWorkaround(bool on) override;
    bool SendSpConfig(int threshold, int interval, int* status) override;

private:
    LumbrixTran& engine_;
};
