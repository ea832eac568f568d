#pragma once
// "Lumbrix_CopyData.txt" in the program folder: what the remote control was
// asked to do during this run. The first remote-control command of the run
// creates or truncates it, whatever the command holds; it then stays open
// until the program ends. When the folder is unknown or the file cannot be
// made, nothing is logged and the next command tries again. Lines go out at
// once (flushed), so a test bench can read them while the program runs.
// User-interface thread only.
#include <cstdio>
#include <functional>
#include <string>

#include "Time.h"

class RemoteControlLog {
public:
    static constexpr const char* kFileName = "Lumbrix_CopyData.txt";

    // folder: where the file goes ("" when unknown); clock: the local time
    // of a command's arrival. Defaults: the program folder, GetLocalTime.
    RemoteControlLog(std::function<std::string()> folder = {}, std::function<SystemTime()> clock = {});
    ~RemoteControlLog();
    RemoteControlLog(const RemoteControlLog&) = delete;
    RemoteControlLog& operator=(const RemoteControlLog&) = delete;

    // Opens the file unless it is open; true when it is open.
    bool EnsureOpen();
    bool IsOpen() const { return file_ != nullptr; }
    std::string Path() const;

    // Takes the arrival time of a command: the date as MM/DD/YY and the
    // time as HH:MM:SS.
    void Stamp();
    const std::string& Date() const { return date_; }
    const std::string& Time() const { return time_; }

    // Writes the text as it is (nothing while the file is closed).
    void Write(const std::string& text);
    // "<date> <time> " and the text.
    void WriteStamped(const std::string& text);

private:
    std::function<std::string()> folder_;
    std::function<SystemTime()> clock_;
    std::string path_;
    FILE* file_ = nullptr;
    std::string date_;
    std::string time_;
};
