/*
 * Writes the remote-control log through one handle that is opened on demand and kept until
 * destruction. Stamp keeps a command's arrival time and WriteStamped puts it before the text, so a
 * command calls Stamp and EnsureOpen before its first line. Without an open file, lines are
 * dropped silently.
 */
#include "RemoteControlLog.h"

#include "ProgramFolder.h"

RemoteControlLog::RemoteControlLog(std::function<std::string()> folder, std::function<SystemTime()> clock)
    : folder_(std::move(folder)), clock_(std::move(clock)) {
    if (!folder_)
        folder_ = [] { return GetProgramFolder(); };
    if (!clock_)
        clock_ = [] { return GetLocalTime(); };
}

RemoteControlLog::~RemoteControlLog() {
    if (file_)
        std::fclose(file_);
}

std::string RemoteControlLog::Path() const {
    const std::string folder = folder_();
    if (folder.empty())
        return {};
    return folder.back() == '/' ? folder + kFileName : folder + "/" + kFileName;
}

bool RemoteControlLog::EnsureOpen() {
    if (file_)
        return true;
    path_ = Path();
    if (path_.empty())
        return false;
    // Created or truncated, read and write.
    file_ = std::fopen(path_.c_str(), "w+");
    return file_ != nullptr;
}

void RemoteControlLog::Stamp() {
    const SystemTime t = clock_();
    char date[16];
    char time[16];
    // The remainders hold each field to two digits whatever the clock gives, so the text fits its
    // buffer: the year 2031 is written as 31.
    std::snprintf(date, sizeof date, "%02u/%02u/%02u", unsigned(t.month % 100), unsigned(t.day % 100),
                  unsigned(t.year % 100));
    std::snprintf(time, sizeof time, "%02u:%02u:%02u", unsigned(t.hour % 100), unsigned(t.minute % 100),
                  unsigned(t.second % 100));
    date_ = date;
    time_ = time;
}

void RemoteControlLog::Write(const std::string& text) {
    if (!file_)
        return;
    std::fwrite(text.data(), 1, text.size(), file_);
    std::fflush(file_);
}

void RemoteControlLog::WriteStamped(const std::string& text) {
    Write(date_ + " " + time_ + " " + text);
}
