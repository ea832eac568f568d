/*
 * Checks the conversions between file-time ticks, calendar fields and local time, then the
 * millisecond tick counter. Dates go from fields to ticks and back, so both directions are tested
 * against each other as well as against known epochs. Local results depend on the process-wide TZ
 * variable, so PinnedZone sets it for one scope and restores the earlier state, calling tzset
 * after each change to make the C library reread it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "Time.h"

namespace {
class PinnedZone {
public:
    explicit PinnedZone(const char* tz) {
        const char* old = std::getenv("TZ");
        had_ = old != nullptr;
        // The text is copied because the setenv below may invalidate the pointer getenv returned.
        if (had_)
            old_ = old;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~PinnedZone() {
        if (had_)
            setenv("TZ", old_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool had_ = false;
    std::string old_;
};
} // namespace

TEST(Time, FileTimeEpochsAndRoundTrip) {
    SystemTime st;
    ASSERT_TRUE(FileTimeToSystemTime(kFileTimeUnixEpoch, &st));
    EXPECT_EQ(st.year, 1970);
    EXPECT_EQ(st.month, 1);
    EXPECT_EQ(st.day, 1);
    EXPECT_EQ(st.dayOfWeek, 4);
    ASSERT_TRUE(FileTimeToSystemTime(0, &st));
    EXPECT_EQ(st.year, 1601);
    EXPECT_EQ(st.dayOfWeek, 1);

    // The weekday goes in as 0 and comes back as 4 (Thursday), so it is derived from the date.
    SystemTime leap{2024, 2, 0, 29, 23, 59, 58, 999};
    FileTime ft;
    ASSERT_TRUE(SystemTimeToFileTime(leap, &ft));
    SystemTime back;
    ASSERT_TRUE(FileTimeToSystemTime(ft, &back));
    EXPECT_EQ(back.year, 2024);
    EXPECT_EQ(back.month, 2);
    EXPECT_EQ(back.day, 29);
    EXPECT_EQ(back.hour, 23);
    EXPECT_EQ(back.second, 58);
    EXPECT_EQ(back.milliseconds, 999);
    EXPECT_EQ(back.dayOfWeek, 4);
}

TEST(Time, InvalidSystemTimesAreRefused) {
    FileTime ft;
    EXPECT_FALSE(SystemTimeToFileTime(SystemTime{2023, 2, 0, 29, 0, 0, 0, 0}, &ft));
    EXPECT_FALSE(SystemTimeToFileTime(SystemTime{2023, 13, 0, 1, 0, 0, 0, 0}, &ft));
    EXPECT_FALSE(SystemTimeToFileTime(SystemTime{1600, 1, 0, 1, 0, 0, 0, 0}, &ft));
}

TEST(Time, LocalConversionFollowsTheZone) {
    // POSIX offsets count westward, so CET-1 is one hour ahead of UTC; summer time adds another,
    // giving 3600 and 7200 seconds.
    PinnedZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    FileTime winter, summer;
    ASSERT_TRUE(SystemTimeToFileTime(SystemTime{2025, 1, 0, 15, 12, 0, 0, 0}, &winter));
    ASSERT_TRUE(SystemTimeToFileTime(SystemTime{2025, 7, 0, 15, 12, 0, 0, 0}, &summer));
    EXPECT_EQ(FileTimeToLocalFileTime(winter) - winter, 3600ull * kFileTimeTicksPerSecond);
    EXPECT_EQ(FileTimeToLocalFileTime(summer) - summer, 7200ull * kFileTimeTicksPerSecond);
    EXPECT_EQ(LocalFileTimeToFileTime(FileTimeToLocalFileTime(summer) + 1234), summer + 1234);
}

TEST(Time, TickCountIsMonotonic) {
    uint64_t a = GetTickCount64();
    SleepMs(5);
    EXPECT_GE(GetTickCount64(), a + 4);
}
