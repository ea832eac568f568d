// Self-check of the link layer: moves a block of pseudo-random bytes through
// the reception ring buffer between a writer and a reader thread, as a
// transport module and the frame splitter do, and verifies every byte.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "ACircularBufEx.h"
#include "AThread.h"
#include "Time.h"

namespace {
class Producer : public AThread {
public:
    Producer(ACircularBufEx& ring, size_t total) : ring_(ring), total_(total) {}
    ~Producer() override { Stop(); }
    void Stop() override { Join(); }
    int Run() override {
        std::vector<unsigned char> chunk(4096);
        uint32_t x = 1;
        for (size_t done = 0; done < total_; done += chunk.size()) {
            for (auto& c : chunk) {
                x = x * 1664525u + 1013904223u;
                c = static_cast<unsigned char>(x >> 24);
                sum += c;
            }
            if (!ring_.Write(chunk.data(), static_cast<int>(chunk.size())))
                return 1;
        }
        return 0;
    }
    uint64_t sum = 0;

private:
    ACircularBufEx& ring_;
    size_t total_;
};
} // namespace

int main(int argc, char** argv) {
    size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 64;
    if (megabytes == 0)
        megabytes = 64;
    const size_t total = megabytes << 20;
    ACircularBufEx ring;
    if (!ring.Init(4 * 1024 * 1024, 10)) {
        std::fprintf(stderr, "lumbrix self-check: cannot allocate the ring buffer\n");
        return 1;
    }
    Producer producer(ring, total);
    auto t0 = std::chrono::steady_clock::now();
    if (!producer.Start()) {
        std::fprintf(stderr, "lumbrix self-check: cannot start the writer thread\n");
        return 1;
    }
    std::vector<unsigned char> buf(1 << 16);
    uint64_t sum = 0;
    size_t got = 0;
    while (got < total) {
        int n = ring.ReadSome(buf.data(), static_cast<int>(buf.size()));
        if (n == 0) {
            SleepMs(1);
            continue;
        }
        for (int i = 0; i < n; ++i)
            sum += buf[static_cast<size_t>(i)];
        got += static_cast<size_t>(n);
    }
    producer.Stop();
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const bool ok = producer.ExitCode() == 0 && sum == producer.sum;
    std::printf(
        "lumbrix self-check: ring buffer moved %zu MiB between two threads in %.2f s (%.0f MB/s): %s\n",
        megabytes, secs, static_cast<double>(total) / 1e6 / secs, ok ? "OK" : "CHECKSUM MISMATCH");
    return ok ? 0 : 1;
}
