// The command-list file ("tst_inject_string_template.txt") at a mode start:
// read, parsed (duplicate names found through a hash set) and filled into
// the command bar's sorted name list in one step. 10,000 to 1,000,000 lines;
// the cost per line stays flat (linear, see the fitted complexity).
#include <benchmark/benchmark.h>

#include <QComboBox>
#include <QFont>
#include <QToolBar>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

#include "CCommandBars.h"
#include "CommandBarText.h"

namespace {

// A command list of n lines: module, index, a string and a name; every
// hundredth name repeats an earlier one in other case.
std::string MakeCommandListFile(int64_t n) {
    const std::string path =
        "/tmp/lumbrix_bench_commands_" + std::to_string(::getpid()) + "_" + std::to_string(n) + ".txt";
    std::ofstream out(path, std::ios::binary);
    for (int64_t i = 0; i < n; ++i) {
        const int64_t name = i % 100 == 99 ? i - 50 : i;
        out << "MOD_L" << (i % 37) << ' ' << (i % 256) << " set value " << i << ' '
            << (i % 100 == 99 ? "CMD_" : "cmd_") << ((name * 7919) % 1000003) << '\n';
    }
    return path;
}

struct Bars {
    QToolBar bars[5];
    CCommandBars controls{&bars[0], &bars[1], &bars[2], &bars[3], &bars[4], QFont()};
};

void BM_CommandListParse(benchmark::State& state) {
    const std::string path = MakeCommandListFile(state.range(0));
    std::string text;
    ReadCommandFile(path, text);
    for (auto _ : state) {
        std::vector<std::string> duplicates;
        const CommandList list = ParseCommandList(text, duplicates);
        benchmark::DoNotOptimize(list.names.data());
    }
    std::remove(path.c_str());
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CommandListParse)
    ->RangeMultiplier(10)
    ->Range(10'000, 1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void BM_CommandListLoadIntoBar(benchmark::State& state) {
    const std::string path = MakeCommandListFile(state.range(0));
    for (auto _ : state) {
        Bars bars;
        if (!bars.controls.LoadCommandList(path, false))
            state.SkipWithError("not loaded");
        benchmark::DoNotOptimize(bars.controls.Commands().names.size());
    }
    std::remove(path.c_str());
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CommandListLoadIntoBar)
    ->RangeMultiplier(10)
    ->Range(10'000, 1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

} // namespace
