// The command-list file ("tst_inject_string_template.txt") at a mode start:
// read, parsed (duplicate names found through a hash set) and filled into
// the command bar's sorted name list in one step (read, parse and sort on
// the load's own thread, the fill on this one's event loop). 10,000 to
// 1,000,000 lines, all under the reader's 16 MB limit; the cost per line
// stays flat (linear, see the fitted complexity and us_per_line).
// ui_stall_ms: the longest the user-interface thread went without turning
// its event loop during a load (a 5-ms heartbeat timer's longest gap, the
// call that starts the load included), its own part of the load.
#include <benchmark/benchmark.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QFont>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

#include "CCommandBars.h"
#include "CommandBarText.h"

namespace {

// A name of at most four base-36 digits (values below 36^4).
std::string Base36(int64_t value) {
    static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string text;
    do {
        text.insert(text.begin(), kDigits[value % 36]);
        value /= 36;
    } while (value > 0);
    return text;
}

// A command list of n lines: module, index, a string and a name, at most 16
// bytes a line, so a million lines stay under the reader's limit; every
// hundredth name repeats an earlier one in other case.
std::string MakeCommandListFile(int64_t n) {
    const std::string path =
        "/tmp/lumbrix_bench_commands_" + std::to_string(::getpid()) + "_" + std::to_string(n) + ".txt";
    std::ofstream out(path, std::ios::binary);
    for (int64_t i = 0; i < n; ++i) {
        const int64_t name = i % 100 == 99 ? i - 50 : i;
        out << 'M' << (i % 37) << ' ' << (i % 256) << " s " << (i % 100 == 99 ? 'C' : 'c')
            << Base36((name * 7919) % 1000003) << '\n';
    }
    return path;
}

using Clock = std::chrono::steady_clock;

// Microseconds of wall time per line of the list (the load's work runs on
// a thread of its own: the benchmark's CPU time is this thread's only).
double PerLine(Clock::duration spent, benchmark::IterationCount iterations, int64_t lines) {
    return std::chrono::duration<double, std::micro>(spent).count() /
           (static_cast<double>(iterations) * static_cast<double>(lines));
}

struct Bars {
    QToolBar bars[5];
    CCommandBars controls{&bars[0], &bars[1], &bars[2], &bars[3], &bars[4], QFont()};
};

void BM_CommandListParse(benchmark::State& state) {
    const std::string path = MakeCommandListFile(state.range(0));
    std::string text;
    if (!ReadCommandFile(path, text)) {
        std::remove(path.c_str());
        state.SkipWithError("the list is not read (over the size limit?)");
        return;
    }
    Clock::duration spent{};
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        std::vector<std::string> duplicates;
        const CommandList list = ParseCommandList(text, duplicates);
        benchmark::DoNotOptimize(list.names.data());
        spent += Clock::now() - start;
    }
    std::remove(path.c_str());
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["us_per_line"] = PerLine(spent, state.iterations(), state.range(0));
}
BENCHMARK(BM_CommandListParse)
    ->RangeMultiplier(10)
    ->Range(10'000, 1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void BM_CommandListLoadIntoBar(benchmark::State& state) {
    const std::string path = MakeCommandListFile(state.range(0));
    Clock::duration spent{};
    Clock::duration stall{};
    for (auto _ : state) {
        state.PauseTiming();
        auto bars = std::make_unique<Bars>();
        Clock::time_point beat = Clock::now();
        Clock::duration longest{};
        QTimer heartbeat;
        heartbeat.setInterval(5);
        QObject::connect(&heartbeat, &QTimer::timeout, [&] {
            const Clock::time_point now = Clock::now();
            longest = std::max(longest, now - beat);
            beat = now;
        });
        heartbeat.start();
        state.ResumeTiming();
        const Clock::time_point start = Clock::now();
        beat = start;
        bars->controls.LoadCommandList(path, false);
        while (bars->controls.IsLoadingCommands())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const Clock::time_point end = Clock::now();
        spent += end - start;
        longest = std::max(longest, end - beat);
        stall = std::max(stall, longest);
        if (bars->controls.Commands().names.empty()) {
            state.SkipWithError("not loaded (over the size limit?)");
            break;
        }
        benchmark::DoNotOptimize(bars->controls.Commands().names.size());
        state.PauseTiming();
        heartbeat.stop();
        bars.reset();
        state.ResumeTiming();
    }
    std::remove(path.c_str());
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["us_per_line"] = PerLine(spent, state.iterations(), state.range(0));
    state.counters["ui_stall_ms"] = std::chrono::duration<double, std::milli>(stall).count();
}
BENCHMARK(BM_CommandListLoadIntoBar)
    ->UseRealTime()
    ->RangeMultiplier(10)
    ->Range(10'000, 1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

} // namespace
