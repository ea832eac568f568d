#pragma once
// When a timer that has run for some minutes started, as the pages show it:
// "%d:%d" of the hour and minute of (the local time of day - the minutes),
// wrapped into the day. The clock is injected for tests.
#include <cstdint>
#include <functional>
#include <string>

// The local time of day as hour (0-23) and minute.
struct EmTimeOfDay {
    int hour = 0;
    int minute = 0;
};
using EmClock = std::function<EmTimeOfDay()>;

// The system's local time of day.
EmTimeOfDay EmLocalTimeOfDay();
std::string FormatTimerStartTime(EmTimeOfDay now, int32_t passedMinutes);
