// The reception channel: transport factory, starts, sending, the stop order,
// replay to the end of the file, and the joining of dump files.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <mutex>
#include <thread>

#include "ADBModule.h"
#include "AEvent.h"
#include "ByteStream.h"
#include "FakeTransports.h"
#include "FrameEncoder.h"
#include "IPCModule.h"
#include "MailrunModule.h"
#include "MainFrameMessages.h"
#include "MainWindowSpy.h"
#include "RecordTime.h"
#include "Rs232Module.h"
#include "TempDir.h"
#include "UsbModule.h"
#include "commModule.h"

namespace {

// Frames the splitter delivered, in order ("L1 <hex>" / "PS <type> <hex>").
struct Delivered {
    // Guards both vectors: the splitter's callbacks push into them while the test thread reads.
    std::mutex lock;
    std::vector<std::string> frames;
    std::vector<std::string> errors;
    // Only a wake-up hint. Several Set calls may merge into one, so a waiter has to look at the
    // frame count again after each wake.
    AEvent changed{AEvent::AutoReset};
    size_t Count() {
        std::lock_guard<std::mutex> g(lock);
        return frames.size();
    }
    // Returns a copy made under the lock, so a test can compare it while further frames are still
    // arriving.
    std::vector<std::string> Frames() {
        std::lock_guard<std::mutex> g(lock);
        return frames;
    }
    // Waits until n frames arrived (bounded far beyond what a loaded machine
    // needs: a fault shows as a failure, not a hang).
    bool WaitFor(size_t n) {
        // The count is tested before each wait, so frames that arrived earlier need no signal, and
        // the 50 ms slices bound the cost of a missed one. More than n frames also count as
        // success.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (Count() < n && std::chrono::steady_clock::now() < deadline)
            changed.Wait(50);
        return Count() >= n;
    }

    // Two upper-case digits per byte without separators: {0x42, 0x11} gives "4211", and n = 0
    // gives an empty string. The buffer holds two digits and the terminator.
    static std::string Hex(const uint8_t* p, int n) {
        std::string s;
        char b[4];
        for (int i = 0; i < n; ++i) {
            std::snprintf(b, sizeof b, "%02X", p[i]);
            s += b;
        }
        return s;
    }
    // The callbacks are plain function pointers, so the Delivered object travels through ctx. The
    // inner block drops the lock before Set, so the woken waiter does not run straight into a lock
    // that is still held.
    static void OnL1(const uint8_t* p, int n, void* ctx) {
        auto* d = static_cast<Delivered*>(ctx);
        {
            std::lock_guard<std::mutex> g(d->lock);
            d->frames.push_back("L1 " + Hex(p, n));
        }
        d->changed.Set();
    }
    // Only the first byte at type is recorded; type 0x60 with payload 55 5A 01 becomes "PS 60
    // 555A01".
    static void OnPs(const uint8_t* type, const uint8_t* p, int n, void* ctx) {
        auto* d = static_cast<Delivered*>(ctx);
        {
            std::lock_guard<std::mutex> g(d->lock);
            d->frames.push_back("PS " + Hex(type, 1) + " " + Hex(p, n));
        }
        d->changed.Set();
    }
    // Does not signal changed: WaitFor counts frames only, so an error would wake it for nothing.
    static void OnError(const std::string& text, void* ctx) {
        auto* d = static_cast<Delivered*>(ctx);
        std::lock_guard<std::mutex> g(d->lock);
        d->errors.push_back(text);
    }
    // Both halves share the same context, so L1 and PS frames land in one list and their relative
    // order can be checked.
    FrameCallbacks Callbacks() { return {&OnL1, &OnError, this, &OnPs, &OnError, this}; }
    FrameCallbacks L1Only() { return {&OnL1, &OnError, this, nullptr, nullptr, nullptr}; }
};

// Formats an expected payload with the same routine the callbacks use, so the two sides cannot
// differ in notation.
std::string Text(const Bytes& b) {
    return Delivered::Hex(b.data(), static_cast<int>(b.size()));
}

// ------------------------------------------------------------ the factory

struct FactoryCase {
    // One row per connection type. kind is compared only when made is true; the {} in the other
    // rows is a filler.
    int type;
    const char* linkName;
    bool made;
    FakeTransportKind kind;
};

// Covers types 0 to 12 plus one value beyond each end. A type that yields a module returns 2, the
// others return 1 and must not even reach a transport maker.
TEST(commModuleFactory, ModuleByConnectionType) {
    const FactoryCase cases[] = {
        {0, "", true, FakeTransportKind::Serial},
        {1, "SIM", true, FakeTransportKind::SharedMemory},
        {2, "", false, {}},
        {3, "", false, {}},
        {4, "", false, {}},
        {5, "", false, {}},
        {6, "", false, {}},
        {7, "", true, FakeTransportKind::Serial},
        {8, "X", true, FakeTransportKind::SharedMemory},
        {9, "", false, {}},
        {10, "", false, {}},
        {11, "", true, FakeTransportKind::Mailrun},
        {12, "KIVA", true, FakeTransportKind::SharedMemory},
        {-1, "", false, {}},
        {13, "", false, {}},
    };
    for (const auto& c : cases) {
        // A new scope for each row, so records[0] below is the request of this row and not of an
        // earlier one.
        FakeTransportScope fakes;
        commModule channel;
        const int r = channel.CreateModule(c.type, 3, 57600, {}, false, 2, "/raze", c.linkName, 0);
        EXPECT_EQ(r, c.made ? 2 : 1) << c.type;
        EXPECT_EQ(channel.HasModule(), c.made) << c.type;
        // Has to be an ASSERT: records[0] is read next and would be out of range on an empty list.
        ASSERT_EQ(fakes.records.size(), c.made ? 1u : 0u) << c.type;
        if (c.made) {
            const FakeTransportRecord& rec = fakes.records[0];
            EXPECT_EQ(rec.kind, c.kind) << c.type;
            EXPECT_EQ(rec.request.connectionType, c.type);
            EXPECT_EQ(rec.request.portNumber, 3);
            EXPECT_EQ(rec.request.baudRate, 57600);
            EXPECT_EQ(rec.request.linkName, c.linkName);
            EXPECT_EQ(rec.request.razeBasePath, "/raze");
            // Compares addresses: the request points at the channel's own settings object, so the
            // transport sees what was set on the channel and not a copy.
            EXPECT_EQ(rec.request.mailrun, &channel.MailrunSettings());
            FakeTransport* m = FakeOf(channel);
            ASSERT_NE(m, nullptr);
            EXPECT_TRUE(m->opened);
            EXPECT_EQ(m->openArg, 2);
            EXPECT_EQ(m->ConnectionType(), c.type);
        }
        channel.Stop();
        EXPECT_FALSE(channel.HasModule());
    }
}

// The start results seen here are 2 for a running link, and 1 or 0 passed on from the transport's
// open. In both failing cases the module must be gone afterwards, or the next start would be
// refused as a second one.
TEST(commModuleFactory, OpenFailuresLeaveTheChannelIdle) {
    FakeTransportScope fakes;
    fakes.openResultByName["FAILS"] = 1;
    fakes.openResultByName["NOSYNC"] = 0;
    fakes.throwSharedMemory = false;
    commModule channel;
    EXPECT_EQ(channel.StartByName(1, {}, {}, false, 0, false, 100, "FAILS"), 1);
    EXPECT_FALSE(channel.HasModule());
    EXPECT_EQ(channel.StartByName(1, {}, {}, false, 0, false, 100, "NOSYNC"), 0);
    EXPECT_FALSE(channel.HasModule());
    // A transport that throws is reported as an ordinary result 1; the exception must not leave
    // StartByName.
    fakes.throwSharedMemory = true;
    EXPECT_EQ(channel.StartByName(1, {}, {}, false, 0, false, 100, "THROWS"), 1);
    EXPECT_FALSE(channel.HasModule());
    fakes.throwSharedMemory = false;
    // The channel is usable again after each failure.
    EXPECT_EQ(channel.StartByName(1, {}, {}, false, 0, false, 100, "GOOD"), 2);
    EXPECT_TRUE(channel.HasModule());
}

TEST(commModuleFactory, SecondStartIsRefusedAndTheLinkStays) {
    FakeTransportScope fakes;
    commModule channel;
    Delivered d;
    ASSERT_EQ(channel.StartSerial(d.Callbacks(), 4, 115200, false, 1, {}, false, 0), 2);
    // Kept to prove by address that the refused starts below neither replace nor rebuild the
    // running module. The record count of 1 shows that they do not call a maker either.
    ModuleThread* first = channel.GetModule();
    EXPECT_EQ(channel.StartSerial(d.Callbacks(), 5, 115200, false, 1, {}, false, 0), 1);
    EXPECT_EQ(channel.StartByName(1, d.Callbacks(), {}, false, 0, false, 100, "X"), 1);
    EXPECT_EQ(channel.StartMailrun(d.Callbacks(), {}, false, ""), 1);
    EXPECT_EQ(channel.GetModule(), first);
    EXPECT_EQ(fakes.records.size(), 1u);
    // The running link still carries frames.
    FrameEncoder enc(1);
    // The encoder's mode 1 matches the fifth argument of the accepted start; the splitter has to
    // undo the same escaping that the sender applied.
    FakeOf(channel)->Chunk(enc.L1Frame({0x42, 0x11}), 1);
    ASSERT_TRUE(d.WaitFor(1));
    EXPECT_EQ(d.Frames()[0], "L1 4211");
}

TEST(commModuleFactory, SerialStartKinds) {
    FakeTransportScope fakes;
    Delivered d;
    {
        // Without frame callbacks the port only sends commands: type 7, plain mode.
        commModule channel;
        // The last argument asks for mode 2, yet the request carries mode 0 and the dump lock
        // stays off: the missing frame callbacks take precedence over the requested mode.
        ASSERT_EQ(channel.StartSerial({}, 4, 9600, true, 2, {}, false, 2), 2);
        EXPECT_EQ(fakes.records.back().request.connectionType, 7);
        EXPECT_EQ(fakes.records.back().request.moduleMode, 0);
        EXPECT_TRUE(FakeOf(channel)->usedExistingHandle);
        EXPECT_FALSE(FakeOf(channel)->DumpLockOn());
    }
    {
        commModule channel;
        ASSERT_EQ(channel.StartSerial(d.Callbacks(), 4, 9600, false, 2, {}, false, 2), 2);
        EXPECT_EQ(fakes.records.back().request.connectionType, 0);
        EXPECT_EQ(fakes.records.back().request.moduleMode, 2);
        EXPECT_TRUE(FakeOf(channel)->DumpLockOn()) << "mode 2 writes the dump under the dump lock";
        EXPECT_EQ(FakeOf(channel)->openArg, 2);
        EXPECT_EQ(channel.Splitter().EscapeMode(), 2);
    }
    {
        commModule channel;
        // Escape mode 0 and module mode 1 differ here on purpose of the check below: only the last
        // argument may end up in moduleMode.
        ASSERT_EQ(channel.StartSerial(d.Callbacks(), 4, 9600, false, 0, {}, false, 1), 2);
        EXPECT_EQ(fakes.records.back().request.moduleMode, 1) << "mode 1 mirrors the port to the test tool";
    }
}

TEST(commModuleFactory, DefaultMakersBuildTheRealTransports) {
    const TransportMakers makers = DefaultTransportMakers();
    TransportRequest r;
    // The shared-memory maker chooses the class by link name. A name that starts with the trace
    // prefix gives an ADBModule, which keeps the rest, "_PS_M2", as its suffix; the other name
    // used below gives an IPCModule that keeps the name whole.
    r.linkName = std::string(ADBModule::kTracePrefix) + "_PS_M2";
    auto adb = makers.sharedMemory(r);
    // The ASSERT on the dynamic_cast comes first because the static_cast after it is only valid
    // for that exact type.
    ASSERT_NE(dynamic_cast<ADBModule*>(adb.get()), nullptr);
    EXPECT_EQ(static_cast<ADBModule*>(adb.get())->NameSuffix(), "_PS_M2");
    r.linkName = "KIVA_LUMBRIX";
    auto ipc = makers.sharedMemory(r);
    ASSERT_NE(dynamic_cast<IPCModule*>(ipc.get()), nullptr);
    EXPECT_EQ(static_cast<IPCModule*>(ipc.get())->LinkName(), "KIVA_LUMBRIX");
    r.portNumber = 1003;
    r.baudRate = 921600;
    r.moduleMode = 1;
    auto serial = makers.serial(r);
    auto* rs = dynamic_cast<Rs232Module*>(serial.get());
    ASSERT_NE(rs, nullptr);
    EXPECT_EQ(rs->PortNumber(), 1003);
    EXPECT_EQ(rs->BaudRate(), 921600);
}

// Returns a FakeTransport so that FakeOf can recognise the module, although this test installs the
// default makers and not a fake scope.
std::unique_ptr<ModuleThread> MakeRegisteredRelay(const TransportRequest& r) {
    return std::make_unique<FakeTransport>(FakeTransportKind::Mailrun, r);
}

TEST(commModuleFactory, BuiltInRelayAndUsbTransports) {
    const TransportMakers makers = DefaultTransportMakers();
    // The request holds only a pointer to these settings, so they are declared before it and
    // outlive the maker call.
    MailrunLinkSettings settings;
    settings.traceSharedMemoryName = "MY_TRC";
    TransportRequest r;
    r.mailrun = &settings;
    r.razeBasePath = "/base";
    auto relay = makers.mailrun(r);
    auto* mailrun = dynamic_cast<MailrunModule*>(relay.get());
    ASSERT_NE(mailrun, nullptr);
    EXPECT_EQ(mailrun->ConfiguredSharedMemoryName(), "MY_TRC") << "the channel's relay settings";
    auto usb = makers.usb(r);
    EXPECT_NE(dynamic_cast<USBModule*>(usb.get()), nullptr);
}

TEST(commModuleFactory, ARegisteredRelayMakerTakesTheSettings) {
    // The registered maker and the installed maker set both live outside the channel, so they
    // would carry over into later tests; the end of this test puts both back.
    RegisterMailrunModuleMaker(&MakeRegisteredRelay);
    const TransportMakers previous = SetTransportMakers(DefaultTransportMakers());
    commModule channel;
    channel.SetDccSettings("D1", "D2", "P1", "P2", 1024, 8);
    channel.SetTraceSettings(0, 1, 1, "T1", "T2", "L3", "SHM", 200, 50);
    Delivered d;
    ASSERT_EQ(channel.StartMailrun(d.Callbacks(), {}, false, "/base"), 2);
    auto* m = FakeOf(channel);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->request.razeBasePath, "/base");
    EXPECT_EQ(m->request.connectionType, 11);
    EXPECT_EQ(m->ConnectionType(), 11);
    const MailrunLinkSettings& s = channel.MailrunSettings();
    EXPECT_EQ(s.dccDescription2, "D2");
    EXPECT_EQ(s.dccPipeName1, "P1");
    EXPECT_EQ(s.dccBlockSize, 1024);
    EXPECT_EQ(s.enable1, 0);
    EXPECT_EQ(s.enable3, 1);
    EXPECT_EQ(s.traceDescriptionList3, "L3");
    EXPECT_EQ(s.traceSharedMemoryName, "SHM");
    EXPECT_EQ(s.traceQueueLength, 50);
    // The channel is stopped before the makers are restored, so the module made by the registered
    // maker is gone by then.
    channel.Stop();
    SetTransportMakers(previous);
    RegisterMailrunModuleMaker(nullptr);
    EXPECT_NE(dynamic_cast<MailrunModule*>(DefaultTransportMakers().mailrun(TransportRequest()).get()),
              nullptr)
        << "null restores the built-in maker";
}

TEST(commModuleFactory, MailrunDefaults) {
    commModule channel;
    const MailrunLinkSettings& s = channel.MailrunSettings();
    EXPECT_EQ(s.dccBlockSize, 65536);
    EXPECT_EQ(s.dccQueueLength, 4);
    EXPECT_EQ(s.traceBlockSize, 300);
    EXPECT_EQ(s.traceQueueLength, 100000);
    EXPECT_EQ(s.enable1, 1);
    EXPECT_EQ(s.enable2, 0);
    EXPECT_EQ(s.enable3, 0);
    EXPECT_EQ(s.dccDescription1, "DCC_ARM11_0");
    EXPECT_EQ(s.dccPipeName2, "LUMBRIX_DCC_FCORE4");
    EXPECT_EQ(s.traceDescription1, "TRACE_LMU_MDARM");
    EXPECT_EQ(s.traceSharedMemoryName, "LUMBRIX_TRC");
    // Position 0 means that the list begins with this entry; the rest of the list is not pinned
    // down.
    EXPECT_EQ(s.traceDescriptionList3.find("TRACE_L2Copro_DPA_MAC,"), 0u);
}

TEST(commModuleFactory, UsbStartUsesTheRegisteredMaker) {
    FakeTransportScope fakes;
    commModule channel;
    struct NoDevice : UsbDeviceObject {
        void SetTimeout(int) override {}
        int ReadChunk(uint8_t*, int) override { return 0; }
        bool WriteFrame(const uint8_t*, int) override { return false; }
    } first, second;
    Delivered d;
    ASSERT_EQ(channel.StartUsb(d.Callbacks(), &first, &second, false, {}, false), 2);
    EXPECT_EQ(fakes.records.back().kind, FakeTransportKind::Usb);
    EXPECT_EQ(fakes.records.back().request.usbFirst, &first);
    EXPECT_EQ(fakes.records.back().request.usbSecond, &second);
    EXPECT_EQ(FakeOf(channel)->ConnectionType(), 0);
    EXPECT_EQ(channel.StartUsb(d.Callbacks(), &first, &second, false, {}, false), 1);
}

// ------------------------------------------------------------ running

TEST(commModuleRunning, SendAndModuleForwardersNeedAModule) {
    FakeTransportScope fakes;
    commModule channel;
    const uint8_t frame[] = {0x55, 0x00, 0x01, 0x63, 0x36};
    // Without a module each forwarder has a harmless answer: Send returns false, Reopen returns 1,
    // the byte count is 0 and ResumeIfStalled does nothing.
    EXPECT_FALSE(channel.Send(frame, sizeof frame));
    EXPECT_EQ(channel.Reopen(3), 1);
    channel.ResumeIfStalled();
    EXPECT_EQ(channel.ReceivedBytes(), 0u);
    ASSERT_EQ(channel.StartByName(12, {}, {}, false, 0, false, 100, "KIVA_LUMBRIX"), 2);
    EXPECT_TRUE(channel.Send(frame, sizeof frame));
    channel.ResumeIfStalled();
    FakeTransport* m = FakeOf(channel);
    ASSERT_EQ(m->Sent().size(), 1u);
    EXPECT_EQ(m->Sent()[0], Bytes(frame, frame + sizeof frame));
    // One, not two: the ResumeIfStalled call made before the start had no module to reach and was
    // not saved up for it.
    EXPECT_EQ(m->resumes, 1);
    m->Chunk(Bytes{1, 2, 3}, 1);
    // The count covers raw bytes as they arrive; these three do not form a frame and are counted
    // all the same.
    EXPECT_EQ(channel.ReceivedBytes(), 3u);
}

TEST(commModuleRunning, IpcWriteTimeoutReachesMailboxModulesOnly) {
    commModule channel;
    // The module is attached without being opened, so no mailbox peer is needed. The test only
    // checks that the setting gets through.
    ASSERT_TRUE(channel.AttachModule(std::make_unique<IPCModule>("LUMBRIX_TEST_NOPEER")));
    channel.SetIpcWriteTimeout(1234);
    EXPECT_EQ(static_cast<IPCModule*>(channel.GetModule())->WriteTimeout(), 1234);
    EXPECT_FALSE(channel.AttachModule(std::make_unique<IPCModule>("OTHER"))) << "one module at a time";
    // Detaching hands ownership to the caller and leaves the channel empty, which the serial start
    // below depends on. The module itself lives on in back until the test ends.
    auto back = channel.DetachModule();
    EXPECT_FALSE(channel.HasModule());
    // Another kind of module has no such setting and is left alone.
    FakeTransportScope fakes;
    ASSERT_EQ(channel.StartSerial({}, 1, 9600, false, 0, {}, false, 0), 2);
    // There is no value to compare for this kind of module; the check is that the call returns and
    // the module is still in place.
    channel.SetIpcWriteTimeout(1);
    EXPECT_NE(FakeOf(channel), nullptr);
}

TEST(commModuleRunning, FramesOfALiveLinkReachTheCallbacks) {
    FakeTransportScope fakes;
    commModule channel;
    Delivered d;
    ASSERT_EQ(channel.StartByName(1, d.Callbacks(), {}, false, 1, false, 100, "SIM"), 2);
    FrameEncoder enc(1);
    // The payloads hold 11, 13, 77, 55 and 5A so that bytes which may need escaping or resemble
    // framing have to come back unchanged.
    const Bytes stream = Concat({enc.L1Frame({0x11, 0x77, 0x13}), enc.PsFrame(0x60, {0x55, 0x5A, 0x01})});
    // Cut in the middle of a frame: the ring and the splitter do not care.
    FakeOf(channel)->Chunk(Bytes(stream.begin(), stream.begin() + 3), 1);
    // The second chunk carries the rest of the first frame and the whole second frame, so the
    // splitter has to join bytes across chunks and also find two frame ends in one.
    FakeOf(channel)->Chunk(Bytes(stream.begin() + 3, stream.end()), 2);
    ASSERT_TRUE(d.WaitFor(2));
    EXPECT_EQ(d.Frames(), (std::vector<std::string>{"L1 117713", "PS 60 555A01"}));
    EXPECT_TRUE(channel.Splitter().IsPsFrameSeen());
}

TEST(commModuleRunning, StopClosesTheRingAndJoinsTheSplitterBeforeTheModuleCloses) {
    FakeTransportScope fakes;
    TempDir dir;
    const std::string dump = dir.File("ps.dmp");
    commModule channel;
    bool started = false;
    // The channel writes to this flag through the pointer: true once the start succeeds, false
    // again after Stop.
    channel.BindStartedFlag(&started);
    Delivered d;
    DumpOptions options{true, true, dump};
    ASSERT_EQ(channel.StartSerial(d.Callbacks(), 4, 115200, false, 0, options, false, 0), 2);
    EXPECT_TRUE(started);
    FakeTransport* m = FakeOf(channel);
    // Both flags start with the value that fails the test, so a close hook that never runs is
    // noticed as well.
    bool splitterRunningAtClose = true;
    bool dumpingAtClose = false;
    // Runs inside Stop, at the moment the module closes, which is the only time the order of the
    // steps can be observed from outside.
    m->onClose = [&](FakeTransport& t) {
        // Both conditions matter: a stopped thread that still has its source attached could be
        // started again on a ring whose module is closing.
        splitterRunningAtClose = channel.Splitter().IsRunning() || channel.Splitter().Source() != nullptr;
        dumpingAtClose = t.IsDumping();
    };
    m->Chunk(FrameEncoder(0).L1Frame({0x01}), 1);
    ASSERT_TRUE(d.WaitFor(1));
    channel.Stop();
    EXPECT_FALSE(splitterRunningAtClose) << "the splitter is detached before the module closes";
    EXPECT_TRUE(dumpingAtClose) << "the dump is completed after the module closed";
    EXPECT_FALSE(channel.HasModule());
    EXPECT_FALSE(started);
    // The dump was completed: its index offset is filled in.
    const std::string bytes = ReadWholeFile(dump);
    // The two header fields read below take 4 + 8 = 12 bytes, so 13 is the least size that proves
    // something follows them.
    ASSERT_GE(bytes.size(), 13u);
    ByteReader r(bytes);
    EXPECT_EQ(r.U32(), 21u);
    // All ones would mean that the offset was never written back when the dump was completed.
    EXPECT_NE(r.U64(), ~0ull);
    // Idle and repeated stops are harmless.
    channel.Stop();
    channel.Stop();
    EXPECT_FALSE(channel.HasModule());
}

TEST(commModuleRunning, RingClosedBeforeTheModuleCloses) {
    FakeTransportScope fakes;
    commModule channel;
    ASSERT_EQ(channel.StartByName(1, {}, {}, false, 0, false, 100, "SIM"), 2);
    FakeTransport* m = FakeOf(channel);
    // Starts as false, so the test also fails if the hook is never called.
    bool closedRing = false;
    m->onClose = [&](FakeTransport& t) { closedRing = t.ringClosedAtClose; };
    channel.Stop();
    EXPECT_TRUE(closedRing) << "a receive thread blocked on the ring is released before Close joins it";
}

// Senders run on other threads than the one that stops the channel: a send
// never reaches a module that is being deleted.
TEST(commModuleRunning, SendsWhileTheChannelStopsAndRestarts) {
    FakeTransportScope fakes;
    commModule channel;
    std::atomic<bool> done{false};
    std::atomic<int> sent{0};
    std::atomic<int> tried{0};
    // Calls Send without any coordination with the start and stop loop. Whether a given send
    // succeeds depends on timing, so the result is counted but not checked; surviving the overlap
    // is the test.
    std::thread sender([&] {
        const uint8_t frame[] = {0x55, 0x00, 0x01, 0x63, 0x36};
        while (!done.load()) {
            if (channel.Send(frame, sizeof frame))
                ++sent;
            // Counted after Send has returned, whatever its result, so a change in this number
            // tells the main thread that a call has completed.
            ++tried;
        }
    });
    bool started = true;
    for (int i = 0; i < 100 && started; ++i) {
        // A failed start only ends the loop. An ASSERT here would return while the sender thread
        // is still joinable, and destroying such a std::thread terminates the process.
        started = channel.StartByName(1, {}, {}, false, 0, false, 100, "SIM") == 2;
        // A send went (or failed) while the channel ran, before it stops.
        const int before = tried.load();
        // Waits for the sender to get through at least one call: with before at 7, the loop ends
        // once tried reads 8. Without it, the 100 rounds could pass with hardly any overlap. A
        // failed start skips the wait.
        while (started && tried.load() == before)
            std::this_thread::yield();
        channel.Stop();
    }
    // The flag has to be set before join, as the sender loops until it sees it; the ASSERT on the
    // result follows once the thread is gone.
    done = true;
    sender.join();
    ASSERT_TRUE(started);
    EXPECT_FALSE(channel.Send(reinterpret_cast<const unsigned char*>("x"), 1));
}

TEST(commModuleRunning, FrameThreadStopsAndRestarts) {
    FakeTransportScope fakes;
    commModule channel;
    Delivered d;
    ASSERT_EQ(channel.StartByName(1, d.Callbacks(), {}, false, 0, false, 100, "SIM"), 2);
    // Stops only the splitter. The module stays open, which is why the chunk below can still be
    // received.
    EXPECT_TRUE(channel.StopFrameThread());
    EXPECT_FALSE(channel.Splitter().IsRunning());
    // No splitter is running at this point, so the frame has to wait in the ring; the restart must
    // neither clear the ring nor skip ahead.
    FakeOf(channel)->Chunk(FrameEncoder(0).L1Frame({0x07}), 1);
    ASSERT_TRUE(channel.StartFrameThread());
    ASSERT_TRUE(d.WaitFor(1)) << "bytes kept in the ring are split after the restart";
    EXPECT_EQ(d.Frames()[0], "L1 07");
}

// ------------------------------------------------------------ replay

// Records a stream into a dump file as a live link would.
void RecordDump(const std::string& path, const std::vector<Bytes>& chunks, uint8_t flowControl) {
    ACircularBufEx ring;
    ASSERT_TRUE(ring.Init(1 << 16, 1));
    ClockedModule m;
    ASSERT_EQ(m.Start(&ring, false, true, path, false, flowControl, 0), ModuleThread::kOpened);
    // Gives each chunk its own rising capture time: the first gets 15000, the second 25000. Fixed
    // values keep the recorded file independent of the clock.
    FileTime t = 5000;
    for (const Bytes& p : chunks)
        m.Chunk(p, t += 10000);
    // The dump must be completed here, since the file is replayed or joined as soon as this
    // function returns.
    ASSERT_TRUE(m.CloseDump());
}

// StartReplay returns only when the replay is over, so the frames are complete at once and no
// WaitFor is needed. Segment 0 plays the whole file.
std::vector<std::string> Replay(const std::string& path, uint8_t escape = 0, int segment = 0) {
    commModule channel;
    Delivered d;
    EXPECT_EQ(channel.StartReplay(d.Callbacks(), path, escape, segment), 2);
    EXPECT_FALSE(channel.IsReplaying());
    return d.Frames();
}

TEST(commModuleReplay, EveryFrameUpToTheLastByteIsDeliveredBeforeTheReplayEnds) {
    TempDir dir;
    const std::string path = dir.File("run.dmp");
    FrameEncoder enc(2);
    std::vector<Bytes> chunks;
    std::vector<std::string> expected;
    for (int i = 0; i < 300; ++i) {
        // The fourth byte keeps payloads distinct once i passes 255: i = 43 gives 2B117700 and i =
        // 299 gives 2B117701. Without it a repeated or swapped frame could go unnoticed.
        const Bytes payload{static_cast<uint8_t>(i), 0x11, 0x77, static_cast<uint8_t>(i >> 8)};
        // Odd numbers become L1 frames and even ones PS frames, so the expected list also checks
        // the order between the two kinds.
        chunks.push_back(i % 2 ? enc.L1Frame(payload) : enc.PsFrame(0x60, payload));
        expected.push_back((i % 2 ? "L1 " : "PS 60 ") + Text(payload));
    }
    // The dump is recorded with mode 2 to match the encoder, while Replay passes escape 0: the
    // replay has to take the mode from the file.
    RecordDump(path, chunks, 2);
    MainWindowSpy spy;
    // Set to a non-zero value beforehand, so that the check for 0 after the replay shows an actual
    // reset.
    RecordTimeOverride = 1;
    // The last frame ends at the last byte of the file: it is delivered too.
    EXPECT_EQ(Replay(path), expected);
    EXPECT_EQ(RecordTimeOverride.load(), 0u) << "the replay's capture times are cleared at its end";
    // Progress messages are queued for the main thread and reach the spy only when the queue is
    // pumped. The last one has to carry -1, the end mark.
    MessageQueue::Main().Pump();
    ASSERT_FALSE(spy.seen.empty());
    EXPECT_EQ(spy.seen.back().id, UM_PARSE_PROGRESS);
    EXPECT_EQ(spy.seen.back().lParam, -1);
}

TEST(commModuleReplay, RefusedStarts) {
    TempDir dir;
    Delivered d;
    commModule channel;
    EXPECT_EQ(channel.StartReplay(d.Callbacks(), dir.File("missing.dmp"), 0, 0), 1);
    EXPECT_FALSE(channel.Splitter().IsStarted()) << "no splitter for a file that does not open";
    const std::string path = dir.File("run.dmp");
    RecordDump(path, {FrameEncoder(0).L1Frame({1})}, 0);
    FakeTransportScope fakes;
    // This start also shows that the earlier failed replay left the channel free for use.
    ASSERT_EQ(channel.StartByName(1, {}, {}, false, 0, false, 100, "SIM"), 2);
    EXPECT_EQ(channel.StartReplay(d.Callbacks(), path, 0, 0), 1)
        << "a live link and a replay exclude each other";
    channel.Stop();
    EXPECT_EQ(channel.StartReplay(d.Callbacks(), path, 0, 0), 2);
    // The list holds exactly one frame, so the two refused replays delivered nothing into the same
    // object.
    EXPECT_EQ(d.Frames(), (std::vector<std::string>{"L1 01"}));
}

TEST(commModuleReplay, StopFromAnotherThreadEndsTheReplay) {
    TempDir dir;
    const std::string path = dir.File("big.dmp");
    FrameEncoder enc(0);
    constexpr int kFrames = 2000;
    // All the chunks are the same frame, as only their number matters. With 200 payload bytes
    // each, the file is far from finished when the first frame is held.
    std::vector<Bytes> chunks(kFrames, enc.L1Frame(Bytes(200, 0x33)));
    RecordDump(path, chunks, 0);
    commModule channel;
    // The first frame is held until the channel's Stop asks the splitter to
    // stop: the rest of the file can then only be cut off by that Stop.
    struct Gate {
        commModule* channel;
        AEvent reached{AEvent::ManualReset};
        std::atomic<int> frames{0};
        std::atomic<bool> sawStopRequest{false};
    } gate{&channel};
    FrameCallbacks c{};
    // A lambda without captures converts to the plain function pointer needed here; the gate comes
    // in through ctx.
    c.l1Frame = [](const uint8_t*, int, void* ctx) {
        auto* g = static_cast<Gate*>(ctx);
        // fetch_add returns the old value, so only the first frame sees 0 and blocks. Later frames
        // are just counted.
        if (g->frames.fetch_add(1) != 0)
            return;
        g->reached.Set();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Polls with a limit, so a Stop that never reaches the splitter fails the test instead of
        // hanging it.
        while (!g->channel->Splitter().IsStopRequested() && std::chrono::steady_clock::now() < deadline)
            SleepMs(1);
        // Read once more after the loop to tell a stop request from a timeout.
        g->sawStopRequest = g->channel->Splitter().IsStopRequested();
    };
    c.l1Context = &gate;
    int result = 0;
    // StartReplay blocks until the replay is over, so it needs its own thread. result is a plain
    // int and is read only after the join.
    std::thread replay([&] { result = channel.StartReplay(c, path, 0, 0); });
    // Stop must not come before the replay is under way, or there would be nothing to cut off.
    ASSERT_TRUE(gate.reached.Wait(20000));
    std::thread stopper([&] { channel.Stop(); });
    stopper.join();
    replay.join();
    EXPECT_TRUE(gate.sawStopRequest.load());
    // A replay cut short by Stop still reports 2, the same result as one that ran to the end.
    EXPECT_EQ(result, 2);
    EXPECT_LT(gate.frames.load(), kFrames) << "the replay ended at the Stop, not at the end of the file";
    EXPECT_FALSE(channel.IsReplaying());
    EXPECT_FALSE(channel.Splitter().IsRunning());
}

// ------------------------------------------------------------ joining dumps

// The integrated (version 13) file of the given parts, byte for byte.
std::string IntegratedFile(const std::vector<std::string>& parts) {
    std::vector<uint8_t> out;
    ByteWriter w(&out);
    w.U32(13);
    w.U32(static_cast<uint32_t>(parts.size()));
    // The first part begins after the two 32-bit fields, one 64-bit offset per part and the
    // closing offset. For "AAA", "BB", "AAA" that is 8 + 24 + 8 = 40, and the offsets are 40, 43,
    // 45 and 48.
    uint64_t at = 8 + 8 * parts.size() + 8;
    for (const std::string& part : parts) {
        w.U64(at);
        at += part.size();
    }
    // The closing offset is the file's end, so the length of a part is the next offset minus its
    // own. An empty part shows as two equal offsets.
    w.U64(at);
    for (const std::string& part : parts)
        w.Bytes(part.data(), part.size());
    return std::string(out.begin(), out.end());
}

TEST(commModuleIntegrate, FewerThanTwoNamesTouchNothing) {
    TempDir dir;
    const std::string a = dir.File("a.dmp");
    ASSERT_TRUE(WriteWholeFile(a, "AAAA"));
    EXPECT_TRUE(commModule::IntegrateDmpFile({}));
    EXPECT_TRUE(commModule::IntegrateDmpFile({a}));
    EXPECT_EQ(ReadWholeFile(a), "AAAA");
    struct stat st;
    // A non-zero result from stat stands for "no such file": not even the temporary output may be
    // created for a single name.
    EXPECT_NE(::stat(dir.File("a_Integrate_0.dmp").c_str(), &st), 0);
}

TEST(commModuleIntegrate, JoinedFileLayoutByteForByte) {
    TempDir dir;
    const std::string a = dir.File("ps.dmp"), b = dir.File("l1.dmp"), c = dir.File("asm.bin");
    const std::string bigB(5000, 'b'); // longer than one copy chunk
    ASSERT_TRUE(WriteWholeFile(a, "AAA"));
    ASSERT_TRUE(WriteWholeFile(b, bigB));
    // An empty source still gets its own entry in the offset table and is removed like the others.
    ASSERT_TRUE(WriteWholeFile(c, ""));
    // A leftover of an earlier join is not overwritten.
    ASSERT_TRUE(WriteWholeFile(dir.File("ps_Integrate_0.dmp"), "old"));
    ASSERT_TRUE(commModule::IntegrateDmpFile({a, b, c}));

    // The joined file takes over the name of the first source, which is why only b and c are
    // expected to be gone.
    EXPECT_EQ(ReadWholeFile(a), IntegratedFile({"AAA", bigB, ""}));
    struct stat st;
    EXPECT_NE(::stat(b.c_str(), &st), 0);
    EXPECT_NE(::stat(c.c_str(), &st), 0);
    EXPECT_EQ(ReadWholeFile(dir.File("ps_Integrate_0.dmp")), "old");
    EXPECT_NE(::stat(dir.File("ps_Integrate_1.dmp").c_str(), &st), 0) << "renamed onto the first name";
}

// The list names the first file again under another spelling: removing the
// "other" sources must not remove the joined file.
TEST(commModuleIntegrate, AnotherNameOfTheFirstFileKeepsTheJoinedFile) {
    TempDir dir;
    const std::string a = dir.File("ps.dmp"), b = dir.File("l1.dmp");
    // The same file, but a different string, so comparing the names as text would not recognise
    // it.
    const std::string sameAsA = dir.Path() + "/./ps.dmp";
    ASSERT_TRUE(WriteWholeFile(a, "AAA"));
    ASSERT_TRUE(WriteWholeFile(b, "BB"));
    ASSERT_TRUE(commModule::IntegrateDmpFile({a, b, sameAsA}));
    // The list is taken as given: the first file's content appears twice, and only the removal
    // step treats the two names as one file.
    EXPECT_EQ(ReadWholeFile(a), IntegratedFile({"AAA", "BB", "AAA"}));
    struct stat st;
    EXPECT_NE(::stat(b.c_str(), &st), 0) << "a real other source is removed";
}

struct FailureCase {
    const char* name;
    // Gets the path of the second source and brings about the fault before the join. The first
    // case does nothing, because that file was never created.
    std::function<void(const std::string& second)> spoil;
};

TEST(commModuleIntegrate, FailuresLeaveTheSourcesAndNoOutput) {
    const FailureCase cases[] = {
        {"second missing", [](const std::string&) {}},
        {"second unreadable (a folder)", [](const std::string& s) { ::mkdir(s.c_str(), 0700); }},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const std::string a = dir.File("ps.dmp"), b = dir.File("l1.dmp");
        ASSERT_TRUE(WriteWholeFile(a, "first"));
        c.spoil(b);
        EXPECT_FALSE(commModule::IntegrateDmpFile({a, b})) << c.name;
        EXPECT_EQ(ReadWholeFile(a), "first") << c.name;
        struct stat st;
        // The join must also clean up the output it had begun, or the next join would find the
        // name taken and move on to number 1.
        EXPECT_NE(::stat(dir.File("ps_Integrate_0.dmp").c_str(), &st), 0) << c.name;
    }
}

TEST(commModuleIntegrate, AWriteFailureLeavesTheSourcesAndNoOutput) {
    TempDir dir;
    const std::string a = dir.File("ps.dmp"), b = dir.File("l1.dmp");
    ASSERT_TRUE(WriteWholeFile(a, std::string(3000, 'a')));
    ASSERT_TRUE(WriteWholeFile(b, std::string(3000, 'b')));
    // Files of this process may not grow beyond 4 KiB: the copy of the second
    // file fails part-way.
    std::signal(SIGXFSZ, SIG_IGN);
    // With SIGXFSZ ignored, a write beyond the limit returns an error; by default the signal would
    // end the test process.
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    // Only the soft limit is lowered. The hard limit stays as it was, so the process is allowed to
    // raise the soft one again afterwards. The header for two parts takes 32 bytes, so the first
    // source ends at 3032 and the limit cuts into the second after 1064 more.
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool joined = commModule::IntegrateDmpFile({a, b});
    ::setrlimit(RLIMIT_FSIZE, &old);
    // Checked only after the old limit is back, so nothing the checks write is held to 4 KiB.
    EXPECT_FALSE(joined);
    EXPECT_EQ(ReadWholeFile(a), std::string(3000, 'a'));
    EXPECT_EQ(ReadWholeFile(b), std::string(3000, 'b'));
    struct stat st;
    EXPECT_NE(::stat(dir.File("ps_Integrate_0.dmp").c_str(), &st), 0);
}

TEST(commModuleIntegrate, JoinedDumpsReplayToTheSameFrames) {
    TempDir dir;
    const std::string ps = dir.File("ps.dmp"), l1 = dir.File("l1.dmp");
    // Two encoders with different modes, each matching the mode its dump is recorded with. One
    // mode applied to the whole joined file would not suit both parts.
    FrameEncoder enc1(1), enc0(0);
    RecordDump(ps, {enc1.PsFrame(0x60, {0x11, 0x13}), enc1.PsFrame(0x61, {0x77})}, 1);
    RecordDump(l1, {enc0.L1Frame({0x01, 0x02}), enc0.L1Frame({0x03})}, 0);
    // Both replays have to run before the join, which replaces ps.dmp and removes l1.dmp.
    std::vector<std::string> separate = Replay(ps);
    const std::vector<std::string> second = Replay(l1);
    separate.insert(separate.end(), second.begin(), second.end());
    ASSERT_EQ(separate.size(), 4u);
    ASSERT_TRUE(commModule::IntegrateDmpFile({ps, l1}));
    EXPECT_EQ(Replay(ps), separate) << "each segment replays with its own flow-control mode";
    // Segments are numbered from 1, so 2 picks the part that came from l1.dmp.
    EXPECT_EQ(Replay(ps, 0, 2), second) << "one segment alone";
}

} // namespace
