/*
 * Runs a capture through the relay service: it sets up the channels, receives trace records on one
 * thread and listens for session messages on another. Open makes two command connections, one for
 * commands and one for the listener, then the DCC pipes, the trace shared memory, the side files
 * and the threads. Trace records go from shared memory through Route to the frame queues and the
 * ring or to a side file, while outgoing frames go through WritePipe. A session start message
 * makes the listener thread call Reconnect, which rebuilds channels and receive thread but keeps
 * the command connections. pipeLock_ guards the DCC descriptors, which writers and Reconnect
 * share.
 */
#include "MailrunModule.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <strings.h>

#include "ByteStream.h"
#include "DebugOutput.h"
#include "FrameQueue.h"
#include "QueuedReplay.h"
#include "Time.h"

namespace {
constexpr const char* kSessionStart = "+session_start$";

// A decimal channel id as the service writes it.
bool ParseChannelId(const std::string& text, int& id) {
    uint64_t v = 0;
    // Ids are kept as int, so the range is 0 to INT32_MAX; on failure id stays as it was.
    if (!ParseMailrunDecimal(text, v) || v > static_cast<uint64_t>(INT32_MAX))
        return false;
    id = static_cast<int>(v);
    return true;
}

void CloseFile(FILE*& f) {
    if (f)
        std::fclose(f);
    // Clearing the pointer makes a second close harmless and lets Route see that the file is gone.
    f = nullptr;
}
} // namespace

// ------------------------------------------------------------ listener

MailrunCmdPipeListner::MailrunCmdPipeListner() : stopEvent_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

MailrunCmdPipeListner::~MailrunCmdPipeListner() {
    // The thread polls stopEvent_ and uses both pointers, so it must have ended before they go.
    Stop();
    interface_ = nullptr;
    module_ = nullptr;
    if (stopEvent_ >= 0)
        ::close(stopEvent_);
}

void MailrunCmdPipeListner::Bind(MailrunInterface* listenerInterface, MailrunModule* module) {
    interface_ = listenerInterface;
    module_ = module;
    // A new run: the stop of an earlier one is forgotten (the thread is not running).
    stop_.store(false);
    uint64_t value;
    // A count left in the event would end the new run at its first poll. The event is
    // non-blocking, so this read returns at once when there is none.
    if (stopEvent_ >= 0)
        (void)!::read(stopEvent_, &value, sizeof value);
}

void MailrunCmdPipeListner::RequestStop() {
    // The flag alone would not be noticed, because Run polls without a time limit; the write below
    // wakes it. Nothing is joined here, so the listener's own thread may call this.
    stop_.store(true);
    const uint64_t one = 1;
    if (stopEvent_ >= 0)
        (void)!::write(stopEvent_, &one, sizeof one);
}

void MailrunCmdPipeListner::Stop() {
    RequestStop();
    Join();
}

// Cuts complete messages, each from '+' to '$', off the front of pending and drops bytes that
// precede a '+'. "x+a$+b" yields "+a$" and leaves "+b" for the next read to complete.
std::vector<std::string> MailrunCmdPipeListner::TakeMessages(std::string& pending) {
    std::vector<std::string> messages;
    for (;;) {
        while (!pending.empty() && pending[0] == '+') {
            const size_t end = pending.find('$');
            if (end == std::string::npos)
                break;
            messages.push_back(pending.substr(0, end + 1));
            pending.erase(0, end + 1);
        }
        if (pending.empty())
            break;
        if (pending[0] == '+') {
            // An unfinished message waits for more bytes, within a bound.
            if (pending.size() > kMaxPending)
                pending.clear();
            break;
        }
        const size_t next = pending.find('+');
        pending.erase(0, next == std::string::npos ? pending.size() : next);
    }
    return messages;
}

int MailrunCmdPipeListner::Run() {
    if (!interface_ || !module_)
        return 0;
    // This exchange finishes before the loop starts, so its reply is not taken for unsolicited
    // bytes.
    interface_->SetUnsolicitedMsgLevel("All");
    int pipe = -1;
    interface_->GetPipe(pipe);
    std::string pending;
    bool readable = pipe >= 0;
    char buffer[kMailrunReplySize];
    while (!stop_.load()) {
        // poll skips a negative descriptor. Once the service has closed its end, only the stop
        // event is watched, and the hang-up does not keep waking the loop.
        pollfd p[2] = {{stopEvent_, POLLIN, 0}, {readable ? pipe : -1, POLLIN, 0}};
        if (::poll(p, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (p[0].revents & POLLIN) {
            uint64_t value;
            (void)!::read(stopEvent_, &value, sizeof value);
            stop_.store(true);
            break;
        }
        if (!p[1].revents)
            continue;
        // revents may also mean an error or a hang-up, so the read must not block; it then reports
        // which case it is.
        const ssize_t n = ::recv(pipe, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (n <= 0) {
            // The service closed its end: nothing more will come; wait for the stop.
            readable = false;
            continue;
        }
        pending.append(buffer, static_cast<size_t>(n));
        for (const std::string& m : TakeMessages(pending)) {
            if (strcasecmp(m.c_str(), kSessionStart) == 0)
                module_->Reconnect();
            // A failed Reconnect has asked this thread to stop and closed the pipe read here, so
            // neither the remaining messages nor the descriptor may be used after it.
            if (stop_.load())
                break;
        }
    }
    return 0;
}

// ------------------------------------------------------------ module

MailrunModule::MailrunModule() = default;

MailrunModule::~MailrunModule() {
    Close();
}

void MailrunModule::SetDccSettings(const std::string& description1, const std::string& description2,
                                   const std::string& pipeName1, const std::string& pipeName2, int blockSize,
                                   int queueLength) {
    // Only stores the values; OpenDccPipes reads them at the next Open or Reconnect. Reconnect
    // runs on the listener's thread and no lock guards settings_, so set them before Open.
    settings_.dccDescription1 = description1;
    settings_.dccDescription2 = description2;
    settings_.dccPipeName1 = pipeName1;
    settings_.dccPipeName2 = pipeName2;
    settings_.dccBlockSize = blockSize;
    settings_.dccQueueLength = queueLength;
}

void MailrunModule::SetTraceSettings(int enable1, int enable2, int enable3, const std::string& description1,
                                     const std::string& description2, const std::string& descriptionList3,
                                     const std::string& sharedMemoryName, int blockSize, int queueLength) {
    // The enable flags also steer Route on the receive thread, so they must not change while a
    // capture runs.
    settings_.enable1 = enable1;
    settings_.enable2 = enable2;
    settings_.enable3 = enable3;
    settings_.traceDescription1 = description1;
    settings_.traceDescription2 = description2;
    settings_.traceDescriptionList3 = descriptionList3;
    settings_.traceSharedMemoryName = sharedMemoryName;
    settings_.traceBlockSize = blockSize;
    settings_.traceQueueLength = queueLength;
}

void MailrunModule::SetDelays(uint32_t pipeRetryMs, uint32_t secondInstanceMs, uint32_t writeRetryMs) {
    pipeRetryMs_ = pipeRetryMs;
    secondInstanceMs_ = secondInstanceMs;
    writeRetryMs_ = writeRetryMs;
}

bool MailrunModule::IsDccPipeOpen(int which) const {
    ALockGuard guard(const_cast<ACriticalSection&>(pipeLock_));
    // Every value other than 1 asks for the second pipe.
    return (which == 1 ? dccPipe1_ : dccPipe2_) >= 0;
}

int MailrunModule::OpenPipeWithRetry(const std::string& name, MailrunPipeKind kind) {
    for (int attempt = 0; attempt < kPipeOpenAttempts; ++attempt) {
        // The wait comes between attempts only, so neither the first try nor the final failure is
        // delayed.
        if (attempt > 0)
            SleepMs(pipeRetryMs_);
        const int fd = OpenMailrunPipe(name, kind);
        if (fd >= 0)
            return fd;
    }
    return -1;
}

bool MailrunModule::OpenCommandPipe() {
    cmdPipe_ = OpenPipeWithRetry(kMailrunCommandPipe, MailrunPipeKind::Command);
    if (cmdPipe_ < 0)
        return false;
    command_.SetPipe(cmdPipe_);
    // The listener gets a connection of its own, so its reads cannot take the replies that
    // command_ waits for.
    SleepMs(secondInstanceMs_);
    cmdPipeOverlapped_ = OpenPipeWithRetry(kMailrunCommandPipe, MailrunPipeKind::Command);
    if (cmdPipeOverlapped_ < 0) {
        CloseMailrunPipe(cmdPipe_);
        command_.SetPipe(-1);
        return false;
    }
    listenerInterface_.SetPipe(cmdPipeOverlapped_);
    listener_.Bind(&listenerInterface_, this);
    // The interfaces do not own their descriptors. Each failure path therefore closes the pipe and
    // also resets the interface to -1, or a later command could go to a reused descriptor number.
    if (!IsSessionAlive()) {
        CloseMailrunPipe(cmdPipe_);
        CloseMailrunPipe(cmdPipeOverlapped_);
        command_.SetPipe(-1);
        listenerInterface_.SetPipe(-1);
        return false;
    }
    return true;
}

bool MailrunModule::IsSessionAlive() {
    std::string state;
    return command_.QuerySession(state) && (state == "SESSION_START" || state == "SESSION_RESUME");
}

bool MailrunModule::OpenDccPipes() {
    if (cmdPipe_ < 0)
        return false;
    std::string ignored;
    // Pipes left over from an earlier run.
    if (settings_.enable1)
        command_.Close(settings_.dccPipeName1, true, ignored);
    if (settings_.enable2)
        command_.Close(settings_.dccPipeName2, true, ignored);
    struct Channel {
        int enabled;
        const std::string& description;
        const std::string& pipeName;
        std::string& id;
        int& pipe;
    } channels[] = {
        {settings_.enable1, settings_.dccDescription1, settings_.dccPipeName1, dccChannelId1_, dccPipe1_},
        {settings_.enable2, settings_.dccDescription2, settings_.dccPipeName2, dccChannelId2_, dccPipe2_}};
    for (Channel& c : channels) {
        if (!c.enabled)
            continue;
        // The order is fixed by the data: the enumeration yields the id that connect and pipe
        // creation need, and the socket can be opened only after the service has created the pipe.
        // A failure may leave the first channel open; Open and Reconnect then close everything.
        if (!command_.EnumDccChannel(c.description, c.id) || !command_.ConnectDcc(c.id) ||
            !command_.OpenDccPipe(c.description, c.pipeName, c.id, settings_.dccBlockSize,
                                  settings_.dccQueueLength))
            return false;
        const int fd = OpenMailrunPipe(c.pipeName, MailrunPipeKind::Dcc);
        if (fd < 0)
            return false;
        // The lock is taken only for the swap, so writers do not wait while the service commands
        // run. The generation changes under the same lock as the descriptor.
        ALockGuard guard(pipeLock_);
        CloseMailrunPipe(c.pipe);
        c.pipe = fd;
        PipesChanged();
    }
    return true;
}

bool MailrunModule::OpenTraceChannels() {
    std::string descriptions;
    std::string ids;
    // Keeps descriptions and ids in step, one entry each per channel. The answer must be a decimal
    // id, because Route later compares it with the queue number of a record.
    auto collect = [&](const std::string& description, int& id) {
        std::string answer;
        if (!command_.EnumTraceChannel(description, answer) || !ParseChannelId(answer, id))
            return false;
        descriptions += description + ",";
        ids += answer + ",";
        return true;
    };
    // A reconnect enumerates again, so ids from the previous round must not remain.
    traceChannelIds3_.clear();
    if (settings_.enable1 && !collect(settings_.traceDescription1, traceChannelId1_))
        return false;
    if (settings_.enable2 && !collect(settings_.traceDescription2, traceChannelId2_))
        return false;
    if (settings_.enable3) {
        size_t at = 0;
        // Running up to and including size() covers the last entry, which has no comma after it.
        // Empty entries are skipped: "A,,B" gives A and B, and "A," gives only A.
        while (at <= settings_.traceDescriptionList3.size()) {
            size_t comma = settings_.traceDescriptionList3.find(',', at);
            if (comma == std::string::npos)
                comma = settings_.traceDescriptionList3.size();
            const std::string entry = settings_.traceDescriptionList3.substr(at, comma - at);
            at = comma + 1;
            if (entry.empty())
                continue;
            int id = -1;
            if (!collect(entry, id))
                return false;
            traceChannelIds3_.push_back(id);
        }
    }
    // Drops the comma that collect leaves at the end: "3,5," becomes "3,5".
    if (!descriptions.empty())
        descriptions.pop_back();
    if (!ids.empty())
        ids.pop_back();
    if (!trace_)
        trace_ = std::make_unique<SharedMemoryClient>();
    bool found = false;
    std::string ignored;
    for (int i = 0; i < kSharedMemoryNames && !found; ++i) {
        // Tries the base name with _0, _1 and so on until the service creates the memory and the
        // client can open it.
        const std::string name = settings_.traceSharedMemoryName + "_" + std::to_string(i);
        if (!command_.OpenLosslessSharedMemory(descriptions, name, ids, settings_.traceBlockSize,
                                               settings_.traceQueueLength))
            continue;
        try {
            trace_->Open(name, settings_.traceBlockSize, settings_.traceQueueLength);
            traceShmName_ = name;
            found = true;
        } catch (const SharedMemoryError& e) {
            OutputDebugString(std::string("[MailrunModule] ") + name + ": " + e.what() + "\n");
            // The service made this memory but the client could not open it, so it is given back
            // before the next name is tried.
            command_.Close(name, false, ignored);
        }
    }
    if (!found)
        return false;
    // The channels are switched to online logging only once the shared memory is open on this
    // side.
    if (settings_.enable1 && !command_.Set(std::to_string(traceChannelId1_), "loggingmode=online", ignored))
        return false;
    if (settings_.enable2 && !command_.Set(std::to_string(traceChannelId2_), "loggingmode=online", ignored))
        return false;
    if (settings_.enable3) {
        for (int id : traceChannelIds3_)
            if (!command_.Set(std::to_string(id), "loggingmode=online", ignored))
                return false;
    }
    return true;
}

int MailrunModule::Open(bool /*useExistingHandle*/, uint8_t /*secondArg*/) {
    // An open command pipe counts as running even without a receive thread, so a second Open
    // cannot overwrite live descriptors.
    if (IsStarted() || cmdPipe_ >= 0)
        return kFailed;
    if (!OpenCommandPipe() || !OpenDccPipes() || !OpenTraceChannels()) {
        Close();
        return kFailed;
    }
    // The side files belong to the capture: a reconnect's new receive thread
    // goes on writing them.
    OpenSideFiles();
    // Run would leave its loop at once if the flag of an earlier stop were still set. The receive
    // thread starts before the listener, whose Reconnect stops and restarts it.
    stop_.store(false);
    if (!AThread::Start() || !listener_.Start()) {
        Close();
        return kFailed;
    }
    return kOpened;
}

void MailrunModule::Stop() {
    stop_.store(true);
    if (IsStarted()) {
        // The reader would notice the flag at its next time-out; wake it now.
        if (trace_)
            trace_->Interrupt();
        // The reader is closed only after the join, because the thread may still be using a record
        // that lies in it.
        Join();
        if (trace_)
            trace_->Close();
    }
}

void MailrunModule::ReleaseAtService() {
    // Answers are ignored, since the release goes on whatever the service says. If it no longer
    // replies, the first command costs one time-out and SendCommand refuses the rest at once.
    std::string ignored;
    if (settings_.enable1)
        command_.Disconnect(dccChannelId1_);
    if (settings_.enable2)
        command_.Disconnect(dccChannelId2_);
    if (settings_.enable1)
        command_.Close(settings_.dccPipeName1, false, ignored);
    if (settings_.enable2)
        command_.Close(settings_.dccPipeName2, false, ignored);
    // Before any memory has been opened there is only the configured base name to close.
    command_.Close(traceShmName_.empty() ? settings_.traceSharedMemoryName : traceShmName_, false, ignored);
}

void MailrunModule::PipesChanged() {
    {
        // Call with pipeLock_ held: WritePipe reads the generation under that lock and its wait
        // reads it under retryMutex_, so a change needs both.
        std::lock_guard<std::mutex> guard(retryMutex_);
        ++pipeGeneration_;
    }
    pipeChanged_.notify_all();
}

void MailrunModule::CloseDccPipes() {
    ALockGuard guard(pipeLock_);
    CloseMailrunPipe(dccPipe1_);
    CloseMailrunPipe(dccPipe2_);
    PipesChanged();
}

void MailrunModule::CloseAll(bool waitForListener) {
    // The listener goes first, because a Reconnect under way on its thread could otherwise start
    // the receive thread again after Stop.
    if (waitForListener)
        listener_.Stop();
    else
        listener_.RequestStop();
    Stop();
    // The receive thread writes to these files, so they close only after Stop has joined it.
    CloseSideFiles();
    // The release needs the command pipe, so it comes before that pipe is closed; without one
    // there is nobody to tell.
    if (cmdPipe_ >= 0)
        ReleaseAtService();
    CloseDccPipes();
    CloseMailrunPipe(cmdPipe_);
    command_.SetPipe(-1);
    CloseMailrunPipe(cmdPipeOverlapped_);
    listenerInterface_.SetPipe(-1);
    trace_.reset();
}

void MailrunModule::Close() {
    CloseAll(true);
}

int MailrunModule::Reconnect() {
    // The order matters: end the receive thread, release the old channels while their ids are
    // still known, then drop pipes and memory. The command connections stay open, and the new
    // setup runs over them.
    Stop();
    if (cmdPipe_ >= 0)
        ReleaseAtService();
    CloseDccPipes();
    trace_.reset();
    if (OpenDccPipes() && OpenTraceChannels()) {
        stop_.store(false);
        if (AThread::Start())
            return kOpened;
    }
    // This runs on the listener's thread: the listener is told to stop, not waited for.
    CloseAll(false);
    return kFailed;
}

bool MailrunModule::WritePipe(const unsigned char* bytes, const int* length, int which) {
    if (!length || *length < 0 || (!bytes && *length > 0))
        return false;
    const size_t n = static_cast<size_t>(*length);
    if (n == 0)
        return true;
    // The frame padded with zero bytes to a multiple of four.
    std::vector<unsigned char> padded((n + 3) & ~size_t{3}, 0);
    std::memcpy(padded.data(), bytes, n);
    // Held for the whole frame, retries included, so that frames from two threads cannot mix.
    // pipeLock_ is taken only around each send.
    ALockGuard frame(writeLock_);
    uint64_t generation = 0;
    size_t done = 0;
    for (int retries = 0;;) {
        {
            ALockGuard guard(pipeLock_);
            // The rest of a frame never goes to a pipe opened after its start.
            if (retries == 0)
                generation = pipeGeneration_;
            else if (pipeGeneration_ != generation)
                return false;
            // Channel 1 falls back to the second pipe when the first is not open; channel 2 has no
            // fallback.
            const int fd = which == 2 ? dccPipe2_ : (dccPipe1_ >= 0 ? dccPipe1_ : dccPipe2_);
            if (fd < 0)
                return false;
            const ssize_t w =
                ::send(fd, padded.data() + done, padded.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
            // A short send moves done forward, and the next round sends only the rest. An error
            // counts as no progress and is retried the same way.
            if (w > 0)
                done += static_cast<size_t>(w);
            if (done == padded.size())
                return true;
        }
        // There are at most three sends with two waits between them, and a partial send uses up a
        // try as well. A false result can therefore follow a frame that was partly sent.
        if (++retries == 3)
            return false;
        // The delay passes without the pipe lock; a close or reconnect meanwhile ends it and the frame.
        std::unique_lock<std::mutex> wait(retryMutex_);
        // The condition is tested before waiting, so a change made since pipeLock_ was released is
        // not missed. A true result means the pipes changed.
        if (pipeChanged_.wait_for(wait, std::chrono::milliseconds(writeRetryMs_),
                                  [&] { return pipeGeneration_ != generation; }))
            return false;
    }
}

bool MailrunModule::SendFrame(const unsigned char* bytes, const int* length) {
    return WritePipe(bytes, length, 1);
}

bool MailrunModule::WriteSecondChannel(const unsigned char* bytes, const int* length) {
    return WritePipe(bytes, length, 2);
}

void MailrunModule::WriteFrameToRing(void* owner, const uint8_t* bytes, int length) {
    auto* self = static_cast<MailrunModule*>(owner);
    // Frames are dropped while no ring is set.
    if (self->ring_ && length > 0)
        self->ring_->Write(bytes, length);
}

void MailrunModule::OpenSideFiles() {
    // With a dump running or no base name there are no side files; the pointers stay null and
    // Route skips those writes.
    if (IsDumping() || razeBase_.empty())
        return;
    raze_.Open(razeBase_);
    if (settings_.enable3)
        l2CoproFile_ = std::fopen((razeBase_ + "_L2Copro.ptd").c_str(), "wb");
    // Matches Route: with both channels on, the second goes raw to this file, and with only the
    // second on, it feeds the queues as the main channel would.
    if (settings_.enable1 && settings_.enable2)
        fcoreFile_ = std::fopen((razeBase_ + "_Fcore.ptd").c_str(), "wb");
    if (settings_.enable2 && !settings_.enable1) {
        qbrFile_ = std::fopen((razeBase_ + "_QBR.cqbr").c_str(), "wb");
        if (qbrFile_) {
            // The file starts with eight bytes: the four letters, then 1 as a little-endian word,
            // 01 00 00 00.
            uint8_t head[8] = {'C', 'Q', 'B', 'R'};
            StoreLe32(head + 4, 1);
            std::fwrite(head, 1, sizeof head, qbrFile_);
        }
    }
}

void MailrunModule::CloseSideFiles() {
    raze_.Close(false);
    CloseFile(l2CoproFile_);
    CloseFile(fcoreFile_);
    CloseFile(qbrFile_);
}

void MailrunModule::Route(const unsigned char* record, uint32_t length, PrimaryQueueFeeder& feeder) {
    // This check comes first, because the subtraction below is unsigned and would wrap for a block
    // shorter than the header.
    if (length < static_cast<uint32_t>(kQueuedRecordHeaderSize))
        return;
    const uint32_t payloadLength = LoadLe16(record);
    // A record that claims more than its block holds is dropped.
    if (payloadLength > length - kQueuedRecordHeaderSize)
        return;
    const int queue = record[2];
    const int8_t kind = static_cast<int8_t>(record[3]);
    const uint8_t* payload = record + kQueuedRecordHeaderSize;
    // Files receive the header and the claimed payload; bytes after that in the block are left
    // out.
    const size_t whole = kQueuedRecordHeaderSize + payloadLength;
    // The flag is tested along with the id, because the id of a disabled channel may be left from
    // an earlier run.
    if (queue == traceChannelId1_ && settings_.enable1) {
        feeder.Feed(kind, payload, static_cast<int>(payloadLength));
    } else if (queue == traceChannelId2_ && settings_.enable2) {
        if (!settings_.enable1)
            feeder.Feed(kind, payload, static_cast<int>(payloadLength));
        else if (fcoreFile_)
            std::fwrite(record, 1, whole, fcoreFile_);
    } else if (settings_.enable3 && l2CoproFile_) {
        for (int id : traceChannelIds3_) {
            if (id == queue) {
                std::fwrite(record, 1, whole, l2CoproFile_);
                break;
            }
        }
    }
}

int MailrunModule::Run() {
    if (!trace_)
        return 0;
    // The queues live only as long as this thread, so after a reconnect the new thread starts with
    // empty ones. The side files were opened before it started, as qbrFile_ is handed over here.
    FrameQueueSet set(this, &raze_, qbrFile_, &MailrunModule::WriteFrameToRing, &RazeFileSet::Output,
                      &QueuedReplay::WriteQbr, nullptr);
    PrimaryQueueFeeder feeder(set, this, &MailrunModule::WriteFrameToRing);
    while (!stop_.load()) {
        uint32_t length = 0;
        // The time limit brings the loop back to the stop_ test when no records arrive; a null
        // record needs no Release.
        const unsigned char* record = trace_->Read(kTraceReadTimeoutMs, &length);
        if (!record)
            continue;
        // Relaxed order is enough for a plain count that publishes no other data.
        receivedBytes_.fetch_add(length, std::memory_order_relaxed);
        if (IsDumping()) {
            WriteDump(record, length);
            if (!forwardWhileDumping_) {
                // Each record is released exactly once, here or after Route, and must not be
                // touched afterwards.
                trace_->Release();
                continue;
            }
        }
        Route(record, length, feeder);
        trace_->Release();
    }
    set.DeleteQueues();
    return 0;
}
