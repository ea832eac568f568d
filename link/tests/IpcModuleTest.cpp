/*
 * Checks the shared-memory mailboxes, the IPCModule built on a pair of them, and the serial
 * module's mirror to a test tool. A message is a little-endian length and its bytes in a mapping;
 * one event announces it, a second acknowledges it, and Write succeeds only after that
 * acknowledgement. Some tests open the mapping and events by name to play a misbehaving partner,
 * others run a scripted peer process and compare its report line by line. Those tests wait for the
 * peer's "ready" before opening the module, and lengthen the write time-out so that a slow machine
 * does not lose messages.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ACircularBufEx.h"
#include "ByteStream.h"
#include "DebugOutput.h"
#include "IPCModule.h"
#include "IpcMailbox.h"
#include "NamedEvent.h"
#include "NamedSharedMemory.h"
#include "PeerProcess.h"
#include "Rs232Module.h"
#include "SerialPorts.h"
#include "ShmPeers.h"
#include "ShmTestSupport.h"
#include "Time.h"

namespace {
class Mailboxes : public SharedObjectTest {};

// Write time-out of both sides where a peer process must take each message:
// on a loaded machine the other process may not run for a while, and the
// product's time-outs (500 ms for the mirror) would drop the message.
constexpr int kPatientWriteMs = 30000;

// Rebuilds the line a peer reports for one received message. Comparing size and digest keeps a
// failure readable even for messages of 65532 bytes.
std::string MsgLine(const std::string& bytes) {
    return "msg " + std::to_string(bytes.size()) + " " + PeerDigest(bytes) + "\n";
}

// A module that records the frames handed to it (the serial module's place).
class RecordingSink : public ModuleThread {
public:
    // Copies the bytes, so nothing depends on the caller's buffer after the return. The lock is
    // there because frames arrive from the module's reading side, not from the test body.
    bool SendFrame(const unsigned char* bytes, const int* length) override {
        std::lock_guard<std::mutex> lock(mutex);
        frames.emplace_back(reinterpret_cast<const char*>(bytes), static_cast<size_t>(*length));
        return true;
    }
    // This and the next three overrides only satisfy the base class, since the module under test
    // uses its sink through SendFrame.
    int Open(bool, uint8_t) override { return kOpened; }
    void Close() override {}
    void Stop() override {}
    int Run() override { return 0; }
    std::mutex mutex;
    std::vector<std::string> frames;
};
} // namespace

TEST_F(Mailboxes, NamesByLinkName) {
    const struct {
        const char* link;
        const char* in;
        const char* out;
        // The first two rows are mirror images: what one side calls incoming is the other's
        // outgoing. Other links append their own name to both mailboxes, except KVN_Simulator_1,
        // which uses the bare names. The lower-case row shows that the comparison respects case.
        int timeout;
    } table[] = {{"KIVA_LUMBRIX", "KIVA_LUMBRIX", "LUMBRIX_KIVA", 6000},
                 {"LUMBRIX_KIVA", "LUMBRIX_KIVA", "KIVA_LUMBRIX", 500},
                 {"KVN_Simulator_1", "UT_LUMBRIX", "LUMBRIX_UT", 6000},
                 {"KVN_Simulator_2", "UT_LUMBRIXKVN_Simulator_2", "LUMBRIX_UTKVN_Simulator_2", 6000},
                 {"kiva_lumbrix", "UT_LUMBRIXkiva_lumbrix", "LUMBRIX_UTkiva_lumbrix", 6000}};
    for (const auto& row : table) {
        const IPCModule::MailboxNames names = IPCModule::NamesForLink(row.link);
        EXPECT_EQ(names.incoming, row.in) << row.link;
        EXPECT_EQ(names.outgoing, row.out) << row.link;
        EXPECT_EQ(names.writeTimeoutMs, row.timeout) << row.link;
    }
}

TEST_F(Mailboxes, OneMessageOfFullCapacityByteForByte) {
    IpcMailbox writer, reader;
    ASSERT_TRUE(writer.Create("BOX", 65536));
    ASSERT_TRUE(reader.Create("BOX", 65536));
    // Four bytes of the mapping hold the length, so 65536 - 4 = 65532 remain for the message.
    EXPECT_EQ(writer.Capacity(), 65532);
    EXPECT_EQ(writer.WriteTimeout(), 6000);
    writer.SetWriteTimeout(kPatientWriteMs); // the reading thread may start late
    // A third view of the same mapping, used to look at the stored bytes without going through
    // either mailbox.
    NamedSharedMemory raw;
    ASSERT_EQ(raw.Open("BOX_Map", 65536), NamedSharedMemory::kOk);

    std::string message(65532, '\0');
    for (size_t i = 0; i < message.size(); ++i)
        message[i] = static_cast<char>(i * 13);
    std::string got;
    // The reader needs its own thread because Write blocks until the message has been taken; on
    // one thread the two calls would wait for each other.
    std::thread t([&] {
        std::vector<unsigned char> buf(70000);
        const int n = reader.Read(buf.data(), static_cast<int>(buf.size()));
        got.assign(reinterpret_cast<char*>(buf.data()), static_cast<size_t>(std::max(n, 0)));
    });
    EXPECT_EQ(writer.Write(reinterpret_cast<const unsigned char*>(message.data()), 65532), 65532);
    // got belongs to the reading thread until this join.
    t.join();
    EXPECT_EQ(got, message);
    // Taking a message does not erase it: its length and bytes stay in the mapping, which lets the
    // refusals below be checked against them.
    EXPECT_EQ(LoadLe32(raw.Data()), 65532u);
    EXPECT_EQ(std::memcmp(raw.Data() + 4, message.data(), message.size()), 0);

    // One byte more fails without touching the mapping or the events.
    NamedEvent written;
    ASSERT_TRUE(written.Open("BOX_Write", AEvent::ManualReset));
    std::string longer(65533, 'x');
    EXPECT_EQ(writer.Write(reinterpret_cast<const unsigned char*>(longer.data()), 65533), 0);
    EXPECT_EQ(writer.Write(reinterpret_cast<const unsigned char*>(longer.data()), 0), 0);
    EXPECT_EQ(LoadLe32(raw.Data()), 65532u);
    // message[0] is 0, so a refused write that had copied anything would show an 'x' here.
    EXPECT_EQ(raw.Data()[4], message[0] & 0xFF);
    EXPECT_FALSE(written.IsSet());
}

TEST_F(Mailboxes, UntakenMessageIsWithdrawnAtTheTimeOut) {
    // Nobody reads; then a reader that acknowledged after the writer had given
    // up: its stale acknowledgement must not confirm the next message.
    for (const bool staleAcknowledgement : {false, true}) {
        IpcMailbox writer;
        ASSERT_TRUE(writer.Create("Lonely", 65536));
        writer.SetWriteTimeout(20);
        NamedEvent written, taken;
        ASSERT_TRUE(written.Open("Lonely_Write", AEvent::ManualReset));
        ASSERT_TRUE(taken.Open("Lonely_Read", AEvent::ManualReset));
        // Left set from an earlier exchange, this event would make the next Write return success
        // at once unless the writer clears it before announcing its message.
        if (staleAcknowledgement)
            taken.Set();
        const unsigned char m[3] = {1, 2, 3};
        EXPECT_EQ(writer.Write(m, 3), 0) << staleAcknowledgement;
        // A message reported as failed must not remain announced, or a late reader would take
        // something the sender believes was lost.
        EXPECT_FALSE(written.IsSet()) << staleAcknowledgement;
    }
}

TEST_F(Mailboxes, HostileLengthsAreRefusedAndCopiesBounded) {
    DebugTexts debug;
    IpcMailbox reader;
    ASSERT_TRUE(reader.Create("Evil", 65536));
    NamedSharedMemory raw;
    ASSERT_EQ(raw.Open("Evil_Map", 65536), NamedSharedMemory::kOk);
    NamedEvent written, taken;
    ASSERT_TRUE(written.Open("Evil_Write", AEvent::ManualReset));
    ASSERT_TRUE(taken.Open("Evil_Read", AEvent::ManualReset));
    // Larger than any valid message and filled with a marker, so a copy that should not happen
    // shows up in the bytes.
    std::vector<unsigned char> dest(200000, 0xEE);

    // One byte over the capacity, a value that turns into -1 as a signed 32-bit number, and an
    // empty message. All three must be refused before anything is copied.
    for (uint32_t length : {65533u, 0xFFFFFFFFu, 0u}) {
        StoreLe32(raw.Data(), length);
        written.Set();
        EXPECT_EQ(reader.Read(dest.data(), static_cast<int>(dest.size())), 0) << length;
        EXPECT_FALSE(taken.IsSet()) << "not acknowledged";
        // The announcement is cleared although the message is refused, so the next Read does not
        // meet the same bad length again.
        EXPECT_FALSE(written.IsSet());
        EXPECT_EQ(dest[0], 0xEE);
    }
    EXPECT_TRUE(debug.Has("[LumCore] Refused a message of 65533 bytes in share memory: Evil\n"));

    // A message longer than the destination: only the destination's capacity is copied.
    StoreLe32(raw.Data(), 10);
    std::memcpy(raw.Data() + 4, "0123456789", 10);
    written.Set();
    // The stored length of 10 is valid but the destination takes 4, so "0123" is copied and
    // dest[4] keeps its marker. The message is still acknowledged, and the other six bytes are not
    // kept for a later Read.
    EXPECT_EQ(reader.Read(dest.data(), 4), 4);
    EXPECT_EQ(std::memcmp(dest.data(), "0123", 4), 0);
    EXPECT_EQ(dest[4], 0xEE);
    EXPECT_TRUE(taken.IsSet());
}

TEST_F(Mailboxes, StopEndsABlockedReadAndWrite) {
    IpcMailbox box;
    ASSERT_TRUE(box.Create("Stopper", 65536));
    int readResult = -1;
    std::thread reader([&] {
        unsigned char buf[16];
        readResult = box.Read(buf, 16);
    });
    // May run before or after the thread enters Read. Both orders end the same way, because the
    // stop stays set instead of waking only a current waiter.
    box.SignalStop();
    reader.join();
    EXPECT_EQ(readResult, 0);
    const unsigned char m[1] = {1};
    EXPECT_EQ(box.Write(m, 1), 0) << "the stop stays set until the next Create";
    // A new Create clears the stop, so the zero result below comes from the time-out of 0 ms and
    // not from the stop.
    ASSERT_TRUE(box.Create("Stopper", 65536));
    box.SetWriteTimeout(0);
    NamedEvent written;
    ASSERT_TRUE(written.Open("Stopper_Write", AEvent::ManualReset));
    EXPECT_EQ(box.Write(m, 1), 0);
    EXPECT_FALSE(written.IsSet());
}

TEST_F(Mailboxes, SimulatorInstanceExchangesFramesBothWays) {
    MailboxPeerScript script;
    script.writeTimeoutMs = kPatientWriteMs;
    script.send = {"hello from the simulator"};
    script.receive = 3;
    // With echo on, the peer returns each of the three messages it receives, here with "re:" in
    // front, so the ring gets the greeting first and then the echoes.
    script.echo = true;
    script.echoPrefix = "re:";
    PeerProcess peer;
    ASSERT_TRUE(peer.Start(
        [&](PeerReport& r) { return RunMailboxPeer(r, SimulatorPeerNames("KVN_Simulator_3"), script); }));
    ASSERT_TRUE(peer.WaitForReport("ready", 30000));

    ACircularBufEx ring;
    ASSERT_TRUE(ring.Init(1 << 20, 1));
    IPCModule module("KVN_Simulator_3");
    ASSERT_EQ(module.Start(&ring, false, false, "", false, 0, 1), ModuleThread::kOpened);
    module.SetWriteTimeout(kPatientWriteMs);
    // Confirms from outside that both mappings exist under the expected names; the second Open
    // reuses the same object.
    NamedSharedMemory probe;
    EXPECT_EQ(probe.Open("UT_LUMBRIXKVN_Simulator_3_Map", 65536), NamedSharedMemory::kOk);
    EXPECT_EQ(probe.Open("LUMBRIX_UTKVN_Simulator_3_Map", 65536), NamedSharedMemory::kOk);
    probe.Close();

    const std::string hello = "hello from the simulator";
    EXPECT_EQ(DrainRing(ring, hello.size()), hello);
    const std::string big(60000, 'z');
    // The explicit length of 4 keeps the zero byte inside the second frame; without it the string
    // would end after "bb".
    const std::vector<std::string> frames = {"a", std::string("bb\0\x7e", 4), big};
    std::string expected;
    std::string report = "ready\nsent 0\n";
    for (const std::string& f : frames) {
        EXPECT_TRUE(SendBytes(module, f));
        expected += "re:" + f;
        report += MsgLine(f);
    }
    // The echoes are drained together after all sends: three prefixes of 3 bytes plus 1 + 4 +
    // 60000 make 60014 bytes. Adding the 24 bytes of the greeting gives the 60038 expected from
    // ReceivedBytes.
    EXPECT_EQ(PeerDigest(DrainRing(ring, expected.size())), PeerDigest(expected));
    EXPECT_EQ(module.ReceivedBytes(), hello.size() + expected.size());
    EXPECT_EQ(peer.Wait(30000), 0);
    EXPECT_EQ(peer.Report(), report + "total " +
                                 std::to_string(frames[0].size() + frames[1].size() + big.size()) + " " +
                                 PeerDigest(frames[0] + frames[1] + big) + "\n");
    // The module is closed before the ring is reset, because it delivers into that ring while it
    // runs.
    module.Close();
    ring.Reset();
}

TEST_F(Mailboxes, FirstSimulatorAndTestToolEchoThroughTheirMailboxes) {
    const struct {
        const char* link;
        MailboxPeerNames peer;
    } table[] = {{"KVN_Simulator_1", SimulatorPeerNames("KVN_Simulator_1")},
                 {"KIVA_LUMBRIX", KivaPeerNames()}};
    // Each row gets a fresh peer, ring and module, so nothing left over from the first link can
    // satisfy the second.
    for (const auto& row : table) {
        MailboxPeerScript script;
        script.writeTimeoutMs = kPatientWriteMs;
        script.send = {std::string("from ") + row.link};
        script.receive = 1;
        script.echo = true;
        PeerProcess peer;
        ASSERT_TRUE(peer.Start([&](PeerReport& r) { return RunMailboxPeer(r, row.peer, script); }));
        ASSERT_TRUE(peer.WaitForReport("ready", 30000));
        ACircularBufEx ring;
        ASSERT_TRUE(ring.Init(1 << 20, 1));
        IPCModule module(row.link);
        ASSERT_EQ(module.Start(&ring, false, false, "", false, 0, 1), ModuleThread::kOpened);
        module.SetWriteTimeout(kPatientWriteMs);
        EXPECT_EQ(DrainRing(ring, script.send[0].size()), script.send[0]) << row.link;
        EXPECT_TRUE(SendBytes(module, "ping"));
        EXPECT_EQ(DrainRing(ring, 4), "ping") << row.link;
        EXPECT_EQ(peer.Wait(30000), 0) << row.link;
        module.Close();
    }
}

TEST_F(Mailboxes, SendFailsWhenNobodyReadsAndRefusesOversizedFrames) {
    IPCModule module("KIVA_LUMBRIX");
    ASSERT_EQ(module.Open(false, 0), ModuleThread::kOpened);
    EXPECT_EQ(module.WriteTimeout(), 6000);
    module.SetWriteTimeout(20);
    NamedEvent written;
    ASSERT_TRUE(written.Open("LUMBRIX_KIVA_Write", AEvent::ManualReset));
    // No peer exists, so the write runs into its 20 ms limit and the message is withdrawn. The two
    // sends after the event check fail for their length, 65533 being one over the capacity and 0
    // being empty.
    EXPECT_FALSE(SendBytes(module, "unheard"));
    EXPECT_FALSE(written.IsSet());
    EXPECT_FALSE(SendBytes(module, std::string(65533, 'q')));
    EXPECT_FALSE(SendBytes(module, ""));
    module.Close();
    EXPECT_FALSE(SendBytes(module, "closed"));

    IPCModule mirror("LUMBRIX_KIVA");
    ASSERT_EQ(mirror.Open(false, 0), ModuleThread::kOpened);
    EXPECT_EQ(mirror.WriteTimeout(), 500);
    EXPECT_EQ(mirror.Outgoing().Name(), "KIVA_LUMBRIX");
    EXPECT_EQ(mirror.Incoming().Name(), "LUMBRIX_KIVA");
    mirror.Close();
}

TEST_F(Mailboxes, OpenFailuresNameTheMailbox) {
    DebugTexts debug;
    const std::string longName(230, 'n');
    // The link name alone has 230 characters; with the "UT_LUMBRIX" prefix the mailbox name
    // reaches 240 before an ending such as "_Map" is added.
    IPCModule tooLong(longName);
    EXPECT_EQ(tooLong.Open(false, 0), ModuleThread::kFailed);
    EXPECT_TRUE(debug.Has("[LumCore] Failed to create read share memory: UT_LUMBRIX" + longName + "\n"));
    EXPECT_FALSE(tooLong.IsStarted());

    // An outgoing mapping that other users could reach is not used.
    NamedSharedMemory squatter;
    ASSERT_EQ(squatter.Create("LUMBRIX_UTX_Map", 65536), NamedSharedMemory::kOk);
    // Opened by its system name to get a descriptor for fchmod. Mode 0644 lets other users read
    // the mapping, which is what makes the module refuse it.
    const int fd = shm_open(SharedObjectName("LUMBRIX_UTX_Map").c_str(), O_RDWR, 0);
    ASSERT_GE(fd, 0);
    fchmod(fd, 0644);
    close(fd);
    IPCModule module("X");
    EXPECT_EQ(module.Open(false, 0), ModuleThread::kFailed);
    EXPECT_TRUE(debug.Has("[LumCore] Failed to create write share memory: LUMBRIX_UTX\n"));
    // The incoming mailbox is created first, so it must be closed again when the outgoing one
    // fails.
    EXPECT_FALSE(module.Incoming().IsOpen());
    EXPECT_FALSE(module.IsStarted());
}

TEST_F(Mailboxes, SendInPartsSplitsAtTheCapacity) {
    MailboxPeerScript script;
    script.writeTimeoutMs = kPatientWriteMs;
    script.receive = 2;
    PeerProcess peer;
    ASSERT_TRUE(peer.Start([&](PeerReport& r) { return RunMailboxPeer(r, KivaPeerNames(), script); }));
    ASSERT_TRUE(peer.WaitForReport("ready", 30000));
    IPCModule module("KIVA_LUMBRIX");
    ASSERT_EQ(module.Open(false, 0), ModuleThread::kOpened);
    module.SetWriteTimeout(kPatientWriteMs);
    std::string chunk(70000, '\0');
    // The pattern repeats every 253 bytes, which does not divide 65532: the second part starts
    // with the value 5, not 0. Sending the start of the buffer twice would therefore change the
    // digest.
    for (size_t i = 0; i < chunk.size(); ++i)
        chunk[i] = static_cast<char>(i % 253);
    const int n = static_cast<int>(chunk.size());
    EXPECT_TRUE(module.SendInParts(reinterpret_cast<const unsigned char*>(chunk.data()), &n));
    EXPECT_EQ(peer.Wait(30000), 0);
    // 70000 bytes leave as one full message of 65532 and a second of 4468.
    EXPECT_EQ(peer.Report(), "ready\n" + MsgLine(chunk.substr(0, 65532)) + MsgLine(chunk.substr(65532)) +
                                 "total 70000 " + PeerDigest(chunk) + "\n");
    module.Close();
    const int zero = 0;
    EXPECT_FALSE(module.SendInParts(reinterpret_cast<const unsigned char*>(chunk.data()), &n)) << "closed";
    // Nothing to send counts as success even with a closed module and a null pointer, unlike the
    // sized call just before.
    EXPECT_TRUE(module.SendInParts(nullptr, &zero));
}

TEST_F(Mailboxes, SinkReceivesIncomingMessagesInsteadOfTheRing) {
    MailboxPeerScript script;
    script.writeTimeoutMs = kPatientWriteMs;
    script.send = {"AT+ONE", "AT+TWO"};
    PeerProcess peer;
    ASSERT_TRUE(peer.Start([&](PeerReport& r) { return RunMailboxPeer(r, KivaMirrorPeerNames(), script); }));
    ASSERT_TRUE(peer.WaitForReport("ready", 30000));
    RecordingSink sink;
    IPCModule mirror("LUMBRIX_KIVA");
    // Set before Open, since messages can start arriving as soon as the module is open and there
    // is no ring to receive them here.
    mirror.SetSink(&sink);
    ASSERT_EQ(mirror.Open(false, 0), ModuleThread::kOpened);
    EXPECT_EQ(peer.Wait(30000), 0);
    EXPECT_EQ(peer.Report(), "ready\nsent 0\nsent 1\ntotal 0 " + PeerDigest("") + "\n");
    // Closing first ends the delivery, which is why frames can then be read without taking the
    // lock.
    mirror.Close();
    EXPECT_EQ(sink.frames, (std::vector<std::string>{"AT+ONE", "AT+TWO"}));
    // Two messages of 6 bytes; the count covers bytes that went to the sink as well.
    EXPECT_EQ(mirror.ReceivedBytes(), 12u);
}

// The serial module's mirror: the tool's commands leave through the port and
// the port's bytes reach both the ring and the tool.
TEST_F(Mailboxes, SerialPortMirroredToTheTestTool) {
    const std::string target = "TARGET-BYTES-0123456789";
    MailboxPeerScript script;
    script.writeTimeoutMs = kPatientWriteMs;
    script.send = {"CMD1"};
    // Counts bytes rather than messages, because the serial side may pass the 23 bytes on in
    // several pieces.
    script.receiveBytes = target.size();
    PeerProcess peer;
    ASSERT_TRUE(peer.Start([&](PeerReport& r) { return RunMailboxPeer(r, KivaMirrorPeerNames(), script); }));
    ASSERT_TRUE(peer.WaitForReport("ready", 30000));

    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    grantpt(master);
    unlockpt(master);
    termios t{};
    tcgetattr(master, &t);
    // Without raw mode the terminal could echo input or translate line ends, mixing extra bytes
    // into both directions.
    cfmakeraw(&t);
    tcsetattr(master, TCSANOW, &t);
    ACircularBufEx ring;
    ASSERT_TRUE(ring.Init(1 << 20, 1));
    Rs232Module serial(DeviceToComPort(ptsname(master)), 115200, true);
    ASSERT_EQ(serial.Start(&ring, false, false, "", false, 0, 0), ModuleThread::kOpened);
    ASSERT_NE(serial.Mirror(), nullptr);
    EXPECT_EQ(serial.Mirror()->WriteTimeout(), 500);
    serial.Mirror()->SetWriteTimeout(kPatientWriteMs);

    std::string fromPort;
    const uint64_t deadline = GetTickCount64() + 10000;
    // The command may arrive in pieces, so reading goes on until 4 bytes are there. The short poll
    // lets the 10 second limit be checked even when nothing comes.
    while (fromPort.size() < 4 && GetTickCount64() < deadline) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 20) > 0) {
            char buf[64];
            const ssize_t n = read(master, buf, sizeof buf);
            if (n > 0)
                fromPort.append(buf, static_cast<size_t>(n));
        }
    }
    EXPECT_EQ(fromPort, "CMD1");
    ASSERT_EQ(write(master, target.data(), target.size()), static_cast<ssize_t>(target.size()));
    EXPECT_EQ(DrainRing(ring, target.size()), target);
    EXPECT_EQ(peer.Wait(30000), 0);
    // Searches for the total only, since the number of "msg" lines before it depends on how the
    // port's bytes were split.
    EXPECT_NE(peer.Report().find("total " + std::to_string(target.size()) + " " + PeerDigest(target)),
              std::string::npos)
        << peer.Report();
    serial.Close();
    EXPECT_EQ(serial.Mirror(), nullptr);
    close(master);
}

TEST_F(Mailboxes, MirrorWithoutTheToolReportsTheFailedWrite) {
    DebugTexts debug;
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    grantpt(master);
    unlockpt(master);
    ACircularBufEx ring;
    ASSERT_TRUE(ring.Init(1 << 20, 1));
    Rs232Module serial(DeviceToComPort(ptsname(master)), 115200, true);
    ASSERT_EQ(serial.Start(&ring, false, false, "", false, 0, 0), ModuleThread::kOpened);
    serial.Mirror()->SetWriteTimeout(10);
    ASSERT_EQ(write(master, "x", 1), 1);
    // The ring still gets the byte although nobody takes it from the mirror mailbox, so a missing
    // tool does not cost received data.
    EXPECT_EQ(DrainRing(ring, 1), "x");
    // The failure is reported only after the mirror's write has timed out, which may be later than
    // the ring's delivery, hence the wait.
    EXPECT_TRUE(debug.WaitFor("[LumCore] Failed to write share memory: KIVA_LUMBRIX\n", 10000));
    serial.Close();
    close(master);

    // A port that cannot be opened leaves no mirror running.
    Rs232Module missing(999, 115200, true);
    EXPECT_EQ(missing.Open(false, 0), ModuleThread::kFailed);
    EXPECT_EQ(missing.Mirror(), nullptr);
}
