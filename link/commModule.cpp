/*
 * Opens a receive channel over one of several transports, or replays a dump file through the same
 * frame splitter, and can also join several dump files into one. On the live path a maker builds
 * the transport module, RunModule starts it writing into ring_, and StartSplitter then runs
 * splitter_ on that ring and its callbacks. A replay puts ReplaySource in the ring's place and
 * blocks the caller until the dump ends or Stop is called. channelLock_ serialises starting and
 * stopping, while moduleLock_ guards the module pointer. Where both are needed, channelLock_ is
 * taken first.
 */
#include "commModule.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <mutex>

#include "ADBModule.h"
#include "ByteStream.h"
#include "DebugOutput.h"
#include "IPCModule.h"
#include "MailrunModule.h"
#include "MainFrameMessages.h"
#include "RecordTime.h"
#include "Rs232Module.h"
#include "UsbModule.h"

namespace {

// Module mode 1 alone sets the last constructor argument. Mode 2 makes no difference here and
// takes effect in RunModule, through SetDumpLock.
std::unique_ptr<ModuleThread> MakeSerialModule(const TransportRequest& r) {
    return std::make_unique<Rs232Module>(r.portNumber, r.baudRate, r.moduleMode == 1);
}

std::unique_ptr<ModuleThread> MakeSharedMemoryModule(const TransportRequest& r) {
    return CreateSharedMemoryModule(r.linkName);
}

std::unique_ptr<ModuleThread> MakeMailrunModule(const TransportRequest& r) {
    auto m = std::make_unique<MailrunModule>();
    // The settings are optional in a request. CreateModule always points them at mailrun_, but a
    // request built without them leaves the module with its own defaults.
    if (r.mailrun) {
        const MailrunLinkSettings& s = *r.mailrun;
        m->SetDccSettings(s.dccDescription1, s.dccDescription2, s.dccPipeName1, s.dccPipeName2,
                          s.dccBlockSize, s.dccQueueLength);
        m->SetTraceSettings(s.enable1, s.enable2, s.enable3, s.traceDescription1, s.traceDescription2,
                            s.traceDescriptionList3, s.traceSharedMemoryName, s.traceBlockSize,
                            s.traceQueueLength);
    }
    m->SetRazeBase(r.razeBasePath);
    return m;
}

std::unique_ptr<ModuleThread> MakeUsbModule(const TransportRequest& r) {
    return std::make_unique<USBModule>(r.usbFirst, r.usbSecond);
}

// Guards both the registered makers and the current set. The mutex is not recursive, so
// Registered, BuiltInMakers and Current leave the locking to their callers.
std::mutex& MakersLock() {
    static std::mutex m;
    return m;
}

// The registered relay-service and USB makers.
TransportMakers& Registered() {
    static TransportMakers makers;
    return makers;
}

// A registered relay-service or USB maker wins over the one in this file, and a null registration
// falls back to it. MakersLock must be held.
TransportMakers BuiltInMakers() {
    TransportMakers m;
    m.serial = &MakeSerialModule;
    m.sharedMemory = &MakeSharedMemoryModule;
    m.mailrun = Registered().mailrun ? Registered().mailrun : &MakeMailrunModule;
    m.usb = Registered().usb ? Registered().usb : &MakeUsbModule;
    return m;
}

// The first call fills the set from BuiltInMakers, so makers registered before that are already
// included. MakersLock must be held.
TransportMakers& Current() {
    static TransportMakers makers = BuiltInMakers();
    return makers;
}

// Every stat failure counts as absent, for example a directory that cannot be searched, and not
// only a missing file.
bool FileExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// Appends the whole of one file to out; false on any read or write failure.
bool AppendFile(std::FILE* out, const std::string& name) {
    std::FILE* in = std::fopen(name.c_str(), "rb");
    if (!in)
        return false;
    unsigned char chunk[4096];
    bool ok = true;
    for (;;) {
        const size_t n = std::fread(chunk, 1, sizeof chunk, in);
        if (n > 0 && std::fwrite(chunk, 1, n, out) != n) {
            ok = false;
            break;
        }
        // A short read means end of file or an error, and ferror tells them apart. A file of 10000
        // bytes is read as 4096, 4096 and 1808. One of exactly 4096 needs a second read that
        // returns 0, and an empty file succeeds with nothing written.
        if (n < sizeof chunk) {
            ok = !std::ferror(in);
            break;
        }
    }
    std::fclose(in);
    return ok;
}

} // namespace

// Built afresh on each call, so it shows the registered makers but not a set installed with
// SetTransportMakers.
TransportMakers DefaultTransportMakers() {
    std::lock_guard<std::mutex> lock(MakersLock());
    return BuiltInMakers();
}

// Replaces the whole set and returns the former one, so that a caller can put it back later. Null
// entries are accepted, and starting such a transport then fails.
TransportMakers SetTransportMakers(const TransportMakers& makers) {
    std::lock_guard<std::mutex> lock(MakersLock());
    TransportMakers previous = Current();
    Current() = makers;
    return previous;
}

TransportMakers CurrentTransportMakers() {
    std::lock_guard<std::mutex> lock(MakersLock());
    return Current();
}

// Passing null restores the built-in maker. The current set changes at once as well, which
// overrides a mailrun maker installed through SetTransportMakers, while its other entries stay as
// they are.
void RegisterMailrunModuleMaker(TransportMaker maker) {
    std::lock_guard<std::mutex> lock(MakersLock());
    Registered().mailrun = maker;
    Current().mailrun = BuiltInMakers().mailrun;
}

void RegisterUsbModuleMaker(TransportMaker maker) {
    std::lock_guard<std::mutex> lock(MakersLock());
    Registered().usb = maker;
    Current().usb = BuiltInMakers().usb;
}

// The replay buffer as the splitter's source: once the dump is exhausted and
// the splitter asks for more, every byte handed out has been split, so the
// run ends there and the waiting replay is released.
class commModule::ReplaySource : public BufBase {
public:
    ReplaySource(DumpFileBuf& dump, commFrame& splitter, AEvent& ended)
        : dump_(dump), splitter_(splitter), ended_(ended) {}
    int ReadSome(unsigned char* dest, int maxCount) override {
        const int n = dump_.ReadSome(dest, maxCount);
        // Zero bytes alone do not end the run, since the dump must also report its end. The stop
        // flag is raised before the event, so the splitter is already due to leave its loop when
        // StartReplay wakes up.
        if (n == 0 && dump_.IsEof()) {
            splitter_.RequestStop();
            ended_.Set();
        }
        return n;
    }
    // Passes on the time the dump gives for its last read, from which the splitter derives the
    // receive time of each frame.
    FileTime LastReadTime() const override { return dump_.LastReadTime(); }

private:
    DumpFileBuf& dump_;
    commFrame& splitter_;
    AEvent& ended_;
};

commModule::commModule() = default;

// The splitter thread must be joined and the module closed before the members they use are
// destroyed.
commModule::~commModule() {
    Stop();
}

// Only stores the values. MakeMailrunModule hands them to the next module it builds, so a module
// that is already running does not see a change.
void commModule::SetDccSettings(const std::string& description1, const std::string& description2,
                                const std::string& pipeName1, const std::string& pipeName2, int blockSize,
                                int queueLength) {
    mailrun_.dccDescription1 = description1;
    mailrun_.dccDescription2 = description2;
    mailrun_.dccPipeName1 = pipeName1;
    mailrun_.dccPipeName2 = pipeName2;
    mailrun_.dccBlockSize = blockSize;
    mailrun_.dccQueueLength = queueLength;
}

// Like the DCC settings, these must be stored before StartMailrun to have an effect on that run.
void commModule::SetTraceSettings(int enable1, int enable2, int enable3, const std::string& description1,
                                  const std::string& description2, const std::string& descriptionList3,
                                  const std::string& sharedMemoryName, int blockSize, int queueLength) {
    mailrun_.enable1 = enable1;
    mailrun_.enable2 = enable2;
    mailrun_.enable3 = enable3;
    mailrun_.traceDescription1 = description1;
    mailrun_.traceDescription2 = description2;
    mailrun_.traceDescriptionList3 = descriptionList3;
    mailrun_.traceSharedMemoryName = sharedMemoryName;
    mailrun_.traceBlockSize = blockSize;
    mailrun_.traceQueueLength = queueLength;
}

void commModule::SetModule(std::unique_ptr<ModuleThread> module) {
    // Declared outside the locked block, so the former module is destroyed after moduleLock_ is
    // released and its destructor does not hold up senders.
    std::unique_ptr<ModuleThread> old;
    {
        ALockGuard guard(moduleLock_);
        old = std::move(module_);
        module_ = std::move(module);
        // hasModule_ and the optional startedFlag_ mirror module_ and change under the same lock.
        // Code that moves module_ must update both.
        hasModule_.store(module_ != nullptr, std::memory_order_release);
        if (startedFlag_)
            *startedFlag_ = module_ != nullptr;
    }
}

// The lock covers only the read of the pointer. The channel keeps ownership, so the result is
// valid only until the module is stopped, replaced or detached.
ModuleThread* commModule::GetModule() const {
    ALockGuard guard(moduleLock_);
    return module_.get();
}

// Runs with channelLock_ held by the caller. The ring is prepared first because the module is
// given it as the place for received bytes. If the start fails, the ring is reset and the module
// removed, so the channel is free for another attempt.
int commModule::RunModule(std::unique_ptr<ModuleThread> module, int ringSize, const DumpOptions& dump,
                          bool useExistingHandle, uint8_t secondOpenArg, int connectionType, int moduleMode) {
    if (!module)
        return kFailed;
    if (!ring_.Init(ringSize, kRingPollMs))
        return kFailed;
    module->SetDumpLock(moduleMode == 2);
    // The raw pointer stays usable after the move because module_ now owns the object, and
    // channelLock_ keeps Stop and DetachModule from taking it away during Start.
    ModuleThread* m = module.get();
    SetModule(std::move(module));
    const int result = m->Start(&ring_, dump.forwardWhileDumping, dump.dumpOn, dump.fileName,
                                useExistingHandle, secondOpenArg, connectionType);
    if (result == ModuleThread::kOpened)
        return kRunning;
    ring_.Reset();
    SetModule(nullptr);
    // Only a transport that opened without synchronisation reports 0.
    return result == kNoSync ? kNoSync : kFailed;
}

int commModule::CreateModule(int connectionType, int portNumber, int baudRate, const DumpOptions& dump,
                             bool useExistingHandle, uint8_t secondOpenArg, const std::string& razeBasePath,
                             const std::string& linkName, int moduleMode) {
    ALockGuard guard(channelLock_);
    // The check and the creation happen under one hold of channelLock_, so two simultaneous starts
    // cannot both find the channel free.
    if (HasModule() || IsReplaying())
        return kFailed;
    const TransportMakers makers = CurrentTransportMakers();
    TransportMaker maker = nullptr;
    switch (connectionType) {
    case kConnectSerial:
    case kConnectDecoderOnly7:
        maker = makers.serial;
        break;
    case kConnectSimulator:
    case kConnectSplit:
    case kConnectKiva:
        maker = makers.sharedMemory;
        break;
    case kConnectMailrun:
        maker = makers.mailrun;
        break;
    default:
        return kFailed;
    }
    // A set installed by SetTransportMakers may have no maker for this transport.
    if (!maker)
        return kFailed;
    TransportRequest request;
    request.connectionType = connectionType;
    request.portNumber = portNumber;
    request.baudRate = baudRate;
    request.moduleMode = moduleMode;
    request.linkName = linkName;
    request.razeBasePath = razeBasePath;
    request.mailrun = &mailrun_;
    std::unique_ptr<ModuleThread> module;
    // A maker may throw, for instance when memory runs out. The exception becomes kFailed here,
    // and nothing needs undoing because neither the ring nor module_ has been touched yet. A maker
    // that returns null is caught in RunModule.
    try {
        module = maker(request);
    } catch (...) {
        return kFailed;
    }
    return RunModule(std::move(module), kRingSize, dump, useExistingHandle, secondOpenArg, connectionType,
                     moduleMode);
}

// The module is already open when this runs, so a failed splitter start has to close it again.
// Stop takes channelLock_ itself, which is why the callers release that lock before they get here.
int commModule::StartSplitter(BufBase* source, const FrameCallbacks& c, uint8_t escapeMode,
                              bool l1DeliveryOff, bool extendedLeads) {
    if (splitter_.Start(source, c.l1Frame, c.l1Error, c.l1Context, c.psFrame, c.psError, c.psContext,
                        escapeMode, l1DeliveryOff, extendedLeads))
        return kRunning;
    Stop();
    return kFailed;
}

int commModule::StartSerial(const FrameCallbacks& callbacks, int portNumber, int baudRate,
                            bool useExistingHandle, uint8_t flowControlMode, const DumpOptions& dump,
                            bool l1DeliveryOff, int moduleMode) {
    // Without any frame callback the port only carries commands.
    const bool frames = callbacks.Any();
    // Both connection types use the serial maker, but the chosen type is also passed to the
    // module's Start. Without callbacks the module mode is forced to 0, so neither mode 1 nor the
    // dump lock of mode 2 applies. The flow-control mode serves twice, as the module's second open
    // argument and as the splitter's escape mode.
    const int r = CreateModule(frames ? kConnectSerial : kConnectDecoderOnly7, portNumber, baudRate, dump,
                               useExistingHandle, flowControlMode, std::string(), std::string(),
                               frames ? moduleMode : 0);
    if (r != kRunning)
        return r;
    return StartSplitter(&ring_, callbacks, flowControlMode, l1DeliveryOff, false);
}

int commModule::StartByName(int connectionType, const FrameCallbacks& callbacks, const DumpOptions& dump,
                            bool useExistingHandle, uint8_t escapeMode, bool l1DeliveryOff,
                            int ipcWriteTimeoutMs, const std::string& linkName) {
    // The shared-memory maker uses only the link name. The port number 1 and the rate 115200
    // matter only if the connection type selects the serial maker.
    const int r = CreateModule(connectionType, 1, 115200, dump, useExistingHandle, escapeMode, std::string(),
                               linkName, 0);
    if (r != kRunning)
        return r;
    // Has to follow CreateModule, because the timeout is set on the live module object and is not
    // stored in the channel.
    SetIpcWriteTimeout(ipcWriteTimeoutMs);
    return StartSplitter(&ring_, callbacks, escapeMode, l1DeliveryOff, false);
}

int commModule::StartMailrun(const FrameCallbacks& callbacks, const DumpOptions& dump, bool l1DeliveryOff,
                             const std::string& razeBasePath) {
    const int r = CreateModule(kConnectMailrun, 0, 0, dump, false, 0, razeBasePath, std::string(), 0);
    if (r != kRunning)
        return r;
    // Escape mode 0 with the extended lead bytes turned on. The other live transports start the
    // splitter with them off.
    return StartSplitter(&ring_, callbacks, 0, l1DeliveryOff, true);
}

// Does the work of CreateModule itself because the request carries device objects and the ring has
// its own size. The module is started with the serial connection type.
int commModule::StartUsb(const FrameCallbacks& callbacks, UsbDeviceObject* firstDevice,
                         UsbDeviceObject* secondDevice, bool useExistingHandle, const DumpOptions& dump,
                         bool l1DeliveryOff) {
    {
        ALockGuard guard(channelLock_);
        if (HasModule() || IsReplaying())
            return kFailed;
        const TransportMaker maker = CurrentTransportMakers().usb;
        if (!maker)
            return kFailed;
        TransportRequest request;
        request.usbFirst = firstDevice;
        request.usbSecond = secondDevice;
        std::unique_ptr<ModuleThread> module;
        try {
            module = maker(request);
        } catch (...) {
            return kFailed;
        }
        const int r =
            RunModule(std::move(module), kUsbRingSize, dump, useExistingHandle, 0, kConnectSerial, 0);
        if (r != kRunning)
            return r;
    }
    return StartSplitter(&ring_, callbacks, 0, l1DeliveryOff, false);
}

// Only takes ownership: the ring is not prepared, and neither the module nor the splitter is
// started. When the result is false, the module passed in is destroyed along with the parameter.
bool commModule::AttachModule(std::unique_ptr<ModuleThread> module) {
    ALockGuard guard(channelLock_);
    if (!module || HasModule())
        return false;
    SetModule(std::move(module));
    return true;
}

// Hands the module to the caller without closing it, or returns null when there is none. The ring
// and the splitter are left as they are.
std::unique_ptr<ModuleThread> commModule::DetachModule() {
    ALockGuard guard(channelLock_);
    std::unique_ptr<ModuleThread> module;
    {
        ALockGuard inner(moduleLock_);
        module = std::move(module_);
        hasModule_.store(false, std::memory_order_release);
        if (startedFlag_)
            *startedFlag_ = false;
    }
    return module;
}

bool commModule::Send(const unsigned char* bytes, int length) {
    ALockGuard guard(moduleLock_);
    // SendFrame gets the address of the local copy of length, so a value it writes there does not
    // reach the caller. Holding moduleLock_ for the whole call keeps Stop from closing the module
    // in the middle of a frame.
    return module_ && module_->SendFrame(bytes, &length);
}

void commModule::ResumeIfStalled() {
    ALockGuard guard(moduleLock_);
    if (module_)
        module_->ResumeIfStalled();
}

int commModule::Reopen(int portNumber) {
    ALockGuard guard(moduleLock_);
    return module_ ? module_->Reopen(portNumber) : kFailed;
}

void commModule::SetIpcWriteTimeout(int ms) {
    ALockGuard guard(moduleLock_);
    // The cast gives null both for an empty channel and for other kinds of module, and the call
    // then does nothing.
    if (auto* ipc = dynamic_cast<IPCModule*>(module_.get()))
        ipc->SetWriteTimeout(ms);
}

uint32_t commModule::ReceivedBytes() const {
    ALockGuard guard(moduleLock_);
    return module_ ? module_->ReceivedBytes() : 0;
}

void commModule::Stop() {
    ALockGuard guard(channelLock_);
    StopLocked();
}

// Expects channelLock_ to be held, and also works on a channel that is idle or only partly
// started. Since the splitter is joined under that lock, a frame callback that waited for
// channelLock_ would block the stop for good. A callback may still call Send, because moduleLock_
// is taken only after the join.
void commModule::StopLocked() {
    // Wakes a StartReplay that is waiting. It then needs channelLock_ to go on, so it continues
    // only after this stop has finished.
    replayEnded_.Set();
    ring_.Reset();
    splitter_.Detach();
    // Must come after Detach, since until the join the splitter thread may still be reading from
    // replay_ through ReplaySource.
    replay_.Reset();
    // Lives until the end of the method, so the module is closed under moduleLock_ but destroyed
    // after that lock is released.
    std::unique_ptr<ModuleThread> module;
    {
        ALockGuard guard(moduleLock_);
        module = std::move(module_);
        hasModule_.store(false, std::memory_order_release);
        if (startedFlag_)
            *startedFlag_ = false;
        // Closed while the lock keeps senders out of the closing module.
        if (module)
            module->CloseAndEndDump();
    }
}

// Runs the whole replay before it returns, so kRunning here means that the replay started and has
// since ended, either at the end of the dump or through Stop.
int commModule::StartReplay(const FrameCallbacks& callbacks, const std::string& path, uint8_t escapeMode,
                            int segment, const QueuedReplayOptions& queued) {
    {
        ALockGuard guard(channelLock_);
        if (HasModule() || IsReplaying())
            return kFailed;
        std::FILE* probe = std::fopen(path.c_str(), "rb");
        if (!probe)
            return kFailed;
        std::fclose(probe);
        // StopLocked leaves the event set even when no replay was running, and the wait below
        // would then return at once. The reset has to come before the splitter starts, or the end
        // of a very short dump could be wiped out.
        replayEnded_.Reset();
        // A path with ".ptd" in it is opened as a queued replay and also turns on the extended
        // lead bytes in the splitter. Other paths use the segment argument and the splitter's
        // escape-mode slot, while the queued options are ignored.
        const bool isQueued = path.find(".ptd") != std::string::npos;
        const bool opened = isQueued
                                ? replay_.OpenQueued(path, queued.primaryIsMdarm, queued.secondaryEnabled,
                                                     queued.l2CoproEnabled, queued.l2CoproQueueNames)
                                : replay_.Open(path, splitter_.EscapeModeSlot(), segment);
        if (!opened) {
            replay_.Reset();
            return kFailed;
        }
        // Replacing the source of an earlier replay is possible here because that replay ended
        // with Detach, after which the splitter no longer refers to it.
        replaySource_ = std::make_unique<ReplaySource>(replay_, splitter_, replayEnded_);
        if (!splitter_.Start(replaySource_.get(), callbacks.l1Frame, callbacks.l1Error, callbacks.l1Context,
                             callbacks.psFrame, callbacks.psError, callbacks.psContext, escapeMode, false,
                             isQueued)) {
            // channelLock_ is already held, hence StopLocked and not Stop.
            StopLocked();
            return kFailed;
        }
        replaying_.store(true, std::memory_order_release);
    }
    // Set by the source once the splitter has taken the last byte, or by Stop.
    replayEnded_.Wait();
    {
        ALockGuard guard(channelLock_);
        // Joins the splitter: the last frames are delivered before the replay ends.
        splitter_.Detach();
        replay_.Reset();
        // Cleared only here and not in StopLocked, so after a Stop the channel still counts as
        // replaying until this thread has finished its cleanup.
        replaying_.store(false, std::memory_order_release);
    }
    // These are globals shared beyond this channel. They are cleared after the splitter has been
    // joined, so that no late frame can set them again and the replay's times do not carry over
    // into the next run.
    RecordTimeOverride = 0;
    DumpStartTime = 0;
    FirstFrameStamp = 0;
    LastDerivedTime = 0;
    TheFrameTimeBase.useFirstPair = false;
    PostToMainWindow(UM_PARSE_PROGRESS, 0, -1);
    return kRunning;
}

// Joins the dumps into one file that takes the name of the first. The result starts with the
// number 13, the file count and a table of count + 1 offsets, followed by the sources byte for
// byte in the given order. Until the rename every failure leaves the sources untouched. Fewer than
// two names succeed with nothing done.
bool commModule::IntegrateDmpFile(const std::vector<std::string>& names) {
    if (names.size() < 2)
        return true;
    const std::string& first = names.front();
    const size_t dot = first.find_last_of('.');
    // "run/a.dmp" gives "run/a_Integrate_0.dmp". The new file lies beside the first source, which
    // the later rename relies on, because rename does not work across file systems.
    const std::string base = dot == std::string::npos ? first : first.substr(0, dot);
    std::string outName;
    std::FILE* out = nullptr;
    for (int i = 0; i < 10000 && !out; ++i) {
        std::string candidate = base + "_Integrate_" + std::to_string(i) + ".dmp";
        if (FileExists(candidate))
            continue;
        // Exclusive creation: a file made meanwhile by someone else is never overwritten.
        out = std::fopen(candidate.c_str(), "wbx");
        // If the file exists now, someone else created it after the check above, and the next
        // number is tried. If it still does not exist, the creation failed for another reason,
        // such as a read-only directory, and more numbers would not help.
        if (!out && FileExists(candidate))
            continue;
        if (!out)
            return false;
        outName = std::move(candidate);
    }
    if (!out)
        return false;
    // Closes the output and deletes it, so it may be used only while out is open. The steps from
    // the final fclose onwards clean up by themselves.
    auto fail = [&](const char* text) {
        if (text)
            OutputDebugString(text);
        std::fclose(out);
        std::remove(outName.c_str());
        return false;
    };

    const uint32_t count = static_cast<uint32_t>(names.size());
    std::vector<uint8_t> header;
    ByteWriter w(&header);
    w.U32(13);
    w.U32(count);
    // Zeros hold the place of the table until the offsets are known. The extra slot is for the end
    // of the last file. Three sources give 8 + 4 * 8 = 40 header bytes.
    for (uint32_t i = 0; i <= count; ++i)
        w.U64(0);
    if (std::fwrite(header.data(), 1, header.size(), out) != header.size())
        return fail(nullptr);
    std::vector<uint64_t> table;
    table.reserve(count + 1);
    for (const std::string& name : names) {
        const long long at = ftello(out);
        if (at < 0)
            return fail("[commModule::IntegrateDmpFile] fail to seek\n");
        // Each entry is the offset at which a source begins. With three sources of 100, 50 and 0
        // bytes the table becomes 40, 140, 190 and, from the end position below, 190. The size of
        // a source is the next entry minus its own, and an empty one repeats the offset.
        table.push_back(static_cast<uint64_t>(at));
        if (!AppendFile(out, name))
            return fail(nullptr);
    }
    const long long end = ftello(out);
    if (end < 0)
        return fail("[commModule::IntegrateDmpFile] fail to seek\n");
    table.push_back(static_cast<uint64_t>(end));
    std::vector<uint8_t> slots;
    ByteWriter s(&slots);
    for (uint64_t v : table)
        s.U64(v);
    // Offset 8 skips the two 32-bit numbers and lands on the first placeholder. The table has
    // exactly as many slots as were reserved, so no source data is overwritten.
    if (fseeko(out, 8, SEEK_SET) != 0)
        return fail("[commModule::IntegrateDmpFile] fail to seek\n");
    if (std::fwrite(slots.data(), 1, slots.size(), out) != slots.size() || std::fflush(out) != 0)
        return fail(nullptr);
    // Buffered data may fail to reach the disk as late as the close, so its result is checked
    // before any source is replaced. The stream is gone even when fclose fails, so the fail helper
    // must not close it a second time.
    if (std::fclose(out) != 0) {
        std::remove(outName.c_str());
        return false;
    }
    // The joined file replaces the first source in one step; only then do the
    // other sources go, so a failure never leaves the data in no file at all.
    if (std::rename(outName.c_str(), first.c_str()) != 0) {
        std::remove(outName.c_str());
        return false;
    }
    // A later name may be the first file under another spelling ("./a.dmp"):
    // that entry is now the joined file and stays.
    struct stat joined;
    // Without the identity of the joined file the loop below could delete it, so the other sources
    // are kept. The join itself has succeeded, hence true.
    if (::stat(first.c_str(), &joined) != 0)
        return true;
    for (size_t i = 1; i < names.size(); ++i) {
        struct stat st;
        // Device and inode together identify a file whatever its spelling. lstat looks at a
        // symbolic link itself, so a link that points to the joined file is removed while its
        // target stays.
        if (::lstat(names[i].c_str(), &st) == 0 && st.st_dev == joined.st_dev && st.st_ino == joined.st_ino)
            continue;
        // The result is not checked: a source that cannot be deleted stays on disk and the join
        // still counts as done.
        std::remove(names[i].c_str());
    }
    return true;
}
