// Plays the relay Relayon: after a start-up delay (LUMBRIX_RELAY_DELAY_MS,
// default 300) it announces its window "RelayonClassName@Relayon", reports
// every record it takes as "record <dwData> <cbData>" and ends when told to
// close (data word 0x10), after 30 s at the latest.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "PeerListener.h"

int main() {
    const char* report = std::getenv("LUMBRIX_PEER_REPORT");
    if (!report)
        return 2;
    const char* delay = std::getenv("LUMBRIX_RELAY_DELAY_MS");
    // The start-up of a real relay takes a while.
    std::this_thread::sleep_for(std::chrono::milliseconds(delay ? std::atoi(delay) : 300));
    std::mutex mutex;
    std::condition_variable changed;
    bool closing = false;
    auto append = [&](const std::string& line) {
        if (FILE* out = std::fopen(report, "a")) {
            std::fputs((line + "\n").c_str(), out);
            std::fclose(out);
        }
    };
    PeerListener window("RelayonClassName", "Relayon", [&](uint32_t word, const std::vector<uint8_t>& data) {
        std::lock_guard<std::mutex> lock(mutex);
        append("record " + std::to_string(word) + " " + std::to_string(data.size()));
        if (word == 0x10) {
            closing = true;
            changed.notify_all();
        }
        return 1u;
    });
    if (!window.IsListening())
        return 3;
    std::unique_lock<std::mutex> lock(mutex);
    const bool told = changed.wait_for(lock, std::chrono::seconds(30), [&] { return closing; });
    append(told ? "closed" : "timed out");
    return 0;
}
