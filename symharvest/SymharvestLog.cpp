/*
 * Keeps one earlier log beside the current one and appends time-stamped entries, building each
 * line whole in memory before the file is opened.
 */
#include "SymharvestLog.h"

#include <chrono>
#include <cstdio>
#include <ctime>

SymharvestLog::SymharvestLog(std::string path) : path_(std::move(path)) {
    const std::string backup = path_ + ".bak";
    // The old backup goes first because rename need not replace an existing target on every
    // platform. Both results are ignored, so a first run without a log passes quietly.
    std::remove(backup.c_str());
    std::rename(path_.c_str(), backup.c_str());
}

std::string SymharvestLog::LinePrefix(int hour, int minute, int second, int millisecond, int year, int month,
                                      int day) {
    // Ordinary values fill 25 characters plus the terminator; snprintf cuts anything longer.
    char text[40];
    std::snprintf(text, sizeof text, "\n%02hu:%02hu:%02hu:%03hu %04hu/%02hu/%02hu ", (unsigned short)hour,
                  (unsigned short)minute, (unsigned short)second, (unsigned short)millisecond, (unsigned short)year,
                  (unsigned short)month, (unsigned short)day);
    return text;
}

void SymharvestLog::Write(const std::string& text) {
    if (!IsOn())
        return;
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const int millisecond =
        int(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    // tm counts years from 1900 and months from 0: December 2026 arrives as 126 and 11.
    std::string line = LinePrefix(local.tm_hour, local.tm_min, local.tm_sec, millisecond, local.tm_year + 1900,
                                  local.tm_mon + 1, local.tm_mday);
    line += text;
    if (FILE* file = std::fopen(path_.c_str(), "a+")) {
        std::fwrite(line.data(), 1, line.size(), file);
        std::fclose(file);
    }
}
