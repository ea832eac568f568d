#pragma once
// The call record of a fake neighbour service: every call is one line, the
// operation's name followed by its arguments separated by blanks (texts as
// they are, numbers in decimal, bools as true/false, handles the fake gave
// out by their label, other pointers as "null" or "ptr", objects as "&").
// Thread-safe: find-all workers call some services.
//
// A log may forward each line, prefixed, to a parent log, so that a bundle
// of fakes also keeps one record of all calls in order.
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

class FakeCallLog {
public:
    FakeCallLog() = default;
    FakeCallLog(const FakeCallLog&) = delete;
    FakeCallLog& operator=(const FakeCallLog&) = delete;

    template <class... Args> void Record(std::string_view name, const Args&... args) {
        std::string line(name);
        ((line += ' ', line += Text(args)), ...);
        Append(std::move(line));
    }

    std::vector<std::string> Calls() const;
    std::string Last() const;
    // Lines equal to line.
    size_t Count(std::string_view line) const;
    bool Called(std::string_view line) const { return Count(line) > 0; }
    // Lines of calls of that operation (whatever their arguments).
    size_t CountNamed(std::string_view name) const;
    void Clear();

    void ForwardTo(FakeCallLog* parent, std::string prefix);

    // A new handle of type Handle, shown in the log as label followed by a
    // running number ("view1"). Never dereferenced; valid while the log lives.
    template <class Handle> Handle* NewHandle(std::string_view label) {
        return reinterpret_cast<Handle*>(NewToken(label));
    }
    // The label of a handle (empty when it is not one of this log's).
    std::string LabelOf(const void* handle) const;

private:
    template <class T> std::string Text(const T& value) const {
        if constexpr (std::is_same_v<T, bool>)
            return value ? "true" : "false";
        else if constexpr (std::is_enum_v<T>)
            return std::to_string(static_cast<long long>(value));
        else if constexpr (std::is_arithmetic_v<T>)
            return std::to_string(value);
        else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, std::string_view>)
            return std::string(value);
        else if constexpr (std::is_array_v<T>)
            return std::string(value);
        else if constexpr (std::is_same_v<T, const char*> || std::is_same_v<T, char*>)
            return value ? std::string(value) : std::string("null");
        else if constexpr (std::is_null_pointer_v<T>)
            return "null";
        else if constexpr (std::is_pointer_v<T> && std::is_function_v<std::remove_pointer_t<T>>)
            return value ? "fn" : "null";
        else if constexpr (std::is_pointer_v<T>)
            return PointerText(static_cast<const void*>(value));
        else
            return "&";
    }
    std::string PointerText(const void* pointer) const;
    void Append(std::string line);
    void* NewToken(std::string_view label);

    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
    FakeCallLog* parent_ = nullptr;
    std::string prefix_;
    std::vector<std::unique_ptr<char>> tokens_;
    std::map<const void*, std::string> labels_;
    std::map<std::string, int, std::less<>> labelCounts_;
};
