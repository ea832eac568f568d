/*
 * Checks a shared-memory ring of fixed-size blocks from both ends: through the server and client
 * classes, and through a second raw mapping that shows the bytes themselves. The server acquires a
 * block, fills it and commits it, which advances the write index; the client reads a block and
 * releases it, which advances the read index. Equal indexes mean an empty ring, so one block
 * always stays unused. The later tests tamper with the mapped bytes, then run the same exchange
 * against a peer process. The server must create the channel before a client can open it.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ByteStream.h"
#include "NamedEvent.h"
#include "NamedSharedMemory.h"
#include "PeerProcess.h"
#include "SharedMemoryChannel.h"
#include "ShmPeers.h"
#include "ShmTestSupport.h"

namespace {
// The base fixture scopes object names by process id, so short names such as "ring4" do not
// collide between test processes running at once. The scope is set before any peer is forked,
// which lets parent and child meet under the same names.
class BlockRing : public SharedObjectTest {};

// The raw mapping of a channel, as another program sees it.
struct RawRing {
    NamedSharedMemory map;
    size_t size;
    uint32_t s;
    // The base must already be lower case, because the mapping is opened here by its literal name
    // without the channel's own lower-casing. For 10-byte blocks and a count of 4 the size is 4 *
    // 34 + 32 = 168.
    RawRing(const std::string& lowerBase, uint32_t blockSize, uint32_t count)
        : size(count * (blockSize + 24) + 32), s(blockSize) {
        EXPECT_EQ(map.Open(lowerBase + "_MapV2", size), NamedSharedMemory::kOk);
    }
    uint8_t* Header() { return map.Data(); }
    // Each block takes its data size plus a 24-byte header, after the 32-byte ring header. With
    // 10-byte blocks, block 1 starts at 32 + 34 = 66.
    uint8_t* Block(uint32_t i) { return map.Data() + 32 + i * (s + 24); }
    uint32_t Field(size_t offset) { return LoadLe32(map.Data() + offset); }
};

// The client lives only inside the lambda, so even a successful open is detached again before the
// code is returned.
int ErrorCodeOf(const std::string& base, int blockSize, int blockCount) {
    return SharedMemoryErrorOf([&] { SharedMemoryClientImpl client(base, blockSize, blockCount); });
}

// Returns false when the ring is full or a block is already held. The data must fit the channel's
// block size, since the copy happens before CommitBlock looks at the length.
bool Commit(SharedMemoryServer& server, const std::string& data) {
    SharedMemoryBlock* b = server.AcquireBlock();
    if (!b)
        return false;
    std::memcpy(b->data, data.data(), data.size());
    b->length = static_cast<uint32_t>(data.size());
    return server.CommitBlock(b);
}

std::string ReadOne(SharedMemoryClient& client, int64_t timeoutMs = 0) {
    uint32_t length = 0;
    const unsigned char* data = client.Read(timeoutMs, &length);
    if (!data)
        return "<none>";
    std::string out(reinterpret_cast<const char*>(data), length);
    client.Release();
    return out;
}
} // namespace

TEST_F(BlockRing, ErrorNames) {
    const struct {
        int code;
        const char* name;
    } table[] = {{0, "OK"},
                 {1, "UnknownError"},
                 {2, "UnmatchedParameter"},
                 {3, "MagicNumberIncorrect"},
                 {4, "InvalidParameter"},
                 {5, "OpenFailed"},
                 {6, "CreateFailed"},
                 {7, "UnknownError"},
                 {-1, "UnknownError"}};
    // Codes outside 0 to 6 fall back to the name of code 1, on both sides of the range.
    for (const auto& row : table)
        EXPECT_STREQ(SharedMemoryError(row.code).what(), row.name) << row.code;
    // The expected size is count * (block size + 24) + 32, here 50000 * 324 + 32.
    EXPECT_EQ(SharedMemoryMappingSize(300, 50000), 16200032u);
    EXPECT_EQ(SharedMemoryMappingSize(100, 500), 62032u);
    EXPECT_EQ(SharedMemoryMappingSize(300, 100000), 32400032u);
    // Zero marks parameters that cannot form a ring: fewer than 4 blocks, an empty block, or a
    // product too large for 32 bits.
    EXPECT_EQ(SharedMemoryMappingSize(300, 3), 0u);
    EXPECT_EQ(SharedMemoryMappingSize(0, 10), 0u);
    EXPECT_EQ(SharedMemoryMappingSize(0x7fffffff, 0x7fffffff), 0u);
}

// Only the base is lower-cased; the suffixes keep their capitals. Programs that spell the base
// differently therefore still reach the same objects.
TEST_F(BlockRing, NamesAreLowerCasedBaseWithFixedSuffixes) {
    const SharedMemoryNames n = DeriveSharedMemoryNames("LUMBRIX_ADB_TRC_Ps_M2");
    EXPECT_EQ(n.mapping, "lumbrix_adb_trc_ps_m2_MapV2");
    EXPECT_EQ(n.dataEvent, "lumbrix_adb_trc_ps_m2_SignalV2");
    EXPECT_EQ(n.spaceEvent, "lumbrix_adb_trc_ps_m2_AvailV2");
    EXPECT_EQ(n.mailrunSpaceEvent, "lumbrix_adb_trc_ps_m2_MailrunAvailV2");
    EXPECT_EQ(n.serverMarker, "lumbrix_adb_trc_ps_m2_V2MutexServer");
    EXPECT_EQ(n.clientMarker, "lumbrix_adb_trc_ps_m2_V2MutexClient");
}

TEST_F(BlockRing, LayoutByteForByte) {
    SharedMemoryServer server;
    server.Create("Chan_A", 10, 4);
    RawRing raw("chan_a", 10, 4);
    // The block size sits at offset 8 and the count at offset 12, both little-endian. The read
    // index at 20 and the write index at 28 start at zero.
    const uint8_t header[32] = {0x45, 0x44, 0x43, 0x42, 0, 0, 0, 0, 10, 0, 0, 0, 4, 0, 0, 0,
                                0,    0,    0,    0,    0, 0, 0, 0, 0,  0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(raw.Header(), header, 32), 0);
    for (uint32_t i = 0; i < 4; ++i) {
        const uint8_t* b = raw.Block(i);
        EXPECT_EQ(LoadLe32(b), 10u);
        // Blocks form a circle through a next index at offset 4 and a previous index at offset 8.
        // Block 0 points to 1 and 3, block 3 to 0 and 2.
        EXPECT_EQ(LoadLe32(b + 4), (i + 1) % 4);
        EXPECT_EQ(LoadLe32(b + 8), (i + 3) % 4);
        EXPECT_EQ(LoadLe64(b + 12), 0u);
        EXPECT_EQ(LoadLe32(b + 20), 0u);
    }
    ASSERT_TRUE(Commit(server, "abc"));
    EXPECT_EQ(raw.Field(28), 1u) << "write index";
    EXPECT_EQ(raw.Field(20), 0u) << "read index";
    // The length is stored at offset 20 of the block and the data begins at 24.
    EXPECT_EQ(LoadLe32(raw.Block(0) + 20), 3u);
    EXPECT_EQ(std::memcmp(raw.Block(0) + 24, "abc", 3), 0);

    SharedMemoryClient client;
    client.Open("CHAN_a", 10, 4);
    EXPECT_EQ(ReadOne(client), "abc");
    EXPECT_EQ(raw.Field(20), 1u);
}

TEST_F(BlockRing, RingOfFourHoldsThreeAndOneAcquireAtATime) {
    SharedMemoryServer server;
    server.Create("ring4", 8, 4);
    SharedMemoryBlock* b = server.AcquireBlock();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(server.AcquireBlock(), nullptr) << "a block is held";
    // A refused commit leaves the block held, so the same pointer can be corrected and committed
    // below.
    b->length = 9;
    EXPECT_FALSE(server.CommitBlock(b)) << "length above the block size";
    b->length = 1;
    b->data[0] = '1';
    ASSERT_TRUE(server.CommitBlock(b));
    ASSERT_TRUE(Commit(server, "2"));
    ASSERT_TRUE(Commit(server, "3"));
    EXPECT_EQ(server.AcquireBlock(), nullptr) << "full: one block stays empty";

    SharedMemoryClient client;
    client.Open("ring4", 8, 4);
    uint32_t length = 0;
    ASSERT_NE(client.Read(0, &length), nullptr);
    EXPECT_EQ(client.Read(0, &length), nullptr) << "a block is held";
    client.Release();
    // Releasing "1" freed one block, so the fourth commit fits and wraps the write index from 3 to
    // 0.
    EXPECT_TRUE(Commit(server, "4"));
    EXPECT_EQ(ReadOne(client), "2");
    EXPECT_EQ(ReadOne(client), "3");
    EXPECT_EQ(ReadOne(client), "4");
    EXPECT_EQ(ReadOne(client), "<none>");
}

TEST_F(BlockRing, EventsAreSetAtTheTransitionsOnly) {
    SharedMemoryServer server;
    server.Create("trans", 4, 4);
    SharedMemoryClient client;
    client.Open("trans", 4, 4);
    // These are extra handles on the channel's own events. Each is reset by hand after a check so
    // that the next check sees only a new signal.
    NamedEvent data, space, mailrun;
    ASSERT_TRUE(data.Open("trans_SignalV2", AEvent::AutoReset));
    ASSERT_TRUE(space.Open("trans_AvailV2", AEvent::AutoReset));
    ASSERT_TRUE(mailrun.Open("trans_MailrunAvailV2", AEvent::AutoReset));

    ASSERT_TRUE(Commit(server, "a"));
    EXPECT_TRUE(data.IsSet()) << "first block into an empty ring";
    data.Reset();
    ASSERT_TRUE(Commit(server, "b"));
    EXPECT_FALSE(data.IsSet()) << "a middle block";
    // The third commit fills a ring of four, which signals data again although the ring was not
    // empty before.
    ASSERT_TRUE(Commit(server, "c"));
    EXPECT_TRUE(data.IsSet()) << "the last free block";
    data.Reset();

    EXPECT_EQ(ReadOne(client), "a");
    EXPECT_TRUE(space.IsSet()) << "a block of a full ring freed";
    EXPECT_TRUE(mailrun.IsSet());
    space.Reset();
    mailrun.Reset();
    EXPECT_EQ(ReadOne(client), "b");
    EXPECT_FALSE(space.IsSet()) << "neither full before nor empty after";
    EXPECT_EQ(ReadOne(client), "c");
    EXPECT_TRUE(space.IsSet()) << "ring ran empty";
    EXPECT_TRUE(mailrun.IsSet());
}

TEST_F(BlockRing, ReadTimesOutOnAnEmptyRingAndSignalsSpace) {
    SharedMemoryServer server;
    server.Create("idle", 4, 8);
    SharedMemoryClient client;
    client.Open("idle", 4, 8);
    NamedEvent space, mailrun;
    ASSERT_TRUE(space.Open("idle_AvailV2", AEvent::AutoReset));
    ASSERT_TRUE(mailrun.Open("idle_MailrunAvailV2", AEvent::AutoReset));
    // Nothing was ever committed, so the space signals checked below come from the timed-out read
    // itself.
    EXPECT_EQ(ReadOne(client, 20), "<none>");
    EXPECT_TRUE(space.IsSet());
    EXPECT_TRUE(mailrun.IsSet());
}

TEST_F(BlockRing, OpenFailuresReleaseEverything) {
    // Collecting starts before the first open attempt, because the check on the front text below
    // expects that attempt's opening line.
    DebugTexts debug;
    // No server yet.
    EXPECT_EQ(ErrorCodeOf("later", 16, 8), SharedMemoryError::OpenFailed);
    EXPECT_TRUE(debug.HasPrefix("OpenFileMappingA fails... "));
    SharedMemoryServer server;
    server.Create("later", 16, 8);

    const struct {
        int size, count, code;
    } table[] = {{16, 3, SharedMemoryError::InvalidParameter},
                 {0, 8, SharedMemoryError::InvalidParameter},
                 {16, 9, SharedMemoryError::UnmatchedParameter},
                 {16, 7, SharedMemoryError::UnmatchedParameter},
                 {8, 8, SharedMemoryError::UnmatchedParameter},
                 {300, 8, SharedMemoryError::UnmatchedParameter},
                 {16, 8, SharedMemoryError::OK}};
    // The matching 16 x 8 row comes last, showing that the refused attempts before it did not
    // block a later client.
    for (const auto& row : table) {
        EXPECT_EQ(ErrorCodeOf("later", row.size, row.count), row.code) << row.size << " x " << row.count;
        EXPECT_FALSE(NamedMarker::Exists("later_V2MutexClient")) << "nothing stays attached";
    }
    EXPECT_EQ(debug.All().front(), "Logging SharedMemoryClientImpl starts...");
    EXPECT_TRUE(debug.Has("if(queueSize < 4 || blockSize <= 0)..."));

    // A mapping without the magic, whether larger or smaller than the layout.
    NamedSharedMemory foreign;
    // This is 352 bytes, exactly the layout of 16 x 8, whereas 64 x 8 would need 8 * 88 + 32 =
    // 736.
    ASSERT_EQ(foreign.Create("alien_MapV2", 8 * 40 + 32), NamedSharedMemory::kOk);
    EXPECT_EQ(ErrorCodeOf("alien", 16, 8), SharedMemoryError::MagicNumberIncorrect);
    EXPECT_EQ(ErrorCodeOf("alien", 64, 8), SharedMemoryError::MagicNumberIncorrect);
    // A header that claims more blocks than the mapping holds is never followed.
    StoreLe32(foreign.Data(), kSharedMemoryMagic);
    // Magic, block size and count now all agree with the request, so only the real size of the
    // mapping can stop the open.
    StoreLe32(foreign.Data() + 8, 64);
    StoreLe32(foreign.Data() + 12, 8);
    EXPECT_EQ(ErrorCodeOf("alien", 64, 8), SharedMemoryError::UnknownError);
    EXPECT_EQ(debug.All().back(), "MapViewOfFile fails... 22");
}

TEST_F(BlockRing, OneServerAndOneClientPerChannelWhateverTheCase) {
    DebugTexts debug;
    SharedMemoryServer server;
    server.Create("Relay_X", 16, 8);
    SharedMemoryServer second;
    EXPECT_EQ(SharedMemoryErrorOf([&] { second.Create("RELAY_x", 16, 8); }), SharedMemoryError::OpenFailed);
    SharedMemoryClient a;
    a.Open("relay_x", 16, 8);
    SharedMemoryClient b;
    EXPECT_EQ(SharedMemoryErrorOf([&] { b.Open("RELAY_X", 16, 8); }), SharedMemoryError::OpenFailed);
    EXPECT_FALSE(b.IsOpen());
    EXPECT_TRUE(debug.Has("The MUTEX exists relay_x_V2MutexClient...(SharedMemoryError::OpenFailed)"));
    // The block is committed while the first client is attached but read by the second, so unread
    // data outlives a change of client. It also shows that b can be opened after its earlier
    // failure.
    ASSERT_TRUE(Commit(server, "x"));
    a.Close();
    b.Open("Relay_X", 16, 8);
    EXPECT_EQ(ReadOne(b), "x");
}

TEST_F(BlockRing, ServerCreateAgainStartsAnEmptyRing) {
    SharedMemoryServer server;
    server.Create("again", 8, 4);
    ASSERT_TRUE(Commit(server, "old"));
    server.Create("again", 8, 4); // closes and builds anew
    SharedMemoryClient client;
    client.Open("again", 8, 4);
    EXPECT_EQ(ReadOne(client), "<none>");
    // Closing twice must be harmless, and a closed server hands out no block.
    server.Close();
    server.Close();
    EXPECT_EQ(server.AcquireBlock(), nullptr);
    SharedMemoryServer bad;
    EXPECT_EQ(SharedMemoryErrorOf([&] { bad.Create("bad", 8, 2); }), SharedMemoryError::InvalidParameter);
}

// Indexes and lengths written by the other side are checked before use.
TEST_F(BlockRing, HostileServerValuesAreRefused) {
    SharedMemoryServer server;
    server.Create("hostile", 8, 4);
    SharedMemoryClient client;
    client.Open("hostile", 8, 4);
    RawRing raw("hostile", 8, 4);

    // Write index outside the ring: nothing to read, nothing followed.
    StoreLe32(raw.Header() + 28, 1000);
    EXPECT_EQ(ReadOne(client, 5), "<none>");
    EXPECT_EQ(raw.Field(20), 0u);
    StoreLe32(raw.Header() + 28, 0);

    // A block whose links disagree with the layout is not taken.
    ASSERT_TRUE(Commit(server, "ok"));
    // The value 3 is a valid index but not the neighbour of block 0, which must be 1. Range
    // checking alone would let it through.
    StoreLe32(raw.Block(0) + 4, 3);
    EXPECT_EQ(ReadOne(client, 5), "<none>");
    StoreLe32(raw.Block(0) + 4, 1);
    StoreLe32(raw.Block(0) + 8, 70000);
    EXPECT_EQ(ReadOne(client, 5), "<none>");
    StoreLe32(raw.Block(0) + 8, 3);
    EXPECT_EQ(ReadOne(client), "ok");

    // A data length above the block size: the block is skipped, the next one read.
    ASSERT_TRUE(Commit(server, "bad"));
    ASSERT_TRUE(Commit(server, "good"));
    // "ok" used block 0, so "bad" lies in block 1 and "good" in block 2. Skipping one and reading
    // the other moves the read index to 3.
    StoreLe32(raw.Block(1) + 20, 0xFFFFFFF0u);
    EXPECT_EQ(ReadOne(client), "good");
    EXPECT_EQ(raw.Field(20), 3u);

    // Read index outside the ring (the client's own field, scribbled over).
    StoreLe32(raw.Header() + 20, 4);
    EXPECT_EQ(ReadOne(client, 5), "<none>");
    EXPECT_EQ(server.AcquireBlock(), nullptr) << "the server does not follow it either";
}

// The handshake across processes: a forked server fills a small ring far
// beyond its size while this process empties it, and the other way round.
TEST_F(BlockRing, ForkedServerFillsWhileThisClientEmpties) {
    std::vector<std::string> chunks;
    // The longest chunk has 9 characters plus 6 '#', so 15 bytes fit the 16-byte block.
    for (int i = 0; i < 200; ++i)
        chunks.push_back("chunk " + std::to_string(i) + std::string(static_cast<size_t>(i % 7), '#'));
    PeerProcess peer;
    ASSERT_TRUE(
        peer.Start([&](PeerReport& r) { return RunBlockRingServerPeer(r, "Forked_Ring", 16, 4, chunks); }));
    // Opening before the server exists would fail with OpenFailed, so the peer's report has to
    // come first.
    ASSERT_TRUE(peer.WaitForReport("ready", 30000));
    SharedMemoryClient client;
    client.Open("FORKED_RING", 16, 4);
    for (const std::string& expected : chunks) {
        uint32_t length = 0;
        const unsigned char* data = client.Read(10000, &length);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), length), expected);
        client.Release();
    }
    client.Close();
    EXPECT_EQ(peer.Wait(30000), 0);
}

TEST_F(BlockRing, ThisServerFillsWhileAForkedClientEmpties) {
    PeerProcess peer;
    // The peer is forked before the server object exists, so the child does not inherit an open
    // server.
    ASSERT_TRUE(peer.Start([](PeerReport& r) { return RunBlockRingClientPeer(r, "other_way", 32, 5, 150); }));
    SharedMemoryServer server;
    server.Create("Other_Way", 32, 5);
    ASSERT_TRUE(peer.WaitForReport("ready", 30000));
    NamedEvent space;
    ASSERT_TRUE(space.Open("other_way_AvailV2", AEvent::AutoReset));
    std::string expected;
    for (int i = 0; i < 150; ++i) {
        const std::string chunk = "block-" + std::to_string(i * 7919);
        // A ring of five holds four blocks, so commits soon fail until the client releases one.
        // The commit is retried after every wake, since a signal alone does not prove that a block
        // is free; a timed-out read on an empty ring sets the event too.
        while (!Commit(server, chunk))
            ASSERT_NE(space.Wait(10000), NamedEvent::kTimedOut) << "the client frees space";
        // Rebuilds the line the peer should report for this chunk. For i = 1 the chunk is
        // "block-7919", giving "block 10 " and its digest.
        expected += "block " + std::to_string(chunk.size()) + " " + PeerDigest(chunk) + "\n";
    }
    // The report is compared only after the peer has ended, when all its lines are written.
    ASSERT_EQ(peer.Wait(30000), 0);
    EXPECT_EQ(peer.Report(), "ready\n" + expected);
}
