/*
 * Passes dialog commands on to the engine, whose return value and status go back unchanged. Only
 * the address ranges are repacked on the way, and the engine must outlive this object.
 */
#include "DialogTargetActions.h"

#include "LumbrixTran.h"

bool LumbrixTranActions::StartBusMonitor(const uint32_t (&ranges)[8], uint32_t timestampType, int* status) {
    // The command's "addr" field: the eight words, little-endian.
    uint8_t bytes[32];
    // Shifting makes the layout independent of the host's byte order: ranges[1] = 0x12345678 fills
    // bytes[4] to bytes[7] with 78 56 34 12.
    for (int i = 0; i < 8; ++i)
        for (int b = 0; b < 4; ++b)
            bytes[4 * i + b] = static_cast<uint8_t>(ranges[i] >> (8 * b));
    return engine_.StartBusMonitor(bytes, timestampType, status);
}

bool LumbrixTranActions::StopBusMonitor(int* status) {
    return engine_.StopBusMonitor(status);
}

void LumbrixTranActions::SetBusMonitorWorkaround(bool on) {
    engine_.SetBusMonitorWorkaround(on);
}

bool LumbrixTranActions::SendSpConfig(int threshold, int interval, int* status) {
    return engine_.ConfigureSp(static_cast<uint32_t>(threshold), static_cast<uint32_t>(interval), status);
}
