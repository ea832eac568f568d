// The script console: lines per second from 100,000 puts of a script to the
// console window (and the longest the user-interface thread spent on one
// message, goal under 50 ms), and a 1e6 incr loop with and without the
// command trace that runs queued lines between a script's commands.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <time.h>

#include "CTclDocument.h"
#include "CTclMDISpChild.h"
#include "TclConsoleMessages.h"

namespace {
using Clock = std::chrono::steady_clock;

// The calling thread's processor time in ms.
double ThreadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// The longest single delivery of the user-interface thread: on the clock,
// and in processor time (what is left when a busy machine takes the thread
// off its core).
struct WorstPump {
    double wallMs = 0;
    double cpuMs = 0;
};

// Pumps the program's queue in turns until the console shows its prompt.
WorstPump PumpUntilIdle(CTclDocument& doc) {
    WorstPump worst;
    MessageQueue& queue = MessageQueue::Main();
    while (doc.idle != 1) {
        if (queue.Pending() == 0) {
            std::this_thread::yield();
            continue;
        }
        const auto t0 = Clock::now();
        const double c0 = ThreadCpuMs();
        // One turn, as the program's window pump takes it.
        queue.PumpPending();
        worst.wallMs = std::max(worst.wallMs, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        worst.cpuMs = std::max(worst.cpuMs, ThreadCpuMs() - c0);
    }
    return worst;
}

class PromptCounter : public MessageReceiver {
public:
    explicit PromptCounter(MessageQueue* queue) : MessageReceiver(queue) {}
    ~PromptCounter() override { DetachReceiver(); }
    void OnMessage(WindowMessage& m) override {
        if (m.id == TclConsoleMessage::kPrompt)
            ++prompts;
    }
    int prompts = 0;
};
} // namespace

static void BM_TclPutsToConsoleWindow(benchmark::State& state) {
    const int64_t lines = state.range(0);
    WorstPump worst;
    for (auto _ : state) {
        state.PauseTiming();
        auto doc = std::make_unique<CTclDocument>();
        auto frame = std::make_unique<CTclMDISpChild>(*doc);
        PumpUntilIdle(*doc);
        state.ResumeTiming();
        doc->RunTclCommand("for {set i 0} {$i < " + std::to_string(lines) + "} {incr i} {puts \"line $i\"}", 1, 0);
        const WorstPump run = PumpUntilIdle(*doc);
        worst.wallMs = std::max(worst.wallMs, run.wallMs);
        worst.cpuMs = std::max(worst.cpuMs, run.cpuMs);
        // Stopping the thread and closing the window are not the work measured.
        state.PauseTiming();
        frame.reset();
        doc.reset();
        state.ResumeTiming();
    }
    state.counters["lines_per_s"] =
        benchmark::Counter(static_cast<double>(lines * state.iterations()), benchmark::Counter::kIsRate);
    state.counters["worst_ui_ms"] = worst.wallMs;
    state.counters["worst_ui_cpu_ms"] = worst.cpuMs;
}
BENCHMARK(BM_TclPutsToConsoleWindow)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_TclIncrLoop(benchmark::State& state) {
    MessageQueue queue;
    PromptCounter console(&queue);
    TclThreadOptions options;
    options.commandTrace = state.range(0) != 0;
    TclThread thread(console.Ref(), options);
    thread.Start();
    while (console.prompts < 1)
        queue.WaitAndPump(-1);
    for (auto _ : state) {
        const int want = console.prompts + 1;
        thread.PushCommand("for {set i 0} {$i < 1000000} {incr i} {}");
        while (console.prompts < want)
            queue.WaitAndPump(-1);
    }
    state.counters["incr_per_s"] = benchmark::Counter(1e6 * static_cast<double>(state.iterations()),
                                                      benchmark::Counter::kIsRate);
    state.SetLabel(options.commandTrace ? "with command trace" : "without command trace");
}
BENCHMARK(BM_TclIncrLoop)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
