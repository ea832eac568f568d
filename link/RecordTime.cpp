#include "RecordTime.h"

std::atomic<FileTime> RecordTimeOverride{0};
std::atomic<FileTime> DumpStartTime{0};
std::atomic<uint32_t> FirstFrameStamp{0};
std::atomic<FileTime> LastDerivedTime{0};
FrameTimeBase TheFrameTimeBase;

namespace {
// Read for every decoded frame: the static TLS model spares the lookup a
// shared library's thread-local otherwise costs (this library is always
// loaded with the program).
[[gnu::tls_model("initial-exec")]] thread_local FileTime frameReceiveTime = 0;
} // namespace

FileTime FrameReceiveTime() {
    return frameReceiveTime;
}

void SetFrameReceiveTime(FileTime time) {
    frameReceiveTime = time;
}

FileTime LocalTimeNowMs() {
    // The zone offset changes only at whole seconds.
    thread_local uint64_t offsetSecond = ~0ull;
    thread_local int64_t offset = 0;
    const FileTime utc = GetSystemTimeAsFileTime();
    const uint64_t second = utc / kFileTimeTicksPerSecond;
    if (second != offsetSecond) {
        offset = static_cast<int64_t>(FileTimeToLocalFileTime(utc) - utc);
        offsetSecond = second;
    }
    const FileTime local = utc + static_cast<FileTime>(offset);
    return local - local % 10000;
}
