#include "EmTimerStart.h"

#include <ctime>

EmTimeOfDay EmLocalTimeOfDay() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return {local.tm_hour, local.tm_min};
}

std::string FormatTimerStartTime(EmTimeOfDay now, int32_t passedMinutes) {
    int32_t m = now.hour * 60 + now.minute - passedMinutes;
    // A timer may have run longer than a day: wrap into the day.
    m %= 1440;
    if (m < 0)
        m += 1440;
    return std::to_string(m / 60) + ":" + std::to_string(m % 60);
}
