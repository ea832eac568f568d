#pragma once
// The caller-address conversion dialog (CDlgConvertCallerAddr::SetBuildInfo):
// the build time as texts, the address, the remembered conversion option and
// a text; it answers the option and the debug-information database chosen
// (empty: none). The trace views ask for it and the target tools run it.
#include <cstdint>
#include <string>

struct CallerAddressRequest {
    std::string year, month, day, hour, minute;
    std::string callerAddress;
    int32_t option = 0;
    std::string text;
    // Only the path is chosen (the build time is the request's, also when empty).
    bool locked = false;
};
struct CallerAddressResult {
    int32_t option = 0;
    std::string dbgInfoPath;
};
