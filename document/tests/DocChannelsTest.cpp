// The document's socket channels on the loopback interface, with a fake
// engine that records the tst payloads the channels send: the CTI handshake
// and its packet parser, the KDWP buffer and its flush, the virtual-channel
// relays and the polling answers.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ByteStream.h"
#include "ChannelCommandSender.h"
#include "ChannelNotifier.h"
#include "ConsoleDocHost.h"
#include "DocChannels.h"
#include "LoopbackClient.h"
#include "LumbrixDoc.h"
#include "MainFrameMessages.h"
#include "Time.h"

namespace {

// One recorded call on the engine. The channel is 0 for "kdwp" and "cti" entries, and the bytes
// are empty for "control", which carries no data.
struct Sent {
    std::string kind; // "control", "kdwp", "cti", "vc"
    int channel;      // the control value for "control"
    std::string bytes;
};

// The channels may send from their own threads while a test looks at the results, so the list is
// written and copied out under the mutex.
class FakeEngine : public ChannelCommandSender {
public:
    bool SendKdwpControl(int control, int* result) override { return Record("control", control, nullptr, 0, result); }
    bool SendKdwpPacket(const uint8_t* data, int length, int* result) override {
        return Record("kdwp", 0, data, length, result);
    }
    bool SendCtiPacket(const uint8_t* data, int length, int* result) override {
        return Record("cti", 0, data, length, result);
    }
    bool SendVirtualChannelPacket(const uint8_t* data, int length, int channel, int* result) override {
        return Record("vc", channel, data, length, result);
    }
    // Returns copies in sending order, so a caller can index the result while further sends are
    // still being added to the original list.
    std::vector<Sent> Of(const std::string& kind) {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<Sent> out;
        for (const Sent& s : sent)
            if (s.kind == kind)
                out.push_back(s);
        return out;
    }
    // Takes the mutex through Of, so it must not be called with the mutex already held: std::mutex
    // is not recursive.
    size_t Count(const std::string& kind) { return Of(kind).size(); }
    std::mutex mutex;
    std::vector<Sent> sent;
    // When set, a send is still recorded and still returns true, but its result becomes 1 instead
    // of 0. That is the refusal the channels have to notice.
    bool refuse = false;

private:
    // Copies the bytes before returning, because the pointer belongs to the caller. A null pointer
    // gives an empty string whatever the length, which is how SendKdwpControl gets through here.
    bool Record(const char* kind, int channel, const uint8_t* data, int length, int* result) {
        std::lock_guard<std::mutex> lock(mutex);
        sent.push_back({kind, channel, std::string(reinterpret_cast<const char*>(data), data ? size_t(length) : 0)});
        *result = refuse ? 1 : 0;
        return true;
    }
};

// One notification. The text stays empty for Post, and lParam stays 0 for ShowText.
struct Posted {
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
    std::string text;
};

// Keeps the whole history of notifications, so a test can count them, read their texts in order,
// or block until enough of one sort have arrived.
class RecordingNotifier : public ChannelNotifier {
public:
    void Post(uint32_t message, uintptr_t wParam, intptr_t lParam) override { Add({message, wParam, lParam, {}}); }
    // The text is stored under the kChannelShowText wParam. Texts filters on that value, and Count
    // or WaitFor can find it like a posted message.
    void ShowText(uint32_t message, const std::string& text) override { Add({message, kChannelShowText, 0, text}); }
    size_t Count(uint32_t message, uintptr_t wParam) {
        std::lock_guard<std::mutex> lock(mutex_);
        size_t n = 0;
        for (const Posted& p : posted_)
            n += p.message == message && p.wParam == wParam;
        return n;
    }
    std::vector<std::string> Texts() {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<std::string> out;
        for (const Posted& p : posted_)
            if (p.wParam == kChannelShowText)
                out.push_back(p.text);
        return out;
    }
    // Counts over the whole history, so a notification that came before the call also satisfies it
    // and cannot be missed. Gives up after 30 seconds and returns false.
    bool WaitFor(uint32_t message, uintptr_t wParam, size_t n = 1) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(30), [&] {
            // The count is repeated here instead of calling Count, because the lock is already
            // held while the predicate runs and Count would lock the same mutex again.
            size_t seen = 0;
            for (const Posted& p : posted_)
                seen += p.message == message && p.wParam == wParam;
            return seen >= n;
        });
    }

private:
    // The inner block releases the mutex before the notify, so a woken WaitFor does not run
    // straight into a lock that is still held.
    void Add(Posted p) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            posted_.push_back(std::move(p));
        }
        changed_.notify_all();
    }
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Posted> posted_;
};

// Polls for up to 30 seconds. The condition is evaluated once more after the loop, so it must be
// one that lasts: a state that is true for a moment could be gone again at the second look.
bool Eventually(const std::function<bool()>& done) {
    const uint64_t deadline = GetTickCount64() + 30000;
    while (!done() && GetTickCount64() < deadline)
        std::this_thread::yield();
    return done();
}

// Builds a CTI packet: type, id, then the payload length in two bytes, low byte first. A payload
// of 1025 bytes (0x0401) gives the length bytes 01 04. The payload must stay below 65,536 bytes to
// fit.
std::string Packet(uint8_t type, uint8_t id, const std::string& payload) {
    std::string s{char(type), char(id), char(payload.size() & 0xFF), char(payload.size() >> 8)};
    return s + payload;
}

// The values step by 7 and wrap at 256. As 7 is odd, the pattern repeats only after 256 bytes, so
// chunks of 510 bytes that are swapped, lost or shifted do not compare equal by chance.
std::string Bytes(size_t n, char seed = 0) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>(seed + i * 7);
    return s;
}

const uint8_t* U8(const std::string& s) {
    return reinterpret_cast<const uint8_t*>(s.data());
}

// Reads the two-byte total at the head of a chunk, low byte first. Each char goes through uint8_t
// first, since a signed char such as 0xBC would otherwise spread its sign into the high byte. The
// chunk needs at least two bytes.
uint16_t Prefix(const std::string& chunk) {
    return static_cast<uint16_t>(uint8_t(chunk[0]) | (uint8_t(chunk[1]) << 8));
}

class DocChannelsTest : public ::testing::Test {
protected:
    // The order of these members matters: the channels are built from the engine, the notifier and
    // a callback reading the live flag, so they are declared last and destroyed first.
    FakeEngine engine;
    RecordingNotifier notifier;
    // False makes the handshake end in replay. It is atomic because the callback may be asked from
    // a channel's thread.
    std::atomic<bool> live{true};
    DocChannels channels{engine, notifier, [this] { return live.load(); }};

    // A CTI client through the handshake (connection id 9).
    std::unique_ptr<LoopbackClient> ConnectCti() {
        // Port 0 lets the system pick a free port, so the client has to ask BoundPort for the real
        // one after Open.
        channels.Cti().SetPort(0);
        EXPECT_TRUE(channels.Cti().Open());
        auto client = std::make_unique<LoopbackClient>(channels.Cti().BoundPort());
        EXPECT_TRUE(client->Connected());
        // Waits until the channel has taken the client before any byte is sent, so a later failure
        // points at the handshake and not at the connect.
        EXPECT_TRUE(Eventually([&] { return channels.Cti().GetState() == CtiChannel::kHandshaking; }));
        // The handshake takes two packets: type 18, then type 17. Each is answered by type 19
        // (0x13) with the same id and no payload. The id of the second becomes the connection id.
        client->Send(Packet(18, 5, ""));
        // The length 4 is given explicitly because the expected bytes contain zeros, where a plain
        // C string would end.
        EXPECT_EQ(client->Read(4), std::string("\x13\x05\x00\x00", 4));
        client->Send(Packet(17, 9, ""));
        EXPECT_EQ(client->Read(4), std::string("\x13\x09\x00\x00", 4));
        // Receiving the second answer does not prove that the state has changed yet, so the state
        // is waited for separately.
        EXPECT_TRUE(Eventually([&] { return channels.Cti().GetState() == CtiChannel::kConnected; }));
        return client;
    }
};

// ------------------------------------------------------------------ CTI

TEST_F(DocChannelsTest, CtiHandshakeIgnoresDataBeforeItAndFirstPacketsAtStepOne) {
    channels.Cti().SetPort(0);
    ASSERT_TRUE(channels.Cti().Open());
    LoopbackClient client(channels.Cti().BoundPort());
    ASSERT_TRUE(client.Connected());
    // Data before the handshake: nothing forwarded, no answer.
    client.Send(Packet(33, 1, "early"));
    client.Send(Packet(18, 5, ""));
    // The answer to id 5 is the first thing the client reads, which also shows that the early data
    // packet got no answer.
    EXPECT_EQ(client.Read(4), std::string("\x13\x05\x00\x00", 4));
    EXPECT_TRUE(Eventually([&] { return channels.Cti().HandshakeStep() == 1; }));
    // Another first packet at step 1 is ignored; the second one completes.
    client.Send(Packet(18, 6, ""));
    client.Send(Packet(17, 9, ""));
    // The next bytes are the answer to id 9. An answer to the repeated first packet would carry id
    // 6 and stand here instead.
    EXPECT_EQ(client.Read(4), std::string("\x13\x09\x00\x00", 4));
    ASSERT_TRUE(Eventually([&] { return channels.Cti().HandshakeStep() == 2; }));
    EXPECT_EQ(channels.Cti().ConnectionId(), 9);
    EXPECT_FALSE(channels.Cti().IsReplay());
    // Checked after step 2, when the parser has already gone past the early packet, so a late
    // forward of it cannot slip by.
    EXPECT_EQ(engine.Count("cti"), 0u);
    EXPECT_TRUE(notifier.WaitFor(UM_CTI_STATUS, CtiChannel::kStateChanged, 3)); // listening, handshaking, connected
}

// A message to the target goes in chunks of 510 payload bytes, the first
// prefixed with the total, the others with 0.
TEST_F(DocChannelsTest, CtiMessagesReachTheTargetIn510ByteChunks) {
    // The lengths sit around the chunk limit: 510 just fits, 511 spills one byte into a second
    // chunk, and 1300 splits into 510 + 510 + 280.
    struct Case {
        size_t length;
        std::vector<size_t> sizes;
    } cases[] = {{1300, {510, 510, 280}}, {510, {510}}, {511, {510, 1}}, {1, {1}}};
    for (const Case& c : cases) {
        // Emptied for each case so that the number of chunks below belongs to this message alone.
        // The channel is not opened in this test: splitting needs no client.
        engine.sent.clear();
        const std::string payload = Bytes(c.length);
        ASSERT_TRUE(channels.Cti().SendMessageToTarget(U8(payload), static_cast<int>(c.length)));
        const auto chunks = engine.Of("cti");
        ASSERT_EQ(chunks.size(), c.sizes.size()) << c.length;
        std::string joined;
        for (size_t i = 0; i < chunks.size(); ++i) {
            // The two extra bytes are the prefix, so a full chunk is 512 bytes on the wire to the
            // target.
            EXPECT_EQ(chunks[i].bytes.size(), c.sizes[i] + 2) << c.length << " chunk " << i;
            // For 1300 bytes the prefixes are 1300, 0, 0. A zero prefix is what marks a chunk as a
            // continuation.
            EXPECT_EQ(Prefix(chunks[i].bytes), i == 0 ? c.length : 0u) << c.length << " chunk " << i;
            joined += chunks[i].bytes.substr(2);
        }
        EXPECT_EQ(joined, payload);
    }
}

TEST_F(DocChannelsTest, CtiClientDataReachesTheTargetAfterTheHandshake) {
    auto client = ConnectCti();
    // 1024 bytes is the longest payload the parser accepts, as 1025 is reported as oversized in
    // the parser test. It goes out as 510 + 510 + 4, hence three chunks.
    const std::string payload = Bytes(1024);
    client->Send(Packet(33, 9, payload));
    ASSERT_TRUE(Eventually([&] { return engine.Count("cti") == 3; }));
    const auto chunks = engine.Of("cti");
    EXPECT_EQ(Prefix(chunks[0].bytes), 1024);
    EXPECT_EQ(chunks[2].bytes.size(), 4u + 2);
    // A refused chunk closes the channel with the message.
    engine.refuse = true;
    client->Send(Packet(33, 9, "x"));
    EXPECT_TRUE(client->WaitForPeerClose());
    // The client can see its socket close before the channel has updated its state, so the state
    // is awaited before the last text is read.
    ASSERT_TRUE(Eventually([&] { return channels.Cti().GetState() == CtiChannel::kNoConnection; }));
    EXPECT_EQ(notifier.Texts().back(), CtiChannel::kSendFailedText);
}

TEST_F(DocChannelsTest, CtiReplayHandshakeForwardsNothing) {
    // Set before the connection is made, so the channel finds a document that is not live during
    // the handshake. The client still gets both of its answers.
    live = false;
    auto client = ConnectCti();
    EXPECT_TRUE(channels.Cti().IsReplay());
    client->Send(Packet(33, 9, "abc"));
    // A handshake packet sent after the handshake is mixed in to show that it forwards nothing to
    // the target either.
    client->Send(Packet(18, 1, ""));
    // The parser has run over both packets once the close is seen.
    client->Close();
    ASSERT_TRUE(Eventually([&] { return channels.Cti().GetState() == CtiChannel::kNoConnection; }));
    EXPECT_EQ(engine.Count("cti"), 0u);
}

// The parser alone, fed in every possible cut: a stream with an oversized
// header (1,025 bytes announced and sent) followed by a good data packet
// gives exactly the good packet, whatever the cuts.
TEST_F(DocChannelsTest, CtiParserStaysInStepAtEverySplitAndSkipsOversizedPackets) {
    auto client = ConnectCti();
    const std::string good = Packet(33, 9, Bytes(40, 3));
    const std::string stream = Packet(33, 9, Bytes(1025, 1)) + good;
    CtiChannel& cti = channels.Cti();
    for (size_t cut = 0; cut <= stream.size(); cut += (cut < 10 || cut > stream.size() - 50) ? 1 : 97) {
        // The engine's record keeps growing from one cut to the next, so each round compares with
        // the count before it.
        const size_t before = engine.Count("cti");
        // The parser is called directly on the test's thread and has to carry a half-read packet
        // over to the second call. At cut 2, for example, the first call ends in the middle of the
        // header, before the length bytes. At cut 0 it gets nothing.
        cti.ParseCtiStream(static_cast<int>(cut), U8(stream));
        cti.ParseCtiStream(static_cast<int>(stream.size() - cut), U8(stream) + cut);
        const auto sent = engine.Of("cti");
        ASSERT_EQ(sent.size(), before + 1) << "cut " << cut;
        // The prefix 28 00 is 40, the length of the good packet's payload. It shows that the 1,025
        // skipped bytes were neither forwarded nor taken for a header.
        EXPECT_EQ(sent.back().bytes, std::string("\x28\x00", 2) + Bytes(40, 3)) << "cut " << cut;
    }
    const auto texts = notifier.Texts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), "[CTI Error]: CTI send an oversized packet with length 1025.");
}

TEST_F(DocChannelsTest, CtiTargetChunksReachTheClientAsOnePacket) {
    auto client = ConnectCti();
    const std::string payload = Bytes(700, 5);
    // The target uses the same chunk form as the host: BC 02 is 0x02BC = 700, the total of the
    // message. The first chunk brings 510 bytes and the second the remaining 190 behind a zero
    // prefix.
    std::string first = std::string("\xBC\x02", 2) + payload.substr(0, 510);
    std::string second = std::string("\0\0", 2) + payload.substr(510);
    channels.Cti().OnTargetData(static_cast<int>(first.size()), U8(first));
    channels.Cti().OnTargetData(static_cast<int>(second.size()), U8(second));
    // The client gets one packet of 4 + 700 bytes: type 0x22, the connection id 9 from the
    // handshake, and the total as its length.
    EXPECT_EQ(client->Read(704), std::string("\x22\x09\xBC\x02", 4) + payload);
    // A continuation with no message begun is dropped and counted.
    channels.Cti().OnTargetData(static_cast<int>(second.size()), U8(second));
    EXPECT_EQ(notifier.Count(UM_CTI_STATUS, CtiChannel::kIncompleteDropped), 1u);
}

// ----------------------------------------------------------------- KDWP

TEST_F(DocChannelsTest, KdwpBufferDoublesAndTheFlushReachesTheDebugger) {
    KdwpChannel& kdwp = channels.Kdwp();
    kdwp.SetPort(0);
    ASSERT_TRUE(kdwp.Open());
    LoopbackClient client(kdwp.BoundPort());
    ASSERT_TRUE(Eventually([&] { return kdwp.GetState() == KdwpChannel::kConnected; }));
    // Connecting a debugger makes the channel send one control to the target by itself, and its
    // value is 3.
    ASSERT_TRUE(Eventually([&] { return engine.Count("control") == 1; }));
    EXPECT_EQ(engine.Of("control")[0].channel, 3);

    const std::string payload = Bytes(20000, 9);
    // The first byte is a status and not payload. Status 3 closes the message and asks for a
    // flush, so 20,001 bytes come in and 20,000 are counted in the buffer.
    const std::string message = std::string(1, '\x03') + payload;
    // OnTargetData waits for the flush it has asked for, so it runs on its own thread while the
    // test plays the main window that receives kFlush and calls Flush.
    std::thread transport([&] { kdwp.OnTargetData(static_cast<int>(message.size()), U8(message)); });
    ASSERT_TRUE(notifier.WaitFor(UM_KDWP_STATUS, KdwpChannel::kFlush));
    // The buffer grows by doubling: 16,384 is too small for 20,000 bytes, so it ends at 32,768.
    // Both values are read while the transport thread is still held in its wait.
    EXPECT_EQ(kdwp.BufferSize(), 32768u);
    EXPECT_EQ(kdwp.BufferCount(), 20000u);
    EXPECT_TRUE(kdwp.Flush());
    transport.join();
    EXPECT_EQ(client.Read(payload.size()), payload);
    EXPECT_EQ(kdwp.BufferCount(), 0u);

    // The debugger's bytes go to the target in chunks of at most 512.
    client.Send(Bytes(1100));
    ASSERT_TRUE(Eventually([&] { return engine.Count("kdwp") == 3; }));
    // 1,100 bytes are split as 512 + 512 + 76. Unlike CTI chunks, these carry no length prefix.
    EXPECT_EQ(engine.Of("kdwp")[2].bytes.size(), 76u);
}

TEST_F(DocChannelsTest, KdwpOversizedDataEmptiesTheBufferNear16MiB) {
    KdwpChannel& kdwp = channels.Kdwp();
    // With no wait for a flush, the calls below can run on the test's own thread.
    kdwp.SetFlushWaitMs(0);
    std::string chunk(1 + (1 << 20), '\x02'); // status 2: payload only
    for (int i = 0; i < 8; ++i)
        kdwp.OnTargetData(static_cast<int>(chunk.size()), U8(chunk));
    // Eight chunks of 1 MiB fill the 8 MiB buffer to the last byte. Being exactly full is still
    // accepted, and nothing is reported.
    EXPECT_EQ(kdwp.BufferSize(), 8388608u);
    EXPECT_EQ(kdwp.BufferCount(), 8388608u);
    EXPECT_EQ(notifier.Count(UM_KDWP_STATUS, KdwpChannel::kOversized), 0u);
    // One more payload byte would need the next doubling, to 16 MiB. The channel reports it as
    // oversized and drops what it has gathered, but keeps the 8 MiB allocated.
    const std::string one("\x02x", 2);
    kdwp.OnTargetData(2, U8(one));
    EXPECT_EQ(notifier.Count(UM_KDWP_STATUS, KdwpChannel::kOversized), 1u);
    EXPECT_EQ(kdwp.BufferCount(), 0u);
    EXPECT_EQ(kdwp.BufferSize(), 8388608u);
}

TEST_F(DocChannelsTest, KdwpStopDuringAPendingFlushReturnsPromptly) {
    KdwpChannel& kdwp = channels.Kdwp();
    kdwp.SetFlushWaitMs(600000); // would be ten minutes
    const std::string message("\x03payload", 8);
    std::atomic<bool> returned{false};
    std::thread transport([&] {
        kdwp.OnTargetData(static_cast<int>(message.size()), U8(message));
        returned = true;
    });
    // The stop has to come while the transport thread is in its wait, and the flush request is the
    // sign that it has got that far.
    ASSERT_TRUE(notifier.WaitFor(UM_KDWP_STATUS, KdwpChannel::kFlush));
    kdwp.StopWaits();
    transport.join(); // the test's time-out would catch a wait that does not end
    EXPECT_TRUE(returned);
    // Stopped: a later complete payload does not wait at all.
    kdwp.OnTargetData(static_cast<int>(message.size()), U8(message));
}

TEST_F(DocChannelsTest, ListenersBindTheLoopbackAddress) {
    channels.Kdwp().SetPort(0);
    channels.Cti().SetPort(0);
    channels.Channel(DocChannels::kGps)->SetPort(0);
    ASSERT_TRUE(channels.Kdwp().Open());
    ASSERT_TRUE(channels.Cti().Open());
    ASSERT_TRUE(channels.OpenVirtualChannel(DocChannels::kGps));
    EXPECT_EQ(channels.Kdwp().BoundAddress(), "127.0.0.1");
    EXPECT_EQ(channels.Cti().BoundAddress(), "127.0.0.1");
    EXPECT_EQ(channels.Channel(DocChannels::kGps)->BoundAddress(), "127.0.0.1");
    // Channels without a port do not listen.
    EXPECT_FALSE(channels.OpenVirtualChannel(DocChannels::kPolling));
}

// ------------------------------------------------------ virtual channels

TEST_F(DocChannelsTest, GdbChannelTakesOneClientAndRelaysBothWays) {
    VirtualChannel_Socket* gdb = channels.Channel(DocChannels::kGdb);
    ASSERT_NE(gdb, nullptr);
    // Port 0: the system's choice, so tests side by side do not collide.
    gdb->SetPort(0);
    ASSERT_TRUE(channels.OpenVirtualChannel(DocChannels::kGdb));
    const int port = gdb->BoundPort();
    ASSERT_GT(port, 0);
    LoopbackClient first(port);
    // The first client must be established before the second one connects, or it would be open
    // which of the two is refused.
    ASSERT_TRUE(Eventually([&] { return gdb->GetState() == VirtualChannel_Socket::kConnected; }));
    LoopbackClient second(port);
    EXPECT_TRUE(second.WaitForPeerClose()) << "a second client is refused";

    const std::string fromTarget = "target-bytes";
    // Virtual-channel bytes pass to the client as they are, with no prefix or packet header around
    // them.
    channels.OnVirtualChannelData(DocChannels::kGdb, static_cast<int>(fromTarget.size()), U8(fromTarget));
    EXPECT_EQ(first.Read(fromTarget.size()), fromTarget);
    first.Send(Bytes(600));
    ASSERT_TRUE(Eventually([&] { return engine.Count("vc") == 2; }));
    const auto sent = engine.Of("vc");
    EXPECT_EQ(sent[0].channel, DocChannels::kGdb);
    EXPECT_EQ(sent[0].bytes.size(), 512u);
    // 600 bytes go to the target as 512 + 88.
    EXPECT_EQ(sent[1].bytes.size(), 88u);
}

TEST_F(DocChannelsTest, PollingAnswersAndRefusals) {
    // A request is four little-endian words, 16 bytes in all. Both the size word and the received
    // length must be 16, so each of them is wrong once. Versions 0 and 1 are accepted, and command
    // 1 is the one that gets an answer.
    struct Case {
        uint32_t size, version, command;
        int length;
        const char* text; // null: answered
    } cases[] = {
        {16, 1, 1, 16, nullptr},
        {16, 0, 1, 16, nullptr},
        {16, 2, 1, 16, DocChannels::kPollingVersionText},
        {16, 1, 7, 16, DocChannels::kPollingCommandText},
        {12, 1, 1, 16, DocChannels::kPollingSizeText},
        {16, 1, 1, 12, DocChannels::kPollingSizeText},
    };
    for (const Case& c : cases) {
        // The buffer is filled completely even in the case that announces 12 bytes, so the length
        // argument alone is what makes that packet short.
        uint8_t packet[16];
        StoreLe32(packet, c.size);
        StoreLe32(packet + 4, c.version);
        StoreLe32(packet + 8, c.command);
        StoreLe32(packet + 12, 0);
        const size_t before = engine.Count("vc");
        const size_t textsBefore = notifier.Texts().size();
        channels.OnVirtualChannelData(DocChannels::kPolling, c.length, packet);
        if (!c.text) {
            ASSERT_EQ(engine.Count("vc"), before + 1);
            const Sent answer = engine.Of("vc").back();
            EXPECT_EQ(answer.channel, DocChannels::kPolling);
            uint8_t expected[16];
            StoreLe32(expected, 16);
            // The answer repeats the version of the request, so a request with version 0 is
            // answered with 0 and not with 1.
            StoreLe32(expected + 4, c.version);
            StoreLe32(expected + 8, 1);
            StoreLe32(expected + 12, 0xFFFFFFFF);
            EXPECT_EQ(answer.bytes, std::string(reinterpret_cast<char*>(expected), 16));
        } else {
            // A refused request sends nothing back to the target and shows exactly one text.
            EXPECT_EQ(engine.Count("vc"), before);
            ASSERT_EQ(notifier.Texts().size(), textsBefore + 1);
            EXPECT_EQ(notifier.Texts().back(), c.text);
        }
    }
}

TEST_F(DocChannelsTest, DataOfChannelsWithoutSocketsGoToTheirSinks) {
    std::vector<std::pair<std::string, int>> seen;
    channels.SetSinks({
        [&](int n, const uint8_t*) { seen.push_back({"l2", n}); },
        [&](int n, const uint8_t*) { seen.push_back({"ast", n}); },
        [&](int n, const uint8_t*) { seen.push_back({"minilog", n}); },
        [&](int n, const uint8_t*) { seen.push_back({"vm", n}); },
        nullptr,
    });
    const std::string data = "abcd";
    // Channels 1, 4, 5 and 6 each have a sink. The table below has seven entries, so 9 lies
    // outside it and is reported as an index out of range instead of reaching any sink.
    for (uint8_t channel : {1, 4, 5, 6, 9})
        channels.OnVirtualChannelData(channel, 4, U8(data));
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, int>>{{"l2", 4}, {"ast", 4}, {"minilog", 4}, {"vm", 4}}));
    EXPECT_EQ(notifier.Count(UM_CHANNEL_STATUS, DocChannels::kIndexOutOfRange), 1u);
    // The decoders' table reaches the same dispatch with each entry's index.
    const auto table = channels.EndpointTable();
    ASSERT_EQ(table.size(), 7u);
    // The entry is called the way a decoder would: with its own index and the context stored
    // beside it, which leads the call back to this object.
    table[5].data(5, 4, U8(data), table[5].context);
    EXPECT_EQ(seen.back(), (std::pair<std::string, int>{"minilog", 4}));
}

} // namespace

// ------------------------------------------- the document's message side

namespace {

TEST(DocChannelMessages, StatusAndMessageTextsOfTheMainWindow) {
    ConsoleDocHost host;
    host.quiet = true;
    CLumbrixDoc doc(host);
    const std::string gdbText = "GDB text";
    // Each row expects text in the status line, in a box, or in neither. The logging state changes
    // the wording: in state 6 a connected CTI client reads as "Replay".
    struct Case {
        int loggingState;
        uint32_t message;
        uintptr_t wParam;
        intptr_t lParam;
        const std::string* text;
        const char* status;
        const char* box;
    } cases[] = {
        {3, UM_KDWP_STATUS, 4, 0, nullptr, "KDWP: Listening", ""},
        {3, UM_KDWP_STATUS, 4, 1, nullptr, "KDWP: Connected", ""},
        {3, UM_KDWP_STATUS, 4, 2, nullptr, "KDWP: No Connection", ""},
        {3, UM_KDWP_STATUS, 5, 0, nullptr, "",
         "KDWP: Accumulated data are oversized in one packet, please check target-side codes."},
        {3, UM_CTI_STATUS, 7, 1, nullptr, "CTI: Connected", ""},
        {6, UM_CTI_STATUS, 7, 1, nullptr, "CTI: Replay", ""},
        {3, UM_CTI_STATUS, 7, 3, nullptr, "CTI: Handshaking", ""},
        {3, UM_CTI_STATUS, 8, 0, nullptr, "",
         "CTI: Accumulated data are oversized in one packet, please check target-side codes."},
        {3, UM_CTI_STATUS, 10, 0, nullptr, "", "CTI Channel: Some data can't be sent out through CTI socket and lost."},
        {3, UM_CTI_STATUS, 12, 0, nullptr, "",
         "CTI Channel Error: Target sends data while CTI channel not connected."},
        {3, UM_CHANNEL_STATUS, 3, 3, nullptr, "GDB Channel: No Connection", ""},
        {3, UM_CHANNEL_STATUS, 2, 0, nullptr, "",
         "GPS Channel: Accumulated data are oversized in one packet, please check target-side codes."},
        {3, UM_CHANNEL_STATUS, 0, 0, &gdbText, "", "GDB text"},
        {3, UM_CHANNEL_STATUS, 3, 9, nullptr, "", ""},
    };
    for (const Case& c : cases) {
        // Set before the call because the text is chosen from the logging state at that moment.
        host.loggingState = c.loggingState;
        const auto shown = doc.OnChannelMessage(c.message, c.wParam, c.lParam, c.text);
        EXPECT_EQ(shown.status, c.status) << c.message << "/" << c.wParam << "/" << c.lParam;
        EXPECT_EQ(shown.box, c.box) << c.message << "/" << c.wParam << "/" << c.lParam;
    }
    // The table a connection hands to the decoders: one entry per channel.
    const auto table = doc.VirtualChannelTable();
    ASSERT_EQ(table.size(), 7u);
    EXPECT_NE(table[2].context, nullptr);
}

// Lost CTI data (kind 9) counts only while the CTI client is connected; a
// new connected report starts the count again.
TEST(DocChannelMessages, CtiLossCountsOnlyWhileConnected) {
    ConsoleDocHost host;
    host.quiet = true;
    host.loggingState = 3;
    CLumbrixDoc doc(host);
    // Reports one lost message and returns the resulting status. This is not a mere query: while
    // the client is connected, each call raises the count.
    auto lost = [&doc] { return doc.OnChannelMessage(UM_CTI_STATUS, CtiChannel::kIncompleteDropped, 0, nullptr).status; };
    // Closed, then listening: nothing.
    EXPECT_EQ(lost(), "");
    doc.SetCtiPort(0);
    ASSERT_TRUE(doc.OpenCtiChannel());
    EXPECT_EQ(lost(), "");
    LoopbackClient client(doc.Channels().Cti().BoundPort());
    ASSERT_TRUE(client.Connected());
    ASSERT_TRUE(Eventually([&] { return doc.Channels().Cti().GetState() == CtiChannel::kHandshaking; }));
    // A client in the middle of the handshake does not count as connected, so the loss is still
    // ignored.
    EXPECT_EQ(lost(), "");
    client.Send(Packet(18, 5, ""));
    EXPECT_EQ(client.Read(4), std::string("\x13\x05\x00\x00", 4));
    client.Send(Packet(17, 9, ""));
    EXPECT_EQ(client.Read(4), std::string("\x13\x09\x00\x00", 4));
    ASSERT_TRUE(Eventually([&] { return doc.Channels().Cti().GetState() == CtiChannel::kConnected; }));
    struct Step {
        uintptr_t kind;
        intptr_t value;
        int loggingState;
        const char* status;
    };
    // The rows build on each other, so their order matters. The count runs to 3, the connected
    // report sets it back to 0, and the last row shows that changing to logging state 6 keeps the
    // count: -1 is followed by -2.
    const Step steps[] = {
        {CtiChannel::kIncompleteDropped, 0, 3, "CTI: Connected (-1)"},
        {CtiChannel::kIncompleteDropped, 0, 3, "CTI: Connected (-2)"},
        {CtiChannel::kIncompleteDropped, 0, 3, "CTI: Connected (-3)"},
        {CtiChannel::kStateChanged, CtiChannel::kConnected, 3, "CTI: Connected"},
        {CtiChannel::kIncompleteDropped, 0, 3, "CTI: Connected (-1)"},
        {CtiChannel::kIncompleteDropped, 0, 6, "CTI: Replay (-2)"},
    };
    for (const Step& step : steps) {
        host.loggingState = step.loggingState;
        EXPECT_EQ(doc.OnChannelMessage(UM_CTI_STATUS, step.kind, step.value, nullptr).status, step.status);
    }
    ASSERT_TRUE(doc.CloseCtiChannel());
    // After the close the channel is no longer connected, so a loss gives an empty status again.
    EXPECT_EQ(lost(), "");
}

} // namespace
