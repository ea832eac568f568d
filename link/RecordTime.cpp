#include "RecordTime.h"

std::atomic<FileTime> RecordTimeOverride{0};
std::atomic<FileTime> DumpStartTime{0};
FrameTimeBase TheFrameTimeBase;
