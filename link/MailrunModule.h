#pragma once
// Transport module of the relay service link (connection type 11). Through
// the service's command pipe (MailrunInterface) it enumerates and connects
// the target's debug channels, has the service create up to two DCC pipes for
// commands and one block-ring shared memory (SharedMemoryChannel.h) for the
// trace channels, and switches those channels on. Its receive thread takes
// the queued records out of the shared memory and routes them by trace
// channel: the main channel's records become trace frames through the frame
// queue parser and go to the ring (the splitter reads it with extended
// leads); RAZE side records go to the RAZE files; the other channels' records
// go raw to side files. Commands go out through the DCC pipes. A listener
// thread reads unsolicited messages on a second instance of the command pipe
// and reconnects the channels when the service announces a new session.
//
// Side files, from the RAZE base path B (none while a raw dump is written,
// none without a base path), made at open and kept until close, so that the
// records of every session of a capture land in them:
//   B + "_raze_<n>.bin"  RAZE data (RazeFileSet), every capture
//   B + "_L2Copro.ptd"   the records of the list-3 channels (enable 3)
//   B + "_Fcore.ptd"     the records of trace channel 2 (enables 1 and 2)
//   B + "_QBR.cqbr"      "CQBR", u32 1, the QBR units (enable 2 without enable 1)
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ACriticalSection.h"
#include "AThread.h"
#include "L2CoproQueue.h"
#include "MailrunInterface.h"
#include "MailrunLinkSettings.h"
#include "ModuleThread.h"
#include "RazeFileSet.h"
#include "SharedMemoryChannel.h"

class MailrunModule;
class PrimaryQueueFeeder;

// Watches the second instance of the command pipe for unsolicited messages.
class MailrunCmdPipeListner : public AThread {
public:
    MailrunCmdPipeListner();
    ~MailrunCmdPipeListner() override;

    void Bind(MailrunInterface* listenerInterface, MailrunModule* module);
    // Sets the stop flag and the stop event, then joins the thread.
    void Stop() override;
    // The same without waiting (from the listener's own thread).
    void RequestStop();
    int Run() override;

    // Takes every complete message ('+' up to the first '$') off the front
    // of the pending text, drops bytes that cannot start one, and keeps an
    // incomplete message for more bytes.
    static std::vector<std::string> TakeMessages(std::string& pending);
    // Pending text kept for an unfinished message at most.
    static constexpr size_t kMaxPending = 65536;

private:
    MailrunInterface* interface_ = nullptr;
    MailrunModule* module_ = nullptr;
    std::atomic<bool> stop_{false};
    int stopEvent_ = -1; // eventfd: readable while set
};

class MailrunModule : public ModuleThread {
public:
    static constexpr int kPipeOpenAttempts = 5;
    static constexpr int kSharedMemoryNames = 20;
    static constexpr int kTraceReadTimeoutMs = 1000;

    MailrunModule();
    ~MailrunModule() override;

    void SetDccSettings(const std::string& description1, const std::string& description2,
                        const std::string& pipeName1, const std::string& pipeName2, int blockSize,
                        int queueLength);
    void SetTraceSettings(int enable1, int enable2, int enable3, const std::string& description1,
                          const std::string& description2, const std::string& descriptionList3,
                          const std::string& sharedMemoryName, int blockSize, int queueLength);
    void SetRazeBase(const std::string& path) { razeBase_ = path; }
    // Delays of the service protocol: between pipe open attempts (500 ms),
    // before the second command-pipe instance (1,000 ms) and between DCC
    // write retries (100 ms); shortened by tests.
    void SetDelays(uint32_t pipeRetryMs, uint32_t secondInstanceMs, uint32_t writeRetryMs);

    // Command pipe, DCC pipes, trace channels, then the receive and listener
    // threads: 2; any failure: Close, 1.
    int Open(bool useExistingHandle = false, uint8_t secondArg = 0) override;
    void Close() override;
    // Ends the receive thread and closes the trace client.
    void Stop() override;
    int Run() override;
    // A command frame to DCC pipe 1 (DCC pipe 2 when pipe 1 is not open).
    bool SendFrame(const unsigned char* bytes, const int* length) override;
    bool WriteSecondChannel(const unsigned char* bytes, const int* length);
    // Releases the channels at the service and opens them again (the command
    // pipe instances stay): 2, or 1 after closing the module.
    int Reconnect();

    // State, for the channel and for tests.
    const std::string& DccChannelId(int which) const { return which == 1 ? dccChannelId1_ : dccChannelId2_; }
    int TraceChannelId(int which) const { return which == 1 ? traceChannelId1_ : traceChannelId2_; }
    const std::vector<int>& TraceChannelIds3() const { return traceChannelIds3_; }
    // The shared-memory name in use ("" before the first open).
    const std::string& TraceSharedMemoryName() const { return traceShmName_; }
    const std::string& ConfiguredSharedMemoryName() const { return settings_.traceSharedMemoryName; }
    bool IsDccPipeOpen(int which) const;
    bool IsCommandPipeOpen() const { return cmdPipe_ >= 0; }
    int RazeFileNumber() const { return raze_.Number(); }

private:
    friend class MailrunCmdPipeListner;

    int OpenPipeWithRetry(const std::string& name, MailrunPipeKind kind);
    bool OpenCommandPipe();
    bool IsSessionAlive();
    bool OpenDccPipes();
    bool OpenTraceChannels();
    bool WritePipe(const unsigned char* bytes, const int* length, int which);
    // Marks the DCC pipes changed and wakes a writer waiting to retry (under pipeLock_).
    void PipesChanged();
    // Disconnects and closes the channels at the service (results ignored).
    void ReleaseAtService();
    void CloseDccPipes();
    // Close's steps; the listener is joined only when waitForListener.
    void CloseAll(bool waitForListener);
    void OpenSideFiles();
    void CloseSideFiles();
    void Route(const unsigned char* record, uint32_t length, PrimaryQueueFeeder& feeder);
    static void WriteFrameToRing(void* owner, const uint8_t* bytes, int length);

    std::atomic<bool> stop_{false};
    MailrunCmdPipeListner listener_;
    std::unique_ptr<SharedMemoryClient> trace_;
    int cmdPipe_ = -1;
    int cmdPipeOverlapped_ = -1;
    int dccPipe1_ = -1;
    int dccPipe2_ = -1;
    std::string dccChannelId1_;
    std::string dccChannelId2_;
    // The settings (the shared-memory base name among them) and the name in
    // use: every (re)connect derives its names from the configured base.
    MailrunLinkSettings settings_;
    std::string traceShmName_;
    int traceChannelId1_ = -1;
    int traceChannelId2_ = -1;
    std::vector<int> traceChannelIds3_;
    std::string razeBase_;
    RazeFileSet raze_;
    FILE* l2CoproFile_ = nullptr;
    FILE* fcoreFile_ = nullptr;
    FILE* qbrFile_ = nullptr;
    MailrunInterface command_;
    MailrunInterface listenerInterface_;
    // Guards the DCC pipe handles: a reconnect on the listener's thread
    // closes and reopens them while command threads write. It is held for one
    // send attempt, never across a write retry's delay, so that a writer
    // failing on a broken pipe cannot keep a reconnect or close out.
    ACriticalSection pipeLock_;
    // One frame at a time: a frame's retries go out before the next frame.
    ACriticalSection writeLock_;
    // Counts the closes and replacements of the DCC pipes (changed under
    // pipeLock_ and retryMutex_): a frame whose pipe went away meanwhile
    // fails instead of going on on another pipe, and its retry delay ends.
    uint64_t pipeGeneration_ = 0;
    std::mutex retryMutex_;
    std::condition_variable pipeChanged_;
    uint32_t pipeRetryMs_ = 500;
    uint32_t secondInstanceMs_ = 1000;
    uint32_t writeRetryMs_ = 100;
};
