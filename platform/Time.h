#pragma once
// Tick counts and FILETIME-style times (64-bit counts of 100 ns since
// 1 January 1601, UTC unless named local).
#include <cstdint>
#include <string>

uint32_t GetTickCount();   // milliseconds of a monotonic clock, wrapping
uint64_t GetTickCount64(); // the same, not wrapping
void SleepMs(uint32_t ms);

using FileTime = uint64_t;
constexpr FileTime kFileTimeTicksPerSecond = 10000000ull;
// 100-ns units between 1601-01-01 and 1970-01-01.
constexpr FileTime kFileTimeUnixEpoch = 116444736000000000ull;

struct SystemTime {
    uint16_t year = 0;
    uint16_t month = 0;     // 1..12
    uint16_t dayOfWeek = 0; // 0 = Sunday
    uint16_t day = 0;
    uint16_t hour = 0;
    uint16_t minute = 0;
    uint16_t second = 0;
    uint16_t milliseconds = 0;
};

FileTime GetSystemTimeAsFileTime();
bool FileTimeToSystemTime(FileTime ft, SystemTime* out);
bool SystemTimeToFileTime(const SystemTime& st, FileTime* out);
// UTC <-> local wall-clock time, with the time zone's rules for that moment.
FileTime FileTimeToLocalFileTime(FileTime utc);
FileTime LocalFileTimeToFileTime(FileTime local);
SystemTime GetLocalTime();
SystemTime GetSystemTime();

FileTime UnixSecondsToFileTime(int64_t seconds);
int64_t FileTimeToUnixSeconds(FileTime ft);
