// Ring buffer between a writer and a reader thread, checked by checksum.
// range(2) = 1: every chunk is written with a receive time of its own (a time
// mark per chunk, the worst case of a transport whose clock moves on between
// any two chunks).
#include <benchmark/benchmark.h>

#include <thread>
#include <vector>

#include "ACircularBufEx.h"
#include "Time.h"

static void BM_RingBufferTwoThreads(benchmark::State& state) {
    const size_t total = static_cast<size_t>(state.range(0)) << 20;
    const int chunk = static_cast<int>(state.range(1));
    const bool timed = state.range(2) != 0;
    std::vector<unsigned char> src(static_cast<size_t>(chunk));
    for (size_t i = 0; i < src.size(); ++i)
        src[i] = static_cast<unsigned char>(i * 7 + 3);
    uint64_t expect = 0;
    for (size_t done = 0; done < total; done += static_cast<size_t>(chunk))
        for (unsigned char c : src)
            expect += c;
    for (auto _ : state) {
        ACircularBufEx ring;
        ring.Init(4 * 1024 * 1024, 10);
        std::thread writer([&] {
            FileTime t = 1;
            for (size_t done = 0; done < total; done += static_cast<size_t>(chunk))
                ring.Write(src.data(), chunk, timed ? t++ : 0);
        });
        std::vector<unsigned char> buf(1 << 16);
        uint64_t sum = 0;
        size_t got = 0;
        while (got < total) {
            int n = ring.ReadSome(buf.data(), static_cast<int>(buf.size()));
            if (n == 0) {
                SleepMs(1); // the splitter's own poll on an empty source
                continue;
            }
            for (int i = 0; i < n; ++i)
                sum += buf[static_cast<size_t>(i)];
            got += static_cast<size_t>(n);
        }
        writer.join();
        if (sum != expect)
            state.SkipWithError("checksum mismatch");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(total));
}
BENCHMARK(BM_RingBufferTwoThreads)
    ->Args({256, 4096, 0})
    ->Args({256, 65536, 0})
    ->Args({256, 4096, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
