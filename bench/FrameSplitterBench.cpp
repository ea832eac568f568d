// The frame splitter on a large synthetic stream: every frame kind, escapes in
// every place, embedded L1 frames and garbage between frames. Reports MB/s,
// frames/s and heap allocations per frame (counted by this program's
// operator new).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <vector>
#include <cstdlib>
#include <new>

#include "BenchAllocations.h"
#include "FrameEncoder.h"
#include "L1Statistics.h"
#include "PSStatistics.h"
#include "TargetCapability.h"
#include "commFrame.h"

// ---- allocation counter of the benchmark program. The replaced operators
// pair malloc with free, which GCC cannot see through.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
std::atomic<uint64_t> g_allocations{0};
}
uint64_t BenchAllocationCount() {
    return g_allocations.load(std::memory_order_relaxed);
}
void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
#pragma GCC diagnostic pop

namespace {
struct Counts {
    uint64_t frames = 0;
    uint64_t bytes = 0;
    uint64_t errors = 0;
};
void OnL1(const uint8_t*, int n, void* c) {
    auto* k = static_cast<Counts*>(c);
    ++k->frames;
    k->bytes += static_cast<uint64_t>(n);
}
void OnPs(const uint8_t*, const uint8_t*, int n, void* c) {
    OnL1(nullptr, n, c);
}
void OnAsm(const uint8_t*, int n, void* c) {
    OnL1(nullptr, n, c);
}
void OnError(const std::string&, void* c) {
    ++static_cast<Counts*>(c)->errors;
}

// A deterministic mix of about `size` bytes; `frames` receives the number of
// deliveries it holds.
Bytes MakeMix(size_t size, uint64_t& frames) {
    const FrameEncoder enc(2);
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    auto payload = [&](size_t n) {
        Bytes p(n);
        for (auto& b : p)
            b = static_cast<uint8_t>(next());
        return p;
    };
    static const uint8_t kGarbage[] = {0x00, 0x01, 0x20, 0x33, 0x7F, 0x80, 0xC2, 0xFE};
    Bytes out;
    out.reserve(size + 70000);
    frames = 0;
    for (int i = 0; out.size() < size; ++i) {
        Bytes f;
        const size_t n = 16 + next() % 480;
        switch (i % 9) {
        case 0:
            f = enc.L1Frame(payload(n));
            break;
        case 1:
            f = enc.PsFrame(0x60, payload(n));
            break;
        case 2: { // a PS frame carrying an L1 frame inside
            f = enc.PsFrame(0x61, payload(n));
            const Bytes l1 = enc.L1Frame(payload(24));
            f.insert(f.begin() + 6, l1.begin(), l1.end());
            ++frames;
            break;
        }
        case 3:
            f = enc.L1FrameNoCheck(payload(n));
            break;
        case 4:
            f = FrameEncoder::ShortPsFrame(0x94, payload(n % 256), true);
            break;
        case 5:
            f = FrameEncoder::LongPsFrame(0xB0, payload(n * 4), true, 1, 2);
            break;
        case 6:
            f = FrameEncoder::ShortPsFrame(0x97, payload(n % 256), false);
            break;
        case 7:
            f = FrameEncoder::LongPsFrame(0xD8, payload(n), false);
            break;
        default: {
            Bytes r = payload(11);
            r[0] = (i & 16) ? 0xC2 : 0xC3;
            f = FrameEncoder::AsmRecord(r);
            break;
        }
        }
        ++frames;
        out.insert(out.end(), f.begin(), f.end());
        for (uint32_t g = next() % 4; g > 0; --g)
            out.push_back(kGarbage[next() % sizeof kGarbage]);
    }
    return out;
}

const Bytes& Mix(uint64_t& frames) {
    static uint64_t mixFrames = 0;
    static const Bytes mix = MakeMix(64u << 20, mixFrames);
    frames = mixFrames;
    return mix;
}

// Seconds to memcpy the mix in chunks of `chunk` bytes: the best of five.
double MemcpySeconds(const Bytes& mix, size_t chunk) {
    std::vector<uint8_t> to(chunk);
    double best = 0;
    for (int round = 0; round < 5; ++round) {
        const auto start = std::chrono::steady_clock::now();
        for (size_t at = 0; at < mix.size(); at += chunk) {
            std::memcpy(to.data(), mix.data() + at, std::min(chunk, mix.size() - at));
            benchmark::ClobberMemory();
        }
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (round == 0 || s < best)
            best = s;
    }
    return best;
}

// range(0): size of the source's answers; range(1): bus-monitor detection.
// Besides MB/s the counters give memcpy's MB/s on the same buffer in chunks
// of the same size, measured in the same run, and the splitter's share of it.
void BM_FrameSplitter(benchmark::State& state) {
    uint64_t expectedFrames = 0;
    const Bytes& mix = Mix(expectedFrames);
    TargetCapability capability;
    capability.Set(TargetCapability::kL1NoCheckSumEnabled);
    capability.Set(TargetCapability::kPsNoCheckSumEnabled);
    capability.Set(TargetCapability::kTarskEnabled);
    L1Statistics l1Stats;
    PSStatistics psStats;
    commFrame frame;
    frame.SetCapability(&capability);
    frame.SetStatistics(&l1Stats, &psStats);
    Counts counts;
    frame.SetAsmOutputs(state.range(1) != 0, &OnAsm, nullptr, &counts, nullptr, nullptr, nullptr);
    FrameStreamSource source(mix, {static_cast<int>(state.range(0))});
    source.SetOnEnd([&frame] { frame.RequestStop(); });

    uint64_t allocations = 0;
    uint64_t frames = 0;
    double splitSeconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        counts = {};
        source.Rewind();
        frame.Setup(&source, &OnL1, &OnError, &counts, &OnPs, &OnError, &counts, 2, false, false);
        const uint64_t before = BenchAllocationCount();
        frame.Run();
        allocations += BenchAllocationCount() - before;
        splitSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        frames += counts.frames;
        if (counts.errors || counts.frames != expectedFrames)
            state.SkipWithError("the mix did not split cleanly");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * mix.size()));
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    state.counters["allocs/frame"] =
        frames ? static_cast<double>(allocations) / static_cast<double>(frames) : 0.0;
    const double memcpyRate = static_cast<double>(mix.size()) / MemcpySeconds(mix, static_cast<size_t>(state.range(0)));
    const double splitRate = static_cast<double>(state.iterations()) * static_cast<double>(mix.size()) / splitSeconds;
    state.counters["memcpy_MB/s"] = memcpyRate / 1e6;
    state.counters["split_MB/s"] = splitRate / 1e6;
    state.counters["of_memcpy"] = splitRate / memcpyRate;
}
} // namespace

// The reference of the splitter's figure: memcpy of the same mixed stream,
// in chunks of range(0) bytes (as the splitter's source answers).
void BM_FrameSplitterMemcpyReference(benchmark::State& state) {
    uint64_t frames = 0;
    const Bytes& mix = Mix(frames);
    const size_t chunk = static_cast<size_t>(state.range(0));
    std::vector<uint8_t> to(chunk);
    for (auto _ : state) {
        for (size_t at = 0; at < mix.size(); at += chunk) {
            std::memcpy(to.data(), mix.data() + at, std::min(chunk, mix.size() - at));
            benchmark::ClobberMemory();
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * mix.size()));
}
BENCHMARK(BM_FrameSplitterMemcpyReference)->Arg(65536)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK(BM_FrameSplitter)
    ->Args({65536, 0})
    ->Args({4096, 0})
    ->Args({65536, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
