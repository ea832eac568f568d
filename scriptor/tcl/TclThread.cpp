/*
 * Runs a Tcl interpreter on a thread of its own and feeds it command lines queued from other
 * threads. A line leaves the queue in one of three places: CommandLoop while no script runs, Trace
 * (also reached through Async) between the commands of a running script, and Pump while a vwait
 * waits. Output takes the opposite way, from the channel procedure into a locked queue that a
 * posted message announces. A stop is a flag, an event and a script cancel together, since each
 * reaches a different kind of wait. StartUp and CleanUp depend on their order of steps, because
 * other threads may push, cancel or stop meanwhile.
 */
#include "TclThread.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <tcl.h>

#include <algorithm>
#include <cerrno>
#include <mutex>

#include "DbReadBuffer.h"
#include "ForkpChildren.h"
#include "InstanceValueParser.h"
#include "MsgInstanceList.h"
#include "ProgramFolder.h"
#include "ScriptorState.h"
#include "TclCommandTable.h"
#include "TclConsoleMessages.h"

namespace {
// Set for the duration of Run, CleanUp included, so Current gives null on threads that are not
// running a TclThread.
thread_local TclThread* g_currentThread = nullptr;

// Tcl calls the trace only for commands nested up to this level; a script deeper than 20 gets its
// queued lines through Async instead.
constexpr int kTraceLevel = 20;
// Timeout of the blocking read in Input and period of the stdin timer; Input therefore notices a
// stop after at most about 100 ms.
constexpr int kStdinPollMs = 100;
constexpr int kPumpMs = 2;
constexpr int kStdinReadLimit = 1023;
} // namespace

// The channel and trace procedures (Tcl's C calling conventions).
struct TclThreadProcs {
    static TclThread* Self(ClientData data) { return static_cast<TclThread*>(data); }

    // The pipe belongs to the TclThread object, whose destructor closes it, so closing the channel
    // has nothing to release.
    static int Close2(ClientData, Tcl_Interp*, int) { return 0; }
    static int NoInput(ClientData, char*, int, int* errorCode) {
        *errorCode = EINVAL;
        return -1;
    }
    static int NoOutput(ClientData, const char*, int, int* errorCode) {
        *errorCode = EINVAL;
        return -1;
    }
    static int NoHandle(ClientData, int, ClientData*) { return TCL_ERROR; }
    static void NoWatch(ClientData, int) {}

    static int Output(ClientData data, const char* buf, int toWrite, int* errorCode) {
        *errorCode = 0;
        // The queue has no limit, so the write is complete at once and a script never blocks on
        // output. The max keeps a negative length from turning into a huge size_t.
        Self(data)->QueueOutput(std::string(buf, static_cast<size_t>(std::max(toWrite, 0))));
        return toWrite;
    }

    // Blocks until the console wrote something or the thread is stopped.
    static int Input(ClientData data, char* buf, int bufSize, int* errorCode) {
        TclThread* self = Self(data);
        *errorCode = 0;
        // The read end is non-blocking, so the waiting happens in poll, in short slices that let
        // the loop look at the stop flag again. An interrupted poll falls through to the continue
        // below.
        for (;;) {
            if (self->StopRequested() || self->stdinRecord_.readFd < 0) {
                *errorCode = EINTR;
                return -1;
            }
            pollfd p{self->stdinRecord_.readFd, POLLIN, 0};
            const int r = poll(&p, 1, kStdinPollMs);
            if (r < 0 && errno != EINTR) {
                *errorCode = errno;
                return -1;
            }
            if (r <= 0)
                continue;
            const ssize_t n = read(self->stdinRecord_.readFd, buf,
                                   static_cast<size_t>(std::min(bufSize, kStdinReadLimit)));
            if (n > 0) {
                // The counter is signed because WriteStdin adds only after its write: if 5 bytes
                // are read before they are counted, it goes to -5 and then back to 0.
                self->stdinPending_ -= n;
                return static_cast<int>(n);
            }
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            if (n < 0)
                *errorCode = errno;
            // Zero bytes mean end of file to Tcl; an error has put its errno into errorCode above.
            return n == 0 ? 0 : -1;
        }
    }

    static void StdinPoll(ClientData data) {
        TclThread* self = Self(data);
        // The token is spent once its timer has fired; clearing it keeps Watch and CleanUp from
        // deleting it again.
        self->stdinTimer_ = nullptr;
        auto& record = self->stdinRecord_;
        if (record.readFd < 0 || record.watchMask == 0)
            return;
        pollfd p{record.readFd, POLLIN, 0};
        if (poll(&p, 1, 0) > 0) {
            // The reader takes the bytes; the next watch request re-arms.
            Tcl_NotifyChannel(record.channel, record.watchMask);
            return;
        }
        self->stdinTimer_ = Tcl_CreateTimerHandler(kStdinPollMs, StdinPoll, self);
    }

    // The channel gives Tcl no system handle, so readable events are imitated by a timer that
    // polls the pipe. Each call replaces the timer, and a mask without TCL_READABLE leaves none
    // running.
    static void Watch(ClientData data, int mask) {
        TclThread* self = Self(data);
        auto& record = self->stdinRecord_;
        if (record.readFd < 0)
            return;
        if (self->stdinTimer_) {
            Tcl_DeleteTimerHandler(self->stdinTimer_);
            self->stdinTimer_ = nullptr;
        }
        record.watchMask = mask & TCL_READABLE;
        if (record.watchMask)
            self->stdinTimer_ = Tcl_CreateTimerHandler(kStdinPollMs, StdinPoll, self);
    }

    static int Trace(ClientData data, Tcl_Interp*, int, const char*, Tcl_Command, int, Tcl_Obj* const*) {
        TclThread* self = Self(data);
        // RunQueuedLine sets traceReentered_, so the commands of a queued line do not pull the
        // next line into the middle of it: lines run one after another, not nested.
        if (self->StopRequested() || self->traceReentered_)
            return TCL_OK;
        // Input that nobody has read is dropped before the traced command runs, so a gets at this
        // point waits for text the console writes from now on.
        self->DiscardPendingStdin();
        std::string line;
        while (!self->StopRequested() && self->PopCommand(line))
            self->RunQueuedLine(line, TclThread::kWaitHandlerError);
        // The trace reports success even when a queued line failed, since an error code here would
        // abort the script that was only interrupted.
        return TCL_OK;
    }

    // Tcl runs it between instructions once a queued command marked it
    // (interp null: from the event loop, where the queue is served anyway).
    static int Async(ClientData data, Tcl_Interp* interp, int code) {
        TclThread* self = Self(data);
        // trace_ is null during a vwait, where Pump serves the queue, and when the trace is
        // switched off by option. The code passed in is returned unchanged, so the interrupted
        // script carries on with its own outcome.
        if (!interp || interp != self->interp_ || !self->trace_)
            return code;
        Trace(data, interp, 0, nullptr, nullptr, 0, nullptr);
        return code;
    }

    static void Pump(ClientData data) {
        TclThread* self = Self(data);
        self->pumpTimer_ = nullptr;
        if (self->vwaitVariables_.empty())
            return;
        Tcl_Interp* interp = self->interp_;
        // The innermost wait ends; its vwait hands the pump to the next one.
        const std::string variable = self->vwaitVariables_.back();
        auto endWait = [&] { Tcl_SetVar(interp, variable.c_str(), "", TCL_GLOBAL_ONLY); };
        // Ending the wait does not re-arm the pump here; EndVwait does that for the outer wait.
        // With x waiting outside and y inside, this tick sets y, and a later one sets x.
        if (self->StopRequested()) {
            endWait();
            return;
        }
        // Tested on each tick, so a wait also ends when the connection is lost later on. Lines
        // still queued stay there for the trace or the command loop.
        if (!ScriptorState::Instance().connected.load()) {
            self->PrintToConsole(std::string(TclThread::kConnectFirst) + "\r\n");
            endWait();
            return;
        }
        // A line that runs a vwait of its own brings the depth from 1 to 2 and back to 1 before
        // the loop tests it, so the remaining lines are still taken.
        const size_t depth = self->vwaitVariables_.size();
        std::string line;
        while (self->vwaitVariables_.size() == depth && self->PopCommand(line)) {
            self->RunQueuedLine(line, TclThread::kWaitHandlerError);
            // Gives file handlers one turn between two lines without blocking; timer events are
            // not served by this call.
            Tcl_DoOneEvent(TCL_FILE_EVENTS | TCL_DONT_WAIT);
        }
        // A line may have started and ended a vwait of its own, which armed
        // the pump again for this one.
        if (!self->pumpTimer_ && !self->vwaitVariables_.empty())
            self->pumpTimer_ = Tcl_CreateTimerHandler(kPumpMs, Pump, self);
    }
};

namespace {
// The unused direction gets a procedure that fails with EINVAL, and the optional procedures stay
// null through the empty initializer. TCL_CLOSE2PROC in closeProc makes Tcl call close2Proc.
Tcl_ChannelType MakeChannelType(const char* name, bool output) {
    Tcl_ChannelType type{};
    type.typeName = const_cast<char*>(name);
    type.version = TCL_CHANNEL_VERSION_5;
    type.closeProc = TCL_CLOSE2PROC;
    type.close2Proc = TclThreadProcs::Close2;
    type.inputProc = output ? TclThreadProcs::NoInput : TclThreadProcs::Input;
    type.outputProc = output ? TclThreadProcs::Output : TclThreadProcs::NoOutput;
    type.watchProc = output ? TclThreadProcs::NoWatch : TclThreadProcs::Watch;
    type.getHandleProc = TclThreadProcs::NoHandle;
    return type;
}
// Tcl keeps the pointer to a channel type, so both types must outlive the channels. Threads can
// share them because the object itself travels as ClientData.
Tcl_ChannelType g_stdoutType = MakeChannelType("Stdout", true);
Tcl_ChannelType g_stdinType = MakeChannelType("Stdin", false);

// Tcl_FindExecutable sets up the library for the whole process and has to precede the first
// interpreter, whichever thread creates it.
std::once_flag g_tclInit;
} // namespace

namespace {
// Incremented before use, so the first object gets generation 1.
std::atomic<uintptr_t> g_generations{0};
} // namespace

TclThread::TclThread(ReceiverRef console, TclThreadOptions options)
    : console_(std::move(console)), options_(std::move(options)), generation_(++g_generations) {
    // The console pipe lives as long as the object, so that the console may
    // write to it before the thread runs and after it ended.
    if (pipe2(pipe_, O_CLOEXEC) == 0) {
        // Both ends must not block: WriteStdin runs on the console's thread, and
        // DiscardPendingStdin reads until the pipe is empty. O_CLOEXEC above keeps programs that a
        // script starts from inheriting the ends.
        fcntl(pipe_[0], F_SETFL, fcntl(pipe_[0], F_GETFL) | O_NONBLOCK);
        fcntl(pipe_[1], F_SETFL, fcntl(pipe_[1], F_GETFL) | O_NONBLOCK);
    } else {
        // -1 marks a missing pipe: WriteStdin then returns false, Input fails and StartUp shows a
        // message.
        pipe_[0] = pipe_[1] = -1;
    }
}

TclThread::~TclThread() {
    // The thread is joined before the pipe is closed, because a running script may still be
    // polling the read end.
    if (IsStarted()) {
        RequestStop();
        Join();
    }
    for (int& fd : pipe_) {
        if (fd >= 0)
            close(fd);
        fd = -1;
    }
}

TclThread* TclThread::Current() {
    return g_currentThread;
}

TclThread* TclThread::CurrentUnlessStopped() {
    TclThread* thread = g_currentThread;
    return thread && !thread->StopRequested() ? thread : nullptr;
}

TclThread* TclThread::EnterCommand(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[], int words,
                                   const char* usage) {
    TclThread* thread = CurrentUnlessStopped();
    if (thread && objc != words) {
        Tcl_WrongNumArgs(interp, 1, objv, usage);
        return nullptr;
    }
    return thread;
}

bool TclThread::PopCommand(std::string& line) {
    // Most calls (the command trace before every command) find nothing.
    if (commands_.IsEmpty())
        return false;
    // The look above is only a shortcut without the lock; Pop decides, and returns false if the
    // queue was emptied in between. A line pushed just after the look is found by a later call.
    std::lock_guard lock(waitLock_);
    return commands_.Pop(line);
}

void TclThread::ResetCommandCounters() {
    source_ = {};
    waitIdCounter_ = 0;
}

void TclThread::RequestStop() {
    // The flag is set before the event and the cancel, so code woken by either one already sees
    // StopRequested as true.
    stopRequested_.store(true, std::memory_order_release);
    stop_.Set();
    // Pure Tcl code never looks at the stop event: the running script is
    // unwound, so that a stop always ends the thread.
    CancelRunningScript();
}

void TclThread::Stop() {
    RequestStop();
    Join();
}

void TclThread::CancelRunningScript() {
    // CleanUp clears cancelTarget_ under this mutex before it deletes the interpreter, so the
    // pointer stays valid during the call. The unwind flag keeps a catch in the script from
    // holding up the cancel.
    std::lock_guard lock(cancelMutex_);
    if (Tcl_Interp* interp = cancelTarget_.load())
        Tcl_CancelEval(interp, nullptr, nullptr, TCL_CANCEL_UNWIND);
}

void TclThread::PushCommand(std::string line) {
    // The line is queued before the handler is marked, so that Async finds it. Before StartUp
    // creates the handler and after CleanUp deletes it, the line is only queued.
    commands_.Push(std::move(line));
    std::lock_guard lock(asyncMutex_);
    if (async_)
        Tcl_AsyncMark(async_);
}

bool TclThread::WriteStdin(const std::string& text) {
    if (pipe_[1] < 0)
        return false;
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(pipe_[1], text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break; // the pipe is full: no script reads
        done += static_cast<size_t>(n);
    }
    // Only the bytes that went in are counted. With room for 65536 bytes and a text of 70000,
    // 65536 stay in the pipe and the result is false; the rest is not kept. An empty text gives
    // true.
    stdinPending_ += static_cast<int64_t>(done);
    return done == text.size();
}

std::vector<std::string> TclThread::TakeOutput() {
    std::lock_guard lock(outputMutex_);
    std::vector<std::string> taken(std::make_move_iterator(output_.begin()), std::make_move_iterator(output_.end()));
    output_.clear();
    return taken;
}

void TclThread::GetLastSourceError(std::string& file, int& line) const {
    std::lock_guard lock(sourceErrorMutex_);
    file = lastErrorFile_;
    line = lastErrorLine_;
}

void TclThread::AppendResult(const std::string& text) {
    Tcl_AppendResult(interp_, text.c_str(), static_cast<char*>(nullptr));
}

void TclThread::QueueOutput(std::string text) {
    bool wasEmpty;
    {
        // The empty test and the push share one lock, so TakeOutput cannot come between them and
        // leave a text without announcement. The message is posted after the unlock, so a receiver
        // that takes the output at once does not meet a held mutex.
        std::lock_guard lock(outputMutex_);
        wasEmpty = output_.empty();
        output_.push_back(std::move(text));
    }
    // One announcement per batch: the console takes everything queued.
    if (wasEmpty)
        PostMessageTo(console_, TclConsoleMessage::kStdout, generation_);
}

void TclThread::PrintToConsole(const std::string& text) {
    // An empty text becomes a bare "\r\n", since it has no last character to test.
    if (!text.empty() && text.back() == '\n')
        QueueOutput(text);
    else
        QueueOutput(text + "\r\n");
}

void TclThread::PostPrompt() {
    PostMessageTo(console_, TclConsoleMessage::kPrompt, generation_);
}

void TclThread::ShowMessage(const std::string& text) {
    PostMessageTo(console_, TclConsoleMessage::kShowMessage, 0, 0, OwnedPayload::Own(new std::string(text)));
}

void TclThread::ReportSourceError(const std::string& file, int line) {
    {
        // File and line change under one lock, so GetLastSourceError reads a pair that belongs
        // together.
        std::lock_guard lock(sourceErrorMutex_);
        lastErrorFile_ = file;
        lastErrorLine_ = line;
    }
    PostMessageTo(console_, TclConsoleMessage::kShowErrorFile, 0, 0,
                  OwnedPayload::Own(new SourceErrorPayload{file, line}));
}

void TclThread::InstallCommandTrace() {
    // A second call changes nothing. Without the option trace_ stays null, which turns Async off
    // as well: queued lines then wait for the command loop or for a vwait.
    if (!options_.commandTrace || trace_)
        return;
    trace_ = Tcl_CreateObjTrace(interp_, kTraceLevel, TCL_ALLOW_INLINE_COMPILATION, TclThreadProcs::Trace, this,
                                nullptr);
}

void TclThread::RemoveCommandTrace() {
    if (trace_)
        Tcl_DeleteTrace(interp_, trace_);
    trace_ = nullptr;
}

void TclThread::BeginVwait(const std::string& variable) {
    // Only the outermost wait removes the trace, and EndVwait installs it again when the last one
    // has ended, so trace and pump do not both serve the queue.
    if (vwaitVariables_.empty())
        RemoveCommandTrace();
    vwaitVariables_.push_back(variable);
    ArmQueuedCommandPump();
}

void TclThread::EndVwait() {
    DisarmQueuedCommandPump();
    if (!vwaitVariables_.empty())
        vwaitVariables_.pop_back();
    if (vwaitVariables_.empty())
        InstallCommandTrace();
    else
        ArmQueuedCommandPump(); // the outer wait goes on
}

void TclThread::ArmQueuedCommandPump() {
    // The old timer goes first, so at most one pump timer exists however often waits begin and
    // end.
    DisarmQueuedCommandPump();
    pumpTimer_ = Tcl_CreateTimerHandler(kPumpMs, TclThreadProcs::Pump, this);
}

void TclThread::DisarmQueuedCommandPump() {
    if (pumpTimer_)
        Tcl_DeleteTimerHandler(pumpTimer_);
    pumpTimer_ = nullptr;
}

void TclThread::RunQueuedLine(const std::string& line, const char* errorText) {
    // The previous value is kept because calls nest: a queued line may wait in a vwait whose pump
    // runs another line, and the outer line must still be guarded afterwards.
    const bool outer = traceReentered_;
    traceReentered_ = true;
    // Saves result, error information and return options of the interrupted script. The restore
    // also frees the saved state, so each save needs exactly one, after the error text has been
    // read.
    Tcl_InterpState saved = Tcl_SaveInterpState(interp_, TCL_OK);
    // The result of a line that succeeds is dropped, whereas CommandLoop prints it.
    if (Tcl_EvalEx(interp_, line.c_str(), -1, 0) == TCL_ERROR) {
        PrintToConsole(errorText);
        const std::string result = Tcl_GetStringResult(interp_);
        if (!result.empty())
            PrintToConsole(result);
    }
    Tcl_RestoreInterpState(interp_, saved);
    traceReentered_ = outer;
}

void TclThread::DiscardPendingStdin() {
    // The counter spares a system call before each traced command when nothing was written. The
    // read loop ends when the non-blocking pipe runs empty.
    if (stdinPending_.load() <= 0 || stdinRecord_.readFd < 0)
        return;
    char scratch[2048];
    ssize_t n;
    while ((n = read(stdinRecord_.readFd, scratch, sizeof scratch)) > 0)
        stdinPending_ -= n;
}

void TclThread::RecordDirectory() {
    Tcl_DString ds;
    if (Tcl_GetCwd(interp_, &ds)) {
        directory_.assign(Tcl_DStringValue(&ds), static_cast<size_t>(Tcl_DStringLength(&ds)));
        Tcl_DStringFree(&ds);
    } else {
        // Tcl leaves an error message in the result when the folder cannot be read; it must not
        // show up as the result of a line. directory_ keeps its earlier value.
        Tcl_ResetResult(interp_);
    }
}

void TclThread::ReleaseChildren() {
    // They run on independently; each is reaped when it ends.
    for (long pid : children_)
        ForkpChildren::Instance().Release(static_cast<pid_t>(pid));
    children_.clear();
}

void TclThread::CancelAndJoin() {
    if (!IsStarted())
        return;
    // The acquire pairs with the release in Run, so native_ is completely written before it is
    // used. A thread that has not reached Run, or has finished, is only joined.
    if (nativeKnown_.load(std::memory_order_acquire) && !finished_.IsSet())
        pthread_cancel(native_);
    Join();
}

int TclThread::Run() {
    native_ = pthread_self();
    nativeKnown_.store(true, std::memory_order_release);
    g_currentThread = this;
    StartUp();
    CommandLoop();
    CleanUp();
    g_currentThread = nullptr;
    // Set last, so whoever waits for it finds the interpreter deleted and the children released.
    finished_.Set();
    return 0;
}

void TclThread::StartUp() {
    std::call_once(g_tclInit, [] { Tcl_FindExecutable(nullptr); });
    stdinRecord_.readFd = pipe_[0];
    if (pipe_[0] < 0)
        ShowMessage("Create pipe error.");
    // The standard channels of this thread, before the interpreter takes
    // them as its own.
    stdout_ = Tcl_CreateChannel(&g_stdoutType, "stdout", this, TCL_WRITABLE);
    stdin_ = Tcl_CreateChannel(&g_stdinType, "stdin", this, TCL_READABLE);
    stdinRecord_.channel = stdin_;
    if (!stdout_ || !stdin_)
        ShowMessage("Tcl create channel error. Please restart Lumbrix!");
    Tcl_SetStdChannel(stdout_, TCL_STDOUT);
    // Error output shares the stdout channel, so both reach the console in the order they were
    // written.
    Tcl_SetStdChannel(stdout_, TCL_STDERR);
    Tcl_SetStdChannel(stdin_, TCL_STDIN);
    interp_ = Tcl_CreateInterp();
    {
        std::lock_guard lock(cancelMutex_);
        cancelTarget_ = interp_;
    }
    {
        std::lock_guard lock(asyncMutex_);
        async_ = Tcl_AsyncCreate(TclThreadProcs::Async, this);
    }
    // Tcl's own library (clock, parray...); the console works without it.
    if (Tcl_Init(interp_) != TCL_OK)
        Tcl_ResetResult(interp_);
    for (Tcl_Channel channel : {stdout_, stdin_}) {
        if (!channel)
            continue;
        // With line buffering, a text such as that of "puts -nonewline hi" stays in the channel
        // until a flush, which is why CommandLoop and CleanUp flush.
        if (Tcl_SetChannelOption(interp_, channel, "-buffering", "line") != TCL_OK)
            ShowMessage("Tcl_SetChannelOption error. Please restart Lumbrix!");
        // The registration gives the interpreter its reference to the channel; CleanUp gives it
        // back with Tcl_UnregisterChannel.
        Tcl_RegisterChannel(interp_, channel);
    }
    // Has to run before RegisterTclCommands: later it would move whatever commands hold the names
    // after and vwait by then.
    if (Tcl_EvalEx(interp_, "rename after mafter;rename vwait mwait", -1, 0) != TCL_OK)
        ShowMessage("Lumbrix Tcl rename vwait error. Please restart Lumbrix!");
    RegisterTclCommands(interp_);
    if (options_.onInterpReady)
        options_.onInterpReady(interp_);
    StartWaitThread();
    PrintToConsole(kStartText);
    const std::string init = options_.initScript.empty() ? FindProgramFile("Lumbrix_init.tcl") : options_.initScript;
    // A missing or failing start-up script does not end the thread; the user gets a message and
    // the console still becomes ready.
    if (init.empty() || Tcl_EvalFile(interp_, init.c_str()) != TCL_OK)
        ShowMessage("Please source Lumbrix_init.tcl manually, or some commands will not function!");
    Tcl_ResetResult(interp_);
    InstallCommandTrace();
    // Lines pushed before this point are lost, so a sender waits for the ready event or the first
    // prompt.
    commands_.Clear();
    DbReadBuffer::Instance().Clear();
    // Taken after the start-up script, so a cd in it also holds for the first command line.
    RecordDirectory();
    ready_.Set();
    // The first prompt tells the console that lines may come.
    PostPrompt();
}

void TclThread::CommandLoop() {
    for (;;) {
        const int r = commands_.Wait(kInfinite, &stop_);
        if (r == BlockingQueue<std::string>::kStopped) {
            commands_.Clear();
            return;
        }
        if (r != BlockingQueue<std::string>::kItem)
            return;
        std::string line;
        // Wait only reports that an item is there; if none is left when it is popped, the loop
        // waits again.
        if (!PopCommand(line))
            continue;
        // The working folder belongs to the whole process, so another thread may have changed it
        // since the last line; the console's own folder is put back first.
        if (!directory_.empty())
            Tcl_Chdir(directory_.c_str());
        // The return code is not needed: on an error the message is in the result and is printed
        // the same way.
        Tcl_EvalEx(interp_, line.c_str(), -1, 0);
        // What the line printed without a line end comes before its result.
        if (stdout_)
            Tcl_Flush(stdout_);
        const std::string result = Tcl_GetStringResult(interp_);
        if (!result.empty())
            PrintToConsole(result);
        Tcl_ResetResult(interp_);
        // A line that a stop ended gets no prompt: the console that asked
        // for the stop starts a new thread, whose prompt it waits for.
        if (StopRequested()) {
            commands_.Clear();
            return;
        }
        // The folder is kept before the prompt lets the next line come.
        RecordDirectory();
        PostPrompt();
    }
}

void TclThread::StartWaitThread() {
    // Records and waits left over are removed before the new wait thread can see them.
    psRecords_.Clear();
    waitList_->Clear();
    PsRecordHandler handler = options_.onPsRecord;
    if (!handler) // the program's own: match the record against the waits
        handler = [](TclWaitThread& waits, int64_t index) {
            TclWaitList& list = waits.Owner().WaitList();
            list.OnRecordIndex(index);
            waits.RequestPause(list.TakePause());
        };
    waitThread_ = std::make_unique<TclWaitThread>(*this, std::move(handler));
    if (!waitThread_->Start()) {
        // Without the object WaitThreadRunning is false and EndWaitThread does nothing; the
        // console goes on without message waits.
        waitThread_.reset();
        ShowMessage("Create TclWaitThread Fail. Please restart Lumbrix.");
    }
}

void TclThread::EndWaitThread() {
    if (!waitThread_)
        return;
    // The command loop may have ended without a stop (its queue failed):
    // the wait thread ends with this one all the same.
    stop_.Set();
    waitThread_->Join();
    waitThread_.reset();
    // The wait thread uses the list in its handler, so the list is emptied only after the join.
    waitList_->Clear();
    waitList_->StopListening();
}

InstanceValueParser& TclThread::ValueParser() {
    // Created without a lock, so it may be called on the Tcl thread only.
    if (!valueParser_)
        valueParser_ = std::make_unique<InstanceValueParser>(InstanceStores::Instance().msg_inst_list, nullptr, nullptr);
    return *valueParser_;
}

void TclThread::CleanUp() {
    EndWaitThread();
    // The thread's instances and its parser's scanner end with it.
    InstanceStores::Instance().msg_inst_list.DeleteAll();
    if (valueParser_)
        valueParser_->ResetValueScanner();
    // What the script printed without a line end yet reaches the console.
    if (stdout_)
        Tcl_Flush(stdout_);
    RemoveCommandTrace();
    {
        // Under this lock PushCommand cannot mark a handler that is being deleted. Tcl requires
        // the delete on the thread that created the handler, so it happens here and not in the
        // destructor.
        std::lock_guard lock(asyncMutex_);
        Tcl_AsyncDelete(async_);
        async_ = nullptr;
    }
    // The timers carry this object as their data, so both are removed before the interpreter goes.
    DisarmQueuedCommandPump();
    if (stdinTimer_)
        Tcl_DeleteTimerHandler(stdinTimer_);
    stdinTimer_ = nullptr;
    stdinRecord_.watchMask = 0;
    for (Tcl_Channel channel : {stdout_, stdin_}) {
        if (channel && Tcl_UnregisterChannel(interp_, channel) != TCL_OK)
            ShowMessage("Tcl_UnregisterChannel error.");
    }
    {
        // Must come before Tcl_DeleteInterp: a stop from another thread would otherwise cancel an
        // interpreter that no longer exists.
        std::lock_guard lock(cancelMutex_);
        cancelTarget_ = nullptr;
    }
    Tcl_DeleteInterp(interp_);
    interp_ = nullptr;
    // Only the copy used by the channel procedures is cleared; the pipe stays open for the
    // console. A Watch call while Tcl closes the channels then returns early and creates no new
    // timer.
    stdinRecord_.readFd = -1;
    vwaitVariables_.clear();
    ReleaseChildren();
    // The thread's channels, notifier and caches go with it.
    Tcl_FinalizeThread();
    stdout_ = stdin_ = nullptr;
}
