#pragma once
// The name of a RAZE job (task, interrupt, function, hardware job, source
// mark): one 32-bit number of the process-wide name table, so that a job of
// the millions a log holds carries no string of its own, and two names
// compare by their numbers. A name reads as the std::string it stands for
// (a reference into the table, valid for the life of the process).
//
// The table only grows: a name once made stays. The names of a log are few
// (a RAZE record names its job in at most four bytes; the longer names come
// from the target's database), so the table stays small.
//
// Threads: any; making a name takes the table's lock, reading one does not.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class McuName {
public:
    McuName() = default; // ""
    McuName(std::string_view text) : id_(Intern(text)) {}
    McuName(const std::string& text) : McuName(std::string_view(text)) {}
    McuName(const char* text) : McuName(std::string_view(text)) {}

    const std::string& str() const { return Text(id_); }
    operator const std::string&() const { return Text(id_); }
    const char* c_str() const { return Text(id_).c_str(); }
    size_t size() const { return Text(id_).size(); }
    bool empty() const { return id_ == 0; }
    // The name's number: dense, 0 for "".
    uint32_t Id() const { return id_; }

    friend bool operator==(McuName a, McuName b) { return a.id_ == b.id_; }
    friend bool operator==(McuName a, const std::string& b) { return a.str() == b; }
    friend bool operator==(McuName a, const char* b) { return a.str() == b; }

    // How many names the table holds (every Id() is below it), and the text
    // of a number below that.
    static uint32_t Count();
    static const std::string& NameOf(uint32_t id) { return Text(id); }

private:
    static uint32_t Intern(std::string_view text);
    static const std::string& Text(uint32_t id);

    uint32_t id_ = 0;
};
