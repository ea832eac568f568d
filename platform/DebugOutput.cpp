/*
 * Passes each text to the installed sink, or to stderr when the environment asks for it. One
 * non-recursive mutex is held while the sink runs, so a sink must not call either function here.
 */
#include "DebugOutput.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {
std::mutex& SinkLock() {
    static std::mutex m;
    return m;
}
std::function<void(std::string_view)>& Sink() {
    static std::function<void(std::string_view)> sink;
    return sink;
}
} // namespace

void OutputDebugString(std::string_view text) {
    std::lock_guard<std::mutex> lock(SinkLock());
    if (Sink()) {
        Sink()(text);
        return;
    }
    // Read once, at the first call without a sink.
    static const bool enabled = std::getenv("LUMBRIX_DEBUG") != nullptr;
    if (enabled) {
        std::fwrite(text.data(), 1, text.size(), stderr);
        if (text.empty() || text.back() != '\n')
            std::fputc('\n', stderr);
    }
}

void SetDebugOutputSink(std::function<void(std::string_view)> sink) {
    std::lock_guard<std::mutex> lock(SinkLock());
    Sink() = std::move(sink);
}
