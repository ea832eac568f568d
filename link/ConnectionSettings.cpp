/*
 * Holds the fixed lists behind the connection settings and converts between a setting's value and
 * its list index, with -1 for no match in either direction.
 */
#include "ConnectionSettings.h"

const char* const kConnectionModeNames[kConnectionModeCount] = {
    "None",
    "Split L1/PS",
    "Smart Phone USB Logging (MD 1)",
    "Smart Phone USB Logging (MD 2)",
    "Smart Phone USB Logging (External MD 2)",
    "Kiva Mode Logging (MD 1)",
    "Kiva Mode Logging (MD 2)",
};

// The position is the list index, so 115200 has index 6.
const int kBaudRates[kBaudRateCount] = {2400,   4800,   9600,   14400,  19200,  57600,
                                        115200, 230400, 460800, 921600, 1500000};

int BaudRateIndex(int baudRate) {
    for (int i = 0; i < kBaudRateCount; ++i) {
        if (kBaudRates[i] == baudRate)
            return i;
    }
    return -1;
}

int BaudRateAt(int index) {
    // The range is tested first, so a -1 from BaudRateIndex comes back as -1 without reaching the
    // array.
    return index >= 0 && index < kBaudRateCount ? kBaudRates[index] : -1;
}

int FlowControlIndex(int flowControl) {
    return flowControl == kFlowHardware ? 0 : flowControl == kFlowSoftware ? 1 : -1;
}

int FlowControlAt(int index) {
    return index == 0 ? kFlowHardware : index == 1 ? kFlowSoftware : -1;
}
