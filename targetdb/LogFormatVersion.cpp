/*
 * Keeps the process-wide log version in one pair, so major and minor are stored and loaded
 * together in one call.
 */
#include "LogFormatVersion.h"

#include "AtomicInt32Pair.h"

namespace {
AtomicInt32Pair g_logVersion{4, 0};
} // namespace

LogVersion LogFormatVersion() {
    const auto [majorVersion, minorVersion] = g_logVersion.Load();
    return LogVersion{majorVersion, minorVersion};
}

void SetLogFormatVersion(int32_t majorVersion, int32_t minorVersion) {
    g_logVersion.Store(majorVersion, minorVersion);
}
