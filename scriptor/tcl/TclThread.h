#pragma once
// The Tcl interpreter thread of the script console. It creates a Tcl 8.6
// interpreter, binds its standard channels to the console (output through a
// text queue announced by messages to the console's receiver, input through
// a pipe the console writes), moves Tcl's after and vwait to "mafter" and
// "mwait", registers the program's commands, starts the message-wait thread
// (TclWaitThread), runs "Lumbrix_init.tcl" and then evaluates the command
// lines queued for it until it is stopped. While a script runs, a command
// trace runs queued lines between its commands. The wait thread ends and is
// joined with this one.
//
//   TclThread tcl(consoleView.Ref());
//   tcl.Start();
//   tcl.ReadyEvent().Wait(5000);
//   tcl.PushCommand("puts hi");       // output: kStdout, then kPrompt
//   tcl.RequestStop(); tcl.Join();    // every wait of the thread ends on the stop
//
// The console side (PushCommand, WriteStdin, TakeOutput, RequestStop) and
// OnNewPsRecord may be called from any thread; PrintToConsole and
// ShowMessage from the Tcl and the wait thread (a message box is posted to
// the console, which shows it on the user-interface thread); everything else
// runs on the Tcl thread.
#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "AEvent.h"
#include "AThread.h"
#include "BlockingQueue.h"
#include "MessageSink.h"
#include "MscErrorOutput.h"
#include "ScriptorLockRanks.h"
#include "TclWaitList.h"
#include "TclWaitThread.h"

class InstanceValueParser;
struct Tcl_Interp;
struct Tcl_Obj;
struct Tcl_Channel_;
struct Tcl_Trace_;
struct Tcl_AsyncHandler_;
struct Tcl_TimerToken_;

struct TclThreadOptions {
    // The start-up script; empty: "Lumbrix_init.tcl" looked up in the
    // program folder, then beside the program (never the search path).
    std::string initScript;
    // Called on the Tcl thread once the program's commands are registered
    // (tests add commands of their own).
    std::function<void(Tcl_Interp*)> onInterpReady;
    // Called on the Tcl thread before each wait step of the program's after.
    std::function<void()> onAfterStep;
    // Without the command trace (measurements).
    bool commandTrace = true;
    // What the wait thread does with each new PS record index (the wait
    // list's matching); without one the indices are taken and dropped.
    PsRecordHandler onPsRecord;
};

// What the source command keeps (one per interpreter).
struct SourceState {
    int depth = 0;
    bool reported = false;
    std::string currentScript;
};

class TclThread : public AThread {
public:
    static constexpr const char* kStartText = "\r\nStart TCL Console (with QLN Engine)\r\n";
    static constexpr const char* kWaitHandlerError = "Error in wait handler!!\r\n";
    static constexpr const char* kConnectFirst = "Please connect to the target first!!!";

    explicit TclThread(ReceiverRef console, TclThreadOptions options = {});
    ~TclThread() override; // stops and joins
    TclThread(const TclThread&) = delete;
    TclThread& operator=(const TclThread&) = delete;

    // ------------------------------------------------ any thread
    // Set once the start-up is complete (TclThreadReadyEvent).
    AEvent& ReadyEvent() { return ready_; }
    // TclStopEvent.
    AEvent& StopEvent() { return stop_; }
    // Set when Run has ended (the clean-up is complete).
    AEvent& FinishedEvent() { return finished_; }
    bool StopRequested() const { return stopRequested_.load(std::memory_order_acquire); }
    // Sets the stop event and unwinds the script that runs.
    void RequestStop();
    // A number of its own for every thread object (the wParam of its
    // console messages).
    uintptr_t Generation() const { return generation_; }
    // Cancels the script that runs (Tcl_CancelEval).
    void CancelRunningScript();
    // A command line for the thread (TclCommandQueue).
    void PushCommand(std::string line);
    BlockingQueue<std::string>& CommandQueue() { return commands_; }
    // Bytes for a script that reads standard input (the console pipe).
    // False when the pipe is full (no script reads) or missing.
    bool WriteStdin(const std::string& text);
    // Takes the texts the thread printed (TclOutputQueue), oldest first.
    std::vector<std::string> TakeOutput();
    // The file and line of the last reported source error.
    void GetLastSourceError(std::string& file, int& line) const;
    // The index of a record the PS record store has just taken, for the
    // wait thread (PsRecordIndexQueue).
    void OnNewPsRecord(int64_t recordIndex) { psRecords_.Push(recordIndex); }
    BlockingQueue<int64_t>& PsRecordIndexQueue() { return psRecords_; }
    // TclWaitLock: held by the wait thread while it matches a record, and
    // taken before a command line is popped. Lock order: this lock, then a
    // queue's lock or the wait list's lock, then an instance store's mutex.
    RankedMutex<std::mutex>& WaitLock() { return waitLock_; }
    // The registered message waits of this interpreter.
    TclWaitList& WaitList() { return *waitList_; }
    // TclCancelBlockWaitingEvent and TclReadyToBlockWaitEvent (created set):
    // a script ends an xwait pause early, and may ask the wait thread to
    // wait for it before the next pause.
    AEvent& CancelBlockWaitingEvent() { return cancelBlockWaiting_; }
    AEvent& ReadyToBlockWaitEvent() { return readyToBlockWait_; }
    // Whether the wait thread runs (it ends with the stop event).
    bool WaitThreadRunning() const { return waitThread_ && waitThread_->IsStarted(); }

    void Stop() override;
    int Run() override;
    // Ends a thread that no stop reaches (blocked in a read of a pipe, in a
    // wait for a program run by exec): it is cancelled at its blocking call,
    // unwinding its stack without its clean-up, and joined. For the end of
    // the program's console only.
    void CancelAndJoin();

    // ------------------------------------------------ Tcl thread
    Tcl_Interp* Interp() const { return interp_; }
    // Appends the text to the interpreter result (AppendTclResult).
    void AppendResult(const std::string& text);
    // Queues a text for the console at once; "\r\n" added unless it ends in
    // a line feed (PrintToConsole).
    void PrintToConsole(const std::string& text);
    // Queues text as written (the stdout channel).
    void QueueOutput(std::string text);
    void PostPrompt();
    void ShowMessage(const std::string& text);
    void ReportSourceError(const std::string& file, int line);
    SourceState& Source() { return source_; }
    void InstallCommandTrace();
    void RemoveCommandTrace();
    // vwait: the command trace is off and the queue pump runs while any
    // vwait waits; the pump ends the innermost wait (its variable). Waits
    // nest: when an inner one ends, the pump serves the outer one again.
    void BeginVwait(const std::string& variable);
    void EndVwait();
    size_t VwaitDepth() const { return vwaitVariables_.size(); }
    // Runs one queued line as a handler (trace, pump): its result is kept
    // away from the running script; a failure is printed after errorText.
    void RunQueuedLine(const std::string& line, const char* errorText);
    const TclThreadOptions& Options() const { return options_; }
    // The processes this interpreter started with forkp (pids); they are
    // reaped as they end (ForkpChildren), whether or not the thread runs.
    std::set<long>& Children() { return children_; }

    // Takes the next queued command line under TclWaitLock; false when
    // none is queued.
    bool PopCommand(std::string& line);
    // The wait ids of this interpreter: 1 for its first wait.
    int NextWaitId() { return ++waitIdCounter_; }
    // The source depth and the wait ids back to the start (the command
    // table does this before it registers the commands).
    void ResetCommandCounters();
    // The check-field error file of the running top-level script.
    MscErrorOutput& MscOutput() { return mscOutput_; }
    // The value parser of the instance commands (one per thread, made on
    // first use over the library's message-instance store).
    InstanceValueParser& ValueParser();

    // The thread that runs the calling Tcl command (null elsewhere).
    static TclThread* Current();
    // The same, or null when that thread is asked to stop: the test every
    // program command makes first.
    static TclThread* CurrentUnlessStopped();
    // The start of a command with a fixed word count (the command word
    // included): the thread as CurrentUnlessStopped, or null with the usage
    // text in the result when the count is not words.
    static TclThread* EnterCommand(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[], int words,
                                   const char* usage);

private:
    struct StdinRecord {
        int readFd = -1;
        int watchMask = 0;
        Tcl_Channel_* channel = nullptr;
    };
    friend struct TclThreadProcs;
    void StartUp();
    void CommandLoop();
    void CleanUp();
    void RecordDirectory();
    void DiscardPendingStdin();
    void ArmQueuedCommandPump();
    void DisarmQueuedCommandPump();
    void ReleaseChildren();
    void StartWaitThread();
    void EndWaitThread();

    ReceiverRef console_;
    TclThreadOptions options_;
    AEvent stop_{AEvent::ManualReset, false};
    AEvent ready_{AEvent::ManualReset, false};
    AEvent finished_{AEvent::ManualReset, false};
    std::atomic<bool> stopRequested_{false};
    BlockingQueue<std::string> commands_;
    mutable std::mutex outputMutex_;
    std::deque<std::string> output_;
    mutable std::mutex sourceErrorMutex_;
    std::string lastErrorFile_;
    int lastErrorLine_ = 0;
    int pipe_[2] = {-1, -1};
    std::atomic<int64_t> stdinPending_{0};
    StdinRecord stdinRecord_;
    Tcl_Interp* interp_ = nullptr;
    std::atomic<Tcl_Interp*> cancelTarget_{nullptr};
    std::mutex cancelMutex_;
    Tcl_Channel_* stdout_ = nullptr;
    Tcl_Channel_* stdin_ = nullptr;
    Tcl_Trace_* trace_ = nullptr;
    bool traceReentered_ = false;
    // The command trace leaves the commands Tcl compiles inline (incr, set,
    // while...) to the bytecode, so a pure-Tcl loop runs at full speed; a
    // queued command marks this handler, which Tcl runs between the
    // script's instructions, so queued commands still come between the
    // script's own commands. Marked from any thread under asyncMutex_.
    Tcl_AsyncHandler_* async_ = nullptr;
    std::mutex asyncMutex_;
    std::vector<std::string> vwaitVariables_;
    Tcl_TimerToken_* pumpTimer_ = nullptr;
    Tcl_TimerToken_* stdinTimer_ = nullptr;
    std::string directory_;
    SourceState source_;
    int waitIdCounter_ = 0;
    MscErrorOutput mscOutput_;
    RankedMutex<std::mutex> waitLock_{kTclWaitLockRank, "TclWaitLock"};
    BlockingQueue<int64_t> psRecords_;
    std::unique_ptr<TclWaitList> waitList_ = std::make_unique<TclWaitList>(*this);
    AEvent cancelBlockWaiting_{AEvent::ManualReset, false};
    AEvent readyToBlockWait_{AEvent::ManualReset, true};
    std::unique_ptr<TclWaitThread> waitThread_;
    std::unique_ptr<InstanceValueParser> valueParser_;
    std::set<long> children_;
    const uintptr_t generation_;
    pthread_t native_{};
    std::atomic<bool> nativeKnown_{false};
};
