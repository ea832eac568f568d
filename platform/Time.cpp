/*
 * Reads the clocks and converts between Unix seconds, 100 ns counts since 1601 and calendar
 * fields. The calendar conversions go through a day number counted from 1970-01-01, which two
 * helper functions turn into a date and back. Local times reuse the UTC conversions: the zone
 * offset is added to the count or resolved by the C library, and the result is again a plain
 * count.
 */
#include "Time.h"

#include <chrono>
#include <ctime>
#include <thread>

uint64_t GetTickCount64() {
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

uint32_t GetTickCount() {
    // Wraps after 2^32 ms, about 49.7 days; the unsigned difference of two readings stays right
    // across one wrap.
    return static_cast<uint32_t>(GetTickCount64());
}

void SleepMs(uint32_t ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

FileTime GetSystemTimeAsFileTime() {
    using namespace std::chrono;
    auto ns = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
    return kFileTimeUnixEpoch + static_cast<FileTime>(ns / 100);
}

FileTime UnixSecondsToFileTime(int64_t seconds) {
    return static_cast<FileTime>(static_cast<int64_t>(kFileTimeUnixEpoch) + seconds * 10000000ll);
}

int64_t FileTimeToUnixSeconds(FileTime ft) {
    return (static_cast<int64_t>(ft) - static_cast<int64_t>(kFileTimeUnixEpoch)) / 10000000ll;
}

namespace {
// Days from 1970-01-01 for a proleptic Gregorian date (Howard Hinnant's algorithm).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // The year is counted from March, so the leap day comes last: 1970-01-01 becomes year 1969,
    // day 306.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int64_t* y, unsigned* m, unsigned* d) {
    z += 719468;
    // Eras are 400 years of 146097 days; the adjustment makes the division round down for negative
    // days.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    *d = doy - (153 * mp + 2) / 5 + 1;
    *m = mp < 10 ? mp + 3 : mp - 9;
    *y = static_cast<int64_t>(yoe) + era * 400 + (*m <= 2);
}
} // namespace

bool FileTimeToSystemTime(FileTime ft, SystemTime* out) {
    // Counts with the top bit set are refused and *out is left alone.
    if (ft >= 0x8000000000000000ull)
        return false;
    const uint64_t totalMs = ft / 10000;
    const int64_t msSinceUnix =
        static_cast<int64_t>(totalMs) - static_cast<int64_t>(kFileTimeUnixEpoch / 10000);
    int64_t days = msSinceUnix / 86400000;
    int64_t rem = msSinceUnix % 86400000;
    // Division rounds toward zero, so times before 1970 borrow a day: -1 ms becomes day -1 with
    // 86399999 ms, 1969-12-31 23:59:59.999.
    if (rem < 0) {
        rem += 86400000;
        --days;
    }
    int64_t y;
    unsigned m, d;
    CivilFromDays(days, &y, &m, &d);
    out->year = static_cast<uint16_t>(y);
    out->month = static_cast<uint16_t>(m);
    out->day = static_cast<uint16_t>(d);
    // Day 0 gives 11 % 7 = 4; adding 11 also keeps the sum positive for earlier days, day -1
    // giving 3.
    out->dayOfWeek = static_cast<uint16_t>(((days % 7) + 11) % 7); // 1970-01-01 was a Thursday
    out->hour = static_cast<uint16_t>(rem / 3600000);
    out->minute = static_cast<uint16_t>(rem / 60000 % 60);
    out->second = static_cast<uint16_t>(rem / 1000 % 60);
    out->milliseconds = static_cast<uint16_t>(rem % 1000);
    return true;
}

bool SystemTimeToFileTime(const SystemTime& st, FileTime* out) {
    // dayOfWeek is neither checked nor used; *out is written only on success.
    if (st.year < 1601 || st.year > 30827 || st.month < 1 || st.month > 12 || st.day < 1 || st.day > 31 ||
        st.hour > 23 || st.minute > 59 || st.second > 59 || st.milliseconds > 999)
        return false;
    static const unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (st.year % 4 == 0 && st.year % 100 != 0) || st.year % 400 == 0;
    if (st.day > kDays[st.month - 1] + ((st.month == 2 && leap) ? 1 : 0))
        return false;
    const int64_t days = DaysFromCivil(st.year, st.month, st.day);
    const int64_t ms =
        days * 86400000ll + st.hour * 3600000ll + st.minute * 60000ll + st.second * 1000ll + st.milliseconds;
    *out = static_cast<FileTime>(static_cast<int64_t>(kFileTimeUnixEpoch) + ms * 10000);
    return true;
}

FileTime FileTimeToLocalFileTime(FileTime utc) {
    time_t t = static_cast<time_t>(FileTimeToUnixSeconds(utc));
    struct tm local {};
    localtime_r(&t, &local);
    // tm_gmtoff is seconds east of UTC: two hours ahead adds 7200 * 10000000 ticks.
    return static_cast<FileTime>(static_cast<int64_t>(utc) +
                                 static_cast<int64_t>(local.tm_gmtoff) * 10000000ll);
}

FileTime LocalFileTimeToFileTime(FileTime local) {
    // Find the offset in force at that wall-clock time: mktime resolves it.
    SystemTime st;
    if (!FileTimeToSystemTime(local, &st))
        return local;
    struct tm tmv {};
    tmv.tm_year = st.year - 1900;
    tmv.tm_mon = st.month - 1;
    tmv.tm_mday = st.day;
    tmv.tm_hour = st.hour;
    tmv.tm_min = st.minute;
    tmv.tm_sec = st.second;
    // A negative value lets mktime decide whether summer time applies.
    tmv.tm_isdst = -1;
    time_t t = mktime(&tmv);
    if (t == static_cast<time_t>(-1))
        return local;
    // mktime works in whole seconds, so the fraction is taken from the input and added back, down
    // to 100 ns.
    const int64_t subSecond = static_cast<int64_t>(local % kFileTimeTicksPerSecond);
    return UnixSecondsToFileTime(t) + static_cast<FileTime>(subSecond);
}

SystemTime GetSystemTime() {
    SystemTime st;
    FileTimeToSystemTime(GetSystemTimeAsFileTime(), &st);
    return st;
}

SystemTime GetLocalTime() {
    SystemTime st;
    FileTimeToSystemTime(FileTimeToLocalFileTime(GetSystemTimeAsFileTime()), &st);
    return st;
}
