/*
 * Plays the far side of the mailboxes and block rings for tests, each Run function being one peer
 * that reports what it does and returns 0 on success or a code for the step that failed. The ring
 * peers build on shared helpers: CreateServer or OpenClient sets up a side, WriteBlocks cuts bytes
 * into blocks, and AwaitClientGone delays the end. "ready" is reported only after the peer's own
 * objects exist, so a test can wait for that line before it attaches.
 */
#include "ShmPeers.h"

#include <algorithm>
#include <cstring>

#include "IpcMailbox.h"
#include "NamedEvent.h"
#include "NamedSharedMemory.h"
#include "SharedMemoryChannel.h"
#include "Time.h"

namespace {
// Limit for each single wait on the other side, so that a peer whose partner is missing ends with
// an error code.
constexpr uint64_t kPeerPatienceMs = 10000;

std::string Describe(const char* what, const void* bytes, size_t size) {
    return std::string(what) + " " + std::to_string(size) + " " + PeerDigest(bytes, size);
}

// Writes bytes into a server ring as blocks of at most the block size (an
// empty chunk as one empty block), waiting on the space event while the ring
// is full. False when no room came in time.
bool WriteBlocks(SharedMemoryServer& server, NamedEvent& space, const unsigned char* bytes, size_t size) {
    size_t done = 0;
    const size_t blockSize = server.BlockSize();
    // The limit covers the whole chunk, not each block.
    const uint64_t deadline = GetTickCount64() + kPeerPatienceMs;
    // An empty chunk still goes out, as one empty block.
    for (;;) {
        SharedMemoryBlock* block = server.AcquireBlock();
        if (!block) {
            if (GetTickCount64() >= deadline)
                return false;
            space.Wait(10);
            continue;
        }
        // With blocks of 100, 250 bytes go out as 100, 100 and 50. 200 bytes make two full blocks
        // with no empty one after them.
        const size_t part = std::min(blockSize, size - done);
        if (part)
            std::memcpy(block->data, bytes + done, part);
        block->length = static_cast<uint32_t>(part);
        server.CommitBlock(block);
        done += part;
        if (done >= size)
            return true;
    }
}

// Retries every 2 ms because the other side may not have created the ring yet. False means it did
// not open in time.
bool OpenClient(SharedMemoryClient& client, const std::string& base, int blockSize, int blockCount) {
    const uint64_t deadline = GetTickCount64() + kPeerPatienceMs;
    for (;;) {
        try {
            client.Open(base, blockSize, blockCount);
            return true;
        } catch (const SharedMemoryError&) {
            if (GetTickCount64() >= deadline)
                return false;
            SleepMs(2);
        }
    }
}

// Creates the server side of a ring and opens its space event.
bool CreateServer(PeerReport& report, SharedMemoryServer& server, NamedEvent& space, const std::string& base,
                  int blockSize, int blockCount) {
    try {
        server.Create(base, blockSize, blockCount);
    } catch (const SharedMemoryError& e) {
        report.Line(std::string("peer: ") + e.what());
        return false;
    }
    return space.Create(server.Names().spaceEvent, AEvent::AutoReset);
}

// Waits until the client of a ring has been attached and let go again;
// attached tells that the caller knows it was attached already (it may have
// gone before the first look).
void AwaitClientGone(const std::string& clientMarker, uint64_t waitMs, bool attached = false) {
    const uint64_t deadline = GetTickCount64() + waitMs;
    bool seen = attached;
    while (GetTickCount64() < deadline) {
        const bool now = NamedMarker::Exists(clientMarker);
        if (seen && !now)
            return;
        seen = seen || now;
        SleepMs(2);
    }
}
} // namespace

// The first instance uses the bare names; another one appends its whole name, so "KVN_Simulator_2"
// gives "LUMBRIX_UTKVN_Simulator_2".
MailboxPeerNames SimulatorPeerNames(const std::string& instance) {
    const std::string suffix = instance == "KVN_Simulator_1" ? std::string() : instance;
    return {"LUMBRIX_UT" + suffix, "UT_LUMBRIX" + suffix};
}

MailboxPeerNames KivaPeerNames() {
    return {"LUMBRIX_KIVA", "KIVA_LUMBRIX"};
}

// The same two names as KivaPeerNames in swapped order, so what one side writes the other reads.
MailboxPeerNames KivaMirrorPeerNames() {
    return {"KIVA_LUMBRIX", "LUMBRIX_KIVA"};
}

// Sends the whole script first and reads only afterwards. A write that fails does not stop the run
// but sets the result: 4 for a scripted message, 5 for an echo, the later one winning.
int RunMailboxPeer(PeerReport& report, const MailboxPeerNames& names, const MailboxPeerScript& script) {
    IpcMailbox in;
    IpcMailbox out;
    if (!in.Create(names.reads, IpcMailbox::kDefaultSize) ||
        !out.Create(names.writes, IpcMailbox::kDefaultSize)) {
        report.Line("peer: cannot create mailboxes");
        return 3;
    }
    out.SetWriteTimeout(script.writeTimeoutMs);
    report.Line("ready");
    int result = 0;
    for (size_t i = 0; i < script.send.size(); ++i) {
        const std::string& m = script.send[i];
        const int n = out.Write(reinterpret_cast<const unsigned char*>(m.data()), static_cast<int>(m.size()));
        report.Line((n == static_cast<int>(m.size()) ? "sent " : "unsent ") + std::to_string(i));
        if (n != static_cast<int>(m.size()))
            result = 4;
    }
    std::vector<unsigned char> buffer(IpcMailbox::kDefaultSize);
    std::string all;
    // Both goals must be met. With receive 2 and receiveBytes 10, two messages of 4 bytes give
    // only 8, so a third is read. A read that returns nothing still counts as a message of size 0.
    for (int i = 0; i < script.receive || all.size() < script.receiveBytes; ++i) {
        const int n = in.Read(buffer.data(), static_cast<int>(buffer.size()));
        report.Line(Describe("msg", buffer.data(), static_cast<size_t>(std::max(n, 0))));
        all.append(reinterpret_cast<const char*>(buffer.data()), static_cast<size_t>(std::max(n, 0)));
        if (script.echo && n > 0) {
            std::string reply = script.echoPrefix;
            reply.append(reinterpret_cast<const char*>(buffer.data()), static_cast<size_t>(n));
            if (out.Write(reinterpret_cast<const unsigned char*>(reply.data()),
                          static_cast<int>(reply.size())) != static_cast<int>(reply.size()))
                result = 5;
        }
    }
    report.Line(Describe("total", all.data(), all.size()));
    return result;
}

int RunBlockRingServerPeer(PeerReport& report, const std::string& base, int blockSize, int blockCount,
                           const std::vector<std::string>& chunks, int waitForClientMs) {
    SharedMemoryServer server;
    NamedEvent space;
    if (!CreateServer(report, server, space, base, blockSize, blockCount))
        return 3;
    report.Line("ready");
    for (const std::string& chunk : chunks) {
        // A chunk above the block size is refused, so each chunk arrives as exactly one block.
        if (chunk.size() > server.BlockSize() ||
            !WriteBlocks(server, space, reinterpret_cast<const unsigned char*>(chunk.data()), chunk.size()))
            return 4;
    }
    // The server is a local object and is destroyed on return, so the client gets time to finish
    // with the ring first.
    AwaitClientGone(server.Names().clientMarker, static_cast<uint64_t>(waitForClientMs));
    return 0;
}

int RunBlockRingClientPeer(PeerReport& report, const std::string& base, int blockSize, int blockCount,
                           int count) {
    SharedMemoryClient client;
    if (!OpenClient(client, base, blockSize, blockCount)) {
        report.Line("peer: cannot open the ring");
        return 3;
    }
    report.Line("ready");
    for (int i = 0; i < count; ++i) {
        uint32_t length = 0;
        const unsigned char* data = client.Read(static_cast<int64_t>(kPeerPatienceMs), &length);
        if (!data)
            return 4;
        // The digest is taken before Release, because the block may be written again afterwards.
        report.Line(Describe("block", data, length));
        client.Release();
    }
    return 0;
}

std::string RelayStreamBytes(size_t count) {
    std::string out(count, '\0');
    // The pattern repeats after 251 bytes, which divides neither 256 nor 300, so a lost or
    // repeated block shows: blocks of 300 start with 0, 49, 98.
    for (size_t i = 0; i < count; ++i)
        out[i] = static_cast<char>(i % 251);
    return out;
}

// Creates the trace ring before it waits for the command ring. Scripted trace goes out first, then
// commands are read, and streaming comes last.
int RunRelayPeer(PeerReport& report, const RelayPeerScript& script) {
    SharedMemoryServer trace;
    NamedEvent space;
    if (!CreateServer(report, trace, space, "LUMBRIX_ADB_TRC" + script.suffix, 300, 50000))
        return 3;
    report.Line("ready");
    // The command ring exists once this system has opened its side.
    SharedMemoryClient commands;
    if (!OpenClient(commands, "LUMBRIX_ADB_CMD" + script.suffix, 100, 500)) {
        report.Line("peer: no command ring");
        return 4;
    }
    for (const std::string& t : script.trace) {
        if (!WriteBlocks(trace, space, reinterpret_cast<const unsigned char*>(t.data()), t.size()))
            return 5;
    }
    std::vector<unsigned char> frame;
    for (int i = 0; i < script.commands; ++i) {
        frame.clear();
        for (;;) {
            uint32_t length = 0;
            const unsigned char* data = commands.Read(static_cast<int64_t>(kPeerPatienceMs), &length);
            if (!data) {
                report.Line("peer: command frame incomplete");
                return 6;
            }
            frame.insert(frame.end(), data, data + length);
            commands.Release();
            // A block shorter than 100 bytes ends a frame. A frame of 250 arrives as 100, 100 and
            // 50; one of exactly 200 needs a further, empty block to end it.
            if (length < 100)
                break;
        }
        report.Line(Describe("cmd", frame.data(), frame.size()));
        if (script.echo && !WriteBlocks(trace, space, frame.data(), frame.size()))
            return 7;
    }
    if (script.stream) {
        const std::string client = trace.Names().clientMarker;
        unsigned char block[300];
        uint64_t sent = 0;
        for (uint64_t round = 0;; ++round) {
            // The marker is looked up only every 64 rounds to keep the stream fast, and also
            // whenever the ring is full. The client must be attached by the first round, or
            // nothing is streamed.
            if (round % 64 == 0 && !NamedMarker::Exists(client))
                break;
            SharedMemoryBlock* b = trace.AcquireBlock();
            if (!b) {
                if (!NamedMarker::Exists(client))
                    break;
                space.Wait(10);
                continue;
            }
            for (unsigned char& c : block)
                c = static_cast<unsigned char>(sent++ % 251);
            std::memcpy(b->data, block, sizeof block);
            b->length = sizeof block;
            trace.CommitBlock(b);
        }
        report.Line("streamed " + std::to_string(sent));
    } else {
        // The module attaches to the trace ring before it makes the command
        // ring this peer opened.
        AwaitClientGone(trace.Names().clientMarker, kPeerPatienceMs, true);
    }
    return 0;
}
