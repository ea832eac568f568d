#pragma once
// The format version (major, minor) of the log file being read, published
// process-wide by the log reader before any record, index block or table of
// that log is read; the stores and readers whose layout depends on it consult
// it. Logs written by this system carry 4.0, which is also the value before
// any log has been read (a live connection counts as 4.0).
#include <cstdint>

struct LogVersion {
    int32_t majorVersion = 4;
    int32_t minorVersion = 0;

    // True when this version is major.minor or later.
    constexpr bool IsAtLeast(int32_t major, int32_t minor) const {
        return majorVersion > major || (majorVersion == major && minorVersion >= minor);
    }
    bool operator==(const LogVersion&) const = default;
};

LogVersion LogFormatVersion();
void SetLogFormatVersion(int32_t majorVersion, int32_t minorVersion);
