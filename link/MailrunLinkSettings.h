#pragma once
// The relay-service link's DCC and trace channel settings, with the defaults
// the relay expects: the reception channel keeps them for the transport it
// makes, and the Mailrun module works from its own copy.
#include <string>

#include "L2CoproQueue.h"

struct MailrunLinkSettings {
    int dccBlockSize = 65536;
    int dccQueueLength = 4;
    int traceBlockSize = 300;
    int traceQueueLength = 100000;
    int enable1 = 1; // DCC channel 1 and trace channel 1
    int enable2 = 0; // DCC channel 2 and trace channel 2
    int enable3 = 0; // trace channel list 3
    std::string dccDescription1 = "DCC_ARM11_0";
    std::string dccDescription2 = "DCC_FCORE4_0";
    std::string dccPipeName1 = "LUMBRIX_DCC_ARM";
    std::string dccPipeName2 = "LUMBRIX_DCC_FCORE4";
    std::string traceDescription1 = "TRACE_LMU_MDARM";
    std::string traceDescription2 = "TRACE_LMU_FCORE4";
    std::string traceDescriptionList3 = kL2CoproDefaultQueueNames;
    // The configured base of the trace shared-memory names.
    std::string traceSharedMemoryName = "LUMBRIX_TRC";
};
