#include "RecordTime.h"

std::atomic<FileTime> RecordTimeOverride{0};
std::atomic<FileTime> DumpStartTime{0};
std::atomic<uint32_t> FirstFrameStamp{0};
std::atomic<FileTime> LastDerivedTime{0};
FrameTimeBase TheFrameTimeBase;
