// A pure-Tcl loop (1e6 incr in a procedure): a plain interpreter, as tclsh
// runs it, against the console's Tcl thread with its command trace, in the
// same run; the thread's ratio to the plain interpreter is the figure.
#include <benchmark/benchmark.h>
#include <tcl.h>

#include <memory>
#include <string>

#include "MessageSink.h"
#include "TclConsoleMessages.h"
#include "TclThread.h"

namespace {

constexpr const char* kTclLoop = "proc loop {} { set i 0; while {$i < 1000000} { incr i } }; loop";

void BM_TclLoopPlainInterpreter(benchmark::State& state) {
    Tcl_FindExecutable(nullptr);
    Tcl_Interp* interp = Tcl_CreateInterp();
    for (auto _ : state) {
        if (Tcl_Eval(interp, kTclLoop) != TCL_OK)
            state.SkipWithError(Tcl_GetStringResult(interp));
    }
    Tcl_DeleteInterp(interp);
}
BENCHMARK(BM_TclLoopPlainInterpreter)->Unit(benchmark::kMillisecond)->UseRealTime();

// Counts the prompts of the Tcl thread (one after each line it ran).
class LoopBenchConsole : public MessageReceiver {
public:
    explicit LoopBenchConsole(MessageQueue* queue) : MessageReceiver(queue) {}
    ~LoopBenchConsole() override { DetachReceiver(); }
    void OnMessage(WindowMessage& m) override {
        if (m.id == TclConsoleMessage::kStdout || m.id == TclConsoleMessage::kPrompt) {
            if (thread)
                thread->TakeOutput();
            if (m.id == TclConsoleMessage::kPrompt)
                ++prompts;
        }
    }
    TclThread* thread = nullptr;
    int prompts = 0;
};

void BM_TclLoopConsoleThreadWithTrace(benchmark::State& state) {
    MessageQueue queue;
    LoopBenchConsole console(&queue);
    TclThreadOptions options;
    options.initScript = "/dev/null";
    auto thread = std::make_unique<TclThread>(console.Ref(), std::move(options));
    console.thread = thread.get();
    if (!thread->Start()) {
        state.SkipWithError("the Tcl thread does not start");
        return;
    }
    while (console.prompts < 1)
        queue.WaitAndPump(-1);
    for (auto _ : state) {
        const int before = console.prompts;
        thread->PushCommand(kTclLoop);
        while (console.prompts <= before)
            queue.WaitAndPump(-1);
    }
    thread.reset();
}
BENCHMARK(BM_TclLoopConsoleThreadWithTrace)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
