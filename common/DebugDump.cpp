/*
 * Recognises a keyword in a stream of typed characters and opens or closes one process-wide dump
 * file with it. The hook, the writer, the query and the reset share a single DumpState and touch
 * it only under its mutex. Text is accepted only between a completed "start" and the next "stop"
 * or reset.
 */
#include "DebugDump.h"

#include <cstdio>
#include <mutex>

#include "CommonHelpers.h"
#include "ProgramFolder.h"

namespace {

struct DumpState {
    std::mutex mutex;
    FILE* file = nullptr;
    size_t matched = 0;
};

DumpState& State() {
    static DumpState state;
    return state;
}

constexpr char kCaption[] = "Lumbrix";

} // namespace

std::string DebugDumpPath() {
    return ProgramFilePath("Lumbrix.dmp");
}

void DebugDumpKeyHook(char c) {
    DumpState& s = State();
    const char* message = nullptr;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        const std::string_view word = s.file ? "stop" : "start";
        // matched stays below the word's length because it returns to 0 on completion. The letter
        // "s" occurs once in either word, so retrying only the first letter suffices: "stastart"
        // still matches.
        if (c == word[s.matched])
            ++s.matched;
        else
            s.matched = c == word[0] ? 1 : 0;
        if (s.matched < word.size())
            return;
        s.matched = 0;
        if (s.file) {
            std::fclose(s.file);
            s.file = nullptr;
            message = "Stop to dump.";
        } else {
            message = "Start to dump.";
            s.file = std::fopen(DebugDumpPath().c_str(), "wb");
        }
    }
    // Shown after the lock is released, so an open box cannot hold up writers.
    ShowCommonMessageBox(message, kCaption);
}

bool IsDebugDumpOpen() {
    DumpState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.file != nullptr;
}

bool DebugDumpWrite(std::string_view text) {
    DumpState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.file)
        return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), s.file) == text.size();
    // Flushed per call, so the text does not wait in the stdio buffer.
    std::fflush(s.file);
    return ok;
}

void ResetDebugDump() {
    DumpState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.file)
        std::fclose(s.file);
    s.file = nullptr;
    s.matched = 0;
}
