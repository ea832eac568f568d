#pragma once
// "Symharvest.log": the progress lines of the entry readers. Each log object
// rotates the file at construction (the old log becomes "<path>.bak"); lines
// are appended only while logging is switched on (F5 in the dialog, --log in
// batch mode), each entry on a new line behind the local time and date
// "hh:mm:ss:mmm yyyy/mm/dd ", the file opened and closed for every entry.
#include <atomic>
#include <string>

class SymharvestLog {
public:
    explicit SymharvestLog(std::string path);
    const std::string& Path() const { return path_; }
    // Switched on once, it stays on for the life of the object. The dialog
    // switches it on while a worker thread may be writing.
    void SwitchOn() { on_.store(true, std::memory_order_relaxed); }
    bool IsOn() const { return on_.load(std::memory_order_relaxed); }
    void Write(const std::string& text);

    // "\nhh:mm:ss:mmm yyyy/mm/dd " for a moment in local time.
    static std::string LinePrefix(int hour, int minute, int second, int millisecond, int year, int month, int day);

private:
    std::string path_;
    std::atomic<bool> on_{false};
};
